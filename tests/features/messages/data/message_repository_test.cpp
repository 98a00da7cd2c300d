// MessageRepository and QuickStepRepository against the in-process local suite server:
// what goes on the wire (from the server's request log), how answers are unwrapped, and
// what the mailbox really does with the calls.
#include "support/local_suite_fixture.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include "core/api/mail_api_client.h"
#include "core/error/app_error.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/data/quick_step_repository.h"
#include "features/messages/domain/message_categories.h"
#include "kit/http/http_client.h"
#include "kit/json/iso_date_time.h"
#include "kit/json/json_type_error.h"
#include "localsuite/mailbox_generator.h"
#include "localsuite/mailbox_store.h"

#include <QTemporaryDir>
#include <QtTest>

#include <exception>
#include <functional>
#include <type_traits>

using localsuite::NewMessage;
using localsuite::NewRecipient;

namespace {

// Ids that must be percent-encoded in a path segment, and their encoded forms.
const QString kAccount = QStringLiteral("acc-1");
// A slash would split the path, a question mark would start the query, and the space and the
// accented letter need encoding too. The é is two bytes in UTF-8, hence %C3%A9.
const QString kMessage = QStringLiteral("m/1 é?");
const QString kMessageEnc = QStringLiteral("m%2F1%20%C3%A9%3F");
const QString kFolder = QStringLiteral("f/ü 1");
const QString kFolderEnc = QStringLiteral("f%2F%C3%BC%201");
// Contains its parent's id as a prefix, so code that matched folders by the start of the id would
// mix the two up.
const QString kChild = QStringLiteral("f/ü 1/child");
// A raw # would start a URL fragment and cut off the rest of the path.
const QString kDraft = QStringLiteral("d#1");
const QString kDraftEnc = QStringLiteral("d%231");
const QString kThread = QStringLiteral("t/1");
const QString kAttachment = QStringLiteral("a/1");
const QString kInbox = QStringLiteral("acc-1-inbox");
const QString kArchive = QStringLiteral("acc-1-archive");
const QString kTrash = QStringLiteral("acc-1-trash");
// Far enough ahead to be a future date even when a test shifts the server's clock. The 678
// milliseconds show whether the text form keeps that precision.
const QDateTime kFuture(QDate(2099, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
const QString kFutureText = QStringLiteral("2099-01-02T03:04:05.678Z");

QString prefix()
{
    return QStringLiteral("/api/v1/accounts/acc-1");
}

// Runs the call and returns what it threw as an AppError. When nothing is thrown it returns a
// marker of kind unknown with the code NO_ERROR, so a test that expects success, or an error of
// kind unknown, must look at the code as well as the kind.
AppError errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (...) {
        // fromCurrent() reads the exception being handled, so it has to be called inside the catch
        // block.
        return AppError::fromCurrent();
    }
    return AppError(AppErrorKind::unknown, QStringLiteral("NO_ERROR"));
}

// One expected request: the repository call to make and the exact parts that the server's log must
// show for it.
struct WireCase {
    std::function<void(MessageRepository &)> call;
    QString method;
    QString path;
    QString query;
    QByteArray body;
    QByteArray idempotencyKey; // "-" = the header must be absent
};

} // namespace

// Lets QTest carry a WireCase as a column value. The macro must stand at global scope, outside the
// anonymous namespace.
Q_DECLARE_METATYPE(WireCase)

class MessageRepositoryTest : public QObject {
    Q_OBJECT

private:
    // Declared from the server up to the repository, so that destruction in reverse order drops
    // the users before what they use.
    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<kit::HttpClient> http_;
    std::unique_ptr<MessageRepository> repo_;

    localsuite::LocalSuiteServer &server() { return suite_->server(); }
    localsuite::Database &db() { return server().db(); }

    // Minimal seed, plus nested custom folders, a message, a draft with an attachment, all
    // under ids that need encoding.
    void resetMailbox()
    {
        suite_->reset();
        // The token is taken again after the reset and set on the shared client, so repo_ uses it
        // without being rebuilt.
        http_->setHeader(QStringLiteral("Authorization"),
                         QStringLiteral("Bearer ") + suite_->accessTokenFor());
        // The binds run kFolder, kChild, kFolder: the last one is the parent of the second row,
        // which makes kChild a subfolder of the first row.
        db().exec(QStringLiteral(
                      "INSERT INTO folders (id, account_id, type, name, parent_id, position) VALUES "
                      "(?, 'acc-1', 'CUSTOM', 'Projets', NULL, 10), (?, 'acc-1', 'CUSTOM', 'Clients', ?, 0)"),
                  {kFolder, kChild, kFolder});
        localsuite::MailboxStore store(server());
        NewMessage m;
        // The id is set by hand, so that the encoded paths in the wire cases have something to
        // find.
        m.id = kMessage;
        m.accountId = kAccount;
        m.folderId = kFolder;
        m.threadId = kThread;
        m.subject = QStringLiteral("Réunion");
        m.fromAddress = QStringLiteral("alice@example.test");
        m.bodyText = QStringLiteral("Bonjour");
        m.recipients = {NewRecipient{QStringLiteral("TO"), QStringLiteral("demo@example.test")}};
        store.insert(m);
        NewMessage d;
        d.id = kDraft;
        d.accountId = kAccount;
        d.folderId = QStringLiteral("acc-1-drafts");
        // Having a draft here lets the draft, schedule and attachment calls succeed, while
        // kMessage serves as the message that is not a draft.
        d.isDraft = true;
        d.direction = QStringLiteral("OUTBOUND");
        d.subject = QStringLiteral("Brouillon");
        d.bodyText = QStringLiteral("…");
        d.recipients = {NewRecipient{QStringLiteral("TO"), QStringLiteral("bob@example.test")}};
        store.insert(d);
        // Put in by SQL so that the attachment gets a known id with a slash in it; the size of 5
        // is the length of "hello".
        db().exec(
            QStringLiteral(
                "INSERT INTO message_attachments (id, message_id, filename, content_type, size_bytes, bytes) "
                "VALUES (?, ?, 'notes.txt', 'text/plain', 5, 'hello')"),
            {kAttachment, kDraft});
        // The rows above went past the store, so what it derives from them has to be refreshed:
        // first the draft's attachment details, then the folder counts.
        store.refreshAttachments(kDraft);
        store.refreshCounts(kAccount);
        // Comes last, so that wire() can demand exactly one request in the log.
        suite_->clearRequests();
    }

    // Keeps the requests under /api/ only, so anything else the server logs can't upset the
    // counts.
    QList<localsuite::LoggedRequest> apiRequests() const
    {
        QList<localsuite::LoggedRequest> out;
        for (const auto &r : suite_->requests())
            if (r.path.startsWith(QLatin1String("/api/")))
                out.append(r);
        return out;
    }

    // Shifts the server clock; access tokens follow that clock, so a fresh one is taken.
    void shiftClock(qint64 offsetMs)
    {
        // The clock moves first, because a token taken before the shift would belong to the old
        // time.
        server().setClockOffsetMs(offsetMs);
        http_->setHeader(QStringLiteral("Authorization"),
                         QStringLiteral("Bearer ") + suite_->accessTokenFor());
    }

    // Asks the server's database directly, which gives a second view that doesn't depend on the
    // repository's own answers.
    qint64 count(const QString &sql, const QVariantList &binds = {})
    {
        return db().scalar(sql, binds).toLongLong();
    }

    // Replaces the body of an answer that is still a 200, so the client reaches its unwrapping
    // code and not its handling of HTTP errors. An empty method doesn't tie the rule to one verb;
    // unwrapping() relies on that.
    void addFault(const QString &method, const QString &path, const QByteArray &body)
    {
        localsuite::FaultRule rule;
        rule.method = method;
        rule.path = path;
        rule.status = 200;
        rule.body = body;
        suite_->addFault(rule);
    }

    // Fills a folder with generated messages. The random seed is a parameter so that a test can
    // ask for a different mix.
    void seed(const QString &folderId, int n, quint32 seed = 1)
    {
        localsuite::MessageGenerationSpec spec;
        spec.accountId = kAccount;
        spec.folderId = folderId;
        spec.count = n;
        spec.randomSeed = seed;
        localsuite::MailboxGenerator(server()).generate(spec);
    }

    // Follows the cursor from page to page and returns the ids in the order received. If a row is
    // out of order it logs the pair and returns an empty list, which the callers notice because
    // they check the size or the contents.
    QStringList walk(const QString &folderId, int size, MessageListQuery query)
    {
        QStringList ids;
        std::optional<QDateTime> lastTs;
        QString lastId;
        // Caps the walk at 1,000 pages, so a server that kept answering hasMore would end in a
        // wrong result and not in an endless loop.
        for (int guard = 0; guard < 1000; ++guard) {
            const MessagePage page = awaitResult(repo_->listFolderMessages(kAccount, folderId, size, query));
            for (const MessageSummary &m : page.items) {
                // Strictly after the previous row in the requested order.
                if (lastTs) {
                    // The order is by received date and then by id. With two rows at the same
                    // time, ids "a" and "b", ascending order wants a before b and descending wants
                    // b before a; a repeated row fails both ways.
                    const bool after = query.ascending ? (*m.receivedAt > *lastTs
                                                          || (*m.receivedAt == *lastTs && m.id > lastId))
                                                       : (*m.receivedAt < *lastTs
                                                          || (*m.receivedAt == *lastTs && m.id < lastId));
                    if (!after)
                        qWarning("out of order: %s after %s", qPrintable(m.id), qPrintable(lastId));
                    // QVERIFY can't be used here, as it returns without a value and this function
                    // returns a list.
                    if (!after)
                        return {};
                }
                // The last position is kept across pages, so the step from one page to the next is
                // checked just like the steps within a page.
                lastTs = m.receivedAt;
                lastId = m.id;
                ids.append(m.id);
            }
            if (!page.hasMore)
                return ids;
            // Both halves of the cursor are carried over: the date alone couldn't say where to
            // resume among messages received at the same moment.
            query.cursorTs = page.nextCursorTs;
            query.cursorId = page.nextCursorId;
        }
        return ids;
    }

    // Sorted, so the tests compare which messages were found and leave the server's ranking out of
    // it.
    QStringList searchIds(const QString &q, std::optional<QString> folderId = std::nullopt, int size = 50,
                          int offset = 0)
    {
        QStringList ids;
        for (const MessageSummary &m : awaitResult(repo_->search(kAccount, q, folderId, size, offset)))
            ids.append(m.id);
        ids.sort();
        return ids;
    }

private Q_SLOTS:
    // Runs once for the whole class, so the server and its clock are shared by all tests. Each
    // test that depends on the mailbox starts with resetMailbox().
    void initTestCase()
    {
        localsuite::Options options;
        options.seed = QStringLiteral("minimal");
        suite_ = std::make_unique<LocalSuiteFixture>(options);
        http_ = std::make_shared<kit::HttpClient>(suite_->origin());
        repo_ = std::make_unique<MessageRepository>(std::make_shared<MailApiClient>(http_));
    }

    void cleanupTestCase()
    {
        // Released in the reverse order of creation, with the server last.
        repo_.reset();
        http_.reset();
        suite_.reset();
    }

    // Method, path (ids percent-encoded), query, raw body (members and their order) and the
    // idempotency header of every operation; each succeeds against the server.
    void wire_data()
    {
        QTest::addColumn<WireCase>("c");
        const QString P = prefix();
        const QString M = P + QStringLiteral("/messages/") + kMessageEnc;
        const QString D = P + QStringLiteral("/messages/") + kDraftEnc;
        // The second id matches no message. The bulk calls still answer with success, because they
        // report which ids went through and don't fail as a whole.
        const QStringList ids{kMessage, QStringLiteral("x")};
        // In a JSON body the id is plain UTF-8 text; percent-encoding belongs to the path and the
        // query only.
        const QByteArray idsJson = R"(["m/1 é?","x"])";
        int row = 0;
        // The defaults describe a call with no query, no body and no idempotency header, so a row
        // states just what it adds.
        auto add = [&row](std::function<void(MessageRepository &)> call, const char *method,
                          const QString &path, const QString &query = {}, const QByteArray &body = {},
                          const QByteArray &key = "-") {
            // The running number keeps the row names distinct where several rows share a method, a
            // path and a query.
            const QString name = QStringLiteral("%1 %2 %3 %4")
                                     .arg(row++)
                                     .arg(QString::fromLatin1(method), path.mid(prefix().size()), query);
            QTest::newRow(qPrintable(name))
                << WireCase{std::move(call), QString::fromLatin1(method), path, query, body, key};
        };
        using R = MessageRepository;
        // Filters left at their defaults don't appear in the query at all; only the size is sent.
        add([](R &r) { awaitResult(r.listFolderMessages(kAccount, kFolder, 50)); }, "GET",
            P + "/folders/" + kFolderEnc + "/messages", "size=50");
        add(
            [](R &r) {
                MessageListQuery q;
                q.unreadOnly = true;
                awaitResult(r.listFolderMessages(kAccount, kFolder, 50, q));
            },
            "GET", P + "/folders/" + kFolderEnc + "/messages", "size=50&unreadOnly=true");
        // All the filters at once, which fixes the order of the parameters. 10:00 with an offset
        // of 7200 seconds must go out as 08:00 UTC with its milliseconds. In the query a space
        // becomes "+", where the path uses %20.
        add(
            [](R &r) {
                MessageListQuery q{QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0, 123), Qt::OffsetFromUTC, 7200),
                                   kMessage,
                                   true,
                                   true,
                                   true,
                                   true,
                                   true,
                                   QStringLiteral("PROMOTIONS")};
                awaitResult(r.listFolderMessages(kAccount, kFolder, 20, q));
            },
            "GET", P + "/folders/" + kFolderEnc + "/messages",
            "size=20&cursorTs=2024-03-01T08%3A00%3A00.123Z&cursorId=m%2F1+%C3%A9%3F&unreadOnly=true&"
            "flaggedOnly=true"
            "&hasAttachmentOnly=true&toMeOnly=true&ascending=true&category=PROMOTIONS");
        add([](R &r) { awaitResult(r.listPinned(kAccount, kFolder)); }, "GET",
            P + "/folders/" + kFolderEnc + "/pinned");
        add([](R &r) { awaitResult(r.listOutbox(kAccount)); }, "GET", P + "/outbox");
        add([](R &r) { awaitResult(r.listSnoozed(kAccount)); }, "GET", P + "/snoozed");
        add([](R &r) { awaitResult(r.listTrash(kAccount)); }, "GET", P + "/trash");
        add([](R &r) { awaitResult(r.listThreadMessages(kAccount, kThread)); }, "GET",
            P + "/threads/t%2F1/messages");
        add([](R &r) { awaitResult(r.getMessage(kAccount, kMessage)); }, "GET", M);
        // Only the flag that was given is sent, so the other one keeps its value on the server.
        add([](R &r) { awaitResult(r.updateFlags(kAccount, kMessage, true)); }, "PATCH", M + "/flags", {},
            R"({"read":true})");
        // std::nullopt means "leave alone" and false means "clear": read is left out, while
        // flagged is sent as false.
        add([](R &r) { awaitResult(r.updateFlags(kAccount, kMessage, std::nullopt, false)); }, "PATCH",
            M + "/flags", {}, R"({"flagged":false})");
        add([ids](R &r) { awaitResult(r.bulkUpdateFlags(kAccount, ids, false, true)); }, "PATCH",
            P + "/messages/flags", {}, R"({"messageIds":)" + idsJson + R"(,"read":false,"flagged":true})");
        add([](R &r) { awaitResult(r.move(kAccount, kMessage, kChild)); }, "POST", M + "/move", {},
            R"({"folderId":"f/ü 1/child"})");
        add([ids](R &r) { awaitResult(r.bulkMove(kAccount, ids, kChild)); }, "POST", P + "/messages/move", {},
            R"({"messageIds":)" + idsJson + R"(,"folderId":"f/ü 1/child"})");
        // Trashing and purging use the same method and path; the permanent=true in the purge row
        // is all that separates them.
        add([](R &r) { awaitResult(r.trash(kAccount, kMessage)); }, "DELETE", M);
        add([ids](R &r) { awaitResult(r.bulkTrash(kAccount, ids)); }, "POST", P + "/messages/trash", {},
            R"({"messageIds":)" + idsJson + "}");
        add([](R &r) { awaitResult(r.purge(kAccount, kMessage)); }, "DELETE", M, "permanent=true");
        // Actions with nothing to say still send an empty JSON object and not an empty body; pin,
        // mark-read and sending a draft do the same.
        add([](R &r) { awaitResult(r.restore(kAccount, kMessage)); }, "POST", M + "/restore", {}, "{}");
        add([](R &r) { awaitResult(r.emptyTrash(kAccount)); }, "DELETE", P + "/trash");
        // The date is passed as a QDateTime and must appear as UTC text with milliseconds and a
        // final Z.
        add([](R &r) { awaitResult(r.snooze(kAccount, kMessage, kFuture)); }, "PUT", M + "/snooze", {},
            R"({"snoozedUntil":")" + kFutureText.toUtf8() + R"("})");
        add([](R &r) { awaitResult(r.clearSnooze(kAccount, kMessage)); }, "DELETE", M + "/snooze");
        add([](R &r) { awaitResult(r.pin(kAccount, kMessage)); }, "PUT", M + "/pin", {}, "{}");
        add([](R &r) { awaitResult(r.unpin(kAccount, kMessage)); }, "DELETE", M + "/pin");
        // Categories keep the order in which they were given, and accented names go out as they
        // are.
        add(
            [](R &r) {
                awaitResult(r.setCategories(kAccount, kMessage,
                                            categoriesOf({QStringLiteral("Work"), QStringLiteral("Café")})));
            },
            "PUT", M + "/categories", {}, R"({"categories":["Work","Café"]})");
        add([](R &r) { awaitResult(r.setFollowUp(kAccount, kMessage, kFuture)); }, "PUT", M + "/follow-up",
            {}, R"({"followUpAt":")" + kFutureText.toUtf8() + R"("})");
        add([](R &r) { awaitResult(r.clearFollowUp(kAccount, kMessage)); }, "DELETE", M + "/follow-up");
        add([](R &r) { awaitResult(r.markFolderRead(kAccount, kFolder)); }, "POST",
            P + "/folders/" + kFolderEnc + "/mark-read", {}, "{}");
        // Every field is filled, which fixes the member order of the JSON. The key travels in its
        // own header and not in the body.
        add(
            [](R &r) {
                OutgoingMessage m{{QStringLiteral("a@example.test")},
                                  {QStringLiteral("c@example.test")},
                                  {QStringLiteral("b@example.test")},
                                  QStringLiteral("Hi"),
                                  QStringLiteral("<p>Hi</p>"),
                                  QStringLiteral("Hi"),
                                  QStringLiteral("HIGH")};
                awaitResult(r.send(kAccount, m, QStringLiteral("compose-1-ab")));
            },
            "POST", P + "/messages", {},
            R"({"to":["a@example.test"],"cc":["c@example.test"],"bcc":["b@example.test"],"subject":"Hi",)"
            R"("bodyHtml":"<p>Hi</p>","bodyText":"Hi","importance":"HIGH"})",
            "compose-1-ab");
        // Empty copy lists and unset fields are left out of the body. No key is passed, so the
        // default "-" requires the header to be absent.
        add(
            [](R &r) {
                OutgoingMessage m{{QStringLiteral("a@example.test")}, {}, {}};
                m.bodyText = QStringLiteral("x");
                awaitResult(r.send(kAccount, m));
            },
            "POST", P + "/messages", {}, R"({"to":["a@example.test"],"bodyText":"x"})");
        // The "to" list is sent even when empty, unlike "cc" and "bcc", so a message with only
        // copy recipients still has the member.
        add(
            [](R &r) {
                OutgoingMessage m{{}, {QStringLiteral("c@example.test")}, {}};
                awaitResult(r.send(kAccount, m));
            },
            "POST", P + "/messages", {}, R"({"to":[],"cc":["c@example.test"]})");
        // Creating a draft always sends bodyText, here as an empty string, and leaves out the
        // importance even though it is set.
        add(
            [](R &r) {
                OutgoingMessage m;
                m.importance = QStringLiteral("HIGH");
                awaitResult(r.createDraft(kAccount, m));
            },
            "POST", P + "/drafts", {}, R"({"bodyText":""})");
        // For a draft the recipient lists are sent only when they hold something: "cc" is missing
        // here, and "to" was missing in the empty draft above.
        add(
            [](R &r) {
                OutgoingMessage m{{QStringLiteral("a@example.test")},
                                  {},
                                  {QStringLiteral("b@example.test")},
                                  QStringLiteral("S"),
                                  std::nullopt,
                                  QStringLiteral("T")};
                awaitResult(r.createDraft(kAccount, m));
            },
            "POST", P + "/drafts", {},
            R"({"to":["a@example.test"],"bcc":["b@example.test"],"subject":"S","bodyText":"T"})");
        // Updating, unlike creating, does send the importance. The empty "to" list and the unset
        // subject are left out.
        add(
            [](R &r) {
                OutgoingMessage m{{},
                                  {QStringLiteral("c@example.test")},
                                  {},
                                  std::nullopt,
                                  QStringLiteral("<b>x</b>"),
                                  QStringLiteral("x"),
                                  QStringLiteral("LOW")};
                awaitResult(r.updateDraft(kAccount, kDraft, m));
            },
            "PUT", P + "/drafts/" + kDraftEnc, {},
            R"({"cc":["c@example.test"],"bodyHtml":"<b>x</b>","bodyText":"x","importance":"LOW"})");
        add([](R &r) { awaitResult(r.sendDraft(kAccount, kDraft)); }, "POST",
            P + "/drafts/" + kDraftEnc + "/send", {}, "{}");
        add([](R &r) { awaitResult(r.scheduleSend(kAccount, kDraft, kFuture)); }, "PUT", D + "/schedule", {},
            R"({"scheduledAt":")" + kFutureText.toUtf8() + R"("})");
        add([](R &r) { awaitResult(r.cancelScheduledSend(kAccount, kDraft)); }, "DELETE", D + "/schedule");
        add([](R &r) { awaitResult(r.listAttachments(kAccount, kDraft)); }, "GET", D + "/attachments");
        add([](R &r) { awaitResult(r.deleteAttachment(kAccount, kDraft, kAttachment)); }, "DELETE",
            D + "/attachments/a%2F1");
        add(
            [](R &r) {
                // The temporary directory must live until the download has finished; awaitResult
                // returns only then.
                QTemporaryDir dir;
                awaitResult(r.downloadAttachment(kAccount, kDraft, kAttachment,
                                                 dir.filePath(QStringLiteral("n.txt"))));
            },
            "GET", D + "/attachments/a%2F1");
        add([](R &r) { awaitResult(r.fetchSource(kAccount, kMessage)); }, "GET", M + "/source");
        // Reading and downloading the source share a path; the download adds download=true.
        add(
            [](R &r) {
                QTemporaryDir dir;
                awaitResult(r.downloadSource(kAccount, kMessage, dir.filePath(QStringLiteral("m.eml"))));
            },
            "GET", M + "/source", "download=true");
        // A literal plus must become %2B, because a bare "+" in a query stands for a space. An
        // offset of zero is not sent.
        add([](R &r) { awaitResult(r.search(kAccount, QStringLiteral("c++ from:alice"))); }, "GET",
            P + "/messages/search", "q=c%2B%2B+from%3Aalice&size=50");
        add([](R &r) { awaitResult(r.search(kAccount, QStringLiteral("x"), kFolder, 20, 50)); }, "GET",
            P + "/messages/search", "q=x&folderId=f%2F%C3%BC+1&size=20&offset=50");
        // Passing the default values explicitly gives the same query as leaving them out.
        add([](R &r) { awaitResult(r.search(kAccount, QStringLiteral("x"), std::nullopt, 50, 0)); }, "GET",
            P + "/messages/search", "q=x&size=50");
        // The text is sent with its outer spaces, so the blank test in suggestRecipients() decides
        // only whether to ask and doesn't trim what is sent.
        add([](R &r) { awaitResult(r.suggestRecipients(kAccount, QStringLiteral(" Ann "))); }, "GET",
            P + "/recipients/suggest", "q=+Ann+&limit=10");
        // Uses the suggestion path with an empty q and a limit of 12, which is a request
        // suggestRecipients() never makes itself, since it doesn't ask for blank text.
        add([](R &r) { awaitResult(r.frequentCorrespondents(kAccount)); }, "GET", P + "/recipients/suggest",
            "q=&limit=12");
    }
    // Makes one call on a fresh mailbox and compares the logged request with the row, part by
    // part.
    void wire()
    {
        QFETCH(WireCase, c);
        // Needed for every row, since many calls change the mailbox: after the purge row, kMessage
        // would be missing for the rows that follow.
        resetMailbox();
        try {
            c.call(*repo_);
        } catch (...) {
            // Turns the exception into a failure that carries the error's summary, which says more
            // than an unexpected exception would.
            QFAIL(qPrintable(QStringLiteral("the call failed: ") + AppError::fromCurrent().logSummary()));
        }
        const auto requests = apiRequests();
        // Exactly one request: an operation may neither look something up first nor repeat itself.
        QCOMPARE(requests.size(), 1);
        const localsuite::LoggedRequest &r = requests.first();
        QCOMPARE(r.method, c.method);
        // Compared in its encoded form, so a slash inside an id that went out unencoded would show
        // here.
        QCOMPARE(r.path, c.path);
        QCOMPARE(r.query, c.query);
        QCOMPARE(r.body.startsWith("--") ? QByteArray() : r.body, c.body);
        if (c.idempotencyKey == "-")
            QVERIFY(!r.hasHeader("idempotency-key"));
        else
            QCOMPARE(r.header("idempotency-key"), c.idempotencyKey);
        // The request must also be accepted, which shows that the server decodes these paths back
        // to the seeded ids.
        QVERIFY(r.status >= 200 && r.status < 300);
    }

    // Uploads a file with awkward bytes and an awkward name, inspects the multipart body, then
    // downloads it again to compare.
    void uploadIsOneFilePartWithoutType()
    {
        resetMailbox();
        // The length is given because the data contains a zero byte, where a C string would end:
        // nine characters of text and three raw bytes make 12.
        const QByteArray bytes("%PDF-1.4 \x00\x01\xff", 12);
        const AttachmentMeta meta = awaitResult(
            repo_->uploadAttachment(kAccount, kDraft, bytes, QStringLiteral("devis \"final\" é.pdf")));
        QCOMPARE(meta.filename.rawForWire(), QStringLiteral("devis \"final\" é.pdf"));
        // The uploaded part states no content type, as checked below, so this value doesn't come
        // from the request.
        QCOMPARE(meta.contentType, QStringLiteral("application/pdf"));
        QCOMPARE(meta.sizeBytes, 12);
        QCOMPARE(meta.messageId, kDraft);
        const auto requests = apiRequests();
        QCOMPARE(requests.size(), 1);
        const localsuite::LoggedRequest &r = requests.first();
        QCOMPARE(r.method, QStringLiteral("POST"));
        QCOMPARE(r.path, prefix() + "/messages/" + kDraftEnc + "/attachments");
        QVERIFY(r.header("content-type").startsWith("multipart/form-data"));
        // One Content-Disposition header means one part, so no extra form field travels with the
        // file.
        QCOMPARE(r.body.count("Content-Disposition"), 1);
        QVERIFY(r.body.contains("name=\"file\""));
        // The whole body is lowered first, so the header is caught in any spelling.
        QVERIFY(!r.body.toLower().contains("content-type"));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("back.pdf"));
        awaitResult(repo_->downloadAttachment(kAccount, kDraft, meta.id, path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reading back the same 12 bytes shows that the zero and the 0xff passed both ways without
        // any text conversion.
        QCOMPARE(file.readAll(), bytes);
        const auto listed = awaitResult(repo_->listAttachments(kAccount, kDraft));
        // The seeded attachment and the new one; the new one is listed last and equals what the
        // upload returned.
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.last(), meta);
    }

    void blankSuggestionQueryAsksNothing_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces and tab") << QStringLiteral("  \t ");
        // Neither character is an ASCII space, so a check for plain blanks alone would let this
        // query through.
        QTest::newRow("byte order mark and no-break space") << QStringLiteral("\uFEFF\u00A0");
    }
    void blankSuggestionQueryAsksNothing()
    {
        QFETCH(QString, query);
        suite_->clearRequests();
        // Blank text gives an empty list without a request; the empty log checked below is the
        // actual proof.
        QVERIFY(awaitResult(repo_->suggestRecipients(kAccount, query)).isEmpty());
        QVERIFY(apiRequests().isEmpty());
    }

    // How each kind of answer is unwrapped, through injected answers.
    void unwrapping_data()
    {
        // This number picks both the path and the call in unwrapping(), so the columns carry no
        // functions.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("outcome"); // "empty", "malformed", "type", or a sorted id list "a,b"
        // The order of these names is a contract: unwrapping() indexes its path table and its
        // switch by the same numbers, 0 for pinned up to 15 for markRead. The enum is local to
        // this function, so a new entry has to be added in all three places by hand.
        enum {
            pinned,
            thread,
            attachments,
            suggest,
            frequent,
            quickSteps,
            trash,
            snoozed,
            outbox,
            search,
            bulkFlags,
            bulkMove,
            bulkTrash,
            detail,
            page,
            markRead
        };
        // For pinned, thread, attachment, suggestion and quick-step lists, missing or null data
        // counts as an empty list and not as an error.
        QTest::newRow("pinned, null data") << int(pinned) << QByteArray(R"({"data":null})") << "empty";
        QTest::newRow("pinned, no data") << int(pinned) << QByteArray("{}") << "empty";
        // Data that is there but isn't a list is an error even for the lenient lists.
        QTest::newRow("pinned, object data") << int(pinned) << QByteArray(R"({"data":{}})") << "malformed";
        QTest::newRow("thread, null data") << int(thread) << QByteArray(R"({"data":null})") << "empty";
        QTest::newRow("attachments, null data")
            << int(attachments) << QByteArray(R"({"data":null})") << "empty";
        QTest::newRow("suggest, null data") << int(suggest) << QByteArray(R"({"data":null})") << "empty";
        QTest::newRow("frequent, no data") << int(frequent) << QByteArray("{}") << "empty";
        QTest::newRow("quick steps, null data")
            << int(quickSteps) << QByteArray(R"({"data":null})") << "empty";
        // Trash, snoozed, outbox and search are strict: without a list the answer is malformed, so
        // a broken reply can't pass for an empty folder.
        QTest::newRow("trash, null data") << int(trash) << QByteArray(R"({"data":null})") << "malformed";
        QTest::newRow("snoozed, null data") << int(snoozed) << QByteArray(R"({"data":null})") << "malformed";
        QTest::newRow("outbox, no data") << int(outbox) << QByteArray("{}") << "malformed";
        QTest::newRow("search, null data") << int(search) << QByteArray(R"({"data":null})") << "malformed";
        // The list itself is fine but an entry isn't an object, which gives a type error and not a
        // malformed answer.
        QTest::newRow("trash, a text entry") << int(trash) << QByteArray(R"({"data":["m-1"]})") << "type";
        // For a bulk call an object is enough: a "succeeded" that is absent or isn't a list means
        // that nothing changed, and the expected id list is empty.
        QTest::newRow("bulk, succeeded absent") << int(bulkFlags) << QByteArray(R"({"data":{}})") << "";
        QTest::newRow("bulk, succeeded not a list")
            << int(bulkMove) << QByteArray(R"({"data":{"succeeded":"a"}})") << "";
        // The number becomes the text "7" and the repeated "a" collapses in the set, so the sorted
        // result reads "7,a".
        QTest::newRow("bulk, mixed entries")
            << int(bulkTrash) << QByteArray(R"({"data":{"succeeded":["a",7,"a"]}})") << "7,a";
        // The leniency stops at the data member: a bulk answer without an object there is
        // malformed.
        QTest::newRow("bulk, no data") << int(bulkTrash) << QByteArray("{}") << "malformed";
        QTest::newRow("bulk, list data") << int(bulkFlags) << QByteArray(R"({"data":[]})") << "malformed";
        QTest::newRow("detail, list data") << int(detail) << QByteArray(R"({"data":[]})") << "malformed";
        QTest::newRow("detail, null data") << int(detail) << QByteArray(R"({"data":null})") << "malformed";
        // The object has the right shape but the id has the wrong JSON type, so reading the field
        // fails and not the unwrapping before it.
        QTest::newRow("detail, id as number")
            << int(detail) << QByteArray(R"({"data":{"id":1,"accountId":"a","folderId":"f"}})") << "type";
        QTest::newRow("page, no data") << int(page) << QByteArray("{}") << "malformed";
        // An empty body isn't taken as success, because the caller needs the counts from the
        // answer.
        QTest::newRow("mark read, empty answer") << int(markRead) << QByteArray() << "malformed";
    }
    void unwrapping()
    {
        QFETCH(int, operation);
        QFETCH(QByteArray, answer);
        QFETCH(QString, outcome);
        // Starts with no rules, so the one added below is the only one that can answer.
        suite_->server().clearFaults();
        const QString P = prefix();
        // Must stay in the order of the enum in unwrapping_data(). Suggestions and frequent
        // correspondents share a path, so that entry appears twice.
        const QString paths[] = {P + "/folders/f/pinned",
                                 P + "/threads/t/messages",
                                 P + "/messages/m/attachments",
                                 P + "/recipients/suggest",
                                 P + "/recipients/suggest",
                                 "/api/v1/quick-steps",
                                 P + "/trash",
                                 P + "/snoozed",
                                 P + "/outbox",
                                 P + "/messages/search",
                                 P + "/messages/flags",
                                 P + "/messages/move",
                                 P + "/messages/trash",
                                 P + "/messages/m",
                                 P + "/folders/f/messages",
                                 P + "/folders/f/mark-read"};
        addFault(QString(), paths[operation], answer);
        QuickStepRepository quickSteps(std::make_shared<MailApiClient>(http_));
        // -1 can't be mistaken for the 0 of an empty list, so the "empty" outcome shows that a
        // list really was returned.
        int listSize = -1;
        QSet<QString> ids;
        bool bulk = false;
        // The lambda writes to listSize, ids and bulk by reference; if the call throws, listSize
        // and ids keep their starting values.
        const AppError error = errorOf([&] {
            const QString a = kAccount;
            switch (operation) {
            case 0:
                listSize = awaitResult(repo_->listPinned(a, QStringLiteral("f"))).size();
                break;
            case 1:
                listSize = awaitResult(repo_->listThreadMessages(a, QStringLiteral("t"))).size();
                break;
            case 2:
                listSize = awaitResult(repo_->listAttachments(a, QStringLiteral("m"))).size();
                break;
            case 3:
                listSize = awaitResult(repo_->suggestRecipients(a, QStringLiteral("x"))).size();
                break;
            case 4:
                listSize = awaitResult(repo_->frequentCorrespondents(a)).size();
                break;
            case 5:
                listSize = awaitResult(quickSteps.list()).size();
                break;
            case 6:
                listSize = awaitResult(repo_->listTrash(a)).size();
                break;
            case 7:
                listSize = awaitResult(repo_->listSnoozed(a)).size();
                break;
            case 8:
                listSize = awaitResult(repo_->listOutbox(a)).size();
                break;
            case 9:
                listSize = awaitResult(repo_->search(a, QStringLiteral("x"))).size();
                break;
            case 10:
                bulk = true;
                ids = awaitResult(repo_->bulkUpdateFlags(a, {QStringLiteral("a")}, true));
                break;
            case 11:
                bulk = true;
                ids = awaitResult(repo_->bulkMove(a, {QStringLiteral("a")}, QStringLiteral("f")));
                break;
            case 12:
                bulk = true;
                ids = awaitResult(repo_->bulkTrash(a, {QStringLiteral("a")}));
                break;
            case 13:
                awaitResult(repo_->getMessage(a, QStringLiteral("m")));
                break;
            case 14:
                awaitResult(repo_->listFolderMessages(a, QStringLiteral("f"), 50));
                break;
            case 15:
                awaitResult(repo_->markFolderRead(a, QStringLiteral("f")));
                break;
            }
        });
        // Done before the checks, because a failing check returns from the function at once and
        // would leave the rule in place for later tests.
        suite_->server().clearFaults();
        if (outcome == QLatin1String("malformed")) {
            QVERIFY2(error.isMalformedResponse(), qPrintable(error.logSummary()));
            // A malformed answer is blamed on the server, although its status was 200.
            QCOMPARE(error.kind(), AppErrorKind::server);
        } else if (outcome == QLatin1String("type")) {
            // A type error has the same kind as the marker errorOf() returns when nothing was
            // thrown, so the next line looks at the code to be sure there was an error.
            QCOMPARE(error.kind(), AppErrorKind::unknown);
            QVERIFY(!error.code() || *error.code() != QLatin1String("NO_ERROR"));
        } else if (outcome == QLatin1String("empty")) {
            QCOMPARE(error.code(), QStringLiteral("NO_ERROR"));
            QCOMPARE(listSize, 0);
        } else {
            QCOMPARE(error.code(), QStringLiteral("NO_ERROR"));
            // Only the bulk cases set this, so a row can't pass here with an id set that was never
            // asked for.
            QVERIFY(bulk);
            QStringList sorted(ids.begin(), ids.end());
            sorted.sort();
            // An empty set joins to an empty string, which is how the rows that expect no ids are
            // written.
            QCOMPARE(sorted.join(QLatin1Char(',')), outcome);
        }
    }

    // 1,000 messages with equal receivedAt ties, walked by keyset pages in both orders.
    void pagingWalksEveryMessageOnce_data()
    {
        QTest::addColumn<int>("pageSize");
        // 1,000 divides evenly into 20 pages of 50, so the walk has to end right after a full
        // page.
        QTest::newRow("50 per page") << 50;
        // 27 pages of 37 make 999, so the last page holds a single message.
        QTest::newRow("37 per page") << 37;
    }
    void pagingWalksEveryMessageOnce()
    {
        QFETCH(int, pageSize);
        resetMailbox();
        seed(kChild, 1000);
        const QStringList down = walk(kChild, pageSize, {});
        QCOMPARE(down.size(), 1000);
        // A thousand ids and a thousand distinct ids together mean that no message was skipped and
        // none came twice.
        QCOMPARE(QSet<QString>(down.begin(), down.end()).size(), 1000);
        MessageListQuery ascending;
        ascending.ascending = true;
        QStringList up = walk(kChild, pageSize, ascending);
        // Reversed, the ascending walk must equal the descending one row by row, including the
        // order among messages with equal dates.
        std::reverse(up.begin(), up.end());
        QCOMPARE(up, down);
        // Checks the test's own data: with fewer than about a hundred shared timestamps, the
        // tie-breaking by id would hardly be exercised.
        QVERIFY(
            count(QStringLiteral("SELECT COUNT(*) FROM (SELECT received_at FROM messages WHERE folder_id = ? "
                                 "GROUP BY received_at HAVING COUNT(*) > 1)"),
                  {kChild})
            > 100);
    }

    void pagesLeaveOutPinnedAndSnoozed()
    {
        resetMailbox();
        seed(kChild, 30);
        // Ten of thirty, so more must follow; the first two rows become the pinned and the snoozed
        // message.
        const MessagePage first = awaitResult(repo_->listFolderMessages(kAccount, kChild, 10));
        QVERIFY(first.hasMore);
        const QString pinnedId = first.items.at(0).id;
        const QString snoozedId = first.items.at(1).id;
        QVERIFY(awaitResult(repo_->pin(kAccount, pinnedId)).id == pinnedId);
        // Built from the server's clock, because that is what decides when the message wakes, and
        // in whole milliseconds so that the equality check below can hold. 3600'000 ms is one
        // hour.
        const QDateTime wake = QDateTime::fromMSecsSinceEpoch(server().now().toMSecsSinceEpoch() + 3600'000,
                                                              Qt::UTC);
        const MessageDetail snoozed = awaitResult(repo_->snooze(kAccount, snoozedId, wake));
        QCOMPARE(snoozed.snoozedUntil, wake);

        const QStringList ids = walk(kChild, 50, {});
        // 30 less the pinned and the snoozed one is 28; both are served by their own lists
        // instead.
        QCOMPARE(ids.size(), 28);
        QVERIFY(!ids.contains(pinnedId) && !ids.contains(snoozedId));
        const auto pinned = awaitResult(repo_->listPinned(kAccount, kChild));
        QCOMPARE(pinned.size(), 1);
        QVERIFY(pinned.first().isPinned);
        const auto asleep = awaitResult(repo_->listSnoozed(kAccount));
        QCOMPARE(asleep.size(), 1);
        QCOMPARE(asleep.first().id, snoozedId);
        // The folder's total doesn't follow what the pages show: both messages still belong to the
        // folder.
        QCOMPARE(count(QStringLiteral("SELECT total_count FROM folders WHERE id = ?"), {kChild}),
                 30); // counted still

        // Once its time has passed, a snoozed message is back in its folder's pages.
        shiftClock(2 * 3600'000);
        // Two hours on, the one-hour snooze has run out: 28 + 1 = 29, with the pinned message
        // still left out.
        QCOMPARE(walk(kChild, 50, {}).size(), 29);
        QVERIFY(awaitResult(repo_->listSnoozed(kAccount)).isEmpty());
        // The wake time is gone from the message itself, so the snooze has ended and isn't merely
        // filtered out of the list.
        QVERIFY(!awaitResult(repo_->getMessage(kAccount, snoozedId)).snoozedUntil);
        // The server is shared by the whole class, so the clock has to be put back for the tests
        // that follow.
        shiftClock(0);

        const MessageDetail unpinned = awaitResult(repo_->unpin(kAccount, pinnedId));
        QCOMPARE(unpinned.id, pinnedId);
        // With the snooze over and the pin removed, all 30 are back in the pages.
        QCOMPARE(walk(kChild, 50, {}).size(), 30);
    }

    void filters_data()
    {
        QTest::addColumn<QString>("filter");
        // The same condition written for the database, so the expected number is worked out
        // without the server's own filter code.
        QTest::addColumn<QString>("sql"); // the rows the filter must give
        QTest::newRow("unread") << "unread"
                                << "is_read = 0";
        QTest::newRow("flagged") << "flagged"
                                 << "is_flagged = 1";
        QTest::newRow("attachments") << "attachments"
                                     << "has_attachments = 1";
        QTest::newRow("to me") << "toMe"
                               << "search_to LIKE '%demo@example.test%'";
        // The query sends the category in lower case while the rows hold it in capitals.
        QTest::newRow("category, any case") << "promotions"
                                            << "category = 'PROMOTIONS'";
        // The "+" only marks a combined case: filters() looks for the two words in the name and
        // sets both flags.
        QTest::newRow("unread and flagged") << "unread+flagged"
                                            << "is_read = 0 AND is_flagged = 1";
    }
    void filters()
    {
        QFETCH(QString, filter);
        QFETCH(QString, sql);
        resetMailbox();
        localsuite::MessageGenerationSpec mine;
        mine.accountId = kAccount;
        mine.folderId = kChild;
        mine.count = 150;
        mine.randomSeed = 3;
        mine.flaggedRatio = 0.3;
        localsuite::MailboxGenerator(server()).generate(mine);
        // Some messages not addressed to the user.
        localsuite::MessageGenerationSpec others;
        // Twenty messages to another address. Without them every row would be addressed to the
        // user, and the "to me" filter would have nothing to leave out.
        others.accountId = kAccount;
        others.folderId = kChild;
        others.count = 20;
        others.randomSeed = 4;
        others.to = QStringLiteral("team@example.test");
        localsuite::MailboxGenerator(server()).generate(others);

        MessageListQuery q;
        // These two match on part of the name, so "unread+flagged" turns both on; the remaining
        // filters need the exact name.
        q.unreadOnly = filter.contains(QLatin1String("unread"));
        q.flaggedOnly = filter.contains(QLatin1String("flagged"));
        q.hasAttachmentOnly = filter == QLatin1String("attachments");
        q.toMeOnly = filter == QLatin1String("toMe");
        if (filter == QLatin1String("promotions"))
            q.category = QStringLiteral("promotions");
        // Pages of 25 send most results over several requests, so the filter has to be repeated
        // along with the cursor.
        const QStringList ids = walk(kChild, 25, q);
        const qint64 expected = count(QStringLiteral("SELECT COUNT(*) FROM messages WHERE folder_id = ? AND ")
                                          + sql,
                                      {kChild});
        // 150 + 20 = 170 messages in all. The strict bounds make sure that the filter lets
        // something through and holds something back; a filter that was ignored would return all
        // 170.
        QVERIFY(expected > 0 && expected < 170);
        QCOMPARE(ids.size(), int(expected));
    }

    // The expected ids are in sorted order, as searchIds() returns them. They refer to the
    // messages s1 to s5 built in search().
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // s1 has the word in lower case and s3 with a capital, so this row also checks that case
        // is ignored.
        QTest::newRow("free word in body") << "budget" << QStringList{"s1", "s3"};
        // Capitals with accents must find "été" in the subject of s2, which needs case folding
        // beyond ASCII.
        QTest::newRow("free word, other case and accent") << "ÉTÉ" << QStringList{"s2"};
        QTest::newRow("from address") << "from:alice" << QStringList{"s1", "s2"};
        QTest::newRow("from name") << "from:\"Bob Martin\"" << QStringList{"s3"};
        QTest::newRow("to") << "to:carol" << QStringList{"s1"};
        QTest::newRow("cc") << "cc:dave" << QStringList{"s2"};
        QTest::newRow("subject quoted") << "subject:\"weekly report\"" << QStringList{"s1"};
        // The word sits inside nested tags, so the body must be searched as text and not only
        // where it is plain.
        QTest::newRow("body of an html message") << "body:tableau" << QStringList{"s4"};
        // s4 contains a strong element, but the search sees the text between the tags and not the
        // markup.
        QTest::newRow("tag names are not body text") << "body:strong" << QStringList();
        QTest::newRow("filename") << "filename:facture" << QStringList{"s3"};
        QTest::newRow("unread") << "read:no" << QStringList{"s2", "s4"};
        QTest::newRow("read") << "read:yes" << QStringList{"s1", "s3"};
        QTest::newRow("flagged") << "flagged:yes" << QStringList{"s3"};
        QTest::newRow("attachment") << "hasattachment:yes" << QStringList{"s3"};
        // Key and value are both accepted in any case.
        QTest::newRow("no attachment") << "HasAttachment:NO" << QStringList{"s1", "s2", "s4"};
        // The named day is included: s2, received on 2 March, appears both here and in the "until"
        // row below.
        QTest::newRow("received from") << "received:>=2024-03-02" << QStringList{"s2", "s3", "s4"};
        QTest::newRow("received until") << "received:<=2024-03-02" << QStringList{"s1", "s2"};
        // Bounds in the wrong order are swapped, so this means 2 to 3 March and not an empty
        // range.
        QTest::newRow("received range, reversed")
            << "received:2024-03-03..2024-03-02" << QStringList{"s2", "s3"};
        QTest::newRow("received one day") << "received:2024-03-04" << QStringList{"s4"};
        // s2 also comes from alice but is unread and lacks the word, so only s1 meets all three
        // terms.
        QTest::newRow("operators and words are ANDed") << "from:alice budget read:yes" << QStringList{"s1"};
        // The text isn't read as an operator; it is looked up as an ordinary word, which none of
        // the messages contains.
        QTest::newRow("unknown key is a word") << "projet:x" << QStringList();
        // s3 has "Budget" but not followed by 2024, so the phrase has to match as a unit.
        QTest::newRow("quoted phrase") << "\"budget 2024\"" << QStringList{"s1"};
        // A blank query finds nothing, rather than everything.
        QTest::newRow("blank") << "   " << QStringList();
        QTest::newRow("trash left out") << "corbeille" << QStringList();
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        resetMailbox();
        localsuite::MailboxStore store(server());
        // Only builds the message. The caller inserts it, which leaves room to change s3 and s5
        // first.
        const auto add = [&](const char *id, const char *subject, const char *from, const char *fromName,
                             const char *body, const char *day, bool read, QList<NewRecipient> recipients,
                             bool html = false) {
            NewMessage m;
            m.id = QString::fromLatin1(id);
            m.accountId = kAccount;
            m.folderId = kChild;
            m.subject = QString::fromUtf8(subject);
            m.fromAddress = QString::fromUtf8(from);
            m.fromName = QString::fromUtf8(fromName);
            (html ? m.bodyHtml : m.bodyText) = QString::fromUtf8(body);
            m.isRead = read;
            // Half an hour before midnight UTC, so "until 2 March" finds s2 only if the whole day
            // counts and not just its start.
            m.receivedAt = QDateTime::fromString(QString::fromLatin1(day) + QStringLiteral("T23:30:00Z"),
                                                 Qt::ISODate);
            m.recipients = recipients;
            return m;
        };
        const NewRecipient carol{QStringLiteral("TO"), QStringLiteral("carol@example.test"),
                                 QStringLiteral("Carol")};
        const NewRecipient dave{QStringLiteral("CC"), QStringLiteral("dave@example.test"),
                                QStringLiteral("Dave")};
        store.insert(add("s1", "Weekly report", "alice@example.test", "Alice", "Le budget 2024 est prêt.",
                         "2024-03-01", true, {carol}));
        store.insert(add("s2", "Vacances d'été", "alice@example.test", "Alice", "On part le 3 mars.",
                         "2024-03-02", false, {dave}));
        NewMessage s3 = add("s3", "Facture", "bob@example.test", "Bob Martin", "Budget de mars", "2024-03-03",
                            true, {});
        s3.isFlagged = true;
        // The file name is the only place where the filename row can match through that operator;
        // the attachment also gives the hasattachment rows their one positive case.
        s3.attachments = {localsuite::NewAttachment{QStringLiteral("Facture-03.pdf"),
                                                    QStringLiteral("application/pdf"), QByteArray("pdf"), -1}};
        store.insert(s3);
        store.insert(add("s4", "Chiffres", "erin@example.test", "Erin",
                         "<p>Voir le <strong>tableau</strong></p>", "2024-03-04", false, {}, true));
        NewMessage gone = add("s5", "corbeille", "alice@example.test", "Alice", "budget", "2024-03-01", true,
                              {});
        // This message would match several words of the table, but being in the trash it must not
        // appear in any row.
        gone.folderId = kTrash;
        store.insert(gone);
        // Within the folder, but across the mailbox for the trash row (every folder but the trash).
        const bool everywhere = QByteArray(QTest::currentDataTag()) == "trash left out";
        // Most rows stay inside kChild, away from the message resetMailbox() adds. The trash row
        // searches the whole mailbox, because a folder limit would hide s5 for the wrong reason.
        QCOMPARE(searchIds(query, everywhere ? std::nullopt : std::optional<QString>(kChild)), expected);
    }

    void searchPagesByOffset()
    {
        resetMailbox();
        seed(kChild, 120, 5);
        // Thirty more messages in another folder, which would turn up in the pages if the folder
        // limit were lost along the way.
        localsuite::MessageGenerationSpec spec;
        spec.accountId = kAccount;
        spec.folderId = kArchive;
        spec.count = 30;
        localsuite::MailboxGenerator(server()).generate(spec);
        QStringList pages;
        // The 120 messages fill the pages at offsets 0, 40 and 80. The one at 120 comes back empty
        // and ends the loop before the limit of 200.
        for (int offset = 0; offset < 200; offset += 40) {
            const auto page = awaitResult(repo_->search(kAccount, QStringLiteral("a"), kChild, 40, offset));
            for (const MessageSummary &m : page) {
                QCOMPARE(m.folderId, kChild);
                pages.append(m.id);
            }
            if (page.size() < 40)
                break;
        }
        QCOMPARE(pages.size(), 120);
        // Distinct ids show that neighbouring offsets neither overlap nor leave gaps.
        QCOMPARE(QSet<QString>(pages.begin(), pages.end()).size(), 120);
        // Without a folder and a size, at least the same 120 messages match, and the default size
        // cuts the answer to 50.
        QCOMPARE(awaitResult(repo_->search(kAccount, QStringLiteral("a"))).size(),
                 50); // every folder but the trash
    }

    // Follows one message through trash and restore, by single call, bulk call and move. The steps
    // build on each other, so their order matters.
    void trashRemembersTheOriginForRestore()
    {
        resetMailbox();
        awaitResult(repo_->trash(kAccount, kMessage));
        QCOMPARE(awaitResult(repo_->getMessage(kAccount, kMessage)).folderId, kTrash);
        QCOMPARE(awaitResult(repo_->listTrash(kAccount)).first().id, kMessage);
        // The message was the only one in its folder, so the total drops from 1 to 0.
        QCOMPARE(count(QStringLiteral("SELECT total_count FROM folders WHERE id = ?"), {kFolder}), 0);
        // The message is still unread, and the unread counter moves with it into the trash.
        QCOMPARE(count(QStringLiteral("SELECT unread_count FROM folders WHERE id = ?"), {kTrash}), 1);
        // Trashing it twice must not record the trash itself as the origin; the restore below
        // shows that the first origin was kept.
        awaitResult(repo_->trash(kAccount, kMessage)); // already there: stays
        const MessageDetail back = awaitResult(repo_->restore(kAccount, kMessage));
        QCOMPARE(back.folderId, kFolder);
        QCOMPARE(count(QStringLiteral("SELECT total_count FROM folders WHERE id = ?"), {kFolder}), 1);

        // The origin folder is gone: back to the inbox.
        awaitResult(repo_->move(kAccount, kMessage, kChild));
        // Uses the bulk call this time, so it has to remember the origin in the same way as the
        // single one.
        awaitResult(repo_->bulkTrash(kAccount, {kMessage}));
        db().exec(QStringLiteral("DELETE FROM folders WHERE id = ?"), {kChild});
        // With kChild deleted there is nowhere to return to, and the restore falls back to the
        // inbox rather than failing.
        QCOMPARE(awaitResult(repo_->restore(kAccount, kMessage)).folderId, kInbox);

        // A move into the trash counts as trashing; a restore of a message not there changes nothing.
        awaitResult(repo_->move(kAccount, kMessage, kTrash));
        QCOMPARE(awaitResult(repo_->restore(kAccount, kMessage)).folderId, kInbox);
        QCOMPARE(awaitResult(repo_->restore(kAccount, kMessage)).folderId, kInbox);

        // A purge removes the message for good, so a later read gives notFound and not a message
        // in the trash.
        awaitResult(repo_->purge(kAccount, kMessage));
        QCOMPARE(errorOf([&] { awaitResult(repo_->getMessage(kAccount, kMessage)); }).kind(),
                 AppErrorKind::notFound);
    }

    void emptyTrashPurgesOnlyTheTrash()
    {
        resetMailbox();
        seed(kChild, 10);
        // Asks for 4 of the 10, so some messages stay behind to show what emptying the trash must
        // not touch.
        const MessagePage page = awaitResult(repo_->listFolderMessages(kAccount, kChild, 4));
        QStringList ids;
        for (const auto &m : page.items)
            ids.append(m.id);
        QCOMPARE(awaitResult(repo_->bulkTrash(kAccount, ids)).size(), 4);
        QCOMPARE(awaitResult(repo_->listTrash(kAccount)).size(), 4);
        awaitResult(repo_->emptyTrash(kAccount));
        QVERIFY(awaitResult(repo_->listTrash(kAccount)).isEmpty());
        // 10 - 4 = 6, counted in the database and not through the repository.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM messages WHERE folder_id = ?"), {kChild}), 6);
        QCOMPARE(count(QStringLiteral("SELECT total_count FROM folders WHERE id = ?"), {kTrash}), 0);
    }

    void bulkAnswersOnlyWhatChanged()
    {
        resetMailbox();
        seed(kChild, 5);
        QStringList ids;
        for (const auto &m : awaitResult(repo_->listFolderMessages(kAccount, kChild, 5)).items)
            ids.append(m.id);
        // The lock is written straight into the server's table, on the second of the five
        // messages.
        server().db().exec(QStringLiteral("INSERT INTO message_locks (message_id) VALUES (?)"), {ids.at(1)});
        // Six ids: four that can change, one that is locked and one that doesn't exist.
        const QStringList asked = ids + QStringList{QStringLiteral("nope")};

        // Clears the flags the generator may have set, so the four found afterwards can only come
        // from the call below.
        db().exec(QStringLiteral("UPDATE messages SET is_flagged = 0"));
        const QSet<QString> flagged = awaitResult(repo_->bulkUpdateFlags(kAccount, asked, std::nullopt, true));
        // The locked and the unknown id are left out of the answer without an error, so a caller
        // has to compare the result with what it asked for.
        QCOMPARE(flagged, (QSet<QString>{ids.at(0), ids.at(2), ids.at(3), ids.at(4)}));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM messages WHERE folder_id = ? AND is_flagged = 1"),
                       {kChild}),
                 4);
        QCOMPARE(count(QStringLiteral("SELECT is_flagged FROM messages WHERE id = ?"), {ids.at(1)}), 0);
        const QSet<QString> moved = awaitResult(repo_->bulkMove(kAccount, asked, kArchive));
        QCOMPARE(moved.size(), 4);
        QVERIFY(!moved.contains(ids.at(1)));
        QCOMPARE(count(QStringLiteral("SELECT total_count FROM folders WHERE id = ?"), {kArchive}), 4);
        // The locked message stays behind alone, so the counters of both folders agree with the
        // four ids returned.
        QCOMPARE(count(QStringLiteral("SELECT total_count FROM folders WHERE id = ?"), {kChild}), 1);

        // A single call on a locked message is refused.
        const AppError locked = errorOf([&] { awaitResult(repo_->updateFlags(kAccount, ids.at(1), true)); });
        // A bulk call passes over a locked message, but a call for that one message fails as a
        // conflict.
        QCOMPARE(locked.kind(), AppErrorKind::conflict);
        QCOMPARE(locked.code(), QStringLiteral("message_locked"));
    }

    void markFolderReadCountsWhatItChanged()
    {
        resetMailbox();
        seed(kChild, 40, 9);
        // Counted from the rows, since the number of unread messages depends on what the generator
        // produced.
        const qint64 unread = count(QStringLiteral(
                                        "SELECT COUNT(*) FROM messages WHERE folder_id = ? AND is_read = 0"),
                                    {kChild});
        QVERIFY(unread > 0);
        // The folder keeps a stored counter. It must agree with the rows before the call, or the
        // checks after it would prove little.
        QCOMPARE(count(QStringLiteral("SELECT unread_count FROM folders WHERE id = ?"), {kChild}), unread);
        const MarkReadResult result = awaitResult(repo_->markFolderRead(kAccount, kChild));
        QCOMPARE(result.folderId, kChild);
        // The answer counts the messages that changed and not the 40 in the folder; the second
        // call below therefore reports 0.
        QCOMPARE(result.marked, int(unread));
        QCOMPARE(result.unreadCount, 0);
        QCOMPARE(count(QStringLiteral("SELECT unread_count FROM folders WHERE id = ?"), {kChild}), 0);
        QCOMPARE(awaitResult(repo_->markFolderRead(kAccount, kChild)).marked, 0);

        // Turns to the seeded message in the other folder, whose unread counter goes from 1 to 0
        // and back to 1 below.
        QVERIFY(awaitResult(repo_->updateFlags(kAccount, kMessage, true)).isRead);
        QCOMPARE(count(QStringLiteral("SELECT unread_count FROM folders WHERE id = ?"), {kFolder}), 0);
        // Both flags in one call, moving in opposite directions: read is cleared while flagged is
        // set.
        const MessageDetail flagged = awaitResult(repo_->updateFlags(kAccount, kMessage, false, true));
        QVERIFY(!flagged.isRead && flagged.isFlagged);
        QCOMPARE(count(QStringLiteral("SELECT unread_count FROM folders WHERE id = ?"), {kFolder}), 1);
    }

    void repeatedSendCreatesOneMessage()
    {
        resetMailbox();
        // The recipient is written with a display name, which must be split into name and address
        // in the answer.
        OutgoingMessage m{{QStringLiteral("Bob <bob@example.test>")},
                          {},
                          {},
                          QStringLiteral("Once"),
                          QStringLiteral("<p><img src=\"https://tracker.example/p.gif\">Hi</p>"),
                          std::nullopt};
        const MessageDetail first = awaitResult(repo_->send(kAccount, m, QStringLiteral("compose-1-aa")));
        // The body now differs but the key doesn't, so the reply shows which of the two the server
        // goes by.
        m.subject = QStringLiteral("Changed body, same key");
        const MessageDetail again = awaitResult(repo_->send(kAccount, m, QStringLiteral("compose-1-aa")));
        QCOMPARE(again.id, first.id);
        // The repeat answers with the message stored first, and the changed subject is dropped.
        QCOMPARE(again.subject.rawForWire(), QStringLiteral("Once"));
        QCOMPARE(count(QStringLiteral("SELECT total_count FROM folders WHERE id = 'acc-1-sent'")), 1);
        QCOMPARE(first.folderId, QStringLiteral("acc-1-sent"));
        QCOMPARE(first.direction, QStringLiteral("OUTBOUND"));
        QVERIFY(first.isRead && !first.isDraft);
        QCOMPARE(first.recipients.first().address.rawForWire(), QStringLiteral("bob@example.test"));
        QCOMPARE(kit::rawForWire(first.recipients.first().displayName), QStringLiteral("Bob"));
        QVERIFY(first.hasHtmlBody());
        // The image address is kept under another attribute, so the picture isn't fetched when the
        // body is shown but can still be restored.
        QVERIFY(first.bodyHtml->contains(
            QLatin1String("data-velbomail-blocked-src=\"https://tracker.example/p.gif\"")));
        // The leading space matters: the renamed attribute also ends in "src=", after a hyphen,
        // and would match without it.
        QVERIFY(!first.bodyHtml->contains(QLatin1String(" src=")));

        // Without a key nothing marks the calls as repeats, so each one creates a message. With
        // the first send and the new key below that makes 1 + 2 + 1 = 4.
        awaitResult(repo_->send(kAccount, m));
        awaitResult(repo_->send(kAccount, m));
        awaitResult(repo_->send(kAccount, m, QStringLiteral("compose-2-bb")));
        QCOMPARE(count(QStringLiteral("SELECT total_count FROM folders WHERE id = 'acc-1-sent'")), 4);

        // Nobody to send to: the call fails with a code of its own.
        const AppError none = errorOf([&] { awaitResult(repo_->send(kAccount, OutgoingMessage{})); });
        QCOMPARE(none.code(), QStringLiteral("no_recipients"));
    }

    void deliveryOutcomes()
    {
        resetMailbox();
        // The local server gives each of these addresses a different fate: the first fails at
        // once, the second stays pending, and the copy goes to another user of the same server.
        OutgoingMessage m{{QStringLiteral("x@bounce.test"), QStringLiteral("y@slow.test")},
                          {QStringLiteral("other@example.test")},
                          {},
                          QStringLiteral("Statuts")};
        m.bodyText = QStringLiteral("Bonjour");
        const MessageDetail sent = awaitResult(repo_->send(kAccount, m));
        // The recipients come back with the To entries first and then the copy, which is why the
        // checks below can go by index.
        QCOMPARE(sent.recipients.size(), 3);
        QVERIFY(sent.recipients.at(0).isFailed());
        QCOMPARE(sent.recipients.at(0).deliveryCode, QStringLiteral("5.1.1"));
        QCOMPARE(sent.recipients.at(1).deliveryStatus, QStringLiteral("PENDING"));
        QCOMPARE(sent.recipients.at(1).attemptsRemaining, 3);
        QVERIFY(sent.recipients.at(1).nextAttemptAt.has_value());
        // This address belongs to a user the server knows, so it is resolved to an account and
        // delivered locally.
        QCOMPARE(sent.recipients.at(2).resolvedUserId, QStringLiteral("u-3"));
        // A message that has been sent still shows in the outbox, as it has a recipient with
        // attempts left.
        const auto outbox = awaitResult(repo_->listOutbox(kAccount));
        QCOMPARE(outbox.size(), 1);
        QCOMPARE(outbox.first().id, sent.id);
        // The other user of this server got a copy in their inbox.
        QCOMPARE(count(QStringLiteral(
                     "SELECT COUNT(*) FROM messages WHERE account_id = 'acc-o1' AND subject = 'Statuts' "
                     "AND direction = 'INBOUND' AND is_read = 0")),
                 1);
        // Compares the counter with the rows instead of a fixed number, so it holds whatever the
        // inbox contained before.
        QCOMPARE(count(QStringLiteral("SELECT unread_count FROM folders WHERE id = 'acc-o1-inbox'")),
                 count(QStringLiteral(
                     "SELECT COUNT(*) FROM messages WHERE folder_id = 'acc-o1-inbox' AND is_read = 0")));
        // Suggestions know who was written to.
        const auto suggested = awaitResult(repo_->suggestRecipients(kAccount, QStringLiteral("SLOW")));
        // The query is in capitals and still finds the address, which became known only through
        // the message sent above.
        QCOMPARE(suggested.size(), 1);
        QCOMPARE(suggested.first().address.rawForWire(), QStringLiteral("y@slow.test"));
    }

    void draftsScheduleAndSources()
    {
        resetMailbox();
        // The line break inside the body and the accents in the subject have to survive the JSON
        // round trip.
        OutgoingMessage draft{{QStringLiteral("a@example.test")},
                              {QStringLiteral("c@example.test")},
                              {},
                              QStringLiteral("Été 2024"),
                              std::nullopt,
                              QStringLiteral("Première ligne\nSeconde")};
        const MessageDetail created = awaitResult(repo_->createDraft(kAccount, draft));
        QVERIFY(created.isDraft);
        QCOMPARE(created.folderId, QStringLiteral("acc-1-drafts"));
        QCOMPARE(created.recipientsOfType(QStringLiteral("CC")).size(), 1);

        // A member left out clears that field.
        OutgoingMessage update{{QStringLiteral("a@example.test")},
                               {},
                               {},
                               std::nullopt,
                               std::nullopt,
                               QStringLiteral("Texte"),
                               QStringLiteral("HIGH")};
        // An update replaces the draft as a whole. The subject and the copy list were left out, so
        // they are empty afterwards and don't keep their old values.
        const MessageDetail updated = awaitResult(repo_->updateDraft(kAccount, created.id, update));
        QCOMPARE(updated.subject.rawForWire(), QString());
        QVERIFY(updated.recipientsOfType(QStringLiteral("CC")).isEmpty());
        QCOMPARE(updated.importance, QStringLiteral("HIGH"));

        const AppError past = errorOf([&] {
            awaitResult(
                repo_->scheduleSend(kAccount, created.id, QDateTime::currentDateTimeUtc().addDays(-1)));
        });
        // A date in the past is refused as a business error with its own code, and the draft stays
        // unscheduled.
        QCOMPARE(past.kind(), AppErrorKind::business);
        QCOMPARE(past.code(), QStringLiteral("invalid_date"));
        const AppError notDraft = errorOf(
            [&] { awaitResult(repo_->scheduleSend(kAccount, kMessage, kFuture)); });
        // The date is fine here, but kMessage is a received message, so its state is the problem
        // and the kind is conflict.
        QCOMPARE(notDraft.kind(), AppErrorKind::conflict);

        const QDateTime soon = QDateTime::currentDateTimeUtc().addSecs(3600);
        const MessageDetail scheduled = awaitResult(repo_->scheduleSend(kAccount, created.id, soon));
        // Compared as milliseconds since the epoch, so only the moment counts and not how the date
        // is represented.
        QCOMPARE(scheduled.scheduledAt->toMSecsSinceEpoch(), soon.toMSecsSinceEpoch());
        // A scheduled draft is listed in the outbox until it is cancelled or sent.
        QCOMPARE(awaitResult(repo_->listOutbox(kAccount)).size(), 1);
        awaitResult(repo_->cancelScheduledSend(kAccount, created.id));
        QVERIFY(awaitResult(repo_->listOutbox(kAccount)).isEmpty());
        // Scheduled again after the cancel, because the next step needs a draft that is waiting to
        // go out.
        awaitResult(repo_->scheduleSend(kAccount, created.id, soon));
        // When the server's clock passes the time, the draft goes out by itself.
        shiftClock(2 * 3600'000);
        // The clock is two hours ahead and the draft was due in one, so by the time this read is
        // answered it has been sent.
        const MessageDetail gone = awaitResult(repo_->getMessage(kAccount, created.id));
        // Put back before the checks, since a failing check would return and leave the shared
        // server two hours ahead.
        shiftClock(0);
        QVERIFY(!gone.isDraft);
        // The sent message no longer carries its schedule, so it can't be taken for one that is
        // still waiting.
        QVERIFY(!gone.scheduledAt);
        QCOMPARE(gone.folderId, QStringLiteral("acc-1-sent"));

        // The seeded draft keeps its attachment when sent; its source is RFC 822 text.
        const MessageDetail sent = awaitResult(repo_->sendDraft(kAccount, kDraft));
        // The message keeps its id when it moves from the drafts to the sent folder, so kDraft is
        // still valid in the calls below.
        QCOMPARE(sent.folderId, QStringLiteral("acc-1-sent"));
        QCOMPARE(awaitResult(repo_->listAttachments(kAccount, kDraft)).size(), 1);
        const QString source = awaitResult(repo_->fetchSource(kAccount, kDraft));
        // Header lines in a message source end in CRLF, and the check includes it.
        QVERIFY(source.contains(QLatin1String("Subject: Brouillon\r\n")));
        QVERIFY(source.contains(QLatin1String("To: bob@example.test\r\n")));
        QVERIFY(source.contains(QLatin1String("filename*=UTF-8''notes.txt")));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("m.eml"));
        awaitResult(repo_->downloadSource(kAccount, kDraft, path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The source fetched as text and the one saved to a file must be the same, line ends
        // included.
        QCOMPARE(QString::fromUtf8(file.readAll()), source);

        awaitResult(repo_->deleteAttachment(kAccount, kDraft, kAttachment));
        QVERIFY(awaitResult(repo_->listAttachments(kAccount, kDraft)).isEmpty());
        // The flag on the summaries has to follow the deletion; otherwise the list would still
        // show an attachment that is gone.
        for (const MessageSummary &m :
             awaitResult(repo_->listFolderMessages(kAccount, QStringLiteral("acc-1-sent"), 50)).items)
            QVERIFY(!m.hasAttachments);
    }

    void threadsCategoriesAndFollowUps()
    {
        resetMailbox();
        localsuite::MailboxStore store(server());
        NewMessage reply;
        reply.id = QStringLiteral("m-reply");
        reply.accountId = kAccount;
        reply.folderId = QStringLiteral("acc-1-sent");
        reply.threadId = kThread;
        // A minute ahead of now, so the reply is later than the seeded message and the
        // oldest-first order is certain.
        reply.receivedAt = QDateTime::currentDateTimeUtc().addSecs(60);
        store.insert(reply);
        // A copy of the reply that keeps its thread and date and differs only in id and folder, so
        // the trash is the sole reason for it to be missing.
        NewMessage trashed = reply;
        trashed.id = QStringLiteral("m-trashed");
        trashed.folderId = kTrash;
        store.insert(trashed);
        const auto thread = awaitResult(repo_->listThreadMessages(kAccount, kThread));
        // The thread spans two folders, and of its three messages the one in the trash is left
        // out.
        QCOMPARE(thread.size(), 2);
        QCOMPARE(thread.at(0).id, kMessage); // oldest first
        QCOMPARE(thread.at(1).id, QStringLiteral("m-reply"));
        // The count on each summary leaves out the trashed message too, so it agrees with the
        // list.
        QCOMPARE(thread.at(0).threadMessageCount, 2);
        // An unknown thread gives an empty list and not a notFound error.
        QVERIFY(awaitResult(repo_->listThreadMessages(kAccount, QStringLiteral("none"))).isEmpty());

        const MessageDetail categorised = awaitResult(
            repo_->setCategories(kAccount, kMessage,
                                 categoriesOf({QStringLiteral("Travail"), QStringLiteral("Été")})));
        QCOMPARE(categoriesForWire(categorised.categories),
                 (QStringList{QStringLiteral("Travail"), QStringLiteral("Été")}));
        const MessageDetail followed = awaitResult(repo_->setFollowUp(kAccount, kMessage, kFuture));
        QCOMPARE(followed.followUpAt, kFuture);
        // Reads the folder list after the two changes, to see that the summaries carry the same
        // values as the detail answers.
        const MessagePage page = awaitResult(repo_->listFolderMessages(kAccount, kFolder, 50));
        QCOMPARE(page.items.first().followUpAt, kFuture);
        QCOMPARE(page.items.first().categories, categorised.categories);
        QVERIFY(!awaitResult(repo_->clearFollowUp(kAccount, kMessage)).followUpAt);
        // The message was never snoozed; clearing is accepted all the same and changes nothing.
        QVERIFY(!awaitResult(repo_->clearSnooze(kAccount, kMessage)).snoozedUntil);
    }

    void otherUsersMessagesAreNotFound()
    {
        resetMailbox();
        // The account exists but belongs to another user. The answer is notFound, which doesn't
        // reveal that it is there.
        const AppError error = errorOf([&] { awaitResult(repo_->listTrash(QStringLiteral("acc-o1"))); });
        QCOMPARE(error.kind(), AppErrorKind::notFound);
        // Here the account is the user's own and only the folder belongs to someone else, so the
        // folder has to be checked against the account too.
        const AppError folder = errorOf(
            [&] { awaitResult(repo_->listFolderMessages(kAccount, QStringLiteral("acc-o1-inbox"), 50)); });
        QCOMPARE(folder.kind(), AppErrorKind::notFound);
    }

    void quickStepsInDisplayOrder()
    {
        // Loads the larger demo data in place of the minimal seed. The token is taken again
        // afterwards, as in resetMailbox().
        suite_->server().reset(QStringLiteral("demo"));
        http_->setHeader(QStringLiteral("Authorization"),
                         QStringLiteral("Bearer ") + suite_->accessTokenFor());
        QuickStepRepository quickSteps(std::make_shared<MailApiClient>(http_));
        const QList<QuickStep> steps = awaitResult(quickSteps.list());
        QVERIFY(steps.size() >= 3);
        // The first step of the demo data is known, which is what makes the order visible.
        QCOMPARE(steps.first().actions.first().type, QStringLiteral("MARK_READ"));
        // Stays false if there is no MOVE action at all, so the check below needs one that is
        // present and names a target.
        bool move = false;
        for (const QuickStep &s : steps)
            for (const QuickStepAction &a : s.actions)
                if (a.type == QLatin1String("MOVE"))
                    move = a.value.has_value() && !a.value->isEmpty();
        QVERIFY(move);
        // The demo mailbox has a few hundred messages, with pinned and snoozed rows.
        QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM messages WHERE account_id = 'acc-1'")) >= 200);
        QVERIFY(!awaitResult(repo_->listPinned(kAccount, kInbox)).isEmpty());
        QVERIFY(!awaitResult(repo_->listSnoozed(kAccount)).isEmpty());
        // Stored bodies must hold no image that loads from the web; the search is for an src that
        // directly follows the tag name.
        QCOMPARE(count(QStringLiteral(
                     "SELECT COUNT(*) FROM messages WHERE body_html LIKE '%<img src=\"http%'")),
                 0);
        // Puts the usual seed back, because the server is shared with the rest of the class.
        suite_->server().reset(QStringLiteral("minimal"));
    }
};

// As in the other test files, the .moc include must follow the class, since Q_OBJECT is used in a
// .cpp file.
RZ_TEST_CLASS(MessageRepositoryTest)
#include "message_repository_test.moc"
