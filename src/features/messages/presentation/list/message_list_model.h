// The rows of one folder's list as a Qt model: section headers, message rows and the paging
// indicator are all rows, so the view builds only what is on screen.
#pragma once

#include "features/messages/presentation/list/message_list_rows.h"
#include "features/messages/presentation/list/message_row_actions.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QSet>

#include <optional>

// A message's outside texts as its row shows them: one line each, without bidi controls, capped.
// Made once as the messages come in, so that painting shows them as they are kept here.
struct MessageRowTexts {
    QString subject;
    QString preview;
    QStringList categories;
};

class MessageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, MessageIdRole, LabelRole };

    // What the rows are built with besides the holder's state.
    struct Context {
        MessageGrouping grouping = MessageGrouping::auto_;
        QDateTime now = {};
        MessageGroupLabels labels = {};
        QString folderToken = {};
        std::optional<QString> openMessageId = std::nullopt;
        MessageRowAllowance allowance = {}; // what the rows may do
        // When set, every message row but a draft gets exactly these actions instead, and a draft
        // none: it is only opened (the search results).
        std::optional<QList<MessageRowAction>> actions = std::nullopt;
        // Rows shown outside their folder (the search results): the sender, not the recipients,
        // whatever the folder; dates as outside the dated main section; no selection checkbox.
        bool plainRows = false;
        bool dragAllowed = false;
    };

    explicit MessageListModel(QObject *parent = nullptr);

    // Rebuilds the rows. Rows that stay the same keep their place, so an appended page or a
    // selection change does not move the list.
    void setState(const MessageListLoaded &state);
    void setContext(Context context);
    // Both at once: the rows are rebuilt once.
    void update(const MessageListLoaded &state, Context context);
    const Context &context() const { return context_; }
    const MessageListLoaded &state() const { return state_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const MessageListRow &rowAt(int row) const { return rows_.at(row); }
    const QList<MessageListRow> &rows() const { return rows_; }
    // The message of a tile row; null for the other rows.
    const MessageSummary *messageAt(int row) const;
    // The texts a tile row shows (empty ones for the other rows).
    const MessageRowTexts &textsAt(int row) const;
    // The row of the message, -1 when it is not shown.
    int rowOfMessage(const QString &id) const;
    bool isTile(int row) const;
    bool isPinnedRow(int row) const;
    // The actions the row at `row` is given (none for rows that are not messages).
    QList<MessageRowAction> actionsAt(int row) const;

    // The list shows recipients in place of senders.
    bool sentStyle() const;
    // The row belongs to the dated main section (a day's row shows its time, not "Yesterday").
    bool inMainSection(int row) const { return !isPinnedRow(row) && !context_.plainRows; }
    // Rows may be taken into a selection from their hover checkbox.
    bool selectable() const { return !context_.plainRows; }
    // A selection exists; pinned rows take no part in it.
    bool selectionMode() const { return !state_.selectedIds.isEmpty(); }
    bool inSelection(const QString &id) const { return state_.selectedIds.contains(id); }
    bool isOpen(const QString &id) const { return context_.openMessageId == id; }
    int pinnedCount() const { return int(state_.pinned.size()); }

    // Folded date groups, by their label; kept while the list stays loaded.
    const QSet<QString> &collapsed() const { return collapsed_; }
    void toggleCollapsed(const QString &label);
    bool isCollapsed(const QString &label) const { return collapsed_.contains(label); }

    // The row under the pointer (-1: none), and the message being dragged (drawn faded).
    int hoveredRow() const { return hoveredRow_; }
    void setHoveredRow(int row);
    const QString &draggedId() const { return draggedId_; }
    void setDraggedId(const QString &id);

private:
    void rebuild();
    void takeTexts();
    QString keyOf(const MessageListRow &row) const;

    MessageListLoaded state_;
    Context context_;
    QList<MessageListRow> rows_;
    // Beside the holder's lists, index for index.
    QList<MessageRowTexts> pinnedTexts_;
    QList<MessageRowTexts> messageTexts_;
    QStringList keys_;
    QSet<QString> collapsed_;
    int hoveredRow_ = -1;
    QString draggedId_;
};
