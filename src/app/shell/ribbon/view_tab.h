// The View tab: display settings changed in place one click per step (density, reading-pane
// position, sender first, light body, zoom, preview lines), the ribbon and folder-pane
// toggles, My day and the immersive reader.
#pragma once

#include <QWidget>

#include <memory>

class UserSettingsCubit;

namespace ribbon {

class MailRibbon;
class RibbonTallAction;

class ViewTab : public QWidget {
    Q_OBJECT
public:
    // `parent`: where the tab is shown (by default the ribbon itself).
    ViewTab(MailRibbon *ribbon, std::shared_ptr<UserSettingsCubit> settings, QWidget *parent = nullptr);

private:
    void followSettings();

    MailRibbon *ribbon_;
    std::shared_ptr<UserSettingsCubit> settings_;
    QList<RibbonTallAction *> settingActions_;
    RibbonTallAction *bodyLight_ = nullptr;
    RibbonTallAction *density_ = nullptr;
    RibbonTallAction *immersive_ = nullptr;
};

} // namespace ribbon
