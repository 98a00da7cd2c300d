/*
 * A checkable button that paints itself in two shapes: a side-column row of fixed size, or a chip
 * as wide as its label needs. setChip and setCurrent change two flags, then ask for a new layout
 * and a repaint; font, size, label room and painting are all worked out from those flags. The
 * label passes through labelFont, labelRect, wraps and shownText, so the text is measured with the
 * font and room it is drawn in.
 */
#include "features/account/presentation/contact_section_entry.h"

#include "core/widgets/theme_roles.h"
#include "kit/icons.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QtMath>

namespace {

constexpr int kMarkerWidth = 3;
constexpr int kMarkerHeight = 18;
constexpr int kIcon = 16;
// Column: marker, 9 px, icon, 10 px, label. Chip: 10 px, icon, 6 px, label, 10 px.
constexpr int kColumnLabelLeft = kMarkerWidth + 9 + kIcon + 10;
constexpr int kChipPadding = 10;
constexpr int kChipGap = 6;

} // namespace

ContactSectionEntry::ContactSectionEntry(const QString &icon, QWidget *parent)
    : QAbstractButton(parent), icon_(icon)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Painted to fit: a label too long for its room ends in an ellipsis.
    setProperty("elidesText", true);
    // setChecked in setCurrent has no effect on a button that is not checkable.
    setCheckable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(kColumnHeight);
    setMaximumWidth(kColumnWidth);
}

void ContactSectionEntry::setChip(bool chip)
{
    if (chip_ == chip)
        return;
    chip_ = chip;
    setFixedHeight(chip_ ? kChipHeight : kColumnHeight);
    // The column's 220 px limit has to be lifted for a chip, or a long label could not get the
    // width that sizeHint asks for.
    setMaximumWidth(chip_ ? QWIDGETSIZE_MAX : kColumnWidth);
    updateGeometry();
    update();
}

// The painting follows current_, not the checked state: a click toggles the latter by itself,
// while current_ changes only here.
void ContactSectionEntry::setCurrent(bool current)
{
    current_ = current;
    setChecked(current);
    updateGeometry();
    update();
}

QFont ContactSectionEntry::labelFont() const
{
    QFont f = font();
    f.setPixelSize(chip_ ? 13 : 14);
    f.setWeight(current_ ? QFont::DemiBold : QFont::Normal);
    return f;
}

QSize ContactSectionEntry::sizeHint() const
{
    if (!chip_)
        return {kColumnWidth, kColumnHeight};
    // Measured at the weight of the current chip so that picking one does not move the others.
    QFont bold = labelFont();
    bold.setWeight(QFont::DemiBold);
    // Rounded up: the advance is whole pixels, the eliding measures fractions.
    const int label = qCeil(QFontMetricsF(bold).horizontalAdvance(text())) + 1;
    // A label 60.3 px wide counts as 62 and gives a chip of 104 px. labelRect takes the same 42 px
    // of padding, icon and gap off again and is left with those 62.
    return {kChipPadding + kIcon + kChipGap + label + kChipPadding, kChipHeight};
}

QRect ContactSectionEntry::labelRect() const
{
    // In the column the label starts at 38 px (3 + 9 + 16 + 10) and stops 4 px before the edge,
    // which leaves 178 of 220 px. In a chip it starts at 32 px. qMax keeps the room from going
    // negative in a very narrow button.
    const int left = chip_ ? kChipPadding + kIcon + kChipGap : kColumnLabelLeft;
    const int right = chip_ ? kChipPadding : 4;
    return QRect(left, 0, qMax(0, width() - left - right), height());
}

bool ContactSectionEntry::wraps() const
{
    const QFontMetrics metrics(labelFont());
    const QRect room = labelRect();
    if (chip_ || metrics.horizontalAdvance(text()) <= room.width())
        return false;
    // The height of 10000 lets the text break into as many lines as it needs; the result is then
    // held against the real room. A single word wider than the room cannot break, so the width is
    // tested as well as the height.
    const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, text());
    return needed.height() <= room.height() && needed.width() <= room.width();
}

QString ContactSectionEntry::shownText() const
{
    // Wrapping text is returned whole, because eliding works on one line and would cut it. Text
    // that fits on one line comes back unchanged from elidedText.
    if (wraps())
        return text();
    return QFontMetrics(labelFont()).elidedText(text(), Qt::ElideRight, labelRect().width());
}

void ContactSectionEntry::paintEvent(QPaintEvent *)
{
    const ThemeRoles roles = ThemeRoles::of(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = current_ ? roles.primary : roles.onSurfaceVariant;
    if (chip_) {
        if (current_) {
            p.setPen(QPen(roles.outlineVariant, 1));
            p.setBrush(roles.surfaceContainerHighest.isValid() ? roles.surfaceContainerHighest
                                                               : roles.surface);
            // Moved in by half a pixel so that the 1 px outline covers whole pixels instead of
            // being smeared over two by antialiasing.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        } else if (underMouse()) {
            QColor hover = roles.onSurface;
            hover.setAlphaF(0.06);
            p.setPen(Qt::NoPen);
            p.setBrush(hover);
            p.drawRoundedRect(rect(), 4, 4);
        }
        kit::Icons::icon(icon_, accent, kIcon)
            .paint(&p, QRect(kChipPadding, (height() - kIcon) / 2, kIcon, kIcon));
    } else {
        if (underMouse() && !current_) {
            QColor hover = roles.onSurface;
            hover.setAlphaF(0.06);
            p.fillRect(rect(), hover);
        }
        // The marker's room is kept on rows that are not current too, so icon and label stay in
        // place when the current section changes.
        p.fillRect(QRect(0, (height() - kMarkerHeight) / 2, kMarkerWidth, kMarkerHeight),
                   current_ ? roles.primary : QColor(Qt::transparent));
        kit::Icons::icon(icon_, accent, kIcon)
            .paint(&p, QRect(kMarkerWidth + 9, (height() - kIcon) / 2, kIcon, kIcon));
    }
    p.setFont(labelFont());
    p.setPen(roles.onSurface);
    int flags = Qt::AlignLeft | Qt::AlignVCenter;
    if (wraps())
        flags |= Qt::TextWordWrap;
    p.drawText(labelRect(), flags, shownText());
    if (hasFocus() && keyboardFocus_) {
        QPen ring(roles.primary, 2);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        // A 2 px pen reaches 1 px to each side of its path; the inset of 1 keeps the ring inside
        // the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void ContactSectionEntry::focusInEvent(QFocusEvent *event)
{
    // The ring shows where the keyboard is, not where a click or the opening left the focus.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void ContactSectionEntry::keyPressEvent(QKeyEvent *event)
{
    // Enter clicks at once and is not passed on, so it does not reach the parent widgets. Other
    // keys, Space among them, are left to QAbstractButton.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
