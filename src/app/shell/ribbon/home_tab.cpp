/*
 * Lays out the Home tab once, in the constructor, and afterwards only adjusts the controls that
 * depend on state. Command buttons are bound to the ribbon, which supplies both their runner and
 * the context their labels are taken from. A context change leads to followContext, a change in
 * the app pane to followApps, and the constructor calls both once at its end to set the starting
 * state. The apps, quick steps and more menus are built anew each time they are opened and delete
 * themselves on closing.
 */
#include "app/shell/ribbon/home_tab.h"

#include "app/shell/ribbon/apps_list_menu.h"
#include "app/shell/ribbon/mail_ribbon.h"
#include "app/shell/ribbon/new_split_button.h"
#include "app/shell/ribbon/ribbon_controls.h"
#include "app/shell/ribbon/ribbon_dialogs.h"
#include "app/shell/ribbon/ribbon_texts.h"
#include "app/theme/mail_theme.h"
#include "core/widgets/theme_follower.h"
#include "features/account/presentation/folder_label.h"
#include "features/apps/application/app_pane_controller.h"
#include "features/apps/presentation/app_pane.h"
#include "kit/icons.h"
#include "kit/safe_html/untrusted_text.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace ribbon {

namespace {

// A rounded outlined box around one control (the New button, the quick steps), optionally on
// the lowest surface colour; it follows the theme.
class OutlinedBox : public QFrame {
public:
    OutlinedBox(QWidget *child, const QString &name, bool lowestSurface) : lowestSurface_(lowestSurface)
    {
        setObjectName(name);
        // Its sheet selects it by this property, so that the rule reaches none of the child's
        // frames and no name is written into the sheet.
        setProperty("outlinedBox", true);
        // Adding the child to this layout makes the box its parent. The margin of 2 keeps the
        // child clear of the 1 px border drawn around it.
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(2, 2, 2, 2);
        row->addWidget(child);
        restyle();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // The colours are written into the sheet as plain text, so they do not change with the
        // theme by themselves; a palette change is the cue to write them again.
        QFrame::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            restyle();
    }

private:
    void restyle()
    {
        // The background rule is completed first and then put in as %2. With a surface of #ffffff
        // the sheet ends in "border-radius: 6px; background: #ffffff; }", and without the lowest
        // surface %2 is empty and no background is set.
        const MailColorScheme &colors = MailTheme::current().colors();
        const QString background = lowestSurface_ ? QStringLiteral(" background: %1;")
                                                        .arg(colors.surfaceContainerLowest.name())
                                                  : QString();
        const QString sheet = QStringLiteral("QFrame[outlinedBox=\"true\"] { border: 1px solid %1; "
                                             "border-radius: 6px;%2 }")
                                  .arg(colors.outlineVariant.name(), background);
        // Setting the same sheet again would restyle the box, and tell it again.
        if (sheet != styleSheet())
            setStyleSheet(sheet);
    }

    bool lowestSurface_;
};

QWidget *outlined(QWidget *child, const QString &name, bool lowestSurface = false)
{
    return new OutlinedBox(child, name, lowestSurface);
}

} // namespace

HomeTab::HomeTab(MailRibbon *ribbon, QWidget *parent) : QWidget(parent ? parent : ribbon), ribbon_(ribbon)
{
    setObjectName(QStringLiteral("ribbonHomeTab"));
    const AppL10n t = textsFor(ribbon);
    // This helper and the next capture the constructor's locals by reference, so they may only be
    // called before it returns. The label is worked out from the context at construction.
    auto small = [&](const RibbonCommand &c) {
        auto *b = new RibbonSmallAction(c.icon, c.labelIn(t, ribbon->context()), c.key);
        ribbon->bind(b, c, ribbon->runnerFor(c));
        return b;
    };
    // Same binding as the small helper, for a tall button; split is passed on to the button's
    // options and is used here for the retention command only.
    auto tall = [&](const RibbonCommand &c, bool split = false) {
        RibbonTallAction::Options o;
        o.icon = c.icon;
        o.label = c.labelIn(t, ribbon->context());
        o.key = c.key;
        o.split = split;
        auto *b = new RibbonTallAction(o);
        ribbon->bind(b, c, ribbon->runnerFor(c));
        return b;
    };

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 8, 0);
    row->setSpacing(0);

    newButton_ = new NewSplitButton(ribbon);
    row->addWidget(
        new RibbonGroup(t.ribbonNew(), {outlined(newButton_, QStringLiteral("ribbonNewBox"), true)}));
    row->addWidget(new RibbonGroup(t.actionDelete(), {new RibbonSmallStack({small(commands::ignore()),
                                                                            small(commands::block())}),
                                                      tall(commands::remove()), tall(commands::archive())}));
    row->addWidget(new RibbonGroup(t.ribbonReport(), {tall(commands::junk())}));
    row->addWidget(new RibbonGroup(t.ribbonResponse(), {new RibbonSmallStack({small(commands::reply()),
                                                                              small(commands::replyAll()),
                                                                              small(commands::forward())}),
                                                        tall(commands::meeting())}));
    row->addWidget(
        new RibbonGroup(t.ribbonGroupTalk(), {tall(commands::chat()), tall(commands::shareChat())}));

    // The apps button is no ribbon command: it is not bound to the ribbon, and pressing it opens a
    // menu built from the pane's current apps.
    RibbonTallAction::Options apps;
    apps.icon = QStringLiteral("apps");
    apps.label = t.ribbonApplications();
    apps.key = QStringLiteral("ribbonAppsButton");
    apps.split = true;
    apps.onPressed = [this] { openApps(); };
    apps_ = new RibbonTallAction(apps);
    // The group is kept as a member so that followApps can hide it whole, title included, and not
    // just the button.
    appsGroup_ = new RibbonGroup(t.ribbonApplications(), {apps_});
    appsGroup_->setObjectName(QStringLiteral("ribbonAppsGroup"));
    row->addWidget(appsGroup_);

    // Created without any folders; followContext gives it its choices and its move callback, and
    // does so again on each context change.
    moveTo_ = new RibbonMoveTo(t.ribbonMoveTo(), QStringLiteral("ribbonMoveToButton"));
    row->addWidget(
        new RibbonGroup(t.ribbonMove(), {moveTo_, new RibbonSmallStack({small(commands::rules())})}));

    // No onPressed is given here. The press is handled by the clicked connection further down,
    // while followContext sets an action merely to decide how the button is drawn.
    RibbonTallAction::Options qs;
    qs.icon = QStringLiteral("bolt");
    qs.label = t.ribbonQuickSteps();
    qs.key = QStringLiteral("ribbonQuickStepsButton");
    qs.split = true;
    quickSteps_ = new RibbonTallAction(qs);
    row->addWidget(new RibbonGroup(t.ribbonQuickSteps(),
                                   {outlined(quickSteps_, QStringLiteral("ribbonQuickStepsBox"))}));

    // Both buttons are always created and stay in the group; followContext shows one and hides the
    // other.
    markAllRead_ = tall(commands::markAllRead());
    readToggle_ = tall(commands::readToggle());
    row->addWidget(new RibbonGroup(t.ribbonTags(), {markAllRead_, readToggle_,
                                                    new RibbonSmallStack({small(commands::categorize()),
                                                                          small(commands::flag()),
                                                                          small(commands::pin())})}));
    row->addWidget(
        new RibbonGroup(t.ribbonSnooze(), {tall(commands::snooze()), tall(commands::retention(), true)}));
    row->addWidget(new RibbonGroup(t.ribbonPrint(), {tall(commands::print())}, false));

    // The tail: More commands, collapse, the assistant.
    auto *more = new QToolButton(this);
    more->setObjectName(QStringLiteral("ribbonOverflowButton"));
    more->setAutoRaise(true);
    more->setToolTip(t.ribbonMoreCommands());
    // popup returns at once, so the menu cannot be deleted here and is set to delete itself on
    // closing. It opens at the button's lower left corner.
    connect(more, &QToolButton::clicked, this, [this, more] {
        QMenu *menu = buildMoreMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    });
    auto *collapse = new QToolButton(this);
    collapse->setObjectName(QStringLiteral("ribbonCollapseButton"));
    collapse->setAutoRaise(true);
    collapse->setToolTip(t.ribbonCollapse());
    connect(collapse, &QToolButton::clicked, this, [this] { ribbon_->setCollapsed(true); });
    auto *assistant = new QPushButton(t.ribbonVelboIq(), this);
    assistant->setObjectName(QStringLiteral("ribbonVelboIqButton"));
    assistant->setProperty("variant", QStringLiteral("text"));
    // Icons take their colour when they are made, so they have to be made again for another theme.
    // The three buttons captured by pointer are children of this tab.
    followTheme(this, [more, collapse, assistant](const ThemeRoles &) {
        const MailTheme &theme = MailTheme::current();
        more->setIcon(kit::Icons::icon(QStringLiteral("more_horiz"), theme.iconColor(), 12));
        collapse->setIcon(kit::Icons::icon(QStringLiteral("expand_less"), theme.iconColor(), 16));
        assistant->setIcon(kit::Icons::icon(QStringLiteral("auto_awesome"), theme.colors().primary, 16));
    });
    connect(assistant, &QPushButton::clicked, this, [this] {
        const AppL10n texts = textsFor(this);
        informDialog(this, QStringLiteral("assistantDialog"), texts.ribbonVelboIq(),
                     texts.ribbonVelboIqBody());
    });
    row->addWidget(more, 0, Qt::AlignVCenter);
    row->addWidget(collapse, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addWidget(assistant, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addStretch(1);

    connect(ribbon, &MailRibbon::contextChanged, this, &HomeTab::followContext);
    connect(quickSteps_, &QAbstractButton::clicked, this, &HomeTab::openQuickSteps);
    // The connection is made only if the ribbon already has its app pane when the tab is built;
    // without one, followApps leaves the apps group hidden.
    if (AppPaneController *pane = ribbon->appPane())
        connect(pane, &kit::ChangeNotifier::notified, this, &HomeTab::followApps);
    // These calls have to come last: they use the apps group, the move and quick steps buttons,
    // the read buttons and the New button without testing for null.
    followContext();
    followApps();
}

void HomeTab::followApps()
{
    // The group is there only while the catalogue offers apps beside the message.
    const AppPaneController *pane = ribbon_->appPane();
    appsGroup_->setVisible(pane && !pane->readingApps().isEmpty());
}

QMenu *HomeTab::buildAppsMenu(QWidget *parent) const
{
    // The menu can stay open while the pane goes away, so the entry callback holds a guarded
    // pointer and tests it before opening an app. Without a pane the menu is built from an empty
    // list.
    QPointer<AppPaneController> pane = ribbon_->appPane();
    return appsListMenu(parent, pane ? pane->readingApps() : QList<MailApp>{},
                        {.menu = QStringLiteral("ribbonAppsMenu"),
                         .list = QStringLiteral("ribbonAppsList"),
                         .entries = QStringLiteral("ribbonAppsEntries"),
                         .keyPrefix = QStringLiteral("ribbonApp-")},
                        [pane](const MailApp &app) {
                            if (pane)
                                pane->openApp(app);
                        });
}

void HomeTab::openApps()
{
    QMenu *menu = buildAppsMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(apps_->mapToGlobal(QPoint(0, apps_->height())));
}

QMenu *HomeTab::buildMoreMenu(QWidget *parent) const
{
    // The caller gives the parent and decides how the menu is shown and when it is deleted; this
    // method only fills it.
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("ribbonMoreMenu"));
    QAction *refresh = menu->addAction(kit::Icons::icon(QStringLiteral("refresh"),
                                                        MailTheme::current().iconColor()),
                                       textsFor(this).refresh());
    refresh->setObjectName(QStringLiteral("refresh"));
    QPointer<MailRibbon> ribbon(ribbon_);
    // The menu is the connection's context object, so the connection ends with the menu. The
    // ribbon is guarded separately because it may go first.
    connect(refresh, &QAction::triggered, menu, [ribbon] {
        if (ribbon)
            ribbon->refreshContext();
    });
    return menu;
}

void HomeTab::openQuickSteps()
{
    // This is the same test followContext uses to draw the button, made again at the press so that
    // the menu opens only if quick steps apply to the context as it is now.
    if (!commands::quickSteps().appliesTo(ribbon_->context()))
        return;
    QMenu *menu = ribbon_->buildQuickStepsMenu(this, false);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<MailRibbon> ribbon(ribbon_);
    // One connection serves all the entries: the triggered action carries its quick step in its
    // data, which is handed to the ribbon as a string.
    connect(menu, &QMenu::triggered, this, [ribbon](QAction *entry) {
        if (ribbon)
            ribbon->runQuickStep(entry->data().toString());
    });
    menu->popup(quickSteps_->mapToGlobal(QPoint(0, quickSteps_->height())));
}

void HomeTab::followContext()
{
    const RibbonContext &c = ribbon_->context();
    const AppL10n t = textsFor(this);
    // Mark all read while no target is available, Read/unread while one is.
    const bool target = commands::remove().appliesTo(c);
    markAllRead_->setVisible(!target);
    readToggle_->setVisible(target);
    // The cast holds because the constructor assigns this member from the tall helper, which
    // creates a RibbonTallAction.
    auto *toggle = static_cast<RibbonTallAction *>(readToggle_);
    // The icon shows what a press would do: a single read message gets the unread icon. A single
    // unread message, or no single message, gets the read icon.
    toggle->setIcon(c.single && c.single->isRead ? QStringLiteral("mark_email_unread")
                                                 : QStringLiteral("mark_email_read"));

    QPointer<MailRibbon> ribbon(ribbon_);
    // A copy, not the reference, goes into the move callback, so a move acts on the context its
    // folders were offered for even if the ribbon's context has changed since. Each context change
    // replaces the callback along with the choices.
    const RibbonContext captured = c;
    // One rule with the reading pane's move menu: the folder the messages are in is no choice.
    QList<Folder> moveChoices;
    // With folders A, B and C and the list showing B, the choices are A and C. Without a list
    // holder there is no current folder to leave out, so all three remain, in the same order.
    for (const Folder &f : c.folders)
        if (!c.hasListHolder || f.id != c.listFolderId)
            moveChoices.append(f);
    moveTo_->setState(
        moveChoices, commands::remove().appliesTo(c),
        [ribbon, captured](const QString &folderId) {
            if (ribbon)
                ribbon->runMoveTo(captured, folderId);
        },
        [t](const Folder &f) { return folderLabel(t, f); });

    // The quick-steps face is drawn enabled exactly when its menu can open.
    const bool quick = commands::quickSteps().appliesTo(c);
    // The callback is empty on purpose: having one makes the button count as enabled, while the
    // menu is opened by the clicked connection to openQuickSteps. Opening it here as well would
    // handle one press twice.
    quickSteps_->setAction(quick ? std::function<void()>([] {}) : std::function<void()>());
    quickSteps_->setDisabledReason(t.ribbonSelectMessage());
    newButton_->follow(c);
}

} // namespace ribbon
