// The one way the mail window adds a mailbox: a dialog over its own AddAccountCubit, from the
// address page to the OAuth consent or the manual server settings, with error pages that
// carry troubleshooting details. Completes with the new account's id, or nothing.
#pragma once

#include "features/account/application/add_account_cubit.h"
#include "features/account/domain/provider_preset.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AccountRepository;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SnackBarSink;

// `repository` defaults to the registered one. The consent page opens through `launcher`
// (the process launcher when none is given).
QCoro::Task<std::optional<QString>> showAddAccountDialog(QWidget *context,
                                                         std::optional<QString> prefill = std::nullopt,
                                                         std::shared_ptr<AccountRepository> repository = {},
                                                         std::shared_ptr<kit::Launcher> launcher = {});

class AddAccountDialog : public QWidget {
    Q_OBJECT
public:
    AddAccountDialog(std::shared_ptr<AddAccountCubit> cubit, std::shared_ptr<AccountRepository> repository,
                     std::optional<QString> prefill, std::shared_ptr<SnackBarSink> notices,
                     QWidget *parent = nullptr);
    ~AddAccountDialog() override;

    AddAccountCubit *cubit() const { return cubit_.get(); }
    // The key of the page shown ("etapeAdresse", ...).
    QString currentPageKey() const;
    // What the route's dismissal (Escape, a click outside) does; true when it is swallowed.
    bool interceptDismissal();

Q_SIGNALS:
    // The dialog is done: the account's id, or an empty text when the user left.
    void finished(const QString &accountId);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildAddressPage();
    QWidget *buildProvidersPage();
    QWidget *buildOAuthPage();
    QWidget *buildManualPage();
    QWidget *buildConsentPage();
    QWidget *buildErrorPage();
    QWidget *buildDetailsPage();

    void onState();
    void render();
    void applyDetection(const DiscoveredProvider &provider);
    void chooseProvider(const ProviderPreset &preset);
    void connectManual();
    QCoro::Task<> leave();
    QCoro::Task<> loadSuggestions();
    void finishWith(const std::optional<MailAccount> &account);
    QString detailsText() const;
    QString trimmedAddress() const;
    void setBusyLabel(QPushButton *button, const QString &label, bool busy);

    std::shared_ptr<AddAccountCubit> cubit_;
    std::shared_ptr<AccountRepository> repository_;
    std::optional<QString> prefill_;
    std::shared_ptr<SnackBarSink> notices_;
    QString sessionId_;
    std::optional<QString> lastFilledAddress_;
    QStringList suggestions_;
    QString protocol_ = QStringLiteral("IMAP");
    QString socketType_ = QStringLiteral("SSL");
    int errorPage_ = 0;
    bool providersShown_ = false;
    bool showMore_ = false;
    bool useRecommended_ = true;
    bool appPasswordMode_ = false;
    bool doneHandled_ = false;
    bool started_ = false;
    bool leaving_ = false;
    qint64 detailsTimestamp_ = 0;

    QStackedWidget *pages_ = nullptr;
    QPushButton *close_ = nullptr;
    // Address page.
    QLineEdit *email_ = nullptr;
    QToolButton *suggestionsButton_ = nullptr;
    QPushButton *continue_ = nullptr;
    QPushButton *providersLink_ = nullptr;
    // Provider list.
    QLabel *providersAddress_ = nullptr;
    QList<QWidget *> tiles_;
    // OAuth page.
    QLabel *oauthTitle_ = nullptr;
    QLabel *oauthAddress_ = nullptr;
    QLabel *oauthBody_ = nullptr;
    QPushButton *appPassword_ = nullptr;
    QPushButton *oauthContinue_ = nullptr;
    QPushButton *oauthCancel_ = nullptr;
    // Manual page.
    QLabel *manualTitle_ = nullptr;
    QLabel *manualAddress_ = nullptr;
    QWidget *nowhereBanner_ = nullptr;
    QLineEdit *password_ = nullptr;
    QCheckBox *showMoreSwitch_ = nullptr;
    QWidget *moreGroup_ = nullptr;
    QCheckBox *recommended_ = nullptr;
    QLabel *incomingLabel_ = nullptr;
    QLineEdit *imapHost_ = nullptr;
    QLineEdit *imapPort_ = nullptr;
    QComboBox *socket_ = nullptr;
    QLineEdit *smtpUser_ = nullptr;
    QLineEdit *smtpPassword_ = nullptr;
    QLineEdit *smtpHost_ = nullptr;
    QLineEdit *smtpPort_ = nullptr;
    QPushButton *connect_ = nullptr;
    QPushButton *selectProvider_ = nullptr;
    // Consent page.
    QPushButton *reopen_ = nullptr;
    QPushButton *consentDone_ = nullptr;
    // Error pages.
    QLabel *errorAddress_ = nullptr;
    QLabel *errorMessage_ = nullptr;
    QLabel *detailsAddress_ = nullptr;
    QLabel *sessionLabel_ = nullptr;
    QLabel *timestampLabel_ = nullptr;
};
