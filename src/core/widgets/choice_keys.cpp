/*
 * Gives a group of exclusive buttons radio-style keys through one event filter installed on each
 * of them. The ordered list and the current button are the shared state, from which
 * updateTabStop() works out the single Tab stop. An arrow key goes from eventFilter() to
 * neighbour(), then to setCurrent(), the focus and a click. Buttons are held as guarded pointers,
 * so one deleted elsewhere becomes a null entry that the loops step over.
 */
#include "core/widgets/choice_keys.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace {

bool choiceKeysReachable(const QAbstractButton *button)
{
    // isHidden() rather than isVisible(): a button whose window is not shown yet still counts, as
    // long as it was not hidden itself.
    return button && button->isEnabled() && !button->isHidden();
}

} // namespace

ChoiceKeys::ChoiceKeys(QObject *parent) : QObject(parent) {}

void ChoiceKeys::setButtons(const QList<QAbstractButton *> &buttons)
{
    for (const QPointer<QAbstractButton> &old : std::as_const(buttons_))
        if (old)
            old->removeEventFilter(this);
    buttons_.clear();
    for (QAbstractButton *button : buttons) {
        buttons_.append(button);
        button->installEventFilter(this);
    }
    if (!buttons.contains(current_.data()))
        current_ = nullptr;
    updateTabStop();
}

void ChoiceKeys::setCurrent(QAbstractButton *button)
{
    current_ = button;
    updateTabStop();
}

QAbstractButton *ChoiceKeys::current() const
{
    if (current_ && buttons_.contains(current_))
        return current_;
    for (const QPointer<QAbstractButton> &button : buttons_)
        if (choiceKeysReachable(button))
            return button;
    return buttons_.isEmpty() ? nullptr : buttons_.first().data();
}

void ChoiceKeys::updateTabStop()
{
    QAbstractButton *stop = current();
    for (const QPointer<QAbstractButton> &button : std::as_const(buttons_))
        if (button)
            button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

QAbstractButton *ChoiceKeys::neighbour(QAbstractButton *from, int step) const
{
    int index = -1;
    for (int i = 0; i < buttons_.size() && index < 0; ++i)
        if (buttons_.at(i) == from)
            index = i;
    if (index < 0)
        return nullptr;
    // With buttons A, B (disabled) and C, a step of 1 from A skips i = 1 and returns C at i = 2;
    // from C the loop ends at once and the result is null.
    for (int i = index + step; i >= 0 && i < buttons_.size(); i += step)
        if (choiceKeysReachable(buttons_.at(i)))
            return buttons_.at(i);
    return nullptr;
}

bool ChoiceKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    auto *key = static_cast<QKeyEvent *>(event);
    // Arrow keys on the numeric keypad carry KeypadModifier, so it is ignored; with Ctrl, Shift or
    // Alt held the key goes on to the button.
    if (!button || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const bool mirrored = button->layoutDirection() == Qt::RightToLeft;
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Down:
        step = 1;
        break;
    case Qt::Key_Left:
        step = mirrored ? 1 : -1;
        break;
    case Qt::Key_Right:
        step = mirrored ? -1 : 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held Return clicks once; its repeats are still swallowed.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    default:
        return false;
    }
    // At either end the key stays here: the choice does not wrap round.
    if (QAbstractButton *next = neighbour(button, step)) {
        // Guarded because moving the focus can run code that deletes the button before the click.
        const QPointer<QAbstractButton> target = next;
        setCurrent(next);
        // The focus first, then the press: a press that rebuilds the group finds the focus on
        // the button chosen and can hand it to that button's successor.
        next->setFocus(Qt::TabFocusReason);
        if (target)
            target->click();
    }
    return true;
}
