/*
 * Turns a request's raw target into decoded segments and query items, and gives handlers typed
 * lookups over them, the headers and the body. setTarget has to run before the query lookups,
 * which read only the list it fills. The number, flag and size readers all go through query(), so
 * the first of repeated parameters wins. Input that cannot be parsed as a number or a JSON object
 * leaves as a thrown HttpError.
 */
#include "request.h"

#include "http_error.h"

#include <QJsonDocument>
#include <QUrl>

#include <algorithm>

namespace localsuite {

QString Request::formDecode(const QString &encoded)
{
    QByteArray bytes = encoded.toUtf8();
    // Plus signs go first: "a+b%2Bc" gives "a b+c". Decoding the percent parts first would turn
    // the encoded plus into a space too.
    bytes.replace('+', ' ');
    return QUrl::fromPercentEncoding(bytes);
}

void Request::setTarget(const QString &encodedPath, const QString &encodedQuery)
{
    rawPath = encodedPath;
    rawQuery = encodedQuery;
    segments.clear();
    // Split first, then decode, so an encoded "/" stays inside its segment.
    const QStringList parts = encodedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts)
        segments.append(QUrl::fromPercentEncoding(part.toUtf8()));
    queryItems.clear();
    const QStringList pairs = encodedQuery.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // Only the first "=" splits, so "a=b=c" gives the value "b=c". A bare "a" is kept with an
        // empty value and so counts as present.
        if (eq < 0)
            queryItems.append({formDecode(pair), QString()});
        else
            queryItems.append({formDecode(pair.left(eq)), formDecode(pair.mid(eq + 1))});
    }
}

QByteArray Request::header(const QByteArray &lowerCaseName) const
{
    for (const auto &h : headers)
        if (h.first == lowerCaseName)
            return h.second;
    return {};
}

std::optional<QString> Request::query(const QString &name) const
{
    for (const auto &item : queryItems)
        if (item.first == name)
            return item.second;
    return std::nullopt;
}

QString Request::queryOr(const QString &name, const QString &fallback) const
{
    return query(name).value_or(fallback);
}

bool Request::queryFlag(const QString &name) const
{
    return queryOr(name).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

std::optional<qint64> Request::queryInteger(const QString &name) const
{
    const auto text = query(name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    // A parameter that is present but empty, as in "?since=", is refused too; only a missing one
    // gives nothing.
    if (!ok)
        throw HttpError::badRequest(QStringLiteral("invalid_query"),
                                    QStringLiteral("\"%1\" must be a number").arg(name));
    return value;
}

int Request::querySize(const QString &name, int fallback) const
{
    const auto value = queryInteger(name);
    // The clamp works on 64 bits before the narrowing, so 5000000000 becomes 500 instead of
    // wrapping. The fallback is clamped as well.
    return int(std::clamp<qint64>(value.value_or(fallback), 1, 500));
}

JsonBody Request::json() const
{
    if (body.trimmed().isEmpty())
        return JsonBody();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw HttpError::badRequest(QStringLiteral("invalid_json"),
                                    QStringLiteral("The body is not valid JSON"));
    if (!doc.isObject())
        throw HttpError::badRequest(QStringLiteral("invalid_json"),
                                    QStringLiteral("The body must be a JSON object"));
    return JsonBody(doc.object());
}

} // namespace localsuite
