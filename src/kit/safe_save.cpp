#include "kit/safe_save.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <QCoroSignal>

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

// Which targets are being written; a waiting save wakes on every release and looks again.
class TargetLocks : public QObject {
    Q_OBJECT
public:
    static TargetLocks &instance()
    {
        static TargetLocks locks;
        return locks;
    }
    QHash<QString, int> busy;

Q_SIGNALS:
    void released();
};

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
    return out;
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
    TargetLocks &locks = TargetLocks::instance();
    const QString key = lockKey(target);
    while (locks.busy.contains(key))
        co_await qCoro(&locks, &TargetLocks::released);
    locks.busy.insert(key, 1);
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
        locks.busy.remove(key);
        Q_EMIT locks.released();
        throw;
    }
    locks.busy.remove(key);
    Q_EMIT locks.released();
}

} // namespace kit

#include "safe_save.moc"
