/*
 * Connects a shared ContactsCubit to a top bar, a sidebar and a stack of four pages (loading,
 * list, empty, error). State flows in through followState(), which fills the model, picks the page
 * and ends in refreshRibbon(), where commands are enabled according to the selection and scope.
 * User actions flow out as detached coroutines; those that touch the screen after an await hold it
 * by QPointer and check it again. Texts and colours are registered as callbacks through onTexts()
 * and onColours(), then replayed when the language or theme changes. The top bar and sidebar are
 * created without a parent, for a surrounding frame to place.
 */
#include "features/account/presentation/contacts_screen.h"

#include "core/error/app_error.h"
#include "core/error/app_error_text.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/provided.h"
#include "core/widgets/sideways_band.h"
#include "core/widgets/state_page.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/account/presentation/contact_editor_dialog.h"
#include "features/account/presentation/contacts_list_view.h"
#include "kit/dialogs/edit_until_saved.h"
#include "kit/icons.h"
#include "kit/start_detached.h"
#include "l10n/l10n.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcContactsScreen, "rezadazed.contacts.screen")

namespace {

Notice noticeOf(const QString &text)
{
    Notice n;
    n.text = text;
    return n;
}

// No frame shape is set, so what shows is the filled background of a 1 by 24 px widget, with its
// Window colour replaced.
QFrame *vDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedSize(1, 24);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, ThemeRoles::of(parent->palette()).outlineVariant);
    line->setPalette(p);
    return line;
}

// Drawn as a filled background too, but through a palette role rather than a fixed colour, so the
// line follows a palette change.
QFrame *hDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Midlight);
    return line;
}

QToolButton *tab(const QString &key, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setMinimumHeight(36);
    return button;
}

} // namespace

// The order matters: followState() writes to widgets that build() creates, so the signal is
// connected after it. The direct call then shows the state the cubit already has, since changed()
// only reports later ones, and the load starts last, when there is something to show its progress.
ContactsScreen::ContactsScreen(std::shared_ptr<ContactsCubit> cubit, Hooks hooks, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("contactsScreen"));
    build();
    connect(cubit_.get(), &kit::CubitBase::changed, this, &ContactsScreen::followState);
    new ThemeFollower(this, [this] { restyle(); });
    followState();
    kit::startDetached(cubit_->load(), lcContactsScreen());
}

// Running tasks such as the import or a delete keep their own share of the cubit, so it may
// outlive the screen; that is why it is closed explicitly here instead of being left to its
// destructor.
ContactsScreen::~ContactsScreen()
{
    cubit_->close();
    // Parts no frame took go with the screen.
    if (topBar_ && !topBar_->parent())
        delete topBar_.data();
    if (sidebar_ && !sidebar_->parent())
        delete sidebar_.data();
}

// Runs the callback at once and keeps it for readTexts(), so a widget has its text from the start
// and again after a language change. Callbacks capture raw widget pointers, so what they touch
// must exist when they are registered and stay alive as long as they can be replayed.
void ContactsScreen::onTexts(std::function<void(const AppL10n &)> apply)
{
    apply(viewTexts(this));
    texts_.append(std::move(apply));
}

// The colour counterpart of onTexts(): applied immediately with the present palette, then replayed
// by restyle().
void ContactsScreen::onColours(std::function<void(const ThemeRoles &)> apply)
{
    apply(ThemeRoles::of(palette()));
    colours_.append(std::move(apply));
}

// The refreshes come after the callbacks because tab underlines and command icons depend on state
// as well as on colours, and so are not registered through onColours().
void ContactsScreen::restyle()
{
    const ThemeRoles roles = ThemeRoles::of(palette());
    for (const auto &apply : colours_)
        apply(roles);
    refreshTabs();
    refreshRibbon();
}

// The registered callbacks reset the delete and favourite commands to their default labels.
// refreshRibbon() must therefore run after them, to put back "delete permanently" in the deleted
// scope or "remove favourite" for a favourite card.
void ContactsScreen::readTexts()
{
    // Built before the frame places it, the screen finds the window's catalogue only once
    // shown; from then on it follows the language.
    if (const L10n *l10n = provided<L10n>(this))
        connect(l10n, &L10n::changed, this, &ContactsScreen::readTexts, Qt::UniqueConnection);
    const AppL10n t = viewTexts(this);
    for (const auto &apply : texts_)
        apply(t);
    if (sidebar_)
        sidebar_->retranslate();
    refreshTabs();
    refreshRibbon();
}

// Runs on each show, not only the first; the unique connection in readTexts() keeps repeated shows
// from adding further connections.
void ContactsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    readTexts();
}

// The whole query value is percent-encoded, including the "from:" prefix, so characters with a
// meaning in a URL stay part of the search. For example "a&b" gives /mail/INBOX?q=from%3Aa%26b,
// where a bare & would end the parameter early.
QString ContactsScreen::searchLocation(const QString &address)
{
    return QStringLiteral("/mail/INBOX?q=")
           + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("from:") + address));
}

// Builds the parts in the order they need each other: the tabs and ribbon hang under topBar_, and
// the pages under stack_. The list's text callback runs as soon as it is registered, so list_ has
// to exist before it. refreshRibbon() needs list_, the sidebar and the commands, and is first
// called only after this method returns.
void ContactsScreen::build()
{
    // No parent yet: a frame is expected to adopt it, and the destructor deletes it if none did.
    // The same holds for the sidebar below.
    topBar_ = new QWidget;
    topBar_->setObjectName(QStringLiteral("contactsTopBar"));
    auto *topColumn = new QVBoxLayout(topBar_);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->setSpacing(0);
    topColumn->addWidget(buildTabs());
    ribbon_ = buildRibbon();
    topColumn->addWidget(ribbon_);
    topColumn->addWidget(hDivider(topBar_));

    sidebar_ = new ContactsSidebar(scope_, std::nullopt, [this](ContactsRailScope s) { pickScope(s); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    loading_ = new QWidget(stack_);
    auto *loadingColumn = new QVBoxLayout(loading_);
    auto *spinner = new QProgressBar(loading_);
    spinner->setObjectName(QStringLiteral("contactsLoading"));
    // An empty range turns the bar into a busy indicator, as the load reports no measurable
    // progress.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(160);
    spinner->setTextVisible(false);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(spinner, 0, Qt::AlignCenter);
    loadingColumn->addStretch(1);
    list_ = new ContactsListView(stack_);
    connect(list_, &ContactsListView::rowClicked, this, [this](const QString &id) { select(id); });
    connect(list_, &ContactsListView::actionClicked, this,
            [this](const QString &id, ContactRowAction action) { rowAction(id, int(action)); });
    onTexts([this](const AppL10n &t) { list_->rowActions()->setTexts(t); });
    empty_ = buildEmpty();
    error_ = buildError();
    stack_->addWidget(loading_);
    stack_->addWidget(list_);
    stack_->addWidget(empty_);
    stack_->addWidget(error_);
    column->addWidget(stack_);
}

QWidget *ContactsScreen::buildTabs()
{
    auto *row = new QWidget(topBar_);
    row->setObjectName(QStringLiteral("contactsTabsRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(4);
    auto *toggle = new QToolButton(row);
    toggle->setObjectName(QStringLiteral("contactsSidebarToggle"));
    toggle->setAutoRaise(true);
    onColours([toggle](const ThemeRoles &roles) {
        toggle->setIcon(kit::Icons::icon(QStringLiteral("menu"), roles.onSurface, 16));
    });
    onTexts([toggle](const AppL10n &t) {
        toggle->setToolTip(t.calendarAfficherMasquerVolet());
        toggle->setAccessibleName(t.calendarAfficherMasquerVolet());
    });
    connect(toggle, &QToolButton::clicked, this, [this] { toggleSidebar(); });
    layout->addWidget(toggle);
    homeTab_ = tab(QStringLiteral("contactsTabHome"), row);
    onTexts([this](const AppL10n &t) { homeTab_->setText(t.ribbonHome()); });
    // This tab only ever shows the ribbon. Hiding it is the collapse command's work, and since
    // that command sits inside the ribbon, this is the way back.
    connect(homeTab_, &QToolButton::clicked, this, [this] {
        ribbonVisible_ = true;
        ribbon_->setVisible(true);
        refreshTabs();
    });
    layout->addWidget(homeTab_);
    viewTab_ = tab(QStringLiteral("contactsTabDisplay"), row);
    onTexts([this](const AppL10n &t) { viewTab_->setText(t.ribbonView()); });
    // Works as a switch rather than a page: each click flips the row density, and the underline
    // stays on the Home tab.
    connect(viewTab_, &QToolButton::clicked, this, [this] {
        compact_ = !compact_;
        list_->setCompact(compact_);
        refreshTabs();
    });
    layout->addWidget(viewTab_);
    auto *help = tab(QStringLiteral("contactsTabHelp"), row);
    onTexts([help](const AppL10n &t) { help->setText(t.ribbonHelp()); });
    connect(help, &QToolButton::clicked, this, [this] {
        QPointer<ContactsScreen> self(this);
        // The coroutine lambda captures nothing and takes the screen as a parameter. Parameters
        // are copied into the coroutine frame, whereas captures would live in a temporary closure
        // that is gone once this statement ends, while the dialog is still open.
        kit::startDetached(
            [](QPointer<ContactsScreen> where) -> QCoro::Task<> {
                const AppL10n texts = viewTexts(where);
                // The builder holds its own copy of the texts and lives in the coroutine frame, so
                // it stays valid until the awaited dialog is done.
                kit::AppDialogBuilder buildDialog2 = [texts](kit::AppDialogRoute &route) {
                    QWidget *page = appDialogPage(QStringLiteral("contactsHelpDialog"), 420);
                    page->layout()->addWidget(appDialogTitle(texts.contactsHelpTitle(), page));
                    auto *body = new QLabel(texts.contactsHelpBody(), page);
                    body->setTextFormat(Qt::PlainText);
                    body->setWordWrap(true);
                    page->layout()->addWidget(body);
                    auto *close = appDialogButton(texts.readingClose(), QStringLiteral("text"), page,
                                                  QStringLiteral("contactsHelpClose"));
                    appDialogActions(page)->addWidget(close);
                    QObject::connect(close, &QPushButton::clicked, &route, [&route] { route.close(true); });
                    return page;
                };
                co_await kit::showAppDialog(where, buildDialog2);
            }(self),
            lcContactsScreen());
    });
    layout->addWidget(help);
    layout->addStretch(1);
    // Safe to call only now that both homeTab_ and viewTab_ exist, since refreshTabs() uses them
    // without a check.
    refreshTabs();
    return row;
}

// Derives the look of the tabs from ribbonVisible_ and compact_, so code that changes either one
// has to call this afterwards. The underline keeps its 3 px when transparent, which stops the tabs
// from shifting as it comes and goes.
void ContactsScreen::refreshTabs()
{
    const AppL10n t = viewTexts(this);
    const ThemeRoles roles = ThemeRoles::of(palette());
    QFont f = homeTab_->font();
    f.setWeight(QFont::DemiBold);
    homeTab_->setFont(f);
    homeTab_->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-bottom: 3px solid %1; padding: 4px 8px; }")
            .arg(ribbonVisible_ ? roles.primary.name() : QStringLiteral("transparent")));
    viewTab_->setStyleSheet(QStringLiteral("QToolButton { border: none; border-bottom: 3px solid transparent;"
                                           " padding: 4px 8px; }"));
    // Names the density a click leads to, not the present one: a compact list offers the airy one.
    viewTab_->setToolTip(compact_ ? t.contactsDensityAiry() : t.contactsDensityCompact());
}

// Creates a ribbon button and lists it in commands_, from where refreshRibbon() enables it and
// paints its icon. `text` is called again on each language change and may be a pointer to an
// AppL10n member. The button is parented to ribbon_, so that must point at the command row while
// this runs.
QToolButton *ContactsScreen::command(const QString &key, const QString &icon,
                                     std::function<QString(const AppL10n &)> text, bool needsSelection,
                                     std::function<void()> action, bool iconOnly)
{
    auto *button = new QToolButton(ribbon_);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setToolButtonStyle(iconOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(16, 16));
    // The icon is kept by name, not drawn here: refreshRibbon() draws it in the colour for enabled
    // or disabled, and may change the name first, as it does for the star.
    button->setProperty("commandIcon", icon);
    onTexts([button, text, iconOnly](const AppL10n &t) {
        button->setText(text(t));
        button->setAccessibleName(text(t));
        // An icon-only button has no visible label, so its name goes in the tooltip.
        // refreshRibbon() overwrites tooltips only on commands that need a selection, and none of
        // those is icon-only.
        if (iconOnly)
            button->setToolTip(text(t));
    });
    QFont f = button->font();
    f.setPixelSize(13);
    button->setFont(f);
    connect(button, &QToolButton::clicked, this, [action] { action(); });
    commands_.append(Command{key, button, needsSelection});
    return button;
}

// ribbon_ changes meaning along the way: while the commands are built it is the inner row that
// parents them, and at the end it becomes the scrolling band. Code that shows or hides ribbon_
// later therefore acts on the band, not on the row inside it.
QWidget *ContactsScreen::buildRibbon()
{
    ribbon_ = new QWidget(topBar_);
    // A narrow window scrolls the commands sideways; the band keeps its height at any width.
    auto *band = new SidewaysBand(ribbon_, topBar_);
    band->setObjectName(QStringLiteral("contactsRibbon"));
    band->setFixedHeight(60);
    auto *row = new QHBoxLayout(ribbon_);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);

    // New contact: a split button on the primary colour, both parts open the editor.
    auto *split = new QWidget(ribbon_);
    auto *splitRow = new QHBoxLayout(split);
    splitRow->setContentsMargins(0, 0, 0, 0);
    splitRow->setSpacing(0);
    auto *add = new QToolButton(split);
    add->setObjectName(QStringLiteral("addContactButton"));
    onTexts([add](const AppL10n &t) { add->setText(t.contactsNew()); });
    add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto *caret = new QToolButton(split);
    caret->setObjectName(QStringLiteral("addContactCaret"));
    onTexts([caret](const AppL10n &t) { caret->setAccessibleName(t.contactsNew()); });
    // The colours are written into style sheet text, which does not follow the palette, so the
    // sheets are rebuilt whenever this callback is replayed. Each half adds a second rule that
    // rounds only its outer corners, making the pair look like one button.
    onColours([add, caret](const ThemeRoles &roles) {
        add->setIcon(kit::Icons::icon(QStringLiteral("person_add_alt"), roles.onPrimary, 16));
        caret->setIcon(kit::Icons::icon(QStringLiteral("expand_more"), roles.onPrimary, 16));
        const QString splitStyle = QStringLiteral("QToolButton { background: %1; color: %2; border: none;"
                                                  " padding: 5px 8px; font-weight: 600; }")
                                       .arg(roles.primary.name(), roles.onPrimary.name());
        add->setStyleSheet(splitStyle
                           + QStringLiteral("QToolButton { border-top-left-radius: 4px;"
                                            " border-bottom-left-radius: 4px; }"));
        caret->setStyleSheet(splitStyle
                             + QStringLiteral("QToolButton { border-top-right-radius: 4px;"
                                              " border-bottom-right-radius: 4px; }"));
    });
    // Neither half goes through command(), so refreshRibbon() leaves them alone: they stay enabled
    // without a selection and keep their icons in the on-primary colour.
    for (QToolButton *part : {add, caret})
        connect(part, &QToolButton::clicked, this,
                [this] { kit::startDetached(openEditor(std::nullopt), lcContactsScreen()); });
    splitRow->addWidget(add);
    splitRow->addWidget(caret);
    row->addWidget(split);

    editCommand_ = command(QStringLiteral("ribbonEditContact"), QStringLiteral("edit"), &AppL10n::actionEdit,
                           true, [this] {
                               if (const auto c = selectedContact())
                                   kit::startDetached(openEditor(*c), lcContactsScreen());
                           });
    row->addWidget(editCommand_);
    // Takes the place of the edit command in the deleted scope; refreshRibbon() shows one of the
    // two at a time.
    restoreCommand_ = command(QStringLiteral("ribbonRestoreContact"), QStringLiteral("restore_from_trash"),
                              &AppL10n::restore, true, [this] {
                                  const auto c = selectedContact();
                                  if (!c)
                                      return;
                                  QPointer<ContactsScreen> self(this);
                                  const Contact contact = *c;
                                  // The card travels by value as a coroutine parameter, because
                                  // the selection and the list may both change before the answer
                                  // arrives. The texts are also taken before the await, so the
                                  // result can be worded even when the screen is gone.
                                  runNotice([](QPointer<ContactsScreen> screen,
                                               Contact card) -> QCoro::Task<QString> {
                                      const AppL10n texts = viewTexts(screen);
                                      const ContactsChange change = co_await screen->cubit_->restore(card.id);
                                      // The selection is dropped whether the restore succeeded or
                                      // not; only the notice tells the two apart.
                                      if (screen)
                                          screen->select(std::nullopt);
                                      co_return change.ok() ? texts.contactsRestored(card.label().oneLine())
                                                            : restoreFailureText(change, texts);
                                  }(self, contact));
                              });
    row->addWidget(restoreCommand_);
    row->addWidget(vDivider(ribbon_));
    deleteCommand_ = command(QStringLiteral("ribbonDeleteContact"), QStringLiteral("delete_outline"),
                             &AppL10n::actionDelete, true, [this] {
                                 if (!selectedId_)
                                     return;
                                 // Copied before select() clears selectedId_, which would
                                 // otherwise take the id away from the delete below.
                                 const QString id = *selectedId_;
                                 select(std::nullopt);
                                 kit::startDetached(removeContact(id), lcContactsScreen());
                             });
    row->addWidget(deleteCommand_);
    row->addWidget(vDivider(ribbon_));
    row->addWidget(command(QStringLiteral("ribbonMailContact"), QStringLiteral("mail_outline"),
                           &AppL10n::fieldEmail, true, [this] {
                               if (const auto c = selectedContact())
                                   kit::startDetached(composeTo(*c), lcContactsScreen());
                           }));
    row->addWidget(command(QStringLiteral("ribbonChatContact"), QStringLiteral("chat_bubble_outline"),
                           &AppL10n::contactsConversation, true, [this] {
                               if (const auto c = selectedContact())
                                   runNotice(contact_actions::openConversation(*c));
                           }));
    row->addWidget(command(QStringLiteral("ribbonCallContact"), QStringLiteral("call"),
                           &AppL10n::contactsCall, true, [this] {
                               if (const auto c = selectedContact())
                                   runNotice(contact_actions::call(*c, viewTexts(this)));
                           }));
    row->addWidget(command(QStringLiteral("ribbonVCardContact"), QStringLiteral("contact_page"),
                           &AppL10n::contactsShareVcard, true, [this] {
                               if (const auto c = selectedContact())
                                   notice(contact_actions::shareVCard(*c, viewTexts(this)));
                           }));
    row->addWidget(vDivider(ribbon_));
    favoriteCommand_
        = command(QStringLiteral("ribbonFavoriteContact"), QStringLiteral("star_border"),
                  &AppL10n::folderAddFavorite, true, [this] {
                      const auto c = selectedContact();
                      if (!c)
                          return;
                      QPointer<ContactsScreen> self(this);
                      runNotice([](QPointer<ContactsScreen> screen, Contact card) -> QCoro::Task<QString> {
                          const AppL10n texts = viewTexts(screen);
                          // `card` is a copy from before the change, so its flag still holds the
                          // old value during and after the await. A card with favorite true is
                          // sent false, and the message afterwards reads the same true to say
                          // "removed".
                          const ContactsChange change = co_await screen->cubit_->setFavorite(card.id,
                                                                                             !card.favorite);
                          if (!change.ok())
                              co_return change.error
                                  ? texts.contactsFavoriteFailedBecause(appErrorText(*change.error, texts))
                                  : texts.contactsFavoriteFailed();
                          co_return card.favorite ? texts.contactsFavoriteRemoved(card.label().oneLine())
                                                  : texts.contactsFavoriteAdded(card.label().oneLine());
                      }(self, *c));
                  });
    row->addWidget(favoriteCommand_);
    row->addWidget(command(QStringLiteral("ribbonCategoryContact"), QStringLiteral("sell"),
                           &AppL10n::contactsAddCategory, true, [this] {
                               if (const auto c = selectedContact())
                                   runNotice(contact_actions::categorise(this, cubit_.get(), *c));
                           }));
    row->addWidget(vDivider(ribbon_));
    // Needs no selection, but is kept in its own member so that refreshRibbon() can disable it
    // while an import runs.
    importCommand_ = command(
        QStringLiteral("ribbonImportContacts"), QStringLiteral("file_upload"),
        &AppL10n::contactsImportDialogTitle, false, [this] { importFile(); }, true);
    row->addWidget(importCommand_);
    // Turns while the cards of a chosen file are sent (one request per card).
    importProgress_ = new ProgressRing(16, 2, ribbon_);
    importProgress_->setObjectName(QStringLiteral("contactsImportProgress"));
    importProgress_->hide();
    row->addWidget(importProgress_);
    // Exports the cards loaded for the current scope, whatever is selected. While loading or after
    // an error listed() is empty, so exportAll() is then handed an empty list.
    row->addWidget(command(
        QStringLiteral("ribbonExportContacts"), QStringLiteral("file_download"), &AppL10n::contactsExportVcard,
        false, [this] { notice(contact_actions::exportAll(listed(), viewTexts(this))); }, true));
    row->addWidget(vDivider(ribbon_));
    // Hides the band that holds this very button, then lets refreshTabs() clear the Home underline
    // to match.
    row->addWidget(command(
        QStringLiteral("ribbonOverflowContacts"), QStringLiteral("expand_less"), &AppL10n::ribbonCollapse,
        false,
        [this] {
            ribbonVisible_ = false;
            ribbon_->setVisible(false);
            refreshTabs();
        },
        true));
    auto *assistant = command(
        QStringLiteral("ribbonVelboIqContacts"), QStringLiteral("auto_awesome"),
        [](const AppL10n &) { return QStringLiteral("VelboIQ"); }, false,
        [this] {
            QPointer<ContactsScreen> self(this);
            kit::startDetached(
                [](QPointer<ContactsScreen> where) -> QCoro::Task<> {
                    const AppL10n texts = viewTexts(where);
                    kit::AppDialogBuilder buildDialog = [texts](kit::AppDialogRoute &route) {
                        QWidget *page = appDialogPage(QStringLiteral("velboIqDialog"), 380);
                        page->layout()->addWidget(appDialogTitle(QStringLiteral("VelboIQ"), page));
                        auto *body = new QLabel(texts.contactsVelboIQComingSoon(), page);
                        body->setTextFormat(Qt::PlainText);
                        body->setWordWrap(true);
                        page->layout()->addWidget(body);
                        auto *close = appDialogButton(texts.readingClose(), QStringLiteral("text"), page);
                        appDialogActions(page)->addWidget(close);
                        QObject::connect(close, &QPushButton::clicked, &route,
                                         [&route] { route.close(true); });
                        return page;
                    };
                    co_await kit::showAppDialog(where, buildDialog);
                }(self),
                lcContactsScreen());
        });
    row->addSpacing(8);
    row->addWidget(assistant);
    row->addStretch(1);
    // The band around the row is what the top bar shows.
    ribbon_ = band;
    // The caller stores this same pointer in ribbon_ again, so the two assignments agree.
    return band;
}

// The label and button are made without a parent and handed to makeStatePage(), which sets them
// out on the page. The button opens the same blank editor as the ribbon's split button.
QWidget *ContactsScreen::buildEmpty()
{
    auto *text = new QLabel;
    onTexts([text](const AppL10n &t) { text->setText(t.contactsEmpty()); });
    text->setTextFormat(Qt::PlainText);
    auto *add = appDialogButton(QString(), QStringLiteral("outlined"), nullptr,
                                QStringLiteral("emptyAddContactButton"));
    add->setIcon(kit::Icons::icon(QStringLiteral("person_add_alt"), ThemeRoles::of(palette()).primary, 16));
    onTexts([add](const AppL10n &t) { add->setText(t.contactsNew()); });
    connect(add, &QPushButton::clicked, this,
            [this] { kit::startDetached(openEditor(std::nullopt), lcContactsScreen()); });
    return makeStatePage(stack_, {.key = QStringLiteral("contactsEmptyView"),
                                  .iconName = QStringLiteral("contacts"),
                                  .iconColor = ThemeRoles::of(palette()).outline,
                                  .text = text,
                                  .action = add});
}

// The message label stays empty here; followState() fills it from the kind of error just before it
// shows this page. Retry starts an ordinary load without setting refreshing_, so the loading page
// appears.
QWidget *ContactsScreen::buildError()
{
    errorText_ = new QLabel;
    errorText_->setObjectName(QStringLiteral("contactsErrorText"));
    errorText_->setTextFormat(Qt::PlainText);
    auto *retry = appDialogButton(QString(), QStringLiteral("tonal"), nullptr,
                                  QStringLiteral("contactsRetryButton"));
    onTexts([retry](const AppL10n &t) { retry->setText(t.actionRetry()); });
    connect(retry, &QPushButton::clicked, this,
            [this] { kit::startDetached(cubit_->load(), lcContactsScreen()); });
    return makeStatePage(stack_, {.key = QStringLiteral("contactsErrorView"),
                                  .iconName = QStringLiteral("error_outline"),
                                  .iconColor = ThemeRoles::of(palette()).error,
                                  .text = errorText_,
                                  .action = retry});
}

// Maps the cubit's state to one page. Runs once from the constructor and then on each change, and
// always finishes with refreshRibbon(), because a new list may have lost or regained the selected
// card.
void ContactsScreen::followState()
{
    const AppL10n t = viewTexts(this);
    const ContactsState &state = cubit_->state();
    if (std::holds_alternative<ContactsLoading>(state)) {
        // A refresh keeps the present page on screen instead of flashing the loading page over it.
        // The error page is the exception: with nothing useful to keep, it gives way to loading
        // even during a refresh.
        if (!refreshing_ || stack_->currentWidget() == error_)
            stack_->setCurrentWidget(loading_);
    } else if (const auto *error = std::get_if<ContactsError>(&state)) {
        const AppErrorKind kind = error->error.kind();
        errorText_->setText(kind == AppErrorKind::network        ? t.contactsErrorNetwork()
                            : kind == AppErrorKind::unauthorized ? t.contactsErrorSession()
                                                                 : t.contactsErrorLoad());
        stack_->setCurrentWidget(error_);
    } else if (const auto *loaded = std::get_if<ContactsLoaded>(&state)) {
        // The model is filled before the page is switched, so the list never comes up with the
        // rows of an earlier load.
        list_->contactsModel()->setContacts(loaded->contacts);
        stack_->setCurrentWidget(loaded->contacts.isEmpty() ? empty_ : static_cast<QWidget *>(list_));
    }
    // The flag covers a single load: once that ends, in cards or in an error, the next loading
    // state shows its page again unless refresh() sets the flag anew.
    if (!std::holds_alternative<ContactsLoading>(state))
        refreshing_ = false;
    sidebar_->setTitle(cubit_->accountEmail() ? std::optional(cubit_->accountEmail()->oneLine())
                                              : std::nullopt);
    refreshRibbon();
}

void ContactsScreen::refresh()
{
    // A load already under way (the first one, a change's) brings the news anyway.
    if (std::holds_alternative<ContactsLoading>(cubit_->state()))
        return;
    // Set before the load starts, because followState() reads it as soon as the loading state is
    // announced.
    refreshing_ = true;
    kit::startDetached(cubit_->load(), lcContactsScreen());
}

// Gives the loaded cards, or an empty list while loading or after an error. Callers thus need no
// check of the state, but cannot tell "no cards" from "not loaded".
QList<Contact> ContactsScreen::listed() const
{
    if (const auto *loaded = std::get_if<ContactsLoaded>(&cubit_->state()))
        return loaded->contacts;
    return {};
}

// Looks the id up in the loaded cards each time rather than keeping a card, so edits show at once.
// An id that is not listed counts as no selection, yet selectedId_ is kept: during a reload the
// commands go grey, and they come back if the card does.
std::optional<Contact> ContactsScreen::selectedContact() const
{
    if (!selectedId_)
        return std::nullopt;
    for (const Contact &c : listed())
        if (c.id == *selectedId_)
            return c;
    return std::nullopt;
}

// The one place that derives the ribbon from scope_, selectedId_, importing_ and the loaded cards;
// code that changes one of these calls it afterwards. It ends by passing the selection to the
// list, so the highlighted row and the enabled commands always refer to the same card.
void ContactsScreen::refreshRibbon()
{
    const AppL10n t = viewTexts(this);
    const ThemeRoles roles = ThemeRoles::of(palette());
    const std::optional<Contact> selected = selectedContact();
    const bool deletedScope = scope_ == ContactsRailScope::deleted;
    editCommand_->setVisible(!deletedScope);
    restoreCommand_->setVisible(deletedScope);
    deleteCommand_->setText(deletedScope ? t.deletePermanently() : t.actionDelete());
    deleteCommand_->setAccessibleName(deleteCommand_->text());
    const bool favourite = selected && selected->favorite;
    favoriteCommand_->setText(favourite ? t.folderRemoveFavorite() : t.folderAddFavorite());
    favoriteCommand_->setAccessibleName(favoriteCommand_->text());
    // Must be set before the loop below, which reads the property to draw the icon.
    favoriteCommand_->setProperty("commandIcon",
                                  favourite ? QStringLiteral("star") : QStringLiteral("star_border"));
    QColor muted = roles.onSurface;
    muted.setAlphaF(0.38);
    for (const Command &c : commands_) {
        // Two conditions have to hold: a card is selected if the command needs one, and the
        // command is not the import button during an import. So with no selection and an import
        // running, export stays enabled while edit and import are both off.
        const bool enabled = (!c.needsSelection || selected.has_value())
                             && !(importing_ && c.button == importCommand_);
        c.button->setEnabled(enabled);
        c.button->setIcon(kit::Icons::icon(c.button->property("commandIcon").toString(),
                                           enabled ? roles.onSurface : muted, 16));
        // The tooltip explains why a command is off, and is emptied once a card is selected.
        if (c.needsSelection)
            c.button->setToolTip(enabled ? QString() : t.contactsSelectPrompt());
    }
    list_->setSelectedId(selected ? std::optional(selected->id) : std::nullopt);
}

// Changes the selection, or clears it with nullopt. The list's highlight follows through
// refreshRibbon(), so callers do not set it themselves.
void ContactsScreen::select(const std::optional<QString> &id)
{
    selectedId_ = id;
    refreshRibbon();
}

// scope_ is set before select(), whose ribbon refresh reads it to choose between edit and restore.
// The selection is cleared because the card may not be in the new scope. On a narrow window the
// drawer then closes to uncover the list; hooks that were not supplied are skipped.
void ContactsScreen::pickScope(ContactsRailScope scope)
{
    scope_ = scope;
    sidebar_->setScope(scope);
    select(std::nullopt);
    kit::startDetached(cubit_->setScope(contactsScopeApiValue(scope)), lcContactsScreen());
    if (hooks_.isNarrow && hooks_.isNarrow() && hooks_.closeDrawer)
        hooks_.closeDrawer();
}

void ContactsScreen::applySidebar()
{
    // The frame shows the pane whenever it moves it between the drawer and the page: on a
    // wide window the user's choice holds.
    if (sidebar_ && !(hooks_.isNarrow && hooks_.isNarrow()))
        sidebar_->setVisible(sidebarVisible_);
}

// On a narrow window this only asks for the drawer and leaves sidebarVisible_ alone, so the choice
// made on a wide window is still there when applySidebar() next reads it.
void ContactsScreen::toggleSidebar()
{
    if (hooks_.isNarrow && hooks_.isNarrow()) {
        if (hooks_.openDrawer)
            hooks_.openDrawer();
        return;
    }
    sidebarVisible_ = !sidebarVisible_;
    sidebar_->setVisible(sidebarVisible_);
}

// For text that is ready now. An empty text, or a window without a notice area, shows nothing.
void ContactsScreen::notice(const QString &text)
{
    if (text.isEmpty())
        return;
    if (NoticeHost *host = NoticeHost::ofWindow(this))
        host->showNotice(noticeOf(text));
}

// Waits for a task and shows the text it returns; an empty text shows nothing, which lets an
// action end silently. The task is moved into the coroutine's frame as a parameter, so it lives
// until it has finished even though this method returns at once.
void ContactsScreen::runNotice(QCoro::Task<QString> action)
{
    // The notice area is taken first: the screen may be gone when the text arrives.
    QPointer<NoticeHost> host = NoticeHost::ofWindow(this);
    kit::startDetached(
        [](QPointer<NoticeHost> where, QCoro::Task<QString> task) -> QCoro::Task<> {
            const QString text = co_await std::move(task);
            if (where && !text.isEmpty())
                where->showNotice(noticeOf(text));
        }(host, std::move(action)),
        lcContactsScreen());
}

// Allows one import at a time: importing_ is set before the task starts and cleared when it ends,
// whatever its text says. The disabled button already prevents a second click, and the check here
// covers other callers.
void ContactsScreen::importFile()
{
    if (importing_) {
        notice(viewTexts(this).contactsImportRunning());
        return;
    }
    setImporting(true);
    QPointer<ContactsScreen> self(this);
    QPointer<NoticeHost> host = NoticeHost::ofWindow(this);
    // The coroutine receives a share of the cubit because importFile() is given only a raw pointer
    // to it; that share keeps the cubit alive if the screen closes halfway. The screen and the
    // notice area are weak pointers, each checked separately after the await.
    kit::startDetached(
        [](QPointer<ContactsScreen> screen, QPointer<NoticeHost> where,
           std::shared_ptr<ContactsCubit> cubit) -> QCoro::Task<> {
            // The progress shows once a file is chosen and read, while its cards are sent.
            QCoro::Task<QString> import = contact_actions::importFile(screen, cubit.get(), [screen] {
                if (screen && screen->importProgress_)
                    screen->importProgress_->show();
            });
            const QString text = co_await std::move(import);
            if (screen)
                screen->setImporting(false);
            if (where && !text.isEmpty())
                where->showNotice(noticeOf(text));
        }(self, host, cubit_),
        lcContactsScreen());
}

// Turning it on disables the import command but does not show the ring, which waits for the
// callback in importFile(). Turning it off hides the ring as well, and does no harm if it never
// appeared.
void ContactsScreen::setImporting(bool importing)
{
    importing_ = importing;
    if (!importing && importProgress_)
        importProgress_->hide();
    refreshRibbon();
}

// Acts on the card whose row button was pressed, which need not be the selected one. The card is
// copied out of the list because the tasks started here go on after this method returns; an id no
// longer listed does nothing.
void ContactsScreen::rowAction(const QString &id, int action)
{
    Contact contact;
    bool found = false;
    for (const Contact &c : listed()) {
        if (c.id == id) {
            contact = c;
            found = true;
        }
    }
    if (!found)
        return;
    switch (ContactRowAction(action)) {
    case ContactRowAction::write:
        kit::startDetached(composeTo(contact), lcContactsScreen());
        break;
    case ContactRowAction::search:
        if (hooks_.go)
            hooks_.go(searchLocation(contact.addressToWrite()));
        break;
    case ContactRowAction::remove:
        // The selection is not cleared first, as the ribbon's delete does. If this was the
        // selected card, selectedContact() stops finding it once the list is reloaded without it.
        kit::startDetached(removeContact(id), lcContactsScreen());
        break;
    }
}

// Takes the id by value, since the coroutine needs it after the caller's string may be gone. The
// local share of the cubit likewise keeps it alive across the await when the screen closes
// meanwhile.
QCoro::Task<> ContactsScreen::removeContact(QString id)
{
    // Noted before the row goes: the keys then go on from the row that takes its place (or
    // stay on the card when the delete failed), not from wherever the window sends them.
    const QWidget *focus = QApplication::focusWidget();
    const bool keysInList = focus && (focus == list_ || list_->isAncestorOf(focus));
    const int row = list_->rowOf(id);
    QPointer<ContactsScreen> self(this);
    std::shared_ptr<ContactsCubit> cubit = cubit_;
    const bool removed = co_await cubit->remove(id);
    // If the keyboard was elsewhere when the delete began, focus is left where it is.
    if (!self || !keysInList)
        co_return;
    // After deleting row 2 of five, row 2 is the former row 3; after deleting row 4, the last,
    // focusRow() falls back to row 3. On failure the row is looked up afresh, because the list may
    // have been reloaded during the await.
    self->list_->focusRow(removed ? row : self->list_->rowOf(id));
}

// Chooses the wording for a save that did not go through: a change without an error means it was
// turned away as busy, a conflict gets the fixed text about the address, and other errors are
// quoted with their cause.
QString ContactsScreen::saveFailureText(const ContactsChange &change, const AppL10n &t)
{
    if (!change.error)
        return t.contactsSaveBusy();
    // Only the server's answer that the address is taken blames the address.
    if (change.error->kind() == AppErrorKind::conflict)
        return t.contactsSaveFailed();
    return t.contactsSaveFailedBecause(appErrorText(*change.error, t));
}

QString ContactsScreen::restoreFailureText(const ContactsChange &change, const AppL10n &t)
{
    // The server refuses a restore whose address another card now holds: that refusal is the
    // one the fixed text describes; any other failure says its own cause.
    if (!change.error || change.error->kind() == AppErrorKind::conflict)
        return t.contactsRestoreFailed();
    return t.contactsRestoreFailedBecause(appErrorText(*change.error, t));
}

// Opens the editor on a card, or blank for nullopt, and returns when the editor is done. The same
// `existing` decides later whether saving updates or adds.
QCoro::Task<> ContactsScreen::openEditor(std::optional<Contact> existing)
{
    auto cubit = cubit_;
    const AppL10n t = viewTexts(this);
    // The editor stays, holding what the user typed, until the card is saved or the user gives
    // it up (Cancel, Escape, a click beside the editor); a failure is said above it.
    kit::EditorSave save = [cubit, existing, t](QVariant value) -> QCoro::Task<std::optional<QString>> {
        const Contact card = value.value<Contact>();
        // An update goes by the id of the card the editor was opened on, not by an id in the
        // edited value. A new card has none to go by, so it is added under its address.
        const ContactsChange change = existing ? co_await cubit->update(existing->id, card)
                                               : co_await cubit->add(card.addressToWrite(), card);
        if (change.ok())
            co_return std::nullopt;
        co_return saveFailureText(change, t);
    };
    QPointer<NoticeHost> host = NoticeHost::ofWindow(this);
    kit::SaveFailureSink said = [host](const QString &text) {
        if (host)
            host->showNotice(noticeOf(text));
    };
    co_await kit::showEditorUntilSaved(this, ContactEditorDialog::builder(this, existing), std::move(save),
                                       std::move(said));
}

// Does nothing without an account id or a compose hook. Both the account and the card are copies
// in the coroutine's frame, so they stay valid while the hook's task runs.
QCoro::Task<> ContactsScreen::composeTo(Contact contact)
{
    const std::optional<QString> account = cubit_->accountId();
    if (!account || !hooks_.composeTo)
        co_return;
    co_await hooks_.composeTo(*account, contact.addressToWrite());
}
