/*
 * Flattens a loaded list state into the rows the view shows and gathers the texts its date headers
 * use. Rows hold indexes into the state's two lists, not messages, so they are valid just for the
 * state they were built from. The grouping function gives each message a label, and a change of
 * label from one message to the next opens a header.
 */
#include "features/messages/presentation/list/message_list_rows.h"

#include "kit/local_time_batch.h"
#include "l10n/app_l10n.h"

QList<MessageListRow> buildMessageListRows(const MessageListLoaded &state, MessageGrouping grouping,
                                           const QDateTime &now, const MessageGroupLabels &labels,
                                           const QSet<QString> &collapsed)
{
    QList<MessageListRow> rows;
    // The 2 stands for the pinned header and the paging row; date headers come on top and may
    // still grow the list.
    rows.reserve(state.pinned.size() + state.messages.size() + 2);
    if (!state.pinned.isEmpty()) {
        rows.append({MessageListRowKind::pinnedHeader, 0});
        for (int i = 0; i < state.pinned.size(); ++i)
            rows.append({MessageListRowKind::pinnedTile, i});
    }
    std::optional<QString> lastLabel;
    const kit::LocalTimeBatch local;
    for (int i = 0; i < state.messages.size(); ++i) {
        const MessageSummary &m = state.messages.at(i);
        const std::optional<QDateTime> date = m.receivedAt ? m.receivedAt : m.sentAt;
        const std::optional<QString> label = messageGroupLabel(date, grouping, now, labels, local);
        // A message without a label belongs to no group, so folding cannot hide it. `lastLabel` is
        // left alone: if the next message carries the earlier label, no second header appears.
        if (!label) {
            rows.append({MessageListRowKind::normalTile, i});
            continue;
        }
        // Labels A, A, B, A give headers at indexes 0, 2 and 3. The unset `lastLabel` differs from
        // any label, so the first labelled message opens a header.
        if (label != lastLabel) {
            rows.append({MessageListRowKind::dateHeader, i, *label});
            lastLabel = label;
        }
        if (!collapsed.contains(*label))
            rows.append({MessageListRowKind::normalTile, i});
    }
    if (state.hasMore)
        rows.append({MessageListRowKind::more, 0});
    return rows;
}

MessageGroupLabels messageGroupLabelsOf(const AppL10n &l10n)
{
    MessageGroupLabels labels;
    labels.today = l10n.messageGroupToday();
    labels.yesterday = l10n.messageGroupYesterday();
    labels.thisWeek = l10n.messageGroupThisWeek();
    labels.thisMonth = l10n.messageGroupThisMonth();
    labels.older = l10n.messageGroupOlder();
    labels.withoutDate = l10n.messageGroupWithoutDate();
    labels.lastWeek = l10n.messageGroupLastWeek();
    // Captures the catalogue by value, so the function does not depend on the caller's reference
    // staying alive.
    labels.weekRange = [l10n](const QString &start, const QString &end) {
        return l10n.messageGroupWeekRange(start, end);
    };
    labels.months = {l10n.messageGroupMonthJanuary(),   l10n.messageGroupMonthFebruary(),
                     l10n.messageGroupMonthMarch(),     l10n.messageGroupMonthApril(),
                     l10n.messageGroupMonthMay(),       l10n.messageGroupMonthJune(),
                     l10n.messageGroupMonthJuly(),      l10n.messageGroupMonthAugust(),
                     l10n.messageGroupMonthSeptember(), l10n.messageGroupMonthOctober(),
                     l10n.messageGroupMonthNovember(),  l10n.messageGroupMonthDecember()};
    return labels;
}
