// A row wider than its place scrolls sideways: by the wheel, by the arrows that show at an
// edge while something lies beyond it, or by moving the keyboard focus onto a control out of
// sight. No scroll bar eats into the band's height, so a ribbon keeps its height at any width.
// A control (a child of the shown row) is seen whole or not at all: none is cut by an
// edge or an arrow.
#pragma once

#include <QList>
#include <QWidget>

#include <utility>

class QAbstractButton;

class SidewaysBand : public QWidget {
    Q_OBJECT
public:
    // The arrows are keyed `arrowKeys` followed by "ScrollLeft" and "ScrollRight".
    explicit SidewaysBand(QWidget *content, QWidget *parent = nullptr,
                          const QString &arrowKeys = QStringLiteral("ribbon"));
    QWidget *content() const { return content_; }
    // Scrolls by `dx` pixels (negative: to the left).
    void scrollBy(int dx);
    int offset() const { return offset_; }
    // True while part of the content lies beyond the band's edges.
    bool overflows() const;
    // True when `control` (inside the content) lies wholly in sight, under neither arrow.
    bool isInSight(const QWidget *control) const;
    // Lays the content out again (another page shown).
    void refresh() { place(); }
    // Off: an upright wheel turn is left to the page around the band (a row inside a page
    // that scrolls up and down); only a sideways turn moves the band.
    void setUprightWheelScrolls(bool scrolls) { uprightWheel_ = scrolls; }
    // On: the band stays exactly as tall as its content asks, whatever texts it takes later.
    void setHeightFollowsContent(bool follows);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The band leaves the application's focus signal before its children go: a child holding
    // the focus tells of its loss while the band is half destroyed.
    ~SidewaysBand() override;

private:
    QMetaObject::Connection focusWatch_;

    void place();
    void showWholeControlsOnly();
    QWidget *shownPage() const;
    // The widget whose children are the shown page's controls.
    QWidget *shownRow() const;
    // The shown page's controls as [left, right) spans in the content, from left to right.
    QList<std::pair<int, int>> controlSpans() const;
    // One press of an arrow (1: right, -1: left).
    void stepToControl(int direction);
    int contentWidth() const;
    void bringIntoView(QWidget *focused);

    QWidget *content_;
    QAbstractButton *left_;
    QAbstractButton *right_;
    int offset_ = 0;
    bool uprightWheel_ = true;
    bool followHeight_ = false;
};
