/*
 * Builds the mail ribbon's frame and keeps its buttons in step with the mailbox. Changes in
 * folders, list, open message or ancestors go through scheduleRefresh to refreshContext, which
 * derives one RibbonContext; applyContext then hands it to every bound button and emits
 * contextChanged. The tabs register buttons with bind, and runnerFor supplies what a command does
 * when pressed. Tab choice, collapsing and compose sessions take a second path: they change tab_
 * or collapsed_ and call updateTabs. Work that takes time runs as detached coroutines, so it
 * guards against the ribbon being destroyed meanwhile.
 */
#include "app/shell/ribbon/mail_ribbon.h"
#include "kit/safe_html/untrusted_text.h"

#include "app/shell/ribbon/compose_ribbon_tabs.h"
#include "features/apps/application/app_pane_controller.h"
#include "features/messages/presentation/compose/compose_launch.h"

#include "app/shell/ribbon/help_tab.h"
#include "app/shell/ribbon/home_tab.h"
#include "app/shell/ribbon/ribbon_controls.h"
#include "app/shell/ribbon/ribbon_dialogs.h"
#include "app/shell/ribbon/ribbon_texts.h"
#include "app/shell/ribbon/simplified_ribbon.h"
#include "app/shell/ribbon/view_tab.h"
#include "app/theme/mail_theme.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/provided.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/messages/application/compose_session_controller.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/data/quick_step_repository.h"
#include "features/messages/presentation/list/list_dialogs.h"
#include "features/messages/presentation/print/print_message.h"
#include "features/messages/presentation/reading/sweep_dialog.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/icons.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"
#include "l10n/l10n.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMailRibbon, "MailRibbon")

namespace ribbon {

namespace {

constexpr int kBandHeight = 86;

// Painted through a palette role, so the line follows a palette change by itself, unlike the menu
// icon, which changeEvent has to make again.
QFrame *horizontalDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Midlight);
    return line;
}

// The message acted on, fetched whole and handed to the browser as a printable page.
QCoro::Task<> printMessage(std::shared_ptr<MessageRepository> messages, RibbonContext c,
                           std::function<void()> failed)
{
    // The single message wins over the target list. value(0) yields an empty string for an empty
    // list, which the next check turns into a quiet return without calling failed.
    const QString id = c.single ? c.single->id : c.target.value(0);
    if (!messages || !c.accountId || id.isEmpty())
        co_return;
    // One flag covers both awaited steps, the fetch and the opening of the page. The handler only
    // notes the failure, and failed runs after it, outside the try block.
    bool opened = true;
    try {
        const MessageDetail message = co_await messages->getMessage(*c.accountId, id);
        co_await ouvrirPageImprimable(message);
    } catch (...) {
        opened = false;
    }
    if (!opened && failed)
        failed();
}

// The sweep dialog for the open message's sender, in the folder the list shows.
SweepRequest sweepRequest(const RibbonContext &c, std::shared_ptr<MessageRepository> messages,
                          std::function<void(const QString &)> navigate)
{
    SweepRequest request;
    request.accountId = c.listAccountId;
    request.folderId = c.listFolderId;
    // The name is looked up by id. When the folder is not among the context's folders, folderName
    // keeps its initial value and the request still carries the folder's id.
    for (const Folder &f : c.folders) {
        if (f.id == c.listFolderId) {
            request.folderName = f.name.oneLine();
            break;
        }
    }
    request.senderAddress = c.single ? c.single->fromAddress : kit::OutsideText();
    request.repository = std::move(messages);
    request.done = [] {};
    request.navigate = std::move(navigate);
    return request;
}

} // namespace

// Gathers the services from the registry. Each lookup may give null, and the rest of the ribbon
// treats a null source as a feature that is turned off (see capabilities). appPane is not assigned
// here.
MailRibbon::Sources MailRibbon::registered(FolderListCubit *folders)
{
    Sources s;
    s.folders = folders;
    s.messages = kit::diOrNull<MessageRepository>();
    s.accounts = kit::diOrNull<AccountRepository>();
    s.compose = kit::diOrNull<ComposeSessionController>();
    s.settings = kit::diOrNull<UserSettingsCubit>();
    s.quickSteps = kit::diOrNull<QuickStepRepository>();
    return s;
}

// The hooks hold the widget through a QPointer, so they may outlive it: once it is gone, confirm
// answers false, the two pickers answer nullopt, and inform and notify do nothing. toggleSidebar,
// openSettings and openCompose are not assigned here, and the ribbon tests each before calling it.
RibbonHooks MailRibbon::defaultHooks(QWidget *context, std::function<void(const QString &)> navigate,
                                     std::function<QString()> location)
{
    QPointer<QWidget> where(context);
    RibbonHooks hooks;
    hooks.navigate = std::move(navigate);
    hooks.location = std::move(location);
    // The texts are taken by value because this is a coroutine: its frame keeps its own copies
    // while the dialog is open, whereas references could dangle once the caller moves on.
    hooks.confirm = [where](QString title, QString body, QString confirmLabel) -> QCoro::Task<bool> {
        if (!where)
            co_return false;
        co_return co_await confirmDialog(where, title, body, confirmLabel);
    };
    hooks.inform = [where](QString title, QString body) {
        if (where)
            informDialog(where, QStringLiteral("ribbonInfoDialog"), title, body);
    };
    hooks.pickSnooze = [where]() -> QCoro::Task<std::optional<QDateTime>> {
        if (!where)
            co_return std::nullopt;
        co_return co_await showSnoozeDialog(where);
    };
    hooks.editCategories =
        [where](QList<kit::OutsideText> current,
                RibbonHooks::CategoriesStore save) -> QCoro::Task<std::optional<QList<kit::OutsideText>>> {
        if (!where)
            co_return std::nullopt;
        co_return co_await ::editCategories(where, current, std::move(save));
    };
    // With replace set, the notice now showing is hidden before the new one is handed over. A
    // window without a NoticeHost shows nothing.
    hooks.notify = [where](QString text, bool replace) {
        if (!where)
            return;
        NoticeHost *host = NoticeHost::ofWindow(where);
        if (!host)
            return;
        if (replace)
            host->hideCurrent();
        Notice notice;
        notice.text = text;
        host->showNotice(notice);
    };
    return hooks;
}

// The order of the body matters. actions_ must exist before refreshContext, which hands it the
// list holder, and the band, its divider and the simplified ribbon must all exist before the first
// updateTabs, which sets the visibility of each.
MailRibbon::MailRibbon(Sources sources, RibbonHooks hooks, QWidget *parent)
    : QWidget(parent), sources_(std::move(sources)), hooks_(std::move(hooks)),
      alive_(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("mailRibbonFrame"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    actions_ = std::make_unique<RibbonActions>(this, hooks_, sources_.messages, sources_.accounts);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(4, 0, 8, 0);
    strip->setSpacing(2);
    buildStrip(strip);
    column->addLayout(strip);
    column->addWidget(horizontalDivider(this));

    // The stack joins the band while still empty, and each tab is made inside it: a styled tab
    // moved to another parent would be styled all over again, with all its buttons.
    bodies_ = new QStackedWidget;
    band_ = new HorizontalBand(bodies_, this);
    band_->setObjectName(QStringLiteral("mailRibbon"));
    // Noted before the tabs read their texts, so followLanguage can later tell whether they were
    // built in another language.
    builtLanguage_ = languageCodeOf(this);
    buildBodies();
    band_->setFixedHeight(kBandHeight);
    column->addWidget(band_);
    bandDivider_ = horizontalDivider(this);
    column->addWidget(bandDivider_);
    simplified_ = new SimplifiedRibbon(this);
    simplified_->hide();
    column->addWidget(simplified_);

    if (sources_.folders)
        connect(sources_.folders, &kit::CubitBase::changed, this, &MailRibbon::scheduleRefresh);
    if (sources_.compose) {
        // Only a change of session moves the user. With lastSessionId_ at 7, further notices from
        // session 7 leave the Insert tab open, while session 8 switches to Message and expands the
        // ribbon. When the session ends, a compose tab falls back to Home, but View or Help stays
        // selected.
        connect(sources_.compose.get(), &kit::ChangeNotifier::notified, this, [this] {
            const auto active = sources_.compose->active();
            const std::optional<int> id = active ? std::optional<int>(active->id()) : std::nullopt;
            if (id && id != lastSessionId_) {
                tab_ = message;
                collapsed_ = false;
            } else if (!id && tab_ >= message) {
                tab_ = home;
            }
            lastSessionId_ = id;
            updateTabs();
        });
        // A session already active when the ribbon is built sends no notice of its own start, so
        // its tab and id are taken over here. Without the id, the next notice would look like a
        // new session and pull the user back to Message.
        if (const auto active = sources_.compose->active()) {
            tab_ = message;
            lastSessionId_ = active->id();
        }
    }
    // Forwards the change straight to the signal. Going through applyContext would lose it
    // whenever the context itself is unchanged.
    if (sources_.settings)
        connect(sources_.settings.get(), &kit::CubitBase::changed, this, &MailRibbon::contextChanged);
    kit::startDetached(loadQuickSteps(), lcMailRibbon());
    updateTabs();
    refreshContext();
}

// loadQuickSteps may still be waiting and shares the alive_ flag, so clearing it stops the
// coroutine from writing to a destroyed ribbon. The filters come off while the ribbon is still
// whole, before the base destructor takes it out of its parent and the parent receives a
// ChildRemoved event.
MailRibbon::~MailRibbon()
{
    *alive_ = false;
    for (const QPointer<QObject> &o : watched_)
        if (o)
            o->removeEventFilter(this);
}

// The order of the pages must match the tab numbers, because updateTabs uses tab_ directly as the
// stack index: Home, View and Help take 0 to 2, and the compose tabs follow from 3. Called by the
// constructor and by relabel, each time with an empty stack, since leftover pages would shift
// these indexes.
void MailRibbon::buildBodies()
{
    home_ = new HomeTab(this, bodies_);
    bodies_->addWidget(home_);
    bodies_->addWidget(new ViewTab(this, sources_.settings, bodies_));
    auto *help = new HelpTab(sources_.settings, bodies_);
    help->openSettings = hooks_.openSettings;
    help->notify = hooks_.notify;
    bodies_->addWidget(help);
    for (int kind = ComposeRibbonTab::message; kind <= ComposeRibbonTab::options; ++kind) {
        auto *tab = new ComposeRibbonTab(ComposeRibbonTab::Kind(kind), sources_.compose, bodies_);
        tab->setAppPane(sources_.appPane);
        bodies_->addWidget(tab);
    }
}

void MailRibbon::scheduleRelabel()
{
    if (relabelPending_)
        return;
    relabelPending_ = true;
    // Not while the language change is being handed down to the tabs about to be replaced, nor
    // while one of their menus runs its own loop from inside a button's press.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the popup check. scheduleRelabel returns at once while the flag is set,
        // so the retry after 100 ms would otherwise do nothing and the new language would never
        // appear.
        relabelPending_ = false;
        if (QApplication::activePopupWidget()) {
            QTimer::singleShot(100, this, &MailRibbon::scheduleRelabel);
            return;
        }
        relabel();
    });
}

void MailRibbon::followLanguage()
{
    if (languageCodeOf(this) != builtLanguage_)
        scheduleRelabel();
}

void MailRibbon::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Built before it joined the window, the ribbon may have read the system's language.
    followLanguage();
}

// Runs from the timer in scheduleRelabel, never directly from the language event. The strip is
// kept, and only its texts are set again. tab_ and collapsed_ are untouched, so the user stays on
// the same tab.
void MailRibbon::relabel()
{
    // The tabs read their texts once, as they are built: they are built again in the new
    // language, and the commands take their labels from the next context.
    builtLanguage_ = languageCodeOf(this);
    // The bindings belong to buttons about to be deleted; the new tabs bind theirs again in
    // buildBodies. Kept, the list would grow with dead entries at each language change.
    bindings_.clear();
    appliedContext_.reset();
    // removeWidget only takes the page out of the stack, so it has to be deleted as well. The next
    // page then moves up to index 0, and an empty stack returns null, which ends the loop.
    while (QWidget *page = bodies_->widget(0)) {
        bodies_->removeWidget(page);
        delete page;
    }
    buildBodies();
    auto *simplified = new SimplifiedRibbon(this);
    simplified->setVisible(collapsed_);
    // replaceWidget hands back the layout item of the old widget, and the caller owns that item,
    // hence the delete. The widget itself is not part of it and is deleted on the next line.
    delete layout()->replaceWidget(simplified_, simplified);
    delete simplified_;
    simplified_ = simplified;
    if (auto *toggle = findChild<QToolButton *>(QStringLiteral("ribbonSidebarToggle")))
        toggle->setToolTip(textsFor(this).ribbonSidebarToggle());
    updateTabs();
    refreshContext();
}

// Runs before the stack and band exist, so it must not call updateTabs. The tab buttons therefore
// start with empty labels and get their text, visibility and selection from the constructor's
// later call.
void MailRibbon::buildStrip(QHBoxLayout *row)
{
    const AppL10n texts = textsFor(this);
    auto *toggle = new QToolButton(this);
    toggle->setObjectName(QStringLiteral("ribbonSidebarToggle"));
    toggle->setAutoRaise(true);
    toggle->setIcon(kit::Icons::icon(QStringLiteral("menu"), MailTheme::current().iconColor(), 16));
    toggle->setToolTip(texts.ribbonSidebarToggle());
    connect(toggle, &QToolButton::clicked, this, [this] {
        if (hooks_.toggleSidebar)
            hooks_.toggleSidebar();
    });
    row->addWidget(toggle);

    // Labelled with the other tabs (updateTabs): the ribbon may be built before it is placed
    // under the window that holds the user's language.
    auto *file = new RibbonTabButton(texts.ribbonFile(), QStringLiteral("ribbonTabFile"), this);
    file->setToolTip(texts.ribbonFile());
    fileTab_ = file;
    connect(file, &QAbstractButton::clicked, this, &MailRibbon::openFileMenu);
    row->addWidget(file);
    // The bound is inclusive, and a button's position in tabs_ equals its tab number, which
    // updateTabs relies on. The index is captured by value, so each button keeps its own.
    for (int i = 0; i <= options; ++i) {
        auto *tab = new RibbonTabButton(QString(), QStringLiteral("ribbonTab-%1").arg(i), this);
        connect(tab, &QAbstractButton::clicked, this, [this, i] {
            // Choosing a tab always opens the ribbon out again.
            tab_ = i;
            collapsed_ = false;
            updateTabs();
        });
        tabs_ << tab;
        row->addWidget(tab);
    }
    row->addStretch(1);
}

// Turns tab_, collapsed_, the compose session and the language into what is shown. It is the one
// place that does so, and code that changes any of them must call it afterwards. It can be called
// repeatedly without harm to the state, as it only reads it.
void MailRibbon::updateTabs()
{
    const AppL10n t = textsFor(this);
    // Indexed by tab number, so a new tab needs its label at the same position here, as well as
    // its page in buildBodies.
    const QString labels[] = {t.ribbonHome(),    t.ribbonView(),      t.ribbonHelp(),
                              t.ribbonMessage(), t.ribbonTabInsert(), t.ribbonTabFormat(),
                              t.ribbonTabDraw(), t.ribbonTabOptions()};
    const bool composing = sources_.compose && sources_.compose->active();
    if (fileTab_) {
        fileTab_->setLabel(t.ribbonFile());
        fileTab_->setToolTip(t.ribbonFile());
    }
    for (int i = 0; i < tabs_.size(); ++i) {
        tabs_[i]->setLabel(labels[i]);
        // Tabs below message are shown at all times; the compose tabs only during a session.
        // Without one, Home, View and Help remain, and the other five buttons are hidden but keep
        // their places in tabs_.
        tabs_[i]->setVisible(i < message || composing);
        tabs_[i]->setSelected(i == tab_);
    }
    bodies_->setCurrentIndex(tab_);
    band_->setVisible(!collapsed_);
    bandDivider_->setVisible(!collapsed_);
    simplified_->setVisible(collapsed_);
    // Done last, once the current page and the band's visibility are settled, so that the band
    // works from the page now shown. The cast holds because the constructor creates band_ as a
    // HorizontalBand.
    static_cast<HorizontalBand *>(band_)->refresh();
}

// Out-of-range numbers are pulled to the nearest end: -1 gives Home and 20 gives Options. As with
// a click on a tab, the ribbon expands.
void MailRibbon::setTab(int tab)
{
    tab_ = std::clamp(tab, 0, int(options));
    collapsed_ = false;
    updateTabs();
}

// Leaves tab_ alone, so expanding the ribbon again brings back the tab that was open before.
void MailRibbon::setCollapsed(bool collapsed)
{
    collapsed_ = collapsed;
    updateTabs();
}

// popup returns at once and the menu deletes itself on closing, so the handlers capture only the
// ribbon. They look up the list holder and the hook when an entry is chosen, not when the menu
// opens.
void MailRibbon::openFileMenu()
{
    const AppL10n t = textsFor(this);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ribbonFileMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *refresh = menu->addAction(t.refresh());
    refresh->setObjectName(QStringLiteral("refresh"));
    QAction *settings = menu->addAction(t.navSettings());
    settings->setObjectName(QStringLiteral("settings"));
    connect(refresh, &QAction::triggered, this, [this] {
        // The shown list reloads, as a refresh of the folder would.
        if (MessageListCubit *holder = listHolder())
            kit::startDetached(holder->refresh(), lcMailRibbon());
    });
    connect(settings, &QAction::triggered, this, [this] {
        if (hooks_.openSettings)
            hooks_.openSettings(std::nullopt);
    });
    // The button is found by object name, so renaming it in buildStrip would make the menu open at
    // the mouse pointer instead of under the button.
    QWidget *anchor = findChild<QWidget *>(QStringLiteral("ribbonTabFile"));
    menu->popup(anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos());
}

// The context does not change until the next turn of the event loop, so code that calls this
// cannot rely on the new id being in context_ straight away.
void MailRibbon::setMessageId(const std::optional<QString> &messageId)
{
    if (messageId == messageId_)
        return;
    messageId_ = messageId;
    scheduleRefresh();
}

// Looked up afresh on each call, and null when no list is provided. holder_ may lag behind it
// until the next refreshContext.
MessageListCubit *MailRibbon::listHolder() const
{
    return provided<MessageListCubit>(this);
}

// Gathers a burst of changes into one refresh: ten list states in one turn of the event loop lead
// to a single derivation.
void MailRibbon::scheduleRefresh()
{
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // A direct refreshContext clears the flag, so a timer that was already running finds
        // nothing left to do.
        if (refreshPending_)
            refreshContext();
    });
}

void MailRibbon::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        followLanguage();
    // The icon is drawn in a fixed colour when it is made, so a new palette calls for a new icon.
    if (event->type() == QEvent::PaletteChange)
        if (auto *toggle = findChild<QToolButton *>(QStringLiteral("ribbonSidebarToggle")))
            toggle->setIcon(kit::Icons::icon(QStringLiteral("menu"), MailTheme::current().iconColor(), 16));
    // A new parent means a new chain of ancestors and possibly another list holder, so the filters
    // are moved first and the context is derived afterwards.
    if (event->type() == QEvent::ParentChange) {
        watchAncestors();
        scheduleRefresh();
    }
}

// Takes the filters off the former chain before walking the present one. Otherwise a move would
// leave the ribbon reacting to children of widgets it no longer lives under. The QPointers skip
// ancestors that have been destroyed.
void MailRibbon::watchAncestors()
{
    for (const QPointer<QObject> &o : watched_)
        if (o)
            o->removeEventFilter(this);
    watched_.clear();
    // The shell provides the open folder's list holder as a child of one of our ancestors,
    // and replaces it when the folder changes: a child coming or going there is the sign.
    for (QObject *o = parent(); o; o = o->parent()) {
        o->installEventFilter(this);
        watched_ << o;
    }
}

// Only asks for a refresh and leaves the event to its receiver. The delay matters: Qt may send
// ChildAdded before the child is fully constructed, so looking for a MessageListCubit right here
// could overlook it.
bool MailRibbon::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) && watched != this)
        scheduleRefresh();
    return QWidget::eventFilter(watched, event);
}

// Moves the subscriptions and actions_ to the same holder together, so commands act on the list
// the buttons describe. A null holder drops the old connections and makes none. Destruction also
// schedules a refresh, by which time the lookup finds the successor or nothing.
void MailRibbon::followHolder(MessageListCubit *holder)
{
    if (holder == holder_.data() && holderConnection_)
        return;
    QObject::disconnect(holderConnection_);
    holder_ = holder;
    actions_->setListHolder(holder);
    QObject::disconnect(holderGone_);
    if (holder) {
        holderConnection_ = connect(holder, &kit::CubitBase::changed, this, &MailRibbon::scheduleRefresh);
        holderGone_ = connect(holder, &QObject::destroyed, this, &MailRibbon::scheduleRefresh);
    }
}

// Asked again at each refresh and passed into the context, where commands can take it into
// account. Each flag says only that the hook or service exists, not that the command applies to
// the current message.
RibbonCapabilities MailRibbon::capabilities() const
{
    RibbonCapabilities can;
    can.compose = bool(hooks_.openCompose);
    can.rules = sources_.accounts != nullptr;
    can.settings = sources_.settings != nullptr;
    can.snoozeDialog = bool(hooks_.pickSnooze);
    can.categories = bool(hooks_.editCategories);
    can.printing = sources_.messages != nullptr;
    can.sweepDialog = sources_.messages != nullptr;
    return can;
}

void MailRibbon::refreshContext()
{
    // Cleared before the work starts, so a change that arrives during it can schedule another
    // refresh instead of being swallowed.
    refreshPending_ = false;
    // A ribbon given its parent in the constructor never reaches changeEvent for it, because
    // virtual calls do not get to this class while its base is being built. Its first refresh
    // installs the filters instead.
    if (watched_.isEmpty() && parent())
        watchAncestors();
    followHolder(listHolder());
    const FolderListLoaded *folders = sources_.folders ? sources_.folders->loaded() : nullptr;
    std::optional<ListHolderView> holder;
    if (holder_) {
        // get_if gives null while the list is in another state than loaded, so the context still
        // learns the account and folder without any messages.
        holder = ListHolderView{holder_->accountId(), holder_->folderId(),
                                std::get_if<MessageListLoaded>(&holder_->state())};
    }
    context_ = RibbonContext::derive(folders, holder, messageId_, capabilities());
    applyContext();
}

void MailRibbon::applyContext()
{
    // A refresh is asked for on every change near the ribbon (a page coming or going in the
    // window, each state of the list): when nothing the buttons show has changed, setting them
    // again would only repaint the whole ribbon once more.
    const QString language = languageCodeOf(this);
    // The language is compared too, because the labels can differ while the context stays equal.
    if (appliedContext_ && *appliedContext_ == context_ && appliedLanguage_ == language)
        return;
    appliedContext_ = context_;
    appliedLanguage_ = language;
    const AppL10n texts = textsFor(this);
    for (const Binding &b : std::as_const(bindings_)) {
        if (!b.button)
            continue;
        b.button->setLabel(b.command->labelIn(texts, context_));
        if (b.command->appliesTo(context_)) {
            auto run = b.run;
            // The press runs with the context that produced the label and enabled state, not with
            // whatever context_ holds by then. A button that reads as marking message A therefore
            // acts on A, even if a refresh is pending for B.
            const RibbonContext captured = context_;
            b.button->setAction([run, captured] { run(captured); });
            b.button->setDisabledReason(std::nullopt);
        } else {
            // A command that does not apply gets its reason and an empty action, so the action of
            // an earlier context cannot linger behind it.
            b.button->setDisabledReason(b.command->disabledReason(texts, context_));
            b.button->setAction({});
        }
    }
    // Emitted after all buttons are set, so listeners find the ribbon already consistent. An
    // unchanged context returns above and emits nothing.
    Q_EMIT contextChanged();
}

// Keeps the command's address, not a copy, so the command must live as long as the binding. The
// button is not set up here but in the next applyContext, and the reset makes sure that one does
// its work even when the context has not changed.
void MailRibbon::bind(RibbonButton *button, const RibbonCommand &command,
                      std::function<void(RibbonContext)> run)
{
    bindings_ << Binding{button, &command, std::move(run)};
    appliedContext_.reset();
}

// Picks the behaviour by the command's key; the context arrives later, from applyContext. The
// runners hold the ribbon through a QPointer and do nothing once it is gone. A new command needs a
// branch here, or its button falls through to the empty function at the end.
std::function<void(RibbonContext)> MailRibbon::runnerFor(const RibbonCommand &command)
{
    QPointer<MailRibbon> self(this);
    // Wraps a function that makes a coroutine: when the button is pressed, the coroutine is
    // created with the context and started without waiting for it.
    auto detached = [self](auto make) {
        return [self, make](RibbonContext c) {
            if (self)
                kit::startDetached(make(self->actions(), std::move(c)), lcMailRibbon());
        };
    };
    const QString &key = command.key;
    if (key == commands::remove().key)
        return detached([](RibbonActions &a, RibbonContext c) { return a.remove(std::move(c)); });
    if (key == commands::archive().key)
        return detached([](RibbonActions &a, RibbonContext c) { return a.archive(std::move(c)); });
    if (key == commands::junk().key)
        return detached([](RibbonActions &a, RibbonContext c) { return a.reportJunk(std::move(c)); });
    if (key == commands::block().key)
        return detached([](RibbonActions &a, RibbonContext c) { return a.block(std::move(c)); });
    if (key == commands::ignore().key)
        return detached([](RibbonActions &a, RibbonContext c) { return a.ignore(std::move(c)); });
    if (key == commands::markAllRead().key)
        return detached([](RibbonActions &a, RibbonContext c) { return a.markAllRead(std::move(c)); });
    if (key == commands::readToggle().key)
        return detached([](RibbonActions &a, RibbonContext c) { return a.toggleRead(std::move(c)); });
    if (key == commands::flag().key)
        return detached([](RibbonActions &a, RibbonContext c) { return a.flag(std::move(c)); });
    if (key == commands::pin().key)
        return detached([](RibbonActions &a, RibbonContext c) { return a.togglePin(std::move(c)); });
    if (key == commands::snooze().key)
        return detached([](RibbonActions &a, RibbonContext c) { return a.snooze(std::move(c)); });
    if (key == commands::categorize().key)
        return detached([](RibbonActions &a, RibbonContext c) { return a.categorize(std::move(c)); });
    if (key == commands::chat().key)
        return detached([](RibbonActions &a, RibbonContext c) { return a.chat(std::move(c)); });
    if (key == commands::shareChat().key)
        return [self, detached](RibbonContext c) {
            // The catalogue's chat share app opens beside the message; without it, the chat
            // app's own link.
            AppPaneController *pane = self ? self->appPane() : nullptr;
            // The app is tried only with a pane and a single message. In any other case, including
            // a catalogue without this id, the press goes on to shareToChat.
            if (pane && c.single) {
                if (const std::optional<MailApp> app = pane->byId(QStringLiteral("talk-share"))) {
                    pane->openApp(*app);
                    return;
                }
            }
            detached([](RibbonActions &a, RibbonContext c) { return a.shareToChat(std::move(c)); })(
                std::move(c));
        };
    // Meeting, rules and retention need nothing from the context and are called directly, not
    // started as coroutines.
    if (key == commands::meeting().key)
        return [self](RibbonContext) {
            if (self)
                self->actions().meeting();
        };
    if (key == commands::rules().key)
        return [self](RibbonContext) {
            if (self)
                self->actions().rules();
        };
    if (key == commands::retention().key)
        return [self](RibbonContext) {
            if (self)
                self->actions().retention();
        };
    if (key == commands::newMessage().key)
        return [self](RibbonContext c) {
            if (self && c.accountId && self->hooks_.openCompose)
                self->hooks_.openCompose(*c.accountId);
        };
    if (key == commands::print().key)
        return [self](RibbonContext c) {
            if (!self)
                return;
            // Called after the fetch, when the ribbon may be gone, so self is tested again before
            // its texts are read. The notify hook is copied in beforehand.
            const auto failed = [self, notify = self->hooks_.notify] {
                if (self && notify)
                    notify(textsFor(self).ribbonPrintFailed(), true);
            };
            kit::startDetached(printMessage(self->sources_.messages, std::move(c), failed), lcMailRibbon());
        };
    // Shared by reply, reply all and forward. The first target wins, then the open message:
    // targets m4 and m5 give m4, no target with m9 open gives m9, and neither gives no action.
    const auto respond = [self](ComposeResponse response) {
        return [self, response](RibbonContext c) {
            const std::optional<QString> id = c.target.isEmpty() ? c.openMessageId
                                                                 : std::optional<QString>(c.target.first());
            if (self && c.accountId && id)
                kit::startDetached(launchResponse(self, *c.accountId, *id, response, c.ownAddress),
                                   lcMailRibbon());
        };
    };
    if (key == commands::reply().key)
        return respond(ComposeResponse::reply);
    if (key == commands::replyAll().key)
        return respond(ComposeResponse::replyAll);
    if (key == commands::forward().key)
        return respond(ComposeResponse::forward);
    if (key == commands::sweep().key)
        return [self](RibbonContext c) {
            // The request takes its sender from the single message and its account and folder from
            // the list, so both must be there.
            if (self && c.single && c.hasListHolder)
                kit::startDetached(showSweepDialog(self, sweepRequest(c, self->sources_.messages,
                                                                      self->hooks_.navigate)),
                                   lcMailRibbon());
        };
    return [](RibbonContext) {};
}

// Connects nothing: the data of each entry tells the caller which step was chosen. The "qs:"
// prefix keeps a user's step apart from the built-in ones, so an id of "read-trash" becomes
// "qs:read-trash". With builtInOnly, the loaded steps are left out.
QMenu *MailRibbon::buildQuickStepsMenu(QWidget *parent, bool builtInOnly) const
{
    const AppL10n t = textsFor(this);
    const QColor iconColor = MailTheme::current().iconColor();
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("ribbonQuickStepsMenu"));
    QAction *archive = menu->addAction(kit::Icons::icon(QStringLiteral("archive"), iconColor),
                                       t.ribbonMarkReadArchive());
    archive->setObjectName(QStringLiteral("read-archive"));
    archive->setData(QStringLiteral("read-archive"));
    // Read once as the menu is built, so a menu kept across context changes would show an outdated
    // state.
    archive->setEnabled(context_.archiveFolderId.has_value());
    QAction *trash = menu->addAction(kit::Icons::icon(QStringLiteral("delete"), iconColor),
                                     t.ribbonMarkReadDelete());
    trash->setObjectName(QStringLiteral("read-trash"));
    trash->setData(QStringLiteral("read-trash"));
    if (!builtInOnly) {
        for (const QuickStep &step : quickSteps_) {
            QAction *entry = kit::addOutsideEntry(menu, kit::Icons::icon(QStringLiteral("bolt"), iconColor),
                                                  step.name);
            entry->setObjectName(QStringLiteral("qs:") + step.id);
            entry->setData(QStringLiteral("qs:") + step.id);
        }
    }
    return menu;
}

// Uses the context of this moment, whereas runMoveTo takes the one its caller passes and can so
// act on messages fixed earlier.
void MailRibbon::runQuickStep(const QString &value)
{
    kit::startDetached(actions_->runQuickStep(context_, value, quickSteps_), lcMailRibbon());
}

void MailRibbon::runMoveTo(RibbonContext context, const QString &folderId)
{
    kit::startDetached(actions_->moveTo(std::move(context), folderId), lcMailRibbon());
}

// Started once, by the constructor. Until it finishes, or if it fails, menus offer just the two
// built-in steps; a menu built afterwards includes the loaded ones without any refresh.
QCoro::Task<> MailRibbon::loadQuickSteps()
{
    const std::shared_ptr<QuickStepRepository> repository = sources_.quickSteps;
    if (!repository)
        co_return;
    // Copied into the coroutine's frame, like the repository, because the ribbon can be destroyed
    // during the wait. After it, no member may be touched before this flag has been read.
    const std::shared_ptr<bool> alive = alive_;
    QList<QuickStep> steps;
    try {
        steps = co_await repository->list();
    } catch (...) {
        // Only the built-in steps, then.
        co_return;
    }
    if (*alive)
        quickSteps_ = steps;
}

} // namespace ribbon
