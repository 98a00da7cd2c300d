#include "app/shell/ribbon/fitting_actions.h"

#include <QHBoxLayout>

namespace ribbon {

FittingActions::FittingActions(int count, MakeAction make, QWidget *more, QWidget *parent)
    : QWidget(parent), count_(count), make_(std::move(make)), more_(more)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    more_->setParent(this);
    row->addWidget(more_);
    more_->hide();
}

void FittingActions::fit(int room)
{
    // The widths of the actions that fit side by side, stopping at the first one that does
    // not: only those are made.
    QList<int> widths;
    int used = 0;
    for (int k = 0; k < count_; ++k) {
        const int width = action(k)->sizeHint().width() + (k > 0 ? kSpacing : 0);
        if (used + width > room)
            break;
        used += width;
        widths << width;
    }
    int k = int(widths.size());
    if (k < count_) {
        // Some are left out: the more button takes the place of as many as it needs.
        const int moreWidth = more_->sizeHint().width();
        while (k > 0 && used + kSpacing + moreWidth > room)
            used -= widths.at(--k);
    }
    if (k == shown_ && more_->isHidden() == (k == count_))
        return;
    shown_ = k;
    for (int i = 0; i < actions_.size(); ++i)
        actions_.at(i)->setVisible(i < k);
    more_->setVisible(k < count_);
    layout()->invalidate();
    updateGeometry();
}

QWidget *FittingActions::action(int index)
{
    while (actions_.size() <= index) {
        QWidget *made = make_(int(actions_.size()), this);
        made->hide();
        static_cast<QHBoxLayout *>(layout())->insertWidget(int(actions_.size()), made);
        actions_ << made;
    }
    return actions_.at(index);
}

} // namespace ribbon
