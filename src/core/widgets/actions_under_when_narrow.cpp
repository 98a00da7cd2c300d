#include "core/widgets/actions_under_when_narrow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

ActionsUnderWhenNarrow::ActionsUnderWhenNarrow(QWidget *row, QHBoxLayout *beside, QHBoxLayout *under,
                                               QWidget *actions, int leadRoom, bool holdsHeight)
    : QObject(row), beside_(beside), under_(under), actions_(actions), leadRoom_(leadRoom),
      holdsHeight_(holdsHeight)
{
    row->installEventFilter(this);
}

ActionsUnderWhenNarrow::Lines ActionsUnderWhenNarrow::linesOf(QWidget *row, const QMargins &margins,
                                                              int spacing, int underIndent)
{
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *beside = new QHBoxLayout;
    beside->setContentsMargins(margins);
    beside->setSpacing(spacing);
    column->addLayout(beside);
    auto *under = new QHBoxLayout;
    under->setContentsMargins(margins.left() + underIndent, 0, margins.right(), 0);
    under->addStretch(1);
    column->addLayout(under);
    return {beside, under};
}

void ActionsUnderWhenNarrow::place(QWidget *row, const Lines &lines, QWidget *actions, int leadRoom,
                                   bool holdsHeight)
{
    lines.beside->addWidget(actions, 0, Qt::AlignVCenter);
    new ActionsUnderWhenNarrow(row, lines.beside, lines.under, actions, leadRoom, holdsHeight);
}

bool ActionsUnderWhenNarrow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Resize)
        return false;
    auto *row = static_cast<QWidget *>(watched);
    const QMargins m = beside_->contentsMargins();
    // The lead's own least width, whichever line the actions are on.
    int lead = 0;
    int pieces = 0;
    for (int i = 0; i < beside_->count(); ++i) {
        QLayoutItem *item = beside_->itemAt(i);
        if (item->widget() == actions_ || item->isEmpty())
            continue;
        lead += item->minimumSize().width();
        ++pieces;
    }
    lead += std::max(0, pieces - 1) * beside_->spacing();
    const int actions = actions_->sizeHint().width();
    const int room = m.left() + std::max(leadRoom_, lead) + beside_->spacing() + actions + m.right();
    // The row asks only for what its lines need with the actions under the lead: asking for
    // both on one line would keep a narrow panel from ever narrowing it.
    const QMargins u = under_->contentsMargins();
    const int least = std::max(m.left() + lead + m.right(), u.left() + actions + u.right());
    if (row->minimumWidth() != least)
        row->setMinimumWidth(least);
    const bool narrow = row->width() < room;
    QHBoxLayout *wanted = narrow ? under_ : beside_;
    if (wanted->indexOf(actions_) < 0) {
        (narrow ? beside_ : under_)->removeWidget(actions_);
        if (narrow)
            under_->insertWidget(0, actions_, 0, Qt::AlignVCenter);
        else
            beside_->addWidget(actions_, 0, Qt::AlignVCenter);
    }
    // A row in a list that places its rows by their least height holds the height of its lines
    // at this width (wrapped texts make it depend on the width).
    if (QLayout *layout = row->layout(); layout && holdsHeight_) {
        const int need = layout->hasHeightForWidth() ? layout->totalHeightForWidth(row->width())
                                                     : layout->totalMinimumSize().height();
        if (row->minimumHeight() != need)
            row->setMinimumHeight(need);
    }
    return false;
}
