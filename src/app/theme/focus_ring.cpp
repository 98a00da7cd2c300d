#include "app/theme/focus_ring.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <functional>

namespace {

constexpr int kFocusRingWidth = 2;
constexpr qreal kFocusRingRadius = 5;

// Watches the whole application for focus changes and for the input that says whether the
// person is on the keyboard or on the mouse.
class FocusRingWatcher : public QObject {
public:
    explicit FocusRingWatcher(QObject *parent) : QObject(parent) {}

    QPointer<FocusRing> ring;
    std::function<void(QWidget *)> show;
    std::function<void()> hide;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            onKeyboard_ = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (onKeyboard_ || ring) {
                onKeyboard_ = false;
                hide();
            }
            break;
        case QEvent::FocusIn: {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (!widget || widget != QApplication::focusWidget())
                break;
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            const bool fromKeys = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                                  || reason == Qt::ShortcutFocusReason;
            if (reason == Qt::MouseFocusReason)
                onKeyboard_ = false;
            // Focus a view hands over from code after a key (a page shown, a dialog closed) is
            // the keyboard's too, unless it lands on a holder no Tab could reach: a page
            // keeping the keyboard while it changes is no control to point at.
            if (fromKeys
                || (onKeyboard_ && reason != Qt::MouseFocusReason && (widget->focusPolicy() & Qt::TabFocus)))
                show(widget);
            else
                hide();
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    bool onKeyboard_ = false;
};

bool focusRingShowsItsOwn(const QWidget *widget)
{
    if (widget->property("drawsOwnFocus").toBool())
        return true;
    // A list or tree marks its current row itself; a ring round the whole view says less.
    if (qobject_cast<const QAbstractItemView *>(widget))
        return true;
    // The style sheet gives these a focus border of their own.
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
           || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QComboBox *>(widget);
}

FocusRingWatcher *focusRingWatcher = nullptr;

} // namespace

FocusRing::FocusRing()
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void FocusRing::install()
{
    if (focusRingWatcher || !qApp)
        return;
    focusRingWatcher = new FocusRingWatcher(qApp);
    FocusRingWatcher *watcher = focusRingWatcher;
    watcher->show = [watcher](QWidget *target) {
        // A popup (a menu, a combo box's list) marks its current entry itself.
        if (focusRingShowsItsOwn(target) || target->isWindow() || !target->parentWidget()
            || target->window()->windowType() == Qt::Popup) {
            if (watcher->ring)
                watcher->ring->follow(nullptr);
            return;
        }
        if (!watcher->ring)
            watcher->ring = new FocusRing;
        watcher->ring->follow(target);
    };
    watcher->hide = [watcher] {
        if (watcher->ring)
            watcher->ring->follow(nullptr);
    };
    qApp->installEventFilter(watcher);
    QObject::connect(qApp, &QObject::destroyed, [] { focusRingWatcher = nullptr; });
}

FocusRing *FocusRing::shown()
{
    if (!focusRingWatcher || !focusRingWatcher->ring || !focusRingWatcher->ring->isVisible())
        return nullptr;
    return focusRingWatcher->ring;
}

void FocusRing::follow(QWidget *target)
{
    if (target_ == target) {
        place();
        return;
    }
    if (target_)
        target_->removeEventFilter(this);
    target_ = target;
    if (!target) {
        hide();
        return;
    }
    target->installEventFilter(this);
    setParent(target->parentWidget());
    place();
}

void FocusRing::place()
{
    if (!target_ || !target_->isVisible() || !parentWidget()) {
        hide();
        return;
    }
    // Round the control, just outside it where its parent has the room, else along its edge.
    const int m = kFocusRingWidth;
    const QRect around = target_->geometry().adjusted(-m, -m, m, m) & parentWidget()->rect();
    setGeometry(around);
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == target_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            place();
            break;
        case QEvent::ParentChange:
            setParent(target_->parentWidget());
            place();
            break;
        case QEvent::FocusOut:
            follow(nullptr);
            break;
        default:
            break;
        }
    }
    return false;
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The palette of the control's window, so that the ring follows the theme in use.
    const QColor colour = (target_ ? target_->palette() : palette()).color(QPalette::Highlight);
    p.setPen(QPen(colour, kFocusRingWidth));
    p.setBrush(Qt::NoBrush);
    const qreal inset = kFocusRingWidth / 2.0;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kFocusRingRadius,
                      kFocusRingRadius);
}
