/*
 * Small pieces for the add-mailbox forms: a flat column, a glyph label, a busy icon for buttons
 * and the fallback for the incoming port.
 */
#include "features/account/presentation/add_account_form.h"

#include "kit/icons.h"

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

QVBoxLayout *formColumn(QWidget *step, int spacing)
{
    auto *column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QLabel *formIconLabel(const QString &glyph, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(kit::Icons::icon(glyph, colour, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

QIcon busyRing(const QColor &colour, int diameter)
{
    // Drawn at twice the density: a diameter of 16 gives 40 pixels, shown as 20 by 20.
    const int side = 2 * (diameter + 4);
    QPixmap pm(side, side);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Angles are in sixteenths of a degree: from twelve o'clock, three quarters round clockwise.
    p.drawArc(QRectF(2, 2, diameter, diameter), 90 * 16, -270 * 16);
    return QIcon(pm);
}

int incomingPortOrDefault(const QString &typed, const QString &protocol)
{
    bool ok = false;
    // Text that is not an integer, such as an empty field, takes the default.
    const int port = typed.trimmed().toInt(&ok);
    if (ok)
        return port;
    return protocol == QLatin1String("POP3") ? 995 : 993;
}
