// The frame of a module page beside mail (contacts, calendar, files, rules, organisation): the
// shared title bar on top, the module rail at the left, and the module's own parts: a top bar
// (tabs, ribbon), an optional side pane and the content. From 840 px of width the side pane
// stands inline; below, it moves into a drawer that slides over the content from the left,
// opened by a menu button in front of the top bar and closed by Escape or a click beside it.
// The frame owns the folder-list holder the title bar reads, loaded at once and again at each
// visit to a kept page.
#pragma once

#include "app/shell/module_rail_target.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class FolderListCubit;
class MailTitleBar;
class ModuleRail;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;
namespace kit {
class Router;
}

class ModulePageFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDrawerBelow = 840;

    struct Parts {
        QWidget *top = nullptr;  // above the content and side pane
        QWidget *side = nullptr; // inline when wide, in the drawer when narrow
        int sideWidth = 260;
        int drawerWidth = 0;        // 0: the side pane's width and 40 px
        QWidget *content = nullptr; // fills the rest
        // The frame's own menu button opening the drawer; off when the top bar has one.
        bool drawerButton = true;
        // A 1 px line between the inline side pane and the content, as between the mail panes.
        bool sideDivider = false;
    };

    ModulePageFrame(ModuleRailTarget target, kit::Router *router, QWidget *parent = nullptr);
    ~ModulePageFrame() override;

    void setParts(Parts parts);

    bool isNarrow() const { return narrow_; }
    bool isDrawerOpen() const;
    void openDrawer();
    void closeDrawer();

    MailTitleBar *titleBar() const { return titleBar_; }
    ModuleRail *rail() const { return rail_; }
    FolderListCubit *folders() const { return folders_.get(); }
    // The kept page is about to show again after another module: what it shows may have changed
    // on the server since. Its own data is asked for first, then the title bar's accounts.
    void visitAgain();
    QToolButton *drawerButton() const { return drawerButton_; }
    QWidget *sideDivider() const { return sideLine_; }

Q_SIGNALS:
    void narrowChanged(bool narrow);
    // visitAgain() was called: the module reads its data again.
    void visitedAgain();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void placeSide();
    void placeDrawer();
    void applyColours();

    ModuleRailTarget target_;
    QPointer<kit::Router> router_;
    std::shared_ptr<FolderListCubit> folders_;
    Parts parts_;
    bool narrow_ = false;

    MailTitleBar *titleBar_ = nullptr;
    ModuleRail *rail_ = nullptr;
    QWidget *body_ = nullptr;
    QVBoxLayout *bodyColumn_ = nullptr;
    QHBoxLayout *topRow_ = nullptr;
    QHBoxLayout *mainRow_ = nullptr;
    QToolButton *drawerButton_ = nullptr;
    QWidget *sideLine_ = nullptr;
    QWidget *scrim_ = nullptr;
    QWidget *drawer_ = nullptr;
};
