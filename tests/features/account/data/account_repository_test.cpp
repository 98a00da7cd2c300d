// Every account-level call against the local suite server: what goes on the wire and what
// comes back.
#include "core/error/app_error.h"
#include "features/account/data/account_repository.h"
#include "support/api_client_for.h"
#include "support/test_group.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using Call = std::function<QCoro::Task<>(AccountRepository &)>;

// One repository call and the single request it must produce. The rows fill the members by
// position, so adding or moving a member means changing every row of the table.
struct WireRow {
    const char *name;
    Call call;
    const char *method;
    // Compared with the logged path in its percent-encoded form, as in "a%2F..%2Fb%3Fc" in the
    // last row.
    const char *path;
    // Text after the "?" without the mark itself; "" demands that no query is sent.
    const char *query;
    // "" is a check too: it demands an empty body, which is different from the "{}" many POST rows
    // expect.
    QByteArray body;   // "-" = no body checked
    QByteArray canned; // an answer given by a fault rule instead of the server's; "" = the server answers
};

// A file of the import calls, written once for the whole run.
QString importFile(const QString &name, const QByteArray &bytes)
{
    // Static, so a file is still there when the import coroutine reads it after this function has
    // returned. The directory goes away when the program ends.
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    // A short write counts as a failure as well. qFatal ends the whole run, since an import row
    // would otherwise send the wrong bytes.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    // Leaving the function destroys the QFile, which flushes and closes it before the caller gets
    // to use the path.
    return path;
}

// After the test class: its raw strings would hide the class from moc.
} // namespace

// Declared ahead because the class reads the table, and kept outside the unnamed namespace so that
// this line and the definition further down name the same function.
const QList<WireRow> &wireRows();

// Drives an AccountRepository against a local suite server that is rebuilt for every test function
// and data row. Most tests follow one pattern: place a canned answer or fault if one is needed,
// run a repository call to its end with waitFor, then compare the result or the server's request
// log. Calls that are expected to fail go through outcomeOf() or failureOf(), never straight into
// waitFor. Because the server is new each time, a row may delete an account or start an import
// without disturbing the others.
class AccountRepositoryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<AccountRepository> repository_;

    // Counts logged requests by method and path alone; the query is logged in a member of its own
    // and plays no part here.
    int requestsTo(const QString &method, const QString &path) const
    {
        int n = 0;
        for (const auto &r : suite_->requests())
            n += r.method == method && r.path == path;
        return n;
    }

    // Makes the server give this status and body in place of its own answer for the next `count`
    // matching requests. With the default of 1 the following request gets the real answer again,
    // which the failure test for loadAccounts relies on. An empty method matches whichever method
    // is used. Call it before the request is started.
    void answer(const QString &method, const QString &path, int status, const QByteArray &body, int count = 1)
    {
        localsuite::FaultRule rule;
        rule.method = method;
        rule.path = path;
        rule.status = status;
        rule.body = body;
        rule.count = count;
        suite_->addFault(rule);
    }

    // The failure of a call, caught inside a coroutine: waitFor does not come back from a
    // task that throws.
    template<class T>
    static std::optional<AppError> outcomeOf(QCoro::Task<T> task)
    {
        // The wrapper captures nothing and takes the task by value, so the task lives in the
        // coroutine's own frame and does not depend on the lambda object while it is suspended.
        auto catching = [](QCoro::Task<T> t) -> QCoro::Task<std::optional<AppError>> {
            try {
                // The value of the task is dropped; only whether it throws matters here.
                co_await std::move(t);
            } catch (...) {
                // fromCurrent() works on the exception being handled, so it has to be called
                // inside the catch block.
                co_return AppError::fromCurrent();
            }
            // An empty optional stands for success.
            co_return std::nullopt;
        };
        return QCoro::waitFor(catching(std::move(task)));
    }
    // Like outcomeOf(), but always yields an error to compare. A task that succeeds gives the code
    // NO_FAILURE, so a check of the code reports a mismatch instead of reading an empty optional.
    template<class T>
    static AppError failureOf(QCoro::Task<T> task)
    {
        return outcomeOf(std::move(task))
            .value_or(AppError(AppErrorKind::unknown, QStringLiteral("NO_FAILURE")));
    }

private Q_SLOTS:
    void init()
    {
        // Default options bring the demo data: the ids acc-1 to acc-7 and the acc-3 folders used
        // throughout the tests come from it.
        suite_ = std::make_unique<LocalSuiteFixture>();
        repository_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
    }
    void cleanup()
    {
        repository_.reset();
        suite_.reset();
    }

    void callsGoOnTheWireAsWritten_data()
    {
        // The column holds just an index into wireRows(), so WireRow with its std::function does
        // not have to pass through QtTest's data table.
        QTest::addColumn<int>("row");
        for (int i = 0; i < wireRows().size(); ++i)
            QTest::newRow(wireRows()[i].name) << i;
    }
    void callsGoOnTheWireAsWritten()
    {
        QFETCH(int, row);
        const WireRow &w = wireRows()[row];
        // Rows with a canned answer need it in place before the call runs; the rest are answered
        // by the server from its demo data.
        if (!w.canned.isEmpty())
            answer(QString::fromLatin1(w.method), QString::fromLatin1(w.path).section(QLatin1Char('?'), 0, 0),
                   200, w.canned);
        // Empties the log so that the count below covers this call alone.
        suite_->clearRequests();
        // A refused or unreadable answer fails the row here with its summary, before any
        // comparison of the wire format can hide the cause.
        if (const auto failure = outcomeOf(w.call(*repository_)))
            QFAIL(qPrintable(QStringLiteral("the call failed: ") + failure->logSummary()));
        const auto log = suite_->requests();
        // Exactly one request: a retry or an extra lookup fails the row. It also guards log[0],
        // because a failed QCOMPARE returns from the test.
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].method, QString::fromLatin1(w.method));
        QCOMPARE(log[0].path, QString::fromLatin1(w.path));
        QCOMPARE(log[0].query, QString::fromLatin1(w.query));
        // Byte for byte, so the order of the JSON members counts as well as their values. Only the
        // importEml row opts out with "-".
        if (w.body != "-")
            QCOMPARE(log[0].body, w.body);
        QVERIFY2(!log[0].hasHeader("idempotency-key"), "no call here sends an idempotency key");
    }

    void loadAccountsSharesOneRequest()
    {
        // Both calls are made before either is awaited, so the second finds the first still under
        // way. Awaiting one before making the other would send two requests.
        auto first = repository_->loadAccounts();
        auto second = repository_->loadAccounts();
        const QList<MailAccount> a = QCoro::waitFor(std::move(first));
        const QList<MailAccount> b = QCoro::waitFor(std::move(second));
        QCOMPARE(a, b);
        QCOMPARE(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts")), 1);
        // The result is not kept once the shared request is done: a later call asks the server
        // again.
        QCoro::waitFor(repository_->loadAccounts());
        QCOMPARE(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts")), 2);
    }

    void demoAccountsReadWithTheirStates()
    {
        const QList<MailAccount> accounts = QCoro::waitFor(repository_->loadAccounts());
        QStringList ids;
        for (const auto &a : accounts)
            ids << a.id;
        // The order is part of the check, and the assertions below that use an index depend on it:
        // accounts[2] is acc-3, accounts[3] is acc-4.
        QCOMPARE(ids, QStringList({"acc-1", "acc-2", "acc-3", "acc-4", "acc-5", "acc-6", "acc-7"}));
        QVERIFY(accounts[0].isDefault);
        // Multiplying first matters in integer arithmetic: 94,371,840,000 / 1,073,741,824 is
        // 87.89, cut to 87. Dividing first would give 0.
        QCOMPARE(accounts[0].usedBytes * 100 / accounts[0].quotaBytes,
                 87); // 943,718,400 of 1 GiB: 88 % rounded
        QVERIFY(!accounts[0].lastSyncAt);
        QCOMPARE(accounts[1].status, QStringLiteral("NEEDS_REAUTH"));
        QVERIFY(!accounts[1].authType);
        // With no authType given, the account still counts as OAuth, so the answer has to come
        // from its other members.
        QVERIFY(accounts[1].isOAuthTransport());
        QCOMPARE(accounts[3].delegatedParentId, std::optional<QString>(QStringLiteral("acc-2")));
        QCOMPARE(accounts[4].folders.size(), 1);
        QCOMPARE(accounts[4].folders[0].type, QStringLiteral("JUNK"));
        // Counts the acc-3 folders that have a parent; has_value() adds 0 or 1 for each.
        int nested = 0;
        for (const Folder &f : accounts[2].folders)
            nested += f.parentId.has_value();
        QCOMPARE(nested, 3);
    }

    void loadAccountsFailureReachesEveryCallerAndClears()
    {
        // The fault is used up by one request, which is enough for both calls below because they
        // share it.
        answer(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts"), 500, R"({"error":"boom"})");
        auto first = repository_->loadAccounts();
        auto second = repository_->loadAccounts();
        // The first caller has taken its error when the second is awaited, and the second must
        // still receive the same kind of error.
        QCOMPARE(failureOf(std::move(first)).kind(), AppErrorKind::server);
        QCOMPARE(failureOf(std::move(second)).kind(), AppErrorKind::server);
        QCOMPARE(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts")), 1);
        // A failed request must not stay behind as the one to join. This call sends a new request,
        // the fault is spent, and the server's seven accounts arrive.
        QCOMPARE(QCoro::waitFor(repository_->loadAccounts()).size(), 7);
    }

    void answerShapes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // "malformed" expects a server error with the code MALFORMED_RESPONSE, "type" an error of
        // kind unknown, and "empty" and "none" a normal return without content.
        QTest::addColumn<QString>("outcome"); // "malformed", "empty", "none", "type"
        QTest::newRow("accounts without data") << "/api/v1/accounts" << QByteArray("{}") << "malformed";
        QTest::newRow("accounts with an object")
            << "/api/v1/accounts" << QByteArray(R"({"data":{}})") << "malformed";
        // The element has an id but lacks the other members. The whole list fails; the account is
        // not skipped silently.
        QTest::newRow("one bad account fails the list")
            << "/api/v1/accounts" << QByteArray(R"({"data":[{"id":"a"}]})") << "type";
        // Apps are more lenient than accounts: the same "{}" that is malformed for the account
        // list reads as an empty list of apps.
        QTest::newRow("apps without data") << "/api/v1/accounts/acc-1/apps" << QByteArray("{}") << "empty";
        QTest::newRow("apps null") << "/api/v1/accounts/acc-1/apps" << QByteArray(R"({"data":null})")
                                   << "empty";
        QTest::newRow("apps element not an object")
            << "/api/v1/accounts/acc-1/apps" << QByteArray(R"({"data":[1]})") << "type";
        // For the history import, null is a valid answer meaning there is no import, while a list
        // in the same place is malformed.
        QTest::newRow("history import null")
            << "/api/v1/accounts/acc-3/history-import" << QByteArray(R"({"data":null})") << "none";
        QTest::newRow("history import a list")
            << "/api/v1/accounts/acc-3/history-import" << QByteArray(R"({"data":[]})") << "malformed";
        // A missing signature member means no signature, but one of the wrong type is an error.
        QTest::newRow("signature without member")
            << "/api/v1/accounts/acc-1/signature" << QByteArray(R"({"data":{}})") << "none";
        QTest::newRow("signature as a number")
            << "/api/v1/accounts/acc-1/signature" << QByteArray(R"({"data":{"signatureHtml":3}})") << "type";
        QTest::newRow("oauth url not text") << "/api/v1/accounts/acc-2/oauth/start"
                                            << QByteArray(R"({"data":{"authorizationUrl":5}})") << "type";
        // The "[" opens an IPv6 host that is never closed, so the text cannot be parsed as a URL
        // although it is a proper JSON string.
        QTest::newRow("oauth url malformed")
            << "/api/v1/accounts/acc-2/oauth/start"
            << QByteArray("{\"data\":{\"authorizationUrl\":\"http://[bad\"}}") << "type";
    }
    void answerShapes()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        // The method is left empty because the OAuth start is a POST and the other paths are read
        // with GET. The status is 200, so any failure comes from the shape of the body.
        answer(QString(), path, 200, body);
        // The coroutine reads `path` through the lambda's captures, which live in the lambda
        // object. `run` is therefore a named local that outlasts the task it returns.
        const auto run = [&]() -> QCoro::Task<int> {
            // Picks the call by the end of the path and reduces its result to a number: the size
            // of a list, or 1 or 0 for an optional. The account ids in these calls must match
            // those in the rows, or the request would miss the fault rule.
            if (path.endsWith(QLatin1String("/accounts")))
                co_return int((co_await repository_->loadAccounts()).size());
            if (path.endsWith(QLatin1String("/apps")))
                co_return int((co_await repository_->listApps(QStringLiteral("acc-1"))).size());
            if (path.endsWith(QLatin1String("/history-import")))
                co_return (co_await repository_->historyImportProgress(QStringLiteral("acc-3"))).has_value()
                    ? 1
                    : 0;
            if (path.endsWith(QLatin1String("/signature")))
                co_return (co_await repository_->loadSignature(QStringLiteral("acc-1"))).has_value() ? 1 : 0;
            // The remaining path is the OAuth start. It has no empty result, so reaching the end
            // counts as 1.
            co_await repository_->startOAuth(QStringLiteral("acc-2"));
            co_return 1;
        };
        // An empty list and an absent value both come out as 0, so the two outcomes share a check.
        if (outcome == QLatin1String("empty") || outcome == QLatin1String("none")) {
            QCOMPARE(QCoro::waitFor(run()), 0);
            return;
        }
        const AppError error = failureOf(run());
        if (outcome == QLatin1String("malformed")) {
            // The HTTP status was 200; the error is still filed under server because the answer
            // itself could not be used.
            QCOMPARE(error.kind(), AppErrorKind::server);
            QCOMPARE(error.code(), std::optional<QString>(QStringLiteral("MALFORMED_RESPONSE")));
        } else {
            QCOMPARE(error.kind(), AppErrorKind::unknown);
        }
    }

    void nullSettingsAreLeftOut()
    {
        answer(
            QStringLiteral("GET"), QStringLiteral("/api/v1/settings"), 200,
            R"({"data":{"blockRemoteImages":null,"onboardingSeen":true,"previewLines":3,"density":"compact"}})");
        const auto settings = QCoro::waitFor(repository_->loadUserSettings());
        // Every value becomes text: true turns into "true" and 3 into "3". The null member gets no
        // entry, so four members in the answer leave three in the map.
        const AccountRepository::SettingsMap expected{{QStringLiteral("density"), QStringLiteral("compact")},
                                                      {QStringLiteral("onboardingSeen"),
                                                       QStringLiteral("true")},
                                                      {QStringLiteral("previewLines"), QStringLiteral("3")}};
        QCOMPARE(settings, expected);
    }

    void modelsComeBackFromTheServer()
    {
        // These calls return the model as the server holds it after the change, so the test reads
        // the returned values and does not load the folders again.
        const Folder off = QCoro::waitFor(
            repository_->setFolderFavorite(QStringLiteral("acc-3"), QStringLiteral("acc-3-projects"), false));
        QCOMPARE(off.id, QStringLiteral("acc-3-projects"));
        QVERIFY(!off.isFavorite);
        const Folder created = QCoro::waitFor(repository_->createFolder(QStringLiteral("acc-3"),
                                                                        QStringLiteral("Travel"),
                                                                        QStringLiteral("acc-3-projects")));
        QCOMPARE(created.parentId, std::optional<QString>(QStringLiteral("acc-3-projects")));
        // With false the server only reports: the drift is found and the provider named, but
        // adopted stays false.
        const ServerDriftVerdict verdict = QCoro::waitFor(
            repository_->adoptDetectedServer(QStringLiteral("acc-3"), false));
        QVERIFY(verdict.drift);
        QVERIFY(!verdict.adopted);
        QCOMPARE(verdict.detectedProvider, std::optional<QString>(QStringLiteral("M365")));
        // Has to come before the start on the next line: at this point there is no import, and
        // afterwards there is one.
        QVERIFY(!QCoro::waitFor(repository_->historyImportProgress(QStringLiteral("acc-3"))));
        QVERIFY(QCoro::waitFor(repository_->startHistoryImport(QStringLiteral("acc-3"))).isActive());
        const QUrl consent = QCoro::waitFor(repository_->startOAuth(QStringLiteral("acc-2")));
        // Only the path of the consent address is compared; its host and port are left out of the
        // check.
        QCOMPARE(consent.path(), QStringLiteral("/__consent"));
        QCOMPARE(QCoro::waitFor(repository_->listApps(QStringLiteral("acc-1"))).size(), 2);
    }

    void serverRefusals_data()
    {
        // A verb and a target separated by a space; serverRefusals() splits them again to choose
        // the call.
        QTest::addColumn<QString>("what");
        // The kind is stored as an int, so the check below casts the error's kind to int too.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::newRow("removing the suite mailbox")
            << "delete acc-1" << int(AppErrorKind::forbidden) << "forbidden";
        QTest::newRow("removing an unknown account")
            << "delete acc-404" << int(AppErrorKind::notFound) << "not_found";
        QTest::newRow("sync without credentials")
            << "sync acc-5" << int(AppErrorKind::business) << "ACCOUNT_MISSING_CREDENTIALS";
        QTest::newRow("renaming a system folder")
            << "rename inbox" << int(AppErrorKind::forbidden) << "forbidden";
        QTest::newRow("a sibling of the same name")
            << "create Clients" << int(AppErrorKind::conflict) << "folder_exists";
        QTest::newRow("OAuth start of a password account")
            << "oauth acc-3" << int(AppErrorKind::conflict) << "not_oauth";
    }
    void serverRefusals()
    {
        QFETCH(QString, what);
        QFETCH(int, kind);
        QFETCH(QString, code);
        // Everything after the first space: "delete acc-404" gives "acc-404".
        const QString target = what.section(QLatin1Char(' '), 1);
        const auto run = [&]() -> QCoro::Task<> {
            // Delete, sync and OAuth use the target from the row. Rename and create ignore it and
            // work on set folders of acc-3; create sends "clients" in lower case and must still
            // meet folder_exists.
            if (what.startsWith(QLatin1String("delete")))
                co_await repository_->deleteAccount(target);
            else if (what.startsWith(QLatin1String("sync")))
                co_await repository_->syncFolders(target);
            else if (what.startsWith(QLatin1String("rename")))
                co_await repository_->renameFolder(QStringLiteral("acc-3"), QStringLiteral("acc-3-inbox"),
                                                   QStringLiteral("X"));
            else if (what.startsWith(QLatin1String("create")))
                co_await repository_->createFolder(QStringLiteral("acc-3"), QStringLiteral("clients"),
                                                   QStringLiteral("acc-3-projects"));
            else
                co_await repository_->startOAuth(target);
        };
        const AppError error = failureOf(run());
        QCOMPARE(int(error.kind()), kind);
        // A call the server accepts would arrive here as NO_FAILURE and not match any of the
        // expected codes.
        QCOMPARE(error.code(), std::optional<QString>(code));
    }
    // The account's state decides whether it may send: the server refuses with a code the
    // client has fixed texts for.
    void sendRefusalsFollowTheAccountState_data()
    {
        QTest::addColumn<QString>("accountId");
        QTest::addColumn<int>("status");
        // An empty code marks the row in which the message must be accepted.
        QTest::addColumn<QString>("code");
        QTest::newRow("no submission server") << "acc-3" << 422 << "ACCOUNT_NO_SUBMISSION_SERVER";
        QTest::newRow("no credentials") << "acc-5" << 422 << "ACCOUNT_MISSING_CREDENTIALS";
        QTest::newRow("a sendable account") << "acc-1" << 201 << "";
    }
    void sendRefusalsFollowTheAccountState()
    {
        QFETCH(QString, accountId);
        QFETCH(int, status);
        QFETCH(QString, code);
        // Sending is not done through the repository here, so the message is posted with an API
        // client of its own to the same server.
        auto api = apiClientFor(*suite_);
        kit::OrderedJson body = kit::OrderedJson::object();
        kit::OrderedJson to = kit::OrderedJson::array();
        to.append("someone@example.test");
        body.insert(QStringLiteral("to"), std::move(to));
        body.insert(QStringLiteral("subject"), "Hello");
        body.insert(QStringLiteral("bodyText"), "Hi");
        const auto failure = outcomeOf(
            api->postJson(QStringLiteral("/api/v1/accounts/") + accountId + QStringLiteral("/messages"),
                          body));
        // The status is taken from the server's log, since outcomeOf() drops the answer of a
        // successful call.
        QCOMPARE(suite_->requests().last().status, status);
        // Ties the two together: a code in the row demands a failure, and no code demands success.
        QCOMPARE(failure.has_value(), !code.isEmpty());
        if (failure) {
            QCOMPARE(failure->kind(), AppErrorKind::business);
            QCOMPARE(failure->code(), std::optional<QString>(code));
        }
    }
};

namespace {

// Builds a JSON object whose members keep the order they are listed in, which the byte comparison
// of the bodies depends on.
kit::OrderedJson object(std::initializer_list<std::pair<const char *, kit::OrderedJson>> members)
{
    kit::OrderedJson o = kit::OrderedJson::object();
    for (const auto &m : members)
        o.insert(QString::fromUtf8(m.first), m.second);
    return o;
}

} // namespace

// The table is built on the first call and kept until the program ends, so the references and the
// name pointers taken from it stay valid.
const QList<WireRow> &wireRows()
{
    static const QList<WireRow> rows = {
        {"discoverProvider",
         [](AccountRepository &r) -> QCoro::Task<> {
             co_await r.discoverProvider(QStringLiteral("x@gmail.test"));
         },
         "POST", "/api/v1/accounts/discover", "", R"({"emailAddress":"x@gmail.test"})", ""},
        {"connectAccount",
         [](AccountRepository &r) -> QCoro::Task<> {
             // The configuration is sent as text inside the body, so its quotes appear escaped in
             // providerConfig, while the port stays a number within that text.
             auto config = object({{"imapHost", "imap.imap.test"}, {"imapPort", 993}});
             co_await r.connectAccount(QStringLiteral("IMAP"), QStringLiteral("PASSWORD"),
                                       QStringLiteral("new@imap.test"), config, QStringLiteral("IMAP"));
         },
         "POST", "/api/v1/accounts", "",
         R"({"emailAddress":"new@imap.test","accountType":"IMAP","transportType":"IMAP","authType":"PASSWORD","providerConfig":"{\"imapHost\":\"imap.imap.test\",\"imapPort\":993}"})",
         ""},
        {"credentials, all members",
         [](AccountRepository &r) -> QCoro::Task<> {
             // Spaces around the user name and password are sent untouched: " me " and " pw " must
             // not be trimmed.
             co_await r.storeImapCredentials(QStringLiteral("acc-3"), QStringLiteral(" pw "),
                                             QStringLiteral(" me "), QStringLiteral("smtp"));
         },
         "POST", "/api/v1/accounts/acc-3/credentials", "",
         R"({"username":" me ","password":" pw ","smtpPassword":"smtp"})", ""},
        {"credentials, blank user name",
         [](AccountRepository &r) -> QCoro::Task<> {
             // Values of nothing but spaces are left out entirely, for the user name and the SMTP
             // password alike; only the password member remains.
             co_await r.storeImapCredentials(QStringLiteral("acc-3"), QStringLiteral("pw"),
                                             QStringLiteral("   "), QStringLiteral(" "));
         },
         "POST", "/api/v1/accounts/acc-3/credentials", "", R"({"password":"pw"})", ""},
        {"testConnection",
         [](AccountRepository &r) -> QCoro::Task<> { co_await r.testConnection(QStringLiteral("acc-3")); },
         "POST", "/api/v1/accounts/acc-3/test", "", "{}", ""},
        {"startOAuth",
         [](AccountRepository &r) -> QCoro::Task<> { co_await r.startOAuth(QStringLiteral("acc-2")); },
         "POST", "/api/v1/accounts/acc-2/oauth/start", "", "{}", ""},
        {"syncFolders",
         [](AccountRepository &r) -> QCoro::Task<> { co_await r.syncFolders(QStringLiteral("acc-3")); },
         "POST", "/api/v1/accounts/acc-3/sync", "", "{}", ""},
        {"deleteAccount",
         [](AccountRepository &r) -> QCoro::Task<> { co_await r.deleteAccount(QStringLiteral("acc-5")); },
         "DELETE", "/api/v1/accounts/acc-5", "", "", ""},
        {"shared mailbox with a name",
         [](AccountRepository &r) -> QCoro::Task<> {
             co_await r.connectSharedMailbox(QStringLiteral("acc-2"), QStringLiteral("sales@gmail.test"),
                                             QStringLiteral("Sales"));
         },
         "POST", "/api/v1/accounts/acc-2/shared-mailboxes", "",
         R"({"emailAddress":"sales@gmail.test","displayName":"Sales"})", ""},
        {"shared mailbox, empty name",
         [](AccountRepository &r) -> QCoro::Task<> {
             // An empty display name drops the member; it is sent neither as "" nor as null.
             co_await r.connectSharedMailbox(QStringLiteral("acc-2"), QStringLiteral("sales@gmail.test"),
                                             QString());
         },
         "POST", "/api/v1/accounts/acc-2/shared-mailboxes", "", R"({"emailAddress":"sales@gmail.test"})", ""},
        {"adoptDetectedServer check",
         [](AccountRepository &r) -> QCoro::Task<> {
             // The choice travels in the query, apply=false or apply=true, and the body is "{}"
             // both times.
             co_await r.adoptDetectedServer(QStringLiteral("acc-3"), false);
         },
         "POST", "/api/v1/accounts/acc-3/adopt-detected-server", "apply=false", "{}", ""},
        {"adoptDetectedServer apply",
         [](AccountRepository &r) -> QCoro::Task<> {
             co_await r.adoptDetectedServer(QStringLiteral("acc-3"), true);
         },
         "POST", "/api/v1/accounts/acc-3/adopt-detected-server", "apply=true", "{}", ""},
        {"startHistoryImport",
         [](AccountRepository &r) -> QCoro::Task<> { co_await r.startHistoryImport(QStringLiteral("acc-3")); },
         "POST", "/api/v1/accounts/acc-3/history-import", "", "{}", ""},
        {"historyImportProgress",
         [](AccountRepository &r) -> QCoro::Task<> {
             // No import has been started on this new server, and the call must still succeed.
             co_await r.historyImportProgress(QStringLiteral("acc-3"));
         },
         "GET", "/api/v1/accounts/acc-3/history-import", "", "", ""},
        {"cancelHistoryImport",
         [](AccountRepository &r) -> QCoro::Task<> {
             // Cancelling without an import under way is accepted as well, so the row needs no
             // start beforehand, which would add a second request to the log.
             co_await r.cancelHistoryImport(QStringLiteral("acc-3"));
         },
         "DELETE", "/api/v1/accounts/acc-3/history-import", "", "", ""},
        {"loadFolders",
         [](AccountRepository &r) -> QCoro::Task<> { co_await r.loadFolders(QStringLiteral("acc-3")); },
         "GET", "/api/v1/accounts/acc-3/folders", "", "", ""},
        {"loadFolder",
         [](AccountRepository &r) -> QCoro::Task<> {
             co_await r.loadFolder(QStringLiteral("acc-3"), QStringLiteral("acc-3-projects"));
         },
         "GET", "/api/v1/accounts/acc-3/folders/acc-3-projects", "", "", ""},
        {"createFolder at the top",
         [](AccountRepository &r) -> QCoro::Task<> {
             // Without the parent argument there is no parentId in the body at all.
             co_await r.createFolder(QStringLiteral("acc-3"), QStringLiteral("Travel"));
         },
         "POST", "/api/v1/accounts/acc-3/folders", "", R"({"name":"Travel"})", ""},
        {"createFolder under a parent",
         [](AccountRepository &r) -> QCoro::Task<> {
             co_await r.createFolder(QStringLiteral("acc-3"), QStringLiteral("Travel"),
                                     QStringLiteral("acc-3-projects"));
         },
         "POST", "/api/v1/accounts/acc-3/folders", "", R"({"name":"Travel","parentId":"acc-3-projects"})", ""},
        {"renameFolder",
         [](AccountRepository &r) -> QCoro::Task<> {
             co_await r.renameFolder(QStringLiteral("acc-3"), QStringLiteral("acc-3-receipts"),
                                     QStringLiteral("Bills"));
         },
         "PATCH", "/api/v1/accounts/acc-3/folders/acc-3-receipts", "", R"({"name":"Bills"})", ""},
        {"deleteFolder",
         [](AccountRepository &r) -> QCoro::Task<> {
             co_await r.deleteFolder(QStringLiteral("acc-3"), QStringLiteral("acc-3-receipts"));
         },
         "DELETE", "/api/v1/accounts/acc-3/folders/acc-3-receipts", "", "", ""},
        {"favourite on",
         [](AccountRepository &r) -> QCoro::Task<> {
             // The flag selects the method: true sends a PUT with "{}", false a DELETE with no
             // body, as the next row shows.
             co_await r.setFolderFavorite(QStringLiteral("acc-3"), QStringLiteral("acc-3-receipts"), true);
         },
         "PUT", "/api/v1/accounts/acc-3/folders/acc-3-receipts/favorite", "", "{}", ""},
        {"favourite off",
         [](AccountRepository &r) -> QCoro::Task<> {
             co_await r.setFolderFavorite(QStringLiteral("acc-3"), QStringLiteral("acc-3-projects"), false);
         },
         "DELETE", "/api/v1/accounts/acc-3/folders/acc-3-projects/favorite", "", "", ""},
        {"loadUserSettings", [](AccountRepository &r) -> QCoro::Task<> { co_await r.loadUserSettings(); },
         "GET", "/api/v1/settings", "", "", ""},
        {"updateUserSettings",
         [](AccountRepository &r) -> QCoro::Task<> {
             AccountRepository::SettingsMap settings{{QStringLiteral("density"), QStringLiteral("compact")}};
             // The map is wrapped in a "settings" member and holds just the entries passed in.
             co_await r.updateUserSettings(settings);
         },
         "PUT", "/api/v1/settings", "", R"({"settings":{"density":"compact"}})", ""},
        {"loadAutoReply",
         [](AccountRepository &r) -> QCoro::Task<> { co_await r.loadAutoReply(QStringLiteral("acc-1")); },
         "GET", "/api/v1/accounts/acc-1/auto-reply", "", "", ""},
        {"updateAutoReply",
         [](AccountRepository &r) -> QCoro::Task<> {
             // Only what is set here is sent. The start time stays unset and does not appear in
             // the body.
             AutoReplySettings s;
             s.enabled = true;
             s.message = kit::OutsideText(QStringLiteral("Away"));
             // Given in UTC so that the expected text does not depend on the time zone of the
             // machine: 03:04 becomes "03:04:00.000Z", milliseconds included.
             s.end = QDateTime(QDate(2030, 1, 2), QTime(3, 4), Qt::UTC);
             co_await r.updateAutoReply(QStringLiteral("acc-1"), s);
         },
         "PUT", "/api/v1/accounts/acc-1/auto-reply", "",
         R"({"enabled":true,"message":"Away","end":"2030-01-02T03:04:00.000Z"})", ""},
        {"loadSignature",
         [](AccountRepository &r) -> QCoro::Task<> { co_await r.loadSignature(QStringLiteral("acc-1")); },
         "GET", "/api/v1/accounts/acc-1/signature", "", "", ""},
        {"updateSignature",
         [](AccountRepository &r) -> QCoro::Task<> {
             co_await r.updateSignature(QStringLiteral("acc-1"), QStringLiteral("<p>Me</p>"));
         },
         "PUT", "/api/v1/accounts/acc-1/signature", "", R"({"signatureHtml":"<p>Me</p>"})", ""},
        {"clearSignature",
         [](AccountRepository &r) -> QCoro::Task<> {
             // Clearing sends an explicit null. Leaving the member out, as the empty display name
             // does, would not tell the server to clear anything.
             co_await r.updateSignature(QStringLiteral("acc-1"), std::nullopt);
         },
         "PUT", "/api/v1/accounts/acc-1/signature", "", R"({"signatureHtml":null})", ""},
        {"listApps",
         [](AccountRepository &r) -> QCoro::Task<> { co_await r.listApps(QStringLiteral("acc-1")); }, "GET",
         "/api/v1/accounts/acc-1/apps", "", "", ""},
        {"listContacts with scope",
         [](AccountRepository &r) -> QCoro::Task<> {
             // This row and the later contact, rule, trusted sender and import rows bring their
             // own answers, so they check the request and the reading of a small answer, not the
             // server's data.
             co_await r.listContacts(QStringLiteral("acc-1"), QStringLiteral("deleted"));
         },
         "GET", "/api/v1/accounts/acc-1/contacts", "scope=deleted", "", R"({"data":[]})"},
        {"listContacts",
         [](AccountRepository &r) -> QCoro::Task<> { co_await r.listContacts(QStringLiteral("acc-1")); },
         "GET", "/api/v1/accounts/acc-1/contacts", "", "", R"({"data":[]})"},
        {"createContact by address",
         [](AccountRepository &r) -> QCoro::Task<> {
             // Without a card the body has the address as its only member.
             co_await r.createContact(QStringLiteral("acc-1"), QStringLiteral("a@b.test"));
         },
         "POST", "/api/v1/accounts/acc-1/contacts", "", R"({"emailAddress":"a@b.test"})",
         R"({"data":{"id":"c-1"}})"},
        {"createContact with a card",
         [](AccountRepository &r) -> QCoro::Task<> {
             // With a card every member is written: the unset ones as null and favorite as false.
             // A new member of the card also has to be added to this expected text, in its place
             // in the order.
             Contact card;
             card.emailAddress = kit::OutsideText(QStringLiteral("a@b.test"));
             card.displayName = kit::OutsideText(QStringLiteral("Ann"));
             co_await r.createContact(QStringLiteral("acc-1"), QStringLiteral("a@b.test"), card);
         },
         "POST", "/api/v1/accounts/acc-1/contacts", "",
         R"({"emailAddress":"a@b.test","displayName":"Ann","firstName":null,"lastName":null,"phoneWork":null,"category":null,"company":null,"jobTitle":null,"department":null,"officeLocation":null,"companyPhonetic":null,"addressType":null,"addressStreet":null,"addressCity":null,"addressRegion":null,"addressCountry":null,"addressPostcode":null,"birthday":null,"anniversary":null,"partnerName":null,"website":null,"notes":null,"favorite":false})",
         R"({"data":{"id":"c-1"}})"},
        {"updateContact",
         [](AccountRepository &r) -> QCoro::Task<> {
             // An update sends the complete card too, so the display name left unset here goes out
             // as null and is not omitted.
             Contact card;
             card.emailAddress = kit::OutsideText(QStringLiteral("a@b.test"));
             co_await r.updateContact(QStringLiteral("acc-1"), QStringLiteral("c-1"), card);
         },
         "PUT", "/api/v1/accounts/acc-1/contacts/c-1", "",
         R"({"emailAddress":"a@b.test","displayName":null,"firstName":null,"lastName":null,"phoneWork":null,"category":null,"company":null,"jobTitle":null,"department":null,"officeLocation":null,"companyPhonetic":null,"addressType":null,"addressStreet":null,"addressCity":null,"addressRegion":null,"addressCountry":null,"addressPostcode":null,"birthday":null,"anniversary":null,"partnerName":null,"website":null,"notes":null,"favorite":false})",
         R"({"data":{"id":"c-1"}})"},
        {"setContactFavorite",
         [](AccountRepository &r) -> QCoro::Task<> {
             // Unlike the folder favourite, false is no DELETE here: the method stays PUT and the
             // value goes into the query.
             co_await r.setContactFavorite(QStringLiteral("acc-1"), QStringLiteral("c-1"), false);
         },
         "PUT", "/api/v1/accounts/acc-1/contacts/c-1/favorite", "value=false", "{}",
         R"({"data":{"id":"c-1"}})"},
        {"deleteContact",
         [](AccountRepository &r) -> QCoro::Task<> {
             // The canned "{}" has no data member, and the delete must be content with that.
             co_await r.deleteContact(QStringLiteral("acc-1"), QStringLiteral("c-1"));
         },
         "DELETE", "/api/v1/accounts/acc-1/contacts/c-1", "", "", "{}"},
        {"restoreContact",
         [](AccountRepository &r) -> QCoro::Task<> {
             co_await r.restoreContact(QStringLiteral("acc-1"), QStringLiteral("c-1"));
         },
         "POST", "/api/v1/accounts/acc-1/contacts/c-1/restore", "", "{}", R"({"data":{"id":"c-1"}})"},
        {"listRules",
         [](AccountRepository &r) -> QCoro::Task<> { co_await r.listRules(QStringLiteral("acc-1")); }, "GET",
         "/api/v1/accounts/acc-1/rules", "", "", "{}"},
        {"createRule",
         [](AccountRepository &r) -> QCoro::Task<> {
             // The rule is passed on as it was built, with the members in the same order and
             // nothing wrapped around them.
             auto rule = object({{"name", "R"}, {"enabled", true}});
             co_await r.createRule(QStringLiteral("acc-1"), rule);
         },
         "POST", "/api/v1/accounts/acc-1/rules", "", R"({"name":"R","enabled":true})",
         R"({"data":{"id":"r-1"}})"},
        {"updateRule",
         [](AccountRepository &r) -> QCoro::Task<> {
             // A rule with a single member goes out with just that member; nothing is filled in,
             // unlike a contact card.
             auto rule = object({{"name", "S"}});
             co_await r.updateRule(QStringLiteral("acc-1"), QStringLiteral("r-1"), rule);
         },
         "PUT", "/api/v1/accounts/acc-1/rules/r-1", "", R"({"name":"S"})", R"({"data":{"id":"r-1"}})"},
        {"deleteRule",
         [](AccountRepository &r) -> QCoro::Task<> {
             co_await r.deleteRule(QStringLiteral("acc-1"), QStringLiteral("r-1"));
         },
         "DELETE", "/api/v1/accounts/acc-1/rules/r-1", "", "", "{}"},
        {"listTrustedSenders", [](AccountRepository &r) -> QCoro::Task<> { co_await r.listTrustedSenders(); },
         "GET", "/api/v1/trusted-senders", "", "", "{}"},
        {"addTrustedSender",
         [](AccountRepository &r) -> QCoro::Task<> {
             // Trusted senders are not tied to an account: the path holds no account id.
             co_await r.addTrustedSender(QStringLiteral("DOMAIN"), QStringLiteral("b.test"));
         },
         "POST", "/api/v1/trusted-senders", "", R"({"kind":"DOMAIN","value":"b.test"})",
         R"({"data":{"id":"t-1"}})"},
        {"removeTrustedSender",
         [](AccountRepository &r) -> QCoro::Task<> { co_await r.removeTrustedSender(QStringLiteral("t-1")); },
         "DELETE", "/api/v1/trusted-senders/t-1", "", "", "{}"},
        {"importEml for an account",
         [](AccountRepository &r) -> QCoro::Task<> {
             // The file is written when the row runs, not when the table is built. The account
             // goes into the query, and the body is left unchecked.
             co_await r.importEml(QStringLiteral("acc-1"),
                                  importFile(QStringLiteral("x.eml"), "Subject: x\r\n\r\nbody"),
                                  QStringLiteral("x.eml"));
         },
         "POST", "/api/v1/mail-import/eml", "accountId=acc-1", "-", "{}"},
        {"importPst without an account",
         [](AccountRepository &r) -> QCoro::Task<> {
             // Without an account the query is empty. The body is the bare content of the file,
             // the three bytes "PST".
             co_await r.importPst(std::nullopt, importFile(QStringLiteral("a.pst"), "PST"));
         },
         "POST", "/api/v1/mail-import/pst", "", "PST", R"({"data":{"imported":0}})"},
        {"ids are path segments",
         [](AccountRepository &r) -> QCoro::Task<> { co_await r.loadFolders(QStringLiteral("a/../b?c")); },
         "GET", "/api/v1/accounts/a%2F..%2Fb%3Fc/folders", "", "", R"({"data":[]})"},
    };
    return rows;
}

RZ_TEST_CLASS(AccountRepositoryTest)
#include "account_repository_test.moc"
