/*
 * Filters a button's key events so that Return or Enter clicks it; the filter is the button's
 * child and goes with it.
 */
#include "core/widgets/return_presses.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

namespace {

class ReturnPresses : public QObject {
public:
    explicit ReturnPresses(QAbstractButton *button) : QObject(button), button_(button)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != button_ || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keypad Enter carries the keypad modifier, so that one is masked out. Other modifiers and
        // auto-repeat pass by, so a held key clicks once.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
            return false;
        if (!button_->isEnabled())
            return false;
        button_->click();
        return true;
    }

private:
    QAbstractButton *button_;
};

} // namespace

void pressOnReturn(QAbstractButton *button)
{
    new ReturnPresses(button);
}
