// The frameless window's own controls around a page: a move strip along the top (unless a
// screen with its own title bar is mounted), the window buttons at the top right, and
// resize zones along the edges. Clicks on the page under the strips still reach the page.
// The window buttons stand above everything laid over the window (a dialog and its barrier,
// a page covering the window): the window can always be minimised, maximised or closed.
#pragma once

#include <QPointer>
#include <QWidget>

class QWindow;
class WindowButtons;

class DesktopWindowChrome : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMoveStripHeight = 34;
    static constexpr int kButtonsWidth = 144;
    static constexpr int kResizeBorder = 5;

    explicit DesktopWindowChrome(QWidget *page, QWidget *parent = nullptr);
    ~DesktopWindowChrome() override;

    QWidget *page() const { return page_; }
    void setPage(QWidget *page);
    WindowButtons *windowButtons() const;

    // In this widget's coordinates.
    bool isMoveArea(const QPoint &pos) const;
    Qt::Edges resizeEdgesAt(const QPoint &pos) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeButtons();
    void watchWindow();
    // Moves the buttons onto the top-level window, above its other children, and keeps them
    // there as overlays come and rise.
    void liftButtons();

    QPointer<QWidget> buttonsHost_;
    QPointer<QWidget> page_;
    // The window deletes them when they stand on it, maybe before this widget goes.
    QPointer<QWidget> buttons_;
    QPointer<QWindow> watched_;
    bool chromeOn_;
    // A press inside a strip: where, and what it may start.
    bool pressed_ = false;
    QPoint pressPos_;
    Qt::Edges pressEdges_;
    bool pressInMoveArea_ = false;
    bool cursorOverridden_ = false;
};
