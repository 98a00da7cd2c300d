/*
 * Builds the small widgets that the app views share, and paints the one or two lines of text in a
 * list row. Each builder creates its widget under the given parent, which owns it as a Qt child,
 * and returns it for the caller to lay out and connect. A key, where a builder takes one, becomes
 * the object name. Icon colours are read from the parent's palette during the call, so that parent
 * must not be null.
 */
#include "features/apps/presentation/app_view_parts.h"

#include "core/widgets/elided_label.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/theme_roles.h"
#include "features/apps/presentation/app_pane.h"
#include "kit/icons.h"
#include "kit/safe_html/untrusted_text.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace app_parts {

QLabel *appIcon(const MailApp &app, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setPixmap(
        kit::Icons::icon(AppPane::iconFor(app.iconKey), ThemeRoles::of(parent->palette()).primary, 16)
            .pixmap(16, 16));
    return icon;
}

ElidedLabel *appTitle(const MailApp &app, const QString &key, QWidget *parent)
{
    auto *title = new ElidedLabel(QString(), parent);
    title->setObjectName(key);
    // Working on a copy of the label's own font keeps its family and size; only the weight
    // changes.
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    title->setFullText(app.name.oneLine());
    // Read back from the label, so the full text has to be set first.
    title->setToolTip(title->fullText());
    // The header gives the title what its buttons leave; a long name is elided, not widened.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return title;
}

QToolButton *headerButton(const QString &key, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(16, 16));
    return button;
}

QToolButton *closeButton(const QString &key, const QString &toolTip, QWidget *parent)
{
    QToolButton *button = headerButton(key, parent);
    button->setIcon(
        kit::Icons::icon(QStringLiteral("close"), parent->palette().color(QPalette::WindowText), 16));
    button->setToolTip(toolTip);
    return button;
}

QFrame *headerDivider(QWidget *parent)
{
    auto *divider = new QFrame(parent);
    divider->setFixedHeight(1);
    // A plain QFrame draws no frame, so the visible line is this background fill over the 1 px
    // height.
    divider->setAutoFillBackground(true);
    divider->setBackgroundRole(QPalette::Midlight);
    return divider;
}

QLineEdit *searchField(const QString &key, const QString &hint, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(key);
    field->setPlaceholderText(hint);
    field->addAction(kit::Icons::icon(QStringLiteral("search"),
                                      ThemeRoles::of(parent->palette()).onSurfaceVariant, 16),
                     QLineEdit::LeadingPosition);
    return field;
}

QWidget *loadingBox(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->addWidget(new ProgressRing(24, 2.5, box), 0, Qt::AlignCenter);
    return box;
}

void setUpRows(QListView *list)
{
    // The view may measure one row and reuse the result, so the delegate must give every row the
    // same height.
    list->setUniformItemSizes(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setMouseTracking(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Leaves its font and pen set on the painter; a caller that needs the old ones saves and restores
// around the call.
void paintNameAndDetail(QPainter *p, const QFont &font, const QRect &area, const QString &name,
                        const QString &detail, const QColor &nameColour, const QColor &detailColour)
{
    const QFontMetrics nameMetrics(font);
    QFont small = font;
    // QFontInfo gives a pixel size even for a font set in points. A 13 px font gives 11 px here,
    // while a 10 px font stops at the floor of 9.
    small.setPixelSize(std::max(9, QFontInfo(font).pixelSize() - 2));
    const QFontMetrics detailMetrics(small);
    // In a 44 px area, a 17 px name with a 14 px detail makes a block of 31 and starts 6 px down;
    // the name alone starts 13 px down.
    const int block = nameMetrics.height() + (detail.isEmpty() ? 0 : detailMetrics.height());
    int y = area.top() + (area.height() - block) / 2;
    p->setFont(font);
    p->setPen(nameColour);
    p->drawText(QRect(area.left(), y, area.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                kit::elidedRowText(nameMetrics, name, area.width()));
    if (detail.isEmpty())
        return;
    y += nameMetrics.height();
    p->setFont(small);
    p->setPen(detailColour);
    p->drawText(QRect(area.left(), y, area.width(), detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                kit::elidedRowText(detailMetrics, detail, area.width()));
}

} // namespace app_parts
