/*
 * Builds the settings list of mail accounts and runs the actions on its rows, from adding and
 * testing to reconnecting, switching server and disconnecting. loadList() fetches the accounts and
 * showAccounts() rebuilds the rows from accounts_, drift_ and the kept historyRows_; checkDrift()
 * follows the opening load and slips its banners in without a rebuild. The actions are detached
 * coroutines working on copies, since the section can be destroyed during an await: a QPointer is
 * tested before members are touched again. Several end in reload(), and a generation counter lets
 * the latest load win.
 */
#include "features/settings/presentation/connected_accounts_section.h"
#include "core/hub/desktop_hand_off.h"
#include "core/widgets/actions_under_when_narrow.h"

#include "core/error/app_error.h"
#include "core/error/app_error_text.h"
#include "core/realtime/mail_refresh_bus.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/snack_bar_sink.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "core/widgets/wrap_anywhere_label.h"
#include "features/account/application/account_disconnect_service.h"
#include "features/account/application/add_account_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/account/domain/connection_test.h"
#include "features/account/domain/last_sync_label.h"
#include "features/account/presentation/account_dialogs.h"
#include "features/account/presentation/add_account_dialog.h"
#include "features/settings/presentation/history_import_row.h"
#include "kit/dialogs/edit_until_saved.h"
#include "kit/http/http_error.h"
#include "kit/icons.h"
#include "kit/launcher/launcher.h"
#include "kit/safe_html/outside_text.h"
#include "kit/safe_html/untrusted_text.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcAccountsPanel, "ConnectedAccountsSection")

// An example on a neutral domain: no real organisation's address.
const QString kSharedMailboxHint = QStringLiteral("support@example.org");
// A server's reason is a sentence; more is cut rather than filling the dialog.
constexpr int kMaxReasonChars = 300;

bool needsReconnection(const MailAccount &account)
{
    // Compared in upper case, so "needs_reauth" counts as well.
    return account.status.toUpper() == QLatin1String("NEEDS_REAUTH");
}

bool isShared(const MailAccount &account)
{
    // A shared mailbox is recognised by having a parent account, through whose access it is read.
    return account.delegatedParentId.has_value();
}

QLabel *plainLabel(const QString &text, QWidget *parent, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    return sizedPlainLabel(text, parent, pixelSize, weight);
}

QToolButton *iconButton(const QString &icon, QColor ThemeRoles::*role, const QString &tooltip,
                        const QString &key, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    setThemedIcon(button, icon, 20, role);
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tooltip);
    // The button shows no text, so the tooltip also serves as the name that screen readers
    // announce.
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setFixedSize(36, 36);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QString providerName(const QString &type)
{
    // The match is exact, and an unknown type is shown as it came: "GMAIL" gives "Google", while
    // "IMAP" stays "IMAP".
    if (type == QLatin1String("M365"))
        return QStringLiteral("Microsoft");
    if (type == QLatin1String("GMAIL"))
        return QStringLiteral("Google");
    return type;
}

QString parentAddress(const MailAccount &account, const QList<MailAccount> &accounts, const AppL10n &texts)
{
    // The parent is searched in the list being shown; when it is not there, a general wording
    // stands in for its address.
    for (const MailAccount &a : accounts)
        if (account.delegatedParentId && a.id == *account.delegatedParentId)
            return a.emailAddress.oneLine();
    return texts.accountOtherAccount();
}

// The password dialog: it closes with the text as typed (spaces kept); confirmed empty, it is
// given up. A refused password is said in it, with its cause, and stays typed.
kit::AppDialogBuilder passwordEditor(AppL10n t, QString emailAddress,
                                     std::shared_ptr<QPointer<QLabel>> failure)
{
    // The builder runs after this function has returned, so it captures its strings by value. The
    // error label does not exist before the page is built; `failure` is shared with the caller,
    // whose failure sink finds the label through it later.
    return [t, emailAddress, failure](kit::AppDialogRoute &route) {
        QWidget *page = appDialogPage(QStringLiteral("accountReconnectDialog"), 420);
        page->layout()->addWidget(appDialogTitle(t.accountReconnectTitle(), page));
        page->layout()->addWidget(plainLabel(t.accountReconnectBody(emailAddress), page, 13));
        auto *field = new QLineEdit(page);
        field->setObjectName(QStringLiteral("accountReconnectPasswordField"));
        field->setEchoMode(QLineEdit::Password);
        field->setPlaceholderText(t.commonPassword());
        field->setAccessibleName(t.commonPassword());
        // Asks input methods to neither store, predict nor capitalise what is typed here.
        field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                   | Qt::ImhNoAutoUppercase);
        field->addAction(kit::Icons::icon(QStringLiteral("lock"),
                                          ThemeRoles::of(field->palette()).onSurfaceVariant, 18),
                         QLineEdit::LeadingPosition);
        page->layout()->addWidget(field);
        *failure = appDialogErrorLine(page, QStringLiteral("accountReconnectError"));
        QHBoxLayout *actions = appDialogActions(page);
        auto *cancel = appDialogButton(t.actionCancel(), QStringLiteral("text"), page);
        auto *confirm = appDialogButton(t.actionReconnect(), QStringLiteral("filled"), page,
                                        QStringLiteral("accountReconnectConfirm"));
        actions->addWidget(cancel);
        actions->addWidget(confirm);
        disableWhileSaving(route, confirm);
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(); });
        // Takes the error line, so it has to come after *failure has been filled.
        closeWithTypedSecret(route, confirm, field, *failure);
        return page;
    };
}

// The shared-mailbox dialog: it closes with the address trimmed and the label as typed, and
// with nothing when given up or when the address is empty. `failure` gets its error line.
kit::AppDialogBuilder sharedMailboxEditor(AppL10n t, QString parent,
                                          std::shared_ptr<QPointer<WrapAnywhereLabel>> failure)
{
    // As in passwordEditor(), the texts are captured by value and the error line is handed back
    // through the shared `failure` once the page is built.
    return [t, parent, failure](kit::AppDialogRoute &route) {
        QWidget *page = appDialogPage(QStringLiteral("sharedMailboxDialog"), 440);
        page->layout()->addWidget(appDialogTitle(t.sharedMailboxAddTitle(), page));
        page->layout()->addWidget(plainLabel(t.sharedMailboxAddBody(parent), page, 12));
        page->layout()->addWidget(plainLabel(t.sharedMailboxAddressLabel(), page, 12, QFont::Medium));
        auto *address = new QLineEdit(page);
        address->setObjectName(QStringLiteral("sharedMailboxAddress"));
        address->setPlaceholderText(kSharedMailboxHint);
        address->setAccessibleName(t.sharedMailboxAddressLabel());
        page->layout()->addWidget(address);
        page->layout()->addWidget(plainLabel(t.sharedMailboxLabelOptional(), page, 12, QFont::Medium));
        auto *label = new QLineEdit(page);
        label->setObjectName(QStringLiteral("sharedMailboxLabel"));
        label->setPlaceholderText(QStringLiteral("Support client"));
        label->setAccessibleName(t.sharedMailboxLabelOptional());
        page->layout()->addWidget(label);
        *failure = appDialogOutsideErrorLine(page, QStringLiteral("sharedMailboxError"));
        QHBoxLayout *actions = appDialogActions(page);
        auto *cancel = appDialogButton(t.actionCancel(), QStringLiteral("text"), page);
        auto *add = appDialogButton(t.actionAdd(), QStringLiteral("filled"), page,
                                    QStringLiteral("sharedMailboxSubmit"));
        actions->addWidget(cancel);
        actions->addWidget(add);
        disableWhileSaving(route, add);
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(); });
        QPointer<QLineEdit> a(address);
        QPointer<QLineEdit> l(label);
        // Copied out of *failure, which is filled a few lines above; taken any earlier it would be
        // null and the click could not clear the line.
        QPointer<WrapAnywhereLabel> error(*failure);
        QObject::connect(add, &QPushButton::clicked, &route, [&route, a, l, error] {
            if (!a || !l)
                return;
            const QString typed = a->text().trimmed();
            // Closing without a value is what addSharedMailbox() reads as giving up, so an empty
            // address sends no request.
            if (typed.isEmpty()) {
                route.close();
                return;
            }
            // Removes the refusal of the previous attempt before the new one is sent.
            setAppDialogError(error, QString());
            // The order matters to the save step in addSharedMailbox(), which reads the address at
            // 0 and the label at 1.
            route.close(QStringList{typed, l->text()});
        });
        // Focus is asked for on the next turn of the event loop, when the page has been handed to
        // the dialog. With the field as context the call is dropped if the field is gone by then.
        QTimer::singleShot(0, address, [address] { address->setFocus(Qt::OtherFocusReason); });
        return page;
    };
}

} // namespace

ConnectedAccountsSection::ConnectedAccountsSection(QWidget *parent, Services services)
    : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("connectedAccountsSection"));
    list_ = new QVBoxLayout(this);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    // The loading row belongs to this first load: reload() leaves the present rows standing until
    // its answer arrives.
    showLoading();
    kit::startDetached(loadAndCheck(), lcAccountsPanel());
}

ConnectedAccountsSection::~ConnectedAccountsSection() = default;

std::shared_ptr<AccountRepository> ConnectedAccountsSection::repository()
{
    // Looked up at first use and then kept, so the section and its history rows share one
    // repository.
    if (!services_.repository)
        services_.repository = kit::di<AccountRepository>();
    return services_.repository;
}

std::shared_ptr<AccountDisconnectService> ConnectedAccountsSection::disconnector()
{
    // An injected service wins, then the registered one; failing both, one is built on the
    // repository alone, with its other collaborators null. Callers therefore always get a service.
    if (!disconnectorLooked_ && !services_.disconnector) {
        services_.disconnector = kit::diOrNull<AccountDisconnectService>();
        if (!services_.disconnector)
            services_.disconnector = std::make_shared<AccountDisconnectService>(repository(), nullptr,
                                                                                nullptr, nullptr, nullptr);
    }
    disconnectorLooked_ = true;
    return services_.disconnector;
}

std::shared_ptr<MailRefreshBus> ConnectedAccountsSection::refreshBus()
{
    // The bus is optional. The flag remembers a lookup that found none, so the registry is asked
    // once and callers have to test for null.
    if (!refreshBusLooked_ && !services_.refreshBus)
        services_.refreshBus = kit::diOrNull<MailRefreshBus>();
    refreshBusLooked_ = true;
    return services_.refreshBus;
}

std::shared_ptr<kit::Launcher> ConnectedAccountsSection::launcher()
{
    // Unlike the services above, the process's launcher is not stored: it is asked for at each
    // call.
    return services_.launcher ? services_.launcher : kit::Launcher::current();
}

void ConnectedAccountsSection::reload()
{
    kit::startDetached(loadList(), lcAccountsPanel());
}

// Runs once, from the constructor. reload() goes straight to loadList(), so later refreshes do not
// ask for new drift verdicts but still draw those kept in drift_.
QCoro::Task<> ConnectedAccountsSection::loadAndCheck()
{
    QPointer<ConnectedAccountsSection> self(this);
    co_await loadList();
    // A failed load leaves no current accounts to check. The list is passed by value, so a reload
    // during the check cannot change it under the loop.
    if (self && answered_)
        co_await checkDrift(accounts_);
}

QCoro::Task<> ConnectedAccountsSection::loadList()
{
    // Numbers this load so that a late answer can be recognised. If load 1 is still waiting when
    // load 2 starts, generation_ is 2 when the answer to 1 arrives, and that answer is dropped
    // without touching the list or emitting refreshed().
    const int generation = ++generation_;
    loading_ = true;
    QPointer<ConnectedAccountsSection> self(this);
    // A local copy keeps the repository alive for the request even if the section is destroyed
    // meanwhile.
    auto repo = repository();
    std::optional<QList<MailAccount>> accounts;
    try {
        accounts = co_await repo->loadAccounts();
    } catch (...) {
        qCInfo(lcAccountsPanel) << "Liste des comptes indisponible";
    }
    if (!self || generation != generation_)
        co_return;
    loading_ = false;
    // An unset value means that the load failed; an empty list is a valid answer and shows just
    // the row for adding an account.
    if (accounts) {
        answered_ = true;
        accounts_ = *accounts;
        showAccounts(accounts_);
    } else {
        // accounts_ keeps its former content, so this flag is what stops the drift and switch
        // steps from drawing rows over the failure message.
        answered_ = false;
        showFailed();
    }
    Q_EMIT refreshed();
}

QCoro::Task<> ConnectedAccountsSection::checkDrift(QList<MailAccount> accounts)
{
    QPointer<ConnectedAccountsSection> self(this);
    auto repo = repository();
    checkingDrift_ = true;
    // Every check starts before the first is awaited: they run side by side.
    std::vector<std::pair<QString, QCoro::Task<ServerDriftVerdict>>> checks;
    // The false asks for a verdict without changing anything; switchServer() passes true to have
    // the detected server adopted.
    for (const MailAccount &account : accounts)
        if (account.isExternal())
            checks.emplace_back(account.id, repo->adoptDetectedServer(account.id, false));
    QHash<QString, ServerDriftVerdict> found;
    for (auto &[id, task] : checks) {
        // Caught inside the loop, so that one account's failure does not cost the others their
        // verdicts.
        try {
            const ServerDriftVerdict verdict = co_await std::move(task);
            if (verdict.drift)
                found.insert(id, verdict);
        } catch (...) {
            // No verdict for this account: it simply shows no banner.
        }
    }
    if (!self)
        co_return;
    checkingDrift_ = false;
    if (!found.isEmpty()) {
        // Merged into what is known: a new verdict replaces the old one for its account, and the
        // others stay. Keeping them here also lets a later showAccounts() draw the banners when no
        // list is on screen now.
        drift_.insert(found);
        if (answered_)
            showDriftBanners(found);
    }
    Q_EMIT refreshed();
}

// Each banner goes in under its account's row, and the rest of the list stays as it stands: a
// list built again would take the button a person is pressing at that moment.
void ConnectedAccountsSection::showDriftBanners(const QHash<QString, ServerDriftVerdict> &found)
{
    for (const MailAccount &account : std::as_const(accounts_)) {
        // Accounts without a drift verdict need no search through the layout.
        if (!found.contains(account.id))
            continue;
        const QString tile = QStringLiteral("settingsAccountTile-") + account.id;
        const QString banner = QStringLiteral("settingsAccountDrift-") + account.id;
        int at = -1;
        bool shown = false;
        for (int i = 0; i < list_->count(); ++i) {
            QWidget *w = list_->itemAt(i)->widget();
            if (!w)
                continue;
            // An account row carries its name itself, whereas driftBanner() returns an unnamed
            // wrapper around the named frame; the banner therefore has to be looked for among the
            // children.
            if (w->objectName() == tile)
                at = i;
            else if (w->findChild<QWidget *>(banner))
                shown = true;
        }
        // No row means no place for a banner, and one already shown is not doubled. With the
        // account's row at index 2 the banner goes in at 3 and a history row there moves to 4, the
        // same order that showAccounts() builds.
        if (at >= 0 && !shown)
            list_->insertWidget(at + 1, driftBanner(account, found.value(account.id)));
    }
}

void ConnectedAccountsSection::clearList()
{
    // The history rows are taken out first, so the loop below does not delete them: they stay
    // children of the section, and historyRow() hands them out again for the next list.
    for (const auto &row : std::as_const(historyRows_))
        if (row)
            list_->removeWidget(row);
    // takeAt() passes on the layout item but not its widget, so the two are disposed of
    // separately.
    while (QLayoutItem *item = list_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater() waits for the event loop; hiding keeps the old row from being painted
            // over the new ones until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

void ConnectedAccountsSection::showLoading()
{
    clearList();
    const AppL10n t = viewTexts(this);
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("settingsAccountsLoadingRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    auto *ring = new ProgressRing(20, 2, row);
    layout->addWidget(ring);
    layout->addWidget(plainLabel(t.settingsAccountsLoading(), row, 14), 1);
    list_->addWidget(row);
}

void ConnectedAccountsSection::showFailed()
{
    clearList();
    const AppL10n t = viewTexts(this);
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("settingsAccountsFailedRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(16);
    auto *icon = new QLabel(row);
    setThemedIcon(icon, QStringLiteral("cloud_off"), 24, &ThemeRoles::error);
    layout->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(t.settingsAccountsUnavailable(), row, 14, QFont::Medium));
    auto *subtitle = plainLabel(t.settingsAccountsLoadFailed(), row, 12);
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    auto *retry = new QPushButton(t.actionRetry(), row);
    retry->setObjectName(QStringLiteral("settingsAccountsRetryButton"));
    retry->setProperty("variant", QStringLiteral("text"));
    connect(retry, &QPushButton::clicked, this, &ConnectedAccountsSection::reload);
    layout->addWidget(retry);
    list_->addWidget(row);
}

void ConnectedAccountsSection::showAccounts(const QList<MailAccount> &accounts)
{
    // The list is rebuilt from scratch in the order account row, drift banner, history row, and
    // after the last account the divider and the row for adding one.
    clearList();
    QSet<QString> shownIds;
    for (const MailAccount &account : accounts) {
        shownIds.insert(account.id);
        list_->addWidget(accountRow(account, accounts));
        if (drift_.contains(account.id))
            list_->addWidget(driftBanner(account, drift_.value(account.id)));
        // The default account gets no history row.
        if (!account.isDefault) {
            HistoryImportRow *row = historyRow(account.id);
            list_->addWidget(row);
            row->show();
        }
    }
    // Drops the history rows of accounts that are no longer listed, and entries whose widget has
    // already been destroyed. erase() returns the next position, so the iterator is advanced by
    // hand just in the other branch.
    for (auto it = historyRows_.begin(); it != historyRows_.end();) {
        if (!shownIds.contains(it.key()) || !it.value()) {
            if (it.value())
                it.value()->deleteLater();
            it = historyRows_.erase(it);
        } else {
            ++it;
        }
    }
    auto *divider = new QFrame(this);
    divider->setProperty("role", QStringLiteral("divider"));
    list_->addWidget(divider);
    list_->addWidget(addAccountRow());
}

HistoryImportRow *ConnectedAccountsSection::historyRow(const QString &accountId)
{
    // A reference into the hash: an unknown id creates an empty entry, and the assignment below
    // fills it in place. A QPointer is cleared when its widget dies, so a destroyed row is built
    // anew, while a living one keeps its content across rebuilds of the list.
    QPointer<HistoryImportRow> &row = historyRows_[accountId];
    if (!row)
        row = new HistoryImportRow(accountId, repository(), this);
    return row;
}

// The buttons depend on the account. The default one has refresh alone; the others have test and
// disconnect, preceded by the shared-mailbox button on an OAuth account that is not itself shared,
// and with reconnect in between when a new sign-in is needed.
QWidget *ConnectedAccountsSection::accountRow(const MailAccount &account, const QList<MailAccount> &accounts)
{
    const AppL10n t = viewTexts(this);
    auto *row = new QFrame(this);
    row->setObjectName(QStringLiteral("settingsAccountTile-") + account.id);
    // Icon, texts and actions on one line; the actions go under the texts when the line
    // cannot hold them beside texts of a readable width.
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(16, 8, 8, 8);
    line->setSpacing(16);
    column->addLayout(line);
    auto *under = new QHBoxLayout;
    // 56 pixels on the left: the line's margin, the icon's width and the gap, so that actions
    // moved under the texts start no further left than the texts do.
    under->setContentsMargins(16 + 24 + 16, 0, 8, 0);
    under->addStretch(1);
    column->addLayout(under);
    auto *actions = new QWidget(row);
    actions->setObjectName(QStringLiteral("settingsAccountActions-") + account.id);
    auto *layout = new QHBoxLayout(actions);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The icon, its gap and a readable width of text.
    new ActionsUnderWhenNarrow(row, line, under, actions, 24 + 16 + 120);

    const bool reauth = needsReconnection(account);
    QString iconName = QStringLiteral("group");
    // The first match wins: a needed sign-in outranks the account's kind, then comes the default
    // account, then an ordinary one. What remains is a shared mailbox, which keeps "group".
    if (reauth)
        iconName = QStringLiteral("sync_problem");
    else if (account.isDefault)
        iconName = QStringLiteral("home");
    else if (!isShared(account))
        iconName = QStringLiteral("alternate_email");
    auto *icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("settingsAccountIcon-") + account.id);
    icon->setProperty("iconName", iconName);
    setThemedIcon(icon, iconName, 24, reauth ? &ThemeRoles::error : &ThemeRoles::onSurfaceVariant);
    icon->setFixedSize(24, 24);
    line->addWidget(icon);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The address on one line that elides: a long one neither widens the panel nor hides
    // the row's buttons.
    auto *address = new ElidedLabel(account.emailAddress.oneLine(), row);
    address->setObjectName(QStringLiteral("settingsAccountAddress-") + account.id);
    QFont addressFont = address->font();
    addressFont.setPixelSize(14);
    addressFont.setWeight(QFont::Medium);
    address->setFont(addressFont);
    texts->addWidget(address);
    // Worked out against the clock as the row is built; it does not advance by itself and is
    // renewed when the list is rebuilt.
    const QString sync = lastSyncLabelL10n(account.lastSyncAt, t, QDateTime::currentDateTime());
    QString subtitleText;
    // Same precedence as for the icon, so the two agree. The sync time appears for ordinary and
    // shared accounts; the other two texts leave it out.
    if (reauth)
        subtitleText = t.accountReauthRequired();
    else if (account.isDefault)
        subtitleText = t.accountDefaultSubtitle();
    else if (!isShared(account))
        subtitleText = t.accountConnectedVia(account.transportType.left(ElidedLabel::kMaxChars), sync);
    else
        // The parent's address within a line that wraps: shortened in its middle, so that a
        // long one neither widens the panel nor costs a layout of its whole length.
        subtitleText
            = t.accountSharedVia(QFontMetrics(QFont()).elidedText(kit::withoutBidiControls(
                                                                      parentAddress(account, accounts, t)
                                                                          .left(ElidedLabel::kMaxChars)),
                                                                  Qt::ElideMiddle, 240),
                                 sync);
    // Server values inside (the transport, the parent's address) wrap inside their words too,
    // so that the line never widens the panel.
    auto *subtitle = new WrapAnywhereLabel(subtitleText, row);
    QFont subtitleFont = subtitle->font();
    subtitleFont.setPixelSize(12);
    subtitle->setFont(subtitleFont);
    subtitle->setObjectName(QStringLiteral("settingsAccountSubtitle-") + account.id);
    if (reauth)
        setThemedTextColor(subtitle, &ThemeRoles::error);
    else
        subtitle->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    line->addWidget(actions, 0, Qt::AlignVCenter);

    // Returns early, so none of the buttons below reach the default account, which cannot be
    // tested or disconnected from here.
    if (account.isDefault) {
        auto *refresh = iconButton(QStringLiteral("refresh"), &ThemeRoles::onSurfaceVariant, t.refresh(),
                                   QStringLiteral("settingsAccountRefresh-") + account.id, row);
        // The account is captured by value, here and in the handlers below, because a reload
        // replaces accounts_ while a row's action may still be running.
        connect(refresh, &QToolButton::clicked, this,
                [this, account] { kit::startDetached(refreshDefault(account), lcAccountsPanel()); });
        layout->addWidget(refresh);
        return row;
    }
    // Shared mailboxes hang on an account with its own OAuth sign-in; leaving out accounts that
    // are themselves shared keeps them from being nested.
    if (account.isOAuthTransport() && !isShared(account)) {
        auto *addShared = iconButton(QStringLiteral("group_add"), &ThemeRoles::onSurfaceVariant,
                                     t.sharedMailboxAddTitle(),
                                     QStringLiteral("settingsAccountAddShared-") + account.id, row);
        connect(addShared, &QToolButton::clicked, this,
                [this, account] { kit::startDetached(addSharedMailbox(account), lcAccountsPanel()); });
        layout->addWidget(addShared);
    }
    auto *test = iconButton(QStringLiteral("network_check"), &ThemeRoles::onSurfaceVariant,
                            t.accountTestTooltip(), QStringLiteral("settingsAccountTest-") + account.id, row);
    connect(test, &QToolButton::clicked, this,
            [this, account] { kit::startDetached(testConnection(account), lcAccountsPanel()); });
    layout->addWidget(test);
    if (reauth) {
        auto *reconnectButton = new QPushButton(t.actionReconnect(), row);
        reconnectButton->setObjectName(QStringLiteral("settingsAccountReconnect-") + account.id);
        reconnectButton->setProperty("variant", QStringLiteral("text"));
        connect(reconnectButton, &QPushButton::clicked, this,
                [this, account] { kit::startDetached(reconnect(account), lcAccountsPanel()); });
        layout->addWidget(reconnectButton);
    }
    auto *remove = iconButton(QStringLiteral("link_off"), &ThemeRoles::error, t.accountDisconnectTooltip(),
                              QStringLiteral("settingsAccountDisconnect-") + account.id, row);
    // The whole list as drawn goes along, since disconnect() needs it to find the shared mailboxes
    // that depend on this account.
    connect(remove, &QToolButton::clicked, this, [this, account, accounts] {
        kit::startDetached(disconnect(account, accounts), lcAccountsPanel());
    });
    layout->addWidget(remove);
    return row;
}

QWidget *ConnectedAccountsSection::driftBanner(const MailAccount &account, const ServerDriftVerdict &verdict)
{
    const AppL10n t = viewTexts(this);
    // The wrapper holds the outer margins, so that the coloured frame inside stands clear of the
    // panel's edges; its callers insert the wrapper, not the frame.
    auto *outer = new QWidget(this);
    auto *outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(16, 0, 16, 8);
    auto *banner = new QFrame(outer);
    banner->setObjectName(QStringLiteral("settingsAccountDrift-") + account.id);
    // Its sheet selects it by this property: the name holds the server's id, and a sheet holds
    // nothing the server chose; the rule reaches none of the banner's own frames.
    banner->setProperty("driftBanner", true);
    // The roles carry no error container: the error colour, faded.
    followTheme(banner, [banner](const ThemeRoles &roles) {
        QColor fill = roles.error;
        fill.setAlphaF(0.35f);
        banner->setStyleSheet(
            QStringLiteral("QFrame[driftBanner=\"true\"] { background: rgba(%1, %2, %3, %4); "
                           "border-radius: 8px; }")
                .arg(fill.red())
                .arg(fill.green())
                .arg(fill.blue())
                .arg(fill.alphaF()));
    });
    const ActionsUnderWhenNarrow::Lines lines = ActionsUnderWhenNarrow::linesOf(banner,
                                                                                QMargins(10, 10, 10, 10), 10,
                                                                                16 + 10);
    QHBoxLayout *layout = lines.beside;
    auto *icon = new QLabel(banner);
    setThemedIcon(icon, QStringLiteral("swap_horiz"), 16, &ThemeRoles::error);
    icon->setFixedSize(16, 16);
    layout->addWidget(icon, 0, Qt::AlignTop);
    // A verdict may lack any of these values; general wordings fill the gaps so that the sentence
    // stays complete.
    const QString provider = verdict.detectedProvider.value_or(t.accountOtherHost());
    const QString detected = verdict.detectedImapHost.value_or(t.accountOtherServer());
    const QString stored = verdict.storedImapHost.value_or(t.accountOtherServer());
    // Each value is cut before it enters the sentence, which bounds the length of text the
    // wrapping label has to lay out.
    auto *body = new WrapAnywhereLabel(t.accountDriftBody(provider.left(ElidedLabel::kMaxChars),
                                                          detected.left(ElidedLabel::kMaxChars),
                                                          stored.left(ElidedLabel::kMaxChars)),
                                       banner);
    QFont bodyFont = body->font();
    bodyFont.setPixelSize(12);
    body->setFont(bodyFont);
    layout->addWidget(body, 1);
    auto *adopt = new QPushButton(t.accountSwitchTo(
                                      verdict.detectedProvider.value_or(t.accountDetectedServer())),
                                  banner);
    adopt->setObjectName(QStringLiteral("settingsAccountAdopt-") + account.id);
    adopt->setProperty("variant", QStringLiteral("tonal"));
    connect(adopt, &QPushButton::clicked, this,
            [this, account] { kit::startDetached(switchServer(account), lcAccountsPanel()); });
    // The width to keep free beside the button: icon, gap and 120 pixels of text, 146 in all. It
    // is the banner's counterpart of the 160 used in accountRow().
    ActionsUnderWhenNarrow::place(banner, lines, adopt, 16 + 10 + 120);
    outerLayout->addWidget(banner);
    return outer;
}

QWidget *ConnectedAccountsSection::addAccountRow()
{
    const AppL10n t = viewTexts(this);
    auto *tile = new QPushButton(this);
    tile->setObjectName(QStringLiteral("settingsAddAccountTile"));
    tile->setProperty("variant", QStringLiteral("text"));
    tile->setAccessibleName(t.accountAddTitle());
    // A push button normally draws a single text; this one is left without and carries a layout
    // with an icon and two labels, which is why its accessible name is set by hand above.
    auto *layout = new QHBoxLayout(tile);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(16);
    auto *icon = new QLabel(tile);
    setThemedIcon(icon, QStringLiteral("add_circle_outline"), 24, &ThemeRoles::primary);
    icon->setFixedSize(24, 24);
    layout->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(t.accountAddTitle(), tile, 14, QFont::Medium));
    auto *subtitle = plainLabel(t.accountAddSubtitle(), tile, 12);
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    // Lets clicks and hovering over the labels reach the button underneath. It comes after the
    // last label is added, because it acts on the children present at this point.
    for (QLabel *label : tile->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The theme gives buttons a minimum height of their own; the tile holds two lines.
    tile->setStyleSheet(QStringLiteral("#settingsAddAccountTile { min-height: 64px; border-radius: 0px; }"));
    connect(tile, &QPushButton::clicked, this,
            [this] { kit::startDetached(addAccount(std::nullopt, true), lcAccountsPanel()); });
    return tile;
}

// Opens the dialog for adding an account, with `prefill` as its address when there is one. The
// dialog's outcome is not looked at: with reloadAfter set, the list is fetched again even if the
// person gave up.
QCoro::Task<> ConnectedAccountsSection::addAccount(std::optional<QString> prefill, bool reloadAfter)
{
    QPointer<ConnectedAccountsSection> self(this);
    auto repo = repository();
    // An injected opener takes the place of the real dialog and receives the same three arguments.
    if (services_.addAccount)
        co_await services_.addAccount(this, prefill, repo);
    else
        co_await showAddAccountDialog(this, prefill, repo);
    if (self && reloadAfter)
        self->reload();
}

QCoro::Task<> ConnectedAccountsSection::refreshDefault(MailAccount account)
{
    // Sink and texts are taken before the first await, here and in the other actions, so that the
    // outcome can be reported afterwards without going through the section.
    const SnackBarSink notices = SnackBarSink::of(this);
    const AppL10n t = viewTexts(this);
    QPointer<ConnectedAccountsSection> self(this);
    auto repo = repository();
    auto bus = refreshBus();
    try {
        co_await repo->loadFolders(account.id);
        // Listeners are told even if the section has closed during the wait, as the folders have
        // been fetched all the same; just the reload below depends on the section.
        if (bus)
            bus->notifyListeners();
        notices.show(t.accountRefreshed(account.emailAddress.oneLine()));
        if (self)
            self->reload();
    } catch (...) {
        // fromCurrent() is called inside the handler, while the exception is still the current
        // one.
        notices.show(t.accountRefreshFailedBecause(appErrorText(AppError::fromCurrent(), t)));
    }
}

QCoro::Task<> ConnectedAccountsSection::testConnection(MailAccount account)
{
    const SnackBarSink notices = SnackBarSink::of(this);
    const AppL10n t = viewTexts(this);
    QPointer<ConnectedAccountsSection> self(this);
    auto repo = repository();
    ConnectionTest result;
    // Covers both the request and the reading of its reply: either failing means that there is no
    // test result to show, which is told apart from a test that ran and failed.
    try {
        result = ConnectionTest::fromJson(co_await repo->testConnection(account.id));
    } catch (...) {
        notices.show(t.accountTestImpossible());
        co_return;
    }
    if (!self)
        co_return;
    // Capturing by reference works here because the texts and the result live in this coroutine,
    // which stays suspended until the dialog has closed.
    kit::AppDialogBuilder buildDialog = [&](kit::AppDialogRoute &route) {
        QWidget *page = appDialogPage(QStringLiteral("accountTestResultDialog"), 400);
        page->layout()->addWidget(appDialogTitle(result.ok ? t.accountTestOk() : t.accountTestFailed(), page));
        page->layout()->addWidget(plainLabel(result.message, page, 13));
        QHBoxLayout *actions = appDialogActions(page);
        auto *close = appDialogButton(t.actionClose(), QStringLiteral("text"), page);
        actions->addWidget(close);
        QObject::connect(close, &QPushButton::clicked, &route, [&route] { route.close(); });
        // The second button appears when the test names another account type for this mailbox.
        if (result.driftAccountType) {
            auto *reconnectAt = appDialogButton(t.accountReconnectAt(providerName(*result.driftAccountType)),
                                                QStringLiteral("filled"), page,
                                                QStringLiteral("accountDriftReconnectButton"));
            actions->addWidget(reconnectAt);
            QObject::connect(reconnectAt, &QPushButton::clicked, &route, [&route] { route.close(true); });
        }
        return page;
    };
    const QVariant choice = co_await kit::showAppDialog(this, buildDialog);
    // Close and dismissal give no value; the reconnect button alone closes with true. The
    // add-account dialog then opens with this address filled in, and the list is not reloaded
    // after it.
    if (self && choice.isValid() && choice.toBool())
        kit::startDetached(self->addAccount(account.emailAddress.oneLine(), false), lcAccountsPanel());
}

// Takes one of two ways: an OAuth account is sent to the browser for consent, any other is asked
// for its password in a dialog that stays open until the server accepts it.
QCoro::Task<> ConnectedAccountsSection::reconnect(MailAccount account)
{
    const SnackBarSink notices = SnackBarSink::of(this);
    const AppL10n t = viewTexts(this);
    QPointer<ConnectedAccountsSection> self(this);
    auto repo = repository();
    try {
        if (account.isOAuthTransport()) {
            // A shared mailbox has no sign-in of its own, so consent is renewed on its parent: for
            // mailbox "b" with parent "a", the request is made for "a", and a notice says so
            // first.
            const QString target = account.delegatedParentId.value_or(account.id);
            if (isShared(account))
                notices.show(t.sharedMailboxReconnectParent());
            const QUrl url = co_await repo->startOAuth(target);
            // The add-account flow's rule: https, or http to this machine only.
            if (!AddAccountCubit::mayOpenInBrowser(url)) {
                notices.show(t.accountOpenBrowserFailed());
                co_return;
            }
            // Tested after the address check, because a refusal can be reported without the
            // section, whereas opening the browser needs it as context.
            if (!self)
                co_return;
            const bool opened = co_await DesktopHandOff::openUrl(this, launcher(), url,
                                                                 kit::LaunchMode::externalApplication,
                                                                 t.accountOpenBrowserFailed());
            // Success means that the address was handed over; the consent itself goes on in the
            // browser, so there is nothing new to reload yet.
            if (opened)
                notices.show(t.accountFinishAuth());
            co_return;
        }
        // The dialog stays, holding the password, until the server takes it or the person
        // gives it up; a refusal is said in it with its cause.
        auto failure = std::make_shared<QPointer<QLabel>>();
        // The save step captures copies and not the section, so a request under way can finish
        // after the section has closed. It returns nothing on success, or the text to show in the
        // dialog.
        kit::EditorSave save = [repo, accountId = account.id,
                                t](QVariant value) -> QCoro::Task<std::optional<QString>> {
            try {
                co_await repo->storeImapCredentials(accountId, value.toString());
            } catch (...) {
                co_return t.accountReconnectFailedBecause(appErrorText(AppError::fromCurrent(), t));
            }
            co_return std::nullopt;
        };
        // Reads the label through `failure` at the time of the call, because the page that creates
        // it has not been built yet at this line.
        kit::SaveFailureSink said = [failure](const QString &text) { setAppDialogError(*failure, text); };
        kit::AppDialogBuilder editor = passwordEditor(t, account.emailAddress.oneLine(), failure);
        const QVariant stored = co_await kit::showEditorUntilSaved(this, std::move(editor), std::move(save),
                                                                   std::move(said));
        // No value means that the person gave up: no folders are fetched and no notice is shown.
        if (!stored.isValid())
            co_return;
        try {
            co_await repo->syncFolders(account.id);
        } catch (...) {
            // The credentials are stored; the next synchronisation will bring the folders.
        }
        notices.show(t.accountReconnected(account.emailAddress.oneLine()));
        if (self)
            self->reload();
    } catch (...) {
        notices.show(t.accountReconnectFailedBecause(appErrorText(AppError::fromCurrent(), t)));
    }
}

QCoro::Task<> ConnectedAccountsSection::switchServer(MailAccount account)
{
    const SnackBarSink notices = SnackBarSink::of(this);
    const AppL10n t = viewTexts(this);
    QPointer<ConnectedAccountsSection> self(this);
    auto repo = repository();
    try {
        // The true has the server adopt what it detected, where checkDrift() just asked.
        const ServerDriftVerdict verdict = co_await repo->adoptDetectedServer(account.id, true);
        if (!self)
            co_return;
        // Removed before the rows are drawn again, so that the banner disappears at once; the
        // reload() further down then brings the account's new data.
        drift_.remove(account.id);
        if (answered_)
            showAccounts(accounts_);
        notices.show(verdict.adopted
                         ? t.accountSwitched(verdict.detectedProvider.value_or(t.accountDetectedServer()))
                         : t.accountSwitchNotNeeded());
        reload();
        if (verdict.adopted && verdict.oauthConsentRequired) {
            // The copy held here dates from before the switch, and reconnect() chooses between
            // browser and password by the account's transport. A fresh list supplies the current
            // one; if the id is missing from it, the old copy is used.
            MailAccount current = account;
            for (const MailAccount &a : co_await repo->loadAccounts())
                if (a.id == account.id)
                    current = a;
            if (self)
                co_await self->reconnect(current);
        }
    } catch (...) {
        notices.show(t.accountSwitchFailedBecause(appErrorText(AppError::fromCurrent(), t)));
    }
}

// Looks for a reason in the first entry of the reply's "errors" array and falls back to a general
// sentence when the reply, the array or a usable text is missing.
QString ConnectedAccountsSection::friendlyError(const AppL10n &l10n, const AppError &error)
{
    const std::shared_ptr<const kit::HttpError> transport = error.httpCause();
    if (transport && transport->response()) {
        const QJsonValue body = transport->response()->data;
        const QJsonValue errors = body.isObject() ? body.toObject().value(QStringLiteral("errors"))
                                                  : QJsonValue();
        const QJsonArray entries = errors.toArray();
        if (errors.isArray() && !entries.isEmpty() && entries.first().isObject()) {
            const QJsonObject first = entries.first().toObject();
            QJsonValue reason = first.value(QStringLiteral("message"));
            // "clientMessage" is consulted when "message" is absent or null: {"message": null,
            // "clientMessage": "Unknown mailbox"} gives "Unknown mailbox". An empty "message" does
            // not count as absent and leads to the general sentence.
            if (reason.isUndefined() || reason.isNull())
                reason = first.value(QStringLiteral("clientMessage"));
            if (reason.isString() && !reason.toString().isEmpty())
                return reason.toString();
        }
    }
    return l10n.accountServerRefused();
}

QCoro::Task<> ConnectedAccountsSection::addSharedMailbox(MailAccount parent)
{
    const SnackBarSink notices = SnackBarSink::of(this);
    const AppL10n t = viewTexts(this);
    QPointer<ConnectedAccountsSection> self(this);
    auto repo = repository();
    // Shared by the editor, which stores its error line in it, and by the failure sink, which
    // writes to that line.
    auto failure = std::make_shared<QPointer<WrapAnywhereLabel>>();
    // The dialog stays, holding what was typed, until the mailbox is added or the person gives
    // it up; a refusal is said in it with its cause.
    kit::EditorSave save = [repo, parentId = parent.id,
                            t](QVariant value) -> QCoro::Task<std::optional<QString>> {
        const QStringList typed = value.toStringList();
        // The editor passes the label as typed, so it is trimmed here: "  Help " is sent as
        // "Help", and one made of spaces is sent as no label. value() gives an empty text for a
        // missing entry instead of failing.
        const QString label = typed.value(1).trimmed();
        try {
            co_await repo->connectSharedMailbox(parentId, typed.value(0),
                                                label.isEmpty() ? std::nullopt
                                                                : std::optional<QString>(label));
        } catch (...) {
            // The server's reason, on one line.
            co_return t.sharedMailboxAddRefused(
                kit::OutsideText(friendlyError(t, AppError::fromCurrent())).oneLine(kMaxReasonChars));
        }
        co_return std::nullopt;
    };
    kit::SaveFailureSink said = [failure](const QString &text) { setAppDialogError(*failure, text); };
    kit::AppDialogBuilder editor = sharedMailboxEditor(t, parent.emailAddress.oneLine(), failure);
    const QVariant added = co_await kit::showEditorUntilSaved(this, std::move(editor), std::move(save),
                                                              std::move(said));
    if (!added.isValid())
        co_return;
    // The result is the list that the editor closed with, so entry 0 is the trimmed address.
    notices.show(t.sharedMailboxAdded(added.toStringList().value(0)));
    if (self)
        self->reload();
}

QCoro::Task<> ConnectedAccountsSection::disconnect(MailAccount account, QList<MailAccount> shown)
{
    const SnackBarSink notices = SnackBarSink::of(this);
    const AppL10n t = viewTexts(this);
    QPointer<ConnectedAccountsSection> self(this);
    // An account that carries shared mailboxes cannot be disconnected before them: the dialog
    // names them and the action ends there. The test uses the list the row was drawn from.
    const QList<MailAccount> carried = sharedMailboxesCarriedBy(account, shown);
    if (!carried.isEmpty()) {
        co_await showSharedMailboxesBlockDialog(this, account, carried);
        co_return;
    }
    // Taken before the question: the panel may be gone by the answer, the confirmed
    // disconnection is still carried out.
    auto service = disconnector();
    if (!co_await confirmAccountDisconnect(this, account.emailAddress.oneLine()))
        co_return;
    // Failure comes back as a value here, not as an exception: an empty optional means that the
    // account is disconnected.
    const std::optional<AppError> failure = co_await service->disconnect(account.id);
    if (failure) {
        notices.show(t.accountDisconnectFailedBecause(appErrorText(*failure, t)));
        co_return;
    }
    notices.show(t.accountDisconnected(account.emailAddress.oneLine()));
    // The confirmation above is shown either way; the list is fetched again just if the section
    // still exists.
    if (self)
        self->reload();
}
