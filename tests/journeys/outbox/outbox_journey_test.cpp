// What a person sees of the outbox and of the realtime channel in the real window: a burst of
// new mail announced message by message, their own mail not announced, mail to themselves in the Focused
// Inbox, and a message sent while the server is away waiting in the Outbox until it leaves once.
#include "core/widgets/notice_host.h"
#include "features/account/presentation/folder_sidebar_model.h"
#include "features/messages/presentation/compose/compose_window.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSet>
#include <QTextEdit>
#include <QtTest>

namespace {

const QString kInboxList = QStringLiteral("/api/v1/accounts/acc-1/folders/acc-1-inbox/messages");
const QString kSend = QStringLiteral("/api/v1/accounts/acc-1/messages");

// Every notice any host of the window shows, in order.
class NoticeLog : public QObject {
public:
    explicit NoticeLog(QWidget *window)
    {
        NoticeHost::ofWindow(window);
        for (NoticeHost *host : window->findChildren<NoticeHost *>())
            connect(host, &NoticeHost::noticeShown, this, [this](const QString &text) { texts << text; });
    }
    int startingWith(const QString &prefix) const
    {
        int n = 0;
        for (const QString &t : texts)
            n += t.startsWith(prefix);
        return n;
    }
    QStringList texts;
};

} // namespace

class OutboxJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

    // New mail from outside, as the server's test control delivers it.
    // Delivers new mail to acc-1's inbox, all subjects sent at once as a burst: the server
    // announces them one after the other, closer together than any wait of the test could.
    // The rows can show before the realtime queue is subscribed; a burst meant to be announced
    // is deposited once the subscription stands.
    bool deposit(const QStringList &subjects)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(journey->server().origin().resolved(QUrl(QStringLiteral("/__test/deposit"))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QList<QNetworkReply *> replies;
        for (const QString &subject : subjects) {
            const QJsonObject body{{QStringLiteral("accountId"), QStringLiteral("acc-1")},
                                   {QStringLiteral("fromAddress"), QStringLiteral("anne@example.org")},
                                   {QStringLiteral("subject"), subject}};
            replies << network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        }
        bool delivered = true;
        for (QNetworkReply *reply : std::as_const(replies)) {
            if (!reply->isFinished()) {
                QEventLoop loop;
                connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
                loop.exec();
            }
            delivered = delivered
                        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 201;
            reply->deleteLater();
        }
        return delivered;
    }

    int requestsTo(const QString &method, const QString &path) const
    {
        int n = 0;
        for (const auto &r : journey->server().requests())
            n += r.method == method && r.path == path;
        return n;
    }

    static bool listShows(const QString &subject)
    {
        auto *rows = JourneyHarness::find<QAbstractItemView>(QStringLiteral("messageRows"));
        if (!rows)
            return false;
        const QAbstractItemModel *model = rows->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString() == subject)
                return true;
        return false;
    }

    // The compose window of the ribbon's New button, filled by typing, sent with its button.
    static bool composeAndSend(const QString &to, const QString &subject)
    {
        if (!JourneyHarness::click(QStringLiteral("ribbonComposeButton")))
            return false;
        // Written once the window has settled (its accounts and signature asked for), as a
        // person sees it come in.
        const auto settled = [] {
            for (QWidget *top : QApplication::topLevelWidgets())
                for (auto *compose : top->findChildren<ComposeWindow *>())
                    if (compose->isVisible() && compose->isReady())
                        return true;
            return false;
        };
        if (!JourneyHarness::waitFor(
                [&settled] { return settled() && JourneyHarness::find(QStringLiteral("composeToField")); }))
            return false;
        JourneyHarness::click(QStringLiteral("composeToField"));
        JourneyHarness::type(to + QLatin1Char(';'));
        JourneyHarness::click(QStringLiteral("composeSubjectField"));
        JourneyHarness::type(subject);
        return JourneyHarness::click(QStringLiteral("composeSendButton"));
    }

    static QPushButton *buttonStartingWith(const QString &prefix)
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QPushButton *b : top->findChildren<QPushButton *>())
                if (b->objectName().startsWith(prefix) && b->isVisible())
                    return b;
        return nullptr;
    }

    // The sidebar's Outbox entry, or -1 when it is not listed.
    static int outboxRow()
    {
        auto *list = JourneyHarness::find<QAbstractItemView>(QStringLiteral("folderSidebarList"));
        auto *model = list ? qobject_cast<FolderSidebarModel *>(list->model()) : nullptr;
        return model ? model->rowOfKey(QStringLiteral("placeholderFolder-1")) : -1;
    }

private Q_SLOTS:
    void init() { journey = std::make_unique<JourneyHarness>(); }
    void cleanup()
    {
        JourneyHarness::saveScreenshotIfFailed();
        journey.reset();
    }

    void burstOfNewMailIsAnnouncedPerMessageAndReloadedOnce()
    {
        QVERIFY(journey->signIn());
        NoticeLog notices(journey->window());
        journey->server().clearRequests();

        QVERIFY(JourneyHarness::waitFor([this] { return journey->mailQueueSubscribed(); }));
        QVERIFY(deposit({QStringLiteral("Rafale 1"), QStringLiteral("Rafale 2"), QStringLiteral("Rafale 3")}));
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("newMailSnackBar")); }));
        QVERIFY(JourneyHarness::waitFor([] { return listShows(QStringLiteral("Rafale 3")); }));
        QVERIFY(listShows(QStringLiteral("Rafale 1")));
        // Past the bridge's quiet time: nothing more comes. No barrier follows the quiet time:
        // a slow machine can only miss a late reload here, never fail falsely.
        JourneyHarness::waitFor([] { return false; }, 1500);
        QStringList listed;
        for (const auto &r : journey->server().requests())
            if (r.method == QLatin1String("GET"))
                listed << r.path + QLatin1Char('?') + r.query;
        QVERIFY2(requestsTo(QStringLiteral("GET"), kInboxList) == 1,
                 qPrintable(listed.join(QLatin1Char('\n'))));
        // One notice per message, in turn, each for its time.
        QVERIFY(JourneyHarness::waitFor(
            [&notices] { return notices.startingWith(QStringLiteral("New message from")) == 3; }, 60000));
        QStringList subjects;
        for (const QString &text : std::as_const(notices.texts))
            if (text.startsWith(QStringLiteral("New message from")))
                subjects << text.section(QStringLiteral(" — "), -1);
        QCOMPARE(subjects, (QStringList{QStringLiteral("Rafale 1"), QStringLiteral("Rafale 2"),
                                        QStringLiteral("Rafale 3")}));
    }

    void mailToOneselfShowsInFocusedInboxWithoutNotice()
    {
        QVERIFY(journey->signIn());
        NoticeLog notices(journey->window());
        const QString subject = QStringLiteral("Pense-bête");

        QVERIFY(composeAndSend(QStringLiteral("demo@example.test"), subject));
        // The undo window, the send, the server's event and the quiet time of the bridge.
        const bool shown = JourneyHarness::waitFor([&] { return listShows(subject); });
        if (!shown)
            JourneyHarness::saveScreenshot(QStringLiteral("own-send"), QStringLiteral("/work/shots"));
        QVERIFY2(shown, qPrintable(journey->location()));
        QVERIFY(!JourneyHarness::waitFor(
            [&] { return notices.startingWith(QStringLiteral("New message from")) > 0; }, 1500));
        QCOMPARE(journey->location(), QStringLiteral("/mail/INBOX"));
        const QStringList cuts = JourneyHarness::cutTexts(
            JourneyHarness::find(QStringLiteral("folderSidebar")));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }

    // Sent while the server is away: the message waits in the Outbox, which the sidebar shows;
    // once the server is back it leaves once with its key. Refused first, it shows the reason
    // and Retry.
    // A new message from one account carries its signature; picking another sender with the
    // keyboard puts that account's signature in its place, and the sent HTML ends with it.
    void senderChangeSwapsSignature()
    {
        auto &db = journey->server().server().db();
        db.exec(
            QStringLiteral("INSERT OR REPLACE INTO account_signatures (account_id, signature_html) VALUES "
                           "('acc-1', '<p>Signature Alpha</p>'), ('acc-3', '<p>Signature Beta</p>')"));
        QVERIFY(journey->signIn());
        QVERIFY(JourneyHarness::click(QStringLiteral("ribbonComposeButton")));
        QVERIFY(JourneyHarness::waitFor([] {
            auto *body = JourneyHarness::find<QTextEdit>(QStringLiteral("composeBody"));
            return body && body->toPlainText().contains(QStringLiteral("Signature Alpha"));
        }));
        auto *from = JourneyHarness::find<QComboBox>(QStringLiteral("composeFromSelector"));
        QVERIFY(JourneyHarness::waitFor([&] {
            from = JourneyHarness::find<QComboBox>(QStringLiteral("composeFromSelector"));
            return from && from->findData(QStringLiteral("acc-3")) >= 0;
        }));
        const int index = from->findData(QStringLiteral("acc-3"));
        QVERIFY(JourneyHarness::click(from));
        QVERIFY(JourneyHarness::waitFor([from] { return from->view()->isVisible(); }));
        QAbstractItemView *choices = from->view();
        QVERIFY(JourneyHarness::click(choices->viewport(), {},
                                      choices->visualRect(choices->model()->index(index, 0)).center()));
        QVERIFY(JourneyHarness::waitFor([] {
            auto *body = JourneyHarness::find<QTextEdit>(QStringLiteral("composeBody"));
            return body && body->toPlainText().contains(QStringLiteral("Signature Beta"));
        }));
        auto *body = JourneyHarness::find<QTextEdit>(QStringLiteral("composeBody"));
        QVERIFY(!body->toPlainText().contains(QStringLiteral("Signature Alpha")));

        JourneyHarness::click(QStringLiteral("composeToField"));
        JourneyHarness::type(QStringLiteral("bob@example.org;"));
        JourneyHarness::click(QStringLiteral("composeSubjectField"));
        JourneyHarness::type(QStringLiteral("Signatures"));
        QVERIFY(JourneyHarness::click(QStringLiteral("composeSendButton")));
        const QString sendPath = QStringLiteral("/api/v1/accounts/acc-3/messages");
        QVERIFY(JourneyHarness::waitFor([&] { return requestsTo(QStringLiteral("POST"), sendPath) == 1; }));
        QString html;
        for (const auto &r : journey->server().requests())
            if (r.method == QLatin1String("POST") && r.path == sendPath)
                html = QJsonDocument::fromJson(r.body).object().value(QStringLiteral("bodyHtml")).toString();
        QVERIFY2(html.endsWith(QStringLiteral("<p>Signature Beta</p>")), qPrintable(html));
        QVERIFY2(!html.contains(QStringLiteral("Alpha")), qPrintable(html));
    }

    void offlineSendWaitsInOutbox_data()
    {
        QTest::addColumn<bool>("refusedFirst");
        QTest::newRow("delivered when the server is back") << false;
        QTest::newRow("refused, then retried") << true;
    }

    void offlineSendWaitsInOutbox()
    {
        QFETCH(bool, refusedFirst);
        QVERIFY(journey->signIn());
        const QString subject = QStringLiteral("Compte rendu hors ligne");

        journey->server().stop();
        QVERIFY(composeAndSend(QStringLiteral("bob@example.org"), subject));
        QVERIFY(JourneyHarness::waitFor([] { return outboxRow() >= 0; }));

        auto *list = JourneyHarness::find<QAbstractItemView>(QStringLiteral("folderSidebarList"));
        QVERIFY(list);
        // The entry sits low in a long folder list: the person scrolls to it first.
        list->scrollTo(list->model()->index(outboxRow(), 0));
        const QRect entry = list->visualRect(list->model()->index(outboxRow(), 0));
        QVERIFY(list->viewport()->rect().contains(entry.center()));
        QVERIFY(JourneyHarness::click(list->viewport(), {}, entry.center()));
        QVERIFY(JourneyHarness::waitFor([this] {
            return journey->location().compare(QStringLiteral("/mail/OUTBOX"), Qt::CaseInsensitive) == 0;
        }));
        QVERIFY(JourneyHarness::waitFor([] { return buttonStartingWith(QStringLiteral("outboxSendNow-")); }));
        QVERIFY(JourneyHarness::findByText(QStringLiteral("Offline — will leave when the network returns.")));

        // The refusal is in place before the server listens again: the outbox's own retry may
        // reach it before the person's click does.
        journey->server().clearRequests();
        if (refusedFirst) {
            localsuite::FaultRule refusal;
            refusal.method = QStringLiteral("POST");
            refusal.path = kSend;
            refusal.status = 403;
            refusal.count = 1;
            journey->server().addFault(refusal);
        }
        QVERIFY(journey->server().server().resumeListening());
        // On a slow machine the outbox's timed retry may already be sending it: the button is
        // then gone, as it would be under a person's pointer.
        if (QWidget *sendNow = buttonStartingWith(QStringLiteral("outboxSendNow-")))
            JourneyHarness::click(sendNow);
        if (refusedFirst) {
            QVERIFY(
                JourneyHarness::waitFor([] { return buttonStartingWith(QStringLiteral("outboxRetry-")); }));
            QVERIFY(JourneyHarness::findByText(QStringLiteral("Failed: Envoi refusé pour ce compte.")));
            QVERIFY(outboxRow() >= 0); // refused mail waits for the user, in sight
            QVERIFY(JourneyHarness::click(buttonStartingWith(QStringLiteral("outboxRetry-"))));
        }

        QVERIFY(JourneyHarness::waitFor([] {
            return !buttonStartingWith(QStringLiteral("outboxSendNow-"))
                   && !buttonStartingWith(QStringLiteral("outboxRetry-"));
        }));
        QSet<QByteArray> keys;
        for (const auto &r : journey->server().requests())
            if (r.method == QLatin1String("POST") && r.path == kSend)
                keys.insert(r.header("idempotency-key"));
        QCOMPARE(keys.size(), 1);
        // The outbox lets the message go as the server answers; the store may lag a turn behind.
        const auto stored = [&] {
            return journey->server()
                .server()
                .db()
                .scalar(QStringLiteral("SELECT COUNT(*) FROM messages WHERE subject = ?"), {subject})
                .toInt();
        };
        QVERIFY(JourneyHarness::waitFor([&] { return stored() >= 1; }));
        QCOMPARE(stored(), 1);
        const QStringList cuts = JourneyHarness::cutTexts(
            JourneyHarness::find(QStringLiteral("folderSidebar")));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }
};

RZ_TEST_CLASS(OutboxJourneyTest)
#include "outbox_journey_test.moc"
