// The page of the files module: the shared title bar, the module rail with files marked, and
// the module's own screen beside it.
#pragma once

#include <QWidget>

#include <memory>

class FilesScreen;
class MailTitleBar;
class ModuleRail;
class ShellFolderList;
namespace kit {
class Router;
}

class FilesModulePage : public QWidget {
    Q_OBJECT
public:
    explicit FilesModulePage(kit::Router *router, QWidget *parent = nullptr);
    ~FilesModulePage() override;

    FilesScreen *screen() const { return screen_; }
    MailTitleBar *titleBar() const { return titleBar_; }
    ModuleRail *rail() const { return rail_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    ShellFolderList *folders_ = nullptr;
    MailTitleBar *titleBar_ = nullptr;
    ModuleRail *rail_ = nullptr;
    FilesScreen *screen_ = nullptr;
    bool chromeMounted_ = false;
};
