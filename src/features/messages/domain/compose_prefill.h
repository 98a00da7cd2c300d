// What a compose window starts with: empty, or made from a message being answered,
// forwarded or reopened as a draft. Replies and forwards are plain text; only a reopened
// draft keeps its HTML.
#pragma once

#include "features/messages/domain/message_detail.h"
#include "kit/safe_html/outside_text.h"

#include <QString>

#include <optional>

struct ComposePrefill {
    // Addresses separated by ", ", as they are to be written to (the server's own, for an
    // answer or a reopened draft); the recipient fields show each on one line.
    QString to;
    QString cc;
    QString bcc;
    QString subject;
    // A reopened draft's subject as the server stores it: the field shows it on one line and
    // gives it back as stored while the person leaves it as it is.
    std::optional<kit::OutsideText> storedSubject = std::nullopt;
    QString body; // plain text
    // A body the server stores (a template's): the window shows its lines and gives it back as
    // stored while the person leaves that text as it is. Set, it stands for `body`.
    std::optional<kit::OutsideText> storedBody = std::nullopt;
    // When present and not blank, the window builds its document from it instead of `body`.
    std::optional<QString> bodyHtml = std::nullopt;
    QString importance = QStringLiteral("NORMAL");

    static ComposePrefill reply(const MessageDetail &message);
    // Everyone the message went to, the sender first, once each and without `ownAddress`
    // (the answering mailbox); everyone lands in To.
    static ComposePrefill replyAll(const MessageDetail &message,
                                   const std::optional<kit::OutsideText> &ownAddress = std::nullopt);
    static ComposePrefill forward(const MessageDetail &message);
    // One of the three answers above, as the list's and the results' row commands ask for it.
    enum class Answer { reply, replyAll, forward };
    static ComposePrefill answering(Answer kind, const MessageDetail &message,
                                    const std::optional<kit::OutsideText> &ownAddress = std::nullopt);
    // The content of a draft being reopened, as it is stored.
    static ComposePrefill draft(const MessageDetail &message);

    static QString htmlToPlainText(const QString &html);

    // "Re: " or "Tr: " in front, unless the subject already starts with that prefix.
    static QString replySubject(const QString &subject);
    static QString forwardSubject(const QString &subject);

    bool operator==(const ComposePrefill &) const = default;
};
