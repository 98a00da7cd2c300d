/*
 * Turns the loaded message state into flat rows and tells Qt's views what changed. New state, its
 * prepared texts and the context are stored first, then rebuild() makes fresh rows, compares their
 * keys with the old ones and signals only the differing middle as removed and inserted. A row
 * holds an index into the pinned or the normal list instead of the message itself, so messageAt()
 * and textsAt() resolve it against the current state on each call.
 */
#include "features/messages/presentation/list/message_list_model.h"

#include "features/messages/presentation/list/message_tile_texts.h"

namespace {

// The preview is also run through simplified(), which trims it and shrinks inner runs of
// whitespace to one space; the subject keeps its spacing.
MessageRowTexts rowTextsOf(const MessageSummary &message)
{
    MessageRowTexts texts;
    texts.subject = message.subject.oneLine();
    texts.preview = message.preview.oneLine().simplified();
    texts.categories.reserve(message.categories.size());
    for (const kit::OutsideText &category : message.categories)
        texts.categories << messagetile::category(category);
    return texts;
}

QList<MessageRowTexts> rowTextsOf(const QList<MessageSummary> &messages)
{
    QList<MessageRowTexts> texts;
    texts.reserve(messages.size());
    for (const MessageSummary &message : messages)
        texts << rowTextsOf(message);
    return texts;
}

} // namespace

MessageListModel::MessageListModel(QObject *parent) : QAbstractListModel(parent) {}

void MessageListModel::setState(const MessageListLoaded &state)
{
    state_ = state;
    // Taken before rebuild(), whose signals can make a view ask for texts at once; by then the
    // texts must match the new state.
    takeTexts();
    rebuild();
}

void MessageListModel::setContext(Context context)
{
    // The prepared texts depend on the messages alone, so a new context does not need them made
    // again.
    context_ = std::move(context);
    rebuild();
}

void MessageListModel::update(const MessageListLoaded &state, Context context)
{
    state_ = state;
    takeTexts();
    context_ = std::move(context);
    rebuild();
}

void MessageListModel::takeTexts()
{
    pinnedTexts_ = rowTextsOf(state_.pinned);
    messageTexts_ = rowTextsOf(state_.messages);
}

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const MessageListRow &row = rows_.at(index.row());
    const MessageSummary *message = messageAt(index.row());
    switch (role) {
    case KindRole:
        return int(row.kind);
    case MessageIdRole:
        return message ? QVariant(message->id) : QVariant();
    case LabelRole:
        return row.label;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (message)
            return textsAt(index.row()).subject;
        return row.label;
    default:
        return {};
    }
}

// The index check matters while rebuild() runs: state_ is already new, but rows_ may still hold
// old indexes. With 50 messages before and 20 now, an old row with index 30 gives null instead of
// reading past the end.
const MessageSummary *MessageListModel::messageAt(int row) const
{
    if (row < 0 || row >= rows_.size())
        return nullptr;
    const MessageListRow &r = rows_.at(row);
    if (r.kind == MessageListRowKind::pinnedTile && r.index < state_.pinned.size())
        return &state_.pinned.at(r.index);
    if (r.kind == MessageListRowKind::normalTile && r.index < state_.messages.size())
        return &state_.messages.at(r.index);
    return nullptr;
}

const MessageRowTexts &MessageListModel::textsAt(int row) const
{
    // Static because a reference is returned, which has to outlive the call.
    static const MessageRowTexts none;
    if (row < 0 || row >= rows_.size())
        return none;
    const MessageListRow &r = rows_.at(row);
    if (r.kind == MessageListRowKind::pinnedTile && r.index < pinnedTexts_.size())
        return pinnedTexts_.at(r.index);
    if (r.kind == MessageListRowKind::normalTile && r.index < messageTexts_.size())
        return messageTexts_.at(r.index);
    return none;
}

// Walks the rows from the top and returns the first match, so a message shown both pinned and in
// the main part is found at its upper row.
int MessageListModel::rowOfMessage(const QString &id) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (const MessageSummary *m = messageAt(i); m && m->id == id)
            return i;
    return -1;
}

bool MessageListModel::isTile(int row) const
{
    return messageAt(row) != nullptr;
}

bool MessageListModel::isPinnedRow(int row) const
{
    return row >= 0 && row < rows_.size() && rows_.at(row).kind == MessageListRowKind::pinnedTile;
}

QList<MessageRowAction> MessageListModel::actionsAt(int row) const
{
    const MessageSummary *m = messageAt(row);
    if (!m)
        return {};
    // A list that is set but empty still counts as set: the rows then get no actions, and the
    // allowance is not consulted.
    if (context_.actions)
        return m->isDraft ? QList<MessageRowAction>() : *context_.actions;
    return messageRowActions(context_.allowance, *m);
}

bool MessageListModel::sentStyle() const
{
    if (context_.plainRows)
        return false;
    const QString token = context_.folderToken.toUpper();
    return token == QLatin1String("SENT") || token == QLatin1String("OUTBOX");
}

void MessageListModel::toggleCollapsed(const QString &label)
{
    // remove() returns false when the label was not folded, which is the case where it has to be
    // added.
    if (!collapsed_.remove(label))
        collapsed_.insert(label);
    rebuild();
}

void MessageListModel::setHoveredRow(int row)
{
    if (row == hoveredRow_)
        return;
    const int previous = hoveredRow_;
    hoveredRow_ = row;
    // Both the row left and the row entered need repainting. The range check skips -1 and
    // positions that no longer exist.
    for (int r : {previous, row})
        if (r >= 0 && r < rows_.size())
            Q_EMIT dataChanged(index(r), index(r));
}

void MessageListModel::setDraggedId(const QString &id)
{
    if (id == draggedId_)
        return;
    // A message that has left the list also gives -1, so only rows still shown are repainted.
    const int previous = draggedId_.isEmpty() ? -1 : rowOfMessage(draggedId_);
    draggedId_ = id;
    const int now = id.isEmpty() ? -1 : rowOfMessage(id);
    for (int r : {previous, now})
        if (r >= 0)
            Q_EMIT dataChanged(index(r), index(r));
}

// The identity of a row across rebuilds. The prefix keeps kinds apart, so one message shown as
// pinned and as normal has two keys; a date header joins its index and label, as in "D2:Today".
// The tile cases index state_ unchecked, so pass only rows built from the current state.
QString MessageListModel::keyOf(const MessageListRow &row) const
{
    switch (row.kind) {
    case MessageListRowKind::pinnedHeader:
        return QStringLiteral("P");
    case MessageListRowKind::more:
        return QStringLiteral("M");
    case MessageListRowKind::dateHeader:
        return QStringLiteral("D%1:").arg(row.index) + row.label;
    case MessageListRowKind::pinnedTile:
        return QStringLiteral("p") + state_.pinned.at(row.index).id;
    case MessageListRowKind::normalTile:
        return QStringLiteral("n") + state_.messages.at(row.index).id;
    }
    return {};
}

// Example: old keys a, b, M and new keys a, b, c, M give head 2 and tail 1, so nothing is removed
// and one row is inserted at 2. The view keeps its place on the other rows.
void MessageListModel::rebuild()
{
    QList<MessageListRow> next = buildMessageListRows(state_, context_.grouping, context_.now,
                                                      context_.labels, collapsed_);
    QStringList nextKeys;
    nextKeys.reserve(next.size());
    for (const MessageListRow &r : next)
        nextKeys << keyOf(r);

    // The common head and tail of the old and new rows stay; the middle is replaced, so an
    // appended page, a folded group or a removed row moves nothing else.
    const int oldCount = int(keys_.size());
    const int newCount = int(nextKeys.size());
    int head = 0;
    while (head < oldCount && head < newCount && keys_.at(head) == nextKeys.at(head))
        ++head;
    // Bounded by what the head left over, so no row is counted twice. For old keys X, X and new
    // key X, head is 1 and tail must stay 0; counting X again would make the inserted count -1.
    int tail = 0;
    while (tail < oldCount - head && tail < newCount - head
           && keys_.at(oldCount - 1 - tail) == nextKeys.at(newCount - 1 - tail))
        ++tail;
    const int removed = oldCount - head - tail;
    const int inserted = newCount - head - tail;

    // Removal comes first, leaving exactly head plus tail, so the insertion position is again
    // head. Qt needs rows_ to change between the begin and end calls, and the last row passed to
    // them is inclusive.
    if (removed > 0) {
        beginRemoveRows({}, head, head + removed - 1);
        rows_.remove(head, removed);
        keys_.remove(head, removed);
        endRemoveRows();
    }
    if (inserted > 0) {
        beginInsertRows({}, head, head + inserted - 1);
        for (int i = 0; i < inserted; ++i) {
            rows_.insert(head + i, next.at(head + i));
            keys_.insert(head + i, nextKeys.at(head + i));
        }
        endInsertRows();
    }
    // Indexes into the holder's lists may have moved under unchanged keys.
    rows_ = std::move(next);
    keys_ = std::move(nextKeys);
    // Hover is kept as a position, not a message, so it is dropped once the list is too short to
    // have that row.
    if (hoveredRow_ >= rows_.size())
        hoveredRow_ = -1;
    // Keys cover identity only. A kept row may still have a changed message, selection or context,
    // so the whole range is announced as changed.
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
}
