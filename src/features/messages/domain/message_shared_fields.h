// The fields a message's list row (MessageSummary) and its full form (MessageDetail) have in
// common, read and written by one rule in the order both JSON forms keep them.
#pragma once

#include "kit/json/iso_date_time.h"
#include "kit/json/json_reader.h"
#include "kit/json/json_values.h"
#include "kit/ordered_json.h"
#include "kit/safe_html/outside_text.h"

// Where the message is and who sent it: ids, subject and sender.
template<typename Message>
void readMessageIdentity(const JsonReader &r, Message &m)
{
    m.id = r.requiredText(QStringLiteral("id"));
    m.accountId = r.requiredText(QStringLiteral("accountId"));
    m.folderId = r.requiredText(QStringLiteral("folderId"));
    m.threadId = r.optionalText(QStringLiteral("threadId"));
    m.subject = kit::OutsideText(r.text(QStringLiteral("subject")));
    m.fromAddress = kit::OutsideText(r.text(QStringLiteral("fromAddress")));
    m.fromName = kit::outsideText(r.optionalText(QStringLiteral("fromName")));
}

template<typename Message>
void writeMessageIdentity(kit::OrderedJson &o, const Message &m)
{
    o.insert(QStringLiteral("id"), m.id);
    o.insert(QStringLiteral("accountId"), m.accountId);
    o.insert(QStringLiteral("folderId"), m.folderId);
    o.insert(QStringLiteral("threadId"), kit::orNull(m.threadId));
    o.insert(QStringLiteral("subject"), m.subject.rawForWire());
    o.insert(QStringLiteral("fromAddress"), m.fromAddress.rawForWire());
    o.insert(QStringLiteral("fromName"), kit::orNull(kit::rawForWire(m.fromName)));
}

// Its marks, size and dates of receipt and sending.
template<typename Message>
void readMessageMarks(const JsonReader &r, Message &m)
{
    m.importance = r.text(QStringLiteral("importance"), QStringLiteral("NORMAL"));
    m.isRead = r.boolean(QStringLiteral("isRead"));
    m.isFlagged = r.boolean(QStringLiteral("isFlagged"));
    m.isDraft = r.boolean(QStringLiteral("isDraft"));
    m.sizeBytes = r.integer(QStringLiteral("sizeBytes"));
    m.receivedAt = r.lenientDate(QStringLiteral("receivedAt"));
    m.sentAt = r.lenientDate(QStringLiteral("sentAt"));
}

template<typename Message>
void writeMessageMarks(kit::OrderedJson &o, const Message &m)
{
    o.insert(QStringLiteral("importance"), m.importance);
    o.insert(QStringLiteral("isRead"), m.isRead);
    o.insert(QStringLiteral("isFlagged"), m.isFlagged);
    o.insert(QStringLiteral("isDraft"), m.isDraft);
    o.insert(QStringLiteral("sizeBytes"), m.sizeBytes);
    o.insert(QStringLiteral("receivedAt"), IsoDateTime::toJson(m.receivedAt));
    o.insert(QStringLiteral("sentAt"), IsoDateTime::toJson(m.sentAt));
}
