/*
 * Keeps each session value in a memory slot backed by the protected store, and mirrors the app
 * token in a device-wide entry. Writes go to memory first and then to the store, with a second
 * attempt if needed, so a failing store costs persistence but not the running session. Reads
 * answer from memory when they can; otherwise they ask the store and keep the result unless the
 * slot's generation moved meanwhile. Once cleared_ is set, session reads stop consulting the
 * stores until the next write. The list of owed revocations has no slot and is read from the store
 * whenever it is needed.
 */
#include "core/auth/secure_token_storage.h"

#include "core/auth/error_type_name.h"
#include "kit/ordered_json.h"
#include "platform_adapter/device_credential_store.h"
#include "platform_adapter/platform_secure_store.h"
#include "platform_adapter/secure_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

// Log lines name keys and error types only: a token's value never reaches a log.
Q_LOGGING_CATEGORY(lcSecureStorage, "RezadAzedSecureStorage")

// QCoro moves from a non-const lvalue given to co_return: cached values are returned as
// copies (std::optional<QString>(member)), never by naming the member.

bool estJwtHs512(const std::optional<QString> &token)
{
    if (!token || token->isEmpty())
        return false;
    const auto parts = token->split(QLatin1Char('.'));
    // A JWT has dot-separated parts, so a token without a dot is opaque and never matches.
    if (parts.size() < 2)
        return false;
    QByteArray header = parts.first().toLatin1();
    if (parts.first().size() != header.size())
        return false;
    // JWT parts leave out base64 padding, so it is put back: an 18-character header gets two '='.
    while (header.size() % 4 != 0)
        header.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(header, QByteArray::Base64UrlEncoding
                                                                    | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        return false;
    // A plain text search, so the header's member order and spacing do not matter; no signature is
    // verified here.
    return text.contains(QLatin1String("HS512"));
}

// After this store_ is never null and is used unchecked, whereas deviceStore_ may stay null and is
// tested before use.
SecureTokenStorage::SecureTokenStorage(std::shared_ptr<SecureStore> store,
                                       std::shared_ptr<DeviceCredentialStore> deviceStore)
    : store_(store ? std::move(store) : std::make_shared<PlatformSecureStore>()),
      deviceStore_(std::move(deviceStore))
{}

SecureTokenStorage::~SecureTokenStorage() = default;

// The slot is held by reference across the awaits, so this object must outlive the task; the key
// is taken by value and lives in the coroutine frame.
QCoro::Task<std::optional<QString>> SecureTokenStorage::readCached(Slot &slot, QString key)
{
    if (slot.value || cleared_)
        co_return std::optional<QString>(slot.value);
    // Taken before the await so that a change during the read shows: if the slot goes from
    // generation 3 to 4 while the store answers, that answer is dropped and the slot's current
    // value is returned.
    const auto generation = slot.generation;
    auto value = co_await store_->read(key);
    if (slot.generation != generation)
        co_return std::optional<QString>(
            slot.value); // written or cleared meanwhile: memory is newer than the store
    // Slots are told apart by address because they share this function. Dropping an access token
    // leaves cleared_ alone, so the refresh token can still be read from the store.
    if (&slot == &access_ && estJwtHs512(value)) {
        co_await store_->remove(key);
        co_return std::nullopt;
    }
    if (&slot == &refresh_ && estJwtHs512(value)) {
        co_await store_->remove(key);
        // Without a usable refresh token nothing stored can be trusted to renew the session.
        cleared_ = true;
        co_return std::nullopt;
    }
    // An absent value is not remembered as an answer: the next read asks the store again. An empty
    // string does count as a value.
    slot.value = value;
    co_return value;
}

QCoro::Task<std::optional<QString>> SecureTokenStorage::readAccessToken()
{
    return readCached(access_, kAccessTokenKey);
}

QCoro::Task<std::optional<QString>> SecureTokenStorage::readRefreshToken()
{
    return readCached(refresh_, kRefreshTokenKey);
}

QCoro::Task<std::optional<QString>> SecureTokenStorage::readWorkspaceId()
{
    return readCached(workspace_, kWorkspaceIdKey);
}

// Memory changes before the first await, so readers see the new value while the store is still
// writing. writeBestEffort must start after set(), since it records the generation this write
// produced.
QCoro::Task<> SecureTokenStorage::writeValue(Slot &slot, QString key, QString value)
{
    slot.set(value);
    // Reopens the store to reads of every slot, not only the one written.
    cleared_ = false;
    co_await writeBestEffort(key, value, &slot);
}

QCoro::Task<> SecureTokenStorage::writeAccessToken(QString token)
{
    return writeValue(access_, kAccessTokenKey, std::move(token));
}

QCoro::Task<> SecureTokenStorage::writeRefreshToken(QString token)
{
    return writeValue(refresh_, kRefreshTokenKey, std::move(token));
}

QCoro::Task<> SecureTokenStorage::writeWorkspaceId(QString id)
{
    return writeValue(workspace_, kWorkspaceIdKey, std::move(id));
}

// The slot must be filled first because writeShared builds the entry from memory. If clear() runs
// during the first step, the slot is empty again and nothing is published.
QCoro::Task<> SecureTokenStorage::writeAppToken(QString token)
{
    co_await writeValue(appToken_, kAppTokenKey, std::move(token));
    co_await writeShared();
}

// Publishes the entry again so that it carries the id; with no app token in memory, only this
// application's own store is written.
QCoro::Task<> SecureTokenStorage::writeAppTokenId(QString id)
{
    co_await writeValue(appTokenId_, kAppTokenIdKey, std::move(id));
    co_await writeShared();
}

// Store failures do not reach the caller. An exception is logged and counts as a failed attempt; a
// read-back that differs counts too, without a log line of its own.
QCoro::Task<> SecureTokenStorage::writeBestEffort(QString key, QString value, const Slot *slot)
{
    const quint64 generation = slot ? slot->generation : 0;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // Cleared or written again since: the store's entry is no longer this write's to make
        // (written again, a sign-out's removal would be undone).
        if (attempt > 1 && slot && slot->generation != generation)
            co_return;
        try {
            co_await store_->write(key, value);
            // The read-back also reveals an overlapping write: if B replaces A before this read, A
            // does not match, and the second pass stops at the generation check instead of
            // overwriting B.
            const auto readBack = co_await store_->read(key);
            if (readBack == value)
                co_return;
        } catch (...) {
            qCWarning(lcSecureStorage).noquote() << QStringLiteral("Ecriture %1 echouee (tentative %2) : %3")
                                                        .arg(key)
                                                        .arg(attempt)
                                                        .arg(currentErrorTypeName());
        }
    }
    qCWarning(lcSecureStorage).noquote()
        << key
               + QStringLiteral(" NON PERSISTE apres nouvelle tentative : la session tiendra "
                                "jusqu a la fermeture de l application.");
}

QCoro::Task<> SecureTokenStorage::writeShared()
{
    // An entry needs a token, because readShared ignores one without it.
    if (!deviceStore_ || !appToken_.value || appToken_.value->isEmpty())
        co_return;
    try {
        auto entry = kit::OrderedJson::object();
        entry.insert(QStringLiteral("token"), *appToken_.value);
        // An unknown id is left out rather than written empty, and readShared then reports it as
        // absent.
        if (appTokenId_.value && !appTokenId_.value->isEmpty())
            entry.insert(QStringLiteral("id"), *appTokenId_.value);
        const QString text = QString::fromUtf8(entry.toJson());
        co_await deviceStore_->write(kSharedAppTokenName, text);
    } catch (...) {
        qCWarning(lcSecureStorage).noquote()
            << QStringLiteral("Ecriture App Token PARTAGE echouee : ") + currentErrorTypeName();
    }
}

// An unusable entry, from a failed read to a token that is not text, comes back as absent, so the
// callers fall back to this application's own store.
QCoro::Task<std::optional<SecureTokenStorage::SharedPair>> SecureTokenStorage::readShared()
{
    if (!deviceStore_)
        co_return std::nullopt;
    std::optional<QString> raw;
    try {
        raw = co_await deviceStore_->read(kSharedAppTokenName);
    } catch (...) {
        qCWarning(lcSecureStorage).noquote()
            << QStringLiteral("Lecture App Token PARTAGE echouee : ") + currentErrorTypeName();
        co_return std::nullopt;
    }
    if (!raw || raw->isEmpty())
        co_return std::nullopt;
    QJsonParseError parseError;
    const auto doc = QJsonDocument::fromJson(raw->toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(lcSecureStorage).noquote()
            << QStringLiteral("Lecture App Token PARTAGE echouee : QJsonParseError");
        co_return std::nullopt;
    }
    if (!doc.isObject())
        co_return std::nullopt;
    const auto object = doc.object();
    const auto token = object.value(QStringLiteral("token"));
    if (!token.isString())
        co_return std::nullopt;
    SharedPair pair{token.toString(), std::nullopt};
    const auto id = object.value(QStringLiteral("id"));
    // An id of another type is dropped without giving up the token.
    if (id.isString())
        pair.id = id.toString();
    co_return pair;
}

// Looks in memory, then in the shared entry, then in the application's own store. The slot is
// filled directly instead of through set(): moving the generation on a read would make an
// overlapping write give up its second attempt.
QCoro::Task<std::optional<QString>> SecureTokenStorage::readAppToken()
{
    if (appToken_.value || cleared_)
        co_return std::optional<QString>(appToken_.value);
    const auto generation = appToken_.generation;
    const auto pair = co_await readShared();
    if (appToken_.generation != generation)
        co_return std::optional<QString>(appToken_.value);
    if (pair) {
        // The device-wide entry wins over this application's own.
        appToken_.value = pair->token;
        // The id comes from the same entry, but one already in memory is kept.
        if (!appTokenId_.value)
            appTokenId_.value = pair->id;
        co_return pair->token;
    }
    co_return co_await readCached(appToken_, kAppTokenKey);
}

QCoro::Task<std::optional<QString>> SecureTokenStorage::readAppTokenId()
{
    if (appTokenId_.value || cleared_)
        co_return std::optional<QString>(appTokenId_.value);
    const auto generation = appTokenId_.generation;
    const auto pair = co_await readShared();
    if (appTokenId_.generation != generation)
        co_return std::optional<QString>(appTokenId_.value);
    // A shared entry without an id answers that there is none; the own store is not asked, since
    // the id there may belong to another token.
    if (pair) {
        appTokenId_.value = pair->id;
        if (!appToken_.value)
            appToken_.value = pair->token;
        co_return pair->id;
    }
    co_return co_await readCached(appTokenId_, kAppTokenIdKey);
}

QCoro::Task<QStringList> SecureTokenStorage::readPendingAppTokenRevocations()
{
    std::optional<QString> raw;
    try {
        raw = co_await store_->read(kPendingRevocationsKey);
    } catch (...) {
        co_return QStringList{};
    }
    if (!raw || raw->isEmpty())
        co_return QStringList{};
    QJsonParseError parseError;
    const auto doc = QJsonDocument::fromJson(raw->toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isArray())
        co_return QStringList{};
    QStringList ids;
    // Elements that are not text, or are empty, are skipped: ["a", 7, ""] yields only "a".
    for (const auto &element : doc.array())
        if (element.isString() && !element.toString().isEmpty())
            ids.append(element.toString());
    co_return ids;
}

QCoro::Task<> SecureTokenStorage::enqueueAppTokenRevocation(QString id)
{
    if (id.isEmpty())
        co_return;
    auto ids = co_await readPendingAppTokenRevocations();
    // An id already queued keeps its place and nothing is written.
    if (ids.contains(id))
        co_return;
    ids.append(id);
    // Trimming after the append keeps the newest id: a full list of 50 grows to 51 and loses its
    // oldest.
    while (ids.size() > kMaxPendingRevocations)
        ids.removeFirst();
    co_await writePendingRevocations(ids);
}

QCoro::Task<> SecureTokenStorage::removePendingAppTokenRevocation(QString id)
{
    auto ids = co_await readPendingAppTokenRevocations();
    const auto index = ids.indexOf(id);
    if (index < 0)
        co_return;
    ids.removeAt(index);
    co_await writePendingRevocations(ids);
}

QCoro::Task<> SecureTokenStorage::writePendingRevocations(QStringList ids)
{
    try {
        // An empty list is stored as no entry at all, which the read also takes as empty.
        if (ids.isEmpty()) {
            co_await store_->remove(kPendingRevocationsKey);
        } else {
            const QString text = QString::fromUtf8(
                QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
            co_await store_->write(kPendingRevocationsKey, text);
        }
    } catch (...) {
        // The list is a courtesy to the server: losing an update only delays a revocation.
    }
}

QCoro::Task<> SecureTokenStorage::clear()
{
    // Memory goes first, with no await in between: moving each generation makes suspended reads
    // drop what they fetched and stops pending second write attempts.
    for (Slot *slot : {&access_, &refresh_, &appToken_, &appTokenId_, &workspace_})
        slot->set(std::nullopt);
    // Keeps new reads away from entries still waiting to be removed below.
    cleared_ = true;
    for (const QString &key :
         {kAccessTokenKey, kRefreshTokenKey, kAppTokenKey, kAppTokenIdKey, kWorkspaceIdKey})
        co_await store_->remove(key);
    if (!deviceStore_)
        co_return;
    try {
        co_await deviceStore_->remove(kSharedAppTokenName);
    } catch (...) {
        qCWarning(lcSecureStorage).noquote()
            << QStringLiteral("Purge App Token PARTAGE echouee : ") + currentErrorTypeName();
    }
}
