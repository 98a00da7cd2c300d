/*
 * Decodes and encodes the pieces of a location and looks up the decoded parameters of a match.
 * Percent sequences are undone on bytes and the result is read as UTF-8 only at the end, so a
 * character spread over several sequences comes out whole. A query is split while still encoded,
 * so an encoded "&" or "=" stays inside its key or value.
 */
#include "kit/route_match.h"

#include <QByteArray>
#include <QUrl>

namespace kit {

namespace {
std::optional<QString> lookup(const QMap<QString, QString> &map, const QString &key)
{
    const auto it = map.constFind(key);
    // A key present with an empty value gives an empty string; only a missing key gives nothing.
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// QByteArray::fromPercentEncoding turns a "%" without two hex digits after it into a
// garbage byte; such a "%" is kept as written here.
QString percentDecoded(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '%' && i + 2 < bytes.size() && hexValue(bytes[i + 1]) >= 0
            && hexValue(bytes[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, which is "A".
            out.append(char(hexValue(bytes[i + 1]) * 16 + hexValue(bytes[i + 2])));
            i += 2;
        } else {
            out.append(bytes[i]);
        }
    }
    return QString::fromUtf8(out);
}
} // namespace

std::optional<QString> RouteMatch::pathParam(const QString &key) const
{
    return lookup(pathParams, key);
}

std::optional<QString> RouteMatch::queryParam(const QString &key) const
{
    return lookup(queryParams, key);
}

QMap<QString, QString> decodeQuery(QStringView query)
{
    QMap<QString, QString> values;
    for (QStringView pair : query.split(u'&')) {
        if (pair.isEmpty())
            continue;
        // Only the first "=" separates: "a=b=c" gives "a" the value "b=c".
        const qsizetype eq = pair.indexOf(u'=');
        if (eq == 0)
            continue; // no key
        if (eq < 0)
            values.insert(decodeQueryComponent(pair), QString());
        else
            values.insert(decodeQueryComponent(pair.left(eq)), decodeQueryComponent(pair.mid(eq + 1)));
    }
    return values;
}

QString decodeQueryComponent(QStringView text)
{
    QByteArray bytes = text.toUtf8();
    // Done before percent decoding, so that "%2B" still comes out as "+" and not as a space.
    bytes.replace('+', ' ');
    return percentDecoded(bytes);
}

QString decodePathSegment(QStringView text)
{
    return percentDecoded(text.toUtf8());
}

QString encodeLocationSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString encodeQueryComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace kit
