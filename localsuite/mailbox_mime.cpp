/*
 * Reads one file out of an upload form and writes a message out as mail source. The helpers below
 * each return a finished piece with its own line ends or quoting: a header value, an address, a
 * CRLF body, wrapped base64. source() joins these strictly in order: headers, body, attachments. A
 * body piece starts with its own Content-Type header, so it can either end the message headers or
 * open a part of a multipart. No message state is kept between calls.
 */
#include "mailbox_mime.h"

#include "mailbox_store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrl>

namespace localsuite {

namespace {

// Returns printable ASCII unchanged and turns anything else into one base64 encoded word: "Über"
// becomes =?UTF-8?B?w5xiZXI=?=. Control characters count as non-ASCII here, so a line break inside
// a subject or name is encoded and cannot start a new header.
QByteArray headerValue(const QString &text)
{
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80 || c.unicode() < 0x20)
            ascii = false;
    if (ascii)
        return text.toLatin1();
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

QByteArray address(const QString &name, const QString &addr)
{
    if (name.isEmpty())
        return addr.toUtf8();
    const QByteArray encoded = headerValue(name);
    // An encoded word is not recognised inside a quoted string, so it stays unquoted.
    if (encoded.startsWith("=?"))
        return encoded + " <" + addr.toUtf8() + ">";
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslashes that the quote step adds.
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return "\"" + quoted.toLatin1() + "\" <" + addr.toUtf8() + ">";
}

QByteArray crlf(const QString &text)
{
    QString t = text;
    // All line ends are first reduced to LF, otherwise an existing CRLF would grow a second CR.
    // The closing CRLF added below puts a following boundary at the start of its own line; empty
    // text therefore gives one CRLF.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QByteArray out = t.toUtf8();
    if (!out.endsWith("\r\n"))
        out += "\r\n";
    return out;
}

QByteArray base64Lines(const QByteArray &bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QByteArray out;
    // 76 characters hold 57 bytes, so 58 bytes (80 characters) give lines of 76 and 4.
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

QByteArray textPart(const QByteArray &subtype, const QString &text)
{
    return "Content-Type: text/" + subtype + "; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
           + crlf(text);
}

} // namespace

// Walks from delimiter to delimiter and returns the first part named "file". A missing boundary,
// header end or following delimiter ends the search with nothing, so a truncated upload is not
// returned in part.
std::optional<MailboxMime::FormFile> MailboxMime::formFile(const QByteArray &contentType,
                                                           const QByteArray &body)
{
    static const QRegularExpression boundaryRe(QStringLiteral("boundary=\"?([^\";]+)\"?"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (!contentType.toLower().startsWith("multipart/form-data"))
        return std::nullopt;
    const auto bm = boundaryRe.match(QString::fromLatin1(contentType));
    if (!bm.hasMatch())
        return std::nullopt;
    const QByteArray delimiter = "--" + bm.captured(1).toLatin1();

    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            break;
        const QByteArray headers = body.mid(pos, headersEnd - pos);
        const qsizetype contentStart = headersEnd + 4;
        // The CRLF before a delimiter belongs to the delimiter, so the content stops ahead of it
        // and an uploaded file gains no bytes.
        const qsizetype next = body.indexOf("\r\n" + delimiter, contentStart);
        if (next < 0)
            break;

        // The name must follow a semicolon or the start, otherwise this pattern would also match
        // inside filename="...".
        static const QRegularExpression nameRe(QStringLiteral("(?:^|;)\\s*name=\"([^\"]*)\""),
                                               QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression fileRe(QStringLiteral("(?:^|;)\\s*filename=\"([^\"]*)\""),
                                               QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression fileStarRe(QStringLiteral("filename\\*=UTF-8''([^;\\s]+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
        QString disposition;
        for (const QByteArray &line : headers.split('\n'))
            if (line.trimmed().toLower().startsWith("content-disposition:"))
                disposition = QString::fromUtf8(line.trimmed().mid(20));
        const auto name = nameRe.match(disposition);
        if (name.hasMatch() && name.captured(1) == QLatin1String("file")) {
            FormFile file;
            if (const auto star = fileStarRe.match(disposition); star.hasMatch())
                file.fileName = QUrl::fromPercentEncoding(star.captured(1).toLatin1());
            else if (const auto plain = fileRe.match(disposition); plain.hasMatch())
                file.fileName = plain.captured(1).replace(QLatin1String("%22"), QLatin1String("\""));
            // Only the name: a path sent along is not ours to keep.
            file.fileName = file.fileName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
            file.bytes = body.mid(contentStart, next - contentStart);
            return file;
        }
        // Skips the CRLF, leaving pos on the delimiter that the loop's first step passes over.
        pos = next + 2;
    }
    return std::nullopt;
}

QString MailboxMime::contentTypeFor(const QString &fileName)
{
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QStringLiteral("application/octet-stream");
    return type.name();
}

QByteArray MailboxMime::dispositionFileName(const QString &fileName)
{
    return "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(fileName);
}

QByteArray MailboxMime::source(const QJsonObject &d, const QList<NewAttachment> &attachments)
{
    QByteArray out;
    const QString id = d.value(QStringLiteral("id")).toString();
    out += "Message-ID: <" + QUrl::toPercentEncoding(id) + "@localsuite.test>\r\n";
    const QDateTime when
        = QDateTime::fromString(d.value(QStringLiteral("sentAt")).toString(), Qt::ISODateWithMs).isValid()
              ? QDateTime::fromString(d.value(QStringLiteral("sentAt")).toString(), Qt::ISODateWithMs)
              : QDateTime::fromString(d.value(QStringLiteral("receivedAt")).toString(), Qt::ISODateWithMs);
    // The C locale keeps day and month names English on any machine, and the UTC conversion makes
    // the fixed +0000 true.
    out += "Date: "
           + QLocale::c().toString(when.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1()
           + " +0000\r\n";
    out += "From: "
           + address(d.value(QStringLiteral("fromName")).toString(),
                     d.value(QStringLiteral("fromAddress")).toString())
           + "\r\n";
    // BCC recipients are left out of the source.
    for (const char *type : {"TO", "CC"}) {
        QList<QByteArray> list;
        for (const QJsonValue &v : d.value(QStringLiteral("recipients")).toArray()) {
            const QJsonObject r = v.toObject();
            if (r.value(QStringLiteral("type")).toString().toUpper() == QLatin1String(type))
                list.append(address(r.value(QStringLiteral("displayName")).toString(),
                                    r.value(QStringLiteral("address")).toString()));
        }
        if (!list.isEmpty())
            out += QByteArray(type[0] == 'T' ? "To: " : "Cc: ") + list.join(", ") + "\r\n";
    }
    out += "Subject: " + headerValue(d.value(QStringLiteral("subject")).toString()) + "\r\n";
    const QString importance = d.value(QStringLiteral("importance")).toString().toUpper();
    if (importance == QLatin1String("HIGH") || importance == QLatin1String("LOW"))
        out += "Importance: " + importance.toLower().toLatin1() + "\r\n";
    out += "MIME-Version: 1.0\r\n";

    const QString html = d.value(QStringLiteral("bodyHtml")).toString();
    const QString text = d.value(QStringLiteral("bodyText")).toString();
    QByteArray body;
    if (!html.isEmpty() && !text.isEmpty()) {
        // The boundary derives from the id, so repeated calls give the same bytes. Plain text goes
        // first because readers prefer the last alternative they can show.
        const QByteArray alt = "alt-" + QUrl::toPercentEncoding(id);
        body = "Content-Type: multipart/alternative; boundary=\"" + alt + "\"\r\n\r\n" + "--" + alt + "\r\n"
               + textPart("plain", text) + "--" + alt + "\r\n" + textPart("html", html) + "--" + alt
               + "--\r\n";
    } else if (!html.isEmpty()) {
        body = textPart("html", html);
    } else {
        body = textPart("plain", text);
    }

    // The body's leading Content-Type completes the headers here; with attachments the same bytes
    // become the first part of the mixed wrapper.
    if (attachments.isEmpty())
        return out + body;
    const QByteArray mixed = "mixed-" + QUrl::toPercentEncoding(id);
    out += "Content-Type: multipart/mixed; boundary=\"" + mixed + "\"\r\n\r\n";
    out += "--" + mixed + "\r\n" + body;
    for (const NewAttachment &a : attachments) {
        out += "--" + mixed + "\r\n";
        out += "Content-Type: " + a.contentType.toLatin1() + "\r\n";
        out += "Content-Disposition: " + dispositionFileName(a.filename) + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n" + base64Lines(a.bytes);
    }
    out += "--" + mixed + "--\r\n";
    return out;
}

} // namespace localsuite
