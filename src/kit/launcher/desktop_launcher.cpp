/*
 * Hands addresses to the desktop, after making sure on non-macOS Unix systems that something
 * handles an unusual scheme. openUrl asks hasSchemeHandler, which tries xdg-mime first and falls
 * back to declaredInXdgFiles. That search works from the folder lists it is given: associations in
 * the mimeapps.list files come first, then the types the .desktop files declare themselves. Folder
 * order matters throughout, because removals gathered from earlier lists hide entries found later.
 */
#include "kit/launcher/desktop_launcher.h"

#include <QCoroProcess>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace kit {

namespace {

bool needsHandlerCheck(const QUrl &url)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString scheme = url.scheme().toLower();
    // Web and file addresses skip the check and go straight to the desktop services.
    return scheme != QLatin1String("http") && scheme != QLatin1String("https")
           && scheme != QLatin1String("file");
#else
    Q_UNUSED(url);
    return false;
#endif
}

// Splits a colon-separated variable into folders, keeping their order. Unset and empty both take
// the fallback, and empty entries are dropped.
QStringList envDirs(const char *name, const QString &fallback)
{
    QStringList dirs;
    const QString value = qEnvironmentVariable(name);
    for (const QString &d : (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs.append(d);
    return dirs;
}

QString envDir(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// The desktop-file ids listed for `mime` in the given section of a mimeapps.list.
QStringList listedIn(const QString &file, const QString &section, const QString &mime)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList ids;
    QString current;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2);
            continue;
        }
        // Keys count only inside the wanted section, since the same MIME type can appear under
        // both added and removed associations.
        if (current != section)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" or with nothing before it. For
        // "x-scheme-handler/foo=a.desktop;b.desktop;" the ids are a.desktop and b.desktop.
        if (eq <= 0 || line.left(eq).trimmed() != mime)
            continue;
        for (const QString &id : line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            ids.append(id.trimmed());
    }
    return ids;
}

// The MimeType list of a .desktop file's [Desktop Entry], or nothing for a hidden entry.
QStringList desktopMimeTypes(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList types;
    bool inEntry = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as desktop actions, end the entry, so their keys are ignored.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        // Returns at once, dropping any types already read, so the order of the two keys does not
        // matter.
        if (line == QLatin1String("Hidden=true"))
            return {};
        if (line.startsWith(QLatin1String("MimeType=")))
            types = line.mid(9).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return types;
}

// Where a desktop-file id ("vendor-app.desktop") lives, if anywhere.
bool desktopFileExists(const QString &id, const QStringList &applicationDirs)
{
    for (const QString &dir : applicationDirs) {
        if (QFileInfo::exists(dir + QLatin1Char('/') + id))
            return true;
        // "vendor-app.desktop" may live at "vendor/app.desktop".
        QString nested = id;
        // Tries each dash in turn as the folder separator, one per candidate: "a-b-c.desktop"
        // gives "a/b-c.desktop", then "a-b/c.desktop".
        for (qsizetype i = nested.indexOf(QLatin1Char('-')); i >= 0;
             i = nested.indexOf(QLatin1Char('-'), i + 1)) {
            QString candidate = nested;
            candidate[i] = QLatin1Char('/');
            if (QFileInfo::exists(dir + QLatin1Char('/') + candidate))
                return true;
        }
    }
    return false;
}

} // namespace

bool DesktopLauncher::declaredInXdgFiles(const QString &scheme, const QStringList &configDirs,
                                         const QStringList &dataDirs)
{
    // Desktop files declare URL schemes as pseudo MIME types, so "foo" is looked up as
    // "x-scheme-handler/foo".
    const QString mime = QStringLiteral("x-scheme-handler/") + scheme.toLower();
    QStringList applicationDirs;
    for (const QString &d : dataDirs)
        applicationDirs.append(d + QStringLiteral("/applications"));

    // The configuration folders come before the application folders, so a user's removal is known
    // before the data folders' lists are read.
    QStringList lists;
    for (const QString &d : configDirs)
        lists.append(d + QStringLiteral("/mimeapps.list"));
    for (const QString &d : applicationDirs)
        lists.append(d + QStringLiteral("/mimeapps.list"));
    QStringList removed;
    for (const QString &list : lists) {
        // Collected before this list's own associations are looked at, so a removal also cancels
        // an entry in the same file. It does not reach back to lists already searched.
        removed += listedIn(list, QStringLiteral("Removed Associations"), mime);
        for (const QString &section :
             {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")})
            for (const QString &id : listedIn(list, section, mime))
                if (!removed.contains(id) && desktopFileExists(id, applicationDirs))
                    return true;
    }

    // No list named an installed handler, so look for an application that declares the type itself
    // and was not removed.
    for (const QString &dir : applicationDirs) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The id is the path below the applications folder with dashes for slashes:
            // "vendor/app.desktop" becomes "vendor-app.desktop", the form the removed list uses.
            const QString id = QDir(dir).relativeFilePath(file).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (!removed.contains(id) && desktopMimeTypes(file).contains(mime))
                return true;
        }
    }
    return false;
}

// The scheme is taken by value so that the coroutine still owns it after being suspended.
QCoro::Task<bool> DesktopLauncher::hasSchemeHandler(QString scheme)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty()) {
        QProcess process;
        process.setProgram(xdgMime);
        process.setArguments({QStringLiteral("query"), QStringLiteral("default"),
                              QStringLiteral("x-scheme-handler/") + scheme.toLower()});
        process.start(QIODevice::ReadOnly);
        // Waits at most five seconds without blocking the event loop. If time runs out, the
        // QProcess destructor kills the program.
        const bool finished = co_await qCoro(process).waitForFinished(std::chrono::seconds(5));
        // A clean exit with no output means no default is set, so the output must be checked too.
        // Any other outcome falls through to the files instead of answering false.
        if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
            && !process.readAllStandardOutput().trimmed().isEmpty())
            co_return true;
    }
    const QString home = QDir::homePath();
    // The user's own folder goes ahead of the system ones, giving it precedence in the search.
    const QStringList configDirs = QStringList{envDir("XDG_CONFIG_HOME", home + QStringLiteral("/.config"))}
                                   + envDirs("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    const QStringList dataDirs = QStringList{envDir("XDG_DATA_HOME", home + QStringLiteral("/.local/share"))}
                                 + envDirs("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    co_return declaredInXdgFiles(scheme, configDirs, dataDirs);
}

QCoro::Task<bool> DesktopLauncher::openUrl(QUrl url, LaunchMode mode)
{
    Q_UNUSED(mode); // the desktop services always hand the address to another application
    // An address without a scheme, such as a relative path, names no handler to look for.
    if (!url.isValid() || url.scheme().isEmpty())
        co_return false;
    if (needsHandlerCheck(url)) {
        // (Awaited in its own statement: g++ 12 leaks an awaited temporary inside && or ?:.)
        const bool handled = co_await hasSchemeHandler(url.scheme());
        if (!handled)
            co_return false;
    }
    co_return QDesktopServices::openUrl(url);
}

} // namespace kit
