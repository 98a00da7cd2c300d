/*
 * Draws the strip at the top of the mail window and turns what is typed, picked or pressed in it
 * into calls on the hooks it was given. A search leaves through submitSearch as a location, while
 * the query, folder and scope on show are those last given to setInputs. The suggestions panel
 * hangs on the window, not on the bar; showPanel and hidePanel open and close it and put on or
 * take off an event filter on the whole application. Work that waits on the network runs in
 * detached coroutines, which check a shared flag or a guarded pointer before they touch the bar
 * again.
 */
#include "app/shell/title_bar.h"
#include "kit/safe_html/untrusted_text.h"

#include "app/shell/ribbon/ribbon_texts.h"
#include "app/shell/ribbon/search_debouncer.h"
#include "app/shell/ribbon/search_history_store.h"
#include "app/shell/ribbon/search_location.h"
#include "app/shell/ribbon/tips_and_shortcuts.h"
#include "app/shell/shell_dialogs.h"
#include "app/shell/sign_out_check.h"
#include "app/theme/mail_theme.h"
#include "core/desktop/desktop_window_chrome.h"
#include "core/desktop/shell_chrome.h"
#include "core/hub/desktop_hand_off.h"
#include "core/hub/hub_links.h"
#include "core/widgets/provided.h"
#include "core/widgets/return_presses.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/presentation/folder_label.h"
#include "features/auth/application/session_cubit.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/domain/message_sender.h"
#include "features/messages/presentation/search/advanced_search_dialog.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/exception_text.h"
#include "kit/icons.h"
#include "kit/preferences/settings_preferences.h"
#include "kit/route_match.h"
#include "kit/safe_html/outside_text_field.h"
#include "kit/start_detached.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QToolButton>
#include <QWidgetAction>
#include <QWindow>

#include <algorithm>

Q_LOGGING_CATEGORY(lcTitleBar, "MailTitleBar")

namespace {

// One unread message in the notifications menu: its sender over its subject, each on a line
// of its own and cut with an ellipsis to the menu's width. A menu entry's text is drawn on one
// line whatever it holds, so the entry draws itself; the press and the keys stay the menu's
// (the entry takes no input), which triggers the entry's action as any other.
class NotificationEntry : public QWidget {
public:
    // Two lines of 13 and 12 px text with 2 px between them have to fit in this height; paintEvent
    // centres the pair in it.
    static constexpr int kHeight = 48;
    static constexpr int kWidth = 300;

    // The texts are held by value. The menu and its action are held through QPointer, so the paint
    // can test the menu before asking it which entry is active; the action is only compared, never
    // called.
    NotificationEntry(kit::OutsideText sender, kit::OutsideText subject, QMenu *menu, QAction *action)
        : QWidget(menu), sender_(std::move(sender)), subject_(std::move(subject)), menu_(menu),
          action_(action)
    {
        // The height is fixed but the width has only a floor, so a menu made wider by another
        // entry gives both texts more room.
        setFixedHeight(kHeight);
        setMinimumWidth(kWidth);
        // It cuts its lines on purpose.
        setProperty("elidesText", true);
        // The texts are painted rather than held by labels, so this name is what carries them to a
        // screen reader.
        setAccessibleName(sender_.oneLine(200) + QStringLiteral(", ") + subject_.oneLine(200));
        // The highlight is worked out from the menu's active action at paint time. Each entry
        // repaints on every hover, so the one just left loses its highlight as the new one gains
        // it.
        connect(menu, &QMenu::hovered, this, [this] { update(); });
    }

    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const MailTheme &theme = MailTheme::current();
        const MailColorScheme &colors = theme.colors();
        QPainter p(this);
        if (menu_ && menu_->activeAction() == action_)
            p.fillRect(rect(), colors.surfaceContainerHigh);
        constexpr int left = 16;
        constexpr int icon = 18;
        kit::Icons::icon(QStringLiteral("mail"), theme.iconColor(), icon)
            .paint(&p, QRect(left, (height() - icon) / 2, icon, icon));
        const int textLeft = left + icon + 12;
        // At the minimum width of 300 the icon runs from 16 to 34, the text starts at 46 and 16 px
        // stay free on the right, which leaves 238 px. The max keeps the room from going negative
        // on a very narrow widget.
        const int room = std::max(0, width() - textLeft - 16);
        QFont first = font();
        first.setPixelSize(13);
        first.setWeight(QFont::Medium);
        QFont second = font();
        second.setPixelSize(12);
        const QFontMetrics firstMetrics(first);
        const QFontMetrics secondMetrics(second);
        const int lines = firstMetrics.height() + 2 + secondMetrics.height();
        // Line heights of 16 and 15, for instance, make a block of 33 px, which starts at 7 in the
        // 48 px entry.
        const int top = (height() - lines) / 2;
        p.setFont(first);
        p.setPen(colors.onSurface);
        // Each text is cut with the metrics of the font it is drawn in; measured with the other
        // font, the ellipsis would come too early or too late.
        p.drawText(QRect(textLeft, top, room, firstMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   sender_.rowText(firstMetrics, room));
        p.setFont(second);
        p.setPen(colors.onSurfaceVariant);
        p.drawText(QRect(textLeft, top + firstMetrics.height() + 2, room, secondMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, subject_.rowText(secondMetrics, room));
    }

private:
    kit::OutsideText sender_;
    kit::OutsideText subject_;
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
};

// The form's query replaces the field's text and is submitted as if typed.
QCoro::Task<> runAdvancedSearch(QPointer<QLineEdit> field)
{
    // The task starts running at once, so the field is still there when its text is read for the
    // form. It may be destroyed while the dialog is open, hence the test after the wait. A dialog
    // that gives no query, or an empty one, leaves the field as it was.
    const std::optional<QString> query = co_await showAdvancedSearchDialog(field, field->text());
    if (!field || !query || query->isEmpty())
        co_return;
    field->setText(*query);
    // This runs the handler that build() connects for the Return key: it cancels a search still
    // waiting, hides the panel and submits the field's text.
    Q_EMIT field->returnPressed();
}

constexpr int kButtonSlot = 48;

// Paints the logo from the resources, or a rounded square in the theme's primary colour when the
// renderer has no valid picture.
class Logo : public QWidget {
public:
    explicit Logo(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("titleBarLogo"));
        setFixedSize(26, 26);
        renderer_.load(QStringLiteral(":/auth/logo/rezadazed.svg"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (renderer_.isValid()) {
            renderer_.render(&painter, QRectF(rect()));
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(MailTheme::current().colors().primary);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }

private:
    QSvgRenderer renderer_;
};

// A 48 px slot holding a 28 x 28 icon button.
QToolButton *commandeBarre(QWidget *parent, const QString &cle, const QString &infobulle, const QString &icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(cle);
    button->setToolTip(infobulle);
    button->setAutoRaise(true);
    button->setFixedSize(28, 28);
    button->setIconSize(QSize(16, 16));
    button->setIcon(kit::Icons::icon(icon, MailTheme::current().iconColor(), 16));
    // recolourIcons() draws again only what carries this property. The account button has none, as
    // it shows initials instead of an icon.
    button->setProperty("iconName", icon); // coloured again when the theme changes
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget *slot(QWidget *button, QWidget *parent)
{
    // Adding the button to this layout makes the box its parent. layOut() counts on that: it hides
    // button->parentWidget(), so the whole 48 px go away and no gap is left in the row.
    auto *box = new QWidget(parent);
    box->setFixedWidth(kButtonSlot);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(button, 0, Qt::AlignCenter);
    return box;
}

} // namespace

// build() has to come before followFolders(), which writes to the compose, account and scope
// buttons. alive_ is a shared flag: coroutines keep their own copy of the pointer and can still
// read it once the bar is destroyed.
MailTitleBar::MailTitleBar(std::shared_ptr<MessageRepository> repository, QPointer<FolderListCubit> folders,
                           Hooks hooks, QWidget *parent)
    : QWidget(parent), repository_(std::move(repository)), folders_(std::move(folders)),
      hooks_(std::move(hooks)), alive_(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("mailTitleBar"));
    setFixedHeight(kHeight);
    build();
    if (folders_)
        connect(folders_, &kit::CubitBase::changed, this, &MailTitleBar::followFolders);
    // Called once by hand, since the folders may have been loaded before the connection was made.
    // Without a cubit it still disables the compose button and puts "?" on the account button.
    followFolders();
    // The history store arrives once the preferences store is there; without one, no history.
    if (hooks_.preferences) {
        // Queued, so that the preferences hook runs from the event loop and not inside the
        // constructor. Until then, and for good if the hook gives nothing or throws, history_ is
        // null, so each use of it tests for that.
        QPointer<MailTitleBar> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self)
                    return;
                try {
                    if (auto prefs = self->hooks_.preferences())
                        self->history_ = std::make_unique<SearchHistoryStore>(prefs);
                } catch (...) {
                    // The search works without it: no history is offered or kept.
                    qCWarning(lcTitleBar).noquote()
                        << "Historique de recherche indisponible :" << kit::currentExceptionText();
                }
            },
            Qt::QueuedConnection);
    }
}

// The flag goes down first, so a coroutine resumed later stops before it uses the bar. The panel
// needs its own disposal: build() gives it no parent and showPanel() puts it under the window, so
// it does not go with the bar's children.
MailTitleBar::~MailTitleBar()
{
    *alive_ = false;
    qApp->removeEventFilter(this);
    if (panel_)
        panel_->deleteLater();
}

// The hooks hold a guarded pointer to the context widget and copies of go and push, and nothing of
// the bar itself. openCompose is not set here; a bar whose hooks lack it keeps its compose button
// disabled.
MailTitleBar::Hooks MailTitleBar::defaultHooks(QWidget *context, std::function<void(const QString &)> go,
                                               std::function<void(const QString &)> push)
{
    QPointer<QWidget> where(context);
    Hooks h;
    h.go = go;
    h.push = push;
    h.openSettings = [where] { showSettingsDialog(where); };
    h.addAccount = [where]() -> QCoro::Task<std::optional<QString>> {
        // The add-account dialog reports no account yet; the folder list reloads either way.
        openAddAccountDialog(where);
        // With no account id returned, addAccount() ends there and skips its own load, selection
        // and sync.
        co_return std::nullopt;
    };
    h.logout = [where, go]() -> QCoro::Task<bool> {
        // The session holder's sign-out revokes the app token, calls the server's logout with the
        // bearer, and empties the secure store and the local cache; then the login screen.
        // A page or a compose holding what was typed asks first, as its own close does; kept
        // open, it keeps the session too.
        const bool left = co_await leaveSessionBeforeSignOut(where);
        // The window may close while the question is open, and the session is looked up through
        // it. Either case gives false, on which MailTitleBar::logout() keeps the search history.
        if (!left || !where)
            co_return false;
        // The session ends before the move to the login screen. If its logout throws, neither the
        // move nor the true result happens, so the caller does not clear the history.
        SessionCubit *session = provided<SessionCubit>(where.data());
        if (session)
            co_await session->logout();
        if (go)
            go(QStringLiteral("/login"));
        co_return true;
    };
    h.searchElsewhere = [where](const QString &scope, const QString &query) {
        DesktopHandOff::start(where, HubLinks::ouvrirRecherche(scope, query));
    };
    // Makes a new preferences object at each call: the bar asks once for its history store, and
    // logout() asks again when it clears the history.
    h.preferences = []() -> std::shared_ptr<kit::Preferences> {
        return std::make_shared<kit::SettingsPreferences>();
    };
    return h;
}

void MailTitleBar::build()
{
    const AppL10n t = ribbon::textsFor(this);
    auto *row = new QHBoxLayout(this);
    // Where the application draws its own window frame, the right margin keeps the row clear of
    // the window buttons; elsewhere 8 px are enough.
    row->setContentsMargins(12, 0, isDesktopWindowChrome() ? DesktopWindowChrome::kButtonsWidth : 8, 0);
    row->setSpacing(0);
    logo_ = new Logo(this);
    logo_->setAccessibleName(t.appTitle());
    row->addWidget(logo_);

    searchArea_ = new QWidget(this);
    auto *searchRow = new QHBoxLayout(searchArea_);
    // A starting value only: each pass of layOut() sets this margin again, to 150 when the bar is
    // wide and 8 when it is narrow.
    searchRow->setContentsMargins(150, 0, 0, 0);
    searchRow->setSpacing(8);
    scope_ = new QToolButton(searchArea_);
    scope_->setObjectName(QStringLiteral("searchScopeSelector"));
    scope_->setToolTip(t.titleBarSearchScope());
    scope_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    scope_->setFixedHeight(36);
    scope_->setMaximumWidth(180);
    connect(scope_, &QToolButton::clicked, this, &MailTitleBar::openScopeMenu);
    searchRow->addWidget(scope_);

    field_ = new QLineEdit(searchArea_);
    field_->setObjectName(QStringLiteral("mailSearchField"));
    field_->setPlaceholderText(t.searchHint());
    field_->setFixedHeight(36);
    // The fields' usual 12 px padding leaves 10 px for the text in a 36 px bar: descenders went.
    field_->setStyleSheet(
        QStringLiteral("QLineEdit { padding: 0px 8px; } QLineEdit:focus { padding: 0px 7px; }"));
    field_->setMaximumWidth(kSearchMaxWidth);
    field_->setClearButtonEnabled(false);
    QAction *submit = field_->addAction(kit::Icons::icon(QStringLiteral("search"),
                                                         MailTheme::current().iconColor(), 16),
                                        QLineEdit::LeadingPosition);
    submit->setProperty("iconName", QStringLiteral("search"));
    // relabel() finds the action by this name to renew its tooltip, so a name changed here must be
    // changed there too. The same holds for the two actions below.
    submit->setObjectName(QStringLiteral("searchSubmitButton"));
    submit->setToolTip(t.searchAction());
    connect(submit, &QAction::triggered, this, [this] {
        // Cancelled first, or the search still waiting from the last keystrokes would go out after
        // this one.
        debouncer_->cancel();
        hidePanel();
        submitSearch(kit::textToSave(field_));
    });
    QAction *help = field_->addAction(kit::Icons::icon(QStringLiteral("help_outline"),
                                                       MailTheme::current().iconColor(), 16),
                                      QLineEdit::TrailingPosition);
    help->setProperty("iconName", QStringLiteral("help_outline"));
    help->setObjectName(QStringLiteral("searchOperatorsHelp"));
    help->setToolTip(t.titleBarSearchOperators());
    connect(help, &QAction::triggered, this, [this] { ribbon::showSearchOperators(this); });
    QAction *advanced = field_->addAction(kit::Icons::icon(QStringLiteral("tune"),
                                                           MailTheme::current().iconColor(), 16),
                                          QLineEdit::TrailingPosition);
    advanced->setProperty("iconName", QStringLiteral("tune"));
    advanced->setObjectName(QStringLiteral("advancedSearchButton"));
    advanced->setToolTip(t.advancedSearchTitle());
    connect(advanced, &QAction::triggered, this, [this] {
        hidePanel();
        kit::startDetached(runAdvancedSearch(field_), lcTitleBar());
    });
    // This filter stays on the field at all times, while showPanel() adds one on the application
    // as long as the panel is open. With both in place an event for the field can reach
    // eventFilter() twice, so what it does there must bear repeating.
    field_->installEventFilter(this);
    // textEdited comes from typing and not from setText, so a history entry or an advanced query
    // put into the field does not start the debouncer.
    connect(field_, &QLineEdit::textEdited, this, &MailTitleBar::textEdited);
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        debouncer_->cancel();
        hidePanel();
        submitSearch(kit::textToSave(field_));
    });
    searchRow->addWidget(field_, 1);
    searchRow->addStretch(0);
    row->addWidget(searchArea_, 1);
    row->addStretch(0);
    row->addSpacing(8);

    QPointer<MailTitleBar> self(this);
    // A search that comes from a pause in typing goes straight to submitSearch() and leaves the
    // panel open, unlike Return and the search icon.
    debouncer_ = new SearchDebouncer(
        [self](const QString &text) {
            if (self)
                self->submitSearch(text);
        },
        hooks_.clock, this);

    compose_ = commandeBarre(this, QStringLiteral("headerComposeNoteButton"), t.composeNew(),
                             QStringLiteral("edit"));
    connect(compose_, &QToolButton::clicked, this, [this] {
        // The account is looked up at the press and not kept from an earlier one, because the
        // loaded state may have changed in between.
        const FolderListLoaded *loaded = folders_ ? folders_->loaded() : nullptr;
        if (loaded && loaded->accountId && hooks_.openCompose)
            hooks_.openCompose(*loaded->accountId);
    });
    notifications_ = commandeBarre(this, QStringLiteral("headerNotificationsButton"),
                                   t.titleBarNotifications(), QStringLiteral("notifications"));
    connect(notifications_, &QToolButton::clicked, this,
            [this] { kit::startDetached(openNotifications(), lcTitleBar()); });
    settings_ = commandeBarre(this, QStringLiteral("headerSettingsButton"), t.settingsTitle(),
                              QStringLiteral("settings"));
    connect(settings_, &QToolButton::clicked, this, [this] {
        if (hooks_.openSettings)
            hooks_.openSettings();
    });
    account_ = new QToolButton(this);
    account_->setObjectName(QStringLiteral("accountMenuButton"));
    account_->setToolTip(t.accountTooltip());
    account_->setAutoRaise(true);
    account_->setFixedSize(28, 28);
    QFont initials = account_->font();
    initials.setPixelSize(12);
    initials.setWeight(QFont::DemiBold);
    account_->setFont(initials);
    connect(account_, &QToolButton::clicked, this, [this] {
        QMenu *menu = buildAccountMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        connect(menu, &QMenu::triggered, this, [this](QAction *entry) {
            if (entry->data().isValid())
                chooseAccountEntry(entry->data().toString());
        });
        // The button is 28 px wide, so the menu starts 212 px to the left of it: a menu 240 px
        // wide would end level with the button's right edge. It opens 8 px below.
        menu->popup(account_->mapToGlobal(QPoint(account_->width() - 240, account_->height() + 8)));
    });
    // Narrow strips lay the field out only on demand: this button asks for it.
    searchOpen_ = commandeBarre(this, QStringLiteral("headerSearchButton"), t.searchAction(),
                                QStringLiteral("search"));
    connect(searchOpen_, &QToolButton::clicked, this, &MailTitleBar::openNarrowSearch);
    // Reached by Tab or F6, each answers Return as well as Space.
    for (QToolButton *button : {scope_, compose_, notifications_, settings_, account_, searchOpen_})
        pressOnReturn(button);
    row->addWidget(slot(searchOpen_, this));
    row->addWidget(slot(compose_, this));
    row->addWidget(slot(notifications_, this));
    row->addWidget(slot(settings_, this));
    row->addWidget(slot(account_, this));

    // The panel sits under the window and is deleted later than the bar, so each callback checks
    // that the bar is still there before it does anything.
    SearchSuggestionsPanel::Callbacks callbacks;
    callbacks.pickHistory = [self](const QString &entry) {
        if (!self)
            return;
        self->debouncer_->cancel();
        self->field_->setText(entry);
        self->hidePanel();
        self->submitSearch(entry);
    };
    callbacks.removeHistory = [self](const QString &entry) {
        if (self && self->history_)
            kit::startDetached(self->history_->remove(entry), lcTitleBar());
    };
    callbacks.pickContact = [self](const ContactSuggestion &contact) {
        if (!self)
            return;
        self->debouncer_->cancel();
        // The search goes for the address as written; the field shows it on one line.
        kit::showStoredText(self->field_, contact.search);
        self->hidePanel();
        self->submitSearch(kit::textToSave(self->field_));
    };
    callbacks.searchElsewhere = [self](const QString &scope, const QString &query) {
        if (self && self->hooks_.searchElsewhere)
            self->hooks_.searchElsewhere(scope, query);
    };
    callbacks.openContacts = [self] {
        if (self && self->hooks_.go)
            self->hooks_.go(QStringLiteral("/contacts"));
    };
    // Has to exist before the layOut() call below, which may ask whether the panel is open.
    panel_ = new SearchSuggestionsPanel(callbacks);
    panel_->hide();
    updateScopeButton();
    layOut();
}

void MailTitleBar::setInputs(const Inputs &inputs)
{
    // The new inputs are stored before anything else runs, because hasQuery() and
    // updateScopeButton() read them from inputs_. The old copy serves the two comparisons below.
    const Inputs previous = inputs_;
    inputs_ = inputs;
    // Follows the route only when it carries another query than before, and only when that
    // differs from the field's trimmed text: a space being typed is never eaten. A query made
    // elsewhere (a search for a sender, as the server wrote the address) shows on one line
    // without bidi controls, and is searched for as it is while the person leaves it.
    if (inputs_.query != previous.query) {
        // A query that has gone counts as empty text, so leaving a search empties the field. With
        // "invoice " typed and "invoice" coming back from the route, the two are equal once
        // trimmed and the field keeps its space.
        const QString wanted = inputs_.query.value_or(QString());
        if (wanted != kit::textToSave(field_).trimmed())
            kit::showStoredText(field_, kit::OutsideText(wanted));
    }
    updateScopeButton();
    layOut();
    // Asks for closing only when a query was there before and is gone now; a field opened by hand
    // and still empty is not closed by some other change of the inputs.
    if (previous.query && !hasQuery())
        closeNarrowSearchIfIdle();
}

bool MailTitleBar::hasQuery() const
{
    return inputs_.query && !inputs_.query->isEmpty();
}

// On a narrow bar a query shows the field even if nobody opened it. wide_ is as fresh as the last
// layOut(), which sets it before asking here.
bool MailTitleBar::isSearchShown() const
{
    return wide_ || narrowSearchOpen_ || hasQuery();
}

void MailTitleBar::openNarrowSearch()
{
    // The layout has to run before the panel is shown: placePanel() hides the panel again when the
    // field is not visible.
    narrowSearchOpen_ = true;
    layOut();
    field_->setFocus(Qt::OtherFocusReason);
    // The person asked for the search with that press: its suggestions come with it.
    showPanel();
}

// Folds the narrow field back into its button when nothing holds it open. Focus, an open panel,
// typed words or a query each keep it; spaces alone do not count as words.
void MailTitleBar::closeNarrowSearchIfIdle()
{
    if (wide_ || !narrowSearchOpen_ || field_->hasFocus() || panel_->isVisible()
        || !field_->text().trimmed().isEmpty() || hasQuery())
        return;
    narrowSearchOpen_ = false;
    layOut();
}

// A missing and an empty folder both count as the inbox, so the locations built from this name a
// folder in either case.
QString MailTitleBar::folderType() const
{
    return inputs_.folder && !inputs_.folder->isEmpty() ? *inputs_.folder : QStringLiteral("INBOX");
}

// The one way out for searches, whether they come from Return, the search icon, the debouncer or a
// picked suggestion. Blank text goes back to the plain folder, without query or scope, and is not
// recorded. The history is written in the background, so the move to the results does not wait for
// it.
void MailTitleBar::submitSearch(const QString &raw)
{
    const QString query = raw.trimmed();
    if (query.isEmpty()) {
        if (hooks_.go)
            hooks_.go(search::mailLocation(folderType()));
        return;
    }
    if (history_)
        kit::startDetached(history_->record(query), lcTitleBar());
    // A new query keeps the scope that is shown.
    if (hooks_.go)
        hooks_.go(search::mailLocation(folderType(), query, inputs_.scope));
}

void MailTitleBar::clearSearch()
{
    // Clearing from code does not emit textEdited, so no delayed search starts from the empty
    // text.
    field_->clear();
    if (hooks_.go)
        hooks_.go(search::mailLocation(folderType()));
}

void MailTitleBar::changeScope(const std::optional<QString> &scope)
{
    // A scope applies to a search, so without one nothing happens. The query is taken from the
    // route and not from the field: words typed but not yet searched do not go out with a change
    // of scope. No value means all folders.
    if (!inputs_.query || inputs_.query->isEmpty())
        return;
    if (hooks_.go)
        hooks_.go(search::mailLocation(folderType(), inputs_.query, scope));
}

// An open panel is filtered again at each keystroke. A closed one opens again on typing, provided
// the field has the focus.
void MailTitleBar::textEdited(const QString &text)
{
    debouncer_->textChanged(text);
    if (panel_->isVisible())
        refreshPanel();
    else if (field_->hasFocus())
        showPanel();
}

void MailTitleBar::updateScopeButton()
{
    const bool hasQuery = inputs_.query && !inputs_.query->isEmpty();
    scope_->setVisible(hasQuery && isSearchShown());
    // The hint is set again here too: the bar may be built before it is placed under the window
    // that holds the user's language.
    field_->setPlaceholderText(ribbon::textsFor(this).searchHint());
    const QFontMetrics metrics(scope_->font());
    QString name = kit::elidedRowText(metrics, ribbon::textsFor(this).titleBarAllFolders(), 140);
    // A scope whose folder is not in the loaded list leaves the "all folders" name, and
    // openScopeMenu() ticks that entry by the same rule. followFolders() comes back here when the
    // list changes. The name is cut at 140 px, which leaves room for the arrow within the button's
    // 180 px maximum.
    if (const FolderListLoaded *loaded = folders_ ? folders_->loaded() : nullptr)
        for (const Folder &f : loaded->folders)
            if (inputs_.scope && f.id == *inputs_.scope)
                name = f.name.rowText(metrics, 140);
    scope_->setText(name + QStringLiteral(" ▾"));
}

void MailTitleBar::openScopeMenu()
{
    const AppL10n t = ribbon::textsFor(this);
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("searchScopeMenu"));
    QList<Folder> folders;
    if (const FolderListLoaded *loaded = folders_ ? folders_->loaded() : nullptr)
        folders = loaded->folders;
    bool matched = false;
    for (const Folder &f : folders)
        matched = matched || (inputs_.scope && f.id == *inputs_.scope);
    QAction *all = menu->addAction(t.titleBarAllFolders());
    all->setObjectName(QStringLiteral("searchScope-ALL"));
    all->setCheckable(true);
    all->setChecked(!matched);
    all->setData(QStringLiteral("ALL"));
    for (const Folder &f : folders) {
        QAction *entry = kit::addOutsideEntry(menu, f.name);
        entry->setObjectName(QStringLiteral("searchScope-") + f.id);
        entry->setCheckable(true);
        entry->setChecked(inputs_.scope && f.id == *inputs_.scope);
        entry->setData(f.id);
    }
    // "ALL" is how the first entry says no scope; it is turned back into an absent value here,
    // since changeScope() takes any text as a folder id.
    connect(menu, &QMenu::triggered, this, [this](QAction *entry) {
        const QString value = entry->data().toString();
        changeScope(value == QLatin1String("ALL") ? std::nullopt : std::optional<QString>(value));
    });
    menu->popup(scope_->mapToGlobal(QPoint(0, scope_->height())));
}

void MailTitleBar::followFolders()
{
    const FolderListLoaded *loaded = folders_ ? folders_->loaded() : nullptr;
    compose_->setEnabled(loaded && loaded->accountId && hooks_.openCompose);
    account_->setText(accountInitials(loaded ? loaded->emailAddress : std::nullopt));
    updateScopeButton();
}

QString MailTitleBar::accountInitials(const std::optional<kit::OutsideText> &emailAddress)
{
    // Only the part before the @ counts. "sales.team" gives ST from its first two pieces, "info"
    // has a single piece and gives IN, and an absent or blank address gives "?".
    QString local = emailAddress ? emailAddress->oneLine().section(QLatin1Char('@'), 0, 0) : QString();
    local = local.trimmed();
    if (local.isEmpty())
        return QStringLiteral("?");
    static const QRegularExpression separators(QStringLiteral("[._\\-+]"));
    const QStringList parts = local.split(separators, Qt::SkipEmptyParts);
    if (parts.size() >= 2)
        return (parts[0].left(1) + parts[1].left(1)).toUpper();
    return local.left(2).toUpper();
}

QMenu *MailTitleBar::buildAccountMenu(QWidget *parent)
{
    const AppL10n t = ribbon::textsFor(this);
    const QColor iconColor = MailTheme::current().iconColor();
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("accountMenu"));
    const FolderListLoaded *loaded = folders_ ? folders_->loaded() : nullptr;
    if (loaded && loaded->emailAddress) {
        QAction *address = kit::addOutsideEntry(menu, *loaded->emailAddress);
        address->setEnabled(false);
    }
    // value travels in the action's data to chooseAccountEntry(), so a new entry needs a branch
    // there as well; key becomes the object name.
    struct Entry {
        const char *value, *key, *icon;
        QString label;
    };
    const Entry entries[] = {
        {"addAccount", "accountMenuAddAccount", "person_add", t.accountAddTitle()},
        {"contacts", "accountMenuContacts", "contacts", t.accountMenuAddressBook()},
        {"rules", "accountMenuRules", "rule", t.accountMenuRules()},
        {"settings", "accountMenuSettings", "settings", t.settingsTitle()},
        {"logout", "accountMenuLogout", "logout", t.accountMenuLogout()},
    };
    for (const Entry &e : entries) {
        QAction *a = menu->addAction(kit::Icons::icon(QString::fromLatin1(e.icon), iconColor), e.label);
        a->setObjectName(QString::fromLatin1(e.key));
        a->setData(QString::fromLatin1(e.value));
    }
    return menu;
}

// A value with no branch, or one whose hook is not set, does nothing. The contacts and rules pages
// are pushed, whereas the panel's own contacts link uses go.
void MailTitleBar::chooseAccountEntry(const QString &value)
{
    if (value == QLatin1String("addAccount"))
        kit::startDetached(addAccount(), lcTitleBar());
    else if (value == QLatin1String("contacts") && hooks_.push)
        hooks_.push(QStringLiteral("/contacts"));
    else if (value == QLatin1String("rules") && hooks_.push)
        hooks_.push(QStringLiteral("/rules"));
    else if (value == QLatin1String("settings") && hooks_.openSettings)
        hooks_.openSettings();
    else if (value == QLatin1String("logout"))
        kit::startDetached(logout(), lcTitleBar());
}

QCoro::Task<> MailTitleBar::addAccount()
{
    // Held as a local guarded pointer because the bar, and its folders_ member with it, may be
    // gone after the wait. From there on only this copy is used, and it is tested again after each
    // further wait.
    QPointer<FolderListCubit> folders = folders_;
    if (!hooks_.addAccount)
        co_return;
    const std::optional<QString> added = co_await hooks_.addAccount();
    if (!added || !folders)
        co_return;
    co_await folders->load();
    if (!folders)
        co_return;
    folders->selectAccount(*added);
    // The cubit goes in as a parameter and not as a capture. Captures live in the lambda object, a
    // temporary that ends with this statement, while parameters are copied into the coroutine and
    // last through its waits.
    kit::startDetached(
        [](QPointer<FolderListCubit> f) -> QCoro::Task<> {
            if (f)
                co_await f->syncSelectedAccount();
        }(folders),
        lcTitleBar());
}

QCoro::Task<> MailTitleBar::logout()
{
    // The hook holds the router; this view goes away with the mail shell meanwhile.
    auto hook = hooks_.logout;
    // Copied before the wait, like the hook, because hooks_ may go with the bar and the clearing
    // must still run. The hook's copy also has to last until it has finished: a coroutine lambda
    // keeps reading its captures from the function object.
    auto preferences = hooks_.preferences;
    if (hook && !co_await hook())
        co_return;
    // The history lives on the device, and the next person to sign in here must not be offered
    // this one's searches. A refused sign-out (the hook throws) or one called off keeps them.
    if (preferences) {
        // Clears through a store of its own, since history_ belongs to the bar, which may no
        // longer exist here.
        if (auto store = preferences())
            SearchHistoryStore(store).clear();
    }
}

// Builds suggestions from the senders of up to 30 inbox messages, not from an address book. With
// no folders loaded, no inbox, no account or no repository, and also when the request fails, the
// list is simply empty.
QCoro::Task<QList<ContactSuggestion>> MailTitleBar::loadContactSuggestions()
{
    const FolderListLoaded *loaded = folders_ ? folders_->loaded() : nullptr;
    const std::optional<Folder> inbox = loaded ? loaded->folderByType(QStringLiteral("INBOX")) : std::nullopt;
    if (!loaded || !inbox || !loaded->accountId || !repository_)
        co_return QList<ContactSuggestion>{};
    // Taken as copies because loaded is a bare pointer into the cubit's state, which may be
    // replaced during the wait.
    const QString accountId = *loaded->accountId;
    const QString inboxId = inbox->id;
    const std::shared_ptr<MessageRepository> repository = repository_;
    QList<ContactSuggestion> out;
    try {
        const MessageListQuery newest;
        const MessagePage page = co_await repository->listFolderMessages(accountId, inboxId, 30, newest);
        for (const SenderToSearch &sender : sendersToSearch(page.items))
            out << ContactSuggestion{sender.address.oneLine(), sender.name.oneLine(), sender.search()};
    } catch (...) {
        co_return QList<ContactSuggestion>{};
    }
    co_return out;
}

// An empty list means either that nothing is unread or that the request could not be made or
// failed; openNotifications() shows the same "no notification" entry for both.
QCoro::Task<QList<MessageSummary>> MailTitleBar::unreadForNotifications()
{
    const FolderListLoaded *loaded = folders_ ? folders_->loaded() : nullptr;
    const std::optional<Folder> inbox = loaded ? loaded->folderByType(QStringLiteral("INBOX")) : std::nullopt;
    if (!loaded || !inbox || !loaded->accountId || !repository_)
        co_return QList<MessageSummary>{};
    MessageListQuery query;
    query.unreadOnly = true;
    const std::shared_ptr<MessageRepository> repository = repository_;
    try {
        const MessagePage page = co_await repository->listFolderMessages(*loaded->accountId, inbox->id, 5,
                                                                         query);
        // Holds the menu to five entries even if the page came back with more than was asked for.
        co_return page.items.mid(0, 5);
    } catch (...) {
        co_return QList<MessageSummary>{};
    }
}

QCoro::Task<> MailTitleBar::openNotifications()
{
    // The pointer is copied into the coroutine before the wait; reading alive_ afterwards would
    // touch a bar that may already be destroyed.
    const std::shared_ptr<bool> alive = alive_;
    const QList<MessageSummary> messages = co_await unreadForNotifications();
    if (!*alive)
        co_return;
    const AppL10n t = ribbon::textsFor(this);
    const QColor iconColor = MailTheme::current().iconColor();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("notificationsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (messages.isEmpty()) {
        QAction *none = menu->addAction(kit::Icons::icon(QStringLiteral("notifications_off"), iconColor),
                                        t.titleBarNoNotification());
        none->setEnabled(false);
    }
    const QFontMetrics fm(menu->font());
    for (const MessageSummary &m : messages) {
        // An absent or empty sender name falls back to the address, so the upper line is not left
        // blank when only the address is known.
        const kit::OutsideText &sender = m.fromName && !m.fromName->isEmpty() ? *m.fromName : m.fromAddress;
        // The sender over the subject, each one line of its own, drawn by the entry's widget;
        // the action's text says the same for what reads the menu.
        auto *row = new QWidgetAction(menu);
        row->setText(sender.menuEntry(fm, 260, Qt::ElideRight) + QLatin1Char('\n')
                     + m.subject.menuEntry(fm, 260, Qt::ElideRight));
        row->setDefaultWidget(new NotificationEntry(sender, m.subject, menu, row));
        menu->addAction(row);
        // The id is what the triggered handler below turns into the message's location; the "no
        // notification" entry carries no data and so leads nowhere.
        row->setData(m.id);
        row->setObjectName(QStringLiteral("notification-") + m.id);
    }
    connect(menu, &QMenu::triggered, this, [this](QAction *entry) {
        if (entry->data().isValid() && hooks_.go)
            hooks_.go(QStringLiteral("/mail/INBOX/") + kit::encodeLocationSegment(entry->data().toString()));
    });
    // With the button's left edge at 1000, a 300 px entry runs from 740 to 1040. The menu opens 40
    // px below the top of the 28 px button, which leaves a gap of 12.
    const QPoint p = notifications_->mapToGlobal(QPoint(0, 0));
    menu->popup(QPoint(p.x() - 260, p.y() + 40));
}

void MailTitleBar::showPanel()
{
    // Nothing behind an open dialog opens over it.
    if (kit::AppDialogRoute::active(window()))
        return;
    if (!panel_->isVisible()) {
        QWidget *host = window();
        // The bar may have been built before it joined its window, so the parent is checked at
        // each opening. setParent() hides a widget, so this has to come before refreshPanel()
        // shows it.
        if (panel_->parentWidget() != host)
            panel_->setParent(host);
        refreshPanel();
        placePanel();
        panel_->raise();
        // Presses land on whatever widget is under them, never on the window itself: only an
        // application-wide look sees a press on the list, the ribbon or a dialog.
        qApp->installEventFilter(this);
    }
    if (!contactsLoaded_) {
        // Once per field, even when it fails.
        contactsLoaded_ = true;
        const std::shared_ptr<bool> alive = alive_;
        // The panel opens at once with the history, and the contacts are added when they arrive if
        // it is still open. The bar and the flag are parameters for the reason given in
        // addAccount(), and the flag is tested before the bar is used again.
        kit::startDetached(
            [](MailTitleBar *self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
                const QList<ContactSuggestion> contacts = co_await self->loadContactSuggestions();
                if (!*alive)
                    co_return;
                self->contacts_ = contacts;
                if (self->panel_->isVisible())
                    self->refreshPanel();
            }(this, alive),
            lcTitleBar());
    }
}

// Filters the history and the contacts by the trimmed text and shows the result. The history is
// read from its store at each call, so an entry recorded or removed since shows up at the next
// refresh. Without a store the history part is empty.
void MailTitleBar::refreshPanel()
{
    const QString text = field_->text().trimmed();
    const QStringList history = history_ ? SearchSuggestionsPanel::filterHistory(history_->load(), text)
                                         : QStringList{};
    panel_->show(text, history, SearchSuggestionsPanel::filterContacts(contacts_, text));
    placePanel();
}

void MailTitleBar::placePanel()
{
    if (!panel_->parentWidget() || !field_->isVisible()) {
        panel_->hide();
        return;
    }
    // mapTo() needs an ancestor of the field, which the panel's parent is once showPanel() has put
    // it under the window. For the 36 px field the panel's top lies 40 px below the field's top, a
    // gap of 4.
    const QPoint at = field_->mapTo(panel_->parentWidget(), QPoint(0, field_->height() + 4));
    panel_->move(at);
    panel_->raise();
}

// Takes the application-wide filter off with the panel, so that events elsewhere no longer pass
// through the bar. The field's own filter is installed separately and stays.
void MailTitleBar::hidePanel()
{
    panel_->hide();
    qApp->removeEventFilter(this);
}

// A spontaneous hide comes from the window system, as when the window is minimised; the panel is
// then left as it is.
void MailTitleBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The panel lives on the window, not in the bar: a bar kept hidden behind another module
    // must not leave it open over that module.
    if (!event->spontaneous() && panel_ && panel_->isVisible())
        hidePanel();
}

bool MailTitleBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field_) {
        // The suggestions open on a press in the field or on typing, never because the field
        // got the focus: the focus chain hands it the focus when a focused button hides (a
        // module's Retry), and a panel opened then draws over whatever the person looks at.
        if (event->type() == QEvent::MouseButtonPress)
            showPanel();
        else if (event->type() == QEvent::KeyPress
                 && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // The waiting search is dropped before the field is cleared, or it would bring the
            // query back a moment later. One press does it all: it closes the panel, empties the
            // field and returns to the plain folder.
            debouncer_->cancel();
            hidePanel();
            clearSearch();
            if (!wide_ && narrowSearchOpen_) {
                // The field goes away; the focus waits on the button that brings it back.
                narrowSearchOpen_ = false;
                layOut();
                searchOpen_->setFocus(Qt::OtherFocusReason);
            }
            // The key is spent here, so neither the field nor a widget above it acts on the same
            // Escape.
            return true;
        } else if (event->type() == QEvent::FocusOut && !wide_) {
            // After the press that took the focus has run: a press in the panel keeps it open.
            QMetaObject::invokeMethod(this, &MailTitleBar::closeNarrowSearchIfIdle, Qt::QueuedConnection);
        }
    } else if (panel_->isVisible() && watched->isWidgetType()) {
        // While the panel is open the watched widget can be any in the application, each with its
        // own coordinates, so the press is compared by its global position. It is not spent: it
        // closes the panel and still acts where it landed.
        if (event->type() == QEvent::MouseButtonPress) {
            // A press outside the field and the panel closes the panel.
            const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            const bool inField = field_->rect().contains(field_->mapFromGlobal(global));
            const bool inPanel = panel_->rect().contains(panel_->mapFromGlobal(global));
            if (!inField && !inPanel)
                hidePanel();
        } else if (event->type() == QEvent::KeyPress
                   && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
                   && static_cast<QWidget *>(watched)->window() == window()) {
            // Escape with the focus elsewhere (a panel row) closes the panel and is spent.
            hidePanel();
            // The window test above limits this to the bar's own window; an Escape pressed in a
            // dialog or a menu goes on to that one.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MailTitleBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        relabel();
    if (event->type() == QEvent::PaletteChange)
        recolourIcons();
}

void MailTitleBar::recolourIcons()
{
    // The icons are drawn in one colour: a switch between light and dark draws them again.
    const QColor colour = MailTheme::current().iconColor();
    // The search goes down through all levels, which it must, as the buttons sit inside their slot
    // boxes and not directly in the bar.
    for (QToolButton *button : findChildren<QToolButton *>())
        if (const QString name = button->property("iconName").toString(); !name.isEmpty())
            button->setIcon(kit::Icons::icon(name, colour, 16));
    for (QAction *action : field_->actions())
        if (const QString name = action->property("iconName").toString(); !name.isEmpty())
            action->setIcon(kit::Icons::icon(name, colour, 16));
}

void MailTitleBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Built before it joined the window, the bar may have read the system's language.
    relabel();
}

// Texts that build() took in one language follow a change only if they are set again here; the
// field's hint and the scope's name are renewed through updateScopeButton().
void MailTitleBar::relabel()
{
    const AppL10n t = ribbon::textsFor(this);
    logo_->setAccessibleName(t.appTitle());
    scope_->setToolTip(t.titleBarSearchScope());
    const std::pair<const char *, QString> actions[] = {{"searchSubmitButton", t.searchAction()},
                                                        {"searchOperatorsHelp", t.titleBarSearchOperators()},
                                                        {"advancedSearchButton", t.advancedSearchTitle()}};
    for (const auto &[key, tip] : actions)
        if (auto *action = field_->findChild<QAction *>(QString::fromLatin1(key)))
            action->setToolTip(tip);
    compose_->setToolTip(t.composeNew());
    notifications_->setToolTip(t.titleBarNotifications());
    settings_->setToolTip(t.settingsTitle());
    account_->setToolTip(t.accountTooltip());
    updateScopeButton();
}

void MailTitleBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout goes first because it may hide the field and close the panel, in which case there
    // is nothing left to place.
    layOut();
    if (panel_->isVisible())
        placePanel();
}

void MailTitleBar::layOut()
{
    const bool wasWide = wide_;
    // Set before isSearchShown() is asked, as that reads it. Going from wide to narrow with "inv"
    // in the field keeps the field open; with an empty field the search button takes its place,
    // unless the route has a query.
    wide_ = width() >= kWideFrom;
    // Narrowed with words typed and not yet searched: the field stays, and they with it.
    if (wasWide && !wide_)
        narrowSearchOpen_ = !field_->text().trimmed().isEmpty();
    const bool searchShown = isSearchShown();
    // Narrow, the field takes the room between the logo and the buttons.
    searchArea_->layout()->setContentsMargins(wide_ ? 150 : 8, 0, 0, 0);
    searchArea_->setVisible(searchShown);
    // The search button stands in for the field, so exactly one of the two is on show. Compose and
    // notifications give up their slots on a narrow bar, while settings and the account stay.
    searchOpen_->parentWidget()->setVisible(!searchShown);
    compose_->parentWidget()->setVisible(wide_);
    notifications_->parentWidget()->setVisible(wide_);
    scope_->setVisible(searchShown && hasQuery());
    // A panel left open would hang under a field that is no longer there.
    if (!searchShown && panel_->isVisible())
        hidePanel();
}

void MailTitleBar::mousePressEvent(QMouseEvent *event)
{
    // Presses arrive here when no child took them, such as those on the bare strip or around a
    // button. The window system then carries out the drag; windowHandle() is null until the native
    // window exists, hence the test.
    if (event->button() == Qt::LeftButton && isDesktopWindowChrome() && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

void MailTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Stands in for the system title bar's own double click, so it applies only where the
    // application draws the frame itself.
    if (event->button() == Qt::LeftButton && isDesktopWindowChrome()) {
        QWidget *w = window();
        if (w->isMaximized())
            w->showNormal();
        else
            w->showMaximized();
    }
    QWidget::mouseDoubleClickEvent(event);
}

void MailTitleBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), MailTheme::current().colors().surfaceContainer);
}
