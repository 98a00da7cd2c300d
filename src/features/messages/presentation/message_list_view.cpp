/*
 * Shows one mail folder as a column: bars on top, then one page of a stack, chosen from the state
 * of the list's cubit. attach() looks the cubits up on a parent change or a show event, and their
 * change signals come back through render(), which draws the bars first and the list after them.
 * User input goes the other way: a row number is resolved to a message through the model, then the
 * cubit is called without waiting for the result. Actions with a follow-up, such as a dialog or a
 * notice, run as the coroutines at the top, which hold view and cubit in QPointers because either
 * may be destroyed while they are suspended.
 */
#include "features/messages/presentation/message_list_view.h"

#include "core/realtime/mail_refresh_bus.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/provided.h"
#include "core/widgets/snack_bar_sink.h"
#include "core/widgets/theme_follower.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/messages/application/compose_surface.h"
#include "features/messages/application/mail_outbox_service.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/domain/compose_prefill.h"
#include "features/messages/presentation/compose/compose_launch.h"
#include "features/messages/presentation/list/list_bars.h"
#include "features/messages/presentation/list/list_dialogs.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_list_placeholders.h"
#include "features/messages/presentation/list/message_row_actions.h"
#include "features/messages/presentation/list/message_row_delegate.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "features/messages/presentation/loaded_folder_id.h"
#include "features/messages/presentation/outbox_local_section.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/route_match.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QCoroTask>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMessageListView, "MessageListView")

namespace {

// Awaits the task and drops its value, so that a task with a result can be started like a void
// one. An exception still travels through to whoever runs the wrapper.
template<class T>
QCoro::Task<> discarded(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// A holder call nobody waits for; its failure is logged.
template<class T>
void detach(QCoro::Task<T> task)
{
    // Both branches hand startDetached a Task<>; a task that has no result needs no wrapper.
    if constexpr (std::is_void_v<T>)
        kit::startDetached(std::move(task), lcMessageListView());
    else
        kit::startDetached(discarded(std::move(task)), lcMessageListView());
}

// The slot starts hidden, so it takes no room in the column while it is empty. Whoever fills it
// has to show it.
QWidget *slot(const QString &name, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    auto *column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    w->hide();
    return w;
}

// Encoded the same way as in openMessage(), so that leaving a message leads to the same folder
// prefix it was opened under.
QString folderPath(const QString &folderToken)
{
    return QStringLiteral("/mail/") + kit::encodeLocationSegment(folderToken);
}

// Closes the reading pane after an action took the open message out of the list: only when
// that message was open as the action started, the action succeeded and the list is still
// shown.
void backToFolder(const QPointer<MessageListView> &view, bool wasOpen, const QString &folderToken)
{
    // navigate stays an empty function until the host sets it, and calling it then would throw.
    if (wasOpen && view && view->navigate)
        view->navigate(folderPath(folderToken));
}

// The parameters are taken by value because the coroutine's frame outlives the statement that
// started it; a reference to the caller's locals would dangle after the first wait.
QCoro::Task<> runRemoval(QPointer<MessageListView> view, QCoro::Task<bool> action, bool wasOpen,
                         QString folderToken)
{
    const bool ok = co_await std::move(action);
    if (ok)
        backToFolder(view, wasOpen, folderToken);
}

QCoro::Task<> categorize(QPointer<MessageListView> view, QPointer<MessageListCubit> cubit, QString id,
                         QList<kit::OutsideText> categories)
{
    // The dialog stays until the server takes the categories: a refusal is said in it, with
    // what was typed still there.
    CategoriesSave save = [cubit, id](QList<kit::OutsideText> chosen) -> QCoro::Task<std::optional<AppError>> {
        // The list that holds the message is gone: nothing was stored, and the dialog says so.
        if (!cubit)
            co_return AppError(AppErrorKind::notFound);
        co_return co_await cubit->categorizeOne(id, chosen);
    };
    // save is a coroutine lambda: its cubit and id live in the closure, not in the coroutine's
    // frame. The object moved in here therefore has to outlive each task it returns.
    co_await editCategories(view, std::move(categories), std::move(save));
}

QCoro::Task<> snooze(QPointer<MessageListView> view, QPointer<MessageListCubit> cubit, QString id,
                     bool wasOpen, QString folderToken)
{
    // The dialog can stay open for long, so view and cubit are tested again once it closes. An
    // empty answer means no time was chosen, and nothing is sent.
    const std::optional<QDateTime> until = co_await showSnoozeDialog(view);
    if (!until || !view || !cubit)
        co_return;
    if (co_await cubit->snoozeOne(id, *until))
        backToFolder(view, wasOpen, folderToken);
}

// A cubit that is already gone counts as a failure. The sink is looked up from the view after the
// wait, so without a view the failure goes unannounced, unlike in cancelSchedule(). Success shows
// no notice and leaves the open message where it is.
QCoro::Task<> wakeUp(QPointer<MessageListView> view, QPointer<MessageListCubit> cubit, QString id,
                     AppL10n texts)
{
    bool ok = false;
    if (cubit)
        ok = co_await cubit->wakeUpOne(id);
    if (!ok && view)
        SnackBarSink::of(view).show(texts.messageListWakeUpFailed());
}

// The sink is taken before the call: the notice shows even when the list went away.
QCoro::Task<> cancelSchedule(QPointer<MessageListCubit> cubit, QString id, SnackBarSink sink, AppL10n texts)
{
    // Starts as a failure, so a list that is already gone leads to the failure notice rather than
    // to silence.
    bool ok = false;
    if (cubit)
        ok = co_await cubit->cancelScheduleOne(id);
    sink.show(ok ? texts.messageListScheduleCancelled() : texts.messageListCancelFailed());
}

using ComposeAction = ComposePrefill::Answer;

// A row holds a summary, so the full message is fetched before the compose surface can be
// prefilled from it.
QCoro::Task<> replyOrForward(QPointer<MessageListView> view, QString accountId, QString id,
                             ComposeAction action, std::optional<kit::OutsideText> ownAddress,
                             SnackBarSink sink, AppL10n texts)
{
    // The shared pointer keeps the repository alive across the wait, and the same instance is then
    // handed to the compose request.
    const std::shared_ptr<MessageRepository> repository = kit::diIfBuildable<MessageRepository>();
    std::optional<MessageDetail> message;
    try {
        if (repository)
            message = co_await repository->getMessage(accountId, id);
    } catch (...) {
        message.reset();
    }
    // Three cases meet here with an empty message: no repository could be built, the call threw,
    // or it returned nothing. They share one notice, which goes through the sink and so needs no
    // view.
    if (!message) {
        sink.show(texts.messageListOpenFailed());
        co_return;
    }
    // The view may have gone away during the fetch; a compose surface for a list the user has left
    // is not opened.
    if (!view)
        co_return;
    ComposeRequest request;
    request.accountId = accountId;
    request.repository = repository;
    request.refreshBus = kit::diIfBuildable<MailRefreshBus>();
    request.prefill = ComposePrefill::answering(action, *message, ownAddress);
    ComposeDialogHost host;
    // The sink is captured by value, as the host may call this after the coroutine's own variables
    // have moved on or ended.
    host.showNotice = [sink](const QString &text) { sink.show(text); };
    host.sentText = texts.composeSent();
    co_await openComposeSurface(std::move(request), std::move(host));
}

// Blocks the sender (best effort), then moves the message to the junk folder whatever the
// rule's fate; the notice tells both outcomes apart.
QCoro::Task<> reportPhishing(QPointer<MessageListView> view, QPointer<MessageListCubit> cubit,
                             MessageSummary message, QString junkFolderId, bool wasOpen, QString folderToken,
                             SnackBarSink sink, AppL10n texts)
{
    if (!cubit)
        co_return;
    // Copied before the first wait, because the cubit may be destroyed while the rule is being
    // created.
    const QString accountId = cubit->accountId();
    bool blocked = false;
    try {
        if (const auto accounts = kit::diIfBuildable<AccountRepository>()) {
            co_await accounts->createRule(accountId, blockSenderRule(message.fromAddress, junkFolderId));
            // Reached when createRule() has finished without throwing; with no account repository
            // the flag stays false as well.
            blocked = true;
        }
    } catch (...) {
        blocked = false;
    }
    // The cubit is tested a second time since the rule call was a wait. If it has gone, the
    // message counts as not moved, even when the rule was stored.
    bool moved = false;
    if (cubit)
        moved = co_await cubit->moveOne(message.id, junkFolderId);
    // The move decides first: blocked but not moved gives the failure notice, moved and blocked
    // the full success, moved without the rule the notice that blocking failed.
    if (!moved)
        sink.show(texts.messageListPhishingFailed());
    else if (blocked)
        sink.show(texts.messageListPhishingBlocked());
    else
        sink.show(texts.messageListPhishingBlockFailed());
    if (moved)
        backToFolder(view, wasOpen, folderToken);
}

} // namespace

// Builds the widgets before any cubit is known. The handlers connected here test cubit_ for that
// reason, and because the QPointer turns null when the cubit is destroyed.
MessageListView::MessageListView(QString folderToken, std::optional<QString> openMessageId, QWidget *parent)
    : QWidget(parent), folderToken_(std::move(folderToken)), openMessageId_(std::move(openMessageId))
{
    setObjectName(QStringLiteral("messageListView"));
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    headerSlot_ = slot(QStringLiteral("messageListHeaderSlot"), this);
    pivotSlot_ = slot(QStringLiteral("messageListPivotSlot"), this);
    offlineSlot_ = slot(QStringLiteral("messageListOfflineSlot"), this);
    // The OUTBOX folder's local section goes here, above the divider.
    outboxSlot_ = slot(QStringLiteral("messageListOutboxSlot"), this);
    // Header and selection bar share one slot; renderBars() shows one and hides the other, so the
    // column does not gain a second bar while messages are selected.
    header_ = new FolderHeader(headerSlot_);
    selectionBar_ = new SelectionBar(headerSlot_);
    headerSlot_->layout()->addWidget(header_);
    headerSlot_->layout()->addWidget(selectionBar_);
    headerSlot_->show();
    // For other folders pivot_ stays null and its slot hidden, so pivot_ has to be tested before
    // use. The comparison ignores case: a token "inbox" gets the pivot too.
    if (upperToken() == QLatin1String("INBOX")) {
        pivot_ = new InboxPivot(pivotSlot_);
        pivotSlot_->layout()->addWidget(pivot_);
        pivotSlot_->show();
    }
    offline_ = new OfflineBanner(offlineSlot_);
    offlineSlot_->layout()->addWidget(offline_);
    column->addWidget(headerSlot_);
    column->addWidget(pivotSlot_);
    column->addWidget(offlineSlot_);
    column->addWidget(outboxSlot_);
    // A plain one-pixel fill in a palette role, so its colour follows the palette without being
    // set by hand.
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::NoFrame);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    divider->setBackgroundRole(QPalette::Midlight);
    column->addWidget(divider);

    area_ = new QStackedWidget(this);
    area_->setObjectName(QStringLiteral("messageListArea"));
    loading_ = new QWidget(area_);
    loading_->setObjectName(QStringLiteral("messageListLoading"));
    auto *loadingColumn = new QVBoxLayout(loading_);
    loadingColumn->addWidget(new ProgressRing(36, 4, loading_), 0, Qt::AlignCenter);
    error_ = new MessageListErrorView(area_);
    empty_ = new EmptyMessagesView(area_);
    filterEmpty_ = new FilterEmptyMessagesView(area_);
    model_ = new MessageListModel(this);
    delegate_ = new MessageRowDelegate(this);
    rows_ = new MessageRowsView(model_, delegate_, area_);
    // The casts give the braced list a single element type; with mixed pointer types it could not
    // be deduced.
    for (QWidget *page : {loading_, static_cast<QWidget *>(error_), static_cast<QWidget *>(empty_),
                          static_cast<QWidget *>(filterEmpty_), static_cast<QWidget *>(rows_)})
        area_->addWidget(page);
    // The stretch factor gives the pages whatever height the bars above leave over.
    column->addWidget(area_, 1);

    connect(error_, &MessageListErrorView::retryRequested, this, [this] {
        if (cubit_)
            detach(cubit_->load());
    });
    connect(filterEmpty_, &FilterEmptyMessagesView::showAllRequested, this, [this] {
        if (cubit_)
            detach(cubit_->clearFilters());
    });
    connect(empty_, &EmptyMessagesView::composeRequested, this, &MessageListView::composeNew);
    connect(rows_, &MessageRowsView::nearEnd, this, [this] {
        if (cubit_)
            detach(cubit_->loadMore());
    });
    // The fold state lives in the model, so the view has to be told to lay its rows out again
    // after the toggle.
    connect(rows_, &MessageRowsView::groupToggled, this, [this](const QString &label) {
        model_->toggleCollapsed(label);
        rows_->relayout();
    });
    connect(rows_, &MessageRowsView::tileClicked, this, &MessageListView::onTileClicked);
    // Pinned rows stay out of the selection here, under the hover checkbox and in onTileClicked().
    // A long press toggles without the anchored variant that the checkbox and Ctrl+click use.
    connect(rows_, &MessageRowsView::tileLongPressed, this, [this](int row) {
        if (const MessageSummary *m = model_->messageAt(row); m && cubit_ && !model_->isPinnedRow(row))
            cubit_->toggleSelection(m->id);
    });
    connect(rows_, &MessageRowsView::hoverCheckboxClicked, this, [this](int row) {
        if (const MessageSummary *m = model_->messageAt(row); m && cubit_ && !model_->isPinnedRow(row))
            cubit_->toggleSelectionAnchored(m->id);
    });
    connect(rows_, &MessageRowsView::actionClicked, this, &MessageListView::onAction);
    connect(rows_, &MessageRowsView::keyOnRow, this, &MessageListView::onKey);
    connect(rows_, &MessageRowsView::contextMenuRequested, this, &MessageListView::onContextMenu);
    area_->setCurrentWidget(loading_);
    // The bars set colours by hand (palettes, tinted icons). A theme switch also installs the
    // application's style sheet, whose repolish gives a widget with a sheet of its own back the
    // palette it had before: drawn again while the switch is under way, a bar could keep the
    // old colours. The follower draws them once the switch is over.
    new ThemeFollower(this, [this] { render(); });
}

MessageListView::~MessageListView() = default;

// ParentChange tells of a new direct parent. A change further up brings no such event here, and a
// parent passed to the constructor is set before this override is in force; showEvent() catches
// both cases.
bool MessageListView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange)
        attach();
    return handled;
}

// Runs on every show, which is cheap: attach() returns early when the lookup gives the cubits
// already held.
void MessageListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    attach();
}

void MessageListView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The list itself holds the focus only on its way to the rows, which take the arrows, Home,
    // Return and Space: F6, a click on the header's bare part or Tab from above land there at
    // once. Going backwards from the rows the focus goes on to what comes before.
    if (area_->currentWidget() != rows_ || !rows_->isVisible())
        return;
    // Focus arriving by Shift+Tab usually comes from the rows; sending it back to them would trap
    // the user there.
    if (event->reason() == Qt::BacktabFocusReason)
        focusNextPrevChild(false);
    else
        rows_->setFocus(event->reason());
}

void MessageListView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Each render fetches the texts anew, so drawing again is enough to switch the language.
    if (event->type() == QEvent::LanguageChange)
        render();
}

// Compares what is found now with what is held and rewires just the cubits that differ, so
// repeated calls neither stack up connections nor redraw.
void MessageListView::attach()
{
    MessageListCubit *cubit = provided<MessageListCubit>(this);
    FolderListCubit *folders = provided<FolderListCubit>(this);
    UserSettingsCubit *settings = provided<UserSettingsCubit>(this);
    // Falls back to the registry when no settings are provided above the view. A raw pointer is
    // taken from the shared one, so this view does not keep the cubit alive; the QPointer notices
    // when it goes.
    if (!settings)
        settings = kit::diOrNull<UserSettingsCubit>().get();
    if (cubit == cubit_ && folders == folders_ && settings == settings_)
        return;
    if (cubit != cubit_) {
        // The previous cubit may live on, and without this its changes would keep drawing a list
        // it no longer feeds.
        disconnect(cubitConnection_);
        cubit_ = cubit;
        // The new cubit's first loaded state then counts as a fresh load, which opens the folded
        // groups in renderList().
        wasLoaded_ = false;
        if (cubit_)
            cubitConnection_ = connect(cubit_, &kit::CubitBase::changed, this, &MessageListView::render);
        // Has to follow the assignment above, since the section is built with the account of
        // cubit_.
        placeOutboxSection();
    }
    if (folders != folders_) {
        disconnect(foldersConnection_);
        folders_ = folders;
        if (folders_)
            foldersConnection_ = connect(folders_, &kit::CubitBase::changed, this, &MessageListView::render);
    }
    if (settings != settings_) {
        disconnect(settingsConnection_);
        settings_ = settings;
        if (settings_)
            settingsConnection_ = connect(settings_, &kit::CubitBase::changed, this, &MessageListView::render);
    }
    // Drawn once, after the three cubits are in place, so no frame mixes old and new ones.
    render();
}

// The messages waiting on this device, above the OUTBOX folder's server list.
void MessageListView::placeOutboxSection()
{
    // The section is bound to one account, so it is built anew rather than updated. Deleting it
    // also takes it out of the slot's layout, and deleting null is harmless.
    delete outboxSection_;
    outboxSection_ = nullptr;
    auto outbox = kit::diOrNull<MailOutboxService>();
    if (!cubit_ || !outbox || upperToken() != QLatin1String("OUTBOX")) {
        outboxSlot_->hide();
        return;
    }
    outboxSection_ = new OutboxLocalSection(cubit_->accountId(), std::move(outbox), outboxSlot_);
    outboxSlot_->layout()->addWidget(outboxSection_);
    outboxSlot_->show();
}

AppL10n MessageListView::texts() const
{
    return viewTexts(this);
}

// Empty while there is no folder cubit, while its list is not loaded, or when the list has no such
// folder.
std::optional<QString> MessageListView::junkFolderId() const
{
    return loadedFolderId(folders_, &FolderListLoaded::junkFolder);
}

std::optional<QString> MessageListView::archiveFolderId() const
{
    return loadedFolderId(folders_, &FolderListLoaded::archiveFolder);
}

void MessageListView::setOpenMessageId(std::optional<QString> id)
{
    if (id == openMessageId_)
        return;
    openMessageId_ = std::move(id);
    // Copies the context, changes one field and puts it back, so grouping, labels and allowances
    // stay as the last renderList() left them.
    MessageListModel::Context context = model_->context();
    context.openMessageId = openMessageId_;
    model_->setContext(std::move(context));
}

// The bars are drawn even without a cubit, with in.loaded null; the list needs one, so the loading
// page stands in for it.
void MessageListView::render()
{
    renderBars();
    if (!cubit_) {
        area_->setCurrentWidget(loading_);
        return;
    }
    renderList();
}

void MessageListView::renderBars()
{
    const AppL10n l10n = texts();
    ListBarInputs in;
    in.cubit = cubit_;
    in.folders = folders_;
    in.settings = settings_;
    in.folderToken = folderToken_;
    // Points into the cubit's own state, so it must not be kept beyond this call: a later state
    // change may replace what it points to.
    in.loaded = cubit_ ? std::get_if<MessageListLoaded>(&cubit_->state()) : nullptr;
    const bool selecting = in.loaded && in.loaded->selectionActive();
    // The bar that stays hidden is not drawn. It catches up by itself, because the render that
    // brings it back draws it first.
    if (selecting)
        selectionBar_->render(in, l10n);
    else
        header_->render(in, l10n);
    selectionBar_->setVisible(selecting);
    header_->setVisible(!selecting);
    if (pivot_)
        pivot_->render(in, l10n);
    const bool offline = in.loaded && in.loaded->fromCache;
    if (offline)
        offline_->render(in, l10n);
    offlineSlot_->setVisible(offline);
}

// Needs a non-null cubit_, which render() has checked.
void MessageListView::renderList()
{
    const AppL10n l10n = texts();
    const MessageListState &state = cubit_->state();
    if (std::holds_alternative<MessageListLoading>(state)) {
        // Leaving the loaded state re-arms the unfolding below. Loading then loaded opens the
        // groups once; a further loaded state, as after loading more, finds the flag set and keeps
        // the user's folds.
        wasLoaded_ = false;
        area_->setCurrentWidget(loading_);
        return;
    }
    if (const auto *failed = std::get_if<MessageListError>(&state)) {
        wasLoaded_ = false;
        error_->present(failed->error, l10n);
        area_->setCurrentWidget(error_);
        return;
    }
    const auto &loaded = std::get<MessageListLoaded>(state);
    if (!wasLoaded_) {
        // Folded groups last while the list stays loaded; a reload opens them all again.
        for (const QString &label : model_->collapsed())
            model_->toggleCollapsed(label);
        wasLoaded_ = true;
    }
    // Both lists must be empty: a folder with one pinned message and no others still shows the
    // rows.
    if (loaded.pinned.isEmpty() && loaded.messages.isEmpty()) {
        // An active filter may be what hides the messages, so that page offers to show all instead
        // of claiming an empty folder.
        if (cubit_->hasFilter()) {
            filterEmpty_->retranslate(l10n);
            area_->setCurrentWidget(filterEmpty_);
        } else {
            empty_->present(folderToken_, currentAccountId().has_value(), l10n);
            area_->setCurrentWidget(empty_);
        }
        // The model takes the empty state too, though its page is hidden, so that it does not hold
        // on to the earlier rows.
        model_->setState(loaded);
        return;
    }

    const UserSettings settings = settings_ ? settings_->state() : UserSettings();
    // Read once and given to both the delegate and the model. Two readings around midnight could
    // place a row in one day's group and write its date as of another.
    const QDateTime now = QDateTime::currentDateTime();
    const MessageRowDisplay display = MessageRowDisplay::from(settings);
    // Compared before setDisplay() overwrites the old value; afterwards the two would always be
    // equal.
    const bool displayChanged = !(display == delegate_->display());
    delegate_->setDisplay(display);
    delegate_->setTexts(l10n);
    delegate_->setNow(now);
    delegate_->setColors(ThemeRoles::of(palette()));

    const bool trash = upperToken() == QLatin1String("TRASH");
    MessageListModel::Context context;
    context.grouping = messageGroupingFromSetting(settings.value(QStringLiteral("groupBy")));
    context.now = now;
    context.labels = messageGroupLabelsOf(l10n);
    context.folderToken = folderToken_;
    context.openMessageId = openMessageId_;
    context.dragAllowed = !trash;
    context.allowance.actionsAllowed = !trash;
    // A folder is not offered as a target from within itself: in ARCHIVE the archive id stays
    // empty and the junk id is looked up, in SPAM or JUNK it is the reverse, and in TRASH both
    // stay empty.
    if (!trash) {
        const QString token = upperToken();
        if (token != QLatin1String("ARCHIVE"))
            context.allowance.archiveFolderId = archiveFolderId();
        if (token != QLatin1String("SPAM") && token != QLatin1String("JUNK"))
            context.allowance.junkFolderId = junkFolderId();
    }
    model_->update(loaded, std::move(context));
    area_->setCurrentWidget(rows_);
    // Another display can change the rows' sizes and needs a new layout. Otherwise a repaint is
    // enough to bring in new texts, colours or the current time.
    if (displayChanged)
        rows_->relayout();
    else
        rows_->viewport()->update();
    rows_->schedulePagingCheck();
}

// Empty without a folder cubit, before its list is loaded, or when the loaded list names no
// account. The empty page uses this to know whether there is an account at all.
std::optional<QString> MessageListView::currentAccountId() const
{
    if (!folders_)
        return std::nullopt;
    const auto *loaded = std::get_if<FolderListLoaded>(&folders_->state());
    return loaded ? loaded->accountId : std::nullopt;
}

// A blank message for the folder list's current account, written with the list's repository.
void MessageListView::composeNew()
{
    // The account comes from the folder list and the repository from the message list, so both
    // cubits are needed.
    const std::optional<QString> account = currentAccountId();
    if (!account || !cubit_)
        return;
    ComposeRequest request;
    request.accountId = *account;
    request.repository = cubit_->repository();
    launchCompose(this, std::move(request));
}

// With folder "INBOX" and id "42" the location is "/mail/INBOX/42". Folder and id are encoded
// separately, and an empty folder token is refused, as it would leave an empty segment in the
// path.
void MessageListView::openMessage(const QString &id)
{
    if (folderToken_.isEmpty())
        return;
    if (cubit_)
        cubit_->setSelectionAnchor(id);
    if (navigate)
        navigate(QStringLiteral("/mail/") + kit::encodeLocationSegment(folderToken_) + QLatin1Char('/')
                 + kit::encodeLocationSegment(id));
}

void MessageListView::onTileClicked(int row, Qt::KeyboardModifiers modifiers)
{
    const MessageSummary *m = model_->messageAt(row);
    if (!m || !cubit_)
        return;
    // Copied before the cubit is called: a change signal can lead through render() to a model
    // update, after which m may point to nothing.
    const QString id = m->id;
    const bool pinned = model_->isPinnedRow(row);
    if (!pinned) {
        // Shift is tested before Ctrl, so Ctrl+Shift+click selects a range. A pinned row skips
        // these tests and opens whatever keys are held, even in selection mode.
        if (modifiers & Qt::ShiftModifier) {
            cubit_->selectRangeTo(id);
            return;
        }
        if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
            cubit_->toggleSelectionAnchored(id);
            return;
        }
        if (model_->selectionMode()) {
            cubit_->toggleSelection(id);
            return;
        }
    }
    openMessage(id);
}

void MessageListView::onAction(int row, MessageRowAction action)
{
    const MessageSummary *m = model_->messageAt(row);
    // The action is checked against what the row offers now, since a menu choice may come late.
    // The archive and junk cases below dereference optional folder ids, so they need actionsAt()
    // to offer those actions just when the allowance holds the folder. Opening is exempt from the
    // check.
    if (!m || !cubit_ || (action != MessageRowAction::open && !model_->actionsAt(row).contains(action)))
        return;
    // A copy, because the cubit calls below can update the model and leave m dangling.
    const MessageSummary message = *m;
    const bool wasOpen = openMessageId_ == message.id;
    const MessageRowAllowance &allowance = model_->context().allowance;
    QPointer<MessageListView> self(this);
    QPointer<MessageListCubit> cubit(cubit_);
    const AppL10n l10n = texts();
    // Captures by reference, which holds because it is called within this switch and never stored.
    // What the coroutine needs is passed on by value. The own address stays empty while the folder
    // list is not loaded.
    auto answer = [&](ComposeAction kind) {
        std::optional<kit::OutsideText> own;
        if (folders_)
            if (const auto *f = std::get_if<FolderListLoaded>(&folders_->state()))
                own = f->emailAddress;
        detach(replyOrForward(self, cubit_->accountId(), message.id, kind, own, SnackBarSink::of(this), l10n));
    };
    switch (action) {
    case MessageRowAction::open:
        // Goes through the click path with the keys held at this moment, so opening with Ctrl down
        // toggles the selection just as a Ctrl+click would.
        onTileClicked(row, QGuiApplication::keyboardModifiers());
        break;
    case MessageRowAction::reply:
        answer(ComposeAction::reply);
        break;
    case MessageRowAction::replyAll:
        answer(ComposeAction::replyAll);
        break;
    case MessageRowAction::forward:
        answer(ComposeAction::forward);
        break;
    case MessageRowAction::toggleRead:
        // The new value is the opposite of the one in the copy: a read message is marked unread,
        // an unread one read.
        detach(cubit_->setRead(message.id, !message.isRead));
        break;
    case MessageRowAction::toggleFlag:
        detach(cubit_->setFlagged(message.id, !message.isFlagged));
        break;
    case MessageRowAction::togglePin:
        if (message.isPinned)
            detach(cubit_->unpinOne(message.id));
        else
            detach(cubit_->pinOne(message.id));
        break;
    case MessageRowAction::cancelSchedule:
        detach(cancelSchedule(cubit, message.id, SnackBarSink::of(this), l10n));
        break;
    case MessageRowAction::snooze:
        detach(snooze(self, cubit, message.id, wasOpen, folderToken_));
        break;
    case MessageRowAction::wakeUp:
        detach(wakeUp(self, cubit, message.id, l10n));
        break;
    case MessageRowAction::categorize:
        detach(categorize(self, cubit, message.id, message.categories));
        break;
    case MessageRowAction::archive:
        // wasOpen was taken before the move began, so runRemoval() can still tell that this
        // message was the open one after it has left the list.
        detach(
            runRemoval(self, cubit_->moveOne(message.id, *allowance.archiveFolderId), wasOpen, folderToken_));
        break;
    case MessageRowAction::junk:
        detach(runRemoval(self, cubit_->moveOne(message.id, *allowance.junkFolderId), wasOpen, folderToken_));
        break;
    case MessageRowAction::reportPhishing:
        detach(reportPhishing(self, cubit, message, *allowance.junkFolderId, wasOpen, folderToken_,
                              SnackBarSink::of(this), l10n));
        break;
    case MessageRowAction::trash:
        detach(runRemoval(self, cubit_->trashOne(message.id), wasOpen, folderToken_));
        break;
    }
}

void MessageListView::onContextMenu(int row, const QPoint &globalPos)
{
    const MessageSummary *m = model_->messageAt(row);
    if (!m)
        return;
    const QString id = m->id;
    const bool pinnedRow = model_->isPinnedRow(row);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("messageRowContextMenu"));
    // popup() returns at once, so the menu cannot live on the stack. It deletes itself on closing,
    // and the choice arrives through triggered.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Entries 32 px high, a desktop pointer's size: the whole menu fits beside the pointer on
    // an ordinary screen instead of flipping away from it. The divider takes 9 px.
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 32px; padding: 0px 20px 0px 12px; }"
                                       "QMenu::separator { height: 1px; margin: 4px 0px 4px 0px; }"));
    for (const MessageMenuEntry &entry : messageRowMenu(model_->actionsAt(row), *m, texts())) {
        if (entry.divider) {
            menu->addSeparator();
            continue;
        }
        // The catalogue's texts are plain: an ampersand is not a mnemonic.
        QString text = entry.text;
        // "A & B" becomes "A && B", which the menu shows with a single ampersand. replace()
        // changes the string in place, hence the copy of the entry's text.
        QAction *action = menu->addAction(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setObjectName(entry.key);
        action->setData(int(entry.action));
    }
    connect(menu, &QMenu::triggered, this, [this, id, row, pinnedRow](QAction *chosen) {
        // The rows may have moved while the menu was open: find the message again.
        int at = row;
        const MessageSummary *now = model_->messageAt(at);
        // The id alone is not enough: the remembered row must also still be on the same side of
        // the pinned divide. If either differs, the message is searched for by id.
        if (!now || now->id != id || model_->isPinnedRow(at) != pinnedRow)
            at = model_->rowOfMessage(id);
        // A negative row means the message has left the list, and the choice is dropped. Otherwise
        // onAction() checks again that the row still offers the action.
        if (at >= 0)
            onAction(at, MessageRowAction(chosen->data().toInt()));
    });
    menu->popup(globalPos);
}

// Which key means what depends on the scheme in the delegate's display, set by renderList() from
// the settings. A key without an action on this row does nothing.
void MessageListView::onKey(int row, int key)
{
    if (const auto action = rowShortcutAction(delegate_->display().keyboardScheme, model_->actionsAt(row),
                                              key))
        onAction(row, *action);
}
