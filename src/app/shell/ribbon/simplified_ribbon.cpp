/*
 * Builds the one-row ribbon once, in the constructor, and ties its buttons to the MailRibbon that
 * holds it. The commands stay with that ribbon: a button is bound to a runner obtained from it, or
 * opens a menu whose choice is passed back to it. Commands mostly appear as copies with a key of
 * this row, made by simplified(). The compose buttons are not bound as commands, so
 * followContext() enables or disables them whenever the ribbon's context changes. Theme changes
 * refresh the card and the plain Qt buttons.
 */
#include "app/shell/ribbon/simplified_ribbon.h"
#include "kit/safe_html/untrusted_text.h"

#include "app/shell/ribbon/mail_ribbon.h"
#include "app/shell/ribbon/ribbon_controls.h"
#include "app/shell/ribbon/ribbon_texts.h"
#include "app/theme/mail_theme.h"
#include "core/widgets/theme_follower.h"
#include "kit/icons.h"

#include <QHBoxLayout>

#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <list>

namespace ribbon {

namespace {

// The same command under the simplified row's own key (and, for some, its own label).
const RibbonCommand &simplified(const RibbonCommand &command, const char *key,
                                RibbonCommand::Text label = nullptr)
{
    // Made once per key and kept for the process: the bindings hold their address.
    static std::list<RibbonCommand> made;
    // Only the key is compared. A later call with a known key gets the first copy back and its
    // command and label are ignored, so one key must stand for one command and one label.
    for (const RibbonCommand &c : made)
        if (c.key == QLatin1String(key))
            return c;
    // A std::list leaves its elements in place as it grows; in a vector, adding a command could
    // invalidate the references returned earlier.
    RibbonCommand &c = made.emplace_back(command);
    c.key = QString::fromLatin1(key);
    if (label)
        c.label = label;
    return c;
}

} // namespace

// The ribbon is the Qt parent as well as `ribbon_`. While this row stays its child it is destroyed
// along with it, which is why followContext() uses the raw pointer without a test.
SimplifiedRibbon::SimplifiedRibbon(MailRibbon *ribbon) : QFrame(ribbon), ribbon_(ribbon)
{
    setObjectName(QStringLiteral("mailRibbonSimplifiedHost"));
    const AppL10n t = textsFor(ribbon);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(10, 6, 10, 8);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("mailRibbonSimplified"));
    card->setFixedHeight(46);
    outer->addWidget(card);
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(6, 0, 6, 0);

    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    // Handlers that run later hold this QPointer and test it: a menu opened with popup() returns
    // at once, and its choice may come when the ribbon no longer exists.
    QPointer<MailRibbon> self(ribbon);
    auto compose = new QPushButton(t.composeNew());
    compose->setObjectName(QStringLiteral("simplifiedComposeButton"));
    compose->setProperty("variant", QStringLiteral("filled"));
    compose->setFixedHeight(30);
    // The account and the hook are tested again at the click, since the button's state dates from
    // the last followContext() and the account is dereferenced here.
    connect(compose, &QPushButton::clicked, this, [self] {
        if (self && self->context().accountId && self->actions().hooks().openCompose)
            self->actions().hooks().openCompose(*self->context().accountId);
    });
    auto *composeMenu = new QToolButton;
    composeMenu->setObjectName(QStringLiteral("simplifiedComposeMenu"));
    composeMenu->setToolTip(t.ribbonNewItem());
    composeMenu->setAutoRaise(true);
    connect(composeMenu, &QToolButton::clicked, this, [this, composeMenu, compose] {
        auto *menu = new QMenu(this);
        // Each click makes a new menu; without this they would pile up as children until the row
        // itself is destroyed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction *message = menu->addAction(textsFor(this).ribbonMessage());
        message->setObjectName(QStringLiteral("message"));
        // The entry clicks the compose button, so both ways pass the same tests, and a disabled
        // button ignores click().
        connect(message, &QAction::triggered, compose, &QPushButton::click);
        menu->popup(composeMenu->mapToGlobal(QPoint(0, composeMenu->height())));
    });
    compose_ = compose;
    composeMenu_ = composeMenu;
    row->addWidget(compose);
    row->addWidget(composeMenu);

    // Captures the constructor's locals by reference, so it may only be called in here. The
    // command it is given must outlive the button's binding, as the copies from simplified() do.
    auto icon = [&](const RibbonCommand &c) {
        auto *b = new RibbonIconButton(c.icon, c.labelIn(t, ribbon->context()), c.key);
        ribbon->bind(b, c, ribbon->runnerFor(c));
        row->addWidget(b);
        return b;
    };
    icon(simplified(commands::remove(), "simplifiedDeleteButton"));
    icon(simplified(commands::archive(), "simplifiedArchiveButton"));
    icon(simplified(commands::junk(), "simplifiedJunkButton"));
    icon(commands::sweep());
    // Move to lists the folders by their own names here.
    auto *move = new RibbonIconButton(commands::moveTo().icon, t.ribbonMoveTo(),
                                      QStringLiteral("simplifiedMoveToButton"));
    ribbon->bind(move, simplified(commands::moveTo(), "simplifiedMoveToButton"),
                 [self, move](RibbonContext c) {
                     if (!self)
                         return;
                     auto *menu = new QMenu(move);
                     menu->setObjectName(QStringLiteral("simplifiedMoveToMenu"));
                     menu->setAttribute(Qt::WA_DeleteOnClose);
                     // An entry shows the folder's name but carries its id, which is what
                     // runMoveTo() receives; two folders with the same name stay distinct.
                     for (const Folder &f : c.folders) {
                         QAction *entry = kit::addOutsideEntry(menu, f.name);
                         entry->setObjectName(QStringLiteral("moveTo-") + f.id);
                         entry->setData(f.id);
                     }
                     // The context is captured by value, so the move uses the one from the moment
                     // the menu was opened, even if the ribbon's context changes while it is on
                     // screen.
                     QObject::connect(menu, &QMenu::triggered, self, [self, c](QAction *entry) {
                         if (self)
                             self->runMoveTo(c, entry->data().toString());
                     });
                     menu->popup(move->mapToGlobal(QPoint(0, move->height())));
                 });
    row->addWidget(move);
    icon(simplified(commands::reply(), "simplifiedReplyButton"));
    icon(simplified(commands::replyAll(), "simplifiedReplyAllButton"));
    icon(simplified(commands::forward(), "simplifiedForwardButton"));
    // The label function goes into this row's copy only; the chat command itself keeps its own
    // text.
    icon(simplified(commands::chat(), "simplifiedChatButton", [](const AppL10n &tt, const RibbonContext &) {
        return tt.ribbonTalkConversationTooltip();
    }));
    auto *quick = new RibbonSmallAction(QStringLiteral("bolt"), t.ribbonQuickSteps(),
                                        QStringLiteral("simplifiedQuickStepsButton"));
    ribbon->bind(quick, simplified(commands::quickSteps(), "simplifiedQuickStepsButton"),
                 [self, quick](RibbonContext) {
                     if (!self)
                         return;
                     QMenu *menu = self->buildQuickStepsMenu(quick, true);
                     menu->setAttribute(Qt::WA_DeleteOnClose);
                     // The text in the chosen entry's data is what runQuickStep() gets; an entry
                     // without data would pass an empty string.
                     QObject::connect(menu, &QMenu::triggered, self, [self](QAction *entry) {
                         if (self)
                             self->runQuickStep(entry->data().toString());
                     });
                     menu->popup(quick->mapToGlobal(QPoint(0, quick->height())));
                 });
    row->addWidget(quick);
    auto *markAll = new RibbonSmallAction(QStringLiteral("mark_email_read"), t.ribbonMarkAllElementsRead(),
                                          QStringLiteral("simplifiedMarkAllReadButton"));
    const RibbonCommand &markAllCommand = simplified(commands::markAllRead(), "simplifiedMarkAllReadButton",
                                                     [](const AppL10n &tt, const RibbonContext &) {
                                                         return tt.ribbonMarkAllElementsRead();
                                                     });
    ribbon->bind(markAll, markAllCommand, ribbon->runnerFor(commands::markAllRead()));
    row->addWidget(markAll);
    // The first item is spelled std::pair because the list's element type is deduced from it; the
    // bare braces after it cannot supply one.
    for (const auto &[command, key] : {std::pair{&commands::categorize(), "simplifiedCategorizeButton"},
                                       {&commands::flag(), "simplifiedFlagButton"},
                                       {&commands::snooze(), "simplifiedSnoozeButton"},
                                       {&commands::print(), "simplifiedPrintButton"}}) {
        const RibbonCommand &c = simplified(*command, key);
        auto *b = new RibbonIconButton(c.icon, c.labelIn(t, ribbon->context()), c.key);
        // The binding takes the copy with this row's key, while the runner is asked for with the
        // original command.
        ribbon->bind(b, c, ribbon->runnerFor(*command));
        row->addWidget(b);
    }
    auto *overflow = new QToolButton;
    overflow->setObjectName(QStringLiteral("simplifiedOverflowButton"));
    overflow->setAutoRaise(true);
    overflow->setToolTip(t.ribbonAllCommands());
    connect(overflow, &QToolButton::clicked, this, [self] {
        if (self)
            self->setCollapsed(false);
    });
    row->addWidget(overflow);
    row->addStretch(1);

    auto *band = new HorizontalBand(content, card);
    band->setFixedHeight(40);
    cardRow->addWidget(band, 1);
    // Sits beside the band, not in its content like the overflow button, which opens the full
    // ribbon in the same way.
    auto *expand = new QToolButton(card);
    expand->setObjectName(QStringLiteral("simplifiedExpandButton"));
    expand->setAutoRaise(true);
    expand->setToolTip(t.ribbonExpand());
    connect(expand, &QToolButton::clicked, this, [self] {
        if (self)
            self->setCollapsed(false);
    });
    cardRow->addWidget(expand);

    followTheme(this, [card, compose, composeMenu, overflow, expand](const ThemeRoles &) {
        const MailTheme &theme = MailTheme::current();
        const MailColorScheme &colors = theme.colors();
        card->setStyleSheet(
            QStringLiteral("QFrame#mailRibbonSimplified { border: 1px solid %1; border-radius: 8px; "
                           "background: %2; }")
                .arg(colors.outlineVariant.name(), colors.surfaceContainerLowest.name()));
        // The icons of these four buttons are set only here, so another plain button added to the
        // row needs its icon in this handler too. Compose takes onPrimary because its variant is
        // "filled".
        compose->setIcon(kit::Icons::icon(QStringLiteral("edit"), colors.onPrimary, 16));
        composeMenu->setIcon(kit::Icons::icon(QStringLiteral("expand_more"), theme.iconColor(), 16));
        overflow->setIcon(kit::Icons::icon(QStringLiteral("more_horiz"), theme.iconColor(), 16));
        expand->setIcon(kit::Icons::icon(QStringLiteral("expand_more"), theme.iconColor(), 16));
    });
    connect(ribbon, &MailRibbon::contextChanged, this, &SimplifiedRibbon::followContext);
    // The signal reports later changes only, so the first state is set by hand.
    followContext();
}

void SimplifiedRibbon::followContext()
{
    // Composing needs both an account to write from and a hook to call; if either is missing, the
    // button and its menu are disabled together.
    const bool account = ribbon_->context().accountId.has_value();
    compose_->setEnabled(account && ribbon_->actions().hooks().openCompose);
    composeMenu_->setEnabled(account && ribbon_->actions().hooks().openCompose);
}

} // namespace ribbon
