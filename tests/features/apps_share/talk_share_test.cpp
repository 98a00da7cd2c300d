// Sharing a message into a chat conversation: the conversation list as read and sorted, the
// posted text, the view's search, selection and post, and the app pane that hosts it.
#include "core/widgets/notice_host.h"
#include "features/account/data/account_repository.h"
#include "features/apps/application/app_pane_controller.h"
#include "features/apps/data/talk_share_repository.h"
#include "features/apps/presentation/app_pane.h"
#include "features/apps/presentation/talk_share_app.h"
#include "l10n/l10n.h"
#include "localsuite/channel_routes.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/notices_seen.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <memory>

// Covers sharing a mail into a chat conversation, from the repository up to the pane.
// TalkShareRepository lists the channels and posts to one of them, TalkShareApp builds the text
// and offers search, selection and the submit button, and AppPane decides whether that view can be
// shown. init() gives every test its own server fixture and a repository for kOther, and tests
// that need conversations seed them first. Fault rules replace server answers where odd shapes or
// a late reply are needed.
class TalkShareTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void corpsPour_data();
    void corpsPour();
    void listsFavouritesFirstAndSkipsEntriesWithoutId();
    void listAnswerShapes_data();
    void listAnswerShapes();
    void encodesTheChannelId();
    void searchSelectAndShare();
    void paneShowsTheAppOrWhyNot();
    void lateCatalogueKeepsTheCurrentAccount();

private:
    // Text of an exact length in UTF-16 units, for probing the limit at which the preview is cut.
    static QString preview(int units);
    void seedOtherChannels();

    // The repository's client is made from the fixture, so cleanup() lets go of the repository
    // first.
    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<TalkShareRepository> repository_;
};

namespace {

const QString kOther = QStringLiteral("other@example.test");

// A mail with fixed id and sender address. Sender name and both times stay unset, so a test adds
// just those it is about.
MessageSummary message(const QString &subject, const QString &preview)
{
    MessageSummary m;
    m.id = QStringLiteral("m-1");
    m.subject = kit::OutsideText(subject);
    m.fromAddress = kit::OutsideText(QStringLiteral("alice@example.test"));
    m.preview = kit::OutsideText(preview);
    return m;
}

} // namespace

void TalkShareTest::init()
{
    suite_ = std::make_unique<LocalSuiteFixture>();
    // The client acts for kOther, the same account the channels are seeded for; seeded under
    // another one they would not turn up in this list.
    repository_ = std::make_shared<TalkShareRepository>(apiClientFor(*suite_, kOther));
}

void TalkShareTest::cleanup()
{
    repository_.reset();
    suite_.reset();
}

QString TalkShareTest::preview(int units)
{
    return QString(units, QLatin1Char('a'));
}

// Adds four conversations in an order that differs from the expected one. The last argument marks
// a favourite.
void TalkShareTest::seedOtherChannels()
{
    localsuite::addChannel(suite_->server(), kOther, QStringLiteral("c-beta"), QStringLiteral("beta"),
                           QStringLiteral("CHANNEL"), QStringLiteral("Sujet"), true);
    localsuite::addChannel(suite_->server(), kOther, QStringLiteral("c-alpha"), QStringLiteral("Alpha"),
                           QStringLiteral("DIRECT"), std::nullopt, false);
    // A favourite without an id: were it not skipped, it would stand among the first entries.
    localsuite::addChannel(suite_->server(), kOther, std::nullopt, QStringLiteral("sans id"),
                           QStringLiteral("CHANNEL"), std::nullopt, true);
    localsuite::addChannel(suite_->server(), kOther, QStringLiteral("c-gamma"), QStringLiteral("gamma"),
                           QStringLiteral("CHANNEL"), std::nullopt, true);
}

void TalkShareTest::corpsPour_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("fromName");
    QTest::addColumn<QDateTime>("received");
    QTest::addColumn<QDateTime>("sent");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("body");
    const QString head = QStringLiteral("Courrier partagé depuis RezadAzed\n");
    // Blanks and line ends around subject, name and preview are trimmed, and day, month and hour
    // are padded: 5 March 2025, 9:07 becomes 05/03/2025 09:07.
    QTest::newRow("everything") << QStringLiteral(" Point budget ") << QStringLiteral(" Alice Martin ")
                                << QDateTime(QDate(2025, 3, 5), QTime(9, 7)) << QDateTime()
                                << QStringLiteral("  Bonjour à tous  \n")
                                << head
                                       + QStringLiteral(
                                           "Objet : Point budget\nDe : Alice Martin <alice@example.test>\n"
                                           "Reçu le : 05/03/2025 09:07\n\nBonjour à tous");
    // A blank subject gets a placeholder, a missing name leaves the bare address without angle
    // brackets, and without time or preview neither the date line nor the empty line appears.
    QTest::newRow("bare: three lines")
        << QStringLiteral("  ") << QString() << QDateTime() << QDateTime() << QString()
        << head + QStringLiteral("Objet : (sans objet)\nDe : alice@example.test");
    // Without a received time the sent time takes its place, under the same label.
    QTest::newRow("only a sent time") << QStringLiteral("S") << QString() << QDateTime()
                                      << QDateTime(QDate(2025, 12, 31), QTime(23, 59)) << QString()
                                      << head
                                             + QStringLiteral("Objet : S\nDe : alice@example.test\n"
                                                              "Reçu le : 31/12/2025 23:59");
    QTest::newRow("500 units whole") << QStringLiteral("S") << QString() << QDateTime() << QDateTime()
                                     << preview(500)
                                     << head + QStringLiteral("Objet : S\nDe : alice@example.test\n\n")
                                            + preview(500);
    // The limit is 500 units: one more and the text is cut to 500, with an ellipsis added after
    // them.
    QTest::newRow("501 units cut") << QStringLiteral("S") << QString() << QDateTime() << QDateTime()
                                   << preview(501)
                                   << head + QStringLiteral("Objet : S\nDe : alice@example.test\n\n")
                                          + preview(500) + QStringLiteral("…");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two units
    // The emoji takes units 500 and 501, so a cut at 500 would leave half a surrogate pair. The
    // cut moves back to 499 and the emoji is dropped whole.
    QTest::newRow("emoji across the cut")
        << QStringLiteral("S") << QString() << QDateTime() << QDateTime() << preview(499) + emoji + preview(5)
        << head + QStringLiteral("Objet : S\nDe : alice@example.test\n\n") + preview(499)
               + QStringLiteral("…");
}

void TalkShareTest::corpsPour()
{
    QFETCH(QString, subject);
    QFETCH(QString, fromName);
    QFETCH(QDateTime, received);
    QFETCH(QDateTime, sent);
    QFETCH(QString, preview);
    QFETCH(QString, body);
    MessageSummary m = message(subject, preview);
    // Empty or invalid columns leave the field unset, which is what makes the fallbacks in the
    // text apply.
    if (!fromName.isEmpty())
        m.fromName = kit::OutsideText(fromName);
    if (received.isValid())
        m.receivedAt = received;
    if (sent.isValid())
        m.sentAt = sent;
    QCOMPARE(TalkShareApp::corpsPour(m), body);
}

void TalkShareTest::listsFavouritesFirstAndSkipsEntriesWithoutId()
{
    seedOtherChannels();
    suite_->clearRequests();
    // The answer holds three channels, as the entry without an id is left out.
    const QList<TalkChannel> channels = QCoro::waitFor(repository_->listChannels());
    QStringList names;
    for (const TalkChannel &c : channels)
        names << c.name.rawForWire();
    // Alpha comes last although its name sorts first, because it is the one that isn't a
    // favourite.
    QCOMPARE(names, (QStringList{QStringLiteral("beta"), QStringLiteral("gamma"), QStringLiteral("Alpha")}));
    QVERIFY(channels.at(2).isDirect());
    QCOMPARE(suite_->requests().first().path, QStringLiteral("/api/v1/channels"));
    // The list is asked for as a first page of up to 100 entries.
    QCOMPARE(suite_->requests().first().query, QStringLiteral("limit=100&page=0"));
}

void TalkShareTest::listAnswerShapes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count"); // -1: the request fails
    // Missing or null content counts as an empty list, not as a failure.
    QTest::newRow("no content") << QByteArray(R"({"page":0})") << 0;
    QTest::newRow("null content") << QByteArray(R"({"content":null})") << 0;
    QTest::newRow("not objects skipped") << QByteArray(R"({"content":[1,"a",{"id":"x"}]})") << 1;
    QTest::newRow("number id kept as text") << QByteArray(R"({"content":[{"id":12}]})") << 1;
    // An entry without a usable id costs only itself, while a wrong type in another field, as in
    // the two rows below, fails the whole request.
    QTest::newRow("null id skipped") << QByteArray(R"({"content":[{"id":null,"name":"n"}]})") << 0;
    QTest::newRow("favorite not a boolean")
        << QByteArray(R"({"content":[{"id":"x","favorite":"yes"}]})") << -1;
    QTest::newRow("name not a text") << QByteArray(R"({"content":[{"id":"x","name":4}]})") << -1;
}

void TalkShareTest::listAnswerShapes()
{
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    localsuite::FaultRule fault;
    fault.method = QStringLiteral("GET");
    fault.path = QStringLiteral("/api/v1/channels");
    // With status 200 the rule passes as a normal answer, so the row's body goes through the
    // ordinary reading code.
    fault.status = 200;
    fault.body = body;
    suite_->addFault(fault);
    // Taken as an outcome because some rows expect the call to fail, and that must not end the
    // test.
    const auto outcome = outcomeOf(repository_->listChannels());
    QCOMPARE(outcome.ok(), count >= 0);
    if (count >= 0)
        QCOMPARE(int(outcome.value->size()), count);
    // Picks out the row with the number id by its body; it must arrive as the text \"12\".
    if (count == 1 && body.contains("12"))
        QCOMPARE(outcome.value->first().id, QStringLiteral("12"));
}

void TalkShareTest::encodesTheChannelId()
{
    suite_->clearRequests();
    // Unencoded, the slash would add a path segment and the question mark would start a query. The
    // post itself fails; what counts is the path that was sent.
    const auto outcome = outcomeOf(repository_->shareInChannel(QStringLiteral("x"), QStringLiteral("a/b?c")));
    QVERIFY(!outcome.ok());
    QCOMPARE(suite_->requests().first().path, QStringLiteral("/api/v1/channels/a%2Fb%3Fc/messages"));
}

void TalkShareTest::searchSelectAndShare()
{
    seedOtherChannels();
    QWidget window;
    window.resize(300, 600);
    auto *layout = new QVBoxLayout(&window);
    MessageSummary m = message(QStringLiteral("Point budget"), QStringLiteral("Bonjour"));
    m.receivedAt = QDateTime(QDate(2025, 3, 5), QTime(9, 7));
    auto *app = new TalkShareApp(repository_, m, &window);
    layout->addWidget(app);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *list = app->list();
    // Loaded from the server after the view is built, hence the retry; three rows, as the channel
    // without an id is dropped.
    QTRY_COMPARE(list->model()->rowCount(), 3);
    auto *submit = app->findChild<QPushButton *>(QStringLiteral("talkShareSubmit"));
    // Nothing is selected yet, so there is nowhere to post to.
    QVERIFY(!submit->isEnabled());

    auto *search = app->findChild<QLineEdit *>(QStringLiteral("talkShareSearch"));
    // Blanks around the term and its case are ignored: \"  ALP \" finds Alpha alone.
    QTest::keyClicks(search, QStringLiteral("  ALP "));
    QCOMPARE(list->model()->rowCount(), 1);
    // The click goes to the viewport, which is where item views receive the mouse.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      app->channelRect(QStringLiteral("c-alpha")).center());
    QCOMPARE(app->selectedId(), std::optional<QString>(QStringLiteral("c-alpha")));
    // Filtered out, the selection still names the button and can be shared to.
    search->clear();
    QTest::keyClicks(search, QStringLiteral("zzz"));
    auto *empty = app->findChild<QLabel *>(QStringLiteral("talkShareEmpty"));
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->text(), L10n().current().talkShareAucuneCorrespond());
    QVERIFY(submit->isEnabled());
    QCOMPARE(submit->toolTip(), L10n().current().talkSharePartagerDans(QStringLiteral("Alpha")));
    // Drops the listing request, so that the first one recorded from here on is the post.
    suite_->clearRequests();
    // Set up before the click, so the notice the post leads to can't come too early for it.
    NoticesSeen seen;
    QTest::mouseClick(submit, Qt::LeftButton);
    QTRY_VERIFY(!suite_->requests().isEmpty());
    const auto post = suite_->requests().first();
    QCOMPARE(post.method, QStringLiteral("POST"));
    QCOMPARE(post.path, QStringLiteral("/api/v1/channels/c-alpha/messages"));
    // The message travels as the body field of a JSON object and has to equal the text built from
    // the same mail.
    QCOMPARE(QJsonDocument::fromJson(post.body).object().value(QStringLiteral("body")).toString(),
             TalkShareApp::corpsPour(m));
    QTRY_VERIFY2(seen.saw(L10n().current().talkSharePartageDans(QStringLiteral("Alpha"))),
                 qPrintable(seen.texts().join('|')));
    // Checked without a retry: once the success notice is out, the view must already be free for
    // another share.
    QVERIFY(!app->isBusy());
}

// Three panes on one controller, from an app the pane doesn't know, to the chat app without a
// repository, to the chat app with one but no message to share. The first two show different
// reasons under the same label name.
void TalkShareTest::paneShowsTheAppOrWhyNot()
{
    // No account repository is needed, since the apps are opened directly and no catalogue is
    // loaded.
    AppPaneController controller(nullptr);
    MailApp other;
    other.id = QStringLiteral("calendar-peek");
    controller.openApp(other);
    QWidget host;
    // The panes are declared after the host, so they are destroyed before it and it has no stack
    // objects left to delete.
    AppPane unknown(&controller, other, std::nullopt, repository_, &host);
    QCOMPARE(unknown.findChild<QLabel *>(QStringLiteral("appPaneUnsupported"))->text(),
             L10n().current().appPaneNonPriseEnCharge());
    MailApp talk;
    talk.id = QStringLiteral("talk-share");
    AppPane withoutChat(&controller, talk, std::nullopt, nullptr, &host);
    QCOMPARE(withoutChat.findChild<QLabel *>(QStringLiteral("appPaneUnsupported"))->text(),
             L10n().current().appPaneRerurovurIndisponible());
    AppPane withChat(&controller, talk, std::nullopt, repository_, &host);
    QVERIFY(withChat.talkShare());
    QVERIFY(withChat.findChild<QLabel *>(QStringLiteral("talkShareNoMessage")));
}

// Starts two loads and lets the older one finish last. Its answer belongs to an account that is no
// longer current, so it must not replace the newer lists.
void TalkShareTest::lateCatalogueKeepsTheCurrentAccount()
{
    auto accounts = std::make_shared<AccountRepository>(apiClientFor(*suite_));
    localsuite::FaultRule slow;
    slow.method = QStringLiteral("GET");
    slow.path = QStringLiteral("/api/v1/accounts/acc-1/apps");
    slow.status = 200;
    // An app id of its own, so it would be plain to see if this answer were taken in.
    slow.body = R"({"data":[{"id":"old-app","surfaces":["READING"]}]})";
    // acc-1's catalogue is kept back until acc-3's was taken in.
    const auto held = std::make_shared<std::atomic<bool>>(true);
    // A failed check returns from the function early; the guard then still lets the held request
    // go. The flag is shared and not a local, because the rule stays with the fixture after this
    // function has ended.
    const auto release = qScopeGuard([held] { held->store(false); });
    slow.holdWhile = [held] { return held->load(); };
    suite_->addFault(slow);
    AppPaneController controller(accounts);
    // Not waited for: a QCoro task starts running when it is called, so this load is under way
    // before the next one begins.
    auto first = controller.loadCatalog(QStringLiteral("acc-1"));
    QCoro::waitFor(controller.loadCatalog(QStringLiteral("acc-3")));
    QCOMPARE(controller.readingApps().first().id, QStringLiteral("talk-share"));
    held->store(false);
    // Waits until the late answer has been dealt with; checking earlier would prove nothing about
    // it.
    QCoro::waitFor(std::move(first));
    QCOMPARE(controller.loadedAccountId(), std::optional<QString>(QStringLiteral("acc-3")));
    QCOMPARE(controller.readingApps().size(), 1);
    QCOMPARE(controller.readingApps().first().id, QStringLiteral("talk-share"));
}

RZ_TEST_CLASS(TalkShareTest)
#include "talk_share_test.moc"
