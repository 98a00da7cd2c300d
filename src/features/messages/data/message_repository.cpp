/*
 * Translates message operations into REST calls below one account's path and reads the JSON
 * answers into models. Each call builds its path with path(), adds query parameters or an ordered
 * JSON body, awaits the API client, then unwraps the answer through dataMap or dataList.
 * Single-message changes return the detail the server sends back, while bulk changes return the
 * set of ids reported as succeeded. The only member is the client, so calls share no other state
 * here, and errors from the client or from parsing propagate to the caller. Arguments are taken by
 * value, which keeps them alive in the coroutine frame across the await.
 */
#include "features/messages/data/message_repository.h"

#include "core/api/api_path.h"
#include "core/api/mail_api_client.h"
#include "features/messages/domain/message_categories.h"
#include "kit/blank_text.h"
#include "kit/json/iso_date_time.h"
#include "kit/json/json_type_error.h"
#include "kit/json/json_values.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

namespace {

const QString kTrue = QStringLiteral("true");

// Every message path starts with the account: "%1" is always the account id. (Ids come as
// separate arguments: g++ rejects a braced list inside a co_await expression.)
template<typename... Ids>
QString path(const char *pattern, const Ids &...ids)
{
    // The account has to be the first id, followed by the others in the order of their numbers.
    // For example "/folders/%2/messages" with a1 and f7 gives
    // /api/v1/accounts/a1/folders/f7/messages.
    return apiPath(QStringLiteral("/api/v1/accounts/%1") + QLatin1String(pattern), QStringList{ids...});
}

// Reads a JSON array into models in the same order. It is all or nothing: an entry that is not an
// object throws, and so does whatever Model::fromJson rejects, so no entry is silently lost.
template<typename Model>
QList<Model> readList(const QJsonArray &list)
{
    QList<Model> out;
    out.reserve(list.size());
    for (const QJsonValue &entry : list) {
        if (!entry.isObject())
            throw JsonTypeError("list entries must be objects");
        out.append(Model::fromJson(entry.toObject()));
    }
    return out;
}

// Renders any JSON value as text, so that an id sent as a number can still match the string form
// the callers hold: 42 becomes "42".
QString entryText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // toInteger returns its default when the number is not a whole qint64, so the minimum
        // value serves as the "not whole" mark. 1.5 gives that mark and falls through to the
        // floating form below. A genuine minimum value also takes that branch, and is printed with
        // an exponent.
        const qint64 whole = v.toInteger(std::numeric_limits<qint64>::min());
        if (whole != std::numeric_limits<qint64>::min())
            return QString::number(whole);
        // Seventeen significant digits are enough to tell any two doubles apart, at the price of
        // longer text: 0.1 prints as 0.10000000000000001.
        return QString::number(v.toDouble(), 'g', 17);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    // Both null and undefined end here.
    default:
        return QStringLiteral("null");
    }
}

// A bulk answer: "data" must be an object; its "succeeded" list (when it is one) names the
// ids that changed. Callers count every other requested id as failed.
QSet<QString> succeededIds(const QJsonObject &body)
{
    const QJsonObject data = dataMap(body);
    QSet<QString> ids;
    // A missing or mistyped list gives an empty set rather than an error, so the whole request
    // then reads as failed. Being a set, it also collapses repeated ids, and its size counts
    // distinct messages.
    const QJsonValue succeeded = data.value(QStringLiteral("succeeded"));
    if (!succeeded.isArray())
        return ids;
    for (const QJsonValue &v : succeeded.toArray())
        ids.insert(entryText(v));
    return ids;
}

// Shared by the calls that answer with one message. The detail is read from the object dataMap
// extracts, not from the top level of the answer.
MessageDetail detailOf(const QJsonObject &body)
{
    return MessageDetail::fromJson(dataMap(body));
}

} // namespace

MessageRepository::MessageRepository(std::shared_ptr<MailApiClient> api) : api_(std::move(api)) {}

QCoro::Task<MessagePage> MessageRepository::listFolderMessages(QString accountId, QString folderId, int size,
                                                               MessageListQuery query)
{
    QueryParams params{{QStringLiteral("size"), QString::number(size)}};
    // The two cursor parts are independent here: each is sent when set, and nothing checks that
    // they come together. With neither set, the request carries no position and asks for the first
    // page.
    if (query.cursorTs)
        params.append({QStringLiteral("cursorTs"), IsoDateTime::write(*query.cursorTs)});
    if (query.cursorId)
        params.append({QStringLiteral("cursorId"), *query.cursorId});
    // A false filter is left out, never sent as false.
    const auto flag = [&params](const char *name, bool on) {
        // Only filters that are on reach the request: unreadOnly and ascending with a size of 50
        // give size=50, unreadOnly=true and ascending=true.
        if (on)
            params.append({QString::fromLatin1(name), kTrue});
    };
    flag("unreadOnly", query.unreadOnly);
    flag("flaggedOnly", query.flaggedOnly);
    flag("hasAttachmentOnly", query.hasAttachmentOnly);
    flag("toMeOnly", query.toMeOnly);
    flag("ascending", query.ascending);
    if (query.category)
        params.append({QStringLiteral("category"), *query.category});
    const QJsonObject body = co_await api_->getJson(path("/folders/%2/messages", accountId, folderId),
                                                    std::move(params));
    co_return MessagePage::fromJson(dataMap(body));
}

QCoro::Task<QList<MessageSummary>> MessageRepository::listPinned(QString accountId, QString folderId)
{
    // AbsentList::empty makes an answer without a list mean "nothing pinned". The outbox, snoozed
    // and trash listings below leave that choice to dataList's default instead.
    const QJsonObject body = co_await api_->getJson(path("/folders/%2/pinned", accountId, folderId));
    co_return readList<MessageSummary>(dataList(body, AbsentList::empty));
}

QCoro::Task<QList<MessageSummary>> MessageRepository::listOutbox(QString accountId)
{
    const QJsonObject body = co_await api_->getJson(path("/outbox", accountId));
    co_return readList<MessageSummary>(dataList(body));
}

QCoro::Task<QList<MessageSummary>> MessageRepository::listSnoozed(QString accountId)
{
    const QJsonObject body = co_await api_->getJson(path("/snoozed", accountId));
    co_return readList<MessageSummary>(dataList(body));
}

QCoro::Task<QList<MessageSummary>> MessageRepository::listTrash(QString accountId)
{
    const QJsonObject body = co_await api_->getJson(path("/trash", accountId));
    co_return readList<MessageSummary>(dataList(body));
}

QCoro::Task<QList<MessageSummary>> MessageRepository::listThreadMessages(QString accountId, QString threadId)
{
    const QJsonObject body = co_await api_->getJson(path("/threads/%2/messages", accountId, threadId));
    // As for pinned messages, an absent list counts as an empty conversation and not as an error.
    co_return readList<MessageSummary>(dataList(body, AbsentList::empty));
}

QCoro::Task<MessageDetail> MessageRepository::getMessage(QString accountId, QString messageId)
{
    const QJsonObject body = co_await api_->getJson(path("/messages/%2", accountId, messageId));
    co_return detailOf(body);
}

QCoro::Task<MessageDetail> MessageRepository::updateFlags(QString accountId, QString messageId,
                                                          std::optional<bool> read,
                                                          std::optional<bool> flagged)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    // The test is on presence, not on the value: false is sent and marks the message unread, while
    // an unset optional leaves its key out. With read set to false and flagged unset, the body is
    // {"read":false}.
    if (read)
        request.insert(QStringLiteral("read"), *read);
    if (flagged)
        request.insert(QStringLiteral("flagged"), *flagged);
    const QJsonObject body = co_await api_->patchJson(path("/messages/%2/flags", accountId, messageId),
                                                      std::move(request));
    co_return detailOf(body);
}

QCoro::Task<QSet<QString>> MessageRepository::bulkUpdateFlags(QString accountId, QStringList messageIds,
                                                              std::optional<bool> read,
                                                              std::optional<bool> flagged)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    // The bulk form names its messages in the body, so its path has no message id. The read and
    // flagged keys follow the same presence rule as in the single form, and one pair of values
    // applies to all the ids.
    request.insert(QStringLiteral("messageIds"), kit::stringArray(messageIds));
    if (read)
        request.insert(QStringLiteral("read"), *read);
    if (flagged)
        request.insert(QStringLiteral("flagged"), *flagged);
    const QJsonObject body = co_await api_->patchJson(path("/messages/flags", accountId), std::move(request));
    co_return succeededIds(body);
}

QCoro::Task<MessageDetail> MessageRepository::move(QString accountId, QString messageId, QString folderId)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    request.insert(QStringLiteral("folderId"), folderId);
    const QJsonObject body = co_await api_->postJson(path("/messages/%2/move", accountId, messageId),
                                                     std::move(request));
    // The answer is read as the moved message. Callers that need its details after the move should
    // take them from this result and not from the copy they held before.
    co_return detailOf(body);
}

QCoro::Task<QSet<QString>> MessageRepository::bulkMove(QString accountId, QStringList messageIds,
                                                       QString folderId)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    request.insert(QStringLiteral("messageIds"), kit::stringArray(messageIds));
    request.insert(QStringLiteral("folderId"), folderId);
    const QJsonObject body = co_await api_->postJson(path("/messages/move", accountId), std::move(request));
    // A partial success is not an exception: ids missing from the returned set have to be handled
    // by the caller, as with the other bulk calls.
    co_return succeededIds(body);
}

QCoro::Task<> MessageRepository::trash(QString accountId, QString messageId)
{
    // This is the same method and path as purge(); only the absence of the "permanent" parameter
    // makes it a move to the trash. No answer body is read.
    co_await api_->deleteRequest(path("/messages/%2", accountId, messageId));
}

QCoro::Task<QSet<QString>> MessageRepository::bulkTrash(QString accountId, QStringList messageIds)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    request.insert(QStringLiteral("messageIds"), kit::stringArray(messageIds));
    const QJsonObject body = co_await api_->postJson(path("/messages/trash", accountId), std::move(request));
    co_return succeededIds(body);
}

QCoro::Task<> MessageRepository::purge(QString accountId, QString messageId)
{
    // This parameter is all that separates a permanent deletion from trash(). Dropping it would
    // turn the call into an ordinary move to the trash.
    QueryParams params{{QStringLiteral("permanent"), kTrue}};
    co_await api_->deleteRequest(path("/messages/%2", accountId, messageId), std::move(params));
}

QCoro::Task<MessageDetail> MessageRepository::restore(QString accountId, QString messageId)
{
    // The action is fully named by the path, so the body is an empty object. pin(),
    // markFolderRead() and sendDraft() do the same.
    const QJsonObject body = co_await api_->postJson(path("/messages/%2/restore", accountId, messageId),
                                                     kit::OrderedJson::object());
    co_return detailOf(body);
}

QCoro::Task<> MessageRepository::emptyTrash(QString accountId)
{
    // Deletes the very path that listTrash() reads, so it covers the account's whole trash and
    // takes no message ids.
    co_await api_->deleteRequest(path("/trash", accountId));
}

QCoro::Task<MessageDetail> MessageRepository::snooze(QString accountId, QString messageId,
                                                     QDateTime snoozedUntil)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    // Dates go out through IsoDateTime::write, here and in the follow-up, schedule and cursor
    // values, so a change of format there affects all of them.
    request.insert(QStringLiteral("snoozedUntil"), IsoDateTime::write(snoozedUntil));
    const QJsonObject body = co_await api_->putJson(path("/messages/%2/snooze", accountId, messageId),
                                                    std::move(request));
    co_return detailOf(body);
}

QCoro::Task<MessageDetail> MessageRepository::clearSnooze(QString accountId, QString messageId)
{
    // deleteJson is used where the answer to a DELETE is needed, here the message without its
    // snooze. deleteRequest, as in trash(), gives nothing back to read.
    const QJsonObject body = co_await api_->deleteJson(path("/messages/%2/snooze", accountId, messageId));
    co_return detailOf(body);
}

QCoro::Task<MessageDetail> MessageRepository::pin(QString accountId, QString messageId)
{
    const QJsonObject body = co_await api_->putJson(path("/messages/%2/pin", accountId, messageId),
                                                    kit::OrderedJson::object());
    co_return detailOf(body);
}

QCoro::Task<MessageDetail> MessageRepository::unpin(QString accountId, QString messageId)
{
    const QJsonObject body = co_await api_->deleteJson(path("/messages/%2/pin", accountId, messageId));
    co_return detailOf(body);
}

QCoro::Task<MessageDetail> MessageRepository::setCategories(QString accountId, QString messageId,
                                                            QList<kit::OutsideText> categories)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    // The list passes through categoriesForWire before it is sent. The key is written even for an
    // empty list, so clearing the categories is still an explicit request.
    request.insert(QStringLiteral("categories"), kit::stringArray(categoriesForWire(categories)));
    const QJsonObject body = co_await api_->putJson(path("/messages/%2/categories", accountId, messageId),
                                                    std::move(request));
    co_return detailOf(body);
}

QCoro::Task<MessageDetail> MessageRepository::setFollowUp(QString accountId, QString messageId,
                                                          QDateTime followUpAt)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    request.insert(QStringLiteral("followUpAt"), IsoDateTime::write(followUpAt));
    const QJsonObject body = co_await api_->putJson(path("/messages/%2/follow-up", accountId, messageId),
                                                    std::move(request));
    co_return detailOf(body);
}

QCoro::Task<MessageDetail> MessageRepository::clearFollowUp(QString accountId, QString messageId)
{
    // Same path as setFollowUp(), with DELETE in place of PUT; the returned detail is the message
    // after the change.
    const QJsonObject body = co_await api_->deleteJson(path("/messages/%2/follow-up", accountId, messageId));
    co_return detailOf(body);
}

QCoro::Task<MarkReadResult> MessageRepository::markFolderRead(QString accountId, QString folderId)
{
    const QJsonObject body = co_await api_->postJson(path("/folders/%2/mark-read", accountId, folderId),
                                                     kit::OrderedJson::object());
    // The answer here is a MarkReadResult and not a message or a set of ids, since the request
    // names only a folder.
    co_return MarkReadResult::fromJson(dataMap(body));
}

QCoro::Task<MessageDetail> MessageRepository::send(QString accountId, OutgoingMessage message,
                                                   std::optional<QString> idempotencyKey)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    // "to" is written even when empty, unlike "cc" and "bcc", which are left out. The optional
    // fields below depend on being set, so a subject that is set but empty is still sent.
    request.insert(QStringLiteral("to"), kit::stringArray(message.to));
    if (!message.cc.isEmpty())
        request.insert(QStringLiteral("cc"), kit::stringArray(message.cc));
    if (!message.bcc.isEmpty())
        request.insert(QStringLiteral("bcc"), kit::stringArray(message.bcc));
    if (message.subject)
        request.insert(QStringLiteral("subject"), *message.subject);
    if (message.bodyHtml)
        request.insert(QStringLiteral("bodyHtml"), *message.bodyHtml);
    if (message.bodyText)
        request.insert(QStringLiteral("bodyText"), *message.bodyText);
    if (message.importance)
        request.insert(QStringLiteral("importance"), *message.importance);
    // The idempotency key travels as a separate argument and not in the JSON body. To have a retry
    // recognised as the same send, the caller must pass the same key again; this method creates
    // none.
    const QJsonObject body = co_await api_->postJson(path("/messages", accountId), std::move(request),
                                                     std::move(idempotencyKey));
    co_return detailOf(body);
}

namespace {
// Builds the body for creating and updating a draft. Unlike send(), it leaves out an empty "to",
// since a draft may have no recipient yet.
kit::OrderedJson draftBody(const OutgoingMessage &draft, bool withImportance)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    if (!draft.to.isEmpty())
        request.insert(QStringLiteral("to"), kit::stringArray(draft.to));
    if (!draft.cc.isEmpty())
        request.insert(QStringLiteral("cc"), kit::stringArray(draft.cc));
    if (!draft.bcc.isEmpty())
        request.insert(QStringLiteral("bcc"), kit::stringArray(draft.bcc));
    if (draft.subject)
        request.insert(QStringLiteral("subject"), *draft.subject);
    if (draft.bodyHtml)
        request.insert(QStringLiteral("bodyHtml"), *draft.bodyHtml);
    // The text body is the one key that is always present, with an empty string when unset. A
    // draft holding only the subject "Hi" gives {"subject":"Hi","bodyText":""}.
    request.insert(QStringLiteral("bodyText"), draft.bodyText.value_or(QString()));
    // Importance needs both the caller's permission and a value; createDraft() passes false and
    // updateDraft() true.
    if (withImportance && draft.importance)
        request.insert(QStringLiteral("importance"), *draft.importance);
    return request;
}
} // namespace

QCoro::Task<MessageDetail> MessageRepository::createDraft(QString accountId, OutgoingMessage draft)
{
    // Any importance in the draft is left out of this request. A caller that wants it stored has
    // to follow with updateDraft(), using the id from the returned detail.
    const QJsonObject body = co_await api_->postJson(path("/drafts", accountId), draftBody(draft, false));
    co_return detailOf(body);
}

QCoro::Task<MessageDetail> MessageRepository::updateDraft(QString accountId, QString draftId,
                                                          OutgoingMessage draft)
{
    const QJsonObject body = co_await api_->putJson(path("/drafts/%2", accountId, draftId),
                                                    draftBody(draft, true));
    co_return detailOf(body);
}

QCoro::Task<MessageDetail> MessageRepository::sendDraft(QString accountId, QString draftId)
{
    // Sends only the draft's id, so what goes out is the content the server holds. Local edits
    // must be saved with updateDraft(), and awaited, before this call.
    const QJsonObject body = co_await api_->postJson(path("/drafts/%2/send", accountId, draftId),
                                                     kit::OrderedJson::object());
    co_return detailOf(body);
}

QCoro::Task<MessageDetail> MessageRepository::scheduleSend(QString accountId, QString messageId,
                                                           QDateTime scheduledAt)
{
    kit::OrderedJson request = kit::OrderedJson::object();
    request.insert(QStringLiteral("scheduledAt"), IsoDateTime::write(scheduledAt));
    // Scheduling applies to a message that already exists on the server, since only its id and the
    // time are sent.
    const QJsonObject body = co_await api_->putJson(path("/messages/%2/schedule", accountId, messageId),
                                                    std::move(request));
    co_return detailOf(body);
}

QCoro::Task<> MessageRepository::cancelScheduledSend(QString accountId, QString messageId)
{
    // Unlike clearSnooze() and clearFollowUp(), this returns no updated message, so a caller has
    // to adjust or reload its own copy.
    co_await api_->deleteRequest(path("/messages/%2/schedule", accountId, messageId));
}

QCoro::Task<AttachmentMeta> MessageRepository::uploadAttachment(QString accountId, QString messageId,
                                                                QByteArray bytes, QString fileName)
{
    // Takes the content from memory. uploadAttachmentFile() posts to the same path but passes a
    // local file path to the client, so the caller need not load the file itself.
    const QJsonObject body = co_await api_->postMultipart(path("/messages/%2/attachments", accountId,
                                                               messageId),
                                                          std::move(bytes), std::nullopt,
                                                          std::move(fileName));
    co_return AttachmentMeta::fromJson(dataMap(body));
}

QCoro::Task<AttachmentMeta> MessageRepository::uploadAttachmentFile(QString accountId, QString messageId,
                                                                    QString localPath, QString fileName)
{
    const QJsonObject body = co_await api_->postMultipartFile(path("/messages/%2/attachments", accountId,
                                                                   messageId),
                                                              std::move(localPath), std::move(fileName));
    co_return AttachmentMeta::fromJson(dataMap(body));
}

QCoro::Task<QList<AttachmentMeta>> MessageRepository::listAttachments(QString accountId, QString messageId)
{
    const QJsonObject body = co_await api_->getJson(path("/messages/%2/attachments", accountId, messageId));
    // A message whose answer carries no list is treated as having no attachments.
    co_return readList<AttachmentMeta>(dataList(body, AbsentList::empty));
}

QCoro::Task<> MessageRepository::deleteAttachment(QString accountId, QString messageId, QString attachmentId)
{
    co_await api_->deleteRequest(path("/messages/%2/attachments/%3", accountId, messageId, attachmentId));
}

QCoro::Task<> MessageRepository::downloadAttachment(QString accountId, QString messageId,
                                                    QString attachmentId, QString filePath)
{
    // Reads the same path that deleteAttachment() deletes. The content goes to filePath through
    // the client and is not returned, so completion of the coroutine is the only sign of success.
    co_await api_->downloadTo(path("/messages/%2/attachments/%3", accountId, messageId, attachmentId),
                              std::move(filePath));
}

QCoro::Task<QString> MessageRepository::fetchSource(QString accountId, QString messageId)
{
    co_return co_await api_->getText(path("/messages/%2/source", accountId, messageId));
}

QCoro::Task<> MessageRepository::downloadSource(QString accountId, QString messageId, QString filePath)
{
    // The query string is part of the pattern because downloadTo is given just a path and a
    // destination here. fetchSource() reads the same path without it and returns the text.
    co_await api_->downloadTo(path("/messages/%2/source?download=true", accountId, messageId),
                              std::move(filePath));
}

QCoro::Task<QList<MessageSummary>> MessageRepository::search(QString accountId, QString query,
                                                             std::optional<QString> folderId, int size,
                                                             int offset)
{
    QueryParams params{{QStringLiteral("q"), query}};
    if (folderId)
        params.append({QStringLiteral("folderId"), *folderId});
    params.append({QStringLiteral("size"), QString::number(size)});
    // A first page is asked for without an offset, and a negative value is dropped in the same
    // way. Size 50 with offset 50 sends both and asks for the results after the first fifty.
    if (offset > 0)
        params.append({QStringLiteral("offset"), QString::number(offset)});
    const QJsonObject body = co_await api_->getJson(path("/messages/search", accountId), std::move(params));
    co_return readList<MessageSummary>(dataList(body));
}

QCoro::Task<QList<RecipientSuggestion>> MessageRepository::suggestRecipients(QString accountId, QString query)
{
    // A blank query is answered locally with no request. An empty "q" on this path is what
    // frequentCorrespondents() sends, so letting it through would ask for that list instead of
    // matches.
    if (kit::isBlank(query))
        co_return QList<RecipientSuggestion>();
    QueryParams params{{QStringLiteral("q"), query}, {QStringLiteral("limit"), QStringLiteral("10")}};
    const QJsonObject body = co_await api_->getJson(path("/recipients/suggest", accountId), std::move(params));
    co_return readList<RecipientSuggestion>(dataList(body, AbsentList::empty));
}

QCoro::Task<QList<RecipientSuggestion>> MessageRepository::frequentCorrespondents(QString accountId)
{
    // The empty "q" is deliberate: it goes to the same path as suggestRecipients(), but bypasses
    // that method's blank check and asks for up to 12 entries instead of 10.
    QueryParams params{{QStringLiteral("q"), QString()}, {QStringLiteral("limit"), QStringLiteral("12")}};
    const QJsonObject body = co_await api_->getJson(path("/recipients/suggest", accountId), std::move(params));
    co_return readList<RecipientSuggestion>(dataList(body, AbsentList::empty));
}
