// The page of "/login": the suite account's sign-in in two steps (e-mail, then password,
// with a code field when the server asks for a second factor), beside a brand pane on wide
// windows or on a card over the brand backdrop on narrow ones.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kit {
class Router;
}
class AppError;
class AppL10n;
class BrandBackdrop;
class BrandMark;
class BrandPane;
class ProgressRing;
class L10n;
class LoginCard;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class SessionCubit;

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideBreakpoint = 900;
    static constexpr int kFormMaxWidth = 400;
    static constexpr int kMfaMaxLength = 6;
    static constexpr const char *kForgotPasswordPath = "/forgot-password";
    static constexpr const char *kMailLocation = "/mail/INBOX";
    static constexpr const char *kMailAddAccountLocation = "/mail/INBOX?ajouterCompte=1";

    enum class Step { email, password };

    // Opens a path of the web hub in the browser.
    using HubOpener = std::function<QCoro::Task<bool>(QString path)>;

    // The session holder and the catalogue are those the root view provides to its pages,
    // found when the screen is first shown.
    explicit LoginScreen(kit::Router *router, QWidget *parent = nullptr);
    LoginScreen(kit::Router *router, SessionCubit *session, L10n *l10n, QWidget *parent = nullptr);
    ~LoginScreen() override;

    // The error banner's text for a failed sign-in.
    static QString messageFor(const AppError &error, bool codeFieldShown, const AppL10n &texts);

    void setHubOpener(HubOpener opener) { hubOpener_ = std::move(opener); }

    Step step() const { return step_; }
    bool isBusy() const { return busy_; }
    bool isWide() const { return wide_; }
    bool isCodeFieldShown() const { return codeShown_; }
    bool isAddingOtherAccount() const { return addOtherAccount_; }
    std::optional<QString> errorMessage() const { return error_; }
    std::optional<QString> infoMessage() const { return info_; }

Q_SIGNALS:
    // A submission ended, whatever its outcome.
    void submissionFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void buildScrollingCard();
    QWidget *buildHeading();
    QWidget *buildEmailStep();
    QWidget *buildPasswordStep();
    QWidget *buildCodeBlock(QWidget *parent);
    void connectControls();
    void ensureDependencies();
    const AppL10n &texts() const;
    void retranslate();
    void applyLayout();
    void setStep(Step step);
    void setBusy(bool busy);
    void setError(std::optional<QString> message);
    void setInfo(std::optional<QString> message);
    void showCodeField();
    void hideCodeField();
    void focusFieldInError();
    void updatePasswordToggle();
    void continueToPassword();
    void changeEmail();
    void addOtherAccount();
    void openForgotPassword();
    void onSessionChanged();
    void leave();
    QCoro::Task<> submit();

    QPointer<kit::Router> router_;
    QPointer<SessionCubit> session_;
    QPointer<L10n> l10n_;
    L10n *ownL10n_ = nullptr;
    HubOpener hubOpener_;

    bool dependenciesResolved_ = false;
    bool busy_ = false;
    bool passwordHidden_ = true;
    bool codeShown_ = false;
    Step step_ = Step::email;
    bool addOtherAccount_ = false;
    bool wide_ = false;
    bool layoutApplied_ = false;
    std::optional<QString> error_;
    std::optional<QString> info_;

    BrandPane *brandPane_ = nullptr;
    BrandBackdrop *backdrop_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    LoginCard *card_ = nullptr;
    QWidget *brandHeading_ = nullptr;
    QLabel *appTitle_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QLabel *infoBanner_ = nullptr;
    QLabel *errorBanner_ = nullptr;
    QWidget *emailBlock_ = nullptr;
    QLabel *emailLabel_ = nullptr;
    QLineEdit *emailField_ = nullptr;
    QPushButton *continueButton_ = nullptr;
    QLabel *orLabel_ = nullptr;
    QPushButton *addOtherButton_ = nullptr;
    QWidget *passwordBlock_ = nullptr;
    QPushButton *changeEmailButton_ = nullptr;
    QLabel *passwordLabel_ = nullptr;
    QLineEdit *passwordField_ = nullptr;
    QToolButton *passwordToggle_ = nullptr;
    QPushButton *forgotButton_ = nullptr;
    QWidget *mfaBlock_ = nullptr;
    QLabel *mfaLabel_ = nullptr;
    QLineEdit *mfaField_ = nullptr;
    QLabel *mfaHelper_ = nullptr;
    QPushButton *submitButton_ = nullptr;
    ProgressRing *submitProgress_ = nullptr;
};
