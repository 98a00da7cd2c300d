/*
 * Builds one checkable button per segment and keeps the buttons, the stored value and the keyboard
 * helper in step. Clicks and outside callers both go through setSelected(), but only the click
 * handler goes on to emit chosen(). segments_ and buttons_ are parallel lists filled in the
 * constructor, so an index found in one is used in the other.
 */
#include "core/widgets/segmented_choice.h"

#include "core/widgets/choice_keys.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QStyle>

SegmentedChoice::SegmentedChoice(const QString &key, QList<Segment> segments, QWidget *parent)
    : QWidget(parent), segments_(std::move(segments)), keys_(new ChoiceKeys(this))
{
    setObjectName(key);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const Segment &segment : std::as_const(segments_)) {
        auto *button = new QPushButton(segment.label, this);
        // With key "sort", an unnamed segment of value "date" is called "sort-date".
        button->setObjectName(segment.name.isEmpty() ? key + QLatin1Char('-') + segment.value : segment.name);
        button->setProperty("density", QStringLiteral("compact"));
        button->setProperty("variant", QStringLiteral("outlined"));
        button->setCursor(Qt::PointingHandCursor);
        button->setCheckable(true);
        if (!segment.icon.isNull())
            button->setIcon(segment.icon);
        const QString value = segment.value;
        connect(button, &QPushButton::clicked, this, [this, value] {
            // The click has already toggled the checkable button, so the chosen segment has just
            // unchecked itself; setSelected() checks it again.
            if (value == selected_) {
                // Already chosen: nothing to write, and the segment stays selected.
                setSelected(value);
                return;
            }
            // Stored before the signal goes out, so a slot that reads selected() gets the new
            // value.
            setSelected(value);
            Q_EMIT chosen(value);
        });
        row->addWidget(button);
        buttons_.append(button);
    }
    keys_->setButtons({buttons_.cbegin(), buttons_.cend()});
}

void SegmentedChoice::setDensity(Density density)
{
    // An invalid QVariant removes the dynamic property, so regular buttons carry no density at
    // all. Style sheet rules that test a property are only matched again after the unpolish and
    // polish below.
    const QVariant value = density == Density::compact ? QVariant(QStringLiteral("compact")) : QVariant();
    for (QPushButton *button : std::as_const(buttons_)) {
        button->setProperty("density", value);
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

void SegmentedChoice::setStretched(bool stretched)
{
    auto *row = static_cast<QBoxLayout *>(layout());
    for (QPushButton *button : std::as_const(buttons_))
        row->setStretchFactor(button, stretched ? 1 : 0);
}

QPushButton *SegmentedChoice::segment(const QString &value) const
{
    for (int i = 0; i < segments_.size(); ++i)
        if (segments_.at(i).value == value)
            return buttons_.at(i);
    return nullptr;
}

void SegmentedChoice::restyle(QPushButton *button, bool on)
{
    button->setChecked(on);
    const QString variant = on ? QStringLiteral("tonal") : QStringLiteral("outlined");
    // Polishing again is costly, so it happens only when the look really changes.
    if (button->property("variant").toString() != variant) {
        button->setProperty("variant", variant);
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

void SegmentedChoice::setSelected(const QString &value)
{
    // Cleared first, so a value that no segment has leaves selected() empty and every button
    // unchecked.
    selected_.clear();
    QPushButton *chosenButton = nullptr;
    for (int i = 0; i < segments_.size(); ++i) {
        const bool on = segments_.at(i).value == value;
        if (on) {
            selected_ = value;
            chosenButton = buttons_.at(i);
        }
        restyle(buttons_.at(i), on);
    }
    keys_->setCurrent(chosenButton);
}
