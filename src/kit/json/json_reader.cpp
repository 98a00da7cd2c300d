/*
 * Turns the members of one parsed JSON object into typed values. Most getters look the member up
 * through present(), which folds absent and null into one case, then check its JSON type and
 * either convert it or end in fail(). A fallback stands in only for an absent or null member; one
 * of the wrong type throws instead. Integers of every width share truncateToInteger, and date
 * texts go to IsoDateTime, whose empty answer is passed on rather than raised.
 */
#include "kit/json/json_reader.h"

#include "kit/json/iso_date_time.h"
#include "kit/json/json_type_error.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
qint64 truncateToInteger(const QJsonValue &value)
{
    // Qt keeps integral JSON numbers exact; only fractional ones go through a double.
    const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
    // The lowest qint64 doubles as the "not an exact integer" answer, so the double is compared to
    // tell a real -2^63 from a fraction or an overflow.
    if (exact != std::numeric_limits<qint64>::min() || value.toDouble() == double(exact))
        return exact;
    // 2.9 becomes 2 and -2.9 becomes -2.
    const double d = std::trunc(value.toDouble());
    // The literal is 2^63, one past the largest qint64. Casting such a double is undefined
    // behaviour, so 1e19 saturates to the maximum.
    if (d >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}
} // namespace

std::optional<QJsonValue> JsonReader::present(const QString &key) const
{
    QJsonValue v = object_.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v;
}

bool JsonReader::has(const QString &key) const
{
    return present(key).has_value();
}

void JsonReader::fail(const QString &key, const char *expected) const
{
    // `expected` continues the sentence, as in: Model: member "id" must be text. Because this
    // throws, callers read the value right after their check without a return.
    throw JsonTypeError(std::string(model_) + ": member \"" + key.toStdString() + "\" " + expected);
}

QString JsonReader::requiredText(const QString &key) const
{
    const QJsonValue v = object_.value(key);
    // A missing member is Undefined and a null one is Null, so both fail here like a wrong type;
    // an empty string passes.
    if (!v.isString())
        fail(key, "is required text");
    return v.toString();
}

QString JsonReader::text(const QString &key, const QString &fallback) const
{
    return optionalText(key).value_or(fallback);
}

std::optional<QString> JsonReader::optionalText(const QString &key) const
{
    const std::optional<QJsonValue> member = present(key);
    if (!member)
        return std::nullopt;
    const QJsonValue &v = *member;
    if (!v.isString())
        fail(key, "must be text");
    return v.toString();
}

bool JsonReader::boolean(const QString &key) const
{
    const std::optional<QJsonValue> member = present(key);
    if (!member)
        return false;
    const QJsonValue &v = *member;
    if (!v.isBool())
        fail(key, "must be a boolean");
    return v.toBool();
}

qint64 JsonReader::integer(const QString &key, qint64 fallback) const
{
    return optionalInteger(key).value_or(fallback);
}

std::optional<qint64> JsonReader::optionalInteger(const QString &key) const
{
    const std::optional<QJsonValue> member = present(key);
    if (!member)
        return std::nullopt;
    const QJsonValue &v = *member;
    // isDouble() holds for every JSON number, integral ones included.
    if (!v.isDouble())
        fail(key, "must be a number");
    return truncateToInteger(v);
}

int JsonReader::smallInteger(const QString &key, int fallback) const
{
    return optionalSmallInteger(key).value_or(fallback);
}

std::optional<int> JsonReader::optionalSmallInteger(const QString &key) const
{
    const auto v = optionalInteger(key);
    if (!v)
        return std::nullopt;
    // Clamped while still 64 bits wide, since narrowing first would wrap: 3000000000 gives
    // 2147483647.
    return int(std::clamp<qint64>(*v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

qint64 JsonReader::strictInteger(const QString &key, qint64 fallback) const
{
    const std::optional<QJsonValue> member = present(key);
    if (!member)
        return fallback;
    const QJsonValue &v = *member;
    if (!v.isDouble())
        fail(key, "must be a whole number");
    const double d = v.toDouble();
    // 3.0 counts as whole, 3.5 does not.
    if (!std::isfinite(d) || std::trunc(d) != d)
        fail(key, "must be a whole number");
    // Read again from the JSON value rather than from d, because a double cannot hold every
    // integer above 2^53.
    return truncateToInteger(v);
}

void JsonReader::requireNumberIfPresent(const QString &key) const
{
    const std::optional<QJsonValue> member = present(key);
    if (member && !member->isDouble())
        fail(key, "must be a number");
}

std::optional<QDateTime> JsonReader::lenientDate(const QString &key) const
{
    const QJsonValue v = object_.value(key);
    if (!v.isString())
        return std::nullopt;
    const QString text = v.toString();
    if (text.isEmpty())
        return std::nullopt;
    return IsoDateTime::parse(text);
}

std::optional<QDateTime> JsonReader::textDate(const QString &key) const
{
    const std::optional<QJsonValue> member = present(key);
    // Only the type is strict: a number throws, while a text that is no date still gives nothing.
    if (member && !member->isString())
        fail(key, "must be a date text");
    return lenientDate(key);
}

QJsonArray JsonReader::array(const QString &key) const
{
    const std::optional<QJsonValue> member = present(key);
    if (!member)
        return {};
    const QJsonValue &v = *member;
    if (!v.isArray())
        fail(key, "must be a list");
    return v.toArray();
}

std::optional<QJsonObject> JsonReader::optionalObject(const QString &key) const
{
    const std::optional<QJsonValue> member = present(key);
    if (!member)
        return std::nullopt;
    const QJsonValue &v = *member;
    // An empty object is returned as such, so callers can tell it from an absent member.
    if (!v.isObject())
        fail(key, "must be an object");
    return v.toObject();
}
