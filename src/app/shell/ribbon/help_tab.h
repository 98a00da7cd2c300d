// The Help tab: keyboard shortcuts, tips, support and feedback, diagnostics, about.
#pragma once

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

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
    // A notice (the window's snack bar); `replace` hides the one on screen first.
    std::function<void(QString text, bool replace)> notify;

    // Puts the diagnostic on the clipboard, then says so.
    QCoro::Task<> copyDiagnostic();

private:
    std::shared_ptr<UserSettingsCubit> settings_;
};

} // namespace ribbon
