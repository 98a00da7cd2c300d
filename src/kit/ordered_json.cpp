/*
 * Turns Qt JSON values into ordered ones and back, and writes ordered values as compact text. A
 * value is a variant with one alternative per JSON kind; containers hold further values, so
 * conversion and writing recurse through a visitor that has one overload per alternative. Text
 * output goes through a single byte array that the nested calls append to, with strings and member
 * names sharing one escaping routine. A null value turns into an object or an array at its first
 * insert() or append(); other kinds keep theirs.
 */
#include "kit/ordered_json.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <stdexcept>

namespace kit {

namespace {
// Works on the UTF-8 bytes: the characters that need escaping are all single bytes there, so the
// bytes of longer sequences pass through unchanged.
void writeString(QByteArray &out, const QString &s)
{
    out.append('"');
    const QByteArray utf8 = s.toUtf8();
    for (char ch : utf8) {
        // Where char is signed, bytes from 0x80 up would be negative, pass the test below 0x20 and
        // index the hex table out of range.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out.append("\\u00");
                out.append(hex[c >> 4]);
                out.append(hex[c & 0xf]);
            } else {
                out.append(ch);
            }
        }
    }
    out.append('"');
}
} // namespace

OrderedJson OrderedJson::fromQJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return OrderedJson(value.toBool());
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers become integers, so 2.0 is later written as 2 while 2.5 stays a double.
        // The bound keeps the cast to qint64 in range; infinities fail it and NaN fails the floor
        // comparison, so both stay doubles.
        if (std::floor(d) == d && std::abs(d) < 9007199254740992.0)
            return OrderedJson(qint64(d));
        return OrderedJson(d);
    }
    case QJsonValue::String:
        return OrderedJson(value.toString());
    case QJsonValue::Array: {
        // Started as an array and not as null, so that an empty array comes out as [] and not as
        // null.
        OrderedJson a = array();
        for (const auto &v : value.toArray())
            a.append(fromQJson(v));
        return a;
    }
    case QJsonValue::Object: {
        OrderedJson o = object();
        const QJsonObject obj = value.toObject();
        for (auto it = obj.begin(); it != obj.end(); ++it)
            o.insert(it.key(), fromQJson(it.value()));
        return o;
    }
    // Null and undefined both end here.
    default:
        return OrderedJson();
    }
}

// Looks for the key one member after another, so the cost grows with the object. A replaced value
// keeps its place: setting b to 3 in {"b":1,"a":2} gives {"b":3,"a":2}. Throws std::logic_error
// when the value is neither null nor an object.
OrderedJson &OrderedJson::insert(const QString &key, OrderedJson value)
{
    if (isNull())
        value_ = Object{};
    auto *obj = std::get_if<Object>(&value_);
    if (!obj)
        throw std::logic_error("OrderedJson::insert on a non-object");
    for (auto &m : *obj) {
        if (m.first == key) {
            m.second = std::move(value);
            return *this;
        }
    }
    obj->emplace_back(key, std::move(value));
    return *this;
}

// Throws std::logic_error when the value is neither null nor an array.
OrderedJson &OrderedJson::append(OrderedJson value)
{
    if (isNull())
        value_ = Array{};
    auto *arr = std::get_if<Array>(&value_);
    if (!arr)
        throw std::logic_error("OrderedJson::append on a non-array");
    arr->push_back(std::move(value));
    return *this;
}

// Other kinds read as having no members, through one shared empty list, so callers can loop
// without testing the kind. The reference points into this value: don't keep it across a change.
const OrderedJson::Object &OrderedJson::members() const
{
    static const Object empty;
    auto *obj = std::get_if<Object>(&value_);
    return obj ? *obj : empty;
}

const OrderedJson::Array &OrderedJson::elements() const
{
    static const Array empty;
    auto *arr = std::get_if<Array>(&value_);
    return arr ? *arr : empty;
}

QByteArray OrderedJson::toJson() const
{
    QByteArray out;
    write(out);
    return out;
}

void OrderedJson::write(QByteArray &out) const
{
    struct Writer {
        QByteArray &out;
        void operator()(std::monostate) const { out.append("null"); }
        void operator()(bool b) const { out.append(b ? "true" : "false"); }
        void operator()(qint64 i) const { out.append(QByteArray::number(i)); }
        void operator()(double d) const
        {
            // JSON has no spelling for infinities or NaN.
            if (!std::isfinite(d)) {
                out.append("null");
                return;
            }
            QByteArray text = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
            // Keeps a double recognisable in the text: 3.0 is formatted as 3 and gets ".0", while
            // a text with an exponent is left as it is.
            if (!text.contains('.') && !text.contains('e'))
                text.append(".0");
            out.append(text);
        }
        void operator()(const QString &s) const { writeString(out, s); }
        void operator()(const Array &a) const
        {
            out.append('[');
            for (size_t i = 0; i < a.size(); ++i) {
                if (i)
                    out.append(',');
                a[i].write(out);
            }
            out.append(']');
        }
        void operator()(const Object &o) const
        {
            out.append('{');
            for (size_t i = 0; i < o.size(); ++i) {
                if (i)
                    out.append(',');
                writeString(out, o[i].first);
                out.append(':');
                o[i].second.write(out);
            }
            out.append('}');
        }
    };
    std::visit(Writer{out}, value_);
}

// Rebuilds the value recursively from Qt types; the insertion order of object members is lost
// here, as QJsonObject sorts them.
QJsonValue OrderedJson::toQJson() const
{
    struct Conv {
        QJsonValue operator()(std::monostate) const { return QJsonValue::Null; }
        QJsonValue operator()(bool b) const { return b; }
        QJsonValue operator()(qint64 i) const { return i; }
        QJsonValue operator()(double d) const { return d; }
        QJsonValue operator()(const QString &s) const { return s; }
        QJsonValue operator()(const Array &a) const
        {
            QJsonArray arr;
            for (const auto &v : a)
                arr.append(v.toQJson());
            return arr;
        }
        QJsonValue operator()(const Object &o) const
        {
            QJsonObject obj;
            for (const auto &m : o)
                obj.insert(m.first, m.second.toQJson());
            return obj;
        }
    };
    return std::visit(Conv{}, value_);
}

} // namespace kit
