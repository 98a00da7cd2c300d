// The Help tab: keyboard shortcuts, tips, support and feedback, diagnostics, about.
#pragma once

#include <QWidget>

#include <memory>

class UserSettingsCubit;

namespace ribbon {

class HelpTab : public QWidget {
    Q_OBJECT
public:
    explicit HelpTab(std::shared_ptr<UserSettingsCubit> settings, QWidget *parent = nullptr);

    // The user's keyboard scheme; "outlook" without settings.
    QString keyboardScheme() const;
    // Opens the settings dialog at a sub-entry (the tips' actions).
    std::function<void(std::optional<QString>)> openSettings;

private:
    std::shared_ptr<UserSettingsCubit> settings_;
};

} // namespace ribbon
