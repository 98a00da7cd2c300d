// A delta: a list of operations. A document is a delta of inserts only whose last insert
// ends with a line end ("\n"); the attributes of a line end are the attributes of its line.
// Changes are deltas too (retain, delete, insert) and apply to a document by compose().
#pragma once

#include "kit/richtext/delta_op.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>

#include <optional>

namespace kit::richtext {

class Delta {
public:
    Delta() = default;

    const QList<DeltaOp> &ops() const { return m_ops; }
    bool isEmpty() const { return m_ops.isEmpty(); }

    // Appends an operation, joining it with the last one when they have the same kind and
    // attributes (texts and counts add up); an insert is kept ahead of a trailing delete.
    Delta &push(const DeltaOp &op);
    Delta &insert(const QString &text, const DeltaAttributes &attributes = {});
    Delta &insert(const DeltaEmbed &embed, const DeltaAttributes &attributes = {});
    Delta &retain(qsizetype count, const DeltaAttributes &attributes = {});
    Delta &remove(qsizetype count);
    // Drops a trailing retain without attributes (it changes nothing).
    Delta &chop();

    // Sum of the operations' lengths.
    qsizetype length() const;
    // True when every operation inserts.
    bool isDocument() const;

    // This delta followed by `other` as one delta.
    Delta compose(const Delta &other) const;
    // The change that turns this document into `other` (both must be documents): the common
    // start and end are retained, the middle is deleted and inserted.
    Delta diff(const Delta &other) const;
    // The inserts of positions [start, end) of a document.
    Delta slice(qsizetype start, qsizetype end) const;
    // Both documents one after the other (the first one's last op joins the second's first).
    Delta concat(const Delta &other) const;

    // JSON form: a list of {"insert": text or {type: value}, "attributes": {...}} maps
    // ({"retain": n}, {"delete": n} for changes).
    QByteArray toJson() const;
    QJsonArray toJsonArray() const;
    // Nothing when the JSON is not such a list.
    static std::optional<Delta> fromJson(const QJsonArray &array);
    static std::optional<Delta> fromJson(const QByteArray &json);

    friend bool operator==(const Delta &, const Delta &) = default;

private:
    OrderedJson toJsonOrdered() const;
    QList<DeltaOp> m_ops;
};

} // namespace kit::richtext
