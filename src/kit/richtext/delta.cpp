/*
 * Builds, combines, compares and serialises lists of insert, retain and delete operations. The
 * methods that produce a delta add operations through push(), which drops empty ones, joins
 * neighbours and puts inserts ahead of a trailing delete, so results share one form and can be
 * compared. compose() walks two deltas in step with a pair of iterators that cut operations to
 * equal lengths; diff() compares two documents position by position and yields a change for
 * compose() to apply. JSON is written through an ordered value and read back through push() as
 * well.
 */
#include "kit/richtext/delta.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace kit::richtext {

namespace {

// Walks the operations of a delta, handing out pieces of a requested length.
class OpIterator {
public:
    // Holds the list by reference, so the delta walked must outlive the iterator and stay
    // unchanged meanwhile.
    explicit OpIterator(const QList<DeltaOp> &ops) : m_ops(ops) {}

    bool hasNext() const { return m_index < m_ops.size(); }
    qsizetype peekLength() const
    {
        // An ended delta reports the largest length, so that taking the smaller of two lengths
        // picks what the other delta has left.
        return hasNext() ? m_ops[m_index].length() - m_offset : std::numeric_limits<qsizetype>::max();
    }
    // Retain when the delta has ended: the rest of the other delta is kept.
    DeltaOp::Kind peekKind() const { return hasNext() ? m_ops[m_index].kind() : DeltaOp::Kind::Retain; }

    // Hands out at most the rest of the current operation, even when more is asked for. With an
    // operation of length 5, next(2) takes positions 0 and 1 and leaves peekLength() at 3; next(9)
    // then takes those 3 and moves to the following operation. Past the end it gives a plain
    // retain of the asked length.
    DeltaOp next(qsizetype length = std::numeric_limits<qsizetype>::max())
    {
        if (!hasNext())
            return DeltaOp::retain(length);
        const DeltaOp &op = m_ops[m_index];
        const qsizetype left = op.length() - m_offset;
        const qsizetype taken = std::min(length, left);
        DeltaOp piece = op.slice(m_offset, taken);
        if (taken >= left) {
            ++m_index;
            m_offset = 0;
        } else {
            m_offset += taken;
        }
        return piece;
    }

private:
    const QList<DeltaOp> &m_ops;
    qsizetype m_index = 0;
    qsizetype m_offset = 0;
};

// Attributes count as part of a position, so the same character with other formatting is
// different. Embeds are compared whole and the offsets are then not used.
bool sameUnit(const DeltaOp &a, qsizetype ai, const DeltaOp &b, qsizetype bi)
{
    if (a.isEmbed() != b.isEmbed() || !(a.attributes() == b.attributes()))
        return false;
    if (a.isEmbed())
        return a.embed() == b.embed();
    return a.text().at(ai) == b.text().at(bi);
}

// One position of a document: the operation that holds it and the offset inside.
struct Unit {
    qsizetype op;
    qsizetype offset;
};

// Spreads the document out to one entry per position, so that diff() can step through it from
// either end without regard to where operations begin.
QList<Unit> unitsOf(const Delta &document)
{
    QList<Unit> units;
    units.reserve(document.length());
    for (qsizetype i = 0; i < document.ops().size(); ++i) {
        for (qsizetype j = 0; j < document.ops()[i].length(); ++j)
            units.append({i, j});
    }
    return units;
}

} // namespace

Delta &Delta::push(const DeltaOp &op)
{
    // Callers rely on this: diff() pushes a retain or a delete of 0 when there is nothing to keep
    // or remove.
    if (op.length() <= 0)
        return *this;
    qsizetype index = m_ops.size();
    if (!m_ops.isEmpty()) {
        DeltaOp &last = m_ops.last();
        if (op.isDelete() && last.isDelete()) {
            last.m_count += op.length();
            return *this;
        }
        // Inserts go ahead of a delete: both orders mean the same, one form keeps deltas comparable.
        if (last.isDelete() && op.isInsert()) {
            // Steps over the trailing delete, so the join below is tried with the operation ahead
            // of it. Pushing insert "b" onto [insert "a", delete 2] gives [insert "ab", delete 2],
            // given equal attributes. With nothing ahead of the delete, the insert goes to the
            // front.
            index -= 1;
            if (index == 0) {
                m_ops.prepend(op);
                return *this;
            }
        }
        DeltaOp &before = m_ops[index - 1];
        if (before.attributes() == op.attributes()) {
            // Joined in place: a document built from many small pieces stays linear.
            if (before.isText() && op.isText()) {
                before.m_text.append(op.text());
                return *this;
            }
            if (before.isRetain() && op.isRetain()) {
                before.m_count += op.length();
                return *this;
            }
        }
    }
    // The index is the end of the list, or the place just before a trailing delete when an insert
    // is pushed.
    m_ops.insert(index, op);
    return *this;
}

Delta &Delta::insert(const QString &text, const DeltaAttributes &attributes)
{
    return push(DeltaOp::insertText(text, attributes));
}

Delta &Delta::insert(const DeltaEmbed &embed, const DeltaAttributes &attributes)
{
    return push(DeltaOp::insertEmbed(embed, attributes));
}

Delta &Delta::retain(qsizetype count, const DeltaAttributes &attributes)
{
    return push(DeltaOp::retain(count, attributes));
}

Delta &Delta::remove(qsizetype count)
{
    return push(DeltaOp::remove(count));
}

// Removing one operation is enough, since push() joins neighbouring plain retains into one.
Delta &Delta::chop()
{
    if (!m_ops.isEmpty() && m_ops.last().isRetain() && m_ops.last().attributes().isEmpty())
        m_ops.removeLast();
    return *this;
}

// For a document this is its number of positions; in a change, retained and deleted lengths count
// too.
qsizetype Delta::length() const
{
    qsizetype total = 0;
    for (const DeltaOp &op : m_ops)
        total += op.length();
    return total;
}

// An empty delta also passes, and the closing line end is not checked.
bool Delta::isDocument() const
{
    return std::all_of(m_ops.begin(), m_ops.end(), [](const DeltaOp &op) { return op.isInsert(); });
}

// Inserts of the other delta are taken first, as they use up nothing of ours; our deletes pass
// through next, because the other delta starts from a text that no longer has those positions.
// What is left is our insert or retain against their retain or delete, handled in pieces of equal
// length. Insert "hello" composed with retain 2, delete 2 keeps "he", cancels "ll" and keeps "o"
// by the implied retain at the end, giving insert "heo".
Delta Delta::compose(const Delta &other) const
{
    OpIterator mine(m_ops);
    OpIterator theirs(other.m_ops);
    Delta result;
    while (mine.hasNext() || theirs.hasNext()) {
        if (theirs.peekKind() == DeltaOp::Kind::Insert) {
            result.push(theirs.next());
        } else if (mine.peekKind() == DeltaOp::Kind::Delete) {
            result.push(mine.next());
        } else {
            // At least one side still has operations here, so the smaller length is a real one and
            // not the end marker.
            const qsizetype length = std::min(mine.peekLength(), theirs.peekLength());
            const DeltaOp a = mine.next(length);
            const DeltaOp b = theirs.next(length);
            if (b.isRetain()) {
                DeltaOp kept = a;
                // The last argument is true when our piece is a retain, that is, when the result
                // still describes a change and not inserted content.
                kept.setAttributes(DeltaAttributes::compose(a.attributes(), b.attributes(), a.isRetain()));
                result.push(kept);
            } else if (b.isDelete() && a.isRetain()) {
                // Our retain refers to the text before both changes, so the delete has to be
                // carried into the result.
                result.push(b);
            }
            // An insert of ours that the other deletes cancels out.
        }
    }
    return result.chop();
}

// Finds a single changed span, so two distant edits come out as one replacement of everything
// between them. From "abcd" to "abXd", start is 2 and both ends move from 4 to 3, which gives
// retain 2, insert "X", delete 1. Equal documents give an empty delta.
Delta Delta::diff(const Delta &other) const
{
    const QList<Unit> a = unitsOf(*this);
    const QList<Unit> b = unitsOf(other);
    auto same = [&](qsizetype i, qsizetype j) {
        return sameUnit(m_ops[a[i].op], a[i].offset, other.m_ops[b[j].op], b[j].offset);
    };
    qsizetype start = 0;
    while (start < a.size() && start < b.size() && same(start, start))
        ++start;
    qsizetype endA = a.size();
    qsizetype endB = b.size();
    // Stopping at start keeps a position from being counted in both the common start and the
    // common end: from "aa" to "aaa" the start takes both letters, and one "a" is inserted at 2.
    while (endA > start && endB > start && same(endA - 1, endB - 1)) {
        --endA;
        --endB;
    }
    Delta change;
    change.retain(start);
    change.remove(endA - start);
    const Delta inserted = other.slice(start, endB);
    // Pushed after the delete, yet push() places them ahead of it.
    for (const DeltaOp &op : inserted.ops())
        change.push(op);
    return change.chop();
}

// Cuts each operation to its overlap with the range. With operations of lengths 3 and 4, slice(2,
// 5) takes 1 position at offset 2 of the first and 2 positions at offset 0 of the second. A range
// whose start is not below its end gives an empty delta.
Delta Delta::slice(qsizetype start, qsizetype end) const
{
    Delta result;
    qsizetype position = 0;
    for (const DeltaOp &op : m_ops) {
        if (position >= end)
            break;
        const qsizetype length = op.length();
        const qsizetype from = std::max(start, position);
        const qsizetype to = std::min(end, position + length);
        if (from < to)
            result.push(op.slice(from - position, to - from));
        position += length;
    }
    return result;
}

Delta Delta::concat(const Delta &other) const
{
    Delta result = *this;
    for (const DeltaOp &op : other.m_ops)
        result.push(op);
    return result;
}

// Passing through Qt's types sorts the members of each object; toJson() keeps the written order.
QJsonArray Delta::toJsonArray() const
{
    return toJsonOrdered().toQJson().toArray();
}

QByteArray Delta::toJson() const
{
    return toJsonOrdered().toJson();
}

// The operation's own member goes in before its attributes, and that order is kept in the text. An
// empty delta gives an empty array.
OrderedJson Delta::toJsonOrdered() const
{
    OrderedJson array = OrderedJson::array();
    for (const DeltaOp &op : m_ops) {
        OrderedJson item = OrderedJson::object();
        switch (op.kind()) {
        case DeltaOp::Kind::Insert:
            if (op.isEmbed()) {
                OrderedJson embed = OrderedJson::object();
                embed.insert(op.embed().type, op.embed().value);
                item.insert(QStringLiteral("insert"), embed);
            } else {
                item.insert(QStringLiteral("insert"), op.text());
            }
            break;
        case DeltaOp::Kind::Retain:
            item.insert(QStringLiteral("retain"), qint64(op.length()));
            break;
        case DeltaOp::Kind::Delete:
            item.insert(QStringLiteral("delete"), qint64(op.length()));
            break;
        }
        if (!op.attributes().isEmpty())
            item.insert(QStringLiteral("attributes"), op.attributes().toJson());
        array.append(item);
    }
    return array;
}

// One malformed item rejects the whole list. The items are pushed, so the result may hold fewer
// operations than the JSON: retain 1 followed by retain 2 reads as retain 3.
std::optional<Delta> Delta::fromJson(const QJsonArray &array)
{
    Delta delta;
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject item = value.toObject();
        const QJsonValue attributesValue = item.value(QStringLiteral("attributes"));
        // Attributes may be left out, which reads as none, but an explicit null is rejected.
        if (!attributesValue.isUndefined() && !attributesValue.isObject())
            return std::nullopt;
        const DeltaAttributes attributes = DeltaAttributes::fromJson(attributesValue.toObject());
        const QJsonValue insert = item.value(QStringLiteral("insert"));
        const QJsonValue retain = item.value(QStringLiteral("retain"));
        const QJsonValue remove = item.value(QStringLiteral("delete"));
        if (insert.isString()) {
            delta.push(DeltaOp::insertText(insert.toString(), attributes));
        } else if (insert.isObject()) {
            const QJsonObject embed = insert.toObject();
            // The size test also guards begin(), which has no member to give in an empty object.
            if (embed.size() != 1 || !embed.begin().value().isString())
                return std::nullopt;
            delta.push(
                DeltaOp::insertEmbed({embed.begin().key(), embed.begin().value().toString()}, attributes));
        } else if (retain.isDouble() && retain.toDouble() >= 1
                   && retain.toDouble() == qint64(retain.toDouble())) {
            // Counts must be whole and at least 1: 1.5 differs from its integer value 1 and is
            // refused, as is 0.
            delta.push(DeltaOp::retain(qint64(retain.toDouble()), attributes));
        } else if (remove.isDouble() && remove.toDouble() >= 1
                   && remove.toDouble() == qint64(remove.toDouble())) {
            // Attributes given beside a delete are not kept.
            delta.push(DeltaOp::remove(qint64(remove.toDouble())));
        } else {
            return std::nullopt;
        }
    }
    return delta;
}

std::optional<Delta> Delta::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return fromJson(document.array());
}

} // namespace kit::richtext
