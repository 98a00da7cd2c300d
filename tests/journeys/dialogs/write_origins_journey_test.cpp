// A write belongs to what started it, not to the dialog that stands when it starts: a message's
// mark-read and an undone-in-time send, begun in the window, never keep the settings open nor
// speak inside them; an archive import that takes minutes lets its page be left and the window
// be closed, and its failure is still said.
#include "features/messages/application/message_list_cubit.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "kit/dialogs/app_dialog_route.h"
#include "support/file_dialog_input.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QtTest>

#include <atomic>
#include <memory>
#include <optional>

namespace {

using J = JourneyHarness;

QWidget *settingsShown()
{
    return J::find(QStringLiteral("settingsDialog"));
}

kit::AppDialogRoute *settingsRoute()
{
    QWidget *page = settingsShown();
    return page ? kit::AppDialogRoute::of(page) : nullptr;
}

bool openSettings()
{
    return J::click(QStringLiteral("headerSettingsButton")) && J::waitFor([] {
               kit::AppDialogRoute *route = settingsRoute();
               return route && route->progress() == 1.0;
           });
}

// The settings show no sign of a write: no busy bar, no notice inside them.
bool settingsQuiet()
{
    kit::AppDialogRoute *route = settingsRoute();
    if (!route)
        return false;
    auto *bar = route->findChild<QProgressBar *>(QStringLiteral("appDialogBusy"));
    if (bar && bar->isVisible())
        return false;
    for (QLabel *notice : route->findChildren<QLabel *>(QStringLiteral("noticeText")))
        if (notice->isVisible() && !notice->text().isEmpty())
            return false;
    return !route->isBusy();
}

// Leaves the settings as a person does: Escape, or a click on the dimmed window beside them.
bool leaveSettings(bool byEscape)
{
    kit::AppDialogRoute *route = settingsRoute();
    if (!route)
        return false;
    if (byEscape)
        J::press(Qt::Key_Escape);
    else if (!J::click(route, {}, QPoint(6, route->height() - 6)))
        return false;
    return J::waitFor([] { return !settingsShown(); });
}

} // namespace

class WriteOriginsJourneyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<JourneyHarness> journey_;

    // The requests the server has taken so far to `path` by `method`.
    QList<localsuite::LoggedRequest> requestsTo(const QString &method, const QString &path) const
    {
        QList<localsuite::LoggedRequest> out;
        for (const auto &r : journey_->server().requests())
            if (r.method == method && r.path == path)
                out << r;
        return out;
    }
    // The one request to `path`, once it has come, and whether it is still unanswered.
    std::optional<bool> pendingAt(const QString &method, const QString &path) const
    {
        const auto taken = requestsTo(method, path);
        if (taken.isEmpty())
            return std::nullopt;
        return taken.constLast().status == 0;
    }

    // The next write to `path` refused, once `held` is cleared: the write stays on its way for
    // as long as the journey needs, however slow the machine.
    localsuite::FaultRule refusedSlowly(const QString &method, const QString &path,
                                        const std::shared_ptr<std::atomic<bool>> &held) const
    {
        localsuite::FaultRule rule;
        rule.method = method;
        rule.path = path;
        rule.status = 500;
        rule.body = R"({"code":"internal","error":"internal"})";
        rule.holdWhile = [held] { return held->load(); };
        return rule;
    }

    static void leavingRows()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Escape") << true;
        QTest::newRow("click beside") << false;
    }

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey_.reset();
    }

    // An unread message opened, then the settings at once: the mark-read that the message's
    // loading makes once it has come in starts under the settings, and keeps nothing of them.
    void markReadUnderTheSettings_data() { leavingRows(); }
    void markReadUnderTheSettings()
    {
        QFETCH(bool, byEscape);
        journey_ = std::make_unique<JourneyHarness>();
        QVERIFY(journey_->signIn());
        auto *rows = J::find<MessageRowsView>(QStringLiteral("messageRows"));
        QVERIFY(rows);
        QString id;
        QString account;
        for (int row = 0; row < rows->listModel()->rowCount() && id.isEmpty(); ++row)
            if (const MessageSummary *m = rows->listModel()->messageAt(row); m && !m->isRead) {
                id = m->id;
                account = m->accountId;
            }
        QVERIFY2(!id.isEmpty(), "the inbox shows no unread message");
        const QString message = QStringLiteral("/api/v1/accounts/%1/messages/%2").arg(account, id);
        // The message comes in once the settings are up, so its mark-read starts under them;
        // the mark-read is refused once the settings have gone.
        auto loadHeld = std::make_shared<std::atomic<bool>>(true);
        localsuite::FaultRule slowLoad;
        slowLoad.method = QStringLiteral("GET");
        slowLoad.path = message;
        slowLoad.holdWhile = [loadHeld] { return loadHeld->load(); };
        journey_->server().addFault(slowLoad);
        const QString flags = message + QStringLiteral("/flags");
        auto refusalHeld = std::make_shared<std::atomic<bool>>(true);
        journey_->server().addFault(refusedSlowly(QStringLiteral("PATCH"), flags, refusalHeld));

        const int row = rows->listModel()->rowOfMessage(id);
        const QRect r = rows->rowRect(row);
        QVERIFY(J::click(rows->viewport(), {}, QPoint(r.left() + r.width() / 3, r.center().y())));
        QVERIFY(openSettings());
        loadHeld->store(false);
        QVERIFY(J::waitFor([&] { return pendingAt(QStringLiteral("PATCH"), flags).has_value(); }));
        QVERIFY(settingsQuiet());
        QVERIFY(leaveSettings(byEscape));
        // Gone while the mark-read still waits for its answer.
        QCOMPARE(pendingAt(QStringLiteral("PATCH"), flags), std::optional<bool>(true));
        refusalHeld->store(false);
    }

    // A message sent, then the settings opened while the send can still be undone: the send
    // that the undo delay lets go starts under the settings, which close at once; its refusal
    // is said in the message being written.
    void sendUnderTheSettings()
    {
        journey_ = std::make_unique<JourneyHarness>();
        QVERIFY(journey_->signIn());
        // Refused once the settings have gone.
        auto refusalHeld = std::make_shared<std::atomic<bool>>(true);
        for (const QString &path : {QStringLiteral("/api/v1/accounts/acc-1/messages"),
                                    QStringLiteral("/api/v1/accounts/acc-1/drafts/*")})
            journey_->server().addFault(refusedSlowly(QStringLiteral("POST"), path, refusalHeld));
        QVERIFY(J::click(QStringLiteral("ribbonComposeButton")));
        QVERIFY(J::waitFor([] {
            auto *to = J::find<QLineEdit>(QStringLiteral("composeToField"));
            return to && to->hasFocus() && J::find(QStringLiteral("composeFromSelector"));
        }));
        J::type(QStringLiteral("demo@example.test,"));
        QVERIFY(J::click(QStringLiteral("composeSubjectField")));
        J::type(QStringLiteral("Sent under the settings"));
        QVERIFY(J::click(QStringLiteral("composeSendButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("undoSendBanner")); }));
        QVERIFY(openSettings());
        const auto sent = [this]() -> std::optional<bool> {
            for (const QString &path : {QStringLiteral("/api/v1/accounts/acc-1/messages")})
                if (auto pending = pendingAt(QStringLiteral("POST"), path))
                    return pending;
            for (const auto &r : journey_->server().requests())
                if (r.method == u"POST" && r.path.startsWith(u"/api/v1/accounts/acc-1/drafts/")
                    && r.path.endsWith(u"/send"))
                    return r.status == 0;
            return std::nullopt;
        };
        QVERIFY(J::waitFor([&] { return sent().has_value(); }));
        QVERIFY(settingsQuiet());
        QVERIFY(leaveSettings(true));
        QCOMPARE(sent(), std::optional<bool>(true));
        refusalHeld->store(false);
        QVERIFY(J::waitFor([] {
            auto *failure = J::find<QLabel>(QStringLiteral("composeFailureText"));
            return failure && !failure->text().isEmpty();
        }));
    }

    // An archive import the server answers only once its page has been left: the page is left
    // at once, and then the window either says the import's failure when it comes or closes at
    // once.
    void archiveImportLeftBehind_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("failure said on the window") << false;
        QTest::newRow("window closed") << true;
    }
    void archiveImportLeftBehind()
    {
        QFETCH(bool, closeWindow);
        journey_ = std::make_unique<JourneyHarness>();
        // The window draws its own buttons only outside automated runs.
        const QByteArray automated = qgetenv("REZADAZED_AUTOMATED_TEST");
        if (closeWindow)
            qunsetenv("REZADAZED_AUTOMATED_TEST");
        const bool signedIn = journey_->signIn();
        qputenv("REZADAZED_AUTOMATED_TEST", automated);
        QVERIFY(signedIn);
        const QString pst = QStringLiteral("/api/v1/mail-import/pst");
        auto refusalHeld = std::make_shared<std::atomic<bool>>(true);
        journey_->server().addFault(refusedSlowly(QStringLiteral("POST"), pst, refusalHeld));
        const QString archive = J::writeHomeFile(QStringLiteral("old.pst"), "!BDN" + QByteArray(4096, 'x'));
        QVERIFY(!archive.isEmpty());
        QVERIFY(openSettings());
        QVERIFY(J::clickWhenShown(QStringLiteral("settingsDialogCategory-0")));
        QVERIFY(J::clickWhenShown(QStringLiteral("settingsDialogSub-1")));
        QVERIFY(J::clickWhenShown(QStringLiteral("mailImportPstButton")));
        QVERIFY(chooseInFileDialog(archive));
        QVERIFY(J::waitFor([&] { return pendingAt(QStringLiteral("POST"), pst).has_value(); }));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("mailImportSection")); }));
        // Left by a click beside: the file dialog took the keyboard with it as it went.
        QVERIFY(leaveSettings(false));
        QCOMPARE(pendingAt(QStringLiteral("POST"), pst), std::optional<bool>(true));
        QWidget *window = journey_->window();
        if (closeWindow) {
            QVERIFY(J::click(QStringLiteral("windowCloseButton")));
            QVERIFY(J::waitFor([window] { return !window->isVisible(); }));
            QCOMPARE(pendingAt(QStringLiteral("POST"), pst), std::optional<bool>(true));
            return;
        }
        // The page is gone: the window says the failure.
        refusalHeld->store(false);
        QVERIFY(J::waitFor([this, window] {
            const NoticesSeen &seen = journey_->notices();
            for (qsizetype i = 0; i < seen.texts().size(); ++i) {
                QWidget *bar = seen.bars().at(i);
                if (!seen.texts().at(i).isEmpty() && bar && bar->window() == window
                    && !kit::AppDialogRoute::of(bar))
                    return true;
            }
            return false;
        }));
        QCOMPARE(pendingAt(QStringLiteral("POST"), pst), std::optional<bool>(false));
    }
};

RZ_TEST_CLASS(WriteOriginsJourneyTest)
#include "write_origins_journey_test.moc"
