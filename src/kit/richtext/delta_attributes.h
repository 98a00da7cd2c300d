// The attributes of one delta operation: names to JSON values, in the order they were set.
// Two attribute sets are equal when they hold the same entries, whatever their order.
#pragma once

#include "kit/ordered_json.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace kit::richtext {

class DeltaAttributes {
public:
    DeltaAttributes() = default;
    DeltaAttributes(std::initializer_list<QPair<QString, QJsonValue>> entries);

    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    bool contains(const QString &name) const;
    // Null when absent.
    QJsonValue value(const QString &name) const;
    // Replaces the value of an existing name in place, else appends it.
    void set(const QString &name, const QJsonValue &value);
    void remove(const QString &name);
    const QList<QPair<QString, QJsonValue>> &entries() const { return m_entries; }

    // The entries of `over` put over `base`; a null value in `over` removes the name unless
    // `keepNull` (a retain that is composed with another retain keeps its removals).
    static DeltaAttributes compose(const DeltaAttributes &base, const DeltaAttributes &over, bool keepNull);

    OrderedJson toJson() const;
    static DeltaAttributes fromJson(const QJsonObject &object);

    friend bool operator==(const DeltaAttributes &a, const DeltaAttributes &b);

private:
    QList<QPair<QString, QJsonValue>> m_entries;
};

} // namespace kit::richtext
