#include "kit/safe_save.h"

#include "kit/server_writes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <QCoroTimer>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace kit {

namespace {

std::optional<QString> &saveFolderOverride()
{
    static std::optional<QString> folder;
    return folder;
}

// Which targets are being written. A waiting save looks again every few milliseconds:
// waking it from a signal emitted by the finishing save would resume it inside that emit,
// where the signal's awaiter can be destroyed under its own handler.
QHash<QString, int> &busyTargets()
{
    static QHash<QString, int> busy;
    return busy;
}

constexpr int kLockPollMs = 10;

QString lockKey(const QString &target)
{
    const QString path = QFileInfo(target).absoluteFilePath();
#ifdef Q_OS_WIN
    return path.toLower();
#else
    return path;
#endif
}

std::filesystem::path nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Replaces `target` in one step (rename over it), as the platforms allow.
void replaceWith(const QString &temp, const QString &target)
{
    std::error_code error;
    std::filesystem::rename(nativePath(temp), nativePath(target), error);
    if (error)
        throw std::runtime_error("could not move the saved file into place: " + error.message());
}

} // namespace

QString safeFileName(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return QStringLiteral("sans-nom");
    QString out = name;
    for (QChar &c : out) {
        if (c == u'/' || c == u'\\' || c.isNull() || c.category() == QChar::Other_Control)
            c = u'_';
    }
    return cappedFileName(out);
}

QString cappedFileName(const QString &name, int maxBytes)
{
    if (name.toUtf8().size() <= maxBytes)
        return name;
    // An extension is what names the file's kind; a long "extension" is part of the name.
    constexpr qsizetype kMaxExtension = 16;
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool hasExtension = dot > 0 && name.size() - dot <= kMaxExtension;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    const QString stem = hasExtension ? name.left(dot) : name;
    const qsizetype room = maxBytes - extension.toUtf8().size();
    // Cut at a grapheme boundary, so that neither a surrogate pair nor a letter and its accent
    // are split.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, stem);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        bytes += QStringView(stem).mid(kept, next - kept).toUtf8().size();
        if (bytes > room)
            break;
        kept = next;
    }
    return stem.left(kept) + extension;
}

QString safePathIn(const QString &folder, const QString &name)
{
    const QString base = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(base + u'/' + safeFileName(name));
    // With separators gone the name cannot climb out; checked all the same, as the cost of
    // being wrong is a file written anywhere.
    if (QFileInfo(path).dir().absolutePath() != QDir(base).absolutePath())
        return base + QStringLiteral("/sans-nom");
    return path;
}

std::optional<QString> userSaveFolder()
{
    if (saveFolderOverride())
        return saveFolderOverride();
    for (const auto location : {QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty())
            return folder;
    }
    return std::nullopt;
}

void setUserSaveFolderOverride(std::optional<QString> folder)
{
    saveFolderOverride() = std::move(folder);
}

QCoro::Task<> saveReplacing(QString target, std::function<QCoro::Task<>(QString tempPath)> write)
{
    QHash<QString, int> &busy = busyTargets();
    const QString key = lockKey(target);
    while (busy.contains(key)) {
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(kLockPollMs);
        co_await Carried<void>(&pause);
    }
    busy.insert(key, 1);
    QString temp;
    try {
        const QFileInfo info(target);
        if (!QDir().mkpath(info.absolutePath()))
            throw std::runtime_error("could not create the folder to save into");
        {
            QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName().left(100)
                                + QStringLiteral(".XXXXXX.part"));
            file.setAutoRemove(false);
            if (!file.open())
                throw std::runtime_error("could not create a temporary file beside the target");
            temp = file.fileName();
        }
        co_await write(temp);
        if (!QFileInfo::exists(temp))
            throw std::runtime_error("nothing was written");
        replaceWith(temp, target);
    } catch (...) {
        if (!temp.isEmpty())
            QFile::remove(temp);
        busy.remove(key);
        throw;
    }
    busy.remove(key);
}

} // namespace kit
