/*
 * Builds the rail's cells once in the constructor and hands presses on through the Actions
 * callbacks, so that defaultActions() is the one place that touches the router and the dialogs.
 * After build(), retranslate() and restyle() rewrite texts and icons on the existing widgets and
 * create nothing. They find each widget by position, so buttons_, the handlers, the labels and
 * kLauncherRows must stay in the same order. Launcher rows go through choose(), which separates
 * the two dialogs from plain navigation.
 */
#include "app/shell/module_rail.h"

#include "app/shell/shell_dialogs.h"
#include "app/theme/mail_theme.h"
#include "core/hub/desktop_hand_off.h"
#include "core/hub/suite_links.h"
#include "core/widgets/provided.h"
#include "kit/icons.h"
#include "kit/router.h"
#include "l10n/l10n.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The side of a square cell. It equals the rail's fixed width, so a cell fills the strip from edge
// to edge.
constexpr int kCell = 48;
constexpr int kBarWidth = 3;
// Left free above and below the bar: in a 48 px cell the bar starts at y = 10 and is 48 - 20 = 28
// px tall.
constexpr int kBarInset = 10;

// The program-wide texts, used for as long as l10n_ is null.
const AppL10n &fallbackTexts()
{
    return L10n::program().current();
}

// The marked button draws a 3 px bar in the primary colour along its left edge.
class RailCell : public QWidget {
public:
    using QWidget::QWidget;
    // Set by cell() before the first paint. It is a plain field, so code that changes it later
    // must also call update().
    bool marked = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An unmarked cell paints nothing, which lets the rail's own surface fill show through.
        if (!marked)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MailTheme::current().colors().primary);
        painter.drawRoundedRect(QRectF(0, kBarInset, kBarWidth, height() - 2 * kBarInset), 2, 2);
    }
};

// One launcher entry. The label is a function and not a string, so the text can be looked up again
// when the language changes; `value` is what choose() receives.
struct LauncherRow {
    const char *value;
    QString (*label)(const AppL10n &);
    const char *icon;
    const char *key;
};

// The order here is the order of the menu, and menu actions are paired with these rows by index,
// so an action added to the menu from elsewhere would break the pairing. "/accounts/add" and
// "/settings" are also compared as text in choose(): changing one here alone would turn its dialog
// into a navigation.
const LauncherRow kLauncherRows[] = {
    {"/mail/INBOX", [](const AppL10n &t) { return t.navMail(); }, "mail", "navMailItem"},
    {"/calendar", [](const AppL10n &t) { return t.railCalendar(); }, "calendar_today", "navCalendarItem"},
    {"/contacts", [](const AppL10n &t) { return t.navContacts(); }, "contacts", "navContactsItem"},
    {"/rules", [](const AppL10n &t) { return t.navRules(); }, "rule", "navRulesItem"},
    {"/accounts/add", [](const AppL10n &t) { return t.accountAddTitle(); }, "person_add", "navAddAccountItem"},
    {"/settings", [](const AppL10n &t) { return t.navSettings(); }, "settings", "navSettingsItem"},
};

} // namespace

// The badge is filled after build(), because build() creates the label; called earlier,
// setUnreadCount() would store the number and show nothing.
ModuleRail::ModuleRail(ModuleRailTarget target, int unreadCount, Actions actions, QWidget *parent)
    : QWidget(parent), target_(target), unreadCount_(std::max(0, unreadCount)), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("moduleRail"));
    setFixedWidth(kWidth);
    build();
    setUnreadCount(unreadCount_);
}

// The dialog actions hold `context` through a QPointer, which turns null once that widget is
// destroyed. The router is captured as a bare pointer, so it must outlive the returned actions.
ModuleRail::Actions ModuleRail::defaultActions(kit::Router *router, QWidget *context)
{
    QPointer<QWidget> where(context);
    Actions actions;
    actions.go = [router](const QString &location) {
        if (router)
            router->go(location);
    };
    actions.openDrive = [where] { DesktopHandOff::start(where, SuiteLinks::ouvrirDrive()); };
    actions.openSettings = [where] { showSettingsDialog(where); };
    actions.openAddAccount = [where] { openAddAccountDialog(where); };
    return actions;
}

// Negative counts give no badge either, since callers of this static method may not have clamped.
// 99 stays "99", 100 becomes "99+".
QString ModuleRail::badgeText(int count)
{
    if (count <= 0)
        return {};
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

void ModuleRail::build()
{
    // std::nullopt means that no module screen belongs to the button, so it is never marked. No
    // entry carries ModuleRailTarget::rules, so on a rail made for that target no button is
    // marked.
    buttons_ = {
        {QStringLiteral("railMail"), QStringLiteral("mail"), ModuleRailTarget::mail},
        {QStringLiteral("railCalendar"), QStringLiteral("calendar_today"), ModuleRailTarget::calendar},
        {QStringLiteral("railContacts"), QStringLiteral("contacts"), ModuleRailTarget::contacts},
        {QStringLiteral("railBoard"), QStringLiteral("dashboard"), std::nullopt},
        {QStringLiteral("railDocs"), QStringLiteral("description"), std::nullopt},
        {QStringLiteral("railOrganisation"), QStringLiteral("account_tree"), ModuleRailTarget::organisation},
        {QStringLiteral("railFiles"), QStringLiteral("folder"), ModuleRailTarget::files},
    };
    // Makes the handler for one location. The pointer itself is captured, so it must be a string
    // literal; actions_.go is looked up at the press, and an unset one makes the press do nothing.
    auto go = [this](const char *location) {
        return [this, location] {
            if (actions_.go)
                actions_.go(QString::fromLatin1(location));
        };
    };
    // Entry i belongs to buttons_[i]. The empty entry makes cell() disable its button, whereas a
    // callback missing from actions_ leaves the button enabled but without effect.
    const std::function<void()> handlers[] = {
        go("/mail/INBOX"),
        go("/calendar"),
        go("/contacts"),
        {},
        [this] {
            if (actions_.openDrive)
                actions_.openDrive();
        },
        go("/organisation"),
        go("/files"),
    };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    for (size_t i = 0; i < buttons_.size(); ++i)
        column->addWidget(cell(buttons_[i], handlers[i]));

    launcher_ = new QToolButton(this);
    launcher_->setObjectName(QStringLiteral("appLauncherButton"));
    launcher_->setFixedSize(kCell, kCell);
    launcher_->setIconSize(QSize(kIconSize, kIconSize));
    launcher_->setAutoRaise(true);
    launcher_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    launcherMenu_ = new QMenu(launcher_);
    launcherMenu_->setObjectName(QStringLiteral("appLauncherMenu"));
    // Rows as tall as the rail's cells: the theme's menu rows are a compact 27 px.
    launcherMenu_->setStyleSheet(
        QStringLiteral("QMenu::item { min-height: %1px; max-height: %1px; padding: 0px 16px 0px 12px; }")
            .arg(kCell));
    // Texts and icons are left empty here; retranslate() and restyle() fill them at the end of
    // build().
    for (const LauncherRow &row : kLauncherRows) {
        QAction *action = launcherMenu_->addAction(QString());
        action->setObjectName(QString::fromLatin1(row.key));
        action->setData(QString::fromLatin1(row.value));
        connect(action, &QAction::triggered, this,
                [this, value = QString::fromLatin1(row.value)] { choose(value); });
    }
    // Opened without a nested event loop (a menu attached to the button would run one inside
    // the press), beside the rail as the attached menu showed it.
    connect(launcher_, &QToolButton::clicked, this,
            [this] { launcherMenu_->popup(launcher_->mapToGlobal(QPoint(launcher_->width(), 0))); });
    column->addWidget(launcher_);
    column->addStretch(1);

    // The catalogue is looked up before the texts are written, so retranslate() uses it at once if
    // it is found; otherwise showEvent() tries again.
    followLanguage();
    retranslate();
    restyle();
}

// Makes one cell and stores the new tool button back into `button`. It must therefore be given the
// element of buttons_ itself and not a copy, or the later passes over buttons_ would meet a null
// pointer.
QWidget *ModuleRail::cell(Button &button, std::function<void()> action)
{
    auto *cell = new RailCell(this);
    cell->setFixedSize(kCell, kCell);
    cell->marked = button.marks && *button.marks == target_;
    auto *tool = new QToolButton(cell);
    tool->setObjectName(button.key);
    tool->setProperty("marked", cell->marked);
    tool->setGeometry(0, 0, kCell, kCell);
    tool->setIconSize(QSize(kIconSize, kIconSize));
    tool->setAutoRaise(true);
    if (action)
        connect(tool, &QToolButton::clicked, this, action);
    else
        tool->setEnabled(false); // still shows its tooltip
    button.button = tool;
    if (button.key == QLatin1String("railMail")) {
        badge_ = new QLabel(cell);
        badge_->setObjectName(QStringLiteral("railUnreadBadge"));
        badge_->setTextFormat(Qt::PlainText);
        badge_->setAlignment(Qt::AlignCenter);
        // The label lies over the button as its sibling; without this attribute it would swallow
        // clicks on that corner.
        badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return cell;
}

// Does nothing while a catalogue is held, so repeated calls do not connect retranslate() twice.
void ModuleRail::followLanguage()
{
    if (l10n_)
        return;
    l10n_ = provided<L10n>(this);
    if (l10n_)
        connect(l10n_, &L10n::changed, this, &ModuleRail::retranslate);
}

void ModuleRail::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Built before it joined the window, it may only now reach the window's catalogue.
    if (!l10n_) {
        followLanguage();
        retranslate();
    }
}

// Also the slot for a language change. Labels are matched to buttons_ by index, seven of each: a
// button added without its label would read past the array.
void ModuleRail::retranslate()
{
    const AppL10n &t = l10n_ ? l10n_->current() : fallbackTexts();
    const QString labels[] = {t.navMail(),  t.railCalendar(),     t.navContacts(), t.railBoard(),
                              t.railDocs(), t.railOrganisation(), t.railFiles()};
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i].button->setToolTip(labels[i]);
        buttons_[i].button->setAccessibleName(labels[i]);
    }
    launcher_->setToolTip(t.railAppLauncher());
    const auto actions = launcherMenu_->actions();
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setText(kLauncherRows[i].label(t));
}

// The icons are rendered in a fixed colour, so they have to be made anew for each theme; the
// badge's stylesheet holds colour names for the same reason.
void ModuleRail::restyle()
{
    const MailTheme &theme = MailTheme::current();
    const MailColorScheme &c = theme.colors();
    for (const Button &b : buttons_) {
        const bool marked = b.marks && *b.marks == target_;
        b.button->setIcon(kit::Icons::icon(b.icon, marked ? c.primary : theme.iconColor(), kIconSize));
    }
    launcher_->setIcon(kit::Icons::icon(QStringLiteral("apps"), c.onSurfaceVariant, kIconSize));
    const auto actions = launcherMenu_->actions();
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setIcon(
            kit::Icons::icon(QString::fromLatin1(kLauncherRows[i].icon), theme.iconColor(), kIconSize));
    if (badge_) {
        badge_->setStyleSheet(
            QStringLiteral("QLabel { color: %1; background: %2; border: 1.5px solid %3; "
                           "border-radius: 8px; padding: 1px 4px; font-size: 9px; font-weight: bold; }")
                .arg(c.onError.name(), c.error.name(), c.surface.name()));
    }
}

// An empty badge text hides the label; otherwise it is sized to its text and placed anew, since
// "5" and "99+" differ in width.
void ModuleRail::setUnreadCount(int count)
{
    unreadCount_ = std::max(0, count);
    if (!badge_)
        return;
    const QString text = badgeText(unreadCount_);
    badge_->setText(text);
    badge_->setVisible(!text.isEmpty());
    if (text.isEmpty())
        return;
    badge_->adjustSize();
    // At least 16 px, twice the 8 px corner radius, so a single digit still gets full round ends.
    const int w = std::max(16, badge_->sizeHint().width());
    badge_->resize(w, badge_->sizeHint().height());
    // The right edge stays 6 px from the cell's: a 16 px badge starts at 48 - 6 - 16 = 26 and a 24
    // px one at 18, so it grows to the left.
    badge_->move(kCell - 6 - w, 8);
    badge_->raise();
}

// The two dialog values are caught first; anything else is taken as a location for the router. An
// unset callback makes the choice do nothing.
void ModuleRail::choose(const QString &value)
{
    if (value == QLatin1String("/accounts/add")) {
        if (actions_.openAddAccount)
            actions_.openAddAccount();
    } else if (value == QLatin1String("/settings")) {
        if (actions_.openSettings)
            actions_.openSettings();
    } else if (actions_.go) {
        actions_.go(value);
    }
}

void ModuleRail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), MailTheme::current().colors().surface);
}

// A palette change can arrive before build() has made the launcher, which restyle() dereferences,
// hence the null check.
void ModuleRail::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && launcher_)
        restyle();
}
