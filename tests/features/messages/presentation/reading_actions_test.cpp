// The reading pane's actions against the local server: which controls a message gets, the
// snooze and follow-up moments under a fixed clock, trash and its "Annuler", the menus, and
// the keys of each keyboard scheme with their cheat sheet.
#include "reading_test_support.h"

#include "core/widgets/notice_host.h"
#include "features/messages/presentation/reading/follow_up_dialog.h"
#include "features/messages/presentation/reading/reading_actions.h"
#include "features/messages/presentation/reading/reading_shortcuts.h"
#include "kit/clock.h"
#include "localsuite/mailbox_store.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

// Every date falls in January 2031, whose 1st is a Wednesday: 4 is a Saturday, 5 a Sunday, 6 a
// Monday, 8 a Wednesday and 10 a Friday. The row names rely on these weekdays, so changing the
// year or month here breaks them. Local time is used because the expected hours, 08:00 and 17:00,
// are the reader's own.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2031, 1, day), QTime(hour, minute), Qt::LocalTime);
}

// Returns the object names in the order of the host's child list, so a comparison with it checks
// the order of the controls as well as which ones exist. Without the host widget the list stays
// empty and the comparison fails with a readable difference instead of a crash.
QStringList controlKeys(MessageDetailView *view)
{
    QStringList out;
    auto *host = view->findChild<QWidget *>(QStringLiteral("headerActions"));
    if (!host)
        return out;
    // Direct children only: a tool button nested in some other widget of the header must not count
    // as a control of its own.
    for (auto *button : host->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        out << button->objectName();
    return out;
}

// Asks the server's own store, not the pane, so a test sees where the message really is. A move is
// a request that is answered later, so callers that expect a change poll this function; one that
// expects no change must first make sure that nothing is still on its way.
QString folderOf(MailboxFixture &mailbox, const QString &id)
{
    localsuite::MailboxStore store(mailbox.suite->server());
    return store.requireMessage(kAccount, id).value(QStringLiteral("folder_id")).toString();
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, not just around each function, so rows
// share no mailbox, clock or registered service. A slot whose name ends in _data fills the table
// for the slot of the same name without the suffix, and QFETCH there reads a column by its name
// and exact type.
class ReadingActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void controlsByKind_data();
    void controlsByKind();
    void moreMenuEntries_data();
    void moreMenuEntries();
    void moveMenuLeavesOutShownFolder();
    void snoozeMenuTimes_data();
    void snoozeMenuTimes();
    void followUpMoments_data();
    void followUpMoments();
    void followUpDialogSendsPastTime();
    void trashThenAnnulerRestores();
    void headerLinesStayWhileTheActionsChange();
    void senderEntriesNavigate();
    void keyBindings_data();
    void keyBindings();
    void keysAgainstServer_data();
    void keysAgainstServer();
    void cheatSheetRows_data();
    void cheatSheetRows();
    void cheatSheetOpensFromPane();

private:
    std::unique_ptr<MailboxFixture> mailbox_;
};

void ReadingActionsTest::init()
{
    mailbox_ = std::make_unique<MailboxFixture>();
}

void ReadingActionsTest::cleanup()
{
    // The mailbox goes first, while the clock and the registered services it may still use are in
    // place. The clock is put back because the snooze and follow-up tests install a fixed one, and
    // a later row would otherwise run at their frozen time.
    mailbox_.reset();
    kit::Clock::setCurrent(nullptr);
    kit::ServiceRegistry::instance().reset();
}

// The token is the folder as the route names it and folderId is where the message is stored; each
// row keeps the two in agreement. The expected names are listed in header order.
void ReadingActionsTest::controlsByKind_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<bool>("draft");
    QTest::addColumn<QStringList>("expected");

    const QStringList inbox{"readingReplyButton",   "readingReplyAllButton", "readingForwardButton",
                            "readingFlagButton",    "readingMoreMenu",       "readingSnoozeButton",
                            "readingArchiveButton", "readingMoveButton",     "readingTrashButton"};
    // Built from the inbox list so that the two rows can differ by the archive button alone: a
    // control added to the inbox list is expected in the archive as well.
    QStringList archived = inbox;
    archived.removeAll(QStringLiteral("readingArchiveButton"));
    QTest::newRow("inbox") << "INBOX" << kInbox << false << inbox;
    QTest::newRow("archive: no archive button") << "ARCHIVE" << kArchive << false << archived;
    QTest::newRow("trash") << "TRASH" << kTrash << false
                           << QStringList{"readingRestoreButton", "readingPurgeButton"};
    // Same token and folder as the row before, with only the draft mark changed. The draft state
    // therefore outranks the folder: edit, send and trash appear, and not restore and purge.
    QTest::newRow("draft in the trash: draft controls")
        << "TRASH" << kTrash << true
        << QStringList{"readingEditDraftButton", "readingSendDraftButton", "readingTrashButton"};
}

void ReadingActionsTest::controlsByKind()
{
    QFETCH(QString, token);
    QFETCH(QString, folderId);
    QFETCH(bool, draft);
    QFETCH(QStringList, expected);
    localsuite::NewMessage message;
    message.subject = QStringLiteral("Controls");
    message.folderId = folderId;
    message.isDraft = draft;
    const QString id = mailbox_->insert(message);
    ReadingWindow window;
    loadFolders(*mailbox_, &window);
    ReadingPane *pane = openPane(*mailbox_, &window, id, token, folderId);
    QVERIFY(pane);
    QCOMPARE(controlKeys(pane->detailView()), expected);
}

// The four sender entries form a block between the follow-up entry and the junk entry. Two things
// vary: a sent message loses that block, and the SPAM token removes the junk entry. The sent row
// writes its direction in lower case while the others use upper case, so the check has to accept
// that spelling.
void ReadingActionsTest::moreMenuEntries_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QStringList>("expected");

    const QStringList sender{"addContact", "searchSender", "copySender", "createRule"};
    QTest::newRow("received") << "INBOX"
                              << "INBOUND"
                              << "alice@example.test"
                              << QStringList{"read", "categorize", "followup"} + sender
                                     + QStringList{"junk", "viewSource"};
    QTest::newRow("sent: no sender entries")
        << "INBOX"
        << "outbound"
        << "alice@example.test" << QStringList{"read", "categorize", "followup", "junk", "viewSource"};
    // Only the token says SPAM here; the message is inserted the same way as in the other rows.
    // The entry is thus dropped because of the folder being shown, not because of where the
    // message is stored.
    QTest::newRow("from the junk folder: no junk entry")
        << "SPAM"
        << "INBOUND"
        << "alice@example.test"
        << QStringList{"read", "categorize", "followup"} + sender + QStringList{"viewSource"};
}

void ReadingActionsTest::moreMenuEntries()
{
    QFETCH(QString, token);
    QFETCH(QString, direction);
    QFETCH(QString, from);
    QFETCH(QStringList, expected);
    // Opening a message may mark it read, and that change makes the header's actions again. With
    // the setting off, the menu found below stays the one on screen while its entries are read.
    // The setting has to be in place before the pane opens.
    useSettings({{QStringLiteral("markReadOnOpen"), QStringLiteral("false")}});
    localsuite::NewMessage message;
    message.subject = QStringLiteral("Menu");
    message.direction = direction;
    message.fromAddress = from;
    const QString id = mailbox_->insert(message);
    ReadingWindow window;
    loadFolders(*mailbox_, &window);
    ReadingPane *pane = openPane(*mailbox_, &window, id, token);
    QVERIFY(pane);
    auto *menu = pane->detailView()->findChild<QMenu *>(QStringLiteral("readingMoreMenuList"));
    QVERIFY(menu);
    // QMenu::actions() gives the top-level actions in display order, separators included, and a
    // separator without a name would add an empty string. Comparing the whole list therefore
    // catches an extra or misplaced entry as well as an absent one.
    QStringList names;
    for (QAction *action : menu->actions())
        names << action->objectName();
    QCOMPARE(names, expected);
}

void ReadingActionsTest::moveMenuLeavesOutShownFolder()
{
    const QString id = mailbox_->insert({});
    ReadingWindow window;
    // The menu's entries are named after folder ids, so the folders are loaded before the pane
    // that offers them is opened.
    loadFolders(*mailbox_, &window);
    ReadingPane *pane = openPane(*mailbox_, &window, id);
    QVERIFY(pane);
    auto *button = pane->detailView()->findChild<QToolButton *>(QStringLiteral("readingMoveButton"));
    QVERIFY(button && button->isEnabled());
    // Moving a message to the folder it is already shown in would do nothing, so the inbox must
    // have no entry. The archive entry is then looked up the same way and used, which shows that
    // the name pattern is right and that the absence above is not just a misspelt name.
    QVERIFY(!button->menu()->findChild<QAction *>(QStringLiteral("move_") + kInbox));
    QAction *toArchive = button->menu()->findChild<QAction *>(QStringLiteral("move_") + kArchive);
    QVERIFY(toArchive);
    toArchive->trigger();
    // trigger() only starts the move; the folder changes once the server has handled the request,
    // hence the polling.
    QTRY_COMPARE_WITH_TIMEOUT(folderOf(*mailbox_, id), kArchive, hang_guard::kLimitMs);
}

// The rules behind the rows: "later" is three hours on, so 18:30 gives 21:30, while "tomorrow",
// "weekend" and "nextweek" fall at 08:00. Weekend means the first Saturday after today and next
// week the first Monday after today, never today itself: from Saturday 4 the weekend is the 11th,
// and from Monday 6 next week is the 13th.
void ReadingActionsTest::snoozeMenuTimes_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QDateTime>("until");

    QTest::newRow("Saturday, weekend: the next Saturday") << at(4, 10) << "weekend" << at(11, 8);
    QTest::newRow("Saturday, next week: Monday") << at(4, 10) << "nextweek" << at(6, 8);
    QTest::newRow("Sunday, weekend: six days on") << at(5, 10) << "weekend" << at(11, 8);
    QTest::newRow("Monday, next week: a week on") << at(6, 10) << "nextweek" << at(13, 8);
    QTest::newRow("Monday, weekend") << at(6, 10) << "weekend" << at(11, 8);
    QTest::newRow("Friday after 17:00, tomorrow") << at(10, 18, 30) << "tomorrow" << at(11, 8);
    QTest::newRow("Friday after 17:00, later") << at(10, 18, 30) << "later" << at(10, 21, 30);
    QTest::newRow("Friday after 17:00, weekend") << at(10, 18, 30) << "weekend" << at(11, 8);
}

void ReadingActionsTest::snoozeMenuTimes()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, entry);
    QFETCH(QDateTime, until);
    const QString id = mailbox_->insert({});
    ReadingWindow window;
    ReadingPane *pane = openPane(*mailbox_, &window, id);
    QVERIFY(pane);
    // The clock is replaced only after the pane and its menu have been built, so the entry must
    // work out its time when it is triggered. A time taken while building the menu would come from
    // the real date and fail the comparison.
    kit::Clock::setCurrent(std::make_shared<kit::FakeClock>(now));
    auto *button = pane->detailView()->findChild<QToolButton *>(QStringLiteral("readingSnoozeButton"));
    QVERIFY(button);
    QAction *action = button->menu()->findChild<QAction *>(entry);
    QVERIFY(action);
    action->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(sawRequest(*mailbox_, QStringLiteral("PUT"), QStringLiteral("/snooze")),
                             hang_guard::kLimitMs);
    const QJsonObject body = lastBodyOf(*mailbox_, QStringLiteral("PUT"), QStringLiteral("/snooze"));
    // QDateTime compares moments, not their spelling, so the body may give the time in UTC or with
    // an offset and still equal the local time of the row.
    QCOMPARE(QDateTime::fromString(body.value(QStringLiteral("snoozedUntil")).toString(), Qt::ISODate), until);
}

// "Today" and "this week" end at 17:00, "tomorrow" and "next week" start at 08:00. This week means
// its Friday, so Monday 6 and Wednesday 8 both give the 10th, while on a Saturday or Sunday it
// means the same day. A moment already past is not pushed forward: Friday at 18:00 still gives
// Friday at 17:00.
void ReadingActionsTest::followUpMoments_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QDateTime>("expected");

    // The presets travel through the table as plain ints, a type QFETCH handles without
    // registration; the test casts them back to the enum.
    const int today = int(FollowUpPreset::today), tomorrow = int(FollowUpPreset::tomorrow),
              week = int(FollowUpPreset::thisWeek), next = int(FollowUpPreset::nextWeek);
    QTest::newRow("Saturday, today") << at(4, 10) << today << at(4, 17);
    QTest::newRow("Saturday, tomorrow") << at(4, 10) << tomorrow << at(5, 8);
    QTest::newRow("Saturday, this week: today 17:00") << at(4, 10) << week << at(4, 17);
    QTest::newRow("Saturday, next week: Monday") << at(4, 10) << next << at(6, 8);
    QTest::newRow("Monday, this week: Friday") << at(6, 10) << week << at(10, 17);
    QTest::newRow("Monday, next week: a full week on") << at(6, 10) << next << at(13, 8);
    QTest::newRow("Wednesday, this week: Friday") << at(8, 9) << week << at(10, 17);
    QTest::newRow("Friday after 17:00, today: already past") << at(10, 18) << today << at(10, 17);
    QTest::newRow("Friday after 17:00, this week: already past") << at(10, 18) << week << at(10, 17);
    QTest::newRow("Friday after 17:00, next week") << at(10, 18) << next << at(13, 8);
    QTest::newRow("Sunday, this week: today 17:00") << at(5, 12) << week << at(5, 17);
}

void ReadingActionsTest::followUpMoments()
{
    QFETCH(QDateTime, now);
    QFETCH(int, preset);
    QFETCH(QDateTime, expected);
    // The function takes the current time as an argument, so the rule can be checked without a
    // window or a fixed clock. The test after this one covers the path through the dialog, where
    // the clock is read.
    QCOMPARE(followUpMoment(FollowUpPreset(preset), now), expected);
}

// Through the menu and the dialog: "This week" on a Friday evening sends 17:00 of that day,
// already past, unchanged.
void ReadingActionsTest::followUpDialogSendsPastTime()
{
    const QString id = mailbox_->insert({});
    ReadingWindow window;
    ReadingPane *pane = openPane(*mailbox_, &window, id);
    QVERIFY(pane);
    kit::Clock::setCurrent(std::make_shared<kit::FakeClock>(at(10, 18, 15)));
    QAction *entry = pane->detailView()->findChild<QAction *>(QStringLiteral("followup"));
    QVERIFY(entry);
    entry->trigger();
    QPushButton *option = nullptr;
    // The assignment sits inside the polled condition: the macro evaluates it again until the
    // button exists, so option is set as soon as the wait succeeds. The dialog is looked for under
    // the window, not under the pane.
    QTRY_VERIFY_WITH_TIMEOUT((option = window.findChild<QPushButton *>(QStringLiteral("followUpThisWeek"))),
                             hang_guard::kLimitMs);
    // The message has no follow-up yet, so the dialog must not offer to clear one.
    QVERIFY(!window.findChild<QPushButton *>(QStringLiteral("followUpClear")));
    option->click();
    QTRY_VERIFY_WITH_TIMEOUT(sawRequest(*mailbox_, QStringLiteral("PUT"), QStringLiteral("/follow-up")),
                             hang_guard::kLimitMs);
    const QJsonObject body = lastBodyOf(*mailbox_, QStringLiteral("PUT"), QStringLiteral("/follow-up"));
    QCOMPARE(QDateTime::fromString(body.value(QStringLiteral("followUpAt")).toString(), Qt::ISODate),
             at(10, 17));
    // The banner shows that the pane took up the new follow-up although its time, 17:00, is over
    // an hour before the fixed 18:15.
    QTRY_VERIFY_WITH_TIMEOUT(pane->detailView()->findChild<QWidget *>(QStringLiteral("followUpBanner")),
                             hang_guard::kLimitMs);
}

void ReadingActionsTest::trashThenAnnulerRestores()
{
    const QString id = mailbox_->insert({});
    ReadingWindow window(QStringLiteral("fr"));
    loadFolders(*mailbox_, &window);
    ReadingPane *pane = openPane(*mailbox_, &window, id);
    QVERIFY(pane);
    // Connected before the click, since a signal spy records only what is emitted after it is
    // made.
    QSignalSpy navigation(pane, &ReadingPane::navigationRequested);
    auto *trash = pane->detailView()->findChild<QToolButton *>(QStringLiteral("readingTrashButton"));
    QVERIFY(trash && trash->isEnabled());
    trash->click();
    QTRY_COMPARE_WITH_TIMEOUT(folderOf(*mailbox_, id), kTrash, hang_guard::kLimitMs);
    // Once the message is in the trash, the pane asks to leave it, exactly once. The notice is
    // then checked without any wait, so it has to be up by the time the navigation has been seen.
    QTRY_COMPARE_WITH_TIMEOUT(navigation.size(), 1, hang_guard::kLimitMs);
    NoticeHost *host = NoticeHost::ofWindow(pane);
    // Comparing the whole list also rules out a second staying notice next to this one.
    QCOMPARE(host->stayingTexts(), QStringList{QStringLiteral("Message déplacé vers la corbeille.")});
    auto *bar = window.findChild<NoticeBar *>(QStringLiteral("noticeStaying"));
    QVERIFY(bar);
    auto *undo = bar->findChild<QPushButton *>(QStringLiteral("noticeAction"));
    QVERIFY(undo && undo->isVisible());
    QCOMPARE(undo->text(), QStringLiteral("Annuler"));
    // Persistent: it is still there long after an ordinary notice would have gone (a wait on
    // the program's clock, which times the notices: an ordinary one's timer is due before it).
    QCoro::waitFor(
        kit::Clock::current()->sleep(std::chrono::milliseconds(Notice::kDefaultDurationMs * 5 / 4)));
    QVERIFY(undo->isVisible());
    undo->click();
    // The undo is judged on the server too: the message is back in the inbox it came from, not
    // merely shown again.
    QTRY_COMPARE_WITH_TIMEOUT(folderOf(*mailbox_, id), kInbox, hang_guard::kLimitMs);
}

// A flag (or the read mark) changes the header's actions only: the sender's line is the same
// widget, so a pointer resting on it keeps its tooltip; another message's lines are new.
void ReadingActionsTest::headerLinesStayWhileTheActionsChange()
{
    localsuite::NewMessage message;
    message.fromName = QStringLiteral("A sender with a name long enough to be cut short in a narrow pane");
    const QString id = mailbox_->insert(message);
    ReadingWindow window;
    ReadingPane *pane = openPane(*mailbox_, &window, id);
    QVERIFY(pane);
    // A QPointer turns null when its widget is destroyed. That is what lets the test tell a
    // rebuilt button from a kept line; a plain pointer to a deleted widget would still look valid.
    QPointer<QWidget> line = pane->detailView()->findChild<QWidget *>(QStringLiteral("headerFrom"));
    QPointer<QToolButton> flag = pane->detailView()->findChild<QToolButton *>(
        QStringLiteral("readingFlagButton"));
    QVERIFY(line && flag);
    flag->click();
    QTRY_VERIFY_WITH_TIMEOUT(!flag,
                             hang_guard::kLimitMs); // the actions were made again for the flagged message
    QVERIFY(line);
    // Being alive is not enough: the old line could linger beside a new one. The search has to
    // return this very widget, and the single headerMeta shows that the block of lines was not
    // built twice.
    QCOMPARE(pane->detailView()->findChild<QWidget *>(QStringLiteral("headerFrom")), line.data());
    QCOMPARE(pane->detailView()->findChildren<QWidget *>(QStringLiteral("headerMeta")).size(), 1);
    auto *newFlag = pane->detailView()->findChild<QToolButton *>(QStringLiteral("readingFlagButton"));
    QVERIFY(newFlag && newFlag->isVisible());
    // One button exactly: the earlier set of actions is really gone and not just hidden beneath
    // the new one.
    QCOMPARE(pane->detailView()->findChildren<QToolButton *>(QStringLiteral("readingFlagButton")).size(), 1);
}

void ReadingActionsTest::senderEntriesNavigate()
{
    localsuite::NewMessage message;
    // Both "+" and "&" have a meaning in a query string: a bare "+" may be read as a space and "&"
    // starts the next parameter. The address must therefore arrive as a%2Bb%26c%40example.test,
    // and in the search the colon of "from:" is encoded too, because it belongs to the value of q.
    message.fromAddress = QStringLiteral("a+b&c@example.test");
    const QString id = mailbox_->insert(message);
    ReadingWindow window;
    ReadingPane *pane = openPane(*mailbox_, &window, id, QStringLiteral("INBOX"));
    QVERIFY(pane);
    QSignalSpy navigation(pane, &ReadingPane::navigationRequested);
    pane->detailView()->findChild<QAction *>(QStringLiteral("searchSender"))->trigger();
    pane->detailView()->findChild<QAction *>(QStringLiteral("createRule"))->trigger();
    // Checked without waiting: both entries emit their navigation while trigger() runs. The order
    // of the two recorded locations follows the order of the two calls.
    QCOMPARE(navigation.size(), 2);
    QCOMPARE(navigation[0].first().toString(),
             QStringLiteral("/mail/INBOX?q=from%3Aa%2Bb%26c%40example.test"));
    QCOMPARE(navigation[1].first().toString(), QStringLiteral("/rules?from=a%2Bb%26c%40example.test"));
}

// Each row is one key press under one scheme. A kind changes the reading context: a draft, the
// trash, a busy pane, a folder without archiving, or a message that is both first and last in its
// list. The cheat sheet appears both as Shift+Slash and as Shift+Question, since the key reported
// for the same press can differ.
void ReadingActionsTest::keyBindings_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("kind"); // "", "draft", "trash", "disabled", "noArchive", "edges"
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected"); // -1: nothing

    using A = ReadingKeyAction;
    const int none = -1, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, no = Qt::NoModifier;
    const struct {
        const char *name;
        const char *scheme;
        const char *kind;
        int key;
        int modifiers;
        int expected;
    } rows[] = {
        {"outlook reply", "outlook", "", Qt::Key_R, ctrl, int(A::reply)},
        {"outlook reply all", "outlook", "", Qt::Key_R, ctrl | shift, int(A::replyAll)},
        {"outlook forward", "outlook", "", Qt::Key_F, ctrl, int(A::forward)},
        {"outlook flag", "outlook", "", Qt::Key_Insert, no, int(A::flag)},
        {"outlook backspace archives", "outlook", "", Qt::Key_Backspace, no, int(A::archive)},
        {"outlook backspace, archive not allowed", "outlook", "noArchive", Qt::Key_Backspace, no, none},
        {"outlook delete", "outlook", "", Qt::Key_Delete, no, int(A::trash)},
        {"outlook previous", "outlook", "", Qt::Key_Comma, ctrl, int(A::previous)},
        {"outlook next", "outlook", "", Qt::Key_Period, ctrl, int(A::next)},
        {"outlook plain r does nothing", "outlook", "", Qt::Key_R, no, none},
        {"unknown scheme is outlook", "vim", "", Qt::Key_R, ctrl, int(A::reply)},
        {"gmail reply", "gmail", "", Qt::Key_R, no, int(A::reply)},
        {"gmail reply all", "gmail", "", Qt::Key_A, no, int(A::replyAll)},
        {"gmail flag", "gmail", "", Qt::Key_S, no, int(A::flag)},
        {"gmail archive", "gmail", "", Qt::Key_E, no, int(A::archive)},
        {"gmail backspace does nothing", "gmail", "", Qt::Key_Backspace, no, none},
        {"gmail k", "gmail", "", Qt::Key_K, no, int(A::previous)},
        {"gmail j", "gmail", "", Qt::Key_J, no, int(A::next)},
        {"gmail j on the last row", "gmail", "edges", Qt::Key_J, no, none},
        {"gmail k on the first row", "gmail", "edges", Qt::Key_K, no, none},
        {"gmail ctrl+r is not r", "gmail", "", Qt::Key_R, ctrl, none},
        {"yahoo backspace trashes", "yahoo", "", Qt::Key_Backspace, no, int(A::trash)},
        {"yahoo delete trashes", "yahoo", "", Qt::Key_Delete, no, int(A::trash)},
        {"yahoo has no flag key", "yahoo", "", Qt::Key_S, no, none},
        {"yahoo has no j", "yahoo", "", Qt::Key_J, no, none},
        {"cheat sheet as shift+slash", "yahoo", "", Qt::Key_Slash, shift, int(A::cheatSheet)},
        {"cheat sheet as question mark", "gmail", "", Qt::Key_Question, shift, int(A::cheatSheet)},
        {"off: escape closes", "off", "", Qt::Key_Escape, no, int(A::close)},
        {"off: nothing else", "off", "", Qt::Key_Delete, no, none},
        {"off: no cheat sheet", "off", "", Qt::Key_Question, shift, none},
        {"draft: escape only", "gmail", "draft", Qt::Key_R, no, none},
        {"draft: escape", "gmail", "draft", Qt::Key_Escape, no, int(A::close)},
        {"trash: escape only", "outlook", "trash", Qt::Key_Delete, no, none},
        {"busy: not even escape", "outlook", "disabled", Qt::Key_Escape, no, none},
    };
    // The C strings of the table become QString values as they are streamed, which is what the
    // QString columns and QFETCH need.
    for (const auto &row : rows)
        QTest::newRow(row.name) << row.scheme << row.kind << row.key << row.modifiers << row.expected;
}

void ReadingActionsTest::keyBindings()
{
    QFETCH(QString, scheme);
    QFETCH(QString, kind);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expected);
    ReadingKeyContext context;
    context.scheme = scheme;
    context.isDraft = kind == u"draft";
    context.disabled = kind == u"disabled";
    // Lower case here, while the other tests pass the token in upper case, so the rule for the
    // trash must not depend on the letter case.
    context.folderToken = kind == u"trash" ? QStringLiteral("trash") : QStringLiteral("INBOX");
    context.archiveAllowed = kind != u"noArchive";
    // "edges" removes both neighbours at once: with nothing before or after the message, k and j
    // must lead to no action.
    context.hasPrevious = kind != u"edges";
    context.hasNext = kind != u"edges";
    // Two steps: the context gives the list of bindings in force, then the key is looked up in it
    // together with its exact modifiers, which is why Ctrl+R does not count as gmail's R. No match
    // gives an empty optional, written as -1 for the comparison.
    const auto action = readingKeyAction(readingKeyBindings(context), key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(action ? int(*action) : -1, expected);
}

void ReadingActionsTest::keysAgainstServer_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("folderAfter"); // "": unchanged

    QTest::newRow("yahoo: backspace trashes") << "yahoo"
                                              << "INBOX" << int(Qt::Key_Backspace) << kTrash;
    QTest::newRow("outlook: backspace archives") << "outlook"
                                                 << "INBOX" << int(Qt::Key_Backspace) << kArchive;
    // In this scheme Backspace archives, and the message is already in the archive. The key must
    // then do nothing at all, and above all not fall back to the trash.
    QTest::newRow("outlook in the archive: backspace does nothing")
        << "outlook"
        << "ARCHIVE" << int(Qt::Key_Backspace) << "";
    QTest::newRow("off: delete does nothing") << "off"
                                              << "INBOX" << int(Qt::Key_Delete) << "";
    QTest::newRow("gmail: delete trashes") << "gmail"
                                           << "INBOX" << int(Qt::Key_Delete) << kTrash;
}

void ReadingActionsTest::keysAgainstServer()
{
    QFETCH(QString, scheme);
    QFETCH(QString, token);
    QFETCH(int, key);
    QFETCH(QString, folderAfter);
    // The scheme is stored before the window and the pane exist, so the pane finds it from the
    // start.
    useSettings({{QStringLiteral("keyboardScheme"), scheme}});
    localsuite::NewMessage message;
    // Keeps the stored folder in line with the token, as a real route would. It is also the folder
    // that the rows without a move compare with at the end.
    const QString folderId = token == u"ARCHIVE" ? kArchive : kInbox;
    message.folderId = folderId;
    const QString id = mailbox_->insert(message);
    ReadingWindow window;
    loadFolders(*mailbox_, &window);
    ReadingPane *pane = openPane(*mailbox_, &window, id, token, folderId);
    QVERIFY(pane);
    QSignalSpy navigation(pane, &ReadingPane::navigationRequested);
    QTest::keyClick(pane->detailView(), Qt::Key(key));
    if (folderAfter.isEmpty()) {
        // The flag's write is the barrier: a move the key had started would have left before
        // it. Once every request is answered, what a stray move did would show.
        auto *flag = pane->detailView()->findChild<QToolButton *>(QStringLiteral("readingFlagButton"));
        QVERIFY(flag);
        flag->click();
        QTRY_VERIFY(sawRequest(*mailbox_, QStringLiteral("PATCH"), QStringLiteral("/flags")));
        // A status of 0 marks a request that has been logged but not answered yet. Waiting until
        // none is left keeps the folder check below from passing just because a move is still
        // under way.
        QTRY_VERIFY(std::ranges::all_of(mailbox_->suite->requests(),
                                        [](const localsuite::LoggedRequest &r) { return r.status != 0; }));
        // std::get throws when the state holds another alternative, so the type is tested first
        // and the short-circuit protects the second half. Not busy means that the pane has
        // finished with the flag's answer.
        QTRY_VERIFY(std::holds_alternative<ReadMessageLoaded>(pane->cubit()->state())
                    && !std::get<ReadMessageLoaded>(pane->cubit()->state()).busy);
        QCOMPARE(folderOf(*mailbox_, id), folderId);
        QVERIFY(navigation.isEmpty());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(folderOf(*mailbox_, id), folderAfter, hang_guard::kLimitMs);
    }
    // Escape still works when the other keys are off: it closes the message by asking for its
    // folder's route. The count of 1 holds because this scheme's row has just shown that no
    // navigation came before.
    if (scheme == u"off") {
        QTest::keyClick(pane->detailView(), Qt::Key_Escape);
        QCOMPARE(navigation.size(), 1);
        QCOMPARE(navigation.first().first().toString(), QStringLiteral("/mail/INBOX"));
    }
}

// The keys are spelled as on a French keyboard, "Maj" being Shift. An unknown scheme shows the
// outlook rows, as it does for the bindings. Yahoo has 8 rows against 11 for the other two: no
// flag, previous or next, and its two trash keys share one row. With the keys off there is no row.
void ReadingActionsTest::cheatSheetRows_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("outlook") << "outlook" << QStringList{"Ctrl+R",         "Ctrl+Maj+R",  "Ctrl+F", "Inser",
                                                         "Retour arrière", "Suppr",       "Ctrl+,", "Ctrl+.",
                                                         "Échap",          "F6 / Maj+F6", "Maj+?"};
    QTest::newRow("unknown is outlook")
        << "emacs" << QStringList{"Ctrl+R", "Ctrl+Maj+R", "Ctrl+F", "Inser",       "Retour arrière", "Suppr",
                                  "Ctrl+,", "Ctrl+.",     "Échap",  "F6 / Maj+F6", "Maj+?"};
    QTest::newRow("gmail") << "gmail" << QStringList{"R", "A", "F",     "S",           "E",    "Suppr",
                                                     "K", "J", "Échap", "F6 / Maj+F6", "Maj+?"};
    QTest::newRow("yahoo") << "yahoo"
                           << QStringList{"R",     "A",           "F",    "E", "Suppr / Retour arrière",
                                          "Échap", "F6 / Maj+F6", "Maj+?"};
    QTest::newRow("off") << "off" << QStringList{};
}

void ReadingActionsTest::cheatSheetRows()
{
    QFETCH(QString, scheme);
    QFETCH(QStringList, keys);
    QStringList shown;
    for (const KeyboardShortcutHelp &row : readingCheatSheetRows(scheme))
        shown << row.keys;
    QCOMPARE(shown, keys);
    // Labels are checked for this scheme because its rows shift: without a flag row and with the
    // trash keys merged, index 4 is the "Suppr / Retour arrière" row, whose label must be the
    // delete one.
    if (scheme == u"yahoo") {
        const auto rows = readingCheatSheetRows(scheme);
        QCOMPARE(rows.first().label, QStringLiteral("Répondre"));
        QCOMPARE(rows.at(4).label, QStringLiteral("Supprimer"));
    }
}

void ReadingActionsTest::cheatSheetOpensFromPane()
{
    useSettings({{QStringLiteral("keyboardScheme"), QStringLiteral("gmail")}});
    const QString id = mailbox_->insert({});
    ReadingWindow window;
    ReadingPane *pane = openPane(*mailbox_, &window, id);
    QVERIFY(pane);
    QTest::keyClick(pane->detailView(), Qt::Key_Question, Qt::ShiftModifier);
    QWidget *sheet = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((sheet = window.findChild<QWidget *>(QStringLiteral("keyboardCheatSheet"))),
                             hang_guard::kLimitMs);
    // Row 0 shows the first key of the gmail list, R for reply. Under the outlook scheme it would
    // be a Ctrl combination, so this also shows that the sheet follows the setting.
    QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("cheatSheetKeys_0"))->text(), QStringLiteral("R"));
    sheet->findChild<QPushButton *>(QStringLiteral("keyboardCheatSheetClose"))->click();
    // Closed means destroyed here: the wait ends only when the window no longer has the sheet
    // among its children, not when it is merely hidden.
    QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<QWidget *>(QStringLiteral("keyboardCheatSheet")),
                             hang_guard::kLimitMs);
}

// The class is declared in a .cpp file, so the moc output has to be included below it, after the
// full declaration, for its slots and Q_OBJECT code to be compiled.
RZ_TEST_CLASS(ReadingActionsTest)
#include "reading_actions_test.moc"
