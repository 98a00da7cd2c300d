/*
 * Keeps attribute entries in a flat list searched by name, where set() is the one place that adds
 * an entry, so a name is held at most once. compose(), fromJson() and the list constructor all go
 * through set(), and ==, which compares sizes and then looks names up, relies on that uniqueness.
 */
#include "kit/richtext/delta_attributes.h"

namespace kit::richtext {

DeltaAttributes::DeltaAttributes(std::initializer_list<QPair<QString, QJsonValue>> entries)
{
    for (const auto &entry : entries)
        set(entry.first, entry.second);
}

bool DeltaAttributes::contains(const QString &name) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == name)
            return true;
    }
    return false;
}

QJsonValue DeltaAttributes::value(const QString &name) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == name)
            return entry.second;
    }
    return QJsonValue();
}

void DeltaAttributes::set(const QString &name, const QJsonValue &value)
{
    for (auto &entry : m_entries) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    m_entries.append({name, value});
}

void DeltaAttributes::remove(const QString &name)
{
    m_entries.removeIf([&name](const QPair<QString, QJsonValue> &entry) { return entry.first == name; });
}

DeltaAttributes DeltaAttributes::compose(const DeltaAttributes &base, const DeltaAttributes &over,
                                         bool keepNull)
{
    // Names of base keep their places and new names from over follow: {bold: true} with {color:
    // "red", bold: null} gives {color: "red"}, or {bold: null, color: "red"} with keepNull.
    DeltaAttributes result = base;
    for (const auto &entry : over.m_entries)
        result.set(entry.first, entry.second);
    // The sweep also drops nulls that came from base.
    if (!keepNull)
        result.m_entries.removeIf(
            [](const QPair<QString, QJsonValue> &entry) { return entry.second.isNull(); });
    return result;
}

OrderedJson DeltaAttributes::toJson() const
{
    OrderedJson object = OrderedJson::object();
    for (const auto &entry : m_entries)
        object.insert(entry.first, OrderedJson::fromQJson(entry.second));
    return object;
}

DeltaAttributes DeltaAttributes::fromJson(const QJsonObject &object)
{
    DeltaAttributes attributes;
    for (auto it = object.begin(); it != object.end(); ++it)
        attributes.set(it.key(), it.value());
    return attributes;
}

bool operator==(const DeltaAttributes &a, const DeltaAttributes &b)
{
    if (a.m_entries.size() != b.m_entries.size())
        return false;
    for (const auto &entry : a.m_entries) {
        // value() gives null for a missing name too, so contains() is what tells an absent entry
        // from one set to null.
        if (!b.contains(entry.first) || b.value(entry.first) != entry.second)
            return false;
    }
    return true;
}

} // namespace kit::richtext
