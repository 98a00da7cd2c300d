/*
 * Lets the user start a synchronisation or type credentials for an account, and shows the progress
 * and the failure in place. Both buttons start a coroutine that leads to run(), which alone
 * changes busy_ and error_ and calls refresh() before and after the awaited work. refresh()
 * derives texts, icons, visibility and enabled states from those two fields, so a theme or
 * language change needs nothing more than another call of it. The widget and the cubit may
 * disappear during a wait, which is why the coroutines hold them through QPointer and test them
 * before use.
 */
#include "features/account/presentation/unsynced_account_notice.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/error/app_error_text.h"
#include "core/widgets/busy_icon.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/presentation/account_dialogs.h"
#include "kit/icons.h"
#include "kit/start_detached.h"

#include <QEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcUnsynced, "UnsyncedAccountNotice")

QLabel *plain(QWidget *parent, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(parent);
    // With its default AutoText a QLabel would render a string that looks like markup as rich
    // text; PlainText shows it as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

} // namespace

// The compact form is settled here for the widget's whole life: it gets no icon, title or body,
// only the button row, the error line and the credentials button.
UnsyncedAccountNotice::UnsyncedAccountNotice(FolderListCubit *cubit, bool compact, QWidget *parent)
    : QWidget(parent), cubit_(cubit), compact_(compact)
{
    setObjectName(compact ? QStringLiteral("accountSyncBar") : QStringLiteral("unsyncedAccountNotice"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(compact ? 8 : 16, compact ? 2 : 16, compact ? 8 : 16, compact ? 2 : 16);
    column->setSpacing(compact ? 2 : 8);
    if (!compact) {
        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("accountNotSyncedIcon"));
        setThemedIcon(icon, QStringLiteral("sync_disabled"), 28, QPalette::PlaceholderText);
        column->addWidget(icon);
        auto *title = plain(this, 13, QFont::DemiBold);
        title->setObjectName(QStringLiteral("accountNotSyncedTitle"));
        column->addWidget(title);
        auto *body = plain(this, 12);
        body->setObjectName(QStringLiteral("accountNotSyncedBody"));
        body->setForegroundRole(QPalette::PlaceholderText);
        column->addWidget(body);
        // Filled in the full form only. refresh() takes a size of 2 as the sign that both labels
        // exist and relies on this order: title first, body second.
        texts_ = {title, body};
    }
    syncButton_ = new QPushButton(this);
    syncButton_->setObjectName(QStringLiteral("syncAccountButton"));
    syncButton_->setProperty("variant", compact ? QStringLiteral("text") : QStringLiteral("outlined"));
    syncButton_->setIconSize(QSize(16, 16));
    busyIcon_ = new BusyIcon(syncButton_, 14, palette().color(QPalette::Highlight));
    if (compact) {
        syncButton_->setMinimumHeight(32);
        QFont font = syncButton_->font();
        font.setPixelSize(12);
        syncButton_->setFont(font);
        syncButton_->setStyleSheet(QStringLiteral("text-align: left;"));
    }
    // An empty alignment lets the compact button fill the whole width, so its style sheet has to
    // align the text left; the full form keeps the button at its own width on the left.
    column->addWidget(syncButton_, 0, compact ? Qt::Alignment() : Qt::AlignLeft);
    errorText_ = plain(this, 11);
    errorText_->setObjectName(QStringLiteral("syncAccountError"));
    column->addWidget(errorText_);
    credentialsButton_ = new QPushButton(this);
    credentialsButton_->setObjectName(QStringLiteral("enterCredentialsButton"));
    credentialsButton_->setProperty("variant", QStringLiteral("text"));
    credentialsButton_->setIconSize(QSize(16, 16));
    column->addWidget(credentialsButton_, 0, Qt::AlignLeft);
    if (!compact)
        column->addStretch(1);

    // A click handler cannot await, so the task is started detached. With this as the context
    // object the connection ends with the widget.
    connect(syncButton_, &QPushButton::clicked, this, [this] { kit::startDetached(sync(), lcUnsynced()); });
    connect(credentialsButton_, &QPushButton::clicked, this,
            [this] { kit::startDetached(askCredentials(), lcUnsynced()); });
    // Its icons and its error's colour are drawn from the theme: a switch draws them again.
    followTheme(this, [this](const ThemeRoles &) { refresh(); });
}

// A business error is also the one kind for which refresh() offers the credentials button. Kinds
// without a case of their own get the general failure text.
QString UnsyncedAccountNotice::errorMessage(const AppL10n &texts, const AppError &error)
{
    switch (error.kind()) {
    case AppErrorKind::network:
        return texts.accountSyncNoHost();
    case AppErrorKind::timeout:
        return texts.accountSyncTimeout();
    case AppErrorKind::unauthorized:
        return texts.folderErrorSession();
    case AppErrorKind::business:
        return texts.accountSyncNotConfigurable();
    default:
        return texts.accountSyncFailed();
    }
}

QCoro::Task<> UnsyncedAccountNotice::sync()
{
    // The lambda keeps this guarded pointer rather than the notice, so a cubit deleted before the
    // call runs gives nullopt, which run() treats as a success without an error to show.
    QPointer<FolderListCubit> cubit(cubit_);
    std::function<QCoro::Task<std::optional<AppError>>()> call =
        [cubit]() -> QCoro::Task<std::optional<AppError>> {
        if (!cubit)
            co_return std::nullopt;
        co_return co_await cubit->syncSelectedAccount();
    };
    // The returned failure can be dropped: run() has already stored it in error_ and displayed it.
    co_await run(std::move(call));
}

QCoro::Task<> UnsyncedAccountNotice::askCredentials()
{
    // The prompt may call save after the notice is gone, so the callback works through self and
    // not through this.
    QPointer<UnsyncedAccountNotice> self(this);
    QPointer<FolderListCubit> cubit(cubit_);
    // The prompt stays, holding the password, until it is stored and the account synchronised;
    // a failure is said in it with its cause (and in the notice, as for a plain sync).
    CredentialsSave save = [self, cubit](QString typed) -> QCoro::Task<std::optional<QString>> {
        if (!self)
            co_return std::nullopt;
        const AppL10n texts = viewTexts(self);
        // A synchronisation already under way would take nothing of this password.
        if (self->isBusy())
            co_return texts.accountSyncing();
        std::function<QCoro::Task<std::optional<AppError>>()> call =
            [cubit, typed]() -> QCoro::Task<std::optional<AppError>> {
            if (!cubit)
                co_return std::nullopt;
            co_return co_await cubit->storeCredentialsAndSync(typed);
        };
        // From here on self is not used again: the notice may have been destroyed during the wait,
        // and failure and texts are both held by this coroutine.
        const std::optional<AppError> failure = co_await self->run(std::move(call));
        if (!failure)
            co_return std::nullopt;
        // nullopt tells the prompt that nothing failed; a text is the failure to show. The notice
        // words the same error through errorMessage() instead.
        co_return appErrorText(*failure, texts);
    };
    co_await askAccountCredentials(this, std::move(save));
}

QCoro::Task<std::optional<AppError>> UnsyncedAccountNotice::run(
    std::function<QCoro::Task<std::optional<AppError>>()> call)
{
    // Nothing is started here, yet the nullopt looks like a success to the caller. That is why
    // askCredentials() tests isBusy() itself before coming here.
    if (busy_)
        co_return std::nullopt;
    QPointer<UnsyncedAccountNotice> self(this);
    // No wait lies between the test above and this line, so of two calls made one after the other
    // on the GUI thread the second already finds the notice busy.
    busy_ = true;
    // Cleared before the refresh, so the message of the previous attempt disappears while the new
    // one runs.
    error_.reset();
    refresh();
    // call is a by-value parameter and lives in this coroutine's frame. The lambda's coroutine
    // reads its captures through that object, so it has to last until the wait is over; passing it
    // by reference would break this.
    std::optional<AppError> failure = co_await call();
    // A notice no longer shown changes nothing.
    if (!self)
        co_return failure;
    self->busy_ = false;
    self->error_ = failure;
    self->refresh();
    co_return failure;
}

// May be called at any time and in any state: it reads busy_ and error_ and changes neither.
void UnsyncedAccountNotice::refresh()
{
    const AppL10n texts = viewTexts(this);
    const QPalette pal = palette();
    if (texts_.size() == 2) {
        texts_[0]->setText(texts.accountNotSyncedTitle());
        texts_[1]->setText(texts.accountNotSyncedBody());
    }
    const QColor primary = pal.color(QPalette::Highlight);
    syncButton_->setText(busy_ ? texts.accountSyncing() : texts.accountSync());
    // While busy a 14 px ring turns where the sync icon stands.
    if (busy_) {
        syncButton_->setIconSize(QSize(14, 14));
        busyIcon_->setColour(primary);
        // A theme or language change can come in the middle of a synchronisation; the test avoids
        // starting a ring that is already turning.
        if (!busyIcon_->isRunning())
            busyIcon_->start();
    } else {
        busyIcon_->stop();
        syncButton_->setIconSize(QSize(16, 16));
        syncButton_->setIcon(kit::Icons::icon(QStringLiteral("sync"), primary, 16));
    }
    syncButton_->setEnabled(!busy_);
    if (error_) {
        errorText_->setText(kit::withoutBidiControls(errorMessage(texts, *error_)));
        // The error colour comes from ThemeRoles and not from a palette role, so it is written
        // into the label's own palette and has to be set again for each theme.
        QPalette errorPalette = errorText_->palette();
        errorPalette.setColor(QPalette::WindowText, ThemeRoles::of(pal).error);
        errorText_->setPalette(errorPalette);
    }
    errorText_->setVisible(error_.has_value());
    // run() resets error_ at its start, so this button disappears during a new attempt and comes
    // back only if that attempt also ends in a business error.
    const bool credentials = error_ && error_->kind() == AppErrorKind::business;
    credentialsButton_->setVisible(credentials);
    credentialsButton_->setEnabled(!busy_);
    credentialsButton_->setText(texts.accountEnterCredentials());
    credentialsButton_->setIcon(kit::Icons::icon(QStringLiteral("key"), primary, 16));
}

void UnsyncedAccountNotice::changeEvent(QEvent *event)
{
    // The texts are set from code and do not follow the language by themselves, hence the refresh
    // after the base class has handled the event.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        refresh();
}
