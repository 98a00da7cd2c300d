// The 48 px strip at the left of every module screen: one button per module of the suite,
// the current module marked, the INBOX unread count on the mail button, and the launcher.
#pragma once

#include "app/shell/module_rail_target.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class L10n;
class QLabel;
class QMenu;
class QToolButton;
namespace kit {
class Router;
}

class ModuleRail : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 48;
    static constexpr int kIconSize = 18;

    // Navigation replaces the router's location; dialogs open over the current screen.
    struct Actions {
        std::function<void(const QString &location)> go = {};
        std::function<void()> openDrive = {};
        std::function<void()> openSettings = {};
        std::function<void()> openAddAccount = {};
    };

    ModuleRail(ModuleRailTarget target, int unreadCount, Actions actions, QWidget *parent = nullptr);
    // The application's actions: the router, the suite's drive app and the two dialogs.
    static Actions defaultActions(kit::Router *router, QWidget *context);

    ModuleRailTarget target() const { return target_; }
    void setUnreadCount(int count);
    int unreadCount() const { return unreadCount_; }
    // "" for 0 (no badge), the count below 100, else "99+".
    static QString badgeText(int count);

    QMenu *launcherMenu() const { return launcherMenu_; }
    // What choosing a launcher row does with its value.
    void choose(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Button {
        QString key;
        QString icon;
        std::optional<ModuleRailTarget> marks;
        QToolButton *button = nullptr;
    };

    void build();
    void followLanguage();
    void retranslate();
    void restyle();
    QWidget *cell(Button &button, std::function<void()> action);

    ModuleRailTarget target_;
    int unreadCount_ = 0;
    Actions actions_;
    QPointer<L10n> l10n_;
    std::vector<Button> buttons_;
    QLabel *badge_ = nullptr;
    QToolButton *launcher_ = nullptr;
    QMenu *launcherMenu_ = nullptr;
};
