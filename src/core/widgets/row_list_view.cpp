/*
 * Paints rows and their actions without a widget for each, and turns mouse and keys into signals
 * named by row and action key. Painting, hit testing and tooltips take their rectangles from
 * geometryOf, so what is drawn is what is clicked. A click or key ends in press(), which emits
 * actionTriggered or activated. The keyboard's place is the current index plus keyAction_, where
 * -1 means the row itself. Hover, press and keyboard are kept as places, which new rows make
 * stale, so setRows carries them over by key or drops them.
 */
#include "core/widgets/row_list_view.h"

#include "core/widgets/row_list_accessible.h"
#include "core/widgets/sender_avatar.h"
#include "core/widgets/switch_box.h"
#include "core/widgets/theme_roles.h"
#include "kit/icons.h"

#include <QAccessible>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <optional>

namespace {

QColor toneColour(RowTone tone, const ThemeRoles &roles)
{
    // Without a default a compiler can warn when a tone is added to RowTone and not here; the
    // return below serves a value outside the enum.
    switch (tone) {
    case RowTone::normal:
        return roles.onSurface;
    case RowTone::muted:
        return roles.onSurfaceVariant;
    case RowTone::primary:
        return roles.primary;
    case RowTone::error:
        return roles.error;
    case RowTone::outline:
        return roles.outline;
    case RowTone::tertiary:
        return roles.tertiary;
    }
    return roles.onSurface;
}

// Keeps the family and other traits of the base font but replaces its size, so the style's pixel
// sizes hold whatever size the view's font has.
QFont sizedFont(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QColor faded(QColor colour, float alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// Paints the rows of a RowListView; everything it draws comes from the row's entry and the
// view's state (hover, keyboard), so the view keeps no widget per row.
class RowListDelegate : public QStyledItemDelegate {
public:
    explicit RowListDelegate(RowListView *view) : QStyledItemDelegate(view), view_(view) {}

    // The index is ignored because all rows are equally high, which setUniformItemSizes in the
    // view's constructor relies on.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), view_->rowHeight()};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const RowListModel *model = view_->rowModel();
        const int row = index.row();
        const RowEntry &entry = model->entry(row);
        const RowListStyle &style = view_->rowStyle();
        const ThemeRoles roles = ThemeRoles::of(option.palette);
        // hitAt makes the same call with the same rectangle, which keeps the painted actions and
        // the clickable ones in one place.
        const RowListView::Geometry g = view_->geometryOf(option.rect, entry);
        const int hovered = view_->hoveredAction(row);
        const bool rowHovered = view_->isHovered(row);
        const bool focused = view_->hasFocus() && view_->currentIndex().row() == row;
        // Stays -1 without focus, so no action shows a keyboard ring while the keyboard is
        // elsewhere.
        const int keyAction = focused ? view_->keyboardAction(row) : -1;
        p->save();
        // The opacity holds for everything painted after it, until the divider sets it back to 1.
        if (!entry.enabled)
            p->setOpacity(0.38);
        if (entry.marked) {
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(faded(roles.secondaryContainer, 0.4f));
            p->drawRoundedRect(QRectF(option.rect), 4, 4);
        }
        if (rowHovered && entry.enabled)
            p->fillRect(option.rect, faded(roles.onSurface, 0.05f));
        if (!entry.avatar.isEmpty())
            SenderAvatar::paint(p, QRectF(g.icon), entry.avatar, view_->font());
        else if (!entry.icon.isEmpty())
            kit::Icons::icon(entry.icon, toneColour(entry.iconTone, roles), style.iconPixels).paint(p, g.icon);
        paintText(p, view_->titleFontOf(entry), toneColour(RowTone::normal, roles), g.title, entry.title);
        if (!entry.subtitle.isEmpty())
            paintText(p, view_->subtitleFont(), toneColour(entry.subtitleTone, roles), g.subtitle,
                      entry.subtitle);
        if (!entry.trailing.isEmpty())
            paintText(p, view_->trailingFont(), toneColour(entry.trailingTone, roles), g.trailing,
                      entry.trailing);
        for (int i = 0; i < entry.actions.size(); ++i)
            paintAction(p, option.palette, entry.actions.at(i), g.actions.at(i), hovered == i, keyAction == i,
                        entry.enabled);
        // An action under the keyboard draws its own ring in paintAction, so the row's dotted
        // frame shows only when the keyboard is on the row itself.
        if (focused && keyAction < 0) {
            QPen pen(roles.primary, 1);
            pen.setStyle(Qt::DotLine);
            p->setPen(pen);
            p->setBrush(Qt::NoBrush);
            // Half a pixel inwards keeps the one-pixel pen inside the row: a row 300 wide from 0
            // gets lines at 0.5 and 299.5.
            p->drawRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        // The last row has no line below it, though its height still includes the pixel for one.
        if (style.dividers && row + 1 < model->rowCount()) {
            p->setOpacity(1);
            // QRect::bottom() is the last pixel inside the row, the one geometryOf leaves out of
            // the contents.
            p->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
                        roles.outlineVariant);
        }
        p->restore();
    }

private:
    static void paintText(QPainter *p, const QFont &font, const QColor &colour, const QRect &rect,
                          const QString &text)
    {
        // geometryOf gives width 0 when the icon and the actions leave a text no room.
        if (rect.width() <= 0)
            return;
        p->setFont(font);
        p->setPen(colour);
        p->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
    }

    void paintAction(QPainter *p, const QPalette &palette, const RowAction &action, const QRect &rect,
                     bool hovered, bool keyboard, bool enabled) const
    {
        const ThemeRoles roles = ThemeRoles::of(palette);
        const RowListStyle &style = view_->rowStyle();
        p->setRenderHint(QPainter::Antialiasing);
        if (action.isSwitch()) {
            // The action's rectangle is wider than the track, so the track is centred in it; a
            // click beside the track still counts.
            const QRect track(QPoint(rect.center().x() - SwitchBox::kTrackSize.width() / 2,
                                     rect.center().y() - SwitchBox::kTrackSize.height() / 2),
                              SwitchBox::kTrackSize);
            SwitchBox::paintTrack(p, track, palette, action.kind == RowAction::Kind::switchOn, hovered,
                                  keyboard, enabled);
            // A switch shows hover, keyboard and disabled states through paintTrack, so the shared
            // background, ring and tone below are not for it.
            return;
        }
        if (hovered || keyboard) {
            p->setPen(Qt::NoPen);
            p->setBrush(faded(roles.onSurface, hovered ? 0.08f : 0.05f));
            if (action.kind == RowAction::Kind::icon)
                p->drawEllipse(rect);
            else
                p->drawRoundedRect(rect, rect.height() / 2.0, rect.height() / 2.0);
        }
        if (keyboard) {
            p->setPen(QPen(roles.primary, 2));
            p->setBrush(Qt::NoBrush);
            // A pen two pixels wide straddles its path, so one pixel inwards keeps the ring within
            // the action's rectangle.
            const QRectF ring = QRectF(rect).adjusted(1, 1, -1, -1);
            if (action.kind == RowAction::Kind::icon)
                p->drawEllipse(ring);
            else
                p->drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
        }
        const QColor colour = toneColour(action.tone, roles);
        if (action.kind == RowAction::Kind::icon) {
            // QRect::center() rounds down for an even size, hence the + 1. A button 32 wide from 0
            // has its centre at 15; an icon of 20 starts at 15 - 10 + 1 = 6 and leaves 6 pixels on
            // either side.
            const QRect icon(rect.center().x() - style.actionIcon / 2 + 1,
                             rect.center().y() - style.actionIcon / 2 + 1, style.actionIcon,
                             style.actionIcon);
            kit::Icons::icon(action.icon, colour, style.actionIcon).paint(p, icon);
            return;
        }
        p->setFont(view_->actionFont());
        p->setPen(colour);
        p->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, action.text);
    }

    RowListView *view_;
};

} // namespace

RowListView::RowListView(RowListStyle style, Scrolling scrolling, QWidget *parent)
    : QListView(parent), style_(style), scrolling_(scrolling), model_(new RowListModel(this))
{
    // Before anything here can tell assistive technology of the view.
    row_list_accessibility::install();
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With byPanel the list is always as high as its rows and a scroll area around it does the
    // scrolling, so it needs no bar of its own.
    setVerticalScrollBarPolicy(scrolling_ == Scrolling::byPanel ? Qt::ScrollBarAlwaysOff
                                                                : Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lets Qt measure one row and use its height for the rest, so rowHeight() must not come to
    // depend on the entry.
    setUniformItemSizes(true);
    // Only the selection is switched off: the current index still moves, and it is what holds the
    // keyboard's row.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setWordWrap(false);
    // Brings move events with no button down, without which setHover would hear nothing until a
    // press.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // The width is whatever the layout gives, which is why the size hints can say 0 for it.
    setSizePolicy(QSizePolicy::Ignored,
                  scrolling_ == Scrolling::byPanel ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    setItemDelegate(new RowListDelegate(this));
    setModel(model_);
    if (scrolling_ == Scrolling::byPanel) {
        // Connected after setModel, so the view has handled the reset itself before its height
        // changes. The call below sets the height of the still empty list.
        connect(model_, &QAbstractItemModel::modelReset, this, &RowListView::fitHeight);
        fitHeight();
    }
}

void RowListView::setRows(QList<RowEntry> rows)
{
    // A copy, not a reference: the model is about to replace its list, and announceSwitchesChanged
    // needs the old entry afterwards.
    const std::optional<RowEntry> current = currentIndex().isValid()
                                                ? std::optional(model_->entry(currentIndex().row()))
                                                : std::nullopt;
    const QString currentKey = current ? current->key : QString();
    const int keyAction = keyAction_;
    // The row and action under a press not yet released, by key.
    QString pressedKey;
    QString pressedAction;
    // The pressed place is checked against the old rows, the ones it was taken from, and so must
    // be turned into keys before the model changes.
    if (pressed_.first >= 0 && pressed_.first < model_->rowCount()) {
        const RowEntry &entry = model_->entry(pressed_.first);
        pressedKey = entry.key;
        if (pressed_.second >= 0 && pressed_.second < entry.actions.size())
            pressedAction = entry.actions.at(pressed_.second).key;
    }
    model_->setRows(std::move(rows));
    // The pointer's place belongs to the old rows; the next mouse move finds it again.
    hoverRow_ = hoverAction_ = -1;
    pressed_ = {-1, -1};
    // Rows read again while a button is down (a refresh that came meanwhile) keep that press on
    // its row and action when they are still listed: its release still clicks them.
    if (const int row = pressedKey.isEmpty() ? -1 : model_->rowOf(pressedKey); row >= 0) {
        const RowEntry &entry = model_->entry(row);
        int action = -1;
        for (int i = 0; i < entry.actions.size() && action < 0; ++i)
            if (entry.actions.at(i).key == pressedAction)
                action = i;
        // A press on the row itself has no action key and carries over as -1. A press on an action
        // that is gone is dropped, or its release would click the row instead. With one row added
        // above, a press at {2, 1} becomes {3, 1}.
        if (pressedAction.isEmpty() || action >= 0)
            pressed_ = {row, action};
    }
    // The keyboard stays on the row it was on when that row is still listed.
    const int row = currentKey.isEmpty() ? -1 : model_->rowOf(currentKey);
    if (row >= 0) {
        // The keyboard has not moved: a list read again (after a switch was turned, say) tells
        // assistive technology only what changed, not the row and action once more.
        rereading_ = true;
        // The reset cleared the current index. Setting it calls currentChanged at once, so
        // rereading_ has to be up around exactly this line.
        selectionModel()->setCurrentIndex(model_->index(row), QItemSelectionModel::NoUpdate);
        rereading_ = false;
        // The row may have fewer actions now: with the keyboard on action 2 and two left it goes
        // to 1, and with none left to -1, the row itself.
        keyAction_ = std::min<int>(keyAction, int(model_->entry(row).actions.size()) - 1);
        if (keyAction_ != keyAction)
            announceKeyboard();
        // The old entry is there to read: a row was found only because a current key was taken
        // from it.
        announceSwitchesChanged(*current);
    } else {
        keyAction_ = -1;
    }
}

// Covers only the row the keyboard is on, and compares its actions by place, up to the shorter of
// the two lists.
void RowListView::announceSwitchesChanged(const RowEntry &before)
{
    const int row = currentIndex().row();
    if (row < 0 || !QAccessible::isActive())
        return;
    const RowEntry &now = model_->entry(row);
    for (int i = 0; i < now.actions.size() && i < before.actions.size(); ++i) {
        const RowAction &action = now.actions.at(i);
        // A switch holds its state in its kind, so going from switchOff to switchOn shows as a
        // different kind at the same place.
        if (!action.isSwitch() || action.kind == before.actions.at(i).kind)
            continue;
        if (QAccessibleInterface *item = row_list_accessibility::item(this, row, i)) {
            QAccessible::State changed;
            // Set to true for a switch turned off as well: the event's flags say which states
            // changed, not their new values, which are read from the item.
            changed.checked = true;
            QAccessibleStateChangeEvent event(item, changed);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void RowListView::announceKeyboard()
{
    // Only while a screen reader listens: Qt drops the event otherwise, and only after it has
    // the item, which would be made for nothing. A bridge that starts listening later reads
    // where the keyboard is from the list's focus child.
    const int row = currentIndex().row();
    if (!hasFocus() || row < 0 || !QAccessible::isActive())
        return;
    // With keyAction_ at -1 this is the row's own item, otherwise that of the action.
    if (QAccessibleInterface *item = row_list_accessibility::item(this, row, keyAction_)) {
        QAccessibleEvent event(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

QFont RowListView::titleFont() const
{
    return sizedFont(font(), style_.titlePixels, style_.titleWeight);
}

// Used for painting and for the tooltip's width check. Heights are measured with titleFont(), so a
// strong title does not make its row differ from the others.
QFont RowListView::titleFontOf(const RowEntry &entry) const
{
    return entry.strongTitle ? sizedFont(font(), style_.titlePixels, QFont::DemiBold) : titleFont();
}

QFont RowListView::subtitleFont() const
{
    return sizedFont(font(), style_.subtitlePixels);
}

QFont RowListView::trailingFont() const
{
    return sizedFont(font(), style_.trailingPixels);
}

QFont RowListView::actionFont() const
{
    return sizedFont(font(), 13, QFont::Medium);
}

// Depends on the style and font alone, so a two-line style keeps the second line's room even for a
// row without a subtitle. Texts 36 high, an icon of 24, a button of 32, padding of 6 above and
// below and dividers give 36 + 12 + 1 = 49.
int RowListView::rowHeight() const
{
    int texts = QFontMetrics(titleFont()).height();
    if (style_.twoLines)
        texts += style_.lineGap + QFontMetrics(subtitleFont()).height();
    const int inner = std::max({texts, style_.iconPixels, style_.actionButton});
    return inner + style_.padding.top() + style_.padding.bottom() + (style_.dividers ? 1 : 0);
}

// Lays a row out from both ends: the icon from the left, the actions and the trailing word from
// the right, and the title and subtitle in what remains. It reads only the rectangle, the entry,
// the style and the font, and its results are in the rectangle's own coordinates.
RowListView::Geometry RowListView::geometryOf(const QRect &row, const RowEntry &entry) const
{
    Geometry g;
    QRect inner = row.marginsRemoved(style_.padding);
    if (style_.dividers)
        inner.setBottom(inner.bottom() - 1);
    const int middle = inner.top() + inner.height() / 2;
    int left = inner.left();
    if (!entry.icon.isEmpty() || !entry.avatar.isEmpty()) {
        g.icon = QRect(left, middle - style_.iconPixels / 2, style_.iconPixels, style_.iconPixels);
        // QRect::right() is the last pixel inside, so + 1 gives the edge. An icon 24 wide at 12
        // with a gap of 10 puts the texts at 35 + 1 + 10 = 46.
        left = g.icon.right() + 1 + style_.gap;
    }
    int right = inner.right() + 1;
    g.actions.resize(entry.actions.size());
    const QFontMetrics actionMetrics(actionFont());
    // Goes from the last action to the first because they are set against the right edge, yet
    // stores each at its own index, as paint and hitAt pair both lists by index. From an edge at
    // 300, two buttons of 32 with an actionGap of 4 start at 268 and 232.
    for (int i = int(entry.actions.size()) - 1; i >= 0; --i) {
        const RowAction &action = entry.actions.at(i);
        int width = style_.actionButton;
        if (action.isSwitch())
            width = SwitchBox::kTrackSize.width() + 8;
        else if (action.kind == RowAction::Kind::text)
            width = actionMetrics.horizontalAdvance(action.text) + 24;
        g.actions[i] = QRect(right - width, middle - style_.actionButton / 2, width, style_.actionButton);
        right = g.actions[i].left() - style_.actionGap;
    }
    // The loop left an actionGap before the first action; this widens it to a full gap. With the
    // first action at 232, an actionGap of 4 and a gap of 10, right goes from 228 to 222.
    if (!entry.actions.isEmpty())
        right -= style_.gap - style_.actionGap;
    if (!entry.trailing.isEmpty()) {
        const QFontMetrics metrics(trailingFont());
        // The trailing word gets at most half of what is left, so a long one cannot push the title
        // out. Between 46 and 222 that is 88 pixels, and paintText elides the rest.
        const int width = std::min(metrics.horizontalAdvance(entry.trailing), std::max(0, (right - left) / 2));
        g.trailing = QRect(right - width, inner.top(), width, inner.height());
        right = g.trailing.left() - style_.gap;
    }
    // Can reach 0 in a narrow row, but never goes negative.
    const int width = std::max(0, right - left);
    const int titleHeight = QFontMetrics(titleFont()).height();
    if (style_.twoLines) {
        const int subtitleHeight = QFontMetrics(subtitleFont()).height();
        // Both lines are centred as one block, so without a subtitle the title still stands on the
        // upper line, level with its neighbours.
        const int top = middle - (titleHeight + style_.lineGap + subtitleHeight) / 2;
        g.title = QRect(left, top, width, titleHeight);
        g.subtitle = QRect(left, top + titleHeight + style_.lineGap, width, subtitleHeight);
    } else {
        // The subtitle's rectangle stays empty here: paintText skips it, and the tooltip can still
        // give its text.
        g.title = QRect(left, middle - titleHeight / 2, width, titleHeight);
    }
    return g;
}

// visualRect answers in the viewport's coordinates; the shift turns them into the list's own. A
// key that is not listed gives an empty rectangle.
QRect RowListView::rowRect(const QString &key) const
{
    const int row = model_->rowOf(key);
    return row < 0 ? QRect() : visualRect(model_->index(row)).translated(viewport()->pos());
}

// In the list's own coordinates like rowRect, and empty when either the row or the action is not
// listed.
QRect RowListView::actionRect(const QString &key, const QString &actionKey) const
{
    const int row = model_->rowOf(key);
    if (row < 0)
        return {};
    const RowEntry &entry = model_->entry(row);
    const Geometry g = geometryOf(visualRect(model_->index(row)), entry);
    for (int i = 0; i < entry.actions.size(); ++i)
        if (entry.actions.at(i).key == actionKey)
            return g.actions.at(i).translated(viewport()->pos());
    return {};
}

// Takes a point of the viewport. Gives {-1, -1} off the rows and {row, -1} on a row beside its
// actions, the gaps between them included.
std::pair<int, int> RowListView::hitAt(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {-1, -1};
    const RowEntry &entry = model_->entry(index.row());
    const Geometry g = geometryOf(visualRect(index), entry);
    for (int i = 0; i < g.actions.size(); ++i)
        if (g.actions.at(i).contains(point))
            return {index.row(), i};
    return {index.row(), -1};
}

// The one way to a signal for both mouse and keyboard. An action of -1 means the row itself, which
// answers only when it activates; a disabled row answers to nothing.
void RowListView::press(int row, int action)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    const RowEntry &entry = model_->entry(row);
    if (!entry.enabled)
        return;
    // The keys are copied because a slot may call setRows, which replaces the entry this reference
    // points into while the signal is still being delivered.
    const QString key = entry.key;
    if (action >= 0 && action < entry.actions.size()) {
        const QString actionKey = entry.actions.at(action).key;
        Q_EMIT actionTriggered(key, actionKey);
    } else if (entry.activates) {
        Q_EMIT activated(key);
    }
}

void RowListView::setHover(int row, int action)
{
    // Mouse moves come in large numbers; only a change of row or action is worth a repaint.
    if (row == hoverRow_ && action == hoverAction_)
        return;
    hoverRow_ = row;
    hoverAction_ = action;
    // The same conditions as in press(), so the hand appears just where a click does something.
    const bool pointing = row >= 0 && model_->entry(row).enabled
                          && (action >= 0 || model_->entry(row).activates);
    viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

void RowListView::mousePressEvent(QMouseEvent *event)
{
    // Only notes where the press fell; the click comes with the release. Another button clears a
    // press already held.
    pressed_ = event->button() == Qt::LeftButton ? hitAt(event->position().toPoint()) : std::pair{-1, -1};
    // Has to come before keyAction_ is set: making the row current runs currentChanged, which puts
    // keyAction_ back to -1 on a new row.
    QListView::mousePressEvent(event);
    // A press on an action puts the keyboard there too, as a press on a button focuses it.
    if (pressed_.first >= 0 && currentIndex().row() == pressed_.first && keyAction_ != pressed_.second) {
        keyAction_ = pressed_.second;
        announceKeyboard();
    }
}

void RowListView::setKeyboardAt(int row, int action)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    // Focus comes first, since announceKeyboard and the scrolling in currentChanged both do
    // nothing without it.
    setFocus(Qt::OtherFocusReason);
    selectionModel()->setCurrentIndex(model_->index(row), QItemSelectionModel::NoUpdate);
    // Set after the current index, whose change resets it. Asking for action 5 in a row with two
    // gives 1, and in a row with none -1.
    keyAction_ = std::clamp(action, -1, int(model_->entry(row).actions.size()) - 1);
    viewport()->update();
    announceKeyboard();
}

void RowListView::mouseReleaseEvent(QMouseEvent *event)
{
    // Taken and cleared before press(), whose signals may bring new rows in through setRows; the
    // old press must not be carried over to them.
    const std::pair<int, int> pressed = pressed_;
    pressed_ = {-1, -1};
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || pressed.first < 0)
        return;
    // As with a button, sliding off before letting go cancels the click, and so does moving from
    // one action to another.
    if (hitAt(event->position().toPoint()) == pressed)
        press(pressed.first, pressed.second);
}

void RowListView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    const auto [row, action] = hitAt(event->position().toPoint());
    setHover(row, action);
}

void RowListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A second click is a second press: a double click on a button presses it twice.
    mousePressEvent(event);
}

// Left and Right walk within the row, from -1 for the row itself to its last action: with two
// actions, Right goes from -1 to 0 to 1 and stays there. Up, Down and other keys go to QListView,
// which moves between rows.
void RowListView::keyPressEvent(QKeyEvent *event)
{
    const int row = currentIndex().row();
    const int actions = row >= 0 ? int(model_->entry(row).actions.size()) : 0;
    switch (event->key()) {
    case Qt::Key_Right:
        if (row >= 0 && keyAction_ + 1 < actions) {
            ++keyAction_;
            viewport()->update();
            announceKeyboard();
        }
        // Accepted at the end of the row too, so that the key does not travel on to a parent
        // widget.
        event->accept();
        return;
    case Qt::Key_Left:
        if (row >= 0 && keyAction_ >= 0) {
            --keyAction_;
            viewport()->update();
            announceKeyboard();
        }
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        // With a modifier held the key is left to QListView.
        if (row >= 0 && event->modifiers() == Qt::NoModifier) {
            press(row, keyAction_);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

void RowListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Not QListView's: it would tell a listening screen reader of the row a second time, after
    // or instead of the item announceKeyboard() names.
    QAbstractItemView::currentChanged(current, previous);
    // A new row starts with the keyboard on the row itself. During setRows this is skipped, as
    // setRows settles keyAction_ and what is announced.
    if (current.row() != previous.row() && !rereading_) {
        keyAction_ = -1;
        announceKeyboard();
    }
    // Without focus the panel stays put, so a refresh in the background does not scroll it under
    // the reader.
    if (scrolling_ != Scrolling::byPanel || !current.isValid() || !hasFocus())
        return;
    // The panel around the list scrolls: bring the row the keyboard moved to into its sight.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        // Passes over a scroll area that does not hold this list in its scrolled widget.
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this))
            continue;
        const QRect rect = visualRect(current).translated(viewport()->pos());
        const QPoint centre = mapTo(area->widget(), rect.center());
        // The margin is a whole row height around the centre, so a bit of the neighbours shows
        // too: a row 40 high centred at 100 brings 60 to 140 into sight.
        area->ensureVisible(centre.x(), centre.y(), 0, rect.height());
        // Only the nearest scroll area is moved.
        break;
    }
}

void RowListView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // The view announces its row as it gains the keyboard; the keyboard may be on an action.
    if (keyAction_ >= 0)
        announceKeyboard();
}

bool RowListView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Leave:
        // No move event follows once the pointer is outside, so the hover has to be cleared here.
        setHover(-1, -1);
        break;
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        const auto [row, action] = hitAt(help->pos());
        QString tip;
        if (row >= 0) {
            const RowEntry &entry = model_->entry(row);
            const Geometry g = geometryOf(visualRect(model_->index(row)), entry);
            // A text button already shows its text, so only icons and switches name themselves.
            // Beside the actions, a title too long for its place comes first, and the subtitle
            // only when the title fits.
            if (action >= 0)
                tip = entry.actions.at(action).kind == RowAction::Kind::text ? QString()
                                                                             : entry.actions.at(action).text;
            else if (QFontMetrics(titleFontOf(entry)).horizontalAdvance(entry.title) > g.title.width())
                tip = entry.title;
            else if (!entry.subtitle.isEmpty()
                     && QFontMetrics(subtitleFont()).horizontalAdvance(entry.subtitle) > g.subtitle.width())
                tip = entry.subtitle;
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        // Handled here in full; QListView would ask the model for a tooltip, and data() has none.
        return true;
    }
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void RowListView::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    // Row heights come from font metrics, so the fixed height has to be worked out anew.
    if (event->type() == QEvent::FontChange && scrolling_ == Scrolling::byPanel)
        fitHeight();
}

// A list that scrolls itself asks for eight rows at most: 20 rows of 49 ask for 392, and 3 rows
// for 147, plus the frame.
QSize RowListView::sizeHint() const
{
    const int rows = model_->rowCount();
    if (scrolling_ == Scrolling::byPanel)
        return {0, rowHeight() * rows + 2 * frameWidth()};
    return {0, rowHeight() * std::min(rows, 8) + 2 * frameWidth()};
}

QSize RowListView::minimumSizeHint() const
{
    // The panel scrolls instead of the list, so the list must not be squeezed below its full
    // height.
    if (scrolling_ == Scrolling::byPanel)
        return sizeHint();
    return {0, rowHeight() * std::min<int>(model_->rowCount(), 2) + 2 * frameWidth()};
}

// Runs at construction and after each model reset or font change. An empty list shrinks to its
// frame alone.
void RowListView::fitHeight()
{
    setFixedHeight(rowHeight() * model_->rowCount() + 2 * frameWidth());
    updateGeometry();
}
