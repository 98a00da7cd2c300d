/*
 * Shows the folder pane and turns clicks and drops on its rows into navigation, folder actions and
 * message moves. The cubit's state drives the display: each change runs onState, which feeds the
 * model, rebuilds the account area and picks the one page of the stack to show. Clicks come from
 * the view to activate, which acts on the clicked part first and on the kind of row after that.
 * Account removal and message drops are coroutines that may outlive the pane, so they hold it
 * through a QPointer and test it after waiting. The account area's optional widgets are QPointers
 * too, and a null one means that the widget is not shown.
 */
#include "features/account/presentation/folder_sidebar.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/error/app_error.h"
#include "core/error/app_error_text.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/notice_host.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/presentation/account_dialogs.h"
#include "features/account/presentation/account_switcher.h"
#include "features/account/presentation/folder_label.h"
#include "features/account/presentation/folder_sidebar_error.h"
#include "features/account/presentation/folder_sidebar_model.h"
#include "features/account/presentation/folder_sidebar_view.h"
#include "features/account/presentation/storage_footer.h"
#include "features/account/presentation/unsynced_account_notice.h"
#include "kit/icons.h"
#include "kit/start_detached.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcSidebar, "FolderSidebar")

QString mailLocation(const QString &token)
{
    // The token is encoded so that it stays one path segment: "a/b" becomes "/mail/a%2Fb". The
    // encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing.
    return QStringLiteral("/mail/") + QString::fromLatin1(QUrl::toPercentEncoding(token));
}

} // namespace

// Every page and the model must exist before the first onState at the end, which uses them all. A
// null cubit is accepted and leaves the pane on its loading page.
FolderSidebar::FolderSidebar(FolderListCubit *cubit, std::optional<QString> folderToken,
                             MessageDropped onMessageDropped, QWidget *parent)
    : QWidget(parent), cubit_(cubit), folderToken_(std::move(folderToken)),
      onMessageDropped_(std::move(onMessageDropped))
{
    setObjectName(QStringLiteral("folderSidebar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Three bands: the account switcher and notices on top, the stacked pages in the middle taking
    // all spare height, and the storage footer at the bottom.
    top_ = new QVBoxLayout;
    top_->setContentsMargins(0, 0, 0, 0);
    top_->setSpacing(0);
    column->addLayout(top_);
    stack_ = new QStackedLayout;
    column->addLayout(stack_, 1);
    bottom_ = new QVBoxLayout;
    bottom_->setContentsMargins(0, 0, 0, 0);
    bottom_->setSpacing(0);
    column->addLayout(bottom_);

    loading_ = new QWidget(this);
    loading_->setObjectName(QStringLiteral("folderSidebarLoading"));
    auto *loadingColumn = new QVBoxLayout(loading_);
    auto *spinner = new QProgressBar(loading_);
    // An equal minimum and maximum of 0 makes the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 4);
    loadingColumn->addWidget(spinner, 0, Qt::AlignCenter);
    stack_->addWidget(loading_);

    // The retry callback goes through this pointer, so that it does nothing once the pane or its
    // cubit has gone.
    QPointer<FolderSidebar> self(this);
    error_ = new FolderSidebarError(
        [self] {
            if (self && self->cubit_)
                kit::startDetached(self->cubit_->load(), lcSidebar());
        },
        this);
    stack_->addWidget(error_);
    footer_ = new StorageFooter(this);
    bottom_->addWidget(footer_);
    // Stays hidden until a loaded state brings a quota above 0.
    footer_->hide();

    listPage_ = new QWidget(this);
    auto *listColumn = new QVBoxLayout(listPage_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    model_ = new FolderSidebarModel(this);
    delegate_ = new FolderSidebarDelegate(this);
    view_ = new FolderSidebarView(model_, delegate_, listPage_);
    listColumn->addWidget(view_, 1);
    // Shares the page with the list; onState shows one or the other, depending on whether there
    // are folders.
    empty_ = new QLabel(listPage_);
    empty_->setObjectName(QStringLiteral("folderEmpty"));
    empty_->setTextFormat(Qt::PlainText);
    empty_->setWordWrap(true);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setContentsMargins(24, 24, 24, 24);
    listColumn->addWidget(empty_, 1);
    stack_->addWidget(listPage_);

    connect(view_, &FolderSidebarView::partClicked, this,
            [this](int row, FolderSidebarDelegate::Part part, const QPoint &globalPos) {
                activate(row, part, globalPos);
            });
    // The coroutine lambda captures nothing and takes its values as parameters, because parameters
    // are copied into the coroutine frame while captures would vanish with the temporary lambda at
    // the first suspension. It also drops the bool that dropMessageOn returns.
    connect(view_, &FolderSidebarView::messageDropped, this, [this](int row, const QString &messageId) {
        kit::startDetached(
            [](QPointer<FolderSidebar> self, int row, QString id) -> QCoro::Task<> {
                if (self)
                    co_await self->dropMessageOn(row, id);
            }(this, row, messageId),
            lcSidebar());
    });
    if (cubit_)
        connect(cubit_, &kit::CubitBase::changed, this, &FolderSidebar::onState);
    model_->setSelectedToken(folderToken_);
    retranslate();
    // The cubit may have reached its state before the connection was made, so the current one is
    // shown without waiting for a change.
    onState();
}

FolderSidebar::~FolderSidebar() = default;

FolderListCubit *FolderSidebar::cubit() const
{
    return cubit_;
}

// Moves the highlight only; it does not navigate.
void FolderSidebar::setFolderToken(const std::optional<QString> &folderToken)
{
    folderToken_ = folderToken;
    model_->setSelectedToken(folderToken_);
}

// An empty std::function converts to false, which is how a missing action hides its control. The
// delegate only paints, so the viewport has to be repainted for the change to show.
void FolderSidebar::setActions(Actions actions)
{
    actions_ = std::move(actions);
    delegate_->setMenuAvailable(bool(actions_.folderMenu));
    delegate_->setAddAvailable(bool(actions_.newFolder));
    view_->viewport()->update();
}

void FolderSidebar::onState()
{
    const FolderListState *state = cubit_ ? &cubit_->state() : nullptr;
    // Returns before the account area is touched, so the switcher and notices already on top stay
    // in place during a reload.
    if (!state || std::holds_alternative<FolderListLoading>(*state)) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    if (const auto *error = std::get_if<FolderListError>(state)) {
        clearAccountArea();
        error_->setError(error->error);
        stack_->setCurrentWidget(error_);
        return;
    }
    const FolderListLoaded &loaded = std::get<FolderListLoaded>(*state);
    model_->setFolders(loaded.folders,
                       loaded.emailAddress ? std::optional(loaded.emailAddress->oneLine()) : std::nullopt);
    view_->setVisible(!loaded.folders.isEmpty());
    empty_->setVisible(loaded.folders.isEmpty());
    // Has to come before the page is chosen, because it creates or deletes the unsynced page that
    // the next line tests.
    updateAccountArea(loaded);
    stack_->setCurrentWidget(unsynced_ ? static_cast<QWidget *>(unsynced_) : listPage_);
}

// Deleting through a QPointer resets it to null, and deleting a null one does nothing. This can
// therefore run repeatedly, and updateAccountArea finds nulls and builds the widgets anew.
void FolderSidebar::clearAccountArea()
{
    delete switcher_;
    delete fellBack_;
    delete syncBar_;
    delete unsynced_;
    footer_->hide();
}

// Brings the area in line with the loaded state whatever it showed before: each optional widget is
// created, kept or deleted by its own condition.
void FolderSidebar::updateAccountArea(const FolderListLoaded &loaded)
{
    const AppL10n texts = viewTexts(this);
    // A single account leaves nothing to switch to, so the switcher exists from two accounts on.
    // An existing one is updated in place instead of being rebuilt.
    if (loaded.accounts.size() > 1) {
        if (!switcher_) {
            QPointer<FolderSidebar> self(this);
            switcher_ = new AccountSwitcher(
                loaded.accounts, loaded.accountId.value_or(QString()),
                [self](const QString &id) {
                    // The window leaves a message open in the account left behind by itself.
                    if (self && self->cubit_)
                        self->cubit_->selectAccount(id);
                },
                [self](const MailAccount &account) {
                    if (self)
                        kit::startDetached(self->removeAccount(account), lcSidebar());
                },
                this);
            top_->insertWidget(0, switcher_);
        } else {
            switcher_->setAccounts(loaded.accounts, loaded.accountId.value_or(QString()));
        }
    } else {
        delete switcher_;
    }

    // Rebuilt on each loaded state, so the notice names the address that is current now.
    delete fellBack_;
    if (loaded.fellBackToDefault && loaded.emailAddress) {
        fellBack_ = new QWidget(this);
        fellBack_->setObjectName(QStringLiteral("accountFellBackNotice"));
        auto *row = new QHBoxLayout(fellBack_);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(8);
        auto *icon = new QLabel(fellBack_);
        icon->setPixmap(
            kit::Icons::icon(QStringLiteral("info"), palette().color(QPalette::PlaceholderText), 16)
                .pixmap(16, 16));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *text = new QLabel(texts.accountFellBack(loaded.emailAddress->oneLine()), fellBack_);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setForegroundRole(QPalette::PlaceholderText);
        QFont font = text->font();
        font.setPixelSize(12);
        text->setFont(font);
        row->addWidget(text, 1);
        // Below the switcher when there is one, else first. The sync bar is appended at the end,
        // so the order from the top is switcher, this notice, sync bar.
        top_->insertWidget(switcher_ ? 1 : 0, fellBack_);
    }

    // At most one of the two is true. An external account with folders gets the compact bar above
    // its list; one without folders gets the full notice as a page in place of the list; any other
    // account gets neither.
    const bool compact = loaded.isExternal && !loaded.folders.isEmpty();
    const bool full = loaded.isExternal && loaded.folders.isEmpty();
    if (compact && !syncBar_) {
        syncBar_ = new UnsyncedAccountNotice(cubit_, true, this);
        top_->addWidget(syncBar_);
    } else if (!compact) {
        delete syncBar_;
    }
    if (full && !unsynced_) {
        unsynced_ = new UnsyncedAccountNotice(cubit_, false, this);
        stack_->addWidget(unsynced_);
    } else if (!full) {
        delete unsynced_;
    }

    // A quota of 0 hides the gauge, and the usage is then not passed on.
    footer_->setVisible(loaded.quotaBytes > 0);
    if (loaded.quotaBytes > 0)
        footer_->setUsage(loaded.usedBytes, loaded.quotaBytes);
}

QCoro::Task<> FolderSidebar::removeAccount(MailAccount account)
{
    QPointer<FolderSidebar> self(this);
    const FolderListLoaded *loaded = cubit_ ? cubit_->loaded() : nullptr;
    // Copied out before the first wait: `loaded` points into the cubit's state, which may change
    // while a dialog is open.
    const QList<MailAccount> shared = sharedMailboxesCarriedBy(account, loaded ? loaded->accounts
                                                                               : QList<MailAccount>{});
    if (!shared.isEmpty()) {
        co_await showSharedMailboxesBlockDialog(this, account, shared);
        co_return;
    }
    const bool confirmed = co_await confirmAccountDisconnect(this, account.emailAddress.oneLine());
    // The pane and the cubit may both have gone while the question was open, so both are tested
    // again before the disconnect.
    if (!confirmed || !self || !self->cubit_)
        co_return;
    // An empty optional means success; otherwise it holds the error that the notice explains.
    const std::optional<AppError> failure = co_await self->cubit_->disconnectAccount(account.id);
    if (!self)
        co_return;
    const AppL10n texts = viewTexts(self);
    // Navigates only after a successful disconnect. A failure leaves the window where it is and
    // shows just the notice.
    if (!failure && self->navigate)
        self->navigate(self->folderLocation());
    self->showNotice(failure ? texts.accountDisconnectFailedBecause(appErrorText(*failure, texts))
                             : texts.accountDisconnected(account.emailAddress.oneLine()));
}

QString FolderSidebar::folderLocation() const
{
    // An unset token and an empty one both lead to "/mail/INBOX".
    return mailLocation(folderToken_ && !folderToken_->isEmpty() ? *folderToken_ : QStringLiteral("INBOX"));
}

void FolderSidebar::retranslate()
{
    const AppL10n texts = viewTexts(this);
    model_->setTexts(texts);
    empty_->setText(texts.folderEmpty());
}

void FolderSidebar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    retranslate();
}

void FolderSidebar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void FolderSidebar::activate(int row, FolderSidebarDelegate::Part part, const QPoint &globalPos)
{
    // The row number comes from outside, so one that is not in the model is ignored.
    if (row < 0 || row >= model_->rowCount())
        return;
    // A copy, so the row's data stays usable if an action below changes the model.
    const FolderPaneRow paneRow = model_->paneRow(row);
    auto go = [this](const QString &token) {
        if (navigate)
            navigate(mailLocation(token));
    };
    // The buttons inside a row finish here. Only a click on the row itself goes on to the second
    // switch, where the kind of row decides.
    switch (part) {
    case FolderSidebarDelegate::Part::add:
        if (actions_.newFolder)
            actions_.newFolder();
        return;
    case FolderSidebarDelegate::Part::star:
        if (cubit_ && paneRow.folder)
            kit::startDetached(cubit_->toggleFavorite(paneRow.folder->id), lcSidebar());
        return;
    case FolderSidebarDelegate::Part::menu:
        openFolderMenu(row, globalPos);
        return;
    case FolderSidebarDelegate::Part::none:
        return;
    case FolderSidebarDelegate::Part::row:
        break;
    }
    switch (paneRow.kind) {
    case FolderPaneRow::FavoritesHeader:
        model_->toggleFavoritesExpanded();
        break;
    case FolderPaneRow::FoldersHeader:
        model_->toggleFoldersExpanded();
        break;
    case FolderPaneRow::FavoriteTile:
    case FolderPaneRow::FolderTile:
        // Dereferenced without a test: this relies on the model giving each tile row a folder.
        go(folderRouteToken(*paneRow.folder));
        break;
    case FolderPaneRow::PlaceholderTile: {
        // A placeholder with a route is opened like a folder. One without a route asks for a
        // folder with its fixed name to be created, if that action is plugged in.
        const FolderPlaceholder &placeholder = folderPlaceholders().at(paneRow.placeholder);
        if (placeholder.route)
            go(QString::fromLatin1(placeholder.route));
        else if (actions_.createNamedFolder)
            actions_.createNamedFolder(QString::fromUtf8(placeholder.fixedName));
        break;
    }
    case FolderPaneRow::SnoozedLink:
        go(QStringLiteral("SNOOZED"));
        break;
    case FolderPaneRow::NewGroupLink:
        if (actions_.newGroup)
            actions_.newGroup();
        break;
    case FolderPaneRow::AddAccountLink:
        if (actions_.addAccount)
            actions_.addAccount();
        break;
    case FolderPaneRow::SectionDivider:
        break;
    }
}

void FolderSidebar::openFolderMenu(int row, const QPoint &globalPos)
{
    if (!actions_.folderMenu || !model_->isFolderRow(row))
        return;
    const FolderPaneRow paneRow = model_->paneRow(row);
    // Marks the row as having its menu open, for the delegate to paint while the action runs.
    delegate_->setMenuOpenRow(row);
    view_->viewport()->update();
    // The action is outside code that can destroy the pane before it returns, so the mark is
    // cleared only if the pane is still there. Row -1 stands for no open menu.
    QPointer<FolderSidebar> self(this);
    actions_.folderMenu(*paneRow.folder, paneRow.depth, globalPos);
    if (self) {
        delegate_->setMenuOpenRow(-1);
        view_->viewport()->update();
    }
}

QCoro::Task<bool> FolderSidebar::dropMessageOn(int row, QString messageId)
{
    // Comes first because the folder is dereferenced below, and a row that takes no drops may have
    // none.
    if (!view_->acceptsDropOn(row) || !onMessageDropped_)
        co_return false;
    const FolderPaneRow paneRow = model_->paneRow(row);
    // Kept by value, so the notice and the refresh still refer to the drop target if the rows
    // change during the move.
    const Folder folder = *paneRow.folder;
    QPointer<FolderSidebar> self(this);
    const FolderChange change = co_await onMessageDropped_(messageId, folder);
    const bool moved = change.ok;
    // The move has been decided by now, so its result is still returned when there is no pane left
    // to show it.
    if (!self)
        co_return moved;
    const AppL10n texts = viewTexts(self);
    // Three outcomes: moved, with the target's label as the tree shows it at that depth; failed
    // with a known cause; failed without one.
    self->showNotice(moved          ? texts.folderMovedTo(folderLabel(texts, folder, paneRow.depth))
                     : change.error ? texts.folderMoveFailedBecause(appErrorText(*change.error, texts))
                                    : texts.folderMoveFailed());
    if (moved && self->cubit_)
        co_await self->cubit_->refreshFolder(folder.id);
    co_return moved;
}

void FolderSidebar::showNotice(const QString &text)
{
    Notice notice;
    notice.text = text;
    // A window without a notice host shows nothing, and the text is dropped.
    if (NoticeHost *host = NoticeHost::ofWindow(this))
        host->showNotice(notice);
}
