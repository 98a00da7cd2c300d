/*
 * Runs the uninstall cleanup on an in-memory secure store and a temporary folder tree, then checks
 * what is gone and what is left. The service reaches its surroundings through the callbacks of an
 * Environment, so a test can replace one of them to make a step fail or to change the folder
 * names. Two static decisions, whether the arguments ask for an uninstall and whether a folder may
 * be deleted, are tested apart on plain values. The expected log lines are part of the checks: Qt
 * Test fails when an announced message does not arrive, so they are registered before the run.
 */
#include "core/auth/secure_token_storage.h"
#include "core/desktop/uninstall/desktop_uninstall_cleanup_service.h"
#include "platform_adapter/in_memory_secure_store.h"
#include "support/test_group.h"

#include "support/task_outcome.h"

#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

class DesktopUninstallCleanupServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> temp;
    std::shared_ptr<InMemorySecureStore> store;
    QString support;
    // A counter and not a flag, so a second run can be seen to clear the preferences again.
    int preferenceClears = 0;

    // The callbacks capture this and read the members when they are called, so the fixture has to
    // outlive the run. Tests take the result as a copy and overwrite single callbacks.
    DesktopUninstallCleanupService::Environment environment()
    {
        DesktopUninstallCleanupService::Environment env;
        env.secureStore = [this] { return std::static_pointer_cast<SecureStore>(store); };
        env.supportDirectory = [this] { return support; };
        env.ownFolderNames = [] { return QStringList{"Corvane", "RezadAzed"}; };
        env.clearPreferences = [this] { ++preferenceClears; };
        return env;
    }

    // The subfolder with a file in it means that removal has to be recursive. Both files are
    // closed when the function returns, which matters on Windows, where an open file can block
    // deletion.
    void makeSupportFolder()
    {
        QVERIFY(QDir().mkpath(support + "/attachments"));
        QFile db(support + "/mail_cache.sqlite");
        QVERIFY(db.open(QIODevice::WriteOnly));
        QFile nested(support + "/attachments/a.bin");
        QVERIFY(nested.open(QIODevice::WriteOnly));
    }

private Q_SLOTS:
    void init()
    {
        // Replacing the old QTemporaryDir deletes its folder, so nothing carries over from the
        // previous test or row.
        temp = std::make_unique<QTemporaryDir>();
        store = std::make_shared<InMemorySecureStore>();
        // The path ends in the two own folder names, as the deletion guard expects. mkpath has not
        // run yet, so the folder exists only in tests that call makeSupportFolder().
        support = temp->filePath("share/Corvane/RezadAzed");
        preferenceClears = 0;
    }

    // The flag has to equal one whole argument, letter case included, at whatever position, even
    // the first. Near misses must start the application normally, since a match leads to deletion.
    void invocation_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("uninstall");
        QTest::newRow("flag alone") << QStringList{"--uninstall-cleanup"} << true;
        QTest::newRow("among others") << QStringList{"rezadazed", "-v", "--uninstall-cleanup"} << true;
        QTest::newRow("with a value") << QStringList{"rezadazed", "--uninstall-cleanup=1"} << false;
        QTest::newRow("other case") << QStringList{"rezadazed", "--Uninstall-Cleanup"} << false;
        QTest::newRow("longer word") << QStringList{"rezadazed", "--uninstall-cleanups"} << false;
        QTest::newRow("inside an argument") << QStringList{"rezadazed", "x --uninstall-cleanup"} << false;
        QTest::newRow("none") << QStringList{"rezadazed"} << false;
    }
    void invocation()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, uninstall);
        QCOMPARE(DesktopUninstallCleanupService::isUninstallInvocation(args), uninstall);
    }

    // A path may be deleted only when it ends in the application's own folder and lies deep
    // enough. Letter case and a trailing separator make no difference.
    void folderGuard_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("deletable");
        QTest::newRow("linux data folder") << "/home/u/.local/share/Corvane/RezadAzed" << true;
#ifdef Q_OS_WIN
        // Backslashes separate folders only on Windows, so these rows would mean something else on
        // other systems.
        QTest::newRow("windows local folder") << "C:\\Users\\u\\AppData\\Local\\Corvane\\RezadAzed" << true;
        QTest::newRow("drive root") << "C:\\" << false;
        QTest::newRow("three parts") << "C:\\Corvane\\RezadAzed" << false;
#endif
        QTest::newRow("other letter case") << "/home/u/.local/share/CORVANE/rezadazed" << true;
        QTest::newRow("trailing separator") << "/home/u/.local/share/Corvane/RezadAzed/" << true;
        QTest::newRow("root") << "/" << false;
        // The root counts as a part, so this path has three and is refused, while
        // /share/Corvane/RezadAzed has four and passes. The drive letter counts the same way in
        // C:\Corvane\RezadAzed.
        QTest::newRow("two levels") << "/Corvane/RezadAzed" << false;
        QTest::newRow("three levels (four parts)") << "/share/Corvane/RezadAzed" << true;
        QTest::newRow("no rezadazed") << "/home/u/.local/share/Corvane/Other" << false;
        // The name appears only as a user's home folder. Ending in Corvane is not enough, as that
        // folder may hold other applications.
        QTest::newRow("rezadazed elsewhere") << "/home/rezadazed/.local/share/Corvane" << false;
        // The text contains the right folder, but the path leads to its parent, so a plain search
        // for the name would delete too much.
        QTest::newRow("dot-dot out of the folder") << "/home/u/.local/share/Corvane/RezadAzed/.." << false;
        // The own names are there, but the last folder is cache, and the last one is what would be
        // deleted.
        QTest::newRow("rezadazed only as a parent") << "/home/u/RezadAzed/Corvane/RezadAzed/cache" << false;
        QTest::newRow("empty") << "" << false;
    }
    void folderGuard()
    {
        QFETCH(QString, path);
        QFETCH(bool, deletable);
        QCOMPARE(DesktopUninstallCleanupService::isDeletableSupportDirectory(path, {"Corvane", "RezadAzed"}),
                 deletable);
    }

    void runRemovesWhatTheApplicationLeft()
    {
        for (const QString &key : {SecureTokenStorage::kAccessTokenKey, SecureTokenStorage::kRefreshTokenKey,
                                   SecureTokenStorage::kAppTokenKey, SecureTokenStorage::kAppTokenIdKey,
                                   SecureTokenStorage::kWorkspaceIdKey})
            store->set(key, "v");
        // This entry has to survive the run: the comparison below expects its key to be the only
        // one left, so clearing the whole store would fail here.
        store->set(SecureTokenStorage::kPendingRevocationsKey, R"(["tok-1"])");
        makeSupportFolder();

        QTest::ignoreMessage(QtInfoMsg, "tokens effaces");
        QTest::ignoreMessage(QtInfoMsg, qPrintable("repertoire support supprime: " + support));
        awaitResult(DesktopUninstallCleanupService::run(environment()));

        QCOMPARE(store->values().keys(), QStringList({SecureTokenStorage::kPendingRevocationsKey}));
        QVERIFY(!QFileInfo::exists(support));
        // Only the last folder goes; its parent stays even though it is now empty.
        QVERIFY(QFileInfo::exists(temp->filePath("share/Corvane")));
        QCOMPARE(preferenceClears, 1);

        // A second run finds nothing left and still succeeds; a missing folder is not logged.
        QTest::ignoreMessage(QtInfoMsg, "tokens effaces");
        awaitResult(DesktopUninstallCleanupService::run(environment()));
        QCOMPARE(preferenceClears, 2);
    }

    void eachStepIsBestEffort()
    {
        makeSupportFolder();
        auto env = environment();
        // The factory itself throws, so the token step fails before it has a store. The return
        // type is spelled out because a lambda without a return statement would be deduced as void
        // and would not fit the callback.
        env.secureStore = []() -> std::shared_ptr<SecureStore> {
            throw std::runtime_error("secret service unavailable");
        };
        env.clearPreferences = [] { throw std::runtime_error("preferences locked"); };
        QTest::ignoreMessage(QtWarningMsg,
                             "effacement tokens echoue (best-effort): secret service unavailable");
        QTest::ignoreMessage(QtInfoMsg, qPrintable("repertoire support supprime: " + support));
        QTest::ignoreMessage(QtWarningMsg, "purge des preferences echouee (best-effort): preferences locked");
        // The first and last steps fail, yet the run completes without throwing and the folder
        // between them is removed. Each exception's text ends up in its own warning.
        awaitResult(DesktopUninstallCleanupService::run(env));
        QVERIFY(!QFileInfo::exists(support));
    }

    void unexpectedFolderIsLeftAlone_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QStringList>("ownNames");
        QTest::newRow("not our folder") << "share/Corvane/Other" << QStringList{"Corvane", "RezadAzed"};
        // The path is the normal one, but with no names to compare against nothing proves that the
        // folder is ours, so it is kept.
        QTest::newRow("no application name") << "share/Corvane/RezadAzed" << QStringList{};
    }
    void unexpectedFolderIsLeftAlone()
    {
        QFETCH(QString, relative);
        QFETCH(QStringList, ownNames);
        // Set before makeSupportFolder(), which creates its files under whatever path support
        // holds at that moment.
        support = temp->filePath(relative);
        makeSupportFolder();
        auto env = environment();
        env.ownFolderNames = [ownNames] { return ownNames; };
        QTest::ignoreMessage(QtInfoMsg, "tokens effaces");
        QTest::ignoreMessage(QtWarningMsg, qPrintable("repertoire support inattendu, ignore: " + support));
        awaitResult(DesktopUninstallCleanupService::run(env));
        // A refused folder keeps its contents and costs only a warning; the token and preference
        // steps still run.
        QVERIFY(QFileInfo::exists(support + "/mail_cache.sqlite"));
        QCOMPARE(preferenceClears, 1);
    }
};

RZ_TEST_CLASS(DesktopUninstallCleanupServiceTest)
#include "desktop_uninstall_cleanup_service_test.moc"
