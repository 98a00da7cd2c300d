// The accounts panel's actions that the server refuses: the notice names what went wrong, and
// the account stays listed as it was.
#include "core/widgets/wrap_anywhere_label.h"
#include "support/hang_guard.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QWheelEvent>
#include <QtTest>

namespace {

using J = JourneyHarness;

// The visible tile of an account on Settings › Accounts.
QWidget *accountTile(const QString &id)
{
    return J::find(QStringLiteral("settingsAccountTile-") + id);
}

} // namespace

class AccountFailuresJourneyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<JourneyHarness> journey_;

private Q_SLOTS:
    void init() { journey_ = std::make_unique<JourneyHarness>(); }
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey_.reset();
    }

    void refusedActionsNameTheCause_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("refresh, server fault")
            << QStringLiteral("settingsAccountRefresh-acc-1") << QStringLiteral("GET")
            << QStringLiteral("/api/v1/accounts/acc-1/folders*") << 500
            << QStringLiteral("Refresh failed: Server error. Try again later.");
        QTest::newRow("disconnect, server fault")
            << QStringLiteral("settingsAccountDisconnect-acc-4") << QStringLiteral("DELETE")
            << QStringLiteral("/api/v1/accounts/acc-4*") << 500
            << QStringLiteral("Disconnection failed: Server error. Try again later.");
        // Status 0: the connection drops without an answer.
        QTest::newRow("disconnect, connection lost")
            << QStringLiteral("settingsAccountDisconnect-acc-4") << QStringLiteral("DELETE")
            << QStringLiteral("/api/v1/accounts/acc-4*") << 0
            << QStringLiteral("Disconnection failed: Connection failed. Check your network.");
    }
    void refusedActionsNameTheCause()
    {
        QFETCH(QString, button);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, said);
        QVERIFY(journey_->signIn());
        QVERIFY(J::click(QStringLiteral("headerSettingsButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("connectedAccountsSection")); }));
        QVERIFY(J::waitFor([&] { return J::find(button); }));
        // The list settles once acc-3's changed server is said under its row: until then the
        // rows below it may move under the pointer.
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("settingsAccountDrift-acc-3")); }));

        localsuite::FaultRule fault;
        fault.method = method;
        fault.path = path;
        fault.status = status;
        fault.drop = status == 0;
        // Every matching request: the mail page behind reads the folders too.
        fault.count = -1;
        journey_->server().addFault(fault);
        QVERIFY(J::clickInSight(button));
        if (method == u"DELETE") {
            QVERIFY(J::waitFor([] { return J::find(QStringLiteral("accountRemoveDialog")); }));
            QVERIFY(J::click(QStringLiteral("accountRemoveConfirm")));
        }
        QVERIFY2(J::waitFor([&] { return journey_->notices().saw(said); }),
                 qPrintable(said + QStringLiteral(" not among: ") + journey_->notices().texts().join('|')));
        if (method == u"DELETE")
            QVERIFY(accountTile(QStringLiteral("acc-4")));
    }
    // A shared mailbox the server refuses: the dialog stays with what was typed and says the
    // server's own reason, on one line (a CR LF as a space) that wraps inside the dialog however
    // long its words: the dialog keeps its width and nothing of the reason is cut.
    void sharedMailboxRefusalSaysTheServersReason_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("said");
        QTest::newRow("short reason, light") << QStringLiteral("light") << QStringLiteral("Mailbox not found")
                                             << QStringLiteral("Add refused: Mailbox not found");
        const QString word(300, QLatin1Char('w'));
        for (const char *theme : {"light", "dark"})
            QTest::addRow("300-character word, %s", theme)
                << QString::fromLatin1(theme) << QStringLiteral("Mailbox\r\n") + word
                << QStringLiteral("Add refused: Mailbox ") + word.left(300 - 9);
    }
    void sharedMailboxRefusalSaysTheServersReason()
    {
        QFETCH(QString, theme);
        QFETCH(QString, reason);
        QFETCH(QString, said);
        JourneyHarness::Options options;
        options.theme = theme;
        journey_.reset();
        journey_ = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey_->signIn());
        QVERIFY(J::click(QStringLiteral("headerSettingsButton")));
        const QString add = QStringLiteral("settingsAccountAddShared-acc-2");
        // The accounts list may be built again as its checks come back, taking the row a click
        // went to: the click is given again while no dialog shows.
        for (int attempt = 0; attempt < 5 && !J::find(QStringLiteral("sharedMailboxDialog")); ++attempt) {
            QVERIFY(J::waitFor([&add] { return J::find(add); }));
            const QPointer<QWidget> row = J::find(add);
            if (J::clickInSight(add))
                J::waitFor([&row] {
                    return J::find(QStringLiteral("sharedMailboxDialog")) || !row || !row->isVisible();
                });
        }
        QWidget *dialog = J::find(QStringLiteral("sharedMailboxDialog"));
        QVERIFY(dialog);
        const int widthBefore = dialog->width();

        localsuite::FaultRule fault;
        fault.method = QStringLiteral("POST");
        fault.path = QStringLiteral("/api/v1/accounts/acc-2/shared-mailboxes");
        fault.status = 404;
        fault.body = QJsonDocument(QJsonObject{{QStringLiteral("errors"),
                                                QJsonArray{QJsonObject{{QStringLiteral("message"), reason}}}}})
                         .toJson(QJsonDocument::Compact);
        journey_->server().addFault(fault);
        QVERIFY(J::click(QStringLiteral("sharedMailboxAddress")));
        J::type(QStringLiteral("accueil@gmail.test"));
        QVERIFY(J::click(QStringLiteral("sharedMailboxSubmit")));

        const auto shown = [] {
            auto *line = J::find<WrapAnywhereLabel>(QStringLiteral("sharedMailboxError"));
            return line ? line->text() : QStringLiteral("no error line");
        };
        QVERIFY2(J::waitFor([&] { return shown() == said; }, 30000), qPrintable(shown()));
        QCOMPARE(J::find(QStringLiteral("sharedMailboxDialog")), dialog);
        QWidget *line = J::find(QStringLiteral("sharedMailboxError"));
        QVERIFY(dialog->isAncestorOf(line));
        // The reason wraps inside the dialog, which keeps its width inside the window.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->width() == widthBefore, hang_guard::kLimitMs);
        const QRect inDialog(line->mapTo(dialog, QPoint(0, 0)), line->size());
        QVERIFY2(dialog->rect().contains(inDialog),
                 qPrintable(QStringLiteral("line %1,%2 %3x%4 in a %5 px dialog")
                                .arg(inDialog.x())
                                .arg(inDialog.y())
                                .arg(inDialog.width())
                                .arg(inDialog.height())
                                .arg(dialog->width())));
        QWidget *window = journey_->window();
        QVERIFY(window->rect().contains(QRect(dialog->mapTo(window, QPoint(0, 0)), dialog->size())));
        const QStringList cut = J::cutTexts(dialog);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        J::saveScreenshot(QStringLiteral("shared-mailbox-refused-")
                          + QString::fromLatin1(QTest::currentDataTag())
                                .replace(QLatin1Char(' '), QLatin1Char('-'))
                                .remove(QLatin1Char(',')));
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("sharedMailboxAddress"))->text(),
                 QStringLiteral("accueil@gmail.test"));
    }
};

RZ_TEST_CLASS(AccountFailuresJourneyTest)
#include "account_failures_journey_test.moc"
