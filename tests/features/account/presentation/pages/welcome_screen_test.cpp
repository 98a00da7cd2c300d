// The welcome screen's address check and its two ways out.
#include "features/account/presentation/welcome_screen.h"
#include "l10n/l10n.h"
#include "support/test_group.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Types addresses into the email field and checks that the continue callback gets the trimmed text
// or, on refusal, that the error shows and nothing is passed on. submit_data() feeds rows of typed
// text and expected result to submit(), which builds a new screen for each row, so the callback
// list and the skip counter start empty. Within a row the button goes first, then Return, then the
// skip button.
class WelcomeScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void submit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("continued"); // empty: refused
        QTest::newRow("blanks") << "   "
                                << "";
        QTest::newRow("no at sign") << "jo.example.com"
                                    << "";
        QTest::newRow("starts with at") << "@example.com"
                                        << "";
        QTest::newRow("ends with at") << "jo@"
                                      << "";
        QTest::newRow("surrounded by blanks") << "  jo@example.com  "
                                              << "jo@example.com";
        // A second at sign between other characters is no ground for refusal; the text passes
        // unchanged.
        QTest::newRow("two at signs") << "a@b@c"
                                      << "a@b@c";
    }
    void submit()
    {
        QFETCH(QString, typed);
        QFETCH(QString, continued);
        QWidget root;
        auto *l10n = new L10n(&root);
        l10n->setDisplayLanguage(QStringLiteral("en"));
        QStringList got;
        int skipped = 0;
        auto *screen = new WelcomeScreen([&](const QString &a) { got.append(a); }, [&] { ++skipped; }, &root);
        // isVisible() is true only while the ancestors are shown too, so without this the refused
        // rows would fail on the error label.
        root.show();
        auto *field = screen->findChild<QLineEdit *>(QStringLiteral("welcomeEmailField"));
        auto *error = screen->findChild<QLabel *>(QStringLiteral("welcomeErrorText"));
        QTest::keyClicks(field, typed);
        screen->findChild<QPushButton *>(QStringLiteral("welcomeContinueButton"))->click();
        // The whole list is compared, so an untrimmed address or a double call fails as well.
        QCOMPARE(got, continued.isEmpty() ? QStringList() : QStringList{continued});
        QCOMPARE(error->isVisible(), continued.isEmpty());
        if (continued.isEmpty())
            QCOMPARE(error->text(), l10n->current().welcomeError());
        // The field's own submit runs the same check.
        QTest::keyClick(field, Qt::Key_Return);
        // Return adds to the same list as the button, so an accepted address now stands there
        // twice.
        QCOMPARE(got.size(), continued.isEmpty() ? 0 : 2);
        screen->findChild<QPushButton *>(QStringLiteral("welcomeSkipButton"))->click();
        QCOMPARE(skipped, 1);
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("welcomeTitle"))->text(),
                 QStringLiteral("Your RezadAzed mailbox is ready"));
    }
};

RZ_TEST_CLASS(WelcomeScreenTest)
#include "welcome_screen_test.moc"
