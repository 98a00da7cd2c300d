/*
 * Checks the storage that keeps session values in a secure store, with a copy in memory and an app
 * token entry shared through an optional device store. Tests plant values directly in the fake
 * stores, act through the storage, then compare the stores' contents and call logs, which shows
 * whether an answer came from memory or from a store. Qt Test calls init() before each test
 * function and data row, so no cached value or cleared state leaks from one to the next. Most
 * tests name a value by a short word that accessor() turns into its key, reader and writer. Two
 * special stores force the overlaps of reads, writes and sign-out that the plain fake does not
 * produce.
 */
#include "core/auth/secure_token_storage.h"
#include "platform_adapter/device_credential_error.h"
#include "platform_adapter/device_credential_store.h"
#include "platform_adapter/in_memory_secure_store.h"
#include "support/base64_url.h"
#include "support/test_group.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// The shared file's stand-in: a map, a call log and a switch that makes every call fail.
class FakeDeviceStore : public DeviceCredentialStore {
public:
    // The call is logged before the failure check, so failed attempts show up in the log too. The
    // name is taken by value because a coroutine may outlive the caller's argument.
    QCoro::Task<std::optional<QString>> read(QString name) override
    {
        calls.append(QStringLiteral("read ") + name);
        // Inside a coroutine the exception is kept in the task and comes out where the task is
        // awaited, not at the call.
        if (failing)
            throw DeviceCredentialError("locked");
        // Presence is tested apart from the value, so a stored empty text stays distinct from a
        // missing entry.
        co_return entries.contains(name) ? std::optional<QString>(entries.value(name)) : std::nullopt;
    }
    // A failing write throws before the insert, so the entries stay as they were.
    QCoro::Task<> write(QString name, QString value) override
    {
        calls.append(QStringLiteral("write ") + name);
        if (failing)
            throw DeviceCredentialError("locked");
        entries.insert(name, value);
        co_return;
    }
    // Removing a name that is not there is no error, so a clear over an empty store goes through.
    QCoro::Task<> remove(QString name) override
    {
        calls.append(QStringLiteral("remove ") + name);
        if (failing)
            throw DeviceCredentialError("locked");
        entries.remove(name);
        co_return;
    }

    // Open to the tests, which also use it to plant an entry as if something other than the
    // storage had written it.
    QMap<QString, QString> entries;
    QStringList calls;
    bool failing = false;
};

// A store whose reads answer after a short wait, so that a write can overtake them.
class SlowReadStore : public InMemorySecureStore {
public:
    // The value is fixed before the wait and returned after it, so a write made in between leaves
    // this read with an outdated answer.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // The explicit this is needed: the new local variable has the same name as the method and
        // already hides it here.
        const auto value = this->value(key); // what the store holds when the read is made
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20);
        co_await timer;
        co_return value;
    }
};

// QCoro tasks start running when called, so the read is already under way, holding the old value,
// when the write begins. Awaiting it only after the write gives the overtaken read its chance to
// return stale data. The storage has to outlive the task.
QCoro::Task<std::optional<QString>> readWhileWriting(SecureTokenStorage *storage)
{
    auto pending = storage->readAccessToken();
    co_await storage->writeAccessToken(QStringLiteral("new"));
    co_return co_await std::move(pending);
}

// Payload and third part are constant, so two tokens made here differ in their header alone, the
// part the HS512 test looks at.
QString jwtWithHeader(const QByteArray &header)
{
    return b64url(header) + QLatin1Char('.') + b64url(R"({"sub":"u-1"})") + QStringLiteral(".c2ln");
}

const QString kHs512 = jwtWithHeader(R"({"alg":"HS512","typ":"JWT"})");
const QString kRs256 = jwtWithHeader(R"({"alg":"RS256","typ":"JWT","kid":"localsuite"})");

using Reader = QCoro::Task<std::optional<QString>> (SecureTokenStorage::*)();
using Writer = QCoro::Task<> (SecureTokenStorage::*)(QString);

// Ties a value's store key to the member functions that read and write it, which lets one test
// body run over several values.
struct Accessor {
    QString key;
    Reader read;
    Writer write;
};

// The name must be one of the five listed: any other gives an empty key and null member pointers,
// which read() and write() below would then call through.
Accessor accessor(const QString &name)
{
    static const QMap<QString, Accessor> all{
        {"access",
         {SecureTokenStorage::kAccessTokenKey, &SecureTokenStorage::readAccessToken,
          &SecureTokenStorage::writeAccessToken}},
        {"refresh",
         {SecureTokenStorage::kRefreshTokenKey, &SecureTokenStorage::readRefreshToken,
          &SecureTokenStorage::writeRefreshToken}},
        {"appToken",
         {SecureTokenStorage::kAppTokenKey, &SecureTokenStorage::readAppToken,
          &SecureTokenStorage::writeAppToken}},
        {"appTokenId",
         {SecureTokenStorage::kAppTokenIdKey, &SecureTokenStorage::readAppTokenId,
          &SecureTokenStorage::writeAppTokenId}},
        {"workspace",
         {SecureTokenStorage::kWorkspaceIdKey, &SecureTokenStorage::readWorkspaceId,
          &SecureTokenStorage::writeWorkspaceId}},
    };
    return all.value(name);
}

// Compact form, for example ["tok-1"], so that a stored list can be compared as plain text.
QString pendingJson(const QStringList &ids)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

} // namespace

// A store whose first write is followed, before anything else reaches it, by what the test
// gives: a sign-out queued behind the write, ahead of the write's read-back.
class StoreWithACallBehindTheWrite : public InMemorySecureStore {
public:
    // The callback runs after the value is stored and before the writer gets control back. The
    // slot is emptied before the call, so a later write, even one started by the callback itself,
    // does not run it again.
    QCoro::Task<> write(QString key, QString value) override
    {
        co_await InMemorySecureStore::write(std::move(key), std::move(value));
        if (auto next = std::exchange(behindTheFirstWrite, nullptr))
            next();
    }
    std::function<void()> behindTheFirstWrite;
};

// The stores are shared pointers held both here and by the storage, so a test can change or
// inspect them behind its back. The storage itself sits in a unique_ptr so that a test can replace
// it while keeping the same store.
class SecureTokenStorageTest : public QObject {
    Q_OBJECT

    std::shared_ptr<InMemorySecureStore> store;
    std::shared_ptr<FakeDeviceStore> device;
    std::unique_ptr<SecureTokenStorage> storage;

    // Runs the reader's task to its end, so tests can be written as plain sequential code. get()
    // is needed because unique_ptr has no ->* operator.
    std::optional<QString> read(const QString &name)
    {
        return QCoro::waitFor((storage.get()->*accessor(name).read)());
    }
    void write(const QString &name, const QString &value)
    {
        QCoro::waitFor((storage.get()->*accessor(name).write)(value));
    }

private Q_SLOTS:
    // Also called in the middle of sharedEntryIsWrittenInOrder() to start again with empty stores
    // and an empty cache.
    void init()
    {
        store = std::make_shared<InMemorySecureStore>();
        device = std::make_shared<FakeDeviceStore>();
        storage = std::make_unique<SecureTokenStorage>(store, device);
    }

    void hs512Test_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("hs512");
        QTest::newRow("HS512 header") << kHs512 << true;
        QTest::newRow("RS256 header") << kRs256 << false;
        // alg is RS256 and the match sits in kid: the test looks for the text HS512 in the whole
        // decoded header, not at the alg field.
        QTest::newRow("HS512 anywhere in the header")
            << jwtWithHeader(R"({"alg":"RS256","kid":"key-HS512-old"})") << true;
        // One dot is enough to take the first part as a header; the next row has the same header
        // without a dot and is not recognised.
        QTest::newRow("two parts are enough") << b64url(R"({"alg":"HS512"})") + ".x" << true;
        QTest::newRow("no dot") << b64url(R"({"alg":"HS512"})") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("first part not base64url") << QStringLiteral("e30*!.x.y") << false;
        // The bytes do contain HS512, but 0xFF and 0xFE are not valid UTF-8, so the header counts
        // as unreadable and the answer is false.
        QTest::newRow("header not UTF-8") << b64url("\xff\xfeHS512") + ".x.y" << false;
        QTest::newRow("opaque refresh token") << QStringLiteral("rt-abc123") << false;
    }
    void hs512Test()
    {
        QFETCH(QString, token);
        QFETCH(bool, hs512);
        QCOMPARE(estJwtHs512(token), hs512);
    }

    // A token read from the store is dropped when HS512; only a dropped refresh token puts
    // the whole storage in the cleared state.
    void storedTokenRead_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<bool>("clears");
        QTest::newRow("access HS512") << "access" << kHs512 << true << false;
        QTest::newRow("refresh HS512") << "refresh" << kHs512 << true << true;
        QTest::newRow("access RS256") << "access" << kRs256 << false << false;
        QTest::newRow("refresh opaque") << "refresh"
                                        << "rt-1" << false << false;
        QTest::newRow("access without dot") << "access"
                                            << "abc" << false << false;
        // A header that cannot be decoded gives no match, so the token is kept: dropping needs a
        // positive HS512 finding.
        QTest::newRow("access undecodable header") << "access"
                                                   << "%%%.e30.x" << false << false;
        QTest::newRow("workspace is never tested") << "workspace" << kHs512 << false << false;
    }
    void storedTokenRead()
    {
        QFETCH(QString, which);
        QFETCH(QString, token);
        QFETCH(bool, dropped);
        QFETCH(bool, clears);
        const QString key = accessor(which).key;
        store->set(key, token);
        // A second value, used below to see whether the cleared state hides it. When the workspace
        // is itself under test, the suffix moves this value to another key so that it does not
        // overwrite the token.
        store->set(SecureTokenStorage::kWorkspaceIdKey + (which == "workspace" ? "-other" : ""), "ws-1");

        QCOMPARE(read(which), dropped ? std::nullopt : std::optional<QString>(token));
        QCOMPARE(store->contains(key), !dropped);
        QCOMPARE(storage->isCleared(), clears);

        // Empties the log and puts the token back, so the next read shows where it gets its
        // answer.
        store->clearCalls();
        store->set(key, token);
        // Access with HS512 was dropped, so this read goes to the store; access with RS256 was
        // cached, so it does not; refresh with HS512 cleared the storage, so it does not either.
        read(which);
        // A dropped value is not cached: the next read asks the store again, unless the
        // storage went to the cleared state, where reads answer from memory alone.
        QCOMPARE(store->calls().contains("read " + key), dropped && !clears);
        if (clears) {
            // The workspace was never refused itself; it reads as absent because the cleared state
            // covers every value.
            QCOMPARE(read("workspace"), std::nullopt);
            QVERIFY(store->calls().isEmpty());
        }
    }

    // The HS512 rule concerns tokens that come from the store. One written in this session is
    // answered from memory and comes back unchanged, even though the same text planted in the
    // store would be dropped.
    void writtenHs512IsServedFromMemory()
    {
        write("access", kHs512);
        store->clearCalls();
        QCOMPARE(read("access"), kHs512);
        QVERIFY(store->calls().isEmpty());
    }

    // Values come from the store once, then from memory, as often as asked.
    void cachedValueReadsRepeatedly_data() { readsAfterClear_data(); }
    void cachedValueReadsRepeatedly()
    {
        QFETCH(QString, which);
        store->set(accessor(which).key, "v-1");
        for (int i = 0; i < 3; ++i)
            QCOMPARE(read(which), QStringLiteral("v-1"));
        // Counted before the write below, because a write reads the entry back and would add to
        // the number.
        QCOMPARE(store->calls().count("read " + accessor(which).key), 1);
        write(which, "v-2");
        for (int i = 0; i < 2; ++i)
            QCOMPARE(read(which), QStringLiteral("v-2"));
    }

    // Also feeds cachedValueReadsRepeatedly(), so a name added here must suit both tests.
    void readsAfterClear_data()
    {
        QTest::addColumn<QString>("which");
        for (const char *name : {"access", "refresh", "appToken", "appTokenId", "workspace"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    // Goes through three phases: clear() empties both stores, reads then answer nothing without
    // asking either store, and a first write makes the stores readable again.
    void readsAfterClear()
    {
        QFETCH(QString, which);
        store->set(accessor(which).key, "v-1");
        store->set(SecureTokenStorage::kPendingRevocationsKey, pendingJson({"tok-1"}));
        device->entries.insert("app_token", R"({"token":"at-shared","id":"tok-9"})");

        QCoro::waitFor(storage->clear());
        QVERIFY(!store->contains(accessor(which).key));
        QVERIFY(!device->entries.contains("app_token"));
        // The revocation list is no session value: it has to survive the sign-out, or the ids
        // still waiting in it would be lost.
        QCOMPARE(store->value(SecureTokenStorage::kPendingRevocationsKey), pendingJson({"tok-1"}));

        // Put a value back behind the storage's back: reads must not see it.
        store->set(accessor(which).key, "v-2");
        device->entries.insert("app_token", R"({"token":"at-other"})");
        store->clearCalls();
        device->calls.clear();
        QCOMPARE(read(which), std::nullopt);
        QVERIFY(store->calls().isEmpty());
        QVERIFY(device->calls.isEmpty());

        // The first write leaves the cleared state for every value.
        write(which == "workspace" ? "access" : "workspace", "w");
        store->set(accessor(which).key, "v-3");
        // The shared entry goes before the storage's own: left in place, it would give "at-other"
        // for the token and nothing for the id, instead of "v-3".
        if (which.startsWith("appToken"))
            device->entries.remove("app_token");
        QCOMPARE(read(which), QStringLiteral("v-3"));
    }

    // The read-back finds the entry gone because the session was cleared meanwhile: the
    // token is not written a second time, so the sign-out stands.
    void clearBetweenWriteAndReadBackStands()
    {
        auto racing = std::make_shared<StoreWithACallBehindTheWrite>();
        SecureTokenStorage tokens(racing);
        // Keeps the sign-out task after the callback has returned, so the test can wait for its
        // end before looking at the store.
        std::optional<QCoro::Task<>> clearing;
        racing->behindTheFirstWrite = [&] { clearing.emplace(tokens.clear()); };
        QCoro::waitFor(tokens.writeAccessToken(QStringLiteral("t")));
        QVERIFY(clearing);
        QCoro::waitFor(std::move(*clearing));
        QVERIFY(!racing->contains(SecureTokenStorage::kAccessTokenKey));
        // A read-back that finds nothing normally leads to a second write, as in the "access lost"
        // row of refusedWrite(). Here that retry would bring back a token the sign-out has just
        // removed.
        QCOMPARE(racing->calls().count(QStringLiteral("write mail.access_token")), 1);
        QCOMPARE(QCoro::waitFor(tokens.readAccessToken()), std::nullopt);
    }

    // The complete logs are compared, so an extra call or a changed order fails the test. The
    // removals are made even though nothing is stored, and the pending revocations key is not
    // among them.
    void clearDeletesInOrder()
    {
        QCoro::waitFor(storage->clear());
        QCOMPARE(store->calls(), QStringList({"remove mail.access_token", "remove mail.refresh_token",
                                              "remove mail.app_token", "remove mail.app_token_id",
                                              "remove mail.workspace_id"}));
        QCOMPARE(device->calls, QStringList({"remove app_token"}));
    }

    // A failure of the shared store ends as a warning; it must neither come out of clear() nor
    // keep the storage's own entries from being removed.
    void clearWithFailingSharedStoreStillClears()
    {
        store->set(SecureTokenStorage::kAccessTokenKey, "a");
        device->failing = true;
        QTest::ignoreMessage(QtWarningMsg, "Purge App Token PARTAGE echouee : DeviceCredentialError");
        QCoro::waitFor(storage->clear());
        QVERIFY(!store->contains(SecureTokenStorage::kAccessTokenKey));
    }

    // The device store is optional: with a null pointer, app token reads, writes and clear() must
    // work on the storage's own entries alone.
    void withoutDeviceStoreNothingIsShared()
    {
        storage = std::make_unique<SecureTokenStorage>(store, nullptr);
        store->set(SecureTokenStorage::kAppTokenKey, "at-own");
        QCOMPARE(read("appToken"), QStringLiteral("at-own"));
        write("appToken", "at-2");
        write("appTokenId", "tok-2");
        QCoro::waitFor(storage->clear());
        QVERIFY(device->calls.isEmpty());
    }

    // The list keeps its order of arrival, holds at most 50 ids and takes no id twice.
    void pendingRevocations()
    {
        auto pending = [&] { return QCoro::waitFor(storage->readPendingAppTokenRevocations()); };
        QCOMPARE(pending(), QStringList());

        // An empty id is ignored and does not even create the entry.
        QCoro::waitFor(storage->enqueueAppTokenRevocation(""));
        QVERIFY(!store->contains(SecureTokenStorage::kPendingRevocationsKey));

        for (int i = 1; i <= 50; ++i)
            QCoro::waitFor(storage->enqueueAppTokenRevocation(QStringLiteral("tok-%1").arg(i)));
        QCOMPARE(pending().size(), 50);

        store->clearCalls();
        // tok-7 is already in the list, so nothing changes and no write is made.
        QCoro::waitFor(storage->enqueueAppTokenRevocation("tok-7"));
        QVERIFY(!store->calls().contains("write mail.pending_app_token_revocations"));

        // The list is full with tok-1 to tok-50; adding tok-51 pushes out the oldest, which leaves
        // tok-2 to tok-51.
        QCoro::waitFor(storage->enqueueAppTokenRevocation("tok-51"));
        const auto ids = pending();
        QCOMPARE(ids.size(), 50);
        QCOMPARE(ids.first(), QStringLiteral("tok-2"));
        QCOMPARE(ids.last(), QStringLiteral("tok-51"));

        // Planted directly, since enqueueing would refuse the duplicate. Removal takes out the
        // first match only: a, b, a becomes b, a.
        store->set(SecureTokenStorage::kPendingRevocationsKey, pendingJson({"tok-a", "tok-b", "tok-a"}));
        QCoro::waitFor(storage->removePendingAppTokenRevocation("tok-a"));
        QCOMPARE(pending(), QStringList({"tok-b", "tok-a"}));
        QCoro::waitFor(storage->removePendingAppTokenRevocation("tok-zz"));
        QCOMPARE(pending(), QStringList({"tok-b", "tok-a"}));
        // Removing the last id deletes the entry rather than storing an empty array.
        QCoro::waitFor(storage->removePendingAppTokenRevocation("tok-b"));
        QCoro::waitFor(storage->removePendingAppTokenRevocation("tok-a"));
        QVERIFY(!store->contains(SecureTokenStorage::kPendingRevocationsKey));
    }

    void pendingRevocationsDecoding_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("expected");
        // Content that is not a JSON array reads as an empty list instead of raising an error.
        QTest::newRow("object") << R"({"ids":["tok-1"]})" << QStringList();
        QTest::newRow("not JSON") << "tok-1,tok-2" << QStringList();
        QTest::newRow("text") << R"("tok-1")" << QStringList();
        // Unusable elements are skipped one by one; the good ids around them are kept in their
        // order.
        QTest::newRow("numbers and empty texts")
            << R"([1,"tok-1","",null,"tok-2",{"id":"x"}])" << QStringList({"tok-1", "tok-2"});
        QTest::newRow("empty") << "" << QStringList();
    }
    void pendingRevocationsDecoding()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, expected);
        store->set(SecureTokenStorage::kPendingRevocationsKey, stored);
        QCOMPARE(QCoro::waitFor(storage->readPendingAppTokenRevocations()), expected);
    }

    // A store that refuses writes: two attempts, then the value lives in memory only.
    void refusedWrite_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("mode");
        QTest::newRow("access refused") << "access" << int(InMemorySecureStore::WriteMode::Refuse);
        QTest::newRow("refresh refused") << "refresh" << int(InMemorySecureStore::WriteMode::Refuse);
        QTest::newRow("app token refused") << "appToken" << int(InMemorySecureStore::WriteMode::Refuse);
        // Here the store reports no error and simply does not keep the value, so the loss can be
        // noticed only by reading back.
        QTest::newRow("access lost") << "access" << int(InMemorySecureStore::WriteMode::Discard);
    }
    void refusedWrite()
    {
        QFETCH(QString, which);
        QFETCH(int, mode);
        const QString key = accessor(which).key;
        store->setWriteMode(InMemorySecureStore::WriteMode(mode));
        // Only a refusing store raises an error on each attempt. In the other mode these warnings
        // never come, and announcing them would fail the test.
        if (mode == int(InMemorySecureStore::WriteMode::Refuse)) {
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(
                                     QStringLiteral("Ecriture %1 echouee (tentative 1) : SecureStoreError")
                                         .arg(key)));
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(
                                     QStringLiteral("Ecriture %1 echouee (tentative 2) : SecureStoreError")
                                         .arg(key)));
        }
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(
                                 key
                                 + " NON PERSISTE apres nouvelle tentative : la session tiendra jusqu a la "
                                   "fermeture de l application."));
        write(which, "secret-value");
        // The retry happens once, whichever way the write failed; after that the value is served
        // from memory although the store has no entry.
        QCOMPARE(store->calls().count("write " + key), 2);
        QCOMPARE(read(which), QStringLiteral("secret-value"));
        QVERIFY(!store->contains(key));
    }

    // A read-back that matches ends the write: no second attempt and no further check.
    void successfulWriteIsReadBackOnce()
    {
        write("workspace", "ws-2");
        QCOMPARE(store->calls(), QStringList({"write mail.workspace_id", "read mail.workspace_id"}));
        QCOMPARE(store->value(SecureTokenStorage::kWorkspaceIdKey), QStringLiteral("ws-2"));
    }

    // A read that was overtaken by a write must not put the store's older value in memory.
    void writeDuringReadWins()
    {
        auto slow = std::make_shared<SlowReadStore>();
        slow->set(SecureTokenStorage::kAccessTokenKey, "old");
        SecureTokenStorage overlapping(slow);
        // The read picks up "old" and waits 20 ms, the write stores "new" meanwhile, and the read
        // wakes up holding "old". It must still return "new".
        QCOMPARE(QCoro::waitFor(readWhileWriting(&overlapping)), QStringLiteral("new"));
        // A second read shows that the late answer did not settle in memory either.
        QCOMPARE(QCoro::waitFor(overlapping.readAccessToken()), QStringLiteral("new"));
        QCOMPARE(slow->value(SecureTokenStorage::kAccessTokenKey), QStringLiteral("new"));
    }

    void sharedEntryIsWrittenInOrder()
    {
        write("appToken", "at-1");
        QCOMPARE(device->entries.value("app_token"), QStringLiteral(R"({"token":"at-1"})"));
        // The shared entry is one JSON object, so writing the id publishes it again with the token
        // already known, and at-1 must not be lost.
        write("appTokenId", "tok-1");
        QCOMPARE(device->entries.value("app_token"), QStringLiteral(R"({"token":"at-1","id":"tok-1"})"));
        QCOMPARE(store->value(SecureTokenStorage::kAppTokenKey), QStringLiteral("at-1"));
        QCOMPARE(store->value(SecureTokenStorage::kAppTokenIdKey), QStringLiteral("tok-1"));

        // An id without a token publishes nothing.
        init();
        write("appTokenId", "tok-2");
        QVERIFY(device->entries.isEmpty());
    }

    // The storage's own entry is what counts: the failed shared copy leaves a warning and the
    // write still succeeds.
    void sharedWriteFailureIsOnlyLogged()
    {
        device->failing = true;
        QTest::ignoreMessage(QtWarningMsg, "Ecriture App Token PARTAGE echouee : DeviceCredentialError");
        write("appToken", "at-1");
        QCOMPARE(store->value(SecureTokenStorage::kAppTokenKey), QStringLiteral("at-1"));
    }

    void sharedEntryRead_data()
    {
        QTest::addColumn<QString>("shared"); // empty: no entry
        QTest::addColumn<bool>("failing");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("id"); // "-" for absent
        QTest::newRow("shared wins") << R"({"token":"at-s","id":"tok-s"})" << false << "at-s"
                                     << "tok-s";
        // Once the shared token is usable, its entry decides about the id as well: an unusable id
        // reads as absent and tok-own is not put beside a foreign token.
        QTest::newRow("id not text") << R"({"token":"at-s","id":7})" << false << "at-s"
                                     << "-";
        // Without a usable token the whole entry is ignored, including its valid id, and both
        // values come from the storage's own entries.
        QTest::newRow("token not text") << R"({"token":1,"id":"tok-s"})" << false << "at-own"
                                        << "tok-own";
        QTest::newRow("array") << R"(["at-s"])" << false << "at-own"
                               << "tok-own";
        QTest::newRow("no entry") << "" << false << "at-own"
                                  << "tok-own";
        QTest::newRow("not JSON") << "at-s" << false << "at-own"
                                  << "tok-own";
        QTest::newRow("file failure") << R"({"token":"at-s"})" << true << "at-own"
                                      << "tok-own";
    }
    void sharedEntryRead()
    {
        QFETCH(QString, shared);
        QFETCH(bool, failing);
        QFETCH(QString, token);
        QFETCH(QString, id);
        store->set(SecureTokenStorage::kAppTokenKey, "at-own");
        store->set(SecureTokenStorage::kAppTokenIdKey, "tok-own");
        if (!shared.isEmpty())
            device->entries.insert("app_token", shared);
        device->failing = failing;
        // Each of the two reads meets the unreadable entry.
        for (int i = 0; i < 2; ++i) {
            // Announced twice, because a failed shared read is not remembered: the token read and
            // the id read each try again and each log a warning.
            if (failing)
                QTest::ignoreMessage(QtWarningMsg,
                                     "Lecture App Token PARTAGE echouee : DeviceCredentialError");
            // Only the text that is not JSON gives a parse warning; the array row parses well and
            // is passed over silently.
            if (shared == "at-s")
                QTest::ignoreMessage(QtWarningMsg, "Lecture App Token PARTAGE echouee : QJsonParseError");
        }
        QCOMPARE(read("appToken"), token);
        const std::optional<QString> expectedId = id == "-" ? std::nullopt : std::optional<QString>(id);
        QCOMPARE(read("appTokenId"), expectedId);
    }

    // An id already in memory goes before the one in the shared entry, even when the token has
    // just been taken from that entry.
    void sharedIdDoesNotReplaceCachedId()
    {
        // With no token known, this write publishes nothing, so the shared entry planted next is
        // the first one.
        write("appTokenId", "tok-mine");
        device->entries.insert("app_token", R"({"token":"at-s","id":"tok-s"})");
        QCOMPARE(read("appToken"), QStringLiteral("at-s"));
        QCOMPARE(read("appTokenId"), QStringLiteral("tok-mine"));
    }
};

RZ_TEST_CLASS(SecureTokenStorageTest)
#include "secure_token_storage_test.moc"
