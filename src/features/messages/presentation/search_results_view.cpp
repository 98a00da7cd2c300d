/*
 * Runs one query through its own SearchCubit and shows one of four pages: loading, error, no
 * results, or the rows with a count and a footer. The cubit's changed signal leads to render,
 * which picks the page and passes loaded results to the model and delegate. Clicks, shortcuts and
 * the row menu open a result through navigate or act on it through the cubit. Texts and the folder
 * list are looked up from the view's place among the widgets, so again when it is shown or
 * reparented; the folder list decides whether archiving is offered.
 */
#include "features/messages/presentation/search_results_view.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/error/app_error.h"
#include "core/realtime/mail_refresh_bus.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/provided.h"
#include "core/widgets/theme_roles.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/messages/application/compose_surface.h"
#include "features/messages/application/search_cubit.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/presentation/list/list_dialogs.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_row_actions.h"
#include "features/messages/presentation/list/message_row_delegate.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "features/messages/presentation/loaded_folder_id.h"
#include "kit/icons.h"
#include "kit/route_match.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"
#include "l10n/l10n.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSearchResults, "SearchResultsView")

namespace {

// Drawn as a filled strip one pixel high instead of a frame line, so its colour follows the
// Midlight role of the palette.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Midlight);
    return line;
}

QLabel *secondaryLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

SearchResultsView::SearchResultsView(QString query, QString accountId, std::optional<QString> scope,
                                     std::shared_ptr<MessageRepository> repository, QString folderToken,
                                     std::optional<QString> openMessageId, QWidget *parent)
    : QWidget(parent), query_(std::move(query)), accountId_(std::move(accountId)), scope_(std::move(scope)),
      repository_(std::move(repository)), folderToken_(std::move(folderToken)),
      openMessageId_(std::move(openMessageId))
{
    setObjectName(QStringLiteral("searchResultsView"));
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("searchHeader"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 6, 8, 6);
    headerRow->setSpacing(8);
    auto *icon = new QLabel(header);
    icon->setPixmap(kit::Icons::icon(QStringLiteral("search"), palette().color(QPalette::PlaceholderText), 16)
                        .pixmap(16, 16));
    title_ = new QLabel(header);
    title_->setObjectName(QStringLiteral("searchTitle"));
    title_->setTextFormat(Qt::PlainText);
    // The zero minimum and the Ignored policy take the text's width out of the layout, so a long
    // query cannot force the column wider.
    title_->setMinimumWidth(0);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    close_ = new QPushButton(header);
    close_->setObjectName(QStringLiteral("searchCloseButton"));
    close_->setProperty("variant", QStringLiteral("text"));
    close_->setCursor(Qt::PointingHandCursor);
    headerRow->addWidget(icon);
    headerRow->addWidget(title_, 1);
    headerRow->addWidget(close_);
    column->addWidget(header);
    column->addWidget(divider(this));

    area_ = new QStackedWidget(this);
    area_->setObjectName(QStringLiteral("searchArea"));
    loading_ = new QWidget(area_);
    loading_->setObjectName(QStringLiteral("searchLoading"));
    (new QVBoxLayout(loading_))->addWidget(new ProgressRing(36, 4, loading_), 0, Qt::AlignCenter);

    error_ = new QWidget(area_);
    error_->setObjectName(QStringLiteral("searchError"));
    auto *errorColumn = new QVBoxLayout(error_);
    errorColumn->addStretch(1);
    auto *errorIcon = new QLabel(error_);
    errorIcon->setPixmap(
        kit::Icons::icon(QStringLiteral("error_outline"), ThemeRoles::of(palette()).error, 40).pixmap(40, 40));
    errorColumn->addWidget(errorIcon, 0, Qt::AlignHCenter);
    errorColumn->addSpacing(12);
    errorText_ = secondaryLabel(error_);
    errorText_->setObjectName(QStringLiteral("searchErrorText"));
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    errorColumn->addWidget(errorText_);
    errorColumn->addStretch(1);

    empty_ = secondaryLabel(area_);
    empty_->setObjectName(QStringLiteral("searchNoResults"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);

    results_ = new QWidget(area_);
    results_->setObjectName(QStringLiteral("searchResults"));
    auto *resultsColumn = new QVBoxLayout(results_);
    resultsColumn->setContentsMargins(0, 0, 0, 0);
    resultsColumn->setSpacing(0);
    count_ = secondaryLabel(results_);
    count_->setObjectName(QStringLiteral("searchResultCount"));
    count_->setContentsMargins(12, 6, 12, 6);
    QFont small = count_->font();
    small.setPixelSize(12);
    count_->setFont(small);
    resultsColumn->addWidget(count_);
    resultsColumn->addWidget(divider(results_));
    model_ = new MessageListModel(this);
    delegate_ = new MessageRowDelegate(this);
    rows_ = new MessageRowsView(model_, delegate_, results_);
    rows_->setContextMenuPolicy(Qt::CustomContextMenu);
    resultsColumn->addWidget(rows_, 1);
    footer_ = new QWidget(results_);
    footer_->setObjectName(QStringLiteral("searchLoadMoreFooter"));
    auto *footerRow = new QHBoxLayout(footer_);
    footerRow->setContentsMargins(0, 8, 0, 8);
    loadMore_ = new QPushButton(footer_);
    loadMore_->setObjectName(QStringLiteral("searchLoadMoreButton"));
    loadMore_->setProperty("variant", QStringLiteral("text"));
    loadMore_->setCursor(Qt::PointingHandCursor);
    loadingMore_ = new ProgressRing(20, 2, footer_);
    loadingMore_->setObjectName(QStringLiteral("searchLoadingMore"));
    footerRow->addStretch(1);
    footerRow->addWidget(loadMore_);
    footerRow->addWidget(loadingMore_);
    footerRow->addStretch(1);
    resultsColumn->addWidget(divider(footer_));
    resultsColumn->addWidget(footer_);

    // The first page added to a QStackedWidget becomes the current one, so loading shows first;
    // later switches go by pointer, not by index. The cast gives the braced list a single element
    // type, since empty_ is a QLabel.
    for (QWidget *page : {loading_, error_, static_cast<QWidget *>(empty_), results_})
        area_->addWidget(page);
    column->addWidget(area_, 1);

    // The cubit has to exist before render is called below, which reads its state, and it is
    // connected before run starts so that the first change is not missed.
    cubit_ = new SearchCubit(repository_, accountId_, scope_, this);
    connect(cubit_, &kit::CubitBase::changed, this, &SearchResultsView::render);
    connect(close_, &QPushButton::clicked, this, [this] {
        if (navigate)
            navigate(folderRoute());
    });
    connect(loadMore_, &QPushButton::clicked, this,
            [this] { kit::startDetached(cubit_->loadMore(), lcSearchResults()); });
    connect(rows_, &MessageRowsView::tileClicked, this, [this](int row, Qt::KeyboardModifiers) {
        if (const MessageSummary *m = model_->messageAt(row))
            openResult(*m);
    });
    connect(rows_, &MessageRowsView::actionClicked, this, [this](int row, MessageRowAction action) {
        if (const MessageSummary *m = model_->messageAt(row))
            runAction(*m, action);
    });
    connect(rows_, &QWidget::customContextMenuRequested, this, &SearchResultsView::showRowMenu);
    connect(rows_, &MessageRowsView::keyOnRow, this, [this](int row, int key) {
        const MessageSummary *m = model_->messageAt(row);
        if (!m)
            return;
        // A copy, so that the message does not depend on the model's storage while the action
        // changes the list.
        const MessageSummary message = *m;
        // The key is matched under the delegate's keyboard scheme against the actions this row
        // offers; a key that gives no action is ignored.
        if (const auto action = rowShortcutAction(delegate_->display().keyboardScheme, model_->actionsAt(row),
                                                  key))
            runAction(message, *action);
    });

    // The order matters: the texts and the first page are set while the cubit has its starting
    // state, and the search starts last, when every widget that render touches exists. The texts
    // may still come from the fallback catalogue here; event sets them again.
    renderTexts();
    render();
    kit::startDetached(cubit_->run(query_), lcSearchResults());
}

SearchResultsView::~SearchResultsView()
{
    // Closed here, while the members of the view are still alive. As a child object the cubit is
    // deleted only later, by the base class destructor.
    cubit_->close();
}

bool SearchResultsView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        // The catalogue is provided by an ancestor: known only once the view is in place.
        renderTexts();
        attachFolders();
    }
    return handled;
}

void SearchResultsView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The delegate is given its texts and its theme colours in renderLoaded, so a new language or
    // palette needs a full render as well as the fixed texts.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        renderTexts();
        render();
    }
}

void SearchResultsView::attachFolders()
{
    FolderListCubit *folders = provided<FolderListCubit>(this);
    // This runs at every show; leaving early for an unchanged list keeps render from being
    // connected to it twice.
    if (folders == folders_)
        return;
    // The former list must no longer drive render. On the first call the connection is still
    // empty, and disconnecting it does nothing.
    disconnect(foldersConnection_);
    folders_ = folders;
    if (folders_)
        foldersConnection_ = connect(folders_, &kit::CubitBase::changed, this, &SearchResultsView::render);
    // Needed even when the list has gone, because the archive action is offered only while an
    // archive folder is known.
    render();
}

AppL10n SearchResultsView::texts() const
{
    // Looked up at each call and not stored, so a catalogue provided later or a changed language
    // is picked up by the next render.
    if (const L10n *l10n = provided<L10n>(this))
        return l10n->current();
    return L10n().current();
}

QString SearchResultsView::folderRoute() const
{
    // An empty token leads to the inbox, so Close always has a folder to go to: the result is then
    // /mail/INBOX.
    const QString folder = folderToken_.isEmpty() ? QStringLiteral("INBOX") : folderToken_;
    return QStringLiteral("/mail/") + kit::encodeLocationSegment(folder);
}

QString SearchResultsView::errorText(const AppError &error, const AppL10n &l10n)
{
    switch (error.kind()) {
    case AppErrorKind::network:
        return l10n.searchErrorNetwork();
    case AppErrorKind::timeout:
        return l10n.searchErrorTimeout();
    case AppErrorKind::unauthorized:
        return l10n.searchErrorSession();
    case AppErrorKind::server:
        return l10n.searchErrorServer();
    // Kinds without a text of their own share the general one, so a further AppErrorKind can be
    // shown without a case here.
    default:
        return l10n.searchErrorGeneric();
    }
}

std::optional<QString> SearchResultsView::archiveFolderId() const
{
    // An empty result takes archiving out of both the rows and the menu.
    return loadedFolderId(folders_, &FolderListLoaded::archiveFolder);
}

void SearchResultsView::setOpenMessageId(std::optional<QString> id)
{
    if (id == openMessageId_)
        return;
    // Only the context is replaced, so the rows stay and nothing is searched again. The member is
    // kept as well because renderLoaded builds a new context from it.
    openMessageId_ = std::move(id);
    MessageListModel::Context context = model_->context();
    context.openMessageId = openMessageId_;
    model_->setContext(std::move(context));
}

void SearchResultsView::setFolderToken(QString folderToken)
{
    // Only where Close and a picked result lead: the results stand for the whole query.
    if (folderToken == folderToken_)
        return;
    // Both places need the new token: the member feeds folderRoute and the next render, the
    // context serves the rows already shown.
    folderToken_ = std::move(folderToken);
    MessageListModel::Context context = model_->context();
    context.folderToken = folderToken_;
    model_->setContext(std::move(context));
}

void SearchResultsView::renderTexts()
{
    const AppL10n l10n = texts();
    title_->setText(l10n.searchResultsFor(kit::withoutBidiControls(query_)));
    title_->setToolTip(query_);
    close_->setText(l10n.actionClose());
    empty_->setText(l10n.searchNoResults());
    loadMore_->setText(l10n.searchLoadMore());
}

void SearchResultsView::render()
{
    const SearchState &state = cubit_->state();
    if (std::holds_alternative<SearchLoading>(state)) {
        area_->setCurrentWidget(loading_);
        return;
    }
    if (const auto *failed = std::get_if<SearchError>(&state)) {
        errorText_->setText(errorText(failed->error, texts()));
        area_->setCurrentWidget(error_);
        return;
    }
    // The two returns above leave SearchLoaded as the state expected here. renderLoaded relies on
    // that, as its std::get throws for any other alternative.
    renderLoaded();
}

void SearchResultsView::renderLoaded()
{
    const auto &loaded = std::get<SearchLoaded>(cubit_->state());
    // The model is left alone here; rows from an earlier render would stay in it, hidden behind
    // this page.
    if (loaded.results.isEmpty()) {
        area_->setCurrentWidget(empty_);
        return;
    }
    const AppL10n l10n = texts();
    const int n = int(loaded.results.size());
    // While more can be loaded, n counts only what has arrived so far, hence the different text:
    // 50 results with hasMore use searchMoreResults(50), without it searchResultCount(50).
    count_->setText(loaded.hasMore ? l10n.searchMoreResults(n) : l10n.searchResultCount(n));
    footer_->setVisible(loaded.hasMore);
    // The button and the ring take turns, so a second page cannot be asked for with the button
    // while one is loading.
    loadMore_->setVisible(!loaded.loadingMore);
    loadingMore_->setVisible(loaded.loadingMore);

    // One moment is shared by the delegate and the model's context, so the two cannot disagree
    // about the day when a render falls around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    delegate_->setTexts(l10n);
    delegate_->setNow(now);
    delegate_->setColors(ThemeRoles::of(palette()));

    // The footer pages on request only, so the list itself never shows its paging row.
    MessageListLoaded rows;
    rows.messages = loaded.results;
    MessageListModel::Context context;
    context.grouping = MessageGrouping::none;
    context.now = now;
    context.labels = messageGroupLabelsOf(l10n);
    context.folderToken = folderToken_;
    context.openMessageId = openMessageId_;
    context.plainRows = true;
    // This list is also what runAction checks for clicks, keys and menu entries: an action left
    // out here is refused there. Archive joins only when its folder is known, and trash stays
    // last.
    QList<MessageRowAction> actions = {MessageRowAction::toggleRead, MessageRowAction::toggleFlag};
    if (archiveFolderId())
        actions << MessageRowAction::archive;
    actions << MessageRowAction::trash;
    context.actions = std::move(actions);
    // Rows and context are set in two steps. With the signals blocked, listeners are not told of
    // the new rows while the old context still applies; setContext then runs with signals on.
    model_->blockSignals(true);
    model_->setState(rows);
    model_->blockSignals(false);
    model_->setContext(std::move(context));
    area_->setCurrentWidget(results_);
    // Comes last, once the rows, the context and the page are all in place.
    rows_->relayout();
}

void SearchResultsView::openResult(const MessageSummary &message)
{
    if (!navigate)
        return;
    // The query stays in the location, so the results stay beside the opened message.
    const auto form = [](const QString &value) {
        // Spaces are kept out of the percent-encoding and then turned into plus signs. A plus in
        // the value has become %2B by then, so the two stay distinct: "a+b c" gives a%2Bb+c.
        QByteArray encoded = QUrl::toPercentEncoding(value, " ");
        encoded.replace(' ', '+');
        return QString::fromLatin1(encoded);
    };
    // Message 42 in INBOX, found with "red car", gives /mail/INBOX/42?q=red+car. A scope is added
    // as a second parameter only when it is set and not empty.
    QString location = folderRoute() + QLatin1Char('/') + kit::encodeLocationSegment(message.id)
                       + QStringLiteral("?q=") + form(query_);
    if (scope_ && !scope_->isEmpty())
        location += QStringLiteral("&scope=") + form(*scope_);
    navigate(location);
}

void SearchResultsView::runAction(const MessageSummary &message, MessageRowAction action)
{
    // A draft is only opened; the row offers nothing else.
    if (message.isDraft || !model_->actionsAt(model_->rowOfMessage(message.id)).contains(action))
        return;
    // The check above finds the row again by id, because a menu entry holds a copy of the message
    // from when the menu opened and the row may have moved since.
    switch (action) {
    case MessageRowAction::toggleRead:
        // The new value is the opposite of the message passed in, not of the row as it is now. An
        // entry that offered to mark a read message unread therefore still does so if the row has
        // changed meanwhile.
        kit::startDetached(cubit_->setRead(message.id, !message.isRead), lcSearchResults());
        break;
    case MessageRowAction::toggleFlag:
        kit::startDetached(cubit_->setFlagged(message.id, !message.isFlagged), lcSearchResults());
        break;
    case MessageRowAction::archive:
        // The folder is looked up again at this moment; if the folder list has gone since the
        // action was offered, nothing is moved.
        if (const std::optional<QString> archive = archiveFolderId())
            kit::startDetached(cubit_->moveOne(message.id, *archive), lcSearchResults());
        break;
    case MessageRowAction::trash:
        kit::startDetached(cubit_->trashOne(message.id), lcSearchResults());
        break;
    default: // a result is given only the four actions above
        break;
    }
}

// The message is taken by value, so the coroutine keeps its own copy while it waits and the model
// may replace its rows.
QCoro::Task<> SearchResultsView::categorize(MessageSummary message)
{
    // The dialog stays until the server takes the categories: a refusal is said in it, with
    // what was typed still there.
    QPointer<SearchCubit> cubit(cubit_);
    // The callback runs later, when the view may be gone, so it holds the id by copy and the cubit
    // through a QPointer and does not capture the view.
    CategoriesSave save =
        [cubit, id = message.id](QList<kit::OutsideText> chosen) -> QCoro::Task<std::optional<AppError>> {
        // The list that holds the message is gone: nothing was stored, and the dialog says so.
        if (!cubit)
            co_return AppError(AppErrorKind::notFound);
        co_return co_await cubit->categorizeOne(id, chosen);
    };
    co_await editCategories(this, message.categories, std::move(save));
}

QCoro::Task<> SearchResultsView::composeFrom(ComposeAction action, MessageSummary message)
{
    QPointer<SearchResultsView> self(this);
    std::optional<kit::OutsideText> ownAddress;
    // The address is known only once the folder list has loaded; before that the answer is
    // prepared without it.
    if (folders_)
        if (const auto *loaded = std::get_if<FolderListLoaded>(&folders_->state()))
            ownAddress = loaded->emailAddress;
    // Account and repository are copied before the wait, so the steps after it read nothing from a
    // view that may be gone.
    const QString accountId = accountId_;
    const auto repository = repository_;
    // The row holds only a summary, while the prefill needs the whole message, so that is fetched
    // first. The variable stands outside the try because it is used after it.
    std::optional<MessageDetail> full;
    try {
        full = co_await repository->getMessage(accountId, message.id);
    } catch (...) {
        // A failed fetch ends here with a debug entry and opens no compose surface. fromCurrent
        // takes the exception being handled, so it has to be called inside the catch block.
        qCDebug(lcSearchResults) << "Message non recupere pour la redaction :"
                                 << AppError::fromCurrent().logSummary();
        co_return;
    }
    // If the view was destroyed during the fetch, the answer is dropped and nothing opens.
    if (!self)
        co_return;
    ComposeRequest request;
    request.accountId = accountId;
    request.repository = repository;
    request.refreshBus = kit::diOrNull<MailRefreshBus>();
    request.prefill = ComposePrefill::answering(action, *full, ownAddress);
    ComposeDialogHost noDialog;
    co_await openComposeSurface(std::move(request), std::move(noDialog));
}

void SearchResultsView::showRowMenu(const QPoint &pos)
{
    // For a scroll area this position is in viewport coordinates, which is what indexAt expects
    // and why the menu is placed through the viewport at the end. A click beside the rows, or on a
    // row without a message, shows no menu.
    const QModelIndex index = rows_->indexAt(pos);
    const MessageSummary *found = index.isValid() ? model_->messageAt(index.row()) : nullptr;
    if (!found)
        return;
    // The entries run after this method has returned, when the model may hold other rows, so each
    // captures this copy and not the pointer.
    const MessageSummary message = *found;
    const AppL10n l10n = texts();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("searchRowMenu"));
    // popup returns at once, so the menu has to outlive this method; the attribute deletes it when
    // it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<SearchResultsView> self(this);
    menu->addAction(l10n.actionOpen(), this, [this, message] { openResult(message); });
    // A draft gets Open alone, which matches runAction, where drafts are refused.
    if (!message.isDraft) {
        menu->addSeparator();
        menu->addAction(l10n.actionReply(), this, [this, message] {
            kit::startDetached(composeFrom(ComposeAction::reply, message), lcSearchResults());
        });
        menu->addAction(l10n.actionReplyAll(), this, [this, message] {
            kit::startDetached(composeFrom(ComposeAction::replyAll, message), lcSearchResults());
        });
        menu->addAction(l10n.actionForward(), this, [this, message] {
            kit::startDetached(composeFrom(ComposeAction::forward, message), lcSearchResults());
        });
        menu->addSeparator();
        menu->addAction(message.isRead ? l10n.actionMarkUnread() : l10n.actionMarkRead(), this,
                        [this, message] { runAction(message, MessageRowAction::toggleRead); });
        menu->addAction(message.isFlagged ? l10n.flagClear() : l10n.actionFlag(), this,
                        [this, message] { runAction(message, MessageRowAction::toggleFlag); });
        menu->addAction(l10n.categorize(), this,
                        [this, message] { kit::startDetached(categorize(message), lcSearchResults()); });
        // The same test as for the row's actions, made when the menu opens; runAction tests once
        // more when the entry is chosen.
        if (archiveFolderId())
            menu->addAction(l10n.actionArchive(), this,
                            [this, message] { runAction(message, MessageRowAction::archive); });
        menu->addAction(l10n.actionTrash(), this,
                        [this, message] { runAction(message, MessageRowAction::trash); });
    }
    menu->popup(rows_->viewport()->mapToGlobal(pos));
}
