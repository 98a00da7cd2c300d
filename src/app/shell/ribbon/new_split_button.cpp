/*
 * Offers the items the mail window can create, as a split button whose menu is drawn from one
 * table of rows. Each ribbon context goes through follow(), which keeps the account and the
 * compose state and arms or disarms the two parts. The main part and the menu entries both end in
 * choose(), which maps a row's value to a hook, a coroutine or a link. The values tie the table,
 * the menu entries and choose() together, so a renamed one must change in all of them.
 */
#include "app/shell/ribbon/new_split_button.h"
#include "features/messages/presentation/compose/compose_launch.h"

#include "app/shell/ribbon/mail_ribbon.h"
#include "app/shell/ribbon/ribbon_command.h"
#include "app/shell/ribbon/ribbon_texts.h"
#include "app/theme/mail_theme.h"
#include "core/hub/hub_links.h"
#include "core/hub/suite_links.h"
#include "kit/icons.h"
#include "kit/start_detached.h"

#include <QLoggingCategory>
#include <QMenu>

// Has the same category name as the ribbon actions, so one logging rule governs both.
Q_LOGGING_CATEGORY(lcNewButton, "MailRibbon")

namespace ribbon {

namespace {

// One menu row. The texts are functions, so each build of the menu reads them in the language it
// is given.
struct Row {
    const char *value;
    const char *icon;
    QString (*label)(const AppL10n &);
    QString (*why)(const AppL10n &); // set for the rows listed but not offered
};

// Table order is menu order. A row added here also needs a branch in choose(), which ignores
// values it does not know.
const Row kRows[] = {
    {"courrier", "mail", [](const AppL10n &t) { return t.navMail(); }, nullptr},
    {"modele", "article", [](const AppL10n &t) { return t.ribbonNewTemplate(); }, nullptr},
    {"evenement", "event", [](const AppL10n &t) { return t.ribbonNewEvent(); }, nullptr},
    {"groupe", "groups", [](const AppL10n &t) { return t.ribbonNewGroup(); }, nullptr},
    {"scenario", "campaign", [](const AppL10n &t) { return t.ribbonNewScenario(); },
     [](const AppL10n &t) { return t.ribbonNewScenarioWhy(); }},
    {"bulletin", "newspaper", [](const AppL10n &t) { return t.ribbonNewNewsletter(); },
     [](const AppL10n &t) { return t.ribbonNewNewsletterWhy(); }},
    {"document", "description", [](const AppL10n &t) { return t.ribbonNewDocument(); }, nullptr},
    {"tableur", "table_chart", [](const AppL10n &t) { return t.ribbonNewSpreadsheet(); }, nullptr},
    {"presentation", "slideshow", [](const AppL10n &t) { return t.ribbonNewPresentation(); }, nullptr},
};

RibbonTallAction::Options optionsFor(const AppL10n &t)
{
    RibbonTallAction::Options o;
    o.icon = QStringLiteral("mail");
    o.label = t.ribbonNew();
    o.key = commands::newMessage().key;
    o.disabledReason = t.ribbonNoAccount();
    o.split = true;
    o.menuTooltip = t.ribbonOtherItemsToCreate();
    return o;
}

// The status text of a suite or hub link, shown whatever it says.
QCoro::Task<> showStatus(QPointer<MailRibbon> ribbon, QCoro::Task<QString> status)
{
    // The ribbon can be destroyed during this wait, hence the guarded pointer tested after it.
    const QString text = co_await std::move(status);
    if (ribbon && ribbon->actions().hooks().notify)
        ribbon->actions().hooks().notify(text, false);
}

} // namespace

NewSplitButton::NewSplitButton(MailRibbon *ribbon)
    : RibbonTallAction(optionsFor(textsFor(ribbon))), ribbon_(ribbon)
{}

// The two parts are armed separately. With an account but no way to start a message, the main part
// is disabled with its reason while the menu still opens, since rows such as the calendar event
// need no compose panel.
void NewSplitButton::follow(const RibbonContext &context)
{
    const AppL10n t = textsFor(this);
    accountId_ = context.accountId;
    canCompose_ = context.can.compose;
    // Without an account neither part reacts.
    if (!accountId_) {
        setAction({});
        setMenuAction({});
        setDisabledReason(t.ribbonNoAccount());
        return;
    }
    setMenuAction([this] { openMenu(); });
    if (commands::newMessage().appliesTo(context)) {
        QPointer<MailRibbon> ribbon(ribbon_);
        setAction([this] { choose(QStringLiteral("courrier")); });
    } else {
        setAction({});
        setDisabledReason(commands::newMessage().disabledReason(t, context));
    }
}

QMenu *NewSplitButton::buildMenu(QWidget *parent) const
{
    const AppL10n t = textsFor(this);
    const QColor iconColor = MailTheme::current().iconColor();
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("nouveauMenu"));
    menu->setToolTipsVisible(true);
    for (const Row &row : kRows) {
        const QString value = QString::fromLatin1(row.value);
        QAction *entry = menu->addAction(kit::Icons::icon(QString::fromLatin1(row.icon), iconColor),
                                         row.label(t));
        entry->setObjectName(QStringLiteral("nouveauMenu-") + value);
        // A row with a fixed reason is disabled in every context; the mail and template rows are
        // disabled only while composing is not possible.
        std::optional<QString> why;
        if (row.why)
            why = row.why(t);
        else if (value == QLatin1String("courrier") && !canCompose_)
            why = t.ribbonComposePanelNotReady();
        else if (value == QLatin1String("modele") && !canCompose_)
            why = t.ribbonComposePanelNotReady();
        // Only enabled entries carry data, and openMenu() runs nothing for an entry without it.
        if (why) {
            entry->setEnabled(false);
            entry->setToolTip(*why);
        } else {
            entry->setData(value);
        }
    }
    return menu;
}

void NewSplitButton::openMenu()
{
    if (!accountId_)
        return;
    QMenu *menu = buildMenu(this);
    // Frees each popup as it closes; otherwise they would pile up as children of the button.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<NewSplitButton> self(this);
    connect(menu, &QMenu::triggered, this, [self](QAction *entry) {
        if (self && entry->data().isValid())
            self->choose(entry->data().toString());
    });
    menu->popup(mapToGlobal(QPoint(0, height())));
}

// Rows that have to wait run as detached coroutines, so the click returns at once. They are handed
// the guarded ribbon pointer and not this button, which may be gone before they finish.
void NewSplitButton::choose(const QString &value)
{
    const RibbonHooks &hooks = ribbon_->actions().hooks();
    QPointer<MailRibbon> ribbon(ribbon_);
    if (value == QLatin1String("courrier")) {
        // Tested again because choose() is public and can be called while the button is disarmed.
        if (accountId_ && hooks.openCompose)
            hooks.openCompose(*accountId_);
    } else if (value == QLatin1String("modele")) {
        if (accountId_ && hooks.openCompose)
            kit::startDetached(launchFromTemplate(ribbon, *accountId_), lcNewButton());
    } else if (value == QLatin1String("evenement")) {
        if (hooks.navigate)
            hooks.navigate(QStringLiteral("/calendar?nouveau=1"));
    } else if (value == QLatin1String("groupe")) {
        kit::startDetached(showStatus(ribbon, HubLinks::gererGroupes()), lcNewButton());
    } else if (value == QLatin1String("document")) {
        kit::startDetached(showStatus(ribbon, SuiteLinks::creerDocument(QStringLiteral("document"))),
                           lcNewButton());
    } else if (value == QLatin1String("tableur")) {
        kit::startDetached(showStatus(ribbon, SuiteLinks::creerDocument(QStringLiteral("feuille de calcul"))),
                           lcNewButton());
    } else if (value == QLatin1String("presentation")) {
        kit::startDetached(showStatus(ribbon, SuiteLinks::creerDocument(QStringLiteral("présentation"))),
                           lcNewButton());
    }
}

} // namespace ribbon
