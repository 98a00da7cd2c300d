/*
 * Tests a credential store that keeps sealed values as members of one JSON file, and the protector
 * that seals them. Before each test init() makes an empty temporary folder and a store whose key
 * is fixed, so no test sees another's file. The tests then write through the store, or place a
 * file by hand, and check the raw bytes, the member order or what a second store from reopened()
 * reads back. Tests of the protector alone pass it their own key source, or a slow vault in
 * memory, to control when a key is found, made or refused.
 */
#include "platform_adapter/device_credential_error.h"
#include "platform_adapter/file_device_credential_store.h"
#include "platform_adapter/sodium_data_protector.h"

#include "support/hang_guard.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Lets the status be a column of test data for unreadableKeyIsNeverReplaced(). The macro has to
// stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(KeychainAccess::Status)

namespace {

// Gives a source that answers at once with 32 equal bytes, the key length crypto_secretbox takes.
// It ignores its flag, so even a new protector that has sealed nothing gets the key and can open
// what another one sealed.
SodiumDataProtector::KeySource fixedKey(char fill)
{
    return [fill](bool) -> QCoro::Task<QByteArray> { co_return QByteArray(32, fill); };
}

// A key vault in memory that answers a little later, so that two first uses overlap.
struct HeldKey {
    // Without a value the vault answers NotFound, whatever readStatus says.
    std::optional<QString> value;
    KeychainAccess::Status readStatus = KeychainAccess::Status::Ok; // used while a value is held
    // Counts the keys stored, so a test can tell one shared key from two that overwrote each
    // other.
    int writes = 0;
};

// Waits without blocking the event loop, so other coroutines go on meanwhile. The timer has to be
// started before the await, which only waits for a timeout; it lives in the coroutine's frame
// until then.
QCoro::Task<> pause(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

SodiumDataProtector::KeyVault slowVault(std::shared_ptr<HeldKey> held)
{
    SodiumDataProtector::KeyVault vault;
    // After the pause the coroutine still reaches held through the lambda object, so the vault's
    // functions must outlive a read or write in progress.
    vault.read = [held]() -> QCoro::Task<KeychainAccess::Result> {
        co_await pause(20);
        KeychainAccess::Result result;
        // Looked up after the pause, so a value stored during those 20 ms is seen by this read.
        result.status = held->value ? held->readStatus : KeychainAccess::Status::NotFound;
        if (result.status == KeychainAccess::Status::Ok)
            result.value = *held->value;
        co_return result;
    };
    vault.write = [held](QString value) -> QCoro::Task<KeychainAccess::Result> {
        co_await pause(20);
        held->value = value;
        ++held->writes;
        KeychainAccess::Result result;
        result.status = KeychainAccess::Status::Ok;
        co_return result;
    };
    return vault;
}

// Both calls run to their first suspension before either is awaited, which makes the two key
// lookups overlap. Awaiting the first before starting the second would let b find a finished key
// and test nothing. The list holds a's value first, then b's.
QCoro::Task<QList<QByteArray>> sealBoth(SodiumDataProtector *a, SodiumDataProtector *b)
{
    auto first = a->protect("from a");
    auto second = b->protect("from b");
    QList<QByteArray> sealed;
    sealed.append(co_await std::move(first));
    sealed.append(co_await std::move(second));
    co_return sealed;
}

// Gives an empty array for a missing or unreadable file as well as for an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QFile makes no folders, so callers create the store's folder first. The bytes are on disk on
// return, because the destructor closes the file.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Sets or unsets environment variables for one test and puts them back afterwards.
class EnvGuard {
public:
    // A null value unsets the variable, while an empty one sets it to nothing; folderRule() needs
    // both cases.
    void set(const char *name, const QString &value)
    {
        remember(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    ~EnvGuard()
    {
        for (auto it = saved_.begin(); it != saved_.end(); ++it) {
            if (it->has_value())
                qputenv(it.key().constData(), **it);
            else
                qunsetenv(it.key().constData());
        }
    }

private:
    void remember(const char *name)
    {
        // Only the first call for a name records it. With X unset, setting it to 1 and then 2 must
        // still end with X unset, not 1. The optional keeps unset apart from set but empty, which
        // qgetenv alone would not.
        if (!saved_.contains(name))
            saved_.insert(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                                : std::nullopt);
    }
    QMap<QByteArray, std::optional<QByteArray>> saved_;
};

} // namespace

class DeviceCredentialStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> temp;
    // Declared after temp, so at the end it is destroyed before its folder is removed.
    std::unique_ptr<FileDeviceCredentialStore> store;

    void write(const QString &name, const QString &value) { awaitResult(store->write(name, value)); }
    std::optional<QString> read(const QString &name) { return awaitResult(store->read(name)); }
    // A fresh store over the same folder: nothing cached.
    std::unique_ptr<FileDeviceCredentialStore> reopened(char keyFill = 'k')
    {
        // The default fill matches the one in init(), so the new store opens what the first one
        // sealed; another fill gives a key that does not fit.
        return std::make_unique<FileDeviceCredentialStore>(store->directory(),
                                                           std::make_shared<SodiumDataProtector>(
                                                               fixedKey(keyFill)));
    }
    QStringList memberNames()
    {
        const QByteArray json = readAll(store->filePath());
        QStringList names;
        // The names are taken from the text because QJsonObject sorts its keys and would hide the
        // order in the file. The colon must follow the closing quote directly, which holds for the
        // compact JSON the store writes but not for a member written as "other" : "x".
        QRegularExpression member(QStringLiteral("\"([^\"]+)\":"));
        for (auto it = member.globalMatch(QString::fromUtf8(json)); it.hasNext();)
            names.append(it.next().captured(1));
        return names;
    }

private Q_SLOTS:
    void init()
    {
        temp = std::make_unique<QTemporaryDir>();
        QVERIFY(temp->isValid());
        store = std::make_unique<FileDeviceCredentialStore>(temp->filePath("Corvane/VelboID"),
                                                            std::make_shared<SodiumDataProtector>(
                                                                fixedKey('k')));
    }

    void folderRule_data()
    {
        QTest::addColumn<QString>("localAppData"); // null: unset
        QTest::addColumn<QString>("appData");
        QTest::addColumn<QString>("expectedBase");
        QTest::newRow("local wins") << "/l"
                                    << "/r"
                                    << "/l";
        QTest::newRow("roaming without local") << QString() << "/r"
                                               << "/r";
        QTest::newRow("empty local counts as unset") << ""
                                                     << "/r"
                                                     << "/r";
        // The marker is replaced in the test itself: data functions run before init(), when this
        // test's temporary folder does not exist yet.
        QTest::newRow("user data folder without either") << QString() << QString() << "<xdg>";
    }
    void folderRule()
    {
        QFETCH(QString, localAppData);
        QFETCH(QString, appData);
        QFETCH(QString, expectedBase);
        // The destructor restores the variables even when a failed comparison leaves the test
        // early.
        EnvGuard env;
        env.set("LOCALAPPDATA", localAppData);
        env.set("APPDATA", appData);
        env.set("XDG_DATA_HOME", temp->filePath("xdg"));
        if (expectedBase == "<xdg>")
            expectedBase = temp->filePath("xdg");
        QCOMPARE(FileDeviceCredentialStore::defaultDirectory(), expectedBase + "/Corvane/VelboID");
    }

    void fileNames()
    {
        QCOMPARE(store->filePath(), temp->filePath("Corvane/VelboID/device_credentials.json"));
        // A lock only excludes programs that take it on the same file, so its name is part of what
        // programs sharing the credentials must agree on.
        QCOMPARE(store->lockFilePath(), store->filePath() + ".lock");
        QCOMPARE(store->tempFilePath(), store->filePath() + ".tmp");
    }

    void writeProducesBase64MemberWithoutClearText()
    {
        const QString secret = QStringLiteral(R"({"token":"at-VerySecret","id":"tok-1"})");
        write("app_token", secret);
        const QByteArray json = readAll(store->filePath());
        // The pattern allows one member and no spaces. It contains a parenthesis followed by a
        // quote, which would end a plain raw string, hence the re delimiter.
        const QRegularExpression shape(QStringLiteral(R"re(^\{"app_token":"([A-Za-z0-9+/]+=*)"\}$)re"));
        const auto match = shape.match(QString::fromUtf8(json));
        QVERIFY2(match.hasMatch(), json.constData());
        QVERIFY(!json.contains("at-VerySecret"));
        // Rules out a value that was merely encoded: base64 of the clear text would pass the
        // pattern and the check above.
        QVERIFY(!json.contains(secret.toUtf8().toBase64()));
        const QByteArray sealed = QByteArray::fromBase64(match.captured(1).toLatin1());
        QCOMPARE(sealed.at(0), SodiumDataProtector::kVersion);
        // The lock file stays after a write, while the temporary file must be gone.
        QVERIFY(QFileInfo::exists(store->lockFilePath()));
        QVERIFY(!QFileInfo::exists(store->tempFilePath()));
        QCOMPARE(awaitResult(reopened()->read("app_token")), secret);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("ascii") << "at-123";
        // The key emoji takes two UTF-16 units and four UTF-8 bytes, so a conversion that handles
        // only the basic plane would fail here.
        QTest::newRow("non-ASCII") << QStringLiteral("jeton-éàü-中文-🔑");
        // A stored empty value must come back as an empty string, not as the nullopt of a missing
        // entry.
        QTest::newRow("empty") << "";
        QTest::newRow("long") << QString(5000, QLatin1Char('x'));
    }
    void roundTrip()
    {
        QFETCH(QString, value);
        write("entry", value);
        QCOMPARE(read("entry"), value);
        QCOMPARE(awaitResult(reopened()->read("entry")), value);
        QCOMPARE(read("other"), std::nullopt);
    }

    void memberOrderIsKept()
    {
        QDir().mkpath(store->directory());
        const QString b = QString::fromLatin1(
            awaitResult(SodiumDataProtector(fixedKey('k')).protect("vb")).toBase64());
        const QString a = QString::fromLatin1(
            awaitResult(SodiumDataProtector(fixedKey('k')).protect("va")).toBase64());
        // The names are out of alphabetical order on purpose: a store that sorted its members
        // would put alpha first. Both values are sealed with the store's own key, so they can be
        // read further down.
        writeAll(store->filePath(), QStringLiteral(R"({"zeta":"%1", "alpha":"%2"})").arg(b, a).toUtf8());
        write("mid", "vm");
        QCOMPARE(memberNames(), QStringList({"zeta", "alpha", "mid"}));
        write("zeta", "vb2"); // replaced in place
        QCOMPARE(memberNames(), QStringList({"zeta", "alpha", "mid"}));
        QCOMPARE(read("zeta"), QStringLiteral("vb2"));
        QCOMPARE(read("alpha"), QStringLiteral("va"));
        awaitResult(store->remove("alpha"));
        QCOMPARE(memberNames(), QStringList({"zeta", "mid"}));
    }

    void malformedFileIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("afterWrite");
        QTest::newRow("array") << QByteArray(R"(["a","b"])") << QStringList({"app_token"});
        QTest::newRow("invalid JSON") << QByteArray("{\"a\":") << QStringList({"app_token"});
        QTest::newRow("empty file") << QByteArray() << QStringList({"app_token"});
        // Only members with string values survive a write. If the object o were kept,
        // memberNames() would list both o and its inner x.
        QTest::newRow("numeric member dropped")
            << QByteArray(R"({"n":12,"o":{"x":"y"},"keep":"AQ=="})") << QStringList({"keep", "app_token"});
    }
    void malformedFileIsReplaced()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, afterWrite);
        QDir().mkpath(store->directory());
        writeAll(store->filePath(), content);
        // A malformed file, or a member that is not a string, reads as a missing entry and does
        // not throw.
        QCOMPARE(read("a"), std::nullopt);
        QCOMPARE(read("n"), std::nullopt);
        write("app_token", "at-1");
        QCOMPARE(memberNames(), afterWrite);
        QCOMPARE(awaitResult(reopened()->read("app_token")), QStringLiteral("at-1"));
    }

    void deletingMissingEntryDoesNotRewrite()
    {
        QDir().mkpath(store->directory());
        // The spaces act as a marker: a rewrite would produce compact JSON, so unchanged bytes
        // show that nothing was written. Removing the last real entry leaves an empty object, not
        // a missing file.
        const QByteArray spaced = "{ \"other\" : \"AQ==\" }";
        writeAll(store->filePath(), spaced);
        awaitResult(store->remove("app_token"));
        QCOMPARE(readAll(store->filePath()), spaced);
        awaitResult(store->remove("other"));
        QCOMPARE(readAll(store->filePath()), QByteArray("{}"));
    }

    void staleTemporaryFileIsOverwritten()
    {
        QDir().mkpath(store->directory());
        // Such a file can remain when a program stops in the middle of a write; it must neither
        // block the next write nor leak into its result.
        writeAll(store->tempFilePath(), "half-written garbage");
        write("app_token", "at-1");
        QVERIFY(!QFileInfo::exists(store->tempFilePath()));
        QCOMPARE(memberNames(), QStringList({"app_token"}));
    }

    void lockHeldElsewhereFailsAtOnce()
    {
        write("app_token", "at-old");
        const QByteArray before = readAll(store->filePath());
        const QDateTime lockStamp = QFileInfo(store->lockFilePath()).lastModified();

        QProcess holder;
        // flock runs the shell only once it has the lock, so the line "held" proves that the lock
        // is taken before the store is tried. The shell then blocks on its input and keeps the
        // lock until the test sends a line.
        holder.start("flock", {"-n", store->lockFilePath(), "sh", "-c", "echo held; read line"});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

        // Writing and removing both change the file, so each must fail while another process has
        // the lock.
        for (bool isWrite : {true, false}) {
            QElapsedTimer timer;
            timer.start();
            try {
                if (isWrite)
                    write("app_token", "at-new");
                else
                    awaitResult(store->remove("app_token"));
                QFAIL("a held lock must fail the call");
            } catch (const DeviceCredentialError &e) {
                // The error text is in French; this is its word for lock.
                QVERIFY2(QString::fromUtf8(e.what()).contains("verrou"), e.what());
            }
            // The holder keeps the lock until told below: a call that waited for it would still
            // be waiting. The bound is a hang's, so that a loaded machine's slow call passes.
            QCOMPARE(holder.state(), QProcess::Running);
            QVERIFY2(timer.elapsed() < hang_guard::kLimitMs, qPrintable(QString::number(timer.elapsed())));
        }
        // The failed calls changed neither the entries nor the lock file's time. The read below
        // succeeds while the lock is still held, so reading does not need it.
        QCOMPARE(readAll(store->filePath()), before);
        QCOMPARE(QFileInfo(store->lockFilePath()).lastModified(), lockStamp);
        QCOMPARE(awaitResult(reopened()->read("app_token")), QStringLiteral("at-old"));

        holder.write("done\n");
        QVERIFY(holder.waitForFinished(10000));
        write("app_token", "at-new");
        QCOMPARE(awaitResult(reopened()->read("app_token")), QStringLiteral("at-new"));
    }

    // Only a missing or non-JSON file reads as empty under the lock; a file that cannot be
    // read fails the write, so other apps' entries are never lost to a read failure.
    void unreadableFileFailsTheWrite()
    {
        // A folder cannot be opened as a file even by root, whereas removed permissions would not
        // stop root.
        QDir().mkpath(store->filePath()); // a folder where the file should be
        QVERIFY_THROWS_EXCEPTION(DeviceCredentialError, write("app_token", "at-1"));
        QVERIFY(QFileInfo(store->filePath()).isDir());
        QCOMPARE(read("app_token"), std::nullopt);
    }

    void undecodableValueFailsTheRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // This value fails at decoding, before any key matters. The next row is valid base64 and
        // gets as far as the protector, which rejects it with code 5, where a wrong key gives code
        // 6.
        QTest::newRow("not base64") << QByteArray(R"({"app_token":"!!!"})") << "base64";
        QTest::newRow("unknown version")
            << QByteArray(R"({"app_token":"AgAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=="})")
            << "Sodium crypto_secretbox_open_easy a échoué (code 5)";
    }
    void undecodableValueFailsTheRead()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QDir().mkpath(store->directory());
        writeAll(store->filePath(), content);
        try {
            read("app_token");
            QFAIL("expected a failure");
        } catch (const DeviceCredentialError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
        }
    }

    void valueOfAnotherKeyFailsToOpen()
    {
        write("app_token", "at-1");
        try {
            // crypto_secretbox authenticates what it opens, so a wrong key gives an error and not
            // garbage. The temporary store lives to the end of the full expression, thus until the
            // read is done.
            awaitResult(reopened('z')->read("app_token"));
            QFAIL("expected a failure");
        } catch (const DeviceCredentialError &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Sodium crypto_secretbox_open_easy a échoué (code 6)"));
        }
    }

    // Two first uses at once (two protectors, as two programs would have) make one key
    // between them: each opens what the other sealed.
    void overlappingFirstUsesMakeOneKey()
    {
        // Two vaults over one HeldKey act like two programs over one keyring. Without the shared
        // lock both reads would answer NotFound after 20 ms and both sides would store a key:
        // writes would be 2, and the key stored first would be lost. With it, the second side
        // reads only after the first has stored its key, and writes stays 1.
        auto held = std::make_shared<HeldKey>();
        const QString lock = temp->filePath("Corvane/VelboID/device_credentials.key.lock");
        SodiumDataProtector a(SodiumDataProtector::sharedKeySource(slowVault(held), lock));
        SodiumDataProtector b(SodiumDataProtector::sharedKeySource(slowVault(held), lock));
        const auto sealed = awaitResult(sealBoth(&a, &b));
        QCOMPARE(held->writes, 1);
        QCOMPARE(awaitResult(b.unprotect(sealed.at(0))), QByteArray("from a"));
        QCOMPARE(awaitResult(a.unprotect(sealed.at(1))), QByteArray("from b"));
    }

    // A key that is there but not readable (failed, or not answered in time) is never replaced.
    void unreadableKeyIsNeverReplaced_data()
    {
        QTest::addColumn<KeychainAccess::Status>("status");
        QTest::newRow("failed") << KeychainAccess::Status::Failed;
        QTest::newRow("not answered") << KeychainAccess::Status::TimedOut;
    }
    void unreadableKeyIsNeverReplaced()
    {
        QFETCH(KeychainAccess::Status, status);
        auto held = std::make_shared<HeldKey>();
        // Only NotFound may lead to a new key. Replacing one that is merely unreadable for now
        // would make everything sealed with it impossible to open.
        held->value = QStringLiteral("a-key-we-cannot-read");
        held->readStatus = status;
        SodiumDataProtector protector(
            SodiumDataProtector::sharedKeySource(slowVault(held), temp->filePath("key.lock")));
        QVERIFY_THROWS_EXCEPTION(DeviceCredentialError, awaitResult(protector.protect("v")));
        QCOMPARE(held->writes, 0);
    }

    void protectorNeedsItsKeyToOpen()
    {
        // Sealing asks the source with create set, opening without it. This protector seals first
        // and keeps the key, so its later opening works although the source would refuse. The
        // second one has the same key bytes to offer but has never sealed, so its first opening
        // meets the refusal.
        SodiumDataProtector protector([](bool create) -> QCoro::Task<QByteArray> {
            if (!create)
                throw DeviceCredentialError("Sodium crypto_secretbox_open_easy a échoué (code 3)");
            co_return QByteArray(32, 'k');
        });
        SodiumDataProtector fresh([](bool create) -> QCoro::Task<QByteArray> {
            if (!create)
                throw DeviceCredentialError("Sodium crypto_secretbox_open_easy a échoué (code 3)");
            co_return QByteArray(32, 'k');
        });
        const QByteArray sealed = awaitResult(protector.protect("v"));
        QCOMPARE(awaitResult(protector.unprotect(sealed)), QByteArray("v")); // key kept
        QVERIFY_THROWS_EXCEPTION(DeviceCredentialError, awaitResult(fresh.unprotect(sealed)));
        // Two seals of one value differ (random nonce).
        QVERIFY(awaitResult(protector.protect("v")) != sealed);
        QByteArray tampered = sealed;
        // Flipping the lowest bit of the last byte leaves the length and the leading version byte
        // as they were, so only the authentication can notice it.
        tampered[tampered.size() - 1] = char(tampered.at(tampered.size() - 1) ^ 1);
        QVERIFY_THROWS_EXCEPTION(DeviceCredentialError, awaitResult(protector.unprotect(tampered)));
    }
};

RZ_TEST_CLASS(DeviceCredentialStoreTest)
#include "device_credential_store_test.moc"
