/*
 * Paints and sizes a pressable row whose look depends on two flags, selected and hovered. Each
 * change of a flag schedules a repaint, and painting reads both flags. Size questions go to the
 * row layout made in the constructor, so the size follows whatever content is added to it.
 */
#include "features/settings/presentation/settings_tile.h"

#include "core/widgets/theme_roles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

SettingsTile::SettingsTile(const QString &key, QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(key);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Wrapping subtitles make the row taller as it gets narrower.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 6, 8, 6);
    row_->setSpacing(10);
}

void SettingsTile::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

QSize SettingsTile::sizeHint() const
{
    return layout()->sizeHint();
}

QSize SettingsTile::minimumSizeHint() const
{
    return layout()->minimumSize();
}

bool SettingsTile::hasHeightForWidth() const
{
    return layout()->hasHeightForWidth();
}

// The total height includes the layout's margins, so the 6 pixels above and below the content are
// counted.
int SettingsTile::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

void SettingsTile::paintEvent(QPaintEvent *)
{
    // The focus is shown by the application's focus ring, as on every other control.
    if (!selected_ && !hovered_)
        return;
    const ThemeRoles roles = ThemeRoles::of(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = roles.primary;
    // Selection wins over hover: a tile that is both is filled at 0.10, not 0.06.
    fill.setAlphaF(selected_ ? 0.10 : 0.06);
    QPainterPath path;
    // The half-pixel inset keeps the antialiased edge inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.fillPath(path, fill);
}

void SettingsTile::keyPressEvent(QKeyEvent *event)
{
    // Return activates the row with the focus, as it does a list's current item.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A held key presses the row once. Its repeats are still consumed here, so they reach
        // neither the base class nor the parent.
        if (!event->isAutoRepeat())
            click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SettingsTile::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingsTile::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}
