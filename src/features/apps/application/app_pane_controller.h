// The current account's catalogue of suite apps, split by surface, and the app open in the
// side pane beside the message. Listeners are told after every change.
#pragma once

#include "features/apps/domain/mail_app.h"
#include "kit/change_notifier.h"

#include <QCoroTask>
#include <QList>

#include <memory>
#include <optional>

class AccountRepository;

class AppPaneController : public kit::ChangeNotifier {
    Q_OBJECT
public:
    // Without a repository the catalogue stays empty.
    explicit AppPaneController(std::shared_ptr<AccountRepository> repository, QObject *parent = nullptr);
    ~AppPaneController() override { *alive_ = false; }

    // Once per account: a failed load empties both lists and is not retried for that account.
    QCoro::Task<> loadCatalog(QString accountId);
    // The first reading app with that id.
    std::optional<MailApp> byId(const QString &id) const;
    void openApp(const MailApp &app);
    void close();
    void togglePinned();
    // A change of the open message closes an unpinned pane.
    void onMessageChanged();

    const QList<MailApp> &readingApps() const { return readingApps_; }
    const QList<MailApp> &composeApps() const { return composeApps_; }
    const std::optional<QString> &loadedAccountId() const { return loadedAccountId_; }
    // Whether the catalogue of the account asked for last has been answered (or has failed).
    bool catalogAnswered() const { return catalogAnswered_; }
    const std::optional<MailApp> &openedApp() const { return openedApp_; }
    bool pinned() const { return pinned_; }

private:
    std::shared_ptr<AccountRepository> repository_;
    QList<MailApp> readingApps_;
    QList<MailApp> composeApps_;
    std::optional<QString> loadedAccountId_;
    std::optional<MailApp> openedApp_;
    bool pinned_ = false;
    bool catalogAnswered_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
