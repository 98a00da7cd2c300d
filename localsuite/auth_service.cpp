/*
 * Checks passwords and issues, resolves and revokes access, refresh and app tokens. The database
 * keeps only SHA-256 hashes of the tokens, so each lookup by token hashes the presented text
 * first. Issuing follows one path: random text, an optional line in the issued-tokens file, then
 * the row. authenticate() goes the other way and turns a bearer header into the user, workspace
 * and token id of the request. Revocations live in the tables, while the token lifetime, the
 * expiry mark and the other switches live in memory and return to their defaults through
 * resetSwitches().
 */
#include "auth_service.h"

#include "dates.h"
#include "http_error.h"
#include "local_suite_server.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace localsuite {

namespace {

QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Draws four bytes at a time from the system generator and cuts the surplus: for 6 bytes it takes
// two words, drops 2 of the 8 bytes and returns 8 characters. The argument counts random bytes,
// not characters; 24 bytes give 32 characters.
QString randomText(int bytes)
{
    QByteArray raw;
    while (raw.size() < bytes) {
        const quint32 word = QRandomGenerator::system()->generate();
        raw.append(reinterpret_cast<const char *>(&word), sizeof word);
    }
    raw.truncate(bytes);
    // Base64url without padding uses [A-Za-z0-9_-]: no dots, safe in any id.
    return QString::fromLatin1(base64Url(raw));
}

// Leaves out the salt and the password hash, so they do not travel beyond this service.
AuthService::User userOf(const QVariantMap &row)
{
    return AuthService::User{row.value(QStringLiteral("id")).toString(),
                             row.value(QStringLiteral("email")).toString(),
                             row.value(QStringLiteral("workspace_id")).toString(),
                             row.value(QStringLiteral("display_name")).toString(),
                             row.value(QStringLiteral("mfa")).toBool()};
}

} // namespace

AuthService::AuthService(LocalSuiteServer &server)
    : server_(server), accessTtlSeconds_(server.options().accessTtlSeconds)
{
    Database &db = server_.db();
    db.addTable(
        QStringLiteral("users"),
        QStringLiteral(
            "id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE COLLATE NOCASE, "
            "password_salt TEXT NOT NULL, password_hash TEXT NOT NULL, "
            "workspace_id TEXT NOT NULL, display_name TEXT NOT NULL, mfa INTEGER NOT NULL DEFAULT 0"));
    // seq records the order of issue, which lets expireAccessTokens() end all tokens so far with a
    // single number.
    db.addTable(QStringLiteral("access_tokens"),
                QStringLiteral("jti TEXT PRIMARY KEY, seq INTEGER NOT NULL, user_id TEXT NOT NULL, "
                               "token_hash TEXT NOT NULL UNIQUE, expires_at INTEGER NOT NULL, revoked "
                               "INTEGER NOT NULL DEFAULT 0"));
    db.addTable(
        QStringLiteral("refresh_tokens"),
        QStringLiteral(
            "token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, revoked INTEGER NOT NULL DEFAULT 0"));
    db.addTable(
        QStringLiteral("app_tokens"),
        QStringLiteral(
            "id TEXT PRIMARY KEY, user_id TEXT NOT NULL, token_hash TEXT NOT NULL UNIQUE, "
            "device_name TEXT NOT NULL, created_at TEXT NOT NULL, revoked INTEGER NOT NULL DEFAULT 0"));

    // The seeder captures this, so the service has to live as long as seeding can happen. Every
    // seed name other than "empty" creates the three users: two share ws-1, one of them with a
    // second factor, and the third is alone in ws-2.
    server_.addSeeder([this](const QString &seed) {
        if (seed == QLatin1String("empty"))
            return;
        // Ids fixed by hand so that every seed names the same users.
        const QString password = QString::fromLatin1(kDemoPassword);
        createUser(QStringLiteral("demo@example.test"), password, QStringLiteral("ws-1"),
                   QStringLiteral("Demo User"));
        createUser(QStringLiteral("mfa@example.test"), password, QStringLiteral("ws-1"),
                   QStringLiteral("Mfa User"), true);
        createUser(QStringLiteral("other@example.test"), password, QStringLiteral("ws-2"),
                   QStringLiteral("Other User"));
    });
}

// The same input gives the same 64 hex characters, which is what lets a token hash serve as a
// lookup key. Passwords get their salt from the caller.
QString AuthService::hash(const QString &secret)
{
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The address is stored as given, while lookups trim theirs, so pass it without surrounding
// blanks. A second user with the same address violates the UNIQUE rule.
QString AuthService::createUser(const QString &email, const QString &password, const QString &workspaceId,
                                const QString &displayName, bool mfa)
{
    const QString id = server_.mintId(QStringLiteral("u"));
    const QString salt = randomText(12);
    server_.db().exec(QStringLiteral(
                          "INSERT INTO users (id, email, password_salt, password_hash, workspace_id, "
                          "display_name, mfa) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {id, email, salt, hash(salt + password), workspaceId, displayName, mfa ? 1 : 0});
    return id;
}

std::optional<AuthService::User> AuthService::userById(const QString &id) const
{
    const auto row = server_.db().one(QStringLiteral("SELECT * FROM users WHERE id = ?"), {id});
    if (!row)
        return std::nullopt;
    return userOf(*row);
}

std::optional<AuthService::User> AuthService::userByEmail(const QString &email) const
{
    const auto row = server_.db().one(QStringLiteral("SELECT * FROM users WHERE email = ?"),
                                      {email.trimmed()});
    if (!row)
        return std::nullopt;
    return userOf(*row);
}

// An unknown address and a wrong password both return nullopt, so the caller cannot tell them
// apart. The salt goes in front of the password exactly as in createUser; changing one side alone
// would lock out every stored user. Second factor and policy are left to the caller.
std::optional<AuthService::User> AuthService::checkPassword(const QString &email,
                                                            const QString &password) const
{
    const auto row = server_.db().one(QStringLiteral("SELECT * FROM users WHERE email = ?"),
                                      {email.trimmed()});
    if (!row)
        return std::nullopt;
    const QString salt = row->value(QStringLiteral("password_salt")).toString();
    if (hash(salt + password) != row->value(QStringLiteral("password_hash")).toString())
        return std::nullopt;
    return userOf(*row);
}

// The issuing methods call this before they insert the row, so when the file cannot be opened the
// exception leaves no stored token behind. Append mode keeps earlier lines, and Latin-1 is enough
// because the tokens are plain ASCII.
void AuthService::noteIssued(const QString &token)
{
    const QString path = server_.options().issuedTokensFile;
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw std::runtime_error("localsuite: cannot write the issued tokens file");
    file.write(token.toLatin1() + '\n');
}

QString AuthService::issueAccessToken(const QString &userId)
{
    const auto user = userById(userId);
    if (!user)
        throw std::runtime_error("localsuite: no such user");
    const qint64 seq = server_.db().nextValue(QStringLiteral("access-token"));
    const QString jti = QStringLiteral("jti-%1-%2").arg(seq).arg(randomText(6));
    const qint64 issuedAt = server_.now().toSecsSinceEpoch();
    // Both times are whole seconds: with a lifetime of 900, a token issued at 1000 expires at
    // 1900.
    const qint64 expiresAt = issuedAt + accessTtlSeconds_;
    // Key order is fixed for readability; the client reads the header only to reject HS512.
    const QByteArray header = R"({"alg":"RS256","typ":"JWT","kid":"localsuite"})";
    // Written by hand to keep the members in their usual order (QJsonObject sorts them).
    const auto text = [](const QString &s) {
        // Lets QJsonDocument do the quoting and escaping by wrapping the text in an array: for a
        // it produces ["a"], mid(1) drops the opening bracket and chopped(1) the closing one,
        // which leaves "a".
        return QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    };
    const QByteArray payload = "{\"sub\":" + text(user->id) + ",\"workspace_id\":" + text(user->workspaceId)
                               + ",\"iat\":" + QByteArray::number(issuedAt)
                               + ",\"exp\":" + QByteArray::number(expiresAt) + ",\"jti\":" + text(jti) + "}";
    // Has the three dot-separated parts of a JWT. authenticate() looks up the hash of the whole
    // text, so changing a character in any part finds no row.
    const QString token = QString::fromLatin1(base64Url(header) + '.' + base64Url(payload) + '.')
                          + randomText(32); // the signature is random: tokens are known by their jti
    noteIssued(token);
    server_.db().exec(QStringLiteral("INSERT INTO access_tokens (jti, seq, user_id, token_hash, expires_at) "
                                     "VALUES (?, ?, ?, ?, ?)"),
                      {jti, seq, userId, hash(token), expiresAt});
    return token;
}

// There is no expiry column for these tokens; one stays usable until it is revoked.
QString AuthService::issueRefreshToken(const QString &userId)
{
    const QString token = QStringLiteral("rt-") + randomText(24);
    noteIssued(token);
    server_.db().exec(QStringLiteral("INSERT INTO refresh_tokens (token_hash, user_id) VALUES (?, ?)"),
                      {hash(token), userId});
    return token;
}

// The returned struct carries the clear text, while the row gets only its hash.
AuthService::AppToken AuthService::issueAppToken(const QString &userId, const QString &deviceName)
{
    AppToken t{server_.mintId(QStringLiteral("tok")), QStringLiteral("at-") + randomText(24), deviceName,
               server_.now()};
    noteIssued(t.token);
    server_.db().exec(QStringLiteral(
                          "INSERT INTO app_tokens (id, user_id, token_hash, device_name, created_at) "
                          "VALUES (?, ?, ?, ?, ?)"),
                      {t.id, userId, hash(t.token), deviceName, instantText(t.createdAt)});
    return t;
}

std::optional<QString> AuthService::userOfRefreshToken(const QString &token) const
{
    const QVariant user
        = server_.db().scalar(QStringLiteral(
                                  "SELECT user_id FROM refresh_tokens WHERE token_hash = ? AND revoked = 0"),
                              {hash(token)});
    // An invalid value means that no row matched, so unknown and revoked tokens look the same to
    // the caller.
    if (!user.isValid())
        return std::nullopt;
    return user.toString();
}

std::optional<QString> AuthService::userOfAppToken(const QString &token) const
{
    const QVariant user
        = server_.db().scalar(QStringLiteral(
                                  "SELECT user_id FROM app_tokens WHERE token_hash = ? AND revoked = 0"),
                              {hash(token)});
    if (!user.isValid())
        return std::nullopt;
    return user.toString();
}

void AuthService::revokeRefreshToken(const QString &token)
{
    server_.db().exec(QStringLiteral("UPDATE refresh_tokens SET revoked = 1 WHERE token_hash = ?"),
                      {hash(token)});
}

// Takes the jti and not the token text, because that is what authenticate() leaves in the request.
void AuthService::revokeAccessToken(const QString &jti)
{
    server_.db().exec(QStringLiteral("UPDATE access_tokens SET revoked = 1 WHERE jti = ?"), {jti});
}

// The revoked = 0 condition makes a second call change no row and return false. The user_id
// condition limits a user to their own tokens.
bool AuthService::revokeAppToken(const QString &userId, const QString &id)
{
    return server_.db()
               .exec(QStringLiteral(
                         "UPDATE app_tokens SET revoked = 1 WHERE id = ? AND user_id = ? AND revoked = 0"),
                     {id, userId})
               .numRowsAffected()
           > 0;
}

// Throws a 401 or fills in the request. The three fields are written only after every check has
// passed, so a refused request keeps what it had.
void AuthService::authenticate(Request &request) const
{
    const QByteArray authorization = request.header("authorization").trimmed();
    // The scheme is compared in lower case on a copy, while the token is cut from the original
    // because base64url is case-sensitive. The 7 below is the length of "bearer " with its blank.
    if (!authorization.toLower().startsWith("bearer "))
        throw HttpError(401, QStringLiteral("unauthorized"), QStringLiteral("A bearer token is required"));
    const QString token = QString::fromLatin1(authorization.mid(7).trimmed());
    // The join yields the workspace in the same query, and a token whose user no longer exists
    // finds no row.
    const auto row = server_.db()
                         .one(QStringLiteral(
                                  "SELECT a.jti, a.seq, a.expires_at, a.revoked, u.id AS user_id, "
                                  "u.workspace_id FROM access_tokens a JOIN users u ON u.id = a.user_id "
                                  "WHERE a.token_hash = ?"),
                              {hash(token)});
    // Tested before expiry, so a token that is both revoked and expired is reported as
    // unauthorized and not as token_expired.
    if (!row || row->value(QStringLiteral("revoked")).toBool())
        throw HttpError(401, QStringLiteral("unauthorized"), QStringLiteral("Unknown or revoked token"));
    // Two ways to expire: a mark of 12 ends tokens 1 to 12 and spares 13, and a token is already
    // expired in the very second of its expires_at.
    if (row->value(QStringLiteral("seq")).toLongLong() <= expiredUpToSeq_
        || server_.now().toSecsSinceEpoch() >= row->value(QStringLiteral("expires_at")).toLongLong())
        throw HttpError(401, QStringLiteral("token_expired"), QStringLiteral("The access token has expired"));
    request.userId = row->value(QStringLiteral("user_id")).toString();
    request.workspaceId = row->value(QStringLiteral("workspace_id")).toString();
    request.accessTokenId = row->value(QStringLiteral("jti")).toString();
}

// Moves the mark to the newest token and leaves the rows alone, so tokens issued later still work.
void AuthService::expireAccessTokens()
{
    expiredUpToSeq_
        = server_.db().scalar(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM access_tokens")).toLongLong();
}

// Touches only the rows present now; refresh tokens issued afterwards are valid.
void AuthService::revokeAllRefreshTokens()
{
    server_.db().exec(QStringLiteral("UPDATE refresh_tokens SET revoked = 1"));
}

void AuthService::revokeAllAppTokens()
{
    server_.db().exec(QStringLiteral("UPDATE app_tokens SET revoked = 1"));
}

// Restores the in-memory switches only; revoked rows stay revoked. With the mark back at 0, tokens
// ended by expireAccessTokens() work again until their own expires_at.
void AuthService::resetSwitches()
{
    accessTtlSeconds_ = server_.options().accessTtlSeconds;
    expiredUpToSeq_ = 0;
    policyDenial_.clear();
    mfaForEveryone_ = false;
    renewalDelayMs_ = 0;
}

} // namespace localsuite
