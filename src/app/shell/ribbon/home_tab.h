// The Home tab of the mail ribbon: New, Delete, Report, Reply, chat, Move, quick steps,
// Tags, Snooze and Print groups, then the More-commands menu, the collapse button and the
// assistant. Built once; its buttons follow the ribbon's context.
#pragma once

#include <QWidget>

class QMenu;
struct MailApp;

namespace ribbon {

class MailRibbon;
class RibbonMoveTo;
class RibbonTallAction;
class NewSplitButton;

class HomeTab : public QWidget {
    Q_OBJECT
public:
    // `parent`: where the tab is shown (by default the ribbon itself).
    explicit HomeTab(MailRibbon *ribbon, QWidget *parent = nullptr);

    QMenu *buildMoreMenu(QWidget *parent) const;
    // The Applications menu as it would open now: one entry per reading app of the catalogue.
    // The caller owns it.
    QMenu *buildAppsMenu(QWidget *parent) const;

private:
    void followContext();
    void openQuickSteps();
    void openApps();
    void followApps();

    MailRibbon *ribbon_;
    NewSplitButton *newButton_;
    RibbonMoveTo *moveTo_;
    RibbonTallAction *quickSteps_;
    QWidget *markAllRead_;
    QWidget *readToggle_;
    QWidget *appsGroup_;
    RibbonTallAction *apps_;
};

} // namespace ribbon
