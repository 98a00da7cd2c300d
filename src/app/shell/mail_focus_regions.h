// The mail window's keyboard regions, cycled by F6: the title bar, the ribbon and the three
// panes of the body (folders, list, reading). Each region remembers the control that last
// held the focus inside it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <array>

class MailFocusRegion;

class MailFocusRegions : public QObject {
    Q_OBJECT
public:
    enum Region { folders, list, reading, titleBar, ribbon };
    static constexpr int kCount = 5;

    explicit MailFocusRegions(QObject *parent = nullptr);

    static QString nameOf(Region region);

    // The node of each region in cycle order, top to bottom and left to right: title bar,
    // ribbon, folders, list, reading. A node is attached while its region widget is in the
    // window and not hidden.
    std::array<Region, kCount> order() const { return {titleBar, ribbon, folders, list, reading}; }
    MailFocusRegion *node(Region region) const { return nodes_[region]; }
    bool isAttached(Region region) const;
    // The region holding the focus, if any.
    std::optional<Region> focusedRegion() const;

    // Moves the focus to the next attached region (or the previous one). Before any region
    // holds the focus, the keys start in the body: its first pane going forward, its last one
    // going backward.
    void cycle(bool backward = false);

private:
    friend class MailFocusRegion;
    void bind(Region region, MailFocusRegion *node);

    std::array<QPointer<MailFocusRegion>, kCount> nodes_;
};

// The container of one region's pane: focus requests on the region land inside the pane,
// on the control it last held, else on its first focusable control, else on the region itself.
class MailFocusRegion : public QWidget {
    Q_OBJECT
public:
    MailFocusRegion(MailFocusRegions *regions, MailFocusRegions::Region region, QWidget *parent = nullptr);
    ~MailFocusRegion() override;

    MailFocusRegions::Region region() const { return region_; }
    // Puts `pane` inside, in place of the previous one (which is only detached).
    void setPane(QWidget *pane);
    QWidget *pane() const { return pane_; }
    QWidget *lastFocused() const { return lastFocused_; }
    bool holdsFocus() const;
    void focusRegion();
    // Whether the ring that marks the region holding the focus is drawn: from the moment F6
    // brings the focus in until it leaves the region.
    bool showsFocusFrame() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void noteFocus(QWidget *now);
    void showFocusFrame(bool shown);

    MailFocusRegions::Region region_;
    QPointer<QWidget> pane_;
    QMetaObject::Connection focusWatch_;
    QPointer<QWidget> lastFocused_;
    QWidget *frame_ = nullptr;
    bool framed_ = false; // reached by F6, and the focus has stayed inside since
};

// Binds F6, Ctrl+F6 (next region) and Shift+F6 (previous region) over its content, and
// takes the focus when it shows (first, and again when no control holds it) so the keys work
// before any region holds it.
class MailFocusRegionCycler : public QWidget {
    Q_OBJECT
public:
    MailFocusRegionCycler(MailFocusRegions *regions, QWidget *parent = nullptr);

    // Fills the cycler.
    void setContent(QWidget *content);
    // Binds the keys over a part of the window outside the content too (the title bar above).
    void alsoCover(QWidget *part);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void bindKeys(QWidget *over);

    QPointer<MailFocusRegions> regions_;
    bool focusedOnce_ = false;
};
