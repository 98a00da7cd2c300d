// Paints every row of the message list (section headers, message rows, the paging
// indicator) and tells which part of a row a point falls on: the hover buttons, the hover
// checkbox and the fold toggle of a date header are painted, not child widgets.
#pragma once

#include "core/widgets/theme_roles.h"
#include "features/messages/presentation/list/message_list_model.h"

#include "l10n/app_l10n_lookup.h"

#include <QDateTime>
#include <QStyledItemDelegate>

class UserSettings;

// The user's display settings a row follows.
struct MessageRowDisplay {
    QString density = QStringLiteral("default");
    bool senderFirst = true;
    int previewLines = 2; // 0..3; the preview takes one line whatever the number above 0
    QString keyboardScheme = QStringLiteral("outlook");

    static MessageRowDisplay from(const UserSettings &settings);
    int verticalPadding() const;
    bool operator==(const MessageRowDisplay &) const = default;
};

// What a point of a row is over.
struct MessageRowHit {
    enum class Kind { none, row, hoverCheckbox, action, groupToggle };
    Kind kind = Kind::none;
    MessageRowAction action = MessageRowAction::toggleRead; // with Kind::action
    bool operator==(const MessageRowHit &) const = default;
};

class MessageRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 28;
    static constexpr int kMoreHeight = 40;
    static constexpr int kButtonSize = 32;
    static constexpr int kLineHeight = 20;
    static constexpr int kPreviewLineHeight = 18;

    explicit MessageRowDelegate(QObject *parent = nullptr);

    void setDisplay(const MessageRowDisplay &display) { display_ = display; }
    const MessageRowDisplay &display() const { return display_; }
    void setColors(const ThemeRoles &colors) { colors_ = colors; }
    void setTexts(const AppL10n &l10n) { l10n_ = l10n; }
    const AppL10n &texts() const { return l10n_; }
    const ThemeRoles &colors() const { return colors_; }
    // "now" of the date texts, taken once per list build.
    void setNow(const QDateTime &now) { now_ = now; }
    // The angle of the paging indicator's arc, advanced by the view while it is on screen.
    void setSpinnerPhase(int degrees) { spinnerPhase_ = degrees; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // `rect` is the row's rectangle, `pos` in the same coordinates; the hover parts count only
    // on the row under the pointer.
    MessageRowHit hitTest(const MessageListModel &model, int row, const QRect &rect, const QPoint &pos) const;
    // The height of a message row; the third line comes with a preview or with marks.
    int tileHeight(const MessageSummary &message) const;
    // Whether a row shows the strip of hover buttons now.
    bool showsHoverStrip(const MessageListModel &model, int row) const;
    // The rectangles of the hover buttons of a row, in drawing order.
    QList<QPair<MessageRowAction, QRect>> hoverButtons(const MessageListModel &model, int row,
                                                       const QRect &rect) const;
    QRect hoverCheckboxRect(const QRect &rect) const;
    QString actionTooltip(MessageRowAction action, const MessageSummary &message) const;

private:
    void paintHeader(QPainter *p, const QRect &rect, const MessageListModel &model, int row) const;
    void paintTile(QPainter *p, const QRect &rect, const MessageListModel &model, int row) const;
    void paintMore(QPainter *p, const QRect &rect) const;
    void paintGlyph(QPainter *p, const QRect &rect, const QString &name, const QColor &color, int size) const;
    int paintMarks(QPainter *p, const MessageSummary &m, const QStringList &categories, int right,
                   int centerY) const;
    bool showsHoverCheckbox(const MessageListModel &model, int row) const;

    MessageRowDisplay display_;
    ThemeRoles colors_;
    AppL10n l10n_ = lookupAppL10n(L10nLocale(u"en"));
    QDateTime now_;
    int spinnerPhase_ = 0;
};
