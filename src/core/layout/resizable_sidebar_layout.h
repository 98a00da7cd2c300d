// A side pane on the left and the main content beside it, with a drag handle between them.
// The side width and the collapsed state are read once from a SidebarLayoutStore and saved
// at the end of each drag and at each tap that reopens the pane.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class QVariantAnimation;
class ResizeHandle;
class SidebarLayoutStore;

class ResizableSidebarLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCollapseAnimationMs = 180;

    struct Config {
        QString storageKey = {};
        double minWidth = 260;
        double maxWidth = 480;
        double minContentWidth = 360;
        double collapseBelow = 0; // 0: never collapses
        double initialWidth = 360;
    };

    // Without `store`, the layout is kept in the local preferences store under storageKey.
    explicit ResizableSidebarLayout(Config config, std::shared_ptr<SidebarLayoutStore> store = nullptr,
                                    QWidget *parent = nullptr);
    ~ResizableSidebarLayout() override;

    // The widgets are re-parented into the layout; a previous one is only detached (its
    // owner may show it elsewhere).
    void setSide(QWidget *side);
    void setContent(QWidget *content);
    QWidget *side() const { return side_; }
    QWidget *content() const { return content_; }

    const Config &config() const { return config_; }
    // The remembered width, not clamped.
    double rememberedWidth() const { return width_; }
    bool isCollapsed() const { return collapsed_; }
    bool isDragging() const { return dragging_; }
    bool isLoaded() const { return loaded_; }
    // The width the side area shows now (0 while collapsed, once an animation ends).
    double shownSideWidth() const { return sideAreaWidth_; }
    // The width the side pane is laid out at.
    double sideWidth() const;
    ResizeHandle *handle() const { return handle_; }

    // The gestures, as the handle reports them.
    void beginDrag();
    void dragBy(double dx);
    void endDrag();
    // Back to the width and collapsed state the drag started from; nothing is saved.
    void cancelDrag();
    void tapHandle();

Q_SIGNALS:
    void loaded();
    void layoutChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> loadSaved();
    void save();
    double maxSide() const;
    void settle(bool animate);
    void place();

    Config config_;
    std::shared_ptr<SidebarLayoutStore> store_;
    QWidget *sideArea_;
    ResizeHandle *handle_;
    QPointer<QWidget> side_;
    QPointer<QWidget> content_;
    QVariantAnimation *animation_;
    double width_;
    double sideAreaWidth_;
    bool collapsed_ = false;
    bool dragging_ = false;
    bool loaded_ = false;
    double dragStartWidth_ = 0;
    bool dragStartCollapsed_ = false;
};
