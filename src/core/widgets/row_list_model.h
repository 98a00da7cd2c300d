// The rows of a RowListView: one keyed entry per row (an icon, a title, an optional second
// line and trailing word, and the row's actions), with their outside texts cleaned and capped
// as they enter, so that painting a row costs the same whatever the server sent.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

// The colour a part of a row is painted in, read from the palette at paint time so that a
// shown list follows a theme change.
enum class RowTone { normal, muted, primary, error, outline, tertiary };

struct RowAction {
    enum class Kind {
        icon,     // an icon button (its text is the tooltip and accessible name)
        switchOn, // an on/off switch, on
        switchOff,
        text, // a text button showing its text
    };
    QString key;
    Kind kind = Kind::icon;
    QString icon;
    QString text;
    RowTone tone = RowTone::muted;

    bool isSwitch() const { return kind == Kind::switchOn || kind == Kind::switchOff; }
};

struct RowEntry {
    QString key;
    QString icon;
    RowTone iconTone = RowTone::muted;
    // A name or an address drawn as its initials avatar in the icon's place (outside text).
    QString avatar;
    QString title;
    // The title in semi-bold (an unread message).
    bool strongTitle = false;
    QString subtitle;
    RowTone subtitleTone = RowTone::muted;
    QString trailing;
    RowTone trailingTone = RowTone::muted;
    QList<RowAction> actions;
    // A click on the row outside its actions, or Enter on it, activates it.
    bool activates = false;
    bool enabled = true;
    // The row stands out on a tinted background (the open message among its conversation).
    bool marked = false;
};

class RowListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1 };
    // Far more than a row shows at any width.
    static constexpr int kMaxChars = 1000;

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<RowEntry> rows);
    const QList<RowEntry> &rows() const { return rows_; }
    const RowEntry &entry(int row) const { return rows_.at(row); }
    int rowOf(const QString &key) const;
    // Goes up with every setRows: what was learnt of a row by its place may be stale since.
    quint64 generation() const { return generation_; }
    // Outside text as a row keeps it: one line, without bidi controls, no longer than kMaxChars.
    static QString cleaned(const QString &text);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<RowEntry> rows_;
    quint64 generation_ = 0;
};
