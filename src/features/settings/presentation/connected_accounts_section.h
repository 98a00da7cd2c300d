// The settings panel listing every mailbox of the user with its state, and the actions on
// each: refresh the default one, test, reconnect, add a shared mailbox, switch to the server
// the service detected, disconnect, follow the history import; and adding an account.
#pragma once

#include "features/account/domain/mail_account.h"
#include "features/account/domain/server_drift_verdict.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AccountDisconnectService;
class AccountRepository;
class AppError;
class AppL10n;
class HistoryImportRow;
class MailRefreshBus;
class QVBoxLayout;
namespace kit {
class Launcher;
}

class ConnectedAccountsSection : public QWidget {
    Q_OBJECT
public:
    using AddAccountOpener
        = std::function<QCoro::Task<std::optional<QString>>(QWidget *context, std::optional<QString> prefill,
                                                            std::shared_ptr<AccountRepository> repository)>;

    // Every member left empty is taken from the service registry at first use (the launcher:
    // the process's; the add-account opener: the add-account dialog).
    struct Services {
        std::shared_ptr<AccountRepository> repository;
        std::shared_ptr<AccountDisconnectService> disconnector;
        std::shared_ptr<MailRefreshBus> refreshBus;
        std::shared_ptr<kit::Launcher> launcher;
        AddAccountOpener addAccount;
    };

    explicit ConnectedAccountsSection(QWidget *parent = nullptr, Services services = {});
    ~ConnectedAccountsSection() override;

    // True while no list answer is shown yet or a reload runs.
    bool isLoading() const { return loading_; }
    // True while the drift check of the first load runs.
    bool isCheckingDrift() const { return checkingDrift_; }
    void reload();

    // Why the server refused a request, in its own words: the "message" of the first entry of
    // the answer's "errors", else that entry's "clientMessage", else a sentence of our own.
    static QString friendlyError(const AppL10n &l10n, const AppError &error);

Q_SIGNALS:
    // After every list answer has been shown, and after the drift check.
    void refreshed();

private:
    QCoro::Task<> loadAndCheck();
    QCoro::Task<> loadList();
    QCoro::Task<> checkDrift(QList<MailAccount> accounts);
    void showLoading();
    void showFailed();
    void showAccounts(const QList<MailAccount> &accounts);
    void showDriftBanners(const QHash<QString, ServerDriftVerdict> &found);
    void clearList();
    QWidget *accountRow(const MailAccount &account, const QList<MailAccount> &accounts);
    QWidget *driftBanner(const MailAccount &account, const ServerDriftVerdict &verdict);
    QWidget *addAccountRow();
    HistoryImportRow *historyRow(const QString &accountId);

    QCoro::Task<> refreshDefault(MailAccount account);
    QCoro::Task<> testConnection(MailAccount account);
    QCoro::Task<> reconnect(MailAccount account);
    QCoro::Task<> switchServer(MailAccount account);
    QCoro::Task<> addSharedMailbox(MailAccount parent);
    QCoro::Task<> disconnect(MailAccount account, QList<MailAccount> shown);
    QCoro::Task<> addAccount(std::optional<QString> prefill, bool reloadAfter);

    std::shared_ptr<AccountRepository> repository();
    std::shared_ptr<AccountDisconnectService> disconnector();
    std::shared_ptr<MailRefreshBus> refreshBus();
    std::shared_ptr<kit::Launcher> launcher();

    Services services_;
    bool disconnectorLooked_ = false;
    bool refreshBusLooked_ = false;
    QVBoxLayout *list_ = nullptr;
    QList<MailAccount> accounts_;
    bool answered_ = false;
    bool loading_ = false;
    bool checkingDrift_ = false;
    int generation_ = 0;
    QHash<QString, ServerDriftVerdict> drift_;
    QHash<QString, QPointer<HistoryImportRow>> historyRows_;
};
