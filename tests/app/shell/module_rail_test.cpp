/*
 * Checks the rail of module buttons on its own, with neither router nor server. Each test builds a
 * ModuleRail with a target, an unread count and the callbacks of a Recorder, then finds the
 * buttons, the badge or the launcher rows by object name. Presses end in the Recorder, so a test
 * can tell navigation from the actions that open something without changing location.
 */
#include "app/shell/module_rail.h"
#include "support/test_group.h"

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

// The callbacks write into this object through its address, so it has to outlive the rail. The
// tests declare it first, which makes the rail go first.
struct Recorder {
    QStringList gone;
    int settings = 0;
    int addAccount = 0;
    int drive = 0;

    ModuleRail::Actions actions()
    {
        // Designated initializers must follow the order in which the fields of Actions are
        // declared.
        return {.go = [this](const QString &l) { gone << l; },
                .openDrive = [this] { ++drive; },
                .openSettings = [this] { ++settings; },
                .openAddAccount = [this] { ++addAccount; }};
    }
};

// Reads the dynamic property "marked" from every tool button below the rail. A button without the
// property counts as unmarked, since an invalid QVariant converts to false.
QStringList markedButtons(const ModuleRail &rail)
{
    QStringList marked;
    for (auto *button : rail.findChildren<QToolButton *>()) {
        if (button->property("marked").toBool())
            marked << button->objectName();
    }
    return marked;
}

} // namespace

class ModuleRailTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void badge_data();
    void badge();
    void marksTheTargetOnly_data();
    void marksTheTargetOnly();
    void buttonsNavigate_data();
    void buttonsNavigate();
    void boardCannotBePressedButKeepsTooltip();
    void launcherRows_data();
    void launcherRows();
};

// The number is shown as it is up to 99, and from 100 on the text stays "99+". An empty text
// stands for a hidden badge.
void ModuleRailTest::badge_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("0: none") << 0 << QString();
    QTest::newRow("1") << 1 << "1";
    QTest::newRow("99") << 99 << "99";
    QTest::newRow("100") << 100 << "99+";
    QTest::newRow("150") << 150 << "99+";
}

void ModuleRailTest::badge()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    Recorder r;
    ModuleRail rail(ModuleRailTarget::mail, count, r.actions());
    // A child of a window that is not shown reports itself as invisible, so without this the badge
    // checks would mean nothing.
    rail.show();
    auto *badge = rail.findChild<QLabel *>(QStringLiteral("railUnreadBadge"));
    QVERIFY(badge);
    QCOMPARE(badge->isVisible(), !text.isEmpty());
    if (!text.isEmpty()) {
        QCOMPARE(badge->text(), text);
        // A single digit must not make the badge narrower than 16 pixels.
        QVERIFY(badge->width() >= 16);
    }
    // The count follows the folder list.
    rail.setUnreadCount(0);
    QVERIFY(!badge->isVisible());
}

// The enum travels through the table as an int and is cast back in the test. The rules screen has
// no button on the rail, so nothing may be marked for it.
void ModuleRailTest::marksTheTargetOnly_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("mail") << int(ModuleRailTarget::mail) << QStringList{"railMail"};
    QTest::newRow("calendar") << int(ModuleRailTarget::calendar) << QStringList{"railCalendar"};
    QTest::newRow("organisation") << int(ModuleRailTarget::organisation) << QStringList{"railOrganisation"};
    QTest::newRow("files") << int(ModuleRailTarget::files) << QStringList{"railFiles"};
    QTest::newRow("rules: no button") << int(ModuleRailTarget::rules) << QStringList{};
}

void ModuleRailTest::marksTheTargetOnly()
{
    QFETCH(int, target);
    QFETCH(QStringList, marked);
    Recorder r;
    ModuleRail rail(ModuleRailTarget(target), 0, r.actions());
    // Comparing the whole list also catches a second marked button. The rail need not be shown, as
    // the property does not depend on visibility.
    QCOMPARE(markedButtons(rail), marked);
}

// A null location marks the one button that does not navigate: docs calls openDrive instead.
void ModuleRailTest::buttonsNavigate_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("location");
    QTest::newRow("mail") << "railMail"
                          << "/mail/INBOX";
    QTest::newRow("calendar") << "railCalendar"
                              << "/calendar";
    QTest::newRow("contacts") << "railContacts"
                              << "/contacts";
    QTest::newRow("organisation") << "railOrganisation"
                                  << "/organisation";
    QTest::newRow("files") << "railFiles"
                           << "/files";
    QTest::newRow("docs opens the drive app") << "railDocs" << QString();
}

void ModuleRailTest::buttonsNavigate()
{
    QFETCH(QString, key);
    QFETCH(QString, location);
    Recorder r;
    ModuleRail rail(ModuleRailTarget::mail, 0, r.actions());
    rail.show();
    auto *button = rail.findChild<QToolButton *>(key);
    QVERIFY(button);
    QVERIFY(!button->toolTip().isEmpty());
    QTest::mouseClick(button, Qt::LeftButton);
    // Both sides are checked in every row: a navigating button must leave the drive count at 0,
    // and docs must leave the list of locations empty.
    QCOMPARE(r.gone, location.isEmpty() ? QStringList{} : QStringList{location});
    QCOMPARE(r.drive, location.isEmpty() ? 1 : 0);
}

void ModuleRailTest::boardCannotBePressedButKeepsTooltip()
{
    Recorder r;
    ModuleRail rail(ModuleRailTarget::mail, 0, r.actions());
    rail.show();
    auto *board = rail.findChild<QToolButton *>(QStringLiteral("railBoard"));
    QVERIFY(!board->isEnabled());
    QVERIFY(!board->toolTip().isEmpty());
    // A disabled button does not react to the click, so the rail must not navigate.
    QTest::mouseClick(board, Qt::LeftButton);
    QVERIFY(r.gone.isEmpty());
}

// Each row names a launcher entry and its full effect. Settings and add account are counted and
// must not add a location, while the others add exactly one.
void ModuleRailTest::launcherRows_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<int>("settings");
    QTest::addColumn<int>("addAccount");
    QTest::newRow("mail") << "navMailItem" << QStringList{"/mail/INBOX"} << 0 << 0;
    QTest::newRow("calendar") << "navCalendarItem" << QStringList{"/calendar"} << 0 << 0;
    QTest::newRow("contacts") << "navContactsItem" << QStringList{"/contacts"} << 0 << 0;
    QTest::newRow("rules") << "navRulesItem" << QStringList{"/rules"} << 0 << 0;
    QTest::newRow("add account stays on the screen") << "navAddAccountItem" << QStringList{} << 0 << 1;
    QTest::newRow("settings stays on the screen") << "navSettingsItem" << QStringList{} << 1 << 0;
}

void ModuleRailTest::launcherRows()
{
    QFETCH(QString, row);
    QFETCH(QStringList, gone);
    QFETCH(int, settings);
    QFETCH(int, addAccount);
    Recorder r;
    ModuleRail rail(ModuleRailTarget::mail, 0, r.actions());
    auto *launcher = rail.findChild<QToolButton *>(QStringLiteral("appLauncherButton"));
    // The menu is opened by the button's click, without a menu attached (which would run a
    // nested event loop inside the press).
    QVERIFY(launcher && rail.launcherMenu() && !launcher->menu());
    QVERIFY(!launcher->toolTip().isEmpty());
    // The row is triggered directly, so the menu never has to be opened on screen.
    QAction *action = rail.launcherMenu()->findChild<QAction *>(row);
    QVERIFY(action);
    QVERIFY(!action->text().isEmpty());
    action->trigger();
    // All three results are compared for each row, so an entry that also set off another one's
    // action would fail.
    QCOMPARE(r.gone, gone);
    QCOMPARE(r.settings, settings);
    QCOMPARE(r.addAccount, addAccount);
}

RZ_TEST_CLASS(ModuleRailTest)
#include "module_rail_test.moc"
