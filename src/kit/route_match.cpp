#include "kit/route_match.h"

#include <QByteArray>
#include <QUrl>

namespace kit {

namespace {
std::optional<QString> lookup(const QMap<QString, QString> &map, const QString &key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

QString percentDecoded(QByteArray bytes)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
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
    bytes.replace('+', ' ');
    return percentDecoded(std::move(bytes));
}

QString decodePathSegment(QStringView text)
{
    return percentDecoded(text.toUtf8());
}

QString encodePathSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString encodeQueryComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace kit
