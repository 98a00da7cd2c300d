// The root view: the router, the two application-wide holders (session and user
// settings), the theme and language that follow the settings, and the window chrome and
// access-policy banner around every page.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace kit {
class Router;
class RouterView;
} // namespace kit
class DesktopWindowChrome;
class L10n;
class PolicyDenialBanner;
class SessionCubit;
class UserSettingsCubit;

class RezadazedApp : public QWidget {
    Q_OBJECT
public:
    explicit RezadazedApp(QWidget *parent = nullptr);
    ~RezadazedApp() override;

    kit::Router *router() const { return router_.get(); }
    SessionCubit *session() const { return session_.get(); }
    UserSettingsCubit *userSettings() const { return userSettings_.get(); }
    // The catalogue of the current display language; views re-read their texts on its changed().
    L10n *l10n() const { return l10n_; }
    PolicyDenialBanner *banner() const { return banner_; }
    // How many times the application frame was rebuilt for a theme or language change.
    int appearanceChanges() const { return appearanceChanges_; }

Q_SIGNALS:
    void appearanceChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followSettings();
    void applyAppearance();
    // The sign-in page came up after pages of a session: that session's dialogs and whole-window
    // pages close with its pages (see sessionPages_).
    void followPage(QWidget *page);
    bool sessionPagesLinger() const;

    std::unique_ptr<kit::Router> router_;
    std::unique_ptr<SessionCubit> session_;
    std::shared_ptr<UserSettingsCubit> userSettings_;
    L10n *l10n_ = nullptr;
    DesktopWindowChrome *chrome_ = nullptr;
    PolicyDenialBanner *banner_ = nullptr;
    kit::RouterView *view_ = nullptr;
    // The pages shown since the session began; once it ends, the ones not yet deleted. A dialog
    // or a whole-window page that one of them opens while it goes (an editor coming back after
    // its refused save, a message that arrives late) is closed as soon as it opens.
    QList<QPointer<QWidget>> sessionPages_;
    bool sessionEnded_ = false;
    QString themeMode_;
    QString displayLanguage_;
    int appearanceChanges_ = 0;
};
