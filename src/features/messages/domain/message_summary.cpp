/*
 * Reads a list row from JSON, writes it back, and makes changed copies of it. The id, sender, mark
 * and date fields shared with the full message go through the templates of
 * message_shared_fields.h; the row's own fields are handled here, between and after those calls. A
 * field added to the struct must be added to both fromJson and toJson, or a row that comes back
 * from the cache no longer equals the one stored.
 */
#include "features/messages/domain/message_summary.h"

#include "features/messages/domain/message_categories.h"
#include "features/messages/domain/message_shared_fields.h"
#include "kit/json/iso_date_time.h"

#include <QJsonArray>

namespace {

// Lenient on purpose: a list row must not be lost over a bad label.
QList<kit::OutsideText> readCategoriesLeniently(const QJsonValue &value)
{
    QList<kit::OutsideText> out;
    // A missing or null value ends here too and gives an empty list, the same as an empty array.
    if (!value.isArray())
        return out;
    for (const QJsonValue &entry : value.toArray()) {
        // Trimming serves only the blank test; the label is kept with its blanks. The array ["Work
        // ", " ", 7] gives the single label "Work ".
        if (entry.isString() && !entry.toString().trimmed().isEmpty())
            out.append(kit::OutsideText(entry.toString()));
    }
    return out;
}
} // namespace

MessageSummary MessageSummary::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "MessageSummary");
    MessageSummary m;
    readMessageIdentity(r, m);
    m.toSummary = kit::outsideText(r.optionalText(QStringLiteral("toSummary")));
    m.preview = kit::OutsideText(r.text(QStringLiteral("preview")));
    readMessageMarks(r, m);
    m.hasAttachments = r.boolean(QStringLiteral("hasAttachments"));
    m.followUpAt = r.lenientDate(QStringLiteral("followUpAt"));
    m.scheduledAt = r.lenientDate(QStringLiteral("scheduledAt"));
    m.snoozedUntil = r.lenientDate(QStringLiteral("snoozedUntil"));
    m.categories = readCategoriesLeniently(r.value(QStringLiteral("categories")));
    m.isPinned = r.boolean(QStringLiteral("isPinned"));
    m.category = r.optionalText(QStringLiteral("category"));
    m.threadMessageCount = r.optionalSmallInteger(QStringLiteral("threadMessageCount"));
    return m;
}

kit::OrderedJson MessageSummary::toJson() const
{
    kit::OrderedJson o = kit::OrderedJson::object();
    writeMessageIdentity(o, *this);
    // This insert sits between the two shared writers because the ordered JSON keeps keys in the
    // order they are inserted.
    o.insert(QStringLiteral("toSummary"), kit::orNull(kit::rawForWire(toSummary)));
    o.insert(QStringLiteral("preview"), preview.rawForWire());
    writeMessageMarks(o, *this);
    o.insert(QStringLiteral("hasAttachments"), hasAttachments);
    o.insert(QStringLiteral("followUpAt"), IsoDateTime::toJson(followUpAt));
    o.insert(QStringLiteral("scheduledAt"), IsoDateTime::toJson(scheduledAt));
    o.insert(QStringLiteral("snoozedUntil"), IsoDateTime::toJson(snoozedUntil));
    o.insert(QStringLiteral("categories"), kit::stringArray(categoriesForWire(categories)));
    o.insert(QStringLiteral("isPinned"), isPinned);
    o.insert(QStringLiteral("category"), kit::orNull(category));
    o.insert(QStringLiteral("threadMessageCount"),
             threadMessageCount ? kit::OrderedJson(*threadMessageCount) : kit::OrderedJson());
    return o;
}

MessageSummary MessageSummary::copyWith(const Changes &changes) const
{
    // Starts from a full copy, so each field without a change keeps its value and the original row
    // is untouched.
    MessageSummary copy = *this;
    if (changes.isRead)
        copy.isRead = *changes.isRead;
    if (changes.isFlagged)
        copy.isFlagged = *changes.isFlagged;
    if (changes.isPinned)
        copy.isPinned = *changes.isPinned;
    if (changes.categories)
        copy.categories = *changes.categories;
    // An unset followUpAt already means "leave as it is", so removing the date needs a flag of its
    // own.
    if (changes.clearFollowUp)
        copy.followUpAt.reset();
    else if (changes.followUpAt)
        copy.followUpAt = changes.followUpAt;
    if (changes.clearScheduledAt)
        copy.scheduledAt.reset();
    return copy;
}
