// Started with "--uninstall-cleanup" by the uninstaller: removes what the application left
// for this user (stored secrets, application-support folder, local preferences). Each step
// is best effort; the device-wide credential file shared with the suite's apps stays.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>

class SecureStore;

Q_DECLARE_LOGGING_CATEGORY(lcUninstall)

class DesktopUninstallCleanupService {
public:
    static inline const QString kFlag = QStringLiteral("--uninstall-cleanup");

    // What the clean-up acts on; the defaults are the real ones.
    struct Environment {
        // The protected store to wipe; null gives the operating system's.
        std::function<std::shared_ptr<SecureStore>()> secureStore;
        // The application-support folder.
        std::function<QString()> supportDirectory;
        // The folder names the support folder must end with (organisation, application).
        std::function<QStringList()> ownFolderNames;
        // Removes every key of the local preferences; throws on failure.
        std::function<void()> clearPreferences;
    };

    // True when one argument is exactly the flag.
    static bool isUninstallInvocation(const QStringList &args);

    // Runs the three steps in order; never fails.
    static QCoro::Task<> run();
    static QCoro::Task<> run(Environment environment);

    static Environment defaultEnvironment();

    // The guard in front of the recursive delete: at least four path parts (the root counts
    // as one), "rezadazed" in the path in any letter case, and the path ends with the
    // application's own folder names.
    static bool isDeletableSupportDirectory(const QString &path, const QStringList &ownFolderNames);

private:
    static QCoro::Task<> wipeSecrets(Environment environment);
    static void deleteSupportDirectory(const Environment &environment);
    static void clearPreferences(const Environment &environment);
};
