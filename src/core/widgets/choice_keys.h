// The keyboard of a group of buttons that stand for one exclusive choice, as Qt's radio
// buttons have it on the desktop: the group is one Tab stop (the current button; the others
// take the focus only from a click), the arrow keys move to the previous or next button and
// press it, and Return or Enter presses the button holding the focus (Space already does).
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractButton;

class ChoiceKeys : public QObject {
    Q_OBJECT
public:
    explicit ChoiceKeys(QObject *parent = nullptr);

    // The group's buttons in their order on screen; a new list replaces the old one.
    void setButtons(const QList<QAbstractButton *> &buttons);
    // The button Tab reaches; null (or one not in the group): the first that can take focus.
    void setCurrent(QAbstractButton *button);
    QAbstractButton *current() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The button `step` places from `from` that can take the focus, null at either end.
    QAbstractButton *neighbour(QAbstractButton *from, int step) const;
    void updateTabStop();

    QList<QPointer<QAbstractButton>> buttons_;
    QPointer<QAbstractButton> current_;
};
