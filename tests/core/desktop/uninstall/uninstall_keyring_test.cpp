// The clean-up with its real surroundings: keyring, application folders and the shared
// credential file (run under scripts/with-keyring.sh).
#include "core/auth/secure_token_storage.h"
#include "core/desktop/uninstall/desktop_uninstall_cleanup_service.h"
#include "kit/preferences/settings_preferences.h"
#include "platform_adapter/device_credential_store.h"
#include "platform_adapter/platform_secure_store.h"
#include "support/test_group.h"

#include "support/task_outcome.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The tests write to the real keyring of the session they run in, so the tokens stored by one step
// are what the later steps read back.
class UninstallKeyringTest : public QObject {
    Q_OBJECT

    QTemporaryDir temp;

private Q_SLOTS:
    // The environment and the two application names must be set before a standard path is asked
    // for: the support folder is built from them, and the clean-up deletes that folder.
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        qputenv("XDG_DATA_HOME", temp.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", temp.filePath("config").toUtf8());
        qputenv("LOCALAPPDATA", temp.filePath("local").toUtf8());
        QCoreApplication::setOrganizationName("Corvane");
        QCoreApplication::setApplicationName("RezadAzed");
    }

    void cleanupRemovesOwnThingsAndKeepsSharedFile()
    {
        // What a session leaves behind.
        SecureTokenStorage session(nullptr, createDeviceCredentialStore());
        awaitResult(session.writeAccessToken("eyJhbGciOiJSUzI1NiJ9.e30.c2ln"));
        awaitResult(session.writeAppToken("at-shared"));
        awaitResult(session.enqueueAppTokenRevocation("tok-owed"));
        const QString support = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        // This stops the test before the clean-up runs if the folder about to be deleted is not
        // the one inside the temporary directory.
        QCOMPARE(support, temp.filePath("data/Corvane/RezadAzed"));
        QVERIFY(QDir().mkpath(support));
        QFile db(support + "/mail_cache.sqlite");
        QVERIFY(db.open(QIODevice::WriteOnly));
        db.close();
        {
            // The block destroys this object first, so the clean-up meets stored preferences and
            // no live object holding them.
            kit::SettingsPreferences preferences;
            preferences.setText("mail.pane.json", "{}");
        }

        // The second run starts with everything already gone and must still end well. It logs the
        // token message again but not the folder message, and an expected message that never comes
        // fails the test.
        for (int run = 0; run < 2; ++run) {
            QTest::ignoreMessage(QtInfoMsg, "tokens effaces");
            if (run == 0)
                QTest::ignoreMessage(QtInfoMsg, qPrintable("repertoire support supprime: " + support));
            awaitResult(DesktopUninstallCleanupService::run());
        }

        QVERIFY(!QFileInfo::exists(support));
        QVERIFY(kit::SettingsPreferences().keys().isEmpty());
        PlatformSecureStore keyring;
        QCOMPARE(awaitResult(keyring.read(SecureTokenStorage::kAccessTokenKey)), std::nullopt);
        QCOMPARE(awaitResult(keyring.read(SecureTokenStorage::kAppTokenKey)), std::nullopt);
        // The owed revocation outlives the clean-up, unlike the two tokens above.
        QVERIFY(awaitResult(keyring.read(SecureTokenStorage::kPendingRevocationsKey)).has_value());
        // The suite's other apps still find the shared app token.
        QCOMPARE(awaitResult(createDeviceCredentialStore()->read("app_token")),
                 QStringLiteral(R"({"token":"at-shared"})"));
    }
};

RZ_TEST_CLASS(UninstallKeyringTest)
#include "uninstall_keyring_test.moc"
