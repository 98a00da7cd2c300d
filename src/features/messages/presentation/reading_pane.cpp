/*
 * Shows one message and follows it from loading to an error, the message itself or its removal.
 * The pane keeps one ReadMessageCubit, and each change of it runs render, which swaps the single
 * visible view or updates the open one in place. Changes made to the message flow back through
 * callbacks into the message list and the unread counts, while changes of the list reach the view
 * through watchList. On a removal the next target must be worked out before the list drops the
 * row; the removed state then uses it to navigate.
 */
#include "features/messages/presentation/reading_pane.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/storage/mail_cache_store.h"
#include "core/widgets/notice_host.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/messages/application/read_message_cubit.h"
#include "features/messages/data/message_cache.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/presentation/reading/message_detail_view.h"
#include "features/messages/presentation/reading/reading_format.h"
#include "features/messages/presentation/reading/reading_texts.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/icons.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include "core/widgets/provided.h"

#include <QApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcReadingPane, "ReadingPane")

std::shared_ptr<MessageCache> readingCache()
{
    // Prefers the registered cache, else wraps the registered store in a new one. Null when
    // neither is registered, so the cubit must accept having no cache.
    if (auto cache = kit::diOrNull<MessageCache>())
        return cache;
    if (auto store = kit::diOrNull<MailCacheStore>())
        return std::make_shared<MessageCache>(store);
    return nullptr;
}

QString errorText(const AppError &error, const AppL10n &texts)
{
    // Kinds with no wording of their own share the general loading error.
    switch (error.kind()) {
    case AppErrorKind::network:
        return texts.messageErrorNetwork();
    case AppErrorKind::timeout:
        return texts.messageErrorTimeout();
    case AppErrorKind::unauthorized:
        return texts.messageErrorSession();
    case AppErrorKind::forbidden:
        return texts.readingErrorForbidden();
    case AppErrorKind::notFound:
        return texts.readingErrorNotFound();
    case AppErrorKind::gone:
        return texts.readingErrorGone();
    case AppErrorKind::server:
        return texts.messageErrorServer();
    default:
        return texts.readingErrorLoad();
    }
}

} // namespace

ReadingPane::ReadingPane(QString accountId, QString messageId, std::shared_ptr<MessageRepository> repository,
                         QString folderId, QString folderToken, QWidget *parent)
    : QWidget(parent), accountId_(std::move(accountId)), messageId_(std::move(messageId)),
      repository_(std::move(repository)), folderId_(std::move(folderId)), folderToken_(std::move(folderToken))
{
    setObjectName(QStringLiteral("readingPane"));
    setFocusPolicy(Qt::StrongFocus);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    auto settings = kit::diOrNull<UserSettingsCubit>();
    // Without registered settings a message is marked read when opened.
    const bool markReadOnOpen = settings ? settings->state().markReadOnOpen() : true;
    // A child of the pane: the views below find it as the provided holder of this message.
    cubit_ = new ReadMessageCubit(repository_, accountId_, messageId_, readingCache(), markReadOnOpen,
                                  callbacks(), this);
    cubit_->setObjectName(messageId_);
    connect(cubit_, &kit::CubitBase::changed, this, &ReadingPane::render);
    // Puts up the first view at once, since no change signal has been sent yet.
    render();
    // Loading waits for the pane to be shown or the event loop to turn, so that the holders
    // provided above it are reachable by the time answers arrive.
    QPointer<ReadingPane> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            // Whichever comes first, this queued call or showEvent, sets the flag and starts the
            // load; the other then does nothing. A pane that is never shown still loads.
            if (self && !self->loadStarted_) {
                self->loadStarted_ = true;
                kit::startDetached(self->cubit_->load(), lcReadingPane());
            }
        },
        Qt::QueuedConnection);
}

void ReadingPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Looked up again at each showing, because the pane may by now sit under a list that was out
    // of reach when it was built.
    watchList();
    if (!loadStarted_) {
        loadStarted_ = true;
        kit::startDetached(cubit_->load(), lcReadingPane());
    }
}

QString ReadingPane::folderRoute() const
{
    // An empty token falls back to INBOX, so the route never ends in a bare "/mail/".
    return QStringLiteral("/mail/")
           + routeSegment(folderToken_.isEmpty() ? QStringLiteral("INBOX") : folderToken_);
}

MessageListCubit *ReadingPane::listCubit() const
{
    return provided<MessageListCubit>(this);
}

// Ties the pane to the nearest list. It can be called at any time: the same list is left alone,
// another one replaces the old connection, and none just drops it.
void ReadingPane::watchList()
{
    MessageListCubit *list = listCubit();
    if (list == watchedList_)
        return;
    // Dropped before the switch, or changes of the former list would keep moving this message's
    // neighbours.
    disconnect(listConnection_);
    watchedList_ = list;
    if (!list)
        return;
    // A page loaded or a row removed in the list moves the open message's neighbours.
    listConnection_ = connect(list, &kit::CubitBase::changed, this, [this] {
        if (detail_ && watchedList_)
            detail_->setSiblings(siblingIds(&watchedList_->state(), messageId_));
        followRowCategories();
    });
    if (detail_)
        detail_->setSiblings(siblingIds(&list->state(), messageId_));
    // The categories seen in the former list must not be compared with those of the new one.
    rowCategories_.reset();
    followRowCategories();
}

// Passes a change of categories made in the list on to the open message. If the row goes from [A]
// to [A, B], the cubit is told; the first sight of [A] is only remembered.
void ReadingPane::followRowCategories()
{
    const auto *loaded = watchedList_ ? std::get_if<MessageListLoaded>(&watchedList_->state()) : nullptr;
    if (!loaded)
        return;
    std::optional<QList<kit::OutsideText>> shown;
    // Looks through the ordinary rows, then the pinned ones, and keeps the first match.
    for (const QList<MessageSummary> *rows : {&loaded->messages, &loaded->pinned})
        for (const MessageSummary &m : *rows)
            if (!shown && m.id == messageId_)
                shown = m.categories;
    // A message that is not in the loaded rows leaves the remembered categories as they are.
    if (!shown)
        return;
    // Only a change of the row counts: the row first seen may be older than the message read.
    const bool changed = rowCategories_ && *rowCategories_ != *shown;
    // Stored before the cubit is told, so that a list change set off by that call finds no
    // difference and the exchange ends.
    rowCategories_ = shown;
    if (changed)
        cubit_->showCategories(*shown);
}

FolderListCubit *ReadingPane::folderList() const
{
    return provided<FolderListCubit>(this);
}

std::optional<kit::OutsideText> ReadingPane::ownAddress() const
{
    const FolderListCubit *folders = folderList();
    const FolderListLoaded *loaded = folders ? folders->loaded() : nullptr;
    // No address until the folder list has loaded.
    return loaded ? loaded->emailAddress : std::nullopt;
}

// Builds the links from the cubit back to the list and the folder counts. Each one looks up its
// target when called, not now, because the providers may not be reachable during construction.
ReadMessageCallbacks ReadingPane::callbacks()
{
    QPointer<ReadingPane> self(this);
    ReadMessageCallbacks callbacks;
    callbacks.onRead = [self](const QString &id) {
        if (!self)
            return;
        // The second argument is the read flag and the third the follow flag; an empty one leaves
        // that flag alone.
        if (MessageListCubit *list = self->listCubit())
            list->applyFlags(id, true, std::nullopt);
        // Without a folder id there is no unread count to adjust.
        if (FolderListCubit *folders = self->folderList(); folders && !self->folderId_.isEmpty())
            folders->decrementUnread(self->folderId_);
    };
    callbacks.onUnread = [self](const QString &id) {
        if (!self)
            return;
        if (MessageListCubit *list = self->listCubit())
            list->applyFlags(id, false, std::nullopt);
        // Mirrors onRead: the unread count goes up by one.
        if (FolderListCubit *folders = self->folderList(); folders && !self->folderId_.isEmpty())
            folders->adjustUnread(self->folderId_, 1);
    };
    callbacks.onFlagged = [self](const QString &id, bool flagged) {
        if (MessageListCubit *list = self ? self->listCubit() : nullptr)
            list->applyFlags(id, std::nullopt, flagged);
    };
    callbacks.onCategories = [self](const QString &id, const QList<kit::OutsideText> &categories) {
        if (MessageListCubit *list = self ? self->listCubit() : nullptr)
            list->applyCategories(id, categories);
    };
    callbacks.onFollowUp = [self](const QString &id, const std::optional<QDateTime> &followUpAt) {
        if (MessageListCubit *list = self ? self->listCubit() : nullptr)
            list->applyFollowUp(id, followUpAt);
    };
    callbacks.onRemoved = [self](const QString &id) {
        if (!self)
            return;
        // The order matters: the neighbour is found from the row's place in the list, which is
        // lost once the row is removed.
        self->pendingTarget_ = self->resolveNextTarget(id);
        if (MessageListCubit *list = self->listCubit())
            list->removeLocally(id);
    };
    return callbacks;
}

std::optional<QString> ReadingPane::resolveNextTarget(const QString &removedId) const
{
    auto settings = kit::diOrNull<UserSettingsCubit>();
    // Without registered settings the mode is "list". The choice itself is made by the free
    // function of the same name, which also accepts a null list.
    const QString mode = settings ? settings->state().afterMoveOrDelete() : QStringLiteral("list");
    const MessageListCubit *list = listCubit();
    return ::resolveNextTarget(mode, list ? &list->state() : nullptr, removedId);
}

// Makes `view` the only page of the stack and drops the former one.
void ReadingPane::replace(QWidget *view)
{
    if (current_) {
        stack_->removeWidget(current_);
        // Deleted later rather than at once, because the old view may still be handling the click
        // that led here, as with the retry button.
        current_->deleteLater();
    }
    // Read before the proxy changes, so that focus resting on the pane itself can be passed on to
    // the new message.
    const bool focused = QApplication::focusWidget() == this;
    current_ = view;
    // Null for the loading, error and removed views, which also clears the focus proxy below.
    detail_ = qobject_cast<MessageDetailView *>(view);
    stack_->addWidget(view);
    stack_->setCurrentWidget(view);
    // The focus given to the pane (F6, a click on its edge) goes to the open message, whose
    // keys then work.
    setFocusProxy(detail_);
    if (focused && detail_)
        detail_->setFocus(Qt::OtherFocusReason);
}

// Draws the cubit's current state. It runs on every change, so work that must happen once per
// state depends on `entered`.
void ReadingPane::render()
{
    const ReadMessageState &state = cubit_->state();
    const std::size_t index = state.index();
    const bool entered = index != lastStateIndex_;
    lastStateIndex_ = index;
    const AppL10n texts = readingTexts(this);
    if (std::holds_alternative<ReadMessageLoading>(state)) {
        // The spinner is kept through repeated loading states and rebuilt only on entering one.
        if (!current_ || entered) {
            auto *box = new QWidget(this);
            box->setObjectName(QStringLiteral("readingLoading"));
            auto *column = new QVBoxLayout(box);
            auto *spinner = new QProgressBar(box);
            // A range of 0 to 0 makes the bar an endless busy indicator.
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setFixedWidth(160);
            column->addStretch(1);
            column->addWidget(spinner, 0, Qt::AlignCenter);
            column->addStretch(1);
            replace(box);
        }
    } else if (const auto *error = std::get_if<ReadMessageError>(&state)) {
        replace(buildError(error->error));
    } else if (const auto *removed = std::get_if<ReadMessageRemoved>(&state)) {
        replace(buildCentred(QStringLiteral("readingEmpty"), QStringLiteral("drafts"),
                             texts.readingSelectMessage()));
        // Only on entry, or a second signal in this state would repeat the notice and the
        // navigation.
        if (entered)
            showRemoved(*removed);
    } else if (const auto *loaded = std::get_if<ReadMessageLoaded>(&state)) {
        const MessageListCubit *list = listCubit();
        const SiblingIds siblings = siblingIds(list ? &list->state() : nullptr, messageId_);
        // The same message is updated in place, which keeps the view and its focus; a new view is
        // built only when none shows this id.
        if (detail_ && detail_->messageId() == loaded->message.id) {
            detail_->update(*loaded);
            detail_->setSiblings(siblings);
            return;
        }
        MessageDetailInputs inputs;
        inputs.accountId = accountId_;
        inputs.repository = repository_;
        inputs.folderId = folderId_;
        inputs.folderToken = folderToken_.isEmpty() ? QStringLiteral("INBOX") : folderToken_;
        // Read once, when the view is built; an address that loads later does not reach this view
        // from here.
        inputs.ownAddress = ownAddress();
        inputs.siblings = siblings;
        inputs.cubit = cubit_;
        inputs.folders = folderList();
        auto *view = new MessageDetailView(*loaded, inputs, this);
        QPointer<ReadingPane> self(this);
        view->navigate = [self](const QString &location) {
            if (self)
                self->go(location);
        };
        replace(view);
        // Called after replace has set detail_, so that a newly found list can hand it the
        // neighbours.
        watchList();
    }
}

// Builds a column of stretch, icon, text and stretch. buildError relies on this order.
QWidget *ReadingPane::buildCentred(const QString &key, const QString &icon, const QString &text)
{
    auto *box = new QWidget(this);
    box->setObjectName(key);
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    auto *glyph = new QLabel(icon, box);
    glyph->setTextFormat(Qt::PlainText);
    glyph->setFont(kit::Icons::font(40));
    glyph->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(glyph, 0, Qt::AlignCenter);
    auto *label = new QLabel(kit::withoutBidiControls(text), box);
    label->setObjectName(key + QStringLiteral("Text"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch(1);
    return box;
}

QWidget *ReadingPane::buildError(const AppError &error)
{
    const AppL10n texts = readingTexts(this);
    QWidget *box = buildCentred(QStringLiteral("readingError"), QStringLiteral("error"),
                                errorText(error, texts));
    // The first direct label is the icon, since it is created before the text; only the icon gets
    // the error tone.
    box->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly)
        ->setProperty("tone", QStringLiteral("error"));
    auto *retry = new QPushButton(texts.actionRetry(), box);
    retry->setObjectName(QStringLiteral("readingRetryButton"));
    retry->setProperty("variant", QStringLiteral("filled"));
    QPointer<ReadMessageCubit> cubit(cubit_);
    connect(retry, &QPushButton::clicked, this, [cubit] {
        if (cubit)
            kit::startDetached(cubit->load(), lcReadingPane());
    });
    // Items 0 to 2 are the stretch, the icon and the text, so index 3 puts the button above the
    // closing stretch.
    static_cast<QVBoxLayout *>(box->layout())->insertWidget(3, retry, 0, Qt::AlignCenter);
    return box;
}

// Announces the removal, with an undo where one is possible, then leaves the message.
void ReadingPane::showRemoved(const ReadMessageRemoved &removed)
{
    const AppL10n texts = readingTexts(this);
    Notice notice = textNotice(removed.text);
    // Either condition is enough for an undo. The action tries restore first and moves the message
    // back only when `undoable` is false, so previousFolderId is then known to be set.
    if (removed.previousFolderId || removed.undoable) {
        QPointer<ReadingPane> self(this);
        // The undo outlives the pane: it talks to the repository directly.
        auto repository = repository_;
        const QString accountId = accountId_;
        const QString messageId = messageId_;
        QPointer<NoticeHost> host(NoticeHost::ofWindow(this));
        notice.actionLabel = texts.actionCancel();
        // The undo waits for the person, beside the notices that come after it.
        notice.persistent = true;
        notice.action = [repository, accountId, messageId, removed, host, texts] {
            // The values go in as parameters, not captures: a coroutine copies its parameters into
            // its frame, while captures would vanish with this temporary lambda at the first
            // suspension.
            kit::startDetached(
                [](std::shared_ptr<MessageRepository> repository, QString accountId, QString messageId,
                   ReadMessageRemoved removed, QPointer<NoticeHost> host, AppL10n texts) -> QCoro::Task<> {
                    bool ok = true;
                    try {
                        if (removed.undoable)
                            co_await repository->restore(accountId, messageId);
                        else
                            co_await repository->move(accountId, messageId, *removed.previousFolderId);
                    } catch (...) {
                        ok = false;
                    }
                    // The window may have closed while the server answered.
                    if (host)
                        host->showNotice(
                            textNotice(ok ? texts.readingActionUndone() : texts.readingUndoFailed()));
                }(repository, accountId, messageId, removed, host, texts),
                lcReadingPane());
        };
    }
    if (NoticeHost *host = NoticeHost::ofWindow(this))
        host->showNotice(std::move(notice));
    navigateAfterRemoval();
}

void ReadingPane::navigateAfterRemoval()
{
    // Emptied as it is read, so that a target serves one removal only. With none, the pane goes
    // back to the folder.
    const std::optional<QString> target = std::exchange(pendingTarget_, std::nullopt);
    go(target ? folderRoute() + u'/' + routeSegment(*target) : folderRoute());
}

// Reports the location twice, first by the signal and then by the callback if one is set.
void ReadingPane::go(const QString &location)
{
    Q_EMIT navigationRequested(location);
    if (navigate)
        navigate(location);
}
