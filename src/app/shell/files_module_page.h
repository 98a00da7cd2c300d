// The page of the files module in the frame of the module pages: the shared title bar, the
// module rail with files marked, the screen's compact bar on top, its sections pane inline or
// in the frame's drawer, and the screen beside it.
#pragma once

#include "app/shell/module_page_frame.h"

class FilesScreen;
namespace kit {
class Router;
}

class FilesModulePage : public ModulePageFrame {
    Q_OBJECT
public:
    explicit FilesModulePage(kit::Router *router, QWidget *parent = nullptr);
    ~FilesModulePage() override;

    FilesScreen *screen() const { return screen_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    FilesScreen *screen_ = nullptr;
    bool chromeMounted_ = false;
};
