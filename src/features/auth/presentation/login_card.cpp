/*
 * Switches between a plain container and a painted card. When raised, the layout margins keep the
 * form clear of both shadow and padding, and paintEvent draws the shadow and the surface; when
 * flat, nothing is painted.
 */
#include "features/auth/presentation/login_card.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

LoginCard::LoginCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loginCard"));
    setAttribute(Qt::WA_TranslucentBackground);
}

void LoginCard::setRaised(bool raised)
{
    raised_ = raised;
    const int m = raised ? kShadow + kPadding : 0;
    // The margins go to the layout installed at this moment, so install it before calling this.
    // Raised gives 12 + 24 = 36 on each side, flat gives 0.
    if (layout())
        layout()->setContentsMargins(m, m, m, m);
    update();
}

void LoginCard::paintEvent(QPaintEvent *)
{
    if (!raised_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    for (int i = kShadow; i >= 1; i -= 2) {
        QPainterPath shadow;
        shadow.addRoundedRect(card.adjusted(-i, -i * 0.5, i, i * 1.2), kRadius + i, kRadius + i);
        p.fillPath(shadow, QColor(0, 0, 0, 9));
    }
    QPainterPath path;
    path.addRoundedRect(card, kRadius, kRadius);
    p.fillPath(path, palette().color(QPalette::Window));
}
