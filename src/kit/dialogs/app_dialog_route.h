// The application's modal dialog: an overlay over the whole window with a dimming barrier
// and the dialog page in its centre, entering with a fade and a slight zoom; or, as a bottom
// sheet, the page standing on the window's bottom edge and sliding up from it. Made by
// showAppDialog() or showBottomSheet(); a page closes it with AppDialogRoute::of(this)->close(value).
#pragma once

#include "kit/server_writes.h"

#include <QCoroTask>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QPainterPath;
class QProgressBar;
class QVariantAnimation;

namespace kit {

class AppDialogRoute : public QWidget, public WriteHolder {
    Q_OBJECT
public:
    static constexpr int kTransitionMs = 200;
    static constexpr QRgb kBarrierColor = 0x8A000000; // black at 54 %
    static constexpr double kStartScale = 0.96;
    static constexpr int kCornerRadius = 8;
    static constexpr int kSheetMaxWidth = 640;

    // topCentre: under the top edge with a 120 px inset there and 24 px on the other sides.
    enum class Placement { centred, bottomSheet, topCentre };
    static constexpr int kTopCentreInsetTop = 120;
    static constexpr int kTopCentreInset = 24;

    // Covers `window` (a top-level widget) until closed; deletes itself afterwards.
    explicit AppDialogRoute(QWidget *window, Placement placement = Placement::centred);
    ~AppDialogRoute() override;

    // The route that `widget` is shown in, or null.
    static AppDialogRoute *of(const QWidget *widget);

    // Takes the page (the route owns it) and runs the entrance.
    void open(QWidget *page);
    // Takes the page off (its exit is only a picture fading), hands `result` over at once
    // (decided), then gives the focus back; announces the end of the exit (finished). Later
    // calls do nothing. A value goes through the submit check first, when there is one.
    void close(const QVariant &result = {});

    // The dialog of `window` that holds the keyboard now: the topmost one not closing.
    static AppDialogRoute *active(const QWidget *window);
    // Closes every dialog of `window` (as dismissed), the topmost first: the session that opened
    // them has ended.
    static void closeAll(const QWidget *window);

    // A server write started by the person's input to this dialog holds it (see
    // kit::ServerWrites): no dismissal, the page shown busy until the answer. A close asked
    // meanwhile (the page closing itself as it saves) waits for the answer and is dropped when a
    // write failed, so the page stays with what was typed. The window's own close is never
    // refused: the person can always quit.
    void holdWrite() override;
    void releaseWrite(bool failed) override;
    // A press, a release or a key given inside the dialog since it was shown (the barrier
    // counts: a click beside is the person's too).
    bool tookInput() const { return tookInput_; }
    // Whether the person's input numbered `input` reached it.
    bool tookInput(quint64 input) const override { return inputs_.contains(input); }
    bool standing() const override { return !closing_ && !finished_; }
    // The page's object name, else its class.
    QString holderName() const override;
    int heldWrites() const { return heldWrites_; }
    // Submitting a value or holding a write.
    bool isBusy() const { return submitting_ || heldWrites_ > 0; }
    // The object names of the pages of every dialog that has held a write so far.
    static QSet<QString> pagesThatWrote();

    // Asked when the person dismisses the dialog (Escape, a click on the barrier): true lets
    // it close with nothing; false keeps it, the page having taken the dismissal over (a
    // question before dropping what was written, a step that must end first).
    using DismissalCheck = std::function<bool()>;
    void setDismissalCheck(DismissalCheck check) { dismissalCheck_ = std::move(check); }
    // The person's dismissal: Escape and a click on the barrier come here. Refused while a
    // value is being submitted.
    void dismiss();

    // Asked before the dialog closes with a value (a page's Save): the dialog stays as it is
    // until the answer, then closes with the value (true) or stays as the person left it
    // (false). Meanwhile further values are dropped (a second Save sends nothing twice) and
    // dismissals refused; close() without a value (Cancel) still closes.
    using SubmitCheck = std::function<QCoro::Task<bool>(QVariant value)>;
    void setSubmitCheck(SubmitCheck check) { submitCheck_ = std::move(check); }
    bool isSubmitting() const { return submitting_; }

    QWidget *page() const { return page_; }
    Placement placement() const { return placement_; }
    bool isClosing() const { return closing_; }
    bool isFinished() const { return finished_; }
    // The value the route closed with (invalid when dismissed).
    QVariant result() const { return result_; }
    // 0 while entering from nothing, 1 when fully shown.
    double progress() const { return eased_; }

Q_SIGNALS:
    // Once, as soon as the dialog is closed (or when the route goes away without closing).
    void decided(const QVariant &result);
    // Once, when the exit ends (or when the route goes away without one).
    void finished(const QVariant &result);
    // While a value is being submitted or a write is held (the page may show itself busy).
    void submittingChanged(bool submitting);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void closeWith(const QVariant &result);
    // Shows the busy state when it changed: the pointer, the bar at the page's top edge.
    void updateBusy();
    void placeBusyBar();
    QCoro::Task<> submit(QVariant value);
    void layoutPage();
    QRect pageRect() const;
    // The panel's outline at `target`: a sheet rounds only its top corners.
    QPainterPath panelOutline(const QRectF &target) const;
    // The page's picture on its panel, drawn at the motion's current step.
    void paintMovingPanel(QPainter &painter);
    void runTransition(bool entering);
    void transitionEnded();
    void finish();
    // Back to painting over the live window.
    void dropBackdrop();
    void decide();
    void returnFocus();
    // Brings the focus back inside: where it last was in the page, else the page's first
    // control, else the route itself.
    void takeFocusBack();
    // Whether `widget` may hold the keyboard while the dialog is open: inside it, in another
    // window, or in a page laid over the window above it.
    bool admits(const QWidget *widget) const;

    Placement placement_;
    QPointer<QWidget> page_;
    QPointer<QWidget> previousFocus_;
    QVariantAnimation *animation_ = nullptr;
    // While moving, the page is one picture on its panel (in device pixels), so it can fade,
    // scale or slide as one.
    QImage panel_;
    qreal panelRatio_ = 1.0;
    // The window under the barrier as it stood when the dialog opened, drawn during the entry.
    QPixmap backdrop_;
    double eased_ = 0.0;
    bool entering_ = false;
    bool closing_ = false;
    bool finished_ = false;
    bool decided_ = false;
    QPointer<QWidget> lastFocus_;
    QVariant result_;
    DismissalCheck dismissalCheck_;
    SubmitCheck submitCheck_;
    bool submitting_ = false;
    int heldWrites_ = 0;
    bool heldWriteFailed_ = false;
    bool tookInput_ = false;
    QSet<quint64> inputs_;
    bool shownBusy_ = false;
    std::optional<QVariant> pendingClose_;
    // Escape or a click beside came while a write was held: the dialog goes once the write
    // succeeds (through the dismissal check, as ever), and stays when it fails.
    bool pendingDismiss_ = false;
    QProgressBar *busyBar_ = nullptr;
    QCursor pageCursor_;
    bool pageOwnCursor_ = false;
};

} // namespace kit
