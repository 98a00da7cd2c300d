/*
 * Keeps named secrets in a JSON file, each value protected, then base64-encoded. A read looks the
 * entry up in the cached entries, decodes it and has the protector open it. A write or removal
 * takes the lock, drops the cache, loads the file afresh, changes one entry and saves the whole
 * list through a temporary file renamed over the old one. That order matters: entries other
 * programs added since the last load would be lost if the cache were reused.
 */
#include "platform_adapter/file_device_credential_store.h"

#include "kit/ordered_json.h"
#include "platform_adapter/data_protector.h"
#include "platform_adapter/device_credential_error.h"
#include "platform_adapter/exclusive_file_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QStringDecoder>

#ifdef _WIN32
#include <io.h>
#include <qt_windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw DeviceCredentialError(message.toStdString());
}

// A per-user folder in the temporary folder. On a shared temporary folder it must be ours
// alone: created 0700, and refused when it is a link or someone else's.
QString privateTempDirectory()
{
#ifdef _WIN32
    return QDir::tempPath(); // already per user
#else
    // The user id in the name gives each user a separate folder.
    const QString path = QDir::tempPath() + QStringLiteral("/corvane-%1").arg(uint(::getuid()));
    const QByteArray native = QFile::encodeName(path);
    // An existing folder is acceptable here, since the checks below decide whether it may be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // lstat looks at a link itself rather than its target. The mask refuses any group or other
    // access: 0755 & 077 leaves 055, while 0700 leaves 0.
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()
        || (info.st_mode & 077) != 0)
        return {};
    return path;
#endif
}

// The member names of a well-formed JSON object text, in the order they appear (QJsonObject
// sorts them, but the file's order must be kept when it is written back).
QStringList orderedTopLevelKeys(const QByteArray &json)
{
    // Walks the text once, tracking nesting. For {"b":"x","a":[1,2]} it returns b, a: "x" follows
    // a key and the comma inside the array is at depth 2. The text must already have parsed as
    // valid JSON.
    QStringList keys;
    int depth = 0;
    bool expectKey = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '"') {
            // Strings are skipped whole, so braces and commas inside them do not disturb the
            // depth.
            const qsizetype start = i++;
            while (i < json.size() && json.at(i) != '"') {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the string.
                if (json.at(i) == '\\')
                    ++i;
                ++i;
            }
            if (depth == 1 && expectKey) {
                // The JSON parser decodes the escapes, so the key matches the one QJsonObject
                // holds. The brackets supply the array root it expects.
                const QByteArray token = "[" + json.mid(start, i - start + 1) + "]";
                keys.append(QJsonDocument::fromJson(token).array().at(0).toString());
                expectKey = false;
            }
        } else if (c == '{' || c == '[') {
            ++depth;
            if (depth == 1 && c == '{')
                expectKey = true;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return keys;
}

// Malformed text or a root that is not an object gives an empty list, not an error. Members whose
// value is not a string are left out.
FileDeviceCredentialStore::Entries parseEntries(const QByteArray &bytes)
{
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    const auto object = doc.object();
    FileDeviceCredentialStore::Entries entries;
    for (const QString &key : orderedTopLevelKeys(bytes)) {
        const auto value = object.value(key);
        if (!value.isString())
            continue;
        // A name repeated in the text is listed once, at its first position, with the one value
        // the parsed object holds for it.
        const bool seen = std::any_of(entries.begin(), entries.end(),
                                      [&](const auto &e) { return e.first == key; });
        if (!seen)
            entries.emplace_back(key, value.toString());
    }
    return entries;
}

// Both paths lie in the same folder, so the rename replaces the target in one step and a reader
// finds either the old file or the new one.
void replaceFile(const QString &from, const QString &to)
{
#ifdef _WIN32
    if (!MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                     reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail(
            QStringLiteral("remplacement de %1 impossible : code %2").arg(to).arg(qulonglong(GetLastError())));
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fail(QStringLiteral("remplacement de %1 impossible : %2")
                 .arg(to, QString::fromLocal8Bit(std::strerror(errno))));
#endif
}

} // namespace

// The environment variables are consulted on every platform and come first. An empty result means
// no usable folder was found: reads then find no entries, and writes fail in ensureDirectory().
QString FileDeviceCredentialStore::defaultDirectory()
{
    QString base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty())
        base = qEnvironmentVariable("APPDATA");
#ifndef _WIN32
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
    if (base.isEmpty())
        base = privateTempDirectory();
    if (base.isEmpty())
        return {};
    return QDir::toNativeSeparators(QDir(base).filePath(QStringLiteral("Corvane/VelboID")));
}

FileDeviceCredentialStore::FileDeviceCredentialStore(QString directory,
                                                     std::shared_ptr<DataProtector> protector)
    : directory_(std::move(directory)), protector_(std::move(protector))
{}

QString FileDeviceCredentialStore::filePath() const
{
    return QDir::toNativeSeparators(QDir(directory_).filePath(QStringLiteral("device_credentials.json")));
}

void FileDeviceCredentialStore::ensureDirectory() const
{
    if (directory_.isEmpty())
        fail(QStringLiteral("aucun dossier sur pour le fichier des identifiants"));
    if (!QDir().mkpath(directory_))
        fail(QStringLiteral("creation du dossier %1 impossible").arg(directory_));
}

// Answers from the cache once it is filled, so plain reads do not notice later changes by other
// programs until write() or remove() resets it.
FileDeviceCredentialStore::Entries FileDeviceCredentialStore::load(bool strict)
{
    if (cache_)
        return *cache_;
    QFile file(filePath());
    // The empty folder is tested as well because filePath() would then name a file in the current
    // directory. A missing file is a normal empty store, even for a strict load.
    if (directory_.isEmpty() || !file.exists()) {
        cache_ = Entries{};
        return *cache_;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (strict)
            fail(QStringLiteral("lecture de %1 impossible : %2").arg(filePath(), file.errorString()));
        return {}; // not cached: the next read tries the file again
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got, so the error state is what tells a cut-short read from a
    // complete file.
    if (file.error() != QFileDevice::NoError) {
        if (strict)
            fail(QStringLiteral("lecture de %1 impossible : %2").arg(filePath(), file.errorString()));
        return {};
    }
    cache_ = parseEntries(bytes);
    return *cache_;
}

// Must be called with the lock held: the temporary file has a fixed name, which two writers would
// otherwise share.
void FileDeviceCredentialStore::save(const Entries &entries)
{
    cache_ = entries;
    ensureDirectory();
    auto object = kit::OrderedJson::object();
    for (const auto &[name, value] : entries)
        object.insert(name, value);
    const QByteArray bytes = object.toJson();

    QFile temp(tempFilePath());
    if (!temp.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("ecriture de %1 impossible : %2").arg(tempFilePath(), temp.errorString()));
    // Owner-only access is requested before any content goes in; on Unix the rename carries the
    // mode over to the final file.
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // flush() only hands Qt's buffer to the system. The sync below pushes it to disk before the
    // rename, so the new name does not come to stand for data still unwritten.
    if (temp.write(bytes) != bytes.size() || !temp.flush())
        fail(QStringLiteral("ecriture de %1 impossible : %2").arg(tempFilePath(), temp.errorString()));
#ifdef _WIN32
    FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(temp.handle())));
#else
    if (::fsync(temp.handle()) != 0)
        fail(QStringLiteral("ecriture de %1 impossible : %2")
                 .arg(tempFilePath(), QString::fromLocal8Bit(std::strerror(errno))));
#endif
    // Closed before the move, which Windows can refuse for an open file.
    temp.close();
    replaceFile(tempFilePath(), filePath());
}

QCoro::Task<std::optional<QString>> FileDeviceCredentialStore::read(QString name)
{
    // A non-strict load, so a file that cannot be read looks like a missing entry.
    const Entries entries = load(false);
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const auto &e) { return e.first == name; });
    if (it == entries.end())
        co_return std::nullopt;
    // Decoding stops at the first invalid character. Characters outside Latin-1 have become "?",
    // which is not base64 either, so they are rejected too.
    const auto sealed = QByteArray::fromBase64Encoding(it->second.toLatin1(),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!sealed)
        fail(QStringLiteral("valeur de %1 illisible (base64)").arg(name));
    const QByteArray plain = co_await protector_->unprotect(*sealed);
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes. Decoding happens on conversion to QString, so hasError() is meaningful only after
    // that line.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(plain);
    if (utf8.hasError())
        fail(QStringLiteral("valeur de %1 illisible (UTF-8)").arg(name));
    co_return text;
}

// The arguments are taken by value so that they survive the suspension while the protector works.
QCoro::Task<> FileDeviceCredentialStore::write(QString name, QString value)
{
    // Protection may wait on the secret storage: it is done before the lock is taken, so the
    // lock is never held across a wait.
    const QByteArray sealed = co_await protector_->protect(value.toUtf8());
    const QString encoded = QString::fromLatin1(sealed.toBase64());
    ensureDirectory();
    // Held until the coroutine ends, save included. The lock has its own file because the data
    // file is replaced by each save, and a lock on it would stay with the old one.
    ExclusiveFileLock lock(lockFilePath());
    cache_.reset();
    // Strict, so an unreadable file stops the write instead of passing for an empty one. A
    // replaced entry keeps its place in the file; a new one goes last.
    Entries entries = load(true);
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto &e) { return e.first == name; });
    if (it != entries.end())
        it->second = encoded;
    else
        entries.emplace_back(name, encoded);
    save(entries);
}

QCoro::Task<> FileDeviceCredentialStore::remove(QString name)
{
    ensureDirectory();
    ExclusiveFileLock lock(lockFilePath());
    cache_.reset();
    Entries entries = load(true);
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto &e) { return e.first == name; });
    // Nothing to remove: the file is not rewritten, and leaving the scope frees the lock.
    if (it == entries.end())
        co_return;
    entries.erase(it);
    save(entries);
}

std::shared_ptr<DeviceCredentialStore> createDeviceCredentialStore()
{
    return std::make_shared<FileDeviceCredentialStore>(FileDeviceCredentialStore::defaultDirectory(),
                                                       DataProtector::createDefault());
}
