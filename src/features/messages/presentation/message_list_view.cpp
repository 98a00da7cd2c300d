#include "features/messages/presentation/message_list_view.h"

#include "core/widgets/provided.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/messages/application/mail_outbox_service.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/messages/domain/tile_shortcuts.h"
#include "features/messages/presentation/list/list_bars.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_list_placeholders.h"
#include "features/messages/presentation/list/message_row_delegate.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "features/messages/presentation/list/progress_ring.h"
#include "features/messages/presentation/outbox_local_section.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"
#include "l10n/l10n.h"

#include <QCoroTask>
#include <QEvent>
#include <QFrame>
#include <QLoggingCategory>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMessageListView, "MessageListView")

namespace {

template<class T>
QCoro::Task<> discarded(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// A holder call nobody waits for; its failure is logged.
template<class T>
void detach(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>)
        kit::startDetached(std::move(task), lcMessageListView());
    else
        kit::startDetached(discarded(std::move(task)), lcMessageListView());
}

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

QString encoded(const QString &segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

// Runs a row action of the holder and, when it took the open message away, closes it.
QCoro::Task<> runRowAction(QPointer<MessageListView> view, QCoro::Task<bool> action, bool wasOpen,
                           QString folderToken)
{
    const bool ok = co_await std::move(action);
    if (ok && wasOpen && view && view->navigate)
        view->navigate(QStringLiteral("/mail/") + encoded(folderToken));
}

} // namespace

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
    header_ = new FolderHeader(headerSlot_);
    selectionBar_ = new SelectionBar(headerSlot_);
    headerSlot_->layout()->addWidget(header_);
    headerSlot_->layout()->addWidget(selectionBar_);
    headerSlot_->show();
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
    for (QWidget *page : {loading_, static_cast<QWidget *>(error_), static_cast<QWidget *>(empty_),
                          static_cast<QWidget *>(filterEmpty_), static_cast<QWidget *>(rows_)})
        area_->addWidget(page);
    column->addWidget(area_, 1);

    connect(error_, &MessageListErrorView::retryRequested, this, [this] {
        if (cubit_)
            detach(cubit_->load());
    });
    connect(filterEmpty_, &FilterEmptyMessagesView::showAllRequested, this, [this] {
        if (cubit_)
            detach(cubit_->clearFilters());
    });
    connect(empty_, &EmptyMessagesView::composeRequested, this, [this] {
        if (compose)
            compose();
    });
    connect(rows_, &MessageRowsView::nearEnd, this, [this] {
        if (cubit_)
            detach(cubit_->loadMore());
    });
    connect(rows_, &MessageRowsView::groupToggled, this, [this](const QString &label) {
        model_->toggleCollapsed(label);
        rows_->relayout();
    });
    connect(rows_, &MessageRowsView::tileClicked, this, &MessageListView::onTileClicked);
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
    area_->setCurrentWidget(loading_);
}

MessageListView::~MessageListView() = default;

bool MessageListView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange)
        attach();
    return handled;
}

void MessageListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    attach();
}

void MessageListView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        render();
}

void MessageListView::attach()
{
    MessageListCubit *cubit = provided<MessageListCubit>(this);
    FolderListCubit *folders = provided<FolderListCubit>(this);
    UserSettingsCubit *settings = provided<UserSettingsCubit>(this);
    if (!settings)
        settings = kit::diOrNull<UserSettingsCubit>().get();
    if (cubit == cubit_ && folders == folders_ && settings == settings_)
        return;
    if (cubit != cubit_) {
        disconnect(cubitConnection_);
        cubit_ = cubit;
        wasLoaded_ = false;
        if (cubit_)
            cubitConnection_ = connect(cubit_, &kit::CubitBase::changed, this, &MessageListView::render);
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
    render();
}

// The messages waiting on this device, above the OUTBOX folder's server list.
void MessageListView::placeOutboxSection()
{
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
    if (const L10n *l10n = provided<L10n>(this))
        return l10n->current();
    return L10n().current();
}

std::optional<QString> MessageListView::archiveFolderId() const
{
    if (!folders_)
        return std::nullopt;
    const auto *loaded = std::get_if<FolderListLoaded>(&folders_->state());
    if (!loaded)
        return std::nullopt;
    const std::optional<Folder> archive = loaded->folderByType(QStringLiteral("ARCHIVE"));
    if (!archive)
        return std::nullopt;
    return archive->id;
}

void MessageListView::setOpenMessageId(std::optional<QString> id)
{
    if (id == openMessageId_)
        return;
    openMessageId_ = std::move(id);
    MessageListModel::Context context = model_->context();
    context.openMessageId = openMessageId_;
    model_->setContext(std::move(context));
}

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
    in.loaded = cubit_ ? std::get_if<MessageListLoaded>(&cubit_->state()) : nullptr;
    const bool selecting = in.loaded && in.loaded->selectionActive();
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

void MessageListView::renderList()
{
    const AppL10n l10n = texts();
    const MessageListState &state = cubit_->state();
    if (std::holds_alternative<MessageListLoading>(state)) {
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
    if (loaded.pinned.isEmpty() && loaded.messages.isEmpty()) {
        if (cubit_->hasFilter()) {
            filterEmpty_->retranslate(l10n);
            area_->setCurrentWidget(filterEmpty_);
        } else {
            bool canCompose = false;
            if (folders_)
                if (const auto *f = std::get_if<FolderListLoaded>(&folders_->state()))
                    canCompose = f->accountId.has_value() && bool(compose);
            empty_->present(folderToken_, canCompose, l10n);
            area_->setCurrentWidget(empty_);
        }
        model_->setState(loaded);
        return;
    }

    const UserSettings settings = settings_ ? settings_->state() : UserSettings();
    const QDateTime now = QDateTime::currentDateTime();
    const MessageRowDisplay display = MessageRowDisplay::from(settings);
    const bool displayChanged = !(display == delegate_->display());
    delegate_->setDisplay(display);
    delegate_->setTexts(l10n);
    delegate_->setNow(now);
    delegate_->setColors(MessageListColors::from(palette()));

    const bool trash = upperToken() == QLatin1String("TRASH");
    MessageListModel::Context context;
    context.grouping = messageGroupingFromSetting(settings.value(QStringLiteral("groupBy")));
    context.now = now;
    context.labels = messageGroupLabelsOf(l10n);
    context.folderToken = folderToken_;
    context.openMessageId = openMessageId_;
    context.dragAllowed = !trash;
    if (!trash) {
        context.actions = {MessageRowAction::toggleRead, MessageRowAction::toggleFlag};
        if (!cubit_->isSpecialList())
            context.actions << MessageRowAction::togglePin;
        if (archiveFolderId() && upperToken() != QLatin1String("ARCHIVE"))
            context.actions << MessageRowAction::archive;
        context.actions << MessageRowAction::trash;
    }
    // The state first, so the context's rebuild already sees the new rows.
    model_->blockSignals(true);
    model_->setState(loaded);
    model_->blockSignals(false);
    model_->setContext(std::move(context));
    area_->setCurrentWidget(rows_);
    if (displayChanged)
        rows_->relayout();
    else
        rows_->viewport()->update();
    rows_->schedulePagingCheck();
}

void MessageListView::openMessage(const QString &id)
{
    if (folderToken_.isEmpty())
        return;
    if (cubit_)
        cubit_->setSelectionAnchor(id);
    if (navigate)
        navigate(QStringLiteral("/mail/") + encoded(folderToken_) + QLatin1Char('/') + encoded(id));
}

void MessageListView::onTileClicked(int row, Qt::KeyboardModifiers modifiers)
{
    const MessageSummary *m = model_->messageAt(row);
    if (!m || !cubit_)
        return;
    const QString id = m->id;
    const bool pinned = model_->isPinnedRow(row);
    if (!pinned) {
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
    if (!m || !cubit_)
        return;
    const MessageSummary message = *m;
    const bool wasOpen = openMessageId_ == message.id;
    QPointer<MessageListView> self(this);
    switch (action) {
    case MessageRowAction::toggleRead:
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
    case MessageRowAction::archive:
        if (const std::optional<QString> archive = archiveFolderId())
            detach(runRowAction(self, cubit_->moveOne(message.id, *archive), wasOpen, folderToken_));
        break;
    case MessageRowAction::trash:
        detach(runRowAction(self, cubit_->trashOne(message.id), wasOpen, folderToken_));
        break;
    }
}

void MessageListView::onKey(int row, int key)
{
    const MessageListModel::Context &context = model_->context();
    auto given = [&](MessageRowAction action) -> TileAction {
        if (!context.actions.contains(action))
            return {};
        return [this, row, action] { onAction(row, action); };
    };
    const auto bindings = tileShortcutBindings(delegate_->display().keyboardScheme,
                                               given(MessageRowAction::archive),
                                               given(MessageRowAction::toggleFlag),
                                               given(MessageRowAction::trash));
    const auto found = bindings.find(Qt::Key(key));
    if (found != bindings.end() && found.value())
        found.value()();
}
