/*
 * Runs the uninstall clean-up as three steps in sequence: stored tokens, support folder,
 * preferences. The steps reach the system through the functions in Environment, so a caller can
 * substitute its own. Each step catches and logs its own exceptions, so a failure does not keep
 * the next one from running. The recursive delete happens after the path has passed
 * isDeletableSupportDirectory().
 */
#include "core/desktop/uninstall/desktop_uninstall_cleanup_service.h"

#include "core/auth/secure_token_storage.h"
#include "kit/exception_text.h"
#include "kit/preferences/settings_preferences.h"
#include "platform_adapter/secure_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcUninstall, "uninstall")

namespace {

// Opened only now, after the support folder is gone: where the preferences file lived inside
// it, there is nothing left to clear and nothing is written back.
void clearLocalPreferences()
{
    kit::SettingsPreferences preferences;
    preferences.clear();
    // Keys still listed after clear() mean the removal did not take effect; the exception turns
    // that into the warning logged by clearPreferences().
    if (!preferences.keys().isEmpty())
        throw std::runtime_error("ecriture de " + preferences.filePath().toStdString() + " impossible");
}

} // namespace

bool DesktopUninstallCleanupService::isUninstallInvocation(const QStringList &args)
{
    return args.contains(kFlag, Qt::CaseSensitive);
}

DesktopUninstallCleanupService::Environment DesktopUninstallCleanupService::defaultEnvironment()
{
    Environment environment;
    environment.secureStore = [] { return std::shared_ptr<SecureStore>(); };
    environment.supportDirectory = [] {
        return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    };
    environment.ownFolderNames = [] {
        QStringList names;
        // Unset names are left out. With both unset the list is empty, and the guard then refuses
        // to delete anything.
        for (const QString &name : {QCoreApplication::organizationName(), QCoreApplication::applicationName()})
            if (!name.isEmpty())
                names.append(name);
        return names;
    };
    environment.clearPreferences = clearLocalPreferences;
    return environment;
}

QCoro::Task<> DesktopUninstallCleanupService::run()
{
    // Named first: g++ 12 destroys an aggregate made inside a co_await expression twice.
    const Environment environment = defaultEnvironment();
    co_await run(environment);
}

// The environment is taken by value, so the coroutine frame keeps its own copy and the functions
// stay valid across suspensions.
QCoro::Task<> DesktopUninstallCleanupService::run(Environment environment)
{
    co_await wipeSecrets(environment);
    deleteSupportDirectory(environment);
    clearPreferences(environment);
}

QCoro::Task<> DesktopUninstallCleanupService::wipeSecrets(Environment environment)
{
    try {
        // A storage of its own, without the device credential store: the shared app token
        // belongs to the suite's other apps as well and stays.
        SecureTokenStorage storage(environment.secureStore ? environment.secureStore() : nullptr);
        co_await storage.clear();
        qCInfo(lcUninstall).noquote() << QStringLiteral("tokens effaces");
    } catch (...) {
        qCWarning(lcUninstall).noquote()
            << QStringLiteral("effacement tokens echoue (best-effort): ") + kit::currentExceptionText();
    }
}

bool DesktopUninstallCleanupService::isDeletableSupportDirectory(const QString &path,
                                                                 const QStringList &ownFolderNames)
{
    if (path.isEmpty() || ownFolderNames.isEmpty())
        return false;
    // Cleaning resolves "." and ".." before the parts are counted, so "/a/b/c/../../rezadazed" is
    // judged as "/a/rezadazed". Lower case makes the comparisons below ignore letter case.
    const QString normalised = QDir::cleanPath(QDir::fromNativeSeparators(path)).toLower();
    QStringList parts = normalised.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The root ("/", "c:/" or "//server") is one part of its own.
    if (normalised.startsWith(QLatin1Char('/')))
        parts.prepend(QStringLiteral("/"));
    // "/home/ana/.local/share/RezadAzed/App" gives 7 parts with the root and goes on to the name
    // check; "/home/rezadazed" gives 3 and is refused.
    if (parts.size() < 4 || !normalised.contains(QLatin1String("rezadazed")))
        return false;
    // Leaves at least one part in front of the own names and keeps the start of the tail from
    // going negative. Four parts are already certain, so this matters from four names on.
    if (parts.size() < ownFolderNames.size() + 1)
        return false;
    const QStringList tail = parts.mid(parts.size() - ownFolderNames.size());
    // Whole parts are compared in order: with the names RezadAzed and App, the path must end in
    // "rezadazed/app", and "my-rezadazed/app" is refused.
    for (int i = 0; i < ownFolderNames.size(); ++i)
        if (tail.at(i) != ownFolderNames.at(i).toLower())
            return false;
    return true;
}

void DesktopUninstallCleanupService::deleteSupportDirectory(const Environment &environment)
{
    try {
        // An empty function throws std::bad_function_call, which ends in the warning below like
        // any other failure.
        const QString path = environment.supportDirectory();
        const QStringList ownNames = environment.ownFolderNames ? environment.ownFolderNames()
                                                                : QStringList{};
        if (!isDeletableSupportDirectory(path, ownNames)) {
            qCWarning(lcUninstall).noquote()
                << QStringLiteral("repertoire support inattendu, ignore: ") + path;
            return;
        }
        QDir dir(path);
        // A folder that is already gone counts as done, so a second run passes quietly.
        if (!dir.exists())
            return;
        // removeRecursively() goes on past entries it cannot remove and returns false at the end,
        // so part of the folder may be gone when this throws.
        if (!dir.removeRecursively())
            throw std::runtime_error("suppression incomplete de " + path.toStdString());
        qCInfo(lcUninstall).noquote() << QStringLiteral("repertoire support supprime: ") + path;
    } catch (...) {
        qCWarning(lcUninstall).noquote()
            << QStringLiteral("suppression support echouee (best-effort): ") + kit::currentExceptionText();
    }
}

void DesktopUninstallCleanupService::clearPreferences(const Environment &environment)
{
    try {
        environment.clearPreferences();
    } catch (...) {
        qCWarning(lcUninstall).noquote()
            << QStringLiteral("purge des preferences echouee (best-effort): ") + kit::currentExceptionText();
    }
}
