/*
 * Draws the switch by hand and leaves the checked state to QCheckBox. The size hint, the track's
 * place and the text's start are worked out from the same constants. paintEvent passes the
 * widget's live state to the static paintTrack, which works from its arguments alone and so needs
 * no SwitchBox.
 */
#include "core/widgets/switch_box.h"

#include "core/widgets/theme_roles.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Width and height must match kTrackSize in the header, 36 by 20.
constexpr int kSwitchTrackWidth = 36;
constexpr int kSwitchTrackHeight = 20;
constexpr int kSwitchTextGap = 8;
// Room around the track for the focus ring.
constexpr int kSwitchMargin = 2;

} // namespace

SwitchBox::SwitchBox(QWidget *parent) : SwitchBox(QString(), parent) {}

SwitchBox::SwitchBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    setAttribute(Qt::WA_Hover);
    // Its ring round the track is its focus frame: the application's ring stays away.
    setProperty("drawsOwnFocus", true);
}

QSize SwitchBox::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    int width = kSwitchTrackWidth + 2 * kSwitchMargin;
    int height = kSwitchTrackHeight + 2 * kSwitchMargin;
    // Without text the switch is 40 by 24; a text 50 wide makes it 40 + 8 + 50 = 98 wide.
    if (!text().isEmpty()) {
        width += kSwitchTextGap + metrics.horizontalAdvance(text());
        height = std::max(height, metrics.height());
    }
    return {width, height};
}

QSize SwitchBox::minimumSizeHint() const
{
    return sizeHint();
}

QRect SwitchBox::trackRect() const
{
    return {kSwitchMargin, (height() - kSwitchTrackHeight) / 2, kSwitchTrackWidth, kSwitchTrackHeight};
}

bool SwitchBox::hitButton(const QPoint &pos) const
{
    // The whole widget takes clicks, text and blank room included, not just the area the style
    // gives a check box.
    return rect().contains(pos);
}

void SwitchBox::paintTrack(QPainter *painter, const QRect &trackRect, const QPalette &palette, bool on,
                           bool hovered, bool focused, bool enabled)
{
    const ThemeRoles roles = ThemeRoles::of(palette);
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        p.setOpacity(0.38);
    // Half a pixel in on each side: a 36 by 20 rectangle gives a 35 by 19 track with a radius of
    // 9.5.
    const QRectF track = QRectF(trackRect).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    // The ring's middle runs 1 pixel outside `trackRect` and its 2 pixel pen reaches 2 outside,
    // which just fills kSwitchMargin.
    if (focused) {
        p.setPen(QPen(roles.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    }
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(roles.primary);
    } else {
        p.setPen(QPen(roles.outline, 1.5));
        p.setBrush(roles.surfaceContainerHighest);
    }
    p.drawRoundedRect(track, radius, radius);
    // The knob grows when on, as it does on the platforms' own switches.
    const qreal knob = on ? 14 : 10;
    // The knob is centred on the track's round end: with `trackRect` starting at x 2, that is x 12
    // when off and 28 when on.
    const qreal centreX = on ? track.right() - radius : track.left() + radius;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? roles.onPrimary : roles.outline);
    p.drawEllipse(QPointF(centreX, track.center().y()), knob / 2, knob / 2);
    if (hovered && enabled) {
        p.setBrush(on ? QColor(roles.onPrimary.red(), roles.onPrimary.green(), roles.onPrimary.blue(), 40)
                      : QColor(roles.onSurface.red(), roles.onSurface.green(), roles.onSurface.blue(), 20));
        p.drawRoundedRect(track, radius, radius);
    }
    p.restore();
}

void SwitchBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintTrack(&p, trackRect(), palette(), isChecked(), underMouse(), hasFocus(), isEnabled());

    if (text().isEmpty())
        return;
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QRect textRect = rect().adjusted(kSwitchMargin + kSwitchTrackWidth + kSwitchTextGap, 0, 0, 0);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, text());
}
