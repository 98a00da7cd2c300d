// Runs against the real secret service: a private D-Bus session with an unlocked
// gnome-keyring (scripts/with-keyring.sh).
#include "core/auth/secure_token_storage.h"
#include "platform_adapter/data_protector.h"
#include "platform_adapter/device_credential_store.h"
#include "platform_adapter/file_device_credential_store.h"
#include "platform_adapter/platform_secure_store.h"
#include "support/test_group.h"

#include "support/task_outcome.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns what the two reads saw, with "-" for a missing entry. In queue order that is "1" then
// "2"; a first read that overtook its write could give "-", and one that came after both writes
// would give "2". The tasks start when called, so the order of the calls is the order of the
// queue, not that of the awaits.
QCoro::Task<QStringList> interleaved(PlatformSecureStore *a, PlatformSecureStore *b)
{
    // Started together, without waiting in between: the gate keeps them in this order
    // even though they go through two store objects.
    auto w1 = a->write("order", "1");
    auto r1 = b->read("order");
    auto w2 = b->write("order", "2");
    auto r2 = a->read("order");
    co_await std::move(w1);
    const auto first = co_await std::move(r1);
    co_await std::move(w2);
    const auto second = co_await std::move(r2);
    co_return QStringList{first.value_or("-"), second.value_or("-")};
}

} // namespace

class KeyringTest : public QObject {
    Q_OBJECT

    QTemporaryDir temp;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        // Has to be set before any store is created, because the default folder is taken from this
        // variable first. It keeps the shared file of these tests out of the user's own data.
        qputenv("LOCALAPPDATA", temp.path().toUtf8());
    }

    void platformStoreRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("token") << "eyJhbGciOiJSUzI1NiJ9.e30.c2ln";
        QTest::newRow("non-ASCII") << QStringLiteral("clé-é-中文");
        QTest::newRow("JSON list") << R"(["tok-1","tok-2"])";
    }
    void platformStoreRoundTrip()
    {
        QFETCH(QString, value);
        PlatformSecureStore store;
        awaitResult(store.write("mail.test_entry", value));
        QCOMPARE(awaitResult(store.read("mail.test_entry")), value);
        // A second store object has no memory of the write, so this value must come from the
        // keyring.
        QCOMPARE(awaitResult(PlatformSecureStore().read("mail.test_entry")), value);
        // Leaves the keyring without the entry, so the next row starts from the same state.
        awaitResult(store.remove("mail.test_entry"));
        QCOMPARE(awaitResult(store.read("mail.test_entry")), std::nullopt);
        awaitResult(store.remove("mail.test_entry")); // a missing entry is not an error
    }

    void gateKeepsQueueOrderAcrossStores()
    {
        PlatformSecureStore a;
        PlatformSecureStore b;
        // Each store reads what the other one wrote, so a queue kept per object would not
        // guarantee this result.
        QCOMPARE(awaitResult(interleaved(&a, &b)), QStringList({"1", "2"}));
    }

    void protectorKeyLivesInTheKeyring()
    {
        // Takes the key from the keyring, not from a fixed source. If each protector made a key of
        // its own, the last check would fail, since a sealed value opens only with the key that
        // sealed it.
        const auto protector = DataProtector::createDefault();
        const QByteArray sealed = awaitResult(protector->protect("secret"));
        QVERIFY(!sealed.contains("secret"));
        QCOMPARE(awaitResult(protector->unprotect(sealed)), QByteArray("secret"));
        // A new protector (a new process, say) finds the same key.
        QCOMPARE(awaitResult(DataProtector::createDefault()->unprotect(sealed)), QByteArray("secret"));
    }

    void tokenStorageWithSharedFile()
    {
        const auto device = createDeviceCredentialStore();
        auto storage = std::make_unique<SecureTokenStorage>(nullptr, device);
        // The access token is written first, yet the file is expected to begin with app_token: the
        // access token goes to the keyring, and only the app token and its id to the shared file.
        awaitResult(storage->writeAccessToken("eyJhbGciOiJSUzI1NiJ9.e30.c2ln"));
        awaitResult(storage->writeAppToken("at-ÉLAN-42"));
        awaitResult(storage->writeAppTokenId("tok-42"));

        const QString file = temp.filePath("Corvane/VelboID/device_credentials.json");
        QVERIFY(QFileInfo::exists(file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray json = f.readAll();
        QVERIFY(json.startsWith("{\"app_token\":\""));
        // Standard base64 has no hyphen, so this text cannot turn up by chance inside a sealed
        // value.
        QVERIFY(!json.contains("at-"));

        // A fresh process: the values come back from the keyring and the shared file.
        storage = std::make_unique<SecureTokenStorage>(nullptr, createDeviceCredentialStore());
        QCOMPARE(awaitResult(storage->readAccessToken()), QStringLiteral("eyJhbGciOiJSUzI1NiJ9.e30.c2ln"));
        QCOMPARE(awaitResult(storage->readAppToken()), QStringLiteral("at-ÉLAN-42"));
        QCOMPARE(awaitResult(storage->readAppTokenId()), QStringLiteral("tok-42"));

        // Must empty both places. The new storage made next shows that the values are gone for
        // good and not just from memory, and the last check asks the shared file's store directly.
        awaitResult(storage->clear());
        storage = std::make_unique<SecureTokenStorage>(nullptr, createDeviceCredentialStore());
        QCOMPARE(awaitResult(storage->readAccessToken()), std::nullopt);
        QCOMPARE(awaitResult(storage->readAppToken()), std::nullopt);
        QCOMPARE(awaitResult(createDeviceCredentialStore()->read("app_token")), std::nullopt);
    }
};

RZ_TEST_CLASS(KeyringTest)
#include "keyring_test.moc"
