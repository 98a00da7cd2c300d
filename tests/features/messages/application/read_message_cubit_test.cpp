// The reading pane's state holder against the in-process local suite server: load order,
// mark-read-on-open, the offline copy, actions and their callbacks, stale answers.
#include "mailbox_fixture.h"

#include "core/storage/local_database.h"
#include "core/storage/mail_cache_store.h"
#include "features/messages/application/read_message_cubit.h"
#include "features/messages/data/message_cache.h"
#include "features/messages/domain/message_categories.h"
#include "support/co_test.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

using localsuite::NewAttachment;
using localsuite::NewMessage;

namespace {

// Turns a state into one line so that tests can compare a whole run of events as a string list.
// The markers come in a fixed order: a busy message m1 with two attachments reads "loaded m1 busy
// attachments=2". A marker is left out when it doesn't apply, so a plain "loaded m1" also proves
// that the message is not busy, not offline and lists no attachments.
QString describe(const ReadMessageState &state)
{
    if (std::holds_alternative<ReadMessageLoading>(state))
        return QStringLiteral("loading");
    if (const auto *l = std::get_if<ReadMessageLoaded>(&state)) {
        QString s = QStringLiteral("loaded %1").arg(l->message.id);
        if (l->busy)
            s += QStringLiteral(" busy");
        if (l->offline)
            s += QStringLiteral(" offline");
        if (!l->attachments.isEmpty())
            s += QStringLiteral(" attachments=%1").arg(l->attachments.size());
        return s;
    }
    if (const auto *e = std::get_if<ReadMessageError>(&state))
        return QStringLiteral("error ") + appErrorKindName(e->error.kind());
    // Reached only when the three checks above have failed. std::get throws if the variant holds
    // another type, so a new kind of state would need its own branch before this one.
    const auto &r = std::get<ReadMessageRemoved>(state);
    // An absent previous folder prints as "-". The three values go into one arg() call, which
    // fills the places in a single pass, so a percent sign in the text can't be taken for a
    // placeholder.
    return QStringLiteral("removed \"%1\" previous=%2 undoable=%3")
        .arg(r.text, r.previousFolderId.value_or(QStringLiteral("-")),
             r.undoable ? QStringLiteral("yes") : QStringLiteral("no"));
}

// Records every state and every callback, in order, as lines.
struct Recorder {
    // State lines and callback lines share this one list, which is what lets a test check that a
    // callback came before or after a state change. Tests clear it after the load to look at an
    // action alone.
    QStringList events;

    // The lambdas keep a pointer to this recorder, so it must outlive the cubit and must not be
    // moved or copied in between. The tests declare the recorder before the cubit, which makes the
    // cubit go first at the end of the scope.
    ReadMessageCallbacks callbacks()
    {
        ReadMessageCallbacks cb;
        cb.onRead = [this](const QString &id) { events.append(QStringLiteral("onRead ") + id); };
        cb.onUnread = [this](const QString &id) { events.append(QStringLiteral("onUnread ") + id); };
        cb.onFlagged = [this](const QString &id, bool f) {
            events.append(QStringLiteral("onFlagged %1 %2")
                              .arg(id, f ? QStringLiteral("true") : QStringLiteral("false")));
        };
        // The categories are joined in their wire form, so two of them read "[Rouge,Bleu]" and an
        // empty list reads "[]".
        cb.onCategories = [this](const QString &id, const QList<kit::OutsideText> &c) {
            events.append(
                QStringLiteral("onCategories %1 [%2]").arg(id, categoriesForWire(c).join(QLatin1Char(','))));
        };
        // Converting to UTC keeps the line the same in every time zone the tests run in. A cleared
        // date arrives as an empty optional and reads "none".
        cb.onFollowUp = [this](const QString &id, const std::optional<QDateTime> &d) {
            events.append(QStringLiteral("onFollowUp %1 %2")
                              .arg(id, d ? d->toUTC().toString(Qt::ISODate) : QStringLiteral("none")));
        };
        cb.onRemoved = [this](const QString &id) { events.append(QStringLiteral("onRemoved ") + id); };
        return cb;
    }

    // Listens only from here on, so the state the cubit was built with is not recorded; a
    // "loading" line comes from a later change. The cubit is also the connection's context object,
    // so Qt drops the connection when the cubit is destroyed.
    void watch(ReadMessageCubit &cubit)
    {
        QObject::connect(&cubit, &kit::CubitBase::changed, &cubit,
                         [this, &cubit] { events.append(describe(cubit.state())); });
    }

    // Keeps the lines that start with "on". That is enough to tell them apart, since describe()
    // starts its lines with "loading", "loaded", "error" or "removed".
    QStringList callbacksOnly() const
    {
        QStringList out;
        for (const auto &e : events) {
            if (e.startsWith(QLatin1String("on")))
                out.append(e);
        }
        return out;
    }
};

// Gives null in any state other than loaded. The pointer leads into the cubit's own state, so
// tests ask again after each step instead of keeping it across a change.
const ReadMessageLoaded *loadedOf(const ReadMessageCubit &cubit)
{
    return std::get_if<ReadMessageLoaded>(&cubit.state());
}

// A fixed moment in UTC, so the expected callback text is exact: 2030-05-06T07:00:00Z.
const QDateTime kFollowUp(QDate(2030, 5, 6), QTime(7, 0), Qt::UTC);

// An action on a loaded message, by name, for the table rows. Not a coroutine: the
// arguments are built outside co_await expressions (g++ 12 may destroy such temporaries
// twice).
QCoro::Task<> act(ReadMessageCubit &cubit, const QString &action)
{
    if (action == QLatin1String("toggleFlag"))
        return cubit.toggleFlag();
    if (action == QLatin1String("markUnread"))
        return cubit.markUnread();
    if (action == QLatin1String("markReadManually"))
        return cubit.markReadManually();
    // This action needs a list that lives until the call has finished, so a small coroutine owns
    // it. The lambda captures nothing and takes the cubit as a parameter: captures would die with
    // the temporary lambda object while the coroutine is still suspended, whereas parameters are
    // kept in its frame.
    if (action == QLatin1String("setCategories"))
        return [](ReadMessageCubit &c) -> QCoro::Task<> {
            const QList<kit::OutsideText> categories{kit::OutsideText(QStringLiteral("Rouge")),
                                                     kit::OutsideText(QStringLiteral("Bleu"))};
            co_await c.setCategories(categories);
        }(cubit);
    if (action == QLatin1String("setFollowUp"))
        return cubit.setFollowUp(kFollowUp);
    if (action == QLatin1String("clearFollowUp"))
        return cubit.clearFollowUp();
    if (action == QLatin1String("trash"))
        return cubit.trash();
    if (action == QLatin1String("move"))
        return cubit.move(kArchive, QStringLiteral("Archives"));
    if (action == QLatin1String("moveUnnamed"))
        return cubit.move(kArchive, std::nullopt);
    // Counted from now, so the date lies in the future whenever the test runs.
    if (action == QLatin1String("snooze"))
        return cubit.snooze(QDateTime::currentDateTimeUtc().addDays(1));
    if (action == QLatin1String("purge"))
        return cubit.purge();
    if (action == QLatin1String("restore"))
        return cubit.restore();
    if (action == QLatin1String("sendDraft"))
        return cubit.sendDraft();
    // Ends the run on a misspelt action name, so a wrong table row can't pass as an action that
    // did nothing.
    qFatal("unknown action %s", qPrintable(action));
}

} // namespace

// Each slot runs against its own mailbox, temporary directory and cache, built in init() and
// dropped in cleanup(). A test makes its cubits with cubitFor(), drives them with QCoro::waitFor()
// and then compares the recorder's lines with the requests the server saw.
class ReadMessageCubitTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MailboxFixture> box_;
    std::unique_ptr<QTemporaryDir> dir_;
    // Shared by the cubits of one test, which is how a second cubit finds the body that an earlier
    // one stored.
    std::shared_ptr<MessageCache> cache_;

    // Builds a cubit that reports to `rec`, which must outlive it. With `withCache` false the
    // cubit gets a null cache pointer, which is how the tests cover running without an offline
    // copy.
    std::unique_ptr<ReadMessageCubit> cubitFor(const QString &id, Recorder &rec, bool markReadOnOpen = false,
                                               bool withCache = true)
    {
        auto cubit = std::make_unique<ReadMessageCubit>(box_->repository, kAccount, id,
                                                        withCache ? cache_ : nullptr, markReadOnOpen,
                                                        rec.callbacks());
        // Connected before the caller can start a load, so the first "loading" is not missed.
        rec.watch(*cubit);
        return cubit;
    }

    // Stores a message with a known body and no attachments and returns its id. It is unread
    // unless asked otherwise, so mark-read tests can use it as it stands.
    QString insertPlain(bool read = false)
    {
        NewMessage m;
        m.subject = QStringLiteral("Bonjour");
        m.bodyText = QStringLiteral("Le corps du message");
        m.isRead = read;
        return box_->insert(m);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each row of a data table, so
    // rows don't see each other's messages or cached bodies.
    void init()
    {
        box_ = std::make_unique<MailboxFixture>();
        dir_ = std::make_unique<QTemporaryDir>();
        // Copied into a local so that the lambda below holds its own path and doesn't reach
        // through `dir_`.
        const QString path = dir_->path();
        cache_ = std::make_shared<MessageCache>(
            std::make_shared<MailCacheStore>(LocalDatabase::open([path] { return path; })));
    }

    // Runs after each test, also after a failed one. The cache is let go before the directory that
    // holds its files is deleted, and the mailbox goes last. The cubits are locals of the tests
    // and are gone by then.
    void cleanup()
    {
        cache_.reset();
        dir_.reset();
        box_.reset();
    }

    void startsLoadingWithoutRequest()
    {
        Recorder rec;
        const QString id = insertPlain();
        // Forgets the requests made so far, so that the check at the end sees only what the cubit
        // causes.
        box_->suite->clearRequests();
        auto cubit = cubitFor(id, rec);
        QVERIFY(std::holds_alternative<ReadMessageLoading>(cubit->state()));
        // Lets queued events run first; a request that the constructor had put off to the event
        // loop would show up in the check below.
        QCoreApplication::processEvents();
        QVERIFY(box_->apiRequests().isEmpty());
    }

    // The message is shown as soon as it arrives, and the attachments follow in a second loaded
    // state. A slow listing therefore doesn't hold back the body.
    void loadCachesThenListsAttachments()
    {
        Recorder rec;
        NewMessage m;
        m.subject = QStringLiteral("Pièces jointes");
        m.bodyText = QStringLiteral("Voir pièce jointe");
        m.attachments = {
            NewAttachment{QStringLiteral("a.txt"), QStringLiteral("text/plain"), QByteArrayLiteral("hello")}};
        const QString id = box_->insert(m);
        box_->suite->clearRequests();
        auto cubit = cubitFor(id, rec);

        QCoro::waitFor(cubit->load());

        // Two loaded lines for one load: the first without a count because the listing has not
        // been answered yet, the second with the one attachment.
        QCOMPARE(rec.events, (QStringList{QStringLiteral("loading"), QStringLiteral("loaded ") + id,
                                          QStringLiteral("loaded %1 attachments=1").arg(id)}));
        QCOMPARE(box_->apiRequests(), (QStringList{QStringLiteral("GET /messages/") + id,
                                                   QStringLiteral("GET /messages/%1/attachments").arg(id)}));
        // Reads the cache directly, since the cubit's own state would look the same if nothing had
        // been stored.
        const auto cached = QCoro::waitFor(cache_->cachedBody(id));
        QVERIFY(cached);
        QCOMPARE(cached->bodyText, std::optional<QString>(QStringLiteral("Voir pièce jointe")));
    }

    // Only the attachments path fails here. The message stays on screen without an error and
    // without a second loaded state, unlike a failure of the message request itself, which ends in
    // "error server".
    void failedAttachmentListingIsIgnored()
    {
        Recorder rec;
        const QString id = insertPlain();
        box_->fault(QStringLiteral("GET"), QStringLiteral("/messages/%1/attachments").arg(id), 500);
        auto cubit = cubitFor(id, rec);
        QCoro::waitFor(cubit->load());
        QCOMPARE(rec.events, (QStringList{QStringLiteral("loading"), QStringLiteral("loaded ") + id}));
    }

    void markReadOnOpen_data()
    {
        QTest::addColumn<bool>("markReadOnOpen");
        QTest::addColumn<bool>("alreadyRead");
        // The number of PATCH requests expected from the load. A request goes out only when the
        // setting is on and the message is still unread.
        QTest::addColumn<int>("patches");

        QTest::newRow("setting off, unread") << false << false << 0;
        QTest::newRow("setting on, unread") << true << false << 1;
        QTest::newRow("setting on, already read") << true << true << 0;
    }

    void markReadOnOpen()
    {
        QFETCH(bool, markReadOnOpen);
        QFETCH(bool, alreadyRead);
        QFETCH(int, patches);

        Recorder rec;
        const QString id = insertPlain(alreadyRead);
        box_->suite->clearRequests();
        auto cubit = cubitFor(id, rec, markReadOnOpen);
        QCoro::waitFor(cubit->load());

        const auto sent = box_->requestsOf(QStringLiteral("PATCH"));
        QCOMPARE(sent.size(), patches);
        QCOMPARE(rec.callbacksOnly(), patches ? QStringList{QStringLiteral("onRead ") + id} : QStringList{});
        QVERIFY(loadedOf(*cubit));
        // Read afterwards if it was read before or if opening marked it, so only the first row
        // ends with an unread message.
        QCOMPARE(loadedOf(*cubit)->message.isRead, alreadyRead || markReadOnOpen);
        if (patches) {
            QCOMPARE(sent.first().path, QStringLiteral("/api/v1/accounts/acc-1/messages/%1/flags").arg(id));
            // The exact body matters: only the read flag is sent, so opening a message can't
            // overwrite its other flags.
            QCOMPARE(sent.first().body, QByteArrayLiteral(R"({"read":true})"));
            // The server's count really moved.
            const int unread = box_->suite->server()
                                   .db()
                                   .scalar(QStringLiteral(
                                               "SELECT COUNT(*) FROM messages WHERE id = ? AND is_read = 0"),
                                           {id})
                                   .toInt();
            QCOMPARE(unread, 0);
        }
    }

    // Marking as read on open happens without the user asking, so its failure raises no error. The
    // message stays loaded and unread, and onRead is not called, which keeps whoever listens from
    // counting it as read.
    void failedMarkReadLeavesUnreadSilently()
    {
        Recorder rec;
        const QString id = insertPlain();
        box_->fault(QStringLiteral("PATCH"), QStringLiteral("/messages/%1/flags").arg(id), 500);
        auto cubit = cubitFor(id, rec, true);
        QCoro::waitFor(cubit->load());
        QVERIFY(loadedOf(*cubit));
        QVERIFY(!loadedOf(*cubit)->message.isRead);
        QVERIFY(rec.callbacksOnly().isEmpty());
    }

    void serverStoppedShowsCachedBodyAndRefusesActions()
    {
        const QString id = insertPlain();
        {
            // This first cubit runs while the server is up, and its load puts the body into the
            // shared cache. The scope destroys it before the server stops.
            Recorder first;
            auto online = cubitFor(id, first);
            QCoro::waitFor(online->load());
            QVERIFY(loadedOf(*online));
        }
        box_->suite->stop();

        Recorder rec;
        // Mark-read-on-open is on and the message is unread, yet the events below hold no onRead:
        // an offline copy is shown without being marked.
        auto cubit = cubitFor(id, rec, true);
        QCoro::waitFor(cubit->load());
        QCOMPARE(rec.events,
                 (QStringList{QStringLiteral("loading"), QStringLiteral("loaded %1 offline").arg(id)}));
        QCOMPARE(loadedOf(*cubit)->message.bodyText,
                 std::optional<QString>(QStringLiteral("Le corps du message")));

        // markUnread and clearFollowUp are left out because they do nothing on an unread message
        // without a follow-up date even when online, so they would prove nothing here.
        for (const char *action : {"toggleFlag", "markReadManually", "setCategories", "setFollowUp", "trash",
                                   "move", "snooze", "purge", "restore", "sendDraft"}) {
            QCoro::waitFor(act(*cubit, QString::fromLatin1(action)));
            // Still just the two lines from the load. A refused action doesn't even pass through a
            // busy state.
            QCOMPARE(rec.events.size(), 2);
        }
        QVERIFY(rec.callbacksOnly().isEmpty());
    }

    // An empty cache and no cache at all must end the same way, in a network error.
    void unreachableWithoutCachedBody_data()
    {
        QTest::addColumn<bool>("withCache");
        QTest::newRow("nothing cached") << true;
        QTest::newRow("no cache store") << false;
    }

    void unreachableWithoutCachedBody()
    {
        QFETCH(bool, withCache);
        const QString id = insertPlain();
        box_->suite->stop();
        Recorder rec;
        auto cubit = cubitFor(id, rec, false, withCache);
        QCoro::waitFor(cubit->load());
        QCOMPARE(rec.events, (QStringList{QStringLiteral("loading"), QStringLiteral("error network")}));
    }

    // The cached body stands in only when the server can't be reached. A server that answers with
    // an error is shown as an error, although the first cubit has already cached this message.
    void serverErrorDoesNotFallBackToCache()
    {
        const QString id = insertPlain();
        {
            Recorder first;
            auto online = cubitFor(id, first);
            QCoro::waitFor(online->load());
        }
        // Set after the first load so that the body is in the cache. The fault is used up by one
        // request, which is why the retry further down succeeds with the same cubit.
        box_->fault(QStringLiteral("GET"), QStringLiteral("/messages/") + id, 500);
        Recorder rec;
        auto cubit = cubitFor(id, rec);
        QCoro::waitFor(cubit->load());
        QCOMPARE(rec.events, (QStringList{QStringLiteral("loading"), QStringLiteral("error server")}));

        // The error view's retry.
        QCoro::waitFor(cubit->load());
        QCOMPARE(rec.events.last(), QStringLiteral("loaded ") + id);
    }

    // Flag, category and follow-up actions: the request, the callback, and what the
    // message looks like after; a failure only drops `busy`.
    void updatingActions_data()
    {
        // The `%1` in the request and callback columns stands for the message id. It is filled in
        // by the test, because the message doesn't exist yet when the table is built.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("startRead");
        QTest::addColumn<bool>("startWithFollowUp");
        QTest::addColumn<QString>("request"); // empty: no request at all
        QTest::addColumn<QString>("callback");

        const QDateTime followUp = kFollowUp;
        QTest::newRow("toggleFlag") << QStringLiteral("toggleFlag") << false << false
                                    << QStringLiteral("PATCH /messages/%1/flags")
                                    << QStringLiteral("onFlagged %1 true");
        QTest::newRow("markUnread on a read message")
            << QStringLiteral("markUnread") << true << false << QStringLiteral("PATCH /messages/%1/flags")
            << QStringLiteral("onUnread %1");
        // Rows with an empty request are actions that would change nothing: the message already is
        // in the wanted state, so neither a request nor an event is expected.
        QTest::newRow("markUnread on an unread message")
            << QStringLiteral("markUnread") << false << false << QString() << QString();
        QTest::newRow("markReadManually on an unread message")
            << QStringLiteral("markReadManually") << false << false
            << QStringLiteral("PATCH /messages/%1/flags") << QStringLiteral("onRead %1");
        QTest::newRow("markReadManually on a read message")
            << QStringLiteral("markReadManually") << true << false << QString() << QString();
        QTest::newRow("setCategories") << QStringLiteral("setCategories") << true << false
                                       << QStringLiteral("PUT /messages/%1/categories")
                                       << QStringLiteral("onCategories %1 [Rouge,Bleu]");
        QTest::newRow("setFollowUp") << QStringLiteral("setFollowUp") << true << false
                                     << QStringLiteral("PUT /messages/%1/follow-up")
                                     << QStringLiteral("onFollowUp %1 ") + followUp.toString(Qt::ISODate);
        QTest::newRow("clearFollowUp with a date")
            << QStringLiteral("clearFollowUp") << true << true
            << QStringLiteral("DELETE /messages/%1/follow-up") << QStringLiteral("onFollowUp %1 none");
        QTest::newRow("clearFollowUp without a date")
            << QStringLiteral("clearFollowUp") << true << false << QString() << QString();
    }

    void updatingActions()
    {
        QFETCH(QString, action);
        QFETCH(bool, startRead);
        QFETCH(bool, startWithFollowUp);
        QFETCH(QString, request);
        QFETCH(QString, callback);

        NewMessage m;
        m.subject = QStringLiteral("Action");
        m.isRead = startRead;
        if (startWithFollowUp)
            m.followUpAt = kFollowUp;
        // Each round inserts its own message, so the failing round starts from the same values as
        // the successful one and not from what that one changed.
        for (const bool failing : {false, true}) {
            const QString id = box_->insert(m);
            Recorder rec;
            auto cubit = cubitFor(id, rec);
            QCoro::waitFor(cubit->load());
            // A copy, not a pointer: the state it comes from is replaced as soon as the action
            // starts.
            const MessageDetail before = loadedOf(*cubit)->message;
            rec.events.clear();
            box_->suite->clearRequests();
            // Set only after the load, which would otherwise fail itself. The wildcards cover the
            // flags, categories and follow-up paths and their different methods with one fault.
            if (failing && !request.isEmpty())
                box_->fault(QStringLiteral("*"), QStringLiteral("/messages/") + id + QLatin1Char('*'), 500);

            QCoro::waitFor(act(*cubit, action));

            const QStringList sent = box_->apiRequests();
            if (request.isEmpty()) {
                QVERIFY(sent.isEmpty());
                QVERIFY(rec.events.isEmpty());
                // Without a request there is nothing that could fail, so the second round is
                // skipped.
                break;
            }
            QCOMPARE(sent.size(), 1);
            QVERIFY2(sent.first().startsWith(request.arg(id)), qPrintable(sent.first()));
            // Both rounds begin alike: busy while the request is out, then loaded without it. On
            // success the callback comes after these two lines.
            QCOMPARE(rec.events.first(), QStringLiteral("loaded %1 busy").arg(id));
            QCOMPARE(rec.events.at(1), QStringLiteral("loaded ") + id);
            if (failing) {
                // A failure adds nothing beyond the two state lines, so there is no error state
                // and no callback, and the message equals the copy taken before.
                QCOMPARE(rec.events.size(), 2);
                QCOMPARE(loadedOf(*cubit)->message, before);
            } else {
                QCOMPARE(rec.callbacksOnly(), QStringList{callback.arg(id)});
                // Guards against a callback that fires while the shown message stays as it was.
                QVERIFY(!(loadedOf(*cubit)->message == before));
            }
        }
    }

    // Actions that take the message out of the pane: the callback comes before the removed
    // state; a failure drops `busy` and ends in the error state.
    void removingActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("draft");
        // The full line that describe() gives for the final state, so the text has to match
        // character by character. Only the moves carry the folder the message came from, and only
        // trash is undoable.
        QTest::addColumn<QString>("removed");

        QTest::newRow("trash")
            << QStringLiteral("trash") << kInbox << false
            << QStringLiteral("removed \"Message déplacé vers la corbeille.\" previous=- undoable=yes");
        QTest::newRow("move with a name")
            << QStringLiteral("move") << kInbox << false
            << QStringLiteral("removed \"Message déplacé vers Archives.\" previous=acc-1-inbox undoable=no");
        QTest::newRow("move without a name")
            << QStringLiteral("moveUnnamed") << kInbox << false
            << QStringLiteral(
                   "removed \"Message déplacé vers le dossier.\" previous=acc-1-inbox undoable=no");
        QTest::newRow("snooze") << QStringLiteral("snooze") << kInbox << false
                                << QStringLiteral("removed \"Message reporte.\" previous=- undoable=no");
        QTest::newRow("purge") << QStringLiteral("purge") << kTrash << false
                               << QStringLiteral(
                                      "removed \"Message supprime definitivement.\" previous=- undoable=no");
        QTest::newRow("restore") << QStringLiteral("restore") << kTrash << false
                                 << QStringLiteral("removed \"Message restaure.\" previous=- undoable=no");
        QTest::newRow("sendDraft") << QStringLiteral("sendDraft") << kDrafts << true
                                   << QStringLiteral("removed \"Brouillon envoye.\" previous=- undoable=no");
    }

    void removingActions()
    {
        QFETCH(QString, action);
        QFETCH(QString, folder);
        QFETCH(bool, draft);
        QFETCH(QString, removed);

        NewMessage m;
        m.folderId = folder;
        m.subject = QStringLiteral("Sujet");
        m.bodyText = QStringLiteral("Texte");
        m.isRead = true;
        // Used by the sendDraft row alone, which needs an outgoing draft with someone to send it
        // to.
        if (draft) {
            m.isDraft = true;
            m.direction = QStringLiteral("OUTBOUND");
            m.recipients = {
                localsuite::NewRecipient{QStringLiteral("TO"), QStringLiteral("bob@example.test")}};
        }
        const QString id = box_->insert(m);

        Recorder rec;
        auto cubit = cubitFor(id, rec);
        QCoro::waitFor(cubit->load());
        rec.events.clear();
        QCoro::waitFor(act(*cubit, action));
        // No plain "loaded" line appears between busy and removed, so the pane never shows the
        // message as ready for another action once the server has accepted this one.
        QCOMPARE(rec.events, (QStringList{QStringLiteral("loaded %1 busy").arg(id),
                                          QStringLiteral("onRemoved ") + id, removed}));

        // The same action refused by the server.
        const QString again = box_->insert(m);
        Recorder failed;
        auto other = cubitFor(again, failed);
        QCoro::waitFor(other->load());
        failed.events.clear();
        // The table doesn't say which path a row uses, so both the message and the draft paths are
        // made to fail.
        box_->fault(QStringLiteral("*"), QStringLiteral("/messages/") + again + QLatin1Char('*'), 500);
        box_->fault(QStringLiteral("*"), QStringLiteral("/drafts/") + again + QLatin1Char('*'), 500);
        QCoro::waitFor(act(*other, action));
        // Here busy is dropped first and the error follows as a state of its own. The flag,
        // category and follow-up actions differ: their failure leaves the message on screen.
        QCOMPARE(failed.events,
                 (QStringList{QStringLiteral("loaded %1 busy").arg(again), QStringLiteral("loaded ") + again,
                              QStringLiteral("error server")}));
    }

    // While one action is waiting for its answer, others return without a request, a state or a
    // callback. Without this rule a message could be trashed while its flag is still being
    // changed.
    void busyExcludesOtherActions()
    {
        Recorder rec;
        const QString id = insertPlain();
        auto cubit = cubitFor(id, rec);
        QCoro::waitFor(cubit->load());
        box_->suite->clearRequests();
        // The flag's answer waits until the other actions were tried.
        const auto held = std::make_shared<std::atomic<bool>>(true);
        // A failing QVERIFY returns from the function at once. The guard then lets go of the held
        // answer, so the server isn't left waiting on it.
        const auto release = qScopeGuard([held] { held->store(false); });
        box_->fault(QStringLiteral("PATCH"), QStringLiteral("/messages/%1/flags").arg(id), 0, 0, 1, {}, held);

        // The task runs up to its first wait before toggleFlag() returns, so busy can be checked
        // on the next line without running the event loop.
        auto flagging = cubit->toggleFlag();
        QVERIFY(loadedOf(*cubit)->busy);
        QCoro::waitFor(cubit->trash());
        QCoro::waitFor(cubit->markReadManually());
        // Released only after both other actions have come back, which proves that they did not
        // wait for the flag.
        held->store(false);
        QCoro::waitFor(std::move(flagging));

        QCOMPARE(box_->apiRequests(), QStringList{QStringLiteral("PATCH /messages/%1/flags").arg(id)});
        QCOMPARE(rec.callbacksOnly(), QStringList{QStringLiteral("onFlagged %1 true").arg(id)});
    }

    // A reload while an earlier load is still under way: the earlier answer, even one that
    // carries another message, never reaches the state.
    void staleLoadAnswerIsDropped()
    {
        const QString id = insertPlain();
        NewMessage otherMessage;
        otherMessage.subject = QStringLiteral("Un autre message");
        const QString otherId = box_->insert(otherMessage);
        // Fetched in full so that the held answer below is a well-formed message that differs from
        // the one asked for. If it were taken over, its id would show in the events.
        const MessageDetail other = QCoro::waitFor(box_->repository->getMessage(kAccount, otherId));
        // The earlier answer waits until the reload has ended.
        const auto held = std::make_shared<std::atomic<bool>>(true);
        const auto release = qScopeGuard([held] { held->store(false); });
        box_->fault(QStringLiteral("GET"), QStringLiteral("/messages/") + id, 200, 0, 1,
                    QByteArrayLiteral("{\"data\":") + other.toJson().toJson() + '}', held);
        // Drops the fetch above from the list, so the wait below counts from zero.
        box_->suite->clearRequests();

        Recorder rec;
        auto cubit = cubitFor(id, rec, true);
        auto slow = cubit->load();
        // Waits until the first request has reached the server. The fault serves one request, so
        // without this wait the reload might take it, and the reload rather than the older load
        // would be held.
        QTRY_COMPARE(box_->requestsOf(QStringLiteral("GET")).size(), 1);
        auto fresh = cubit->load();
        // The reload ends while the older answer is still held. Releasing that answer afterwards
        // gives the order under test: new answer first, old answer last.
        QCoro::waitFor(std::move(fresh));
        held->store(false);
        QCoro::waitFor(std::move(slow));

        for (const auto &e : rec.events)
            QVERIFY2(!e.contains(otherId), qPrintable(e));
        QVERIFY(loadedOf(*cubit));
        QCOMPARE(loadedOf(*cubit)->message.id, id);
        // One onRead for two loads: the dropped load doesn't go on to mark the message as read.
        QCOMPARE(rec.callbacksOnly(), QStringList{QStringLiteral("onRead ") + id});
    }

    void closedHolderEmitsNothing()
    {
        Recorder rec;
        const QString id = insertPlain();
        auto cubit = cubitFor(id, rec);
        // The delay keeps the answer on its way while the cubit is closed below.
        box_->fault(QStringLiteral("GET"), QStringLiteral("/messages/") + id, 0, 200);
        auto loading = cubit->load();
        cubit->close();
        // Waits for the late answer, so that a state sent after close() would be recorded before
        // the check.
        QCoro::waitFor(std::move(loading));
        QCOMPARE(rec.events, QStringList{QStringLiteral("loading")});
    }

    void destroyedHolderIsNotTouched()
    {
        Recorder rec;
        const QString id = insertPlain();
        auto cubit = cubitFor(id, rec, true);
        box_->fault(QStringLiteral("GET"), QStringLiteral("/messages/") + id, 0, 200);
        auto loading = cubit->load();
        // Destroys the cubit while its load is still suspended; only the task object is left. When
        // the answer comes, the coroutine must notice this before it touches a member or a
        // callback. Mark-read-on-open is on, so carrying on would also lead to a PATCH and an
        // onRead.
        cubit.reset();
        QCoro::waitFor(std::move(loading));
        QCOMPARE(rec.events, QStringList{QStringLiteral("loading")});
    }
};

// The .moc include that follows is needed because this Q_OBJECT class is defined in a .cpp file,
// so its meta-object code has to be compiled into the same file.
RZ_TEST_CLASS(ReadMessageCubitTest)
#include "read_message_cubit_test.moc"
