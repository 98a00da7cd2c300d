/*
 * Keeps one account's apps in two lists, for reading and for composing, and the state of the side
 * pane. loadCatalog() is the asynchronous part: it claims the account id, waits, and writes its
 * result only if the controller still exists and the claim still stands. The pane methods change
 * openedApp_ and pinned_ directly and notify at once.
 */
#include "features/apps/application/app_pane_controller.h"

#include "features/account/data/account_repository.h"

AppPaneController::AppPaneController(std::shared_ptr<AccountRepository> repository, QObject *parent)
    : kit::ChangeNotifier(parent), repository_(std::move(repository))
{}

QCoro::Task<> AppPaneController::loadCatalog(QString accountId)
{
    if (!repository_ || loadedAccountId_ == accountId)
        co_return;
    // Set before the request, so a failed load is not repeated for the same account.
    loadedAccountId_ = accountId;
    // The previous account's lists stay in place until the answer arrives; this flag is how a
    // reader can tell.
    catalogAnswered_ = false;
    // These copies belong to the coroutine: alive can still be read after the destructor has set
    // it to false, and the repository lasts until the request ends.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<AccountRepository> repository = repository_;
    QList<MailApp> reading;
    QList<MailApp> compose;
    try {
        const QList<QJsonObject> entries = co_await repository->listApps(accountId);
        QList<MailApp> apps;
        for (const QJsonObject &entry : entries)
            apps << MailApp::fromJson(entry);
        for (const MailApp &app : std::as_const(apps)) {
            if (app.offersReading())
                reading << app;
            if (app.offersCompose())
                compose << app;
        }
    } catch (...) {
        // One unreadable entry makes the whole answer unreadable: no apps for this account.
        reading.clear();
        compose.clear();
    }
    // The order matters: loadedAccountId_ is a member and may be read only once alive is
    // confirmed. If A and then B are requested, A's late answer finds B here and is dropped.
    if (!*alive || loadedAccountId_ != accountId)
        co_return;
    readingApps_ = reading;
    composeApps_ = compose;
    catalogAnswered_ = true;
    notifyListeners();
}

std::optional<MailApp> AppPaneController::byId(const QString &id) const
{
    for (const MailApp &app : readingApps_)
        if (app.id == id)
            return app;
    return std::nullopt;
}

void AppPaneController::openApp(const MailApp &app)
{
    openedApp_ = app;
    notifyListeners();
}

void AppPaneController::close()
{
    if (!openedApp_)
        return;
    openedApp_.reset();
    // Closing drops the pin, whereas openApp() leaves it, so replacing the open app directly keeps
    // the pane pinned.
    pinned_ = false;
    notifyListeners();
}

void AppPaneController::togglePinned()
{
    pinned_ = !pinned_;
    notifyListeners();
}

void AppPaneController::onMessageChanged()
{
    if (openedApp_ && !pinned_)
        close();
}
