/*
 * Turns the members of a JSON object into typed values, or throws an HttpError with status 400.
 * The plain readers fetch through required(), which refuses an absent or null member, and then
 * check the type. The opt readers test has() first and hand over to their plain twin, so both
 * kinds share the same checks and messages.
 */
#include "json_body.h"

#include "http_error.h"

#include <cmath>

namespace localsuite {

namespace {

[[noreturn]] void wrongType(const QString &key, const char *expected)
{
    throw HttpError::invalidBody(QStringLiteral("\"%1\" must be %2").arg(key, QLatin1String(expected)));
}

qint64 toInteger(const QString &key, const QJsonValue &v)
{
    if (!v.isDouble())
        wrongType(key, "a number");
    const double d = v.toDouble();
    // 2.5 fails the floor test. 1e300 passes it but exceeds 2^53, the limit up to which a double
    // holds every whole number; the bound also keeps the cast below within qint64.
    if (std::floor(d) != d || std::abs(d) > 9007199254740992.0)
        wrongType(key, "a whole number");
    return qint64(d);
}

QStringList toStringList(const QString &key, const QJsonValue &v)
{
    if (!v.isArray())
        wrongType(key, "a list of texts");
    QStringList out;
    // One element of another type refuses the whole list, while an empty list is accepted and
    // gives an empty result.
    for (const QJsonValue &e : v.toArray()) {
        if (!e.isString())
            wrongType(key, "a list of texts");
        out.append(e.toString());
    }
    return out;
}

} // namespace

bool JsonBody::has(const QString &key) const
{
    // value() gives Undefined for an absent key, so absent and null end up alike.
    const QJsonValue v = object_.value(key);
    return !v.isUndefined() && !v.isNull();
}

QJsonValue JsonBody::required(const QString &key) const
{
    if (!has(key))
        throw HttpError::invalidBody(QStringLiteral("\"%1\" is required").arg(key));
    return object_.value(key);
}

QString JsonBody::string(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isString())
        wrongType(key, "text");
    return v.toString();
}

QString JsonBody::nonBlankString(const QString &key) const
{
    // The type is checked before trimming: 5 is refused as not text, "  " as blank.
    const QString s = string(key).trimmed();
    if (s.isEmpty())
        throw HttpError::invalidBody(QStringLiteral("\"%1\" must not be blank").arg(key));
    return s;
}

bool JsonBody::boolean(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isBool())
        wrongType(key, "true or false");
    return v.toBool();
}

qint64 JsonBody::integer(const QString &key) const
{
    return toInteger(key, required(key));
}

QJsonObject JsonBody::objectAt(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isObject())
        wrongType(key, "an object");
    return v.toObject();
}

QJsonArray JsonBody::array(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isArray())
        wrongType(key, "a list");
    return v.toArray();
}

QStringList JsonBody::stringList(const QString &key) const
{
    return toStringList(key, required(key));
}

std::optional<QString> JsonBody::optString(const QString &key) const
{
    // {"k": null} gives nullopt here, while {"k": 5} goes on to string() and is refused.
    if (!has(key))
        return std::nullopt;
    return string(key);
}

std::optional<bool> JsonBody::optBoolean(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    return boolean(key);
}

std::optional<qint64> JsonBody::optInteger(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    return integer(key);
}

std::optional<QJsonObject> JsonBody::optObject(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    return objectAt(key);
}

std::optional<QJsonArray> JsonBody::optArray(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    return array(key);
}

std::optional<QStringList> JsonBody::optStringList(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    return stringList(key);
}

} // namespace localsuite
