// The texts and choices of the reading pane that depend on data only: participant labels,
// dates, the message to open after a removal, the neighbours of the open message.
#pragma once

#include "features/messages/application/message_list_state.h"
#include "features/messages/domain/detected_date.h"
#include "features/messages/domain/message_detail.h"

#include "kit/safe_html/outside_text.h"
#include <QDateTime>

#include <QString>
#include <QStringList>

#include <optional>

// Moments moved by whole days of 24 hours.
inline constexpr qint64 kSecondsPerDay = 24 * 3600;

struct Participant {
    kit::OutsideText address;
    std::optional<kit::OutsideText> name;
};

// "You" for the own address (trimmed, case ignored), else "Name <address>" or the address;
// joined with ", ".
QString labelParticipants(const QList<Participant> &participants,
                          const std::optional<kit::OutsideText> &ownAddress, const QString &you);

struct HeaderLabels {
    QString from;
    QString to;
    QString cc;
    QString bcc; // outgoing mail only, never "You"
    bool operator==(const HeaderLabels &) const = default;
};
HeaderLabels headerLabels(const MessageDetail &message, const std::optional<kit::OutsideText> &ownAddress,
                          const QString &you);
// Long enough to fold: several To or Cc, or any Cc or Bcc.
bool headerIsCollapsible(const HeaderLabels &labels);

// 05/03/2025 14:07, local time.
QString formatFullDate(const QDateTime &moment);
// 05/03/2025 a 17:00, local time.
QString formatDue(const QDateTime &moment);
// Today: 09:05; another day: 05/03 (local).
QString conversationDate(const std::optional<QDateTime> &moment, const QDateTime &now);

// The ids of the list in the order the user sees them: pinned rows, then the others.
QStringList visibleOrder(const MessageListLoaded &list);
// The message to open after `removedId` left the list; none for the "list" mode, a list not
// loaded or an id not in it. "next" prefers the following row, any other mode the previous.
std::optional<QString> resolveNextTarget(const QString &mode, const MessageListState *list,
                                         const QString &removedId);
struct SiblingIds {
    std::optional<QString> previous;
    std::optional<QString> next;
};
SiblingIds siblingIds(const MessageListState *list, const QString &messageId);

// The subject without its reply and forward prefixes, else the fallback.
QString suggestedEventTitle(const QString &subject, const QString &fallback);
// "Tuesday 5 March 2025", then " à 9h05" for a timed date.
QString formatDetectedDate(const DetectedDate &date, const QStringList &weekdays, const QStringList &months);

// Encodes one path segment of a route.
QString routeSegment(const QString &value);
