// The Insert tab's app buttons in the list's order, as many as the band has room for; the
// others go behind a last button that opens the menu of the rest. Buttons are made only as far
// as they may show, so a catalogue of thousands costs a handful.
#pragma once

#include <QList>
#include <QWidget>

#include <functional>

namespace ribbon {

class FittingActions : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 2;
    using MakeAction = std::function<QWidget *(int index, QWidget *parent)>;

    FittingActions(int count, MakeAction make, QWidget *more, QWidget *parent);

    int shown() const { return shown_; }

    // Shows what fits in `room` pixels: every action when all of them do, else the first ones
    // that leave room for the more button (alone when not even one fits beside it).
    void fit(int room);

private:
    QWidget *action(int index);

    int count_;
    MakeAction make_;
    QWidget *more_;
    QList<QWidget *> actions_;
    int shown_ = -1;
};

} // namespace ribbon
