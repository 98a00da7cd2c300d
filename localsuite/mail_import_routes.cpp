/*
 * Turns an uploaded message file into an inbox row, and answers an uploaded archive with a
 * constant report. For a message, the account is chosen first, then the file is split into headers
 * and body, the part to show is picked, its transfer encoding is undone, and the result goes to
 * MailboxStore. The refusals come before the insert, so a refused upload leaves no message behind.
 * Text that cannot be parsed travels back as an empty optional, and the route turns it into an
 * HTTP error.
 */
#include "mail_import_routes.h"

#include "account_routes.h"
#include "dates.h"
#include "http_error.h"
#include "local_suite_server.h"
#include "mailbox_mime.h"
#include "mailbox_store.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace localsuite {

namespace {

// The headers of a message or of one of its parts, unfolded, names in lower case.
struct Entity {
    // A list rather than a map, so repeated headers such as "Received" keep their order.
    QList<QPair<QByteArray, QString>> headers;
    // Still transfer-encoded, with line ends reduced to "\n".
    QByteArray body;

    // The comparison is exact, so pass the name in lower case. An absent header and an empty one
    // look the same to the caller.
    QString header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first == name)
                return h.second;
        return {};
    }
};

// Cuts at the first blank line. Serves the whole message and the parts of a multipart body alike;
// text without a blank line, or with a header line lacking a name and colon, gives nothing.
std::optional<Entity> splitEntity(const QByteArray &raw)
{
    QByteArray text = raw;
    // Must come before the search for the blank line, and decodeBody and firstTextPart also count
    // on bare "\n".
    text.replace("\r\n", "\n");
    const qsizetype end = text.indexOf("\n\n");
    if (end <= 0)
        return std::nullopt;
    Entity entity;
    entity.body = text.mid(end + 2);
    for (const QByteArray &line : text.left(end).split('\n')) {
        // A folded line continues the header above it: "Subject: Budget" followed by " for March"
        // becomes "Budget for March".
        if ((line.startsWith(' ') || line.startsWith('\t')) && !entity.headers.isEmpty()) {
            entity.headers.last().second += QLatin1Char(' ') + QString::fromUtf8(line.trimmed());
            continue;
        }
        // The first colon ends the name, so "Subject: Re: plan" keeps "Re: plan" as its value.
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return std::nullopt;
        entity.headers.append(
            {line.left(colon).trimmed().toLower(), QString::fromUtf8(line.mid(colon + 1).trimmed())});
    }
    return entity;
}

// Undoes base64 and quoted-printable; a body with another encoding, or none, is returned as it
// stands. The result is bytes, which the caller reads as UTF-8.
QByteArray decodeBody(const Entity &entity)
{
    const QString encoding = entity.header("content-transfer-encoding").toLower();
    // Qt's default decoding skips characters outside the base64 alphabet, so the line breaks in
    // the body do no harm.
    if (encoding == QLatin1String("base64"))
        return QByteArray::fromBase64(entity.body);
    if (encoding != QLatin1String("quoted-printable"))
        return entity.body;
    QByteArray out;
    const QByteArray &in = entity.body;
    for (qsizetype i = 0; i < in.size(); ++i) {
        // A "=" at the end of a line is a soft break: both characters vanish and the two lines
        // join.
        if (in[i] == '=' && i + 1 < in.size() && in[i + 1] == '\n') {
            ++i;
        } else if (in[i] == '=' && i + 2 < in.size()) {
            bool ok = false;
            // "=C3=A9" yields the bytes C3 and A9, which are "é" in UTF-8. When the two characters
            // are not hexadecimal, the "=" is kept and they are read as ordinary text.
            const int value = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(value);
                i += 2;
            } else {
                out += in[i];
            }
        } else {
            out += in[i];
        }
    }
    return out;
}

// The first text/plain or text/html part (one level of multipart is enough for the demo).
std::optional<Entity> firstTextPart(const Entity &entity)
{
    const QString type = entity.header("content-type").toLower();
    // A message that is not multipart is its own text part, whatever its type.
    if (!type.startsWith(QLatin1String("multipart/")))
        return entity;
    static const QRegularExpression boundaryPattern(QStringLiteral("boundary=\"?([^\";]+)\"?"),
                                                    QRegularExpression::CaseInsensitiveOption);
    // Matched on the header as sent, not on the lower-cased copy, because boundaries are
    // case-sensitive.
    const auto match = boundaryPattern.match(entity.header("content-type"));
    if (!match.hasMatch())
        return std::nullopt;
    const QByteArray delimiter = "--" + match.captured(1).toUtf8();
    const QList<QByteArray> pieces = entity.body.split('\n');
    QList<QByteArray> parts;
    QByteArray current;
    bool inside = false;
    for (const QByteArray &line : pieces) {
        // A delimiter line closes the part before it and opens the next. Text ahead of the first
        // delimiter is dropped, as is text after the closing one, which ends in "--".
        if (line.trimmed().startsWith(delimiter)) {
            if (inside)
                parts.append(current);
            current.clear();
            inside = !line.trimmed().endsWith("--");
            continue;
        }
        if (inside)
            current += line + '\n';
    }
    for (const QByteArray &part : parts)
        if (const auto sub = splitEntity(part)) {
            const QString subType = sub->header("content-type").toLower();
            // A part without a content type counts as text, the MIME default. Parts that cannot be
            // split and nested multiparts are passed over.
            if (subType.isEmpty() || subType.startsWith(QLatin1String("text/plain"))
                || subType.startsWith(QLatin1String("text/html")))
                return sub;
        }
    return std::nullopt;
}

QPair<QString, QString> nameAndAddress(const QString &from)
{
    static const QRegularExpression angle(QStringLiteral("^\\s*\"?([^\"<]*)\"?\\s*<([^>]+)>"));
    const auto match = angle.match(from);
    if (match.hasMatch())
        return {match.captured(1).trimmed(), match.captured(2).trimmed()};
    return {QString(), from.trimmed()};
}

// An accountId in the query decides. Without it the user's default account comes first, then the
// lowest position, with rowid to settle ties.
QVariantMap targetAccount(LocalSuiteServer &server, const Request &request)
{
    if (const auto id = request.query(QStringLiteral("accountId")))
        return requireAccount(server, request, *id);
    const auto row = server.db().one(
        QStringLiteral(
            "SELECT * FROM accounts WHERE user_id = ? ORDER BY is_default DESC, position, rowid LIMIT 1"),
        {request.userId});
    if (!row)
        throw HttpError::notFound(QStringLiteral("No account to import into"));
    return *row;
}

} // namespace

void registerMailImportRoutes(LocalSuiteServer &server)
{
    server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/mail-import/eml"), [&server](Request &request) {
        const QVariantMap account = targetAccount(server, request);
        const auto file = MailboxMime::formFile(request.header("content-type"), request.body);
        if (!file)
            throw HttpError::invalidBody(QStringLiteral("Send the message in a form field named \"file\""));
        const auto message = splitEntity(file->bytes);
        // Guarded because the message may be missing; both failures then share one error.
        const auto text = message ? firstTextPart(*message) : std::nullopt;
        if (!message || !text)
            throw HttpError::badRequest(QStringLiteral("invalid_eml"),
                                        QStringLiteral("Not a readable message"));
        const QString inbox = systemFolderId(server.db(), idOf(account), QStringLiteral("INBOX"));
        if (inbox.isEmpty())
            throw HttpError::conflict(QStringLiteral("no_inbox"), QStringLiteral("The account has no inbox"));
        NewMessage m;
        m.accountId = idOf(account);
        m.folderId = inbox;
        m.subject = message->header("subject");
        const auto [name, address] = nameAndAddress(message->header("from"));
        m.fromName = name;
        m.fromAddress = address;
        const QString body = QString::fromUtf8(decodeBody(*text));
        // The chosen part's own type decides which body is filled. HTML has its remote images
        // blocked before it is stored.
        if (text->header("content-type").toLower().startsWith(QLatin1String("text/html")))
            m.bodyHtml = MailboxStore::blockRemoteImages(body);
        else
            m.bodyText = body;
        QDateTime received = QDateTime::fromString(message->header("date"), Qt::RFC2822Date);
        // A missing or unreadable Date header falls back to the server clock, which tests can
        // shift.
        m.receivedAt = received.isValid() ? received : server.now();
        m.category = QStringLiteral("DIRECT");
        MailboxStore store(server);
        const QString id = store.insert(m);
        // Runs after the insert so that the inbox counts include the new message.
        store.refreshCounts(idOf(account), {inbox});
        return Response::created(QJsonObject{{QStringLiteral("messageId"), id}});
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/mail-import/pst"),
                 [&server](Request &request) {
                     const QVariantMap account = targetAccount(server, request);
                     // Checked ahead of the signature, so an empty upload gets its own error code
                     // instead of "invalid_pst".
                     if (request.body.isEmpty())
                         throw HttpError::badRequest(QStringLiteral("empty_archive"),
                                                     QStringLiteral("The archive is empty"));
                     // These leading bytes are the one thing checked in the archive's content.
                     if (!request.body.startsWith("!BDN"))
                         throw HttpError(422, QStringLiteral("invalid_pst"),
                                         QStringLiteral("Not an Outlook archive"));
                     // The account is looked up for its refusal alone: a user without an account
                     // gets an error, not a report.
                     Q_UNUSED(account);
                     // The path carries the UTC date of the server clock, as in "Import
                     // PST/2025-03-14"; the counts are constants.
                     return Response::data(QJsonObject{
                         {QStringLiteral("basePath"),
                          QStringLiteral("Import PST/") + server.now().toUTC().date().toString(Qt::ISODate)},
                         {QStringLiteral("foldersResolved"), 0},
                         {QStringLiteral("messagesCreated"), 0},
                         {QStringLiteral("messagesOverwritten"), 0},
                         {QStringLiteral("messagesSkipped"), 0},
                         {QStringLiteral("messagesFailed"), 0},
                         {QStringLiteral("durationMs"), 0},
                         {QStringLiteral("errors"), QJsonArray()},
                     });
                 });
}

} // namespace localsuite
