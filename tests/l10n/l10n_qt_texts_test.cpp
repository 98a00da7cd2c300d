// The program's catalogue carries Qt's own texts (the standard dialogs' labels and buttons) in
// its language, switches them with it, and takes them away when it goes; other catalogues
// (a view's own, the system's) leave them alone.
#include "l10n/l10n.h"
#include "support/test_group.h"

#include <QCoreApplication>
#include <QLocale>
#include <QtTest>

namespace {

QString qtLookIn()
{
    return QCoreApplication::translate("QFileDialog", "Look in:");
}

L10n::SystemLanguages speaking(const QString &language)
{
    return [language] { return QStringList{language}; };
}

// Counts the locale changes announced to the application (which hands them to every window).
class LocaleChanges : public QObject {
public:
    LocaleChanges() { QCoreApplication::instance()->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class L10nQtTextsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followTheProgramLanguage()
    {
        L10n program(speaking(QStringLiteral("en")));
        program.makeProgramCatalogue();
        QCOMPARE(&L10n::program(), &program);
        QCOMPARE(qtLookIn(), QStringLiteral("Look in:"));
        program.setDisplayLanguage(QStringLiteral("fr"));
        QVERIFY2(qtLookIn() != u"Look in:", qPrintable(qtLookIn()));
        program.setDisplayLanguage(QStringLiteral("en"));
        QCOMPARE(qtLookIn(), QStringLiteral("Look in:"));
        // Back to the system's language, English here.
        program.setDisplayLanguage(QStringLiteral("fr"));
        program.setDisplayLanguage(QStringLiteral("system"));
        QCOMPARE(qtLookIn(), QStringLiteral("Look in:"));
    }

    // Qt's own widgets write dates and numbers in the default locale: it follows the program's
    // language at once, and the change is announced; a view's own catalogue leaves it alone.
    void defaultLocaleFollowsTheProgramLanguage()
    {
        L10n program(speaking(QStringLiteral("en")));
        program.makeProgramCatalogue();
        QCOMPARE(QLocale().language(), QLocale::English);
        LocaleChanges told;
        program.setDisplayLanguage(QStringLiteral("fr"));
        QCOMPARE(QLocale().language(), QLocale::French);
        QCOMPARE(QLocale().standaloneMonthName(12), QStringLiteral("d\u00E9cembre"));
        QCOMPARE(told.count, 1);
        L10n own(speaking(QStringLiteral("en")));
        own.setDisplayLanguage(QStringLiteral("en"));
        QCOMPARE(QLocale().language(), QLocale::French);
        program.setDisplayLanguage(QStringLiteral("en"));
        QCOMPARE(QLocale().language(), QLocale::English);
        QCOMPARE(told.count, 2);
    }

    void startFromAFrenchSystemAndEndWithTheCatalogue()
    {
        {
            L10n program(speaking(QStringLiteral("fr-CA")));
            program.makeProgramCatalogue();
            QVERIFY2(qtLookIn() != u"Look in:", qPrintable(qtLookIn()));
            // A second catalogue (a view's own) changes neither the program's nor Qt's texts.
            L10n own(speaking(QStringLiteral("en")));
            own.setDisplayLanguage(QStringLiteral("en"));
            QCOMPARE(&L10n::program(), &program);
            QVERIFY(qtLookIn() != u"Look in:");
        }
        QCOMPARE(qtLookIn(), QStringLiteral("Look in:"));
    }
};

RZ_TEST_CLASS(L10nQtTextsTest)
#include "l10n_qt_texts_test.moc"
