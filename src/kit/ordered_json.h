// A JSON value whose objects keep their members in insertion order (QJsonObject sorts
// them). Used wherever the order of written members is fixed: stored payloads, request
// bodies, shared files.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <utility>
#include <variant>
#include <vector>

namespace kit {

class OrderedJson {
public:
    using Array = std::vector<OrderedJson>;
    using Member = std::pair<QString, OrderedJson>;
    using Object = std::vector<Member>;

    OrderedJson() = default; // null
    OrderedJson(std::nullptr_t) {}
    OrderedJson(bool b) : value_(b) {}
    OrderedJson(int i) : value_(qint64(i)) {}
    OrderedJson(qint64 i) : value_(i) {}
    OrderedJson(double d) : value_(d) {}
    OrderedJson(const QString &s) : value_(s) {}
    OrderedJson(const char *s) : value_(QString::fromUtf8(s)) {}
    OrderedJson(Array a) : value_(std::move(a)) {}

    static OrderedJson object()
    {
        OrderedJson j;
        j.value_ = Object{};
        return j;
    }
    static OrderedJson array()
    {
        OrderedJson j;
        j.value_ = Array{};
        return j;
    }
    // Converts a Qt JSON value (object members then come in Qt's sorted order).
    static OrderedJson fromQJson(const QJsonValue &value);

    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
    bool isObject() const { return std::holds_alternative<Object>(value_); }
    bool isArray() const { return std::holds_alternative<Array>(value_); }

    // Object building: appends a member, or replaces the value of an existing key in place.
    OrderedJson &insert(const QString &key, OrderedJson value);
    // Array building.
    OrderedJson &append(OrderedJson value);

    const Object &members() const;
    const Array &elements() const;

    // Compact UTF-8 text: no spaces, non-ASCII characters as they are, integers as
    // digits, fractional numbers in their shortest form ("1.0" for a whole double).
    QByteArray toJson() const;
    QJsonValue toQJson() const;

    bool operator==(const OrderedJson &other) const = default;

private:
    void write(QByteArray &out) const;
    std::variant<std::monostate, bool, qint64, double, QString, Array, Object> value_;
};

} // namespace kit
