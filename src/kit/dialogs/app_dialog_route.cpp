#include "kit/dialogs/app_dialog_route.h"

#include "kit/dialogs/motion.h"
#include "kit/start_detached.h"

#include <QApplication>
#include <QCursor>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QTransform>
#include <QVarLengthArray>
#include <QVariantAnimation>

namespace kit {

namespace {
Q_LOGGING_CATEGORY(lcDialogRoute, "RezadAzedDialogs")

// Space kept free around the page, as a dialog never touches the window's edges.
constexpr int kInsetH = 40;
constexpr int kInsetV = 24;

// A dialog below that a new one nearly covers (a question over the dialog that asks it) would
// show only as a dimmed frame around the new one: its page is hidden while the new one stands.
void coverBelow(AppDialogRoute *route)
{
    QWidget *window = route->parentWidget();
    if (!window || !route->page())
        return;
    const QRect over = route->page()->geometry().adjusted(-24, -24, 24, 24);
    for (AppDialogRoute *below : window->findChildren<AppDialogRoute *>(Qt::FindDirectChildrenOnly))
        if (below != route && below->isVisible() && below->page() && below->page()->isVisible()
            && over.contains(below->page()->geometry())) {
            route->setFocus(Qt::PopupFocusReason);
            below->page()->hide();
            below->setProperty("coveredBy", QVariant::fromValue<QObject *>(route));
            below->update();
        }
}

void uncoverBelow(AppDialogRoute *route)
{
    QWidget *window = route->parentWidget();
    if (!window)
        return;
    for (AppDialogRoute *below : window->findChildren<AppDialogRoute *>(Qt::FindDirectChildrenOnly))
        if (below->property("coveredBy").value<QObject *>() == route) {
            below->setProperty("coveredBy", QVariant());
            if (below->page() && !below->isClosing())
                below->page()->show();
            below->update();
        }
}

// What a person does to a dialog (a shortcut comes as its override before any key press).
bool isPersonInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The widget an event goes to: a shortcut's is the widget it belongs to.
QWidget *widgetOf(QObject *watched)
{
    for (QObject *o = watched; o; o = o->parent())
        if (o->isWidgetType())
            return static_cast<QWidget *>(o);
    return nullptr;
}

QSet<QString> &writingPages()
{
    static QSet<QString> pages;
    return pages;
}

// Delivers the person's input with its origin set: the dialog the input reaches (none for the
// window itself or another window), numbered so that the dialog can tell the input it received.
// Input arrives at a window (the press, the key, a drop, which the window hands to its widget)
// or, for a shortcut, at the shortcut's own object; the filter delivers it again from there
// inside the scope, so the scope ends when the delivery does. The widget it reaches names the
// dialog.
class InputOrigins : public QObject {
public:
    static void install()
    {
        static InputOrigins *origins = [] {
            auto *made = new InputOrigins(qApp);
            qApp->installEventFilter(made);
            return made;
        }();
        // Called first among the application's filters: those installed after it would see the
        // input twice, once before it delivers again and once inside.
        qApp->installEventFilter(origins);
    }

    // The number of the input being delivered now (0 outside any).
    static quint64 delivering() { return delivering_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isDelivered(event->type()))
            return false;
        if (scope_) {
            // The first widget (or shortcut) the input reaches tells where it goes.
            if (!resolved_) {
                if (QWidget *widget = widgetOf(watched)) {
                    resolved_ = true;
                    if (AppDialogRoute *route = AppDialogRoute::of(widget))
                        scope_->set(WriteOrigin{route, route->parentWidget(), delivering_});
                }
            }
            return false;
        }
        const bool atWindow = watched->isWindowType();
        const bool shortcut = event->type() == QEvent::Shortcut && !watched->isWidgetType();
        if (!atWindow && !shortcut)
            return false;
        // No dialog until the input reaches one: a press on the window itself starts work with
        // no dialog origin, whatever was current.
        OriginScope scope{WriteOrigin{}};
        const quint64 previousInput = std::exchange(delivering_, WriteOrigin::nextInput());
        scope_ = &scope;
        resolved_ = false;
        QCoreApplication::instance()->notify(watched, event);
        scope_ = nullptr;
        delivering_ = previousInput;
        return true;
    }

private:
    using QObject::QObject;

    // The person's input but for a shortcut's override, which is only a question asked first.
    static bool isDelivered(QEvent::Type type)
    {
        return type != QEvent::ShortcutOverride && isPersonInput(type);
    }

    static inline quint64 delivering_ = 0;
    OriginScope *scope_ = nullptr;
    bool resolved_ = false;
};
} // namespace

AppDialogRoute::AppDialogRoute(QWidget *window, Placement placement) : QWidget(window), placement_(placement)
{
    setObjectName(QStringLiteral("appDialogRoute"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QCoreApplication::translate("kit::AppDialogRoute", "Dismiss"));
    InputOrigins::install();
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    }
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        // One curve forwards, its mirror backwards, as the exit retraces the entrance.
        eased_ = entering_ ? QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t)
                           : QEasingCurve(QEasingCurve::InCubic).valueForProgress(1.0 - t);
        update();
    });
    connect(animation_, &QVariantAnimation::finished, this, &AppDialogRoute::transitionEnded);
}

AppDialogRoute::~AppDialogRoute()
{
    uncoverBelow(this);
    qApp->removeEventFilter(this);
    // Whoever awaits the dialog must hear of it even when the window takes it down.
    decide();
    if (!finished_) {
        finished_ = true;
        Q_EMIT finished(QVariant());
    }
}

AppDialogRoute *AppDialogRoute::of(const QWidget *widget)
{
    for (QObject *o = const_cast<QWidget *>(widget); o; o = o->parent())
        if (auto *route = qobject_cast<AppDialogRoute *>(o))
            return route;
    return nullptr;
}

void AppDialogRoute::open(QWidget *page)
{
    if (closing_ || finished_ || page_) {
        delete page;
        return;
    }
    page_ = page ? page : new QWidget;
    page_->setParent(this);
    page_->setAutoFillBackground(false);
    // A dialog opened while another one closes (its result opened this one) gives the focus
    // back, in the end, to where the first one found it.
    QWidget *focus = QApplication::focusWidget();
    AppDialogRoute *closingRoute = of(focus);
    previousFocus_ = closingRoute && closingRoute != this ? closingRoute->previousFocus_.data() : focus;
    layoutPage();
    // While the dialog comes in, the window under the barrier is drawn from one picture taken
    // now: painted live, the whole window (its message list and all) would be painted again on
    // every frame of the entry. The route is not shown yet, so the picture leaves it out.
    if (QWidget *below = parentWidget(); below && Motion::duration(kTransitionMs) > 0) {
        backdrop_ = below->grab();
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    }
    raise();
    show();
    coverBelow(this);
    // From now on the keyboard belongs to the dialog, also during its entrance; any widget of
    // the window taking the focus hands it back (see eventFilter).
    qApp->installEventFilter(this);
    InputOrigins::install();
    setFocus(Qt::PopupFocusReason);
    runTransition(true);
}

AppDialogRoute *AppDialogRoute::active(const QWidget *window)
{
    if (!window)
        return nullptr;
    const QList<AppDialogRoute *> routes = window->findChildren<AppDialogRoute *>(Qt::FindDirectChildrenOnly);
    AppDialogRoute *top = nullptr;
    for (AppDialogRoute *route : routes)
        if (route->page_ && !route->closing_ && !route->finished_ && !route->isHidden())
            top = route; // the last child is drawn above the others
    return top;
}

QSet<QString> AppDialogRoute::pagesThatWrote()
{
    return writingPages();
}

QString AppDialogRoute::holderName() const
{
    if (!page_)
        return QString::fromLatin1(metaObject()->className());
    return page_->objectName().isEmpty() ? QString::fromLatin1(page_->metaObject()->className())
                                         : page_->objectName();
}

void AppDialogRoute::holdWrite()
{
    if (heldWrites_++ == 0)
        heldWriteFailed_ = false;
    if (page_)
        writingPages().insert(holderName());
    updateBusy();
}

void AppDialogRoute::releaseWrite(bool failed)
{
    if (heldWrites_ == 0)
        return;
    heldWriteFailed_ = heldWriteFailed_ || failed;
    if (--heldWrites_ > 0)
        return;
    // The writer hears the answer first (the release comes as its write ends): the dialog
    // turns idle and closes, if asked to meanwhile, once that code has run.
    const QPointer<AppDialogRoute> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || self->heldWrites_ > 0)
            return;
        self->updateBusy();
        const std::optional<QVariant> asked = std::exchange(self->pendingClose_, std::nullopt);
        const bool dismissAsked = std::exchange(self->pendingDismiss_, false);
        if (self->heldWriteFailed_)
            return;
        if (asked)
            self->close(*asked);
        else if (dismissAsked)
            self->dismiss();
    });
}

void AppDialogRoute::updateBusy()
{
    const bool busy = isBusy();
    if (busy == shownBusy_)
        return;
    shownBusy_ = busy;
    // The pointer and a bar along the page's top edge say the work is under way; the page
    // stays as it is otherwise.
    if (page_) {
        if (busy) {
            pageOwnCursor_ = page_->testAttribute(Qt::WA_SetCursor);
            pageCursor_ = page_->cursor();
            page_->setCursor(Qt::BusyCursor);
        } else if (pageOwnCursor_) {
            page_->setCursor(pageCursor_);
        } else {
            page_->unsetCursor();
        }
    }
    if (busy && !busyBar_) {
        busyBar_ = new QProgressBar(this);
        busyBar_->setObjectName(QStringLiteral("appDialogBusy"));
        busyBar_->setRange(0, 0);
        busyBar_->setTextVisible(false);
        busyBar_->setFixedHeight(4);
        busyBar_->setFocusPolicy(Qt::NoFocus);
    }
    if (busyBar_) {
        placeBusyBar();
        busyBar_->setVisible(busy);
        if (busy)
            busyBar_->raise();
    }
    Q_EMIT submittingChanged(busy);
}

void AppDialogRoute::placeBusyBar()
{
    if (!busyBar_ || !page_)
        return;
    const QRect r = page_->geometry();
    busyBar_->setGeometry(r.left() + kCornerRadius, r.top(), qMax(0, r.width() - 2 * kCornerRadius), 4);
}

void AppDialogRoute::dismiss()
{
    if (closing_)
        return;
    if (heldWrites_ > 0) {
        pendingDismiss_ = true;
        return;
    }
    if (isBusy())
        return;
    // The check may close the route itself, or delete it with its page.
    const QPointer<AppDialogRoute> self(this);
    const DismissalCheck check = dismissalCheck_;
    if (check && !check())
        return;
    if (self)
        close();
}

void AppDialogRoute::close(const QVariant &result)
{
    if (closing_)
        return;
    if (heldWrites_ > 0) {
        pendingClose_ = result;
        return;
    }
    if (submitCheck_ && result.isValid()) {
        if (!submitting_)
            startDetached(submit(result), lcDialogRoute());
        return;
    }
    closeWith(result);
}

QCoro::Task<> AppDialogRoute::submit(QVariant value)
{
    const QPointer<AppDialogRoute> self(this);
    const SubmitCheck check = submitCheck_;
    submitting_ = true;
    updateBusy();
    bool accepted = false;
    try {
        accepted = co_await check(value);
    } catch (...) {
        qCWarning(lcDialogRoute) << "Verification avant validation d un dialogue en echec";
    }
    if (!self)
        co_return;
    submitting_ = false;
    updateBusy();
    if (accepted)
        closeWith(value);
}

void AppDialogRoute::closeWith(const QVariant &result)
{
    if (closing_)
        return;
    closing_ = true;
    result_ = result;
    pendingClose_.reset();
    if (busyBar_)
        busyBar_->hide();
    // The exit is only a picture fading: the window below takes input again at once. A click
    // given right after Escape or the close button used to land on the fading barrier and was
    // lost, and keys went nowhere.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    uncoverBelow(this);
    // The window takes input again at once: what it shows must be live.
    dropBackdrop();
    qApp->removeEventFilter(this);
    // The keyboard waits on the route while the page leaves: a page hidden with the focus in it
    // would have the window's focus chain hand the focus to some widget behind.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        setFocus(Qt::OtherFocusReason);
    // From here the page is only a picture fading; whoever awaits the dialog finds it gone.
    runTransition(false);
    // The value goes before the focus: a key that the focus, once back in the window, sends to
    // a Save button must find the picked value in place, not the one before the dialog.
    const QPointer<AppDialogRoute> self(this);
    decide();
    if (!self)
        return;
    returnFocus();
}

void AppDialogRoute::decide()
{
    if (decided_)
        return;
    decided_ = true;
    Q_EMIT decided(result_);
}

void AppDialogRoute::returnFocus()
{
    // Only from inside the dialog (or from nowhere): a press during the exit may have put the
    // focus somewhere on purpose.
    QWidget *focus = QApplication::focusWidget();
    if (!(previousFocus_ && (!focus || focus == this || isAncestorOf(focus))))
        return;
    // Another dialog opened over the window in the meantime keeps the keyboard.
    if (AppDialogRoute *other = active(parentWidget()); other && other != this) {
        other->takeFocusBack();
        return;
    }
    previousFocus_->setFocus(Qt::OtherFocusReason);
}

bool AppDialogRoute::admits(const QWidget *widget) const
{
    if (widget == this || isAncestorOf(widget) || widget->window() != window() || !parentWidget())
        return true;
    // A page laid over the whole window above the dialog has the keyboard while it is there.
    const QWidget *top = widget;
    while (top->parentWidget() && top->parentWidget() != parentWidget())
        top = top->parentWidget();
    const QObjectList &layers = parentWidget()->children();
    return top != parentWidget() && top->parentWidget() == parentWidget()
           && layers.indexOf(const_cast<QWidget *>(top)) > layers.indexOf(const_cast<AppDialogRoute *>(this));
}

void AppDialogRoute::takeFocusBack()
{
    QWidget *target = lastFocus_;
    if (!target || !target->isVisible() || !target->isEnabled() || !isAncestorOf(target)) {
        target = nullptr;
        if (page_ && page_->isVisible())
            for (QWidget *w : page_->findChildren<QWidget *>())
                if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible()
                    && w->isEnabled()) {
                    target = w;
                    break;
                }
    }
    if (target)
        target->setFocus(Qt::PopupFocusReason);
    else
        setFocus(Qt::PopupFocusReason);
}

void AppDialogRoute::runTransition(bool entering)
{
    animation_->stop();
    entering_ = entering;
    const int duration = Motion::duration(kTransitionMs);
    if (duration == 0) {
        eased_ = entering ? 1.0 : 0.0;
        transitionEnded();
        return;
    }
    if (page_) {
        page_->show();
        panel_ = page_->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        page_->hide();
        // The page goes on its panel once here, not on every frame of the motion; all of it in
        // device pixels, in the picture's own memory. The picture holds the page's background
        // as a square: cut to the panel's outline, its corners are round during the motion as
        // they are once the page stands.
        panelRatio_ = panel_.devicePixelRatio();
        panel_.setDevicePixelRatio(1.0);
        QPainterPath corners;
        corners.addRect(QRectF(panel_.rect()));
        corners = corners.subtracted(QTransform::fromScale(panelRatio_, panelRatio_)
                                         .map(panelOutline(QRectF(QPointF(0, 0), page_->size()))));
        QPainter p(&panel_);
        p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        p.fillRect(panel_.rect(), palette().window());
        p.setRenderHint(QPainter::Antialiasing);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillPath(corners, Qt::black);
        p.end();
    }
    animation_->setDuration(duration);
    animation_->start();
}

void AppDialogRoute::dropBackdrop()
{
    if (backdrop_.isNull())
        return;
    backdrop_ = QPixmap();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
}

void AppDialogRoute::transitionEnded()
{
    panel_ = QImage();
    dropBackdrop();
    if (!entering_) {
        if (page_)
            page_->hide();
        finish();
        return;
    }
    if (page_) {
        page_->show();
        // The page or the person may have put the focus in it already while it came in (keys
        // typed on a slow machine, a Tab to the next field): the entrance does not take it back
        // to the first field.
        if (QWidget *focus = QApplication::focusWidget(); focus && page_->isAncestorOf(focus)) {
            update();
            return;
        }
        // A page may name the control it opens on (a harmless one where its first control
        // acts at once) by its focus proxy; else it opens on its first control.
        QWidget *first = page_;
        if (QWidget *named = page_->focusProxy(); named && named->isVisibleTo(page_) && named->isEnabled())
            first = named;
        else if (!(first->focusPolicy() & Qt::TabFocus))
            for (QWidget *w : page_->findChildren<QWidget *>())
                if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(page_) && w->isEnabled()) {
                    first = w;
                    break;
                }
        if (first == page_)
            setFocus(Qt::PopupFocusReason);
        else
            first->setFocus(Qt::PopupFocusReason);
    }
    update();
}

void AppDialogRoute::finish()
{
    if (finished_)
        return;
    finished_ = true;
    qApp->removeEventFilter(this);
    decide();
    returnFocus();
    hide();
    Q_EMIT finished(result_);
    deleteLater();
}

QRect AppDialogRoute::pageRect() const
{
    if (!page_)
        return {};
    if (placement_ == Placement::bottomSheet) {
        // As wide as the window allows, on its bottom edge, never higher than the window
        // less a strip of barrier to click away.
        const int w = qMin(width(), kSheetMaxWidth);
        const int wanted = page_->hasHeightForWidth() ? page_->heightForWidth(w) : page_->sizeHint().height();
        const int h = qMin(qMax(wanted, page_->minimumSizeHint().height()), qMax(0, height() - kInsetV));
        return QRect((width() - w) / 2, height() - h, w, h);
    }
    if (placement_ == Placement::topCentre) {
        const QSize room(qMax(0, width() - 2 * kTopCentreInset),
                         qMax(0, height() - kTopCentreInsetTop - kTopCentreInset));
        // Bounded by the room last: in a short window the page shrinks rather than leave it.
        const QSize size = page_->sizeHint()
                               .expandedTo(page_->minimumSizeHint())
                               .expandedTo(page_->minimumSize())
                               .boundedTo(page_->maximumSize())
                               .boundedTo(room);
        return QRect(QPoint((width() - size.width()) / 2, kTopCentreInsetTop), size);
    }
    const QSize room(qMax(0, width() - 2 * kInsetH), qMax(0, height() - 2 * kInsetV));
    QSize size = page_->sizeHint().expandedTo(page_->minimumSizeHint()).boundedTo(room);
    size = size.expandedTo(page_->minimumSize()).boundedTo(page_->maximumSize());
    QRect r(QPoint(0, 0), size);
    r.moveCenter(rect().center());
    return r;
}

void AppDialogRoute::layoutPage()
{
    if (page_)
        page_->setGeometry(pageRect());
    placeBusyBar();
}

bool AppDialogRoute::eventFilter(QObject *watched, QEvent *event)
{
    // A popup of the page (a list's drop-down) is a window of its own, yet the page's.
    if (QWidget *to = isPersonInput(event->type()) ? widgetOf(watched) : nullptr; to && of(to) == this) {
        tookInput_ = true;
        if (const quint64 input = InputOrigins::delivering())
            inputs_.insert(input);
    }
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (isAncestorOf(widget)) {
            lastFocus_ = widget;
        } else if (!admits(widget) && active(parentWidget()) == this && !closing_) {
            // Nothing behind an open dialog takes the keyboard: not the next widget of the
            // window's focus chain when the focused control of the page goes away, not a view
            // that focuses itself when its data arrives. The event is spent, so the widget
            // does not act on it (a search field opening its suggestions).
            takeFocusBack();
            return true;
        }
    }
    if (event->type() == QEvent::Hide && watched != this && watched->isWidgetType() && parentWidget()
        && watched->parent() == parentWidget() && !closing_) {
        // A page laid over the dialog (a report page opened from it) went away: the keyboard
        // comes back to the dialog, wherever the window's focus chain sent it.
        const QPointer<AppDialogRoute> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self || self->closing_ || active(self->parentWidget()) != self)
                return;
            QWidget *focus = QApplication::focusWidget();
            if (!focus || !self->admits(focus))
                self->takeFocusBack();
        });
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        dropBackdrop();
        setGeometry(parentWidget()->rect());
        layoutPage();
    }
    if (watched == page_ && event->type() == QEvent::LayoutRequest)
        layoutPage();
    return false;
}

QPainterPath AppDialogRoute::panelOutline(const QRectF &target) const
{
    QPainterPath outline;
    // A sheet's bottom corners lie below the window's edge.
    outline.addRoundedRect(placement_ == Placement::bottomSheet ? target.adjusted(0, 0, 0, kCornerRadius)
                                                                : target,
                           kCornerRadius, kCornerRadius);
    return outline;
}

void AppDialogRoute::paintMovingPanel(QPainter &p)
{
    // Everything here is drawn in device pixels, unscaled: the raster engine blends a plain
    // picture several times faster than a scaled one, and the panel covers most of the window.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    if (!qFuzzyCompare(panelRatio_, 1.0))
        p.scale(1.0 / panelRatio_, 1.0 / panelRatio_);
    const QRectF target(QRectF(page_->geometry()).topLeft() * panelRatio_, panel_.size());
    const int fullW = panel_.width();
    const int fullH = panel_.height();
    if (placement_ == Placement::bottomSheet) {
        p.drawImage(target.topLeft() + QPointF(0, qRound((1.0 - eased_) * fullH)), panel_);
        p.restore();
        return;
    }
    const double scale = kStartScale + (1.0 - kStartScale) * eased_;
    const int w = qMax(1, qRound(fullW * scale));
    const int h = qMax(1, qRound(fullH * scale));
    const QPoint at = (target.center() - QPointF(w / 2.0, h / 2.0)).toPoint();
    p.setOpacity(eased_);
    if (w == fullW && h == fullH) {
        p.drawImage(at, panel_);
        p.restore();
        return;
    }
    // Scaled to the nearest pixel, as tiles of whole pixels: a tile is a run of consecutive
    // columns and a run of consecutive rows of the picture, one plain blend each. Near its
    // full size, the picture is a few tiles.
    struct Run {
        int at;
        int from;
        int length;
    };
    const auto runs = [scale](int drawn, int source) {
        QVarLengthArray<Run, 64> out;
        const auto from = [&](int i) { return qMin(source - 1, int((i + 0.5) / scale)); };
        for (int d = 0; d < drawn;) {
            const int s = from(d);
            int length = 1;
            while (d + length < drawn && from(d + length) == s + length)
                ++length;
            out.append({d, s, length});
            d += length;
        }
        return out;
    };
    const auto columns = runs(w, fullW);
    for (const Run &row : runs(h, fullH))
        for (const Run &column : columns)
            p.drawImage(at + QPoint(column.at, row.at), panel_,
                        QRect(column.from, row.from, column.length, row.length));
    p.restore();
}

void AppDialogRoute::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!backdrop_.isNull())
        p.drawPixmap(0, 0, backdrop_);
    QColor barrier = QColor::fromRgba(kBarrierColor);
    barrier.setAlphaF(barrier.alphaF() * eased_);
    p.fillRect(rect(), barrier);
    if (!page_)
        return;
    if (!panel_.isNull()) {
        if (eased_ > 0.0)
            paintMovingPanel(p);
        return;
    }
    // A page hidden under the dialog above (not moving): only the barrier.
    if (page_->isHidden())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(panelOutline(QRectF(page_->geometry())), palette().window());
}

void AppDialogRoute::mousePressEvent(QMouseEvent *event)
{
    if (page_ && !page_->geometry().contains(event->position().toPoint()))
        dismiss();
    event->accept();
}

void AppDialogRoute::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    event->accept(); // keys never leak to the page below
}

bool AppDialogRoute::focusNextPrevChild(bool next)
{
    // Keep keyboard focus inside the dialog: cycle through the page's own controls.
    if (!page_)
        return true;
    QList<QWidget *> chain;
    // A widget that hands its focus on (the editor inside a time field) is not a stop of its
    // own: focusing it lands on the field again, and Tab would never leave the field.
    for (QWidget *w : page_->findChildren<QWidget *>())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisibleTo(page_) && w->isEnabled())
            chain << w;
    if (chain.isEmpty())
        return true;
    int index = chain.indexOf(QApplication::focusWidget());
    index = index < 0 ? 0 : (index + (next ? 1 : chain.size() - 1)) % chain.size();
    chain.at(index)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void AppDialogRoute::closeAll(const QWidget *window)
{
    if (!window)
        return;
    const QList<AppDialogRoute *> routes = window->findChildren<AppDialogRoute *>(Qt::FindDirectChildrenOnly);
    QList<QPointer<AppDialogRoute>> open(routes.crbegin(), routes.crend());
    // The session has ended: its dialogs go, whatever they wait for.
    for (const QPointer<AppDialogRoute> &route : std::as_const(open))
        if (route)
            route->closeWith(QVariant());
}

} // namespace kit
