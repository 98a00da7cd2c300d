/*
 * Turns the opened message and the list around it into header labels, date texts and the ids of
 * neighbouring messages. The functions work from their arguments alone and can be called in any
 * order. headerLabels() formats each field through labelParticipants(), while resolveNextTarget()
 * and siblingIds() both search visibleOrder(), so a move after a removal and a step to a neighbour
 * follow the same order.
 */
#include "features/messages/presentation/reading/reading_format.h"

#include "core/widgets/row_list_model.h"
#include "features/messages/domain/message_sender.h"
#include "kit/local_time_batch.h"
#include <QRegularExpression>
#include <QUrl>

QString labelParticipants(const QList<Participant> &participants,
                          const std::optional<kit::OutsideText> &ownAddress, const QString &you)
{
    QStringList labels;
    for (const Participant &participant : participants) {
        // Each name and address the mail gives is cleaned and capped on its own, so that one
        // huge or multi-line value neither breaks the line nor pushes the others out.
        const QString name = participant.name ? participant.name->oneLine().trimmed() : QString();
        const QString address = participant.address.oneLine();
        // Tested before the name, so the own address reads as `you` even when the mail gives it a
        // display name.
        if (isOwnAddress(ownAddress, participant.address))
            labels << you;
        else if (!name.isEmpty())
            labels << name + QStringLiteral(" <") + address + u'>';
        else
            labels << address;
    }
    return labels.join(QStringLiteral(", "));
}

HeaderLabels headerLabels(const MessageDetail &message, const std::optional<kit::OutsideText> &ownAddress,
                          const QString &you)
{
    // Brings recipients into the same shape as the sender, so that one formatter serves all the
    // fields.
    const auto of = [&](const QString &type) {
        QList<Participant> list;
        for (const MessageRecipient &recipient : message.recipientsOfType(type))
            list.append({recipient.address, recipient.displayName});
        return list;
    };
    HeaderLabels labels;
    labels.from = labelParticipants({{message.fromAddress, message.fromName}}, ownAddress, you);
    labels.to = labelParticipants(of(QStringLiteral("TO")), ownAddress, you);
    labels.cc = labelParticipants(of(QStringLiteral("CC")), ownAddress, you);
    // For other directions bcc stays empty, which also keeps it from making the header
    // collapsible.
    if (message.direction.toUpper() == u"OUTBOUND")
        labels.bcc = labelParticipants(of(QStringLiteral("BCC")), std::nullopt, you);
    return labels;
}

bool headerIsCollapsible(const HeaderLabels &labels)
{
    return labels.to.contains(QStringLiteral(", ")) || labels.cc.contains(QStringLiteral(", "))
           || !labels.cc.isEmpty() || !labels.bcc.isEmpty();
}

QString formatFullDate(const QDateTime &moment)
{
    return moment.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString formatDue(const QDateTime &moment)
{
    const QDateTime local = moment.toLocalTime();
    // The " a " is joined outside the patterns because Qt reads an unquoted "a" in a time format
    // as the AM/PM marker.
    return local.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" a ")
           + local.toString(QStringLiteral("HH:mm"));
}

QString conversationDate(const std::optional<QDateTime> &moment, const QDateTime &now)
{
    if (!moment)
        return {};
    // One per message of the conversation: through the shared look at the zone.
    const QDateTime local = kit::localTime(*moment);
    // Compares local calendar days, not elapsed time: a message from 23:50 read at 00:10 already
    // shows its date.
    if (local.date() == kit::localTime(now).date())
        return local.toString(QStringLiteral("HH:mm"));
    return local.toString(QStringLiteral("dd/MM"));
}

QStringList visibleOrder(const MessageListLoaded &list)
{
    QStringList ids;
    for (const MessageSummary &row : list.pinned)
        ids << row.id;
    for (const MessageSummary &row : list.messages)
        ids << row.id;
    return ids;
}

std::optional<QString> resolveNextTarget(const QString &mode, const MessageListState *list,
                                         const QString &removedId)
{
    if (mode == u"list" || !list)
        return std::nullopt;
    const auto *loaded = std::get_if<MessageListLoaded>(list);
    if (!loaded)
        return std::nullopt;
    const QStringList ids = visibleOrder(*loaded);
    // The removed id must still be in the list passed in, so the caller needs the state from
    // before the removal; otherwise there is no position to start from.
    const qsizetype at = ids.indexOf(removedId);
    if (at < 0)
        return std::nullopt;
    // With rows a, b, c, removing b gives c for "next" and a for other modes; removing c gives b
    // in either case. A list holding only the removed row gives nothing.
    const std::optional<QString> after = at + 1 < ids.size() ? std::optional(ids.at(at + 1)) : std::nullopt;
    const std::optional<QString> before = at > 0 ? std::optional(ids.at(at - 1)) : std::nullopt;
    if (mode == u"next")
        return after ? after : before;
    return before ? before : after;
}

SiblingIds siblingIds(const MessageListState *list, const QString &messageId)
{
    const auto *loaded = list ? std::get_if<MessageListLoaded>(list) : nullptr;
    if (!loaded)
        return {};
    const QStringList ids = visibleOrder(*loaded);
    const qsizetype at = ids.indexOf(messageId);
    if (at < 0)
        return {};
    SiblingIds siblings;
    // The first row has no previous and the last no next; the last pinned row is followed by the
    // first unpinned one.
    if (at > 0)
        siblings.previous = ids.at(at - 1);
    if (at + 1 < ids.size())
        siblings.next = ids.at(at + 1);
    return siblings;
}

QString suggestedEventTitle(const QString &subject, const QString &fallback)
{
    // Compiled once and reused. The optional space before the colon also accepts the French
    // spelling "Re :".
    static const QRegularExpression prefix(QStringLiteral("^(re|tr|fwd|fw)\\s*:\\s*"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString title = subject.trimmed();
    // Prefixes pile up, so they come off one by one: "RE: Tr : Budget" becomes "Tr : Budget", then
    // "Budget". Each match removes at least a prefix and its colon, so the loop ends.
    for (;;) {
        const QRegularExpressionMatch match = prefix.match(title);
        if (!match.hasMatch())
            break;
        title = title.mid(match.capturedLength()).trimmed();
    }
    // A subject made of prefixes only, such as "Re:", ends up empty and takes the fallback.
    return title.isEmpty() ? fallback : title;
}

QString formatDetectedDate(const DetectedDate &date, const QStringList &weekdays, const QStringList &months)
{
    const QDate day = date.date.date();
    // Qt counts Monday and January as 1, so the lists must start with them: March reads entry 2. A
    // list that is too short leaves the name empty.
    QString text = weekdays.value(day.dayOfWeek() - 1) + u' ' + QString::number(day.day()) + u' '
                   + months.value(day.month() - 1) + u' ' + QString::number(day.year());
    if (date.hasTime) {
        // The time is used as stored, without the conversion to local time made for the other
        // dates. Only the minutes are padded: 9:05 gives "9h05".
        const QTime time = date.date.time();
        text += QStringLiteral(" à ") + QString::number(time.hour()) + u'h'
                + QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
    }
    return text;
}

QString routeSegment(const QString &value)
{
    // A slash is encoded too, so "a/b" becomes "a%2Fb" and stays one segment. The encoded bytes
    // are plain ASCII, so reading them as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
