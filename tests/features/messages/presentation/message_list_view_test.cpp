/*
 * Drives the message list view, with its cubit, model and row delegate, against a test mail
 * server, and checks the screen, the selection, the navigation calls and the requests the server
 * logged. A test fills the mailbox first, then provides folders or settings where it needs them,
 * and only then shows the list, whose load has ended when showList returns. After that it clicks,
 * presses keys or triggers menu entries and spins the event loop until the result arrives. Two
 * tests leave the server out and feed made-up messages straight to a rows view, to check scrolling
 * and timers.
 */
#include "features/messages/application/mail_fixture.h"
#include "support/hang_guard.h"
#include "support/notices_seen.h"
#include "support/test_group.h"

#include "core/widgets/notice_host.h"
#include "core/widgets/provided.h"
#include "features/account/application/account_selection_store.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/messages/application/compose_session.h"
#include "features/messages/application/compose_session_controller.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_row_delegate.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "features/messages/presentation/message_list_view.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/service_registry.h"
#include "l10n/l10n.h"
#include "localsuite/mailbox_store.h"

#include <QContextMenuEvent>
#include <QJsonDocument>
#include <QJsonObject>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using localsuite::FaultRule;

namespace {

// Faults are matched and requests counted by this path, so it has to spell the account and folder
// ids exactly as the list's own page requests do.
const QString kListPath = QStringLiteral("/api/v1/accounts/acc-1/folders/acc-1-inbox/messages");

// Turns "m2,m3" into a set, so that selections compare without regard to order. Empty parts are
// skipped: an empty string gives an empty set, not a set holding one empty id.
QSet<QString> setOf(const QString &csv)
{
    QSet<QString> out;
    for (const QString &id : csv.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.insert(id.trimmed());
    return out;
}

} // namespace

// One object runs the whole class, so a member keeps its value from test to test unless init or
// cleanup renews it. The helpers under "private:" are not slots and Qt Test does not run them.
// Their order matters: seedInbox, then provideFolders where folders are needed, then showList,
// then click or contextMenu.
class MessageListViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test and again before each row of a data table, so one case's
    // selection, messages or server faults do not reach the next.
    void init()
    {
        navigations_.clear();
        fx_ = std::make_unique<MailFixture>();
        host_ = std::make_unique<QWidget>();
        // The tests compare whole English sentences, so the language is fixed before a view is
        // built. The host owns this object and takes it along in cleanup.
        auto *l10n = new L10n(host_.get());
        l10n->setDisplayLanguage(QStringLiteral("en"));
        new QVBoxLayout(host_.get());
        // With no margins the view gets the full size of the host, so the height passed to
        // showList is the height the list really has.
        host_->layout()->setContentsMargins(0, 0, 0, 0);
    }
    void cleanup()
    {
        // The order matters. The host goes first because it owns the view and the cubits, which
        // work with the fixture's repository; then the singletons a test registered; and the
        // fixture with its server last, when nothing on screen uses it any more.
        host_.reset();
        kit::ServiceRegistry::instance().reset();
        fx_.reset();
    }

    void clicks_data();
    void clicks();
    void shortListPagesToTheEnd();
    void emptyAndFailedLists();
    void emptyFolderComposeOpensATab();
    void tenThousandRowsWithoutWidgets();
    void spinnerTurnsOnlyOnScreen();
    void selectionBarReportsPartialResult();
    void foldedGroupHidesItsRows();
    void headerAndBarByFolder_data();
    void headerAndBarByFolder();
    void contextMenuByFolder_data();
    void contextMenuByFolder();
    void openFromMenuFollowsModifiers();
    void reportPhishing_data();
    void reportPhishing();
    void keysOnRow_data();
    void keysOnRow();
    void movesWithKeys_data();
    void movesWithKeys();
    void hoverStripButtons();

private:
    // Replaces the whole mailbox with messages m1 to m<count> in one folder and returns the ids
    // the store gave back. The times fall by a minute per message, so m1 is the newest. The shape
    // callback gets the number, from 1, and the filled message just before it is stored, so it can
    // override any field set here.
    QStringList seedInbox(int count, const std::function<void(int, localsuite::NewMessage &)> &shape = {},
                          const QString &folderId = MailFixture::inbox)
    {
        // Has no folder condition: messages the fixture put into other folders go as well, which
        // keeps the lists and counts limited to what the test seeded.
        fx_->serverDb().exec(QStringLiteral("DELETE FROM messages"));
        localsuite::MailboxStore store(fx_->server());
        // An hour back, so that no message lies in the future. It also means that shortly after
        // midnight the messages can belong to yesterday; a test that depends on the day sets its
        // own times.
        const QDateTime base = QDateTime::currentDateTimeUtc().addSecs(-3600);
        QStringList ids;
        for (int i = 1; i <= count; ++i) {
            localsuite::NewMessage m;
            m.id = QStringLiteral("m%1").arg(i);
            m.accountId = MailFixture::account;
            m.folderId = folderId;
            m.subject = QStringLiteral("Subject %1").arg(i);
            m.fromAddress = QStringLiteral("alice@example.test");
            m.receivedAt = base.addSecs(-60 * i);
            if (shape)
                shape(i, m);
            ids << store.insert(m);
        }
        // Runs once after the loop, so it takes in the delete above too, even when no message was
        // inserted.
        store.refreshCounts(MailFixture::account);
        return ids;
    }

    // The holder is a direct child of the host, as the shell provides it; the view is made
    // first and parented afterwards.
    MessageListView *showList(int height = 700, const QString &token = QStringLiteral("INBOX"),
                              const QString &folderId = MailFixture::inbox, MessageListOptions options = {})
    {
        // The cubit exists before the view, and the view is not handed it: the constructor gets
        // only the token and an empty option. The view has to find the cubit through its parents
        // once it is in the host.
        cubit_ = new MessageListCubit(fx_->repository, MailFixture::account, folderId, options, host_.get());
        auto *view = new MessageListView(token, std::nullopt);
        // Set before the view is shown, so an early navigation is recorded too. The list keeps the
        // order of the calls, and the tests compare it as a whole.
        view->navigate = [this](const QString &location) { navigations_ << location; };
        host_->layout()->addWidget(view);
        host_->resize(420, height);
        host_->show();
        // Waits for the first load only. Pages that the view asks for by itself can still be under
        // way when this returns, which is why several tests go on to wait for a row.
        await(cubit_->load());
        return view;
    }

    // std::get throws when the cubit is in another state, such as an error, so this is for use
    // after a load that succeeded.
    const MessageListLoaded &loaded() const { return std::get<MessageListLoaded>(cubit_->state()); }

    // The account's folders, loaded, above the view (they give the archive and junk folders).
    FolderListCubit *provideFolders()
    {
        // Kept in the member because some tests need the same repository afterwards, to register
        // it or to build the settings on it. They have to call this function first.
        accounts_ = std::make_shared<AccountRepository>(std::make_shared<MailApiClient>(fx_->http));
        auto *folders = new FolderListCubit(accounts_, std::make_shared<AccountSelectionStore>(), nullptr);
        // Created without a parent and then put under the host, where a view added later can find
        // it and where cleanup deletes it.
        folders->setParent(host_.get());
        await(folders->load());
        return folders;
    }

    // Opens the row's context menu as a secondary click does; the menu, or null.
    QMenu *contextMenu(MessageListView *view, const QString &id)
    {
        const int row = view->model()->rowOfMessage(id);
        if (row < 0)
            return nullptr;
        // The row must be on screen before its rectangle is taken: the event position is in
        // viewport coordinates.
        view->rows()->scrollTo(view->model()->index(row));
        const QPoint at = view->rows()->rowRect(row).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->rows()->viewport()->mapToGlobal(at));
        // sendEvent delivers at once, so the menu has to exist when it returns. The view must open
        // it without blocking, or the test could not go on to read the entries.
        QCoreApplication::sendEvent(view->rows()->viewport(), &event);
        return view->findChild<QMenu *>(QStringLiteral("messageRowContextMenu"));
    }

    // The entries' keys, "-" for a divider.
    static QStringList entriesOf(const QMenu *menu)
    {
        QStringList out;
        // A divider has no key of its own here, so its place in the order is checked through the
        // "-" mark.
        for (const QAction *a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return out;
    }

    // Null when no entry carries the key. The keys are object names, so the lookup does not depend
    // on the language or on texts that change with the message, such as "Pin" and "Unpin".
    static QAction *entry(const QMenu *menu, const QString &key)
    {
        for (QAction *a : menu->actions())
            if (a->objectName() == key)
                return a;
        return nullptr;
    }

    // The calls that changed something, as "<method> <path after the account>".
    QStringList writes() const
    {
        QStringList out;
        const QString prefix = QStringLiteral("/api/v1/accounts/acc-1");
        // Reads are dropped, because page loads and refreshes can come at any time. What is left
        // is cut after the account: a POST to /api/v1/accounts/acc-1/messages/m1/move becomes
        // "POST /messages/m1/move". Tests clear the log just before the action, so writes from
        // their own setup do not count.
        for (const localsuite::LoggedRequest &r : fx_->suite.requests())
            if (r.method != QLatin1String("GET") && r.path.startsWith(prefix))
                out << r.method + QLatin1Char(' ') + r.path.mid(prefix.size());
        return out;
    }

    // Clicks the row of a message by id, with the pointer moved there first as a user would do.
    // The row is looked up on each call, because selecting, folding and paging can move rows.
    void click(MessageListView *view, const QString &id, Qt::KeyboardModifiers modifiers = {})
    {
        const int row = view->model()->rowOfMessage(id);
        // A failed check returns from this helper only; the failure is recorded, but the calling
        // test runs on to its next line.
        QVERIFY2(row >= 0, qPrintable(id));
        view->rows()->scrollTo(view->model()->index(row));
        // Well inside the text column: away from the hover checkbox and the hover buttons.
        const QRect r = view->rows()->rowRect(row);
        // Six pixels above the bottom edge is below the strip of buttons, which keeps to the first
        // line, and 120 px from the left is past the checkbox that appears on hover.
        const QPoint at(r.left() + 120, r.bottom() - 6);
        QTest::mouseMove(view->rows()->viewport(), at);
        QTest::mouseClick(view->rows()->viewport(), Qt::LeftButton, modifiers, at);
    }

    // Holds the server, its database and the repository the cubits use, so it has to outlive the
    // host below.
    std::unique_ptr<MailFixture> fx_;
    // Top-level window that stands in for the shell: it owns the view and whatever the view looks
    // up among its parents.
    std::unique_ptr<QWidget> host_;
    std::shared_ptr<AccountRepository> accounts_;
    // The host owns the cubit; the guarded pointer turns null when cleanup deletes the host, so it
    // cannot dangle between tests.
    QPointer<MessageListCubit> cubit_;
    // The locations passed to the view's navigate callback, oldest first. Nothing acts on them, so
    // a test that needs the route to come back calls setOpenMessageId itself.
    QStringList navigations_;
};

void MessageListViewTest::clicks_data()
{
    // Each click is "<id>" or "<modifier>+<id>" with modifier shift, ctrl or meta.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("opened");
    // With nothing selected and no modifier, a click only opens the message and leaves the
    // selection empty.
    QTest::newRow("plain click opens") << QStringList{"m2"} << "" << QStringList{"m2"};
    // There is no earlier click to measure a range from, so Shift acts on the one row.
    QTest::newRow("shift without anchor toggles one") << QStringList{"shift+m3"} << "m3" << QStringList{};
    QTest::newRow("shift after shift adds the span")
        << QStringList{"shift+m2", "shift+m5"} << "m2,m3,m4,m5" << QStringList{};
    // The plain click opens m4 and also becomes the start of the range, so Shift on m2 takes m2,
    // m3 and m4, including the opened message, and opens nothing more.
    QTest::newRow("opening anchors the range")
        << QStringList{"m4", "shift+m2"} << "m2,m3,m4" << QStringList{"m4"};
    // The range runs from m3, the last toggled row, and not from m1: it adds m4 and m5, m1 stays
    // from before, and m2 is never touched.
    QTest::newRow("ctrl toggles and moves the anchor")
        << QStringList{"ctrl+m1", "ctrl+m3", "shift+m5"} << "m1,m3,m4,m5" << QStringList{};
    QTest::newRow("meta toggles like ctrl") << QStringList{"meta+m2", "meta+m2"} << "" << QStringList{};
    // While something is selected a plain click toggles: {m1}, then {m1, m2}, then {m2}. None of
    // the three clicks opens a message.
    QTest::newRow("plain click in a selection toggles")
        << QStringList{"ctrl+m1", "m2", "m1"} << "m2" << QStringList{};
    // The pinned message comes first in the range order.
    QTest::newRow("pinned row anchors, range crosses into the main rows")
        << QStringList{"m6", "shift+m2"} << "m6,m1,m2" << QStringList{"m6"};
    // The click goes through as a plain one: m6 opens and the selection stays empty.
    QTest::newRow("modifiers do not select a pinned row")
        << QStringList{"ctrl+m6"} << "" << QStringList{"m6"};
}

void MessageListViewTest::clicks()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, selected);
    QFETCH(QStringList, opened);
    // m6 is the pinned one although it is the oldest, so its place above m1 comes from the pin and
    // not from its date.
    seedInbox(6, [](int i, localsuite::NewMessage &m) { m.isPinned = i == 6; });
    MessageListView *view = showList();
    // Shows that the view found the holder in its host, since it was not passed in.
    QCOMPARE(view->cubit(), cubit_.data());
    QVERIFY(spinUntil([&] { return view->model()->rowOfMessage(QStringLiteral("m5")) >= 0; }));
    for (const QString &c : clicks) {
        // A click without a modifier has a single part, so first() and last() are both the id and
        // none of the names below matches.
        const QStringList parts = c.split(QLatin1Char('+'));
        Qt::KeyboardModifiers modifiers;
        if (parts.first() == QLatin1String("shift"))
            modifiers = Qt::ShiftModifier;
        else if (parts.first() == QLatin1String("ctrl"))
            modifiers = Qt::ControlModifier;
        else if (parts.first() == QLatin1String("meta"))
            modifiers = Qt::MetaModifier;
        click(view, parts.last(), modifiers);
    }
    // Compared as sets, while the opened messages below are compared in the order of the clicks.
    QCOMPARE(loaded().selectedIds, setOf(selected));
    QStringList expected;
    for (const QString &id : opened)
        expected << QStringLiteral("/mail/INBOX/") + id;
    QCOMPARE(navigations_, expected);
}

// Fifty rows do not fill a tall pane and give no scroll movement: the view asks for the
// following pages by itself until the folder ends.
void MessageListViewTest::shortListPagesToTheEnd()
{
    seedInbox(120);
    // Room for 200 rows of 80 px and the paging row, while only 120 messages exist, so the pane
    // cannot fill up and no scrolling can trigger a page.
    MessageListView *view = showList(MessageRowDelegate::kMoreHeight + 200 * 80);
    // Makes sure the window really got this height. On a smaller one the list might need
    // scrolling, and the test would prove something else.
    QCOMPARE(host_->height(), MessageRowDelegate::kMoreHeight + 200 * 80);
    QVERIFY(spinUntil([&] { return !loaded().hasMore; }));
    QCOMPARE(loaded().messages.size(), 120);
    const int rows = view->model()->rowCount();
    // Once the folder has ended the paging row has to be gone too, not just the flag in the state.
    QVERIFY(view->model()->rowAt(rows - 1).kind != MessageListRowKind::more);
    // Pages of 50, 50 and 20 make three requests. An exact count also catches a page asked for
    // twice and a further request after the last one.
    QCOMPARE(fx_->requestCount(QStringLiteral("GET"), kListPath), 3);
}

void MessageListViewTest::emptyAndFailedLists()
{
    seedInbox(0);
    MessageListView *view = showList();
    // An empty folder is a loaded state with no messages; it shows its own label in place of rows.
    auto *label = view->findChild<QLabel *>(QStringLiteral("emptyMessagesLabel"));
    QVERIFY(label && label->isVisible());
    QCOMPARE(label->text(), QStringLiteral("You're up to date"));

    FaultRule broken;
    broken.method = QStringLiteral("GET");
    broken.path = kListPath;
    broken.status = 404;
    fx_->suite.addFault(broken);
    // Loads again in the same view, so the error text has to replace the empty text already on
    // screen. The 404 is shown as a sentence about the folder, not as a number.
    await(cubit_->load());
    auto *error = view->findChild<QLabel *>(QStringLiteral("messageListErrorText"));
    QVERIFY(error && error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("Folder not found."));
}

// The empty drafts folder's button opens a blank message for the folder list's account, written
// with the list's repository, in a compose tab when the shell keeps them.
void MessageListViewTest::emptyFolderComposeOpensATab()
{
    seedInbox(0);
    auto controller = std::make_shared<ComposeSessionController>();
    // Registered before the view exists, so the view can find it whenever it looks. The registry
    // is emptied in cleanup, which keeps the controller out of other tests.
    kit::ServiceRegistry::instance().registerSingleton<ComposeSessionController>(controller);
    provideFolders();
    // Only the token says drafts; the folder id is still the inbox. So the compose button depends
    // on the token here, and the list is empty because nothing was seeded.
    MessageListView *view = showList(700, QStringLiteral("DRAFTS"));
    auto *button = view->findChild<QPushButton *>(QStringLiteral("emptyMessagesComposeButton"));
    QVERIFY(button);
    QVERIFY(spinUntil([&] { return button->isVisible(); }));
    // Rules out a session left from before, so the one counted after the click comes from the
    // button.
    QVERIFY(!controller->hasSessions());
    button->click();
    QVERIFY(spinUntil([&] { return controller->hasSessions(); }));
    QCOMPARE(controller->sessions().size(), 1);
    QCOMPARE(controller->sessions().first()->accountId(), MailFixture::account);
    // The same repository object, not just an equal one, so the draft is written through the one
    // the list reads from.
    QCOMPARE(controller->sessions().first()->repository(), fx_->repository);
}

void MessageListViewTest::tenThousandRowsWithoutWidgets()
{
    // Model, delegate and view stand in this order because locals are destroyed in reverse: the
    // view, which was given pointers to the other two, goes first.
    MessageListModel model;
    MessageListModel::Context context;
    context.now = QDateTime::currentDateTime();
    context.allowance.actionsAllowed = true;
    model.setContext(context);
    MessageListLoaded state;
    for (int i = 0; i < 10000; ++i) {
        MessageSummary m;
        m.id = QStringLiteral("id%1").arg(i);
        m.subject = kit::OutsideText(QStringLiteral("Subject %1").arg(i));
        m.fromAddress = kit::OutsideText(QStringLiteral("someone@example.test"));
        // Ten minutes apart, 10000 messages reach back about 69 days, so the list also holds many
        // date headers.
        m.receivedAt = context.now.addSecs(-600 * i);
        // A remainder of 0 means unread, so one message in three is drawn as unread and the rest
        // as read.
        m.isRead = i % 3;
        state.messages << m;
    }
    model.setState(state);
    MessageRowDelegate delegate;
    MessageRowsView view(&model, &delegate);
    view.resize(420, 800);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    // Row numbers count the date headers as well. A row above 9000 near the lower edge shows that
    // the scroll bar covers the whole list and not just a part laid out so far.
    QVERIFY(view.indexAt(QPoint(10, view.viewport()->height() - 10)).row() > 9000);
    // Forces a real paint of the rows at the end of the list.
    QVERIFY(!view.grab().isNull());
    // Rows are painted by the delegate. One child widget per row would make a list of this length
    // slow and large.
    QCOMPARE(view.viewport()->findChildren<QWidget *>().size(), 0);
}

// The "more" row's spinner wakes the window 25 times a second: it turns only while that row is
// on screen, so an idle window with the list scrolled up, or hidden, runs no timer.
void MessageListViewTest::spinnerTurnsOnlyOnScreen()
{
    // The variable is taken away for this test only. The guard puts the value back on any way out,
    // also when a failed check returns early, so later tests in the same process see it again.
    const QByteArray automated = qgetenv("REZADAZED_AUTOMATED_TEST");
    qunsetenv("REZADAZED_AUTOMATED_TEST");
    const auto restore = qScopeGuard([&] { qputenv("REZADAZED_AUTOMATED_TEST", automated); });
    MessageListModel model;
    MessageListModel::Context context;
    context.now = QDateTime::currentDateTime();
    model.setContext(context);
    MessageListLoaded state;
    for (int i = 0; i < 200; ++i) {
        MessageSummary m;
        m.id = QStringLiteral("id%1").arg(i);
        m.subject = kit::OutsideText(QStringLiteral("Subject %1").arg(i));
        m.fromAddress = kit::OutsideText(QStringLiteral("someone@example.test"));
        m.receivedAt = context.now.addSecs(-600 * i);
        state.messages << m;
    }
    state.hasMore = true;
    state.loadingMore = true; // no page request: the view alone
    model.setState(state);
    MessageRowDelegate delegate;
    MessageRowsView view(&model, &delegate);
    view.resize(420, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The timer is a named child of the view, so the test can watch it directly instead of
    // comparing painted frames.
    auto *spinner = view.findChild<QTimer *>(QStringLiteral("messageRowsSpinner"));
    QVERIFY(spinner);
    QCoreApplication::processEvents();
    // The list starts at the top, and 200 messages in a 600 px pane keep the paging row far below.
    // The events are processed first, so the check is made after the first paint and not before
    // it.
    QVERIFY(!spinner->isActive());

    // The timer may start only when the event loop has handled the scroll, so this check and those
    // below retry instead of looking once.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QTRY_VERIFY(spinner->isActive());
    view.verticalScrollBar()->setValue(0);
    QTRY_VERIFY(!spinner->isActive());
    // Scrolled down once more so that the timer is running when the view is hidden. From the top
    // it would be stopped already, and hiding would prove nothing.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QTRY_VERIFY(spinner->isActive());
    view.hide();
    QTRY_VERIFY(!spinner->isActive());
}

// Five selected, two of them already read: marking read is done on three and refused on two.
void MessageListViewTest::selectionBarReportsPartialResult()
{
    // m1 and m2 are the read ones, m3 to m5 the unread ones.
    seedInbox(5, [](int i, localsuite::NewMessage &m) { m.isRead = i <= 2; });
    MessageListView *view = showList();
    auto *header = view->findChild<QWidget *>(QStringLiteral("folderHeader"));
    auto *bar = view->findChild<QWidget *>(QStringLiteral("selectionBar"));
    // Header and selection bar share the same place and take turns: the header is there as long as
    // nothing is selected.
    QVERIFY(header->isVisible() && !bar->isVisible());
    for (int i = 1; i <= 5; ++i)
        click(view, QStringLiteral("m%1").arg(i), Qt::ControlModifier);
    QCOMPARE(loaded().selectionCount(), 5);
    QVERIFY(bar->isVisible() && !header->isVisible());
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("selectionCount"))->text(),
             QStringLiteral("5 selected"));
    auto *markRead = view->findChild<QToolButton *>(QStringLiteral("bulkMarkReadButton"));
    QVERIFY(markRead && markRead->isVisible());
    // Has to exist before the click, because it can only collect notices that appear while it is
    // there.
    NoticesSeen seen;
    markRead->click();
    QVERIFY(spinUntil([&] { return !seen.texts().isEmpty(); }));
    QCOMPARE(seen.last(), QStringLiteral("3 messages marked as read. 2 messages could not be processed."));
    // The bar gives way to the header again once the action is over, even though two of the five
    // messages were refused.
    QVERIFY(spinUntil([&] { return header->isVisible(); }));
}

void MessageListViewTest::foldedGroupHidesItsRows()
{
    // All three on one day whatever the hour of the run (an hour before now can be yesterday).
    const QDateTime noon(QDate::currentDate().addDays(-1), QTime(12, 0));
    // Local noon is turned into UTC only at the end. The three times are 11:59, 11:58 and 11:57
    // yesterday, so they share one date header.
    seedInbox(3, [&noon](int i, localsuite::NewMessage &m) { m.receivedAt = noon.toUTC().addSecs(-60 * i); });
    MessageListView *view = showList();
    QCOMPARE(view->model()->rowAt(0).kind, MessageListRowKind::dateHeader);
    const int before = view->model()->rowCount();
    const QRect header = view->rows()->rowRect(0);
    QTest::mouseClick(view->rows()->viewport(), Qt::LeftButton, {}, header.center());
    // Exactly three fewer: the header stays in row 0, so the group can be opened again.
    QCOMPARE(view->model()->rowCount(), before - 3);
    // A silent refresh keeps the group folded; a full reload opens it again.
    await(cubit_->refresh());
    // The refresh builds the rows anew, and the folded label has to be applied again to the same
    // three messages.
    QCOMPARE(view->model()->rowCount(), before - 3);
    await(cubit_->load());
    QCOMPARE(view->model()->rowCount(), before);
}

void MessageListViewTest::headerAndBarByFolder_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<QStringList>("headerShown");
    QTest::addColumn<QStringList>("headerHidden");
    QTest::addColumn<QStringList>("barShown");
    QTest::addColumn<QStringList>("barHidden");
    QTest::addColumn<QStringList>("moveTargets");
    QTest::addColumn<QStringList>("notMoveTargets");
    // The token and the folder id are separate columns because both count: the token can be a role
    // such as INBOX or a plain folder id. Header keys are checked with nothing selected, bar keys
    // with one message selected. Keys that matter little to a case are simply not listed.
    QTest::newRow("inbox") << "INBOX" << MailFixture::inbox
                           << QStringList{"folderHeaderSelectAll", "sortOrderButton", "filterMenu",
                                          "groupingMenu"}
                           << QStringList{"emptyTrashButton"}
                           << QStringList{"bulkMarkReadButton", "bulkArchiveButton", "bulkTrashButton"}
                           << QStringList{"bulkRestoreButton", "bulkPurgeButton"}
                           << QStringList{MailFixture::archive} << QStringList{MailFixture::inbox};
    QTest::newRow("archive") << "ARCHIVE" << MailFixture::archive << QStringList{"folderHeaderSelectAll"}
                             << QStringList{"emptyTrashButton"} << QStringList{"bulkTrashButton"}
                             << QStringList{"bulkArchiveButton"} << QStringList{MailFixture::inbox}
                             << QStringList{MailFixture::archive};
    // A folder reached by its id: it is left out of the move menu by id.
    QTest::newRow("by id") << MailFixture::archive << MailFixture::archive
                           << QStringList{"folderHeaderSelectAll"} << QStringList{}
                           << QStringList{"bulkTrashButton"} << QStringList{}
                           << QStringList{MailFixture::inbox} << QStringList{MailFixture::archive};
    // In the trash the usual actions give way to restoring and deleting for good. The move menu is
    // hidden, so no targets are listed and the test stops before it looks for them.
    QTest::newRow("trash") << "TRASH" << MailFixture::trash << QStringList{"emptyTrashButton", "groupingMenu"}
                           << QStringList{"folderHeaderSelectAll", "sortOrderButton", "filterMenu",
                                          "markAllReadButton"}
                           << QStringList{"bulkSelectAllButton", "bulkRestoreButton", "bulkPurgeButton"}
                           << QStringList{"bulkMarkReadButton", "bulkTrashButton", "bulkMoveMenu"}
                           << QStringList{} << QStringList{};
}

void MessageListViewTest::headerAndBarByFolder()
{
    QFETCH(QString, token);
    QFETCH(QString, folderId);
    QFETCH(QStringList, headerShown);
    QFETCH(QStringList, headerHidden);
    QFETCH(QStringList, barShown);
    QFETCH(QStringList, barHidden);
    QFETCH(QStringList, moveTargets);
    QFETCH(QStringList, notMoveTargets);
    seedInbox(3, {}, folderId);
    auto accounts = std::make_shared<AccountRepository>(std::make_shared<MailApiClient>(fx_->http));
    auto *folders = new FolderListCubit(accounts, std::make_shared<AccountSelectionStore>(), nullptr);
    folders->setParent(host_.get());
    // The folders have to be there before the view is shown, since the archive button and the move
    // menu depend on them.
    await(folders->load());
    QVERIFY(folders->loaded());
    MessageListOptions options;
    options.isTrash = token == QLatin1String("TRASH");
    MessageListView *view = showList(700, token, folderId, options);
    // A widget that does not exist counts as hidden, so a case does not care whether the view
    // leaves a button out or only hides it.
    auto visible = [view](const QString &key) {
        auto *w = view->findChild<QWidget *>(key);
        return w && w->isVisible();
    };
    for (const QString &key : headerShown)
        QVERIFY2(visible(key), qPrintable(key));
    for (const QString &key : headerHidden)
        QVERIFY2(!visible(key), qPrintable(key));
    // Swaps the header for the bar. The header keys therefore have to be checked before this line,
    // and the bar keys after it.
    cubit_->toggleSelection(QStringLiteral("m1"));
    for (const QString &key : barShown)
        QVERIFY2(visible(key), qPrintable(key));
    for (const QString &key : barHidden)
        QVERIFY2(!visible(key), qPrintable(key));
    if (moveTargets.isEmpty())
        return;
    auto *move = view->findChild<QToolButton *>(QStringLiteral("bulkMoveMenu"));
    QVERIFY(move && move->menu());
    QStringList ids;
    // The target folder's id is the part of the name after the prefix: "bulkMoveTo-acc-1-archive"
    // gives "acc-1-archive".
    for (QAction *a : move->menu()->actions())
        ids << a->objectName().mid(QStringLiteral("bulkMoveTo-").size());
    for (const QString &id : moveTargets)
        QVERIFY2(ids.contains(id), qPrintable(id));
    for (const QString &id : notMoveTargets)
        QVERIFY2(!ids.contains(id), qPrintable(id));
}

void MessageListViewTest::contextMenuByFolder_data()
{
    // The message: "d" draft, "s" snoozed, "c" scheduled, "n" no sender, "r" read, "f" flagged,
    // "p" pinned. "nojunk": the account has no junk folder.
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("texts");
    // The junk folder's id, spelled as in the statement by which the test removes that folder.
    const QString spam = QStringLiteral("acc-1-spam");
    // The full menu: fourteen entries with the divider, and thirteen texts, because the divider
    // has none.
    QTest::newRow("inbox") << "INBOX" << MailFixture::inbox << "" << QStringList{"open",
                                                                                 "reply",
                                                                                 "replyAll",
                                                                                 "forward",
                                                                                 "-",
                                                                                 "read",
                                                                                 "flag",
                                                                                 "pin",
                                                                                 "snooze",
                                                                                 "categorize",
                                                                                 "archive",
                                                                                 "junk",
                                                                                 "reportPhishingItem",
                                                                                 "trash"}
                           << QStringList{"Open",    "Reply",        "Reply all",
                                          "Forward", "Mark as read", "Flag for follow-up",
                                          "Pin",     "Snooze",       "Categorize",
                                          "Archive", "Junk email",   "Report phishing",
                                          "Delete"};
    // The keys are the same as for a plain message; only three texts turn round, to "Mark as
    // unread", "Remove flag" and "Unpin".
    QTest::newRow("inbox, read, flagged, pinned")
        << "INBOX" << MailFixture::inbox << "rfp" << QStringList{"open",
                                                                 "reply",
                                                                 "replyAll",
                                                                 "forward",
                                                                 "-",
                                                                 "read",
                                                                 "flag",
                                                                 "pin",
                                                                 "snooze",
                                                                 "categorize",
                                                                 "archive",
                                                                 "junk",
                                                                 "reportPhishingItem",
                                                                 "trash"}
        << QStringList{"Open",        "Reply",           "Reply all", "Forward",    "Mark as unread",
                       "Remove flag", "Unpin",           "Snooze",    "Categorize", "Archive",
                       "Junk email",  "Report phishing", "Delete"};
    // One entry more than the plain menu, between pin and snooze.
    QTest::newRow("inbox, scheduled") << "INBOX" << MailFixture::inbox << "c"
                                      << QStringList{"open",
                                                     "reply",
                                                     "replyAll",
                                                     "forward",
                                                     "-",
                                                     "read",
                                                     "flag",
                                                     "pin",
                                                     "cancelScheduleItem",
                                                     "snooze",
                                                     "categorize",
                                                     "archive",
                                                     "junk",
                                                     "reportPhishingItem",
                                                     "trash"}
                                      << QStringList{"Open",
                                                     "Reply",
                                                     "Reply all",
                                                     "Forward",
                                                     "Mark as read",
                                                     "Flag for follow-up",
                                                     "Pin",
                                                     "Cancel scheduled send",
                                                     "Snooze",
                                                     "Categorize",
                                                     "Archive",
                                                     "Junk email",
                                                     "Report phishing",
                                                     "Delete"};
    // A snoozed message is listed by the snoozed list only.
    QTest::newRow("snoozed list") << "SNOOZED" << MailFixture::inbox << "s"
                                  << QStringList{"open",       "reply",
                                                 "replyAll",   "forward",
                                                 "-",          "read",
                                                 "flag",       "pin",
                                                 "snooze",     "wakeUpItem",
                                                 "categorize", "archive",
                                                 "junk",       "reportPhishingItem",
                                                 "trash"}
                                  << QStringList{"Open",
                                                 "Reply",
                                                 "Reply all",
                                                 "Forward",
                                                 "Mark as read",
                                                 "Flag for follow-up",
                                                 "Pin",
                                                 "Snooze",
                                                 "Cancel snooze",
                                                 "Categorize",
                                                 "Archive",
                                                 "Junk email",
                                                 "Report phishing",
                                                 "Delete"};
    // Drafts lose the four answers and with them the divider, and also snooze and the phishing
    // report. An empty list of texts means that they are not compared.
    QTest::newRow("draft: no answers, no divider")
        << "INBOX" << MailFixture::inbox << "d"
        << QStringList{"open", "read", "flag", "pin", "categorize", "archive", "junk", "trash"}
        << QStringList{};
    QTest::newRow("no sender address: no phishing report")
        << "INBOX" << MailFixture::inbox << "n"
        << QStringList{"open", "reply",  "replyAll",   "forward", "-",    "read", "flag",
                       "pin",  "snooze", "categorize", "archive", "junk", "trash"}
        << QStringList{};
    // Without a junk folder both the junk entry and the phishing report go, since the report moves
    // the message there.
    QTest::newRow("no junk folder") << "INBOX" << MailFixture::inbox << "nojunk"
                                    << QStringList{"open",   "reply",      "replyAll", "forward",
                                                   "-",      "read",       "flag",     "pin",
                                                   "snooze", "categorize", "archive",  "trash"}
                                    << QStringList{};
    // The entry that would move the message to the folder it is already in is left out; the same
    // holds for junk in the case below.
    QTest::newRow("archive folder") << "ARCHIVE" << MailFixture::archive << ""
                                    << QStringList{"open",   "reply",      "replyAll", "forward",
                                                   "-",      "read",       "flag",     "pin",
                                                   "snooze", "categorize", "junk",     "reportPhishingItem",
                                                   "trash"}
                                    << QStringList{};
    QTest::newRow("junk folder") << "SPAM" << spam << ""
                                 << QStringList{"open", "reply", "replyAll", "forward",    "-",       "read",
                                                "flag", "pin",   "snooze",   "categorize", "archive", "trash"}
                                 << QStringList{};
    QTest::newRow("trash") << "TRASH" << MailFixture::trash << "" << QStringList{"open"}
                           << QStringList{"Open"};
    // In the trash a pending send or snooze can still be cancelled, and these two are added after
    // "open". Here the scheduled entry comes first, as it does in the other folders.
    QTest::newRow("trash, snoozed and scheduled")
        << "TRASH" << MailFixture::trash << "sc" << QStringList{"open", "cancelScheduleItem", "wakeUpItem"}
        << QStringList{"Open", "Cancel scheduled send", "Cancel snooze"};
}

void MessageListViewTest::contextMenuByFolder()
{
    QFETCH(QString, token);
    QFETCH(QString, folderId);
    QFETCH(QString, shape);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, texts);
    if (shape == QLatin1String("nojunk")) {
        // Done before provideFolders, so the folder list is loaded without it.
        fx_->serverDb().exec(QStringLiteral("DELETE FROM folders WHERE id = 'acc-1-spam'"));
        // Needed because the letters are searched for one by one: "nojunk" contains an "n", which
        // would also clear the sender and hide the phishing report for another reason.
        shape.clear();
    }
    seedInbox(
        1,
        [&](int, localsuite::NewMessage &m) {
            m.isDraft = shape.contains(QLatin1Char('d'));
            m.isRead = shape.contains(QLatin1Char('r'));
            m.isFlagged = shape.contains(QLatin1Char('f'));
            m.isPinned = shape.contains(QLatin1Char('p'));
            if (shape.contains(QLatin1Char('n')))
                m.fromAddress.clear();
            if (shape.contains(QLatin1Char('s')))
                m.snoozedUntil = QDateTime::currentDateTimeUtc().addDays(2);
            if (shape.contains(QLatin1Char('c')))
                m.scheduledAt = QDateTime::currentDateTimeUtc().addDays(1);
        },
        folderId);
    FolderListCubit *folders = provideFolders();
    QVERIFY(folders->loaded());
    MessageListOptions options;
    options.isTrash = token == QLatin1String("TRASH");
    // Snoozed messages keep their folder, so this case uses the inbox id and only the option asks
    // for the snoozed list.
    options.isSnoozed = token == QLatin1String("SNOOZED");
    MessageListView *view = showList(700, token, folderId, options);
    QVERIFY(spinUntil([&] { return view->model()->rowOfMessage(QStringLiteral("m1")) >= 0; }));
    QMenu *menu = contextMenu(view, QStringLiteral("m1"));
    QVERIFY(menu);
    // Compares the keys with their order and the place of the divider, so an entry added to the
    // menu has to be added to the table too.
    QCOMPARE(entriesOf(menu), entries);
    if (!texts.isEmpty()) {
        QStringList shown;
        for (const QAction *a : menu->actions())
            if (!a->isSeparator())
                shown << a->text();
        QCOMPARE(shown, texts);
    }
    menu->close();
}

// "Open" runs the row's click: with Shift held it extends the selection instead of opening.
void MessageListViewTest::openFromMenuFollowsModifiers()
{
    seedInbox(4);
    MessageListView *view = showList();
    QVERIFY(spinUntil([&] { return view->model()->rowOfMessage(QStringLiteral("m4")) >= 0; }));
    // Opens m1 and makes it the start of the range that Shift extends below.
    click(view, QStringLiteral("m1"));
    QCOMPARE(navigations_, QStringList{"/mail/INBOX/m1"});
    QMenu *menu = contextMenu(view, QStringLiteral("m3"));
    QVERIFY(menu);
    QAction *open = entry(menu, QStringLiteral("open"));
    QVERIFY(open);
    // Shift goes down only after the menu is open, so the modifiers have to be read when the entry
    // runs and not when the menu was made.
    QTest::keyPress(view->rows(), Qt::Key_Shift, Qt::ShiftModifier);
    open->trigger();
    // Released before the checks, so a failing comparison cannot leave Shift pressed for the tests
    // that follow.
    QTest::keyRelease(view->rows(), Qt::Key_Shift);
    QCOMPARE(loaded().selectedIds, setOf(QStringLiteral("m1,m2,m3")));
    QCOMPARE(navigations_, QStringList{"/mail/INBOX/m1"});
    // Without a modifier (and no selection left) it opens, as a click does.
    cubit_->clearSelection();
    menu = contextMenu(view, QStringLiteral("m3"));
    QVERIFY(menu);
    entry(menu, QStringLiteral("open"))->trigger();
    QCOMPARE(navigations_, (QStringList{"/mail/INBOX/m1", "/mail/INBOX/m3"}));
}

void MessageListViewTest::reportPhishing_data()
{
    QTest::addColumn<QString>("refused"); // "", "rule" or "move"
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QStringList>("calls"); // in order
    QTest::addColumn<bool>("moved");
    // The rule comes first and the move second. A refused rule does not stop the move, and when
    // the move is refused the rule has been sent already, so the same two calls are expected in
    // each case.
    const QStringList both{"POST /rules", "POST /messages/m1/move"};
    QTest::newRow("blocked and moved")
        << ""
        << "Message reported as phishing; the sender is blocked." << both << true;
    QTest::newRow("rule refused, still moved")
        << "rule"
        << "Message reported as phishing, but blocking the sender failed." << both << true;
    QTest::newRow("move refused after the rule") << "move"
                                                 << "The message could not be reported." << both << false;
}

void MessageListViewTest::reportPhishing()
{
    QFETCH(QString, refused);
    QFETCH(QString, notice);
    QFETCH(QStringList, calls);
    QFETCH(bool, moved);
    seedInbox(2, [](int, localsuite::NewMessage &m) { m.fromAddress = QStringLiteral("phish@bad.example"); });
    provideFolders();
    // Reporting needs the account repository for the rule, and the registry is where it is
    // offered. provideFolders has just set the member.
    kit::ServiceRegistry::instance().registerSingleton<AccountRepository>(accounts_);
    if (!refused.isEmpty()) {
        FaultRule fault;
        fault.method = QStringLiteral("POST");
        // The fault hits exactly one of the two calls. The server still logs a refused request, so
        // it counts among the calls checked below.
        fault.path = refused == QLatin1String("rule")
                         ? QStringLiteral("/api/v1/accounts/acc-1/rules")
                         : QStringLiteral("/api/v1/accounts/acc-1/messages/m1/move");
        fault.status = 403;
        fault.count = -1;
        fx_->suite.addFault(fault);
    }
    MessageListView *view = showList();
    // Marks m1 as the message in the reading pane, which is what makes the view navigate away when
    // it leaves the list.
    view->setOpenMessageId(QStringLiteral("m1"));
    QVERIFY(spinUntil([&] { return view->model()->rowOfMessage(QStringLiteral("m1")) >= 0; }));
    fx_->suite.clearRequests();
    QMenu *menu = contextMenu(view, QStringLiteral("m1"));
    QVERIFY(menu);
    QAction *report = entry(menu, QStringLiteral("reportPhishingItem"));
    QVERIFY(report);
    // Made before the trigger, so that no notice can be missed.
    NoticesSeen seen;
    report->trigger();
    QVERIFY(spinUntil([&] { return !seen.texts().isEmpty(); }));
    QCOMPARE(seen.last(), notice);
    // Read after the notice, which comes when both calls have been answered, so there is no need
    // to wait for them again.
    QCOMPARE(writes(), calls);
    // The rule's members in their fixed order, the name in French whatever the language.
    QByteArray ruleBody;
    for (const localsuite::LoggedRequest &r : fx_->suite.requests())
        if (r.path.endsWith(QLatin1String("/rules")))
            ruleBody = r.body;
    // Compared as bytes, so the order of the members counts as well. The pieces are joined into
    // one line without spaces, and acc-1-spam comes from the loaded folder list.
    QCOMPARE(ruleBody, QByteArray(R"({"name":"Bloquer phish@bad.example","enabled":true,)"
                                  R"("conditionType":"FROM_CONTAINS","conditionValue":"phish@bad.example",)"
                                  R"("actionType":"MOVE_TO_FOLDER","actionValue":"acc-1-spam",)"
                                  R"("stopProcessing":false})"));
    // rowOfMessage gives a negative number for a message that is no longer listed. The second
    // message has the same sender, but only m1 is moved.
    QCOMPARE(view->model()->rowOfMessage(QStringLiteral("m1")) < 0, moved);
    // The open message went away: the reading pane closes; a refused move keeps it.
    QCOMPARE(navigations_, moved ? QStringList{"/mail/INBOX"} : QStringList{});
}

void MessageListViewTest::keysOnRow_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("calls");
    // The request tells the action: trashing is a DELETE, archiving is a move to another folder,
    // and flagging is a PATCH of the flags.
    const QStringList trash{"DELETE /messages/m1"};
    const QStringList archive{"POST /messages/m1/move"};
    const QStringList flag{"PATCH /messages/m1/flags"};
    QTest::newRow("outlook Delete trashes") << "outlook" << int(Qt::Key_Delete) << trash;
    // The same key archives here, trashes under yahoo and does nothing under gmail, so a key has
    // no meaning without its scheme.
    QTest::newRow("outlook Backspace archives") << "outlook" << int(Qt::Key_Backspace) << archive;
    QTest::newRow("outlook Insert flags") << "outlook" << int(Qt::Key_Insert) << flag;
    QTest::newRow("outlook E does nothing") << "outlook" << int(Qt::Key_E) << QStringList{};
    QTest::newRow("unknown scheme acts as outlook") << "vim" << int(Qt::Key_Backspace) << archive;
    QTest::newRow("gmail E archives") << "gmail" << int(Qt::Key_E) << archive;
    QTest::newRow("gmail S flags") << "gmail" << int(Qt::Key_S) << flag;
    QTest::newRow("gmail Backspace does nothing") << "gmail" << int(Qt::Key_Backspace) << QStringList{};
    QTest::newRow("yahoo Backspace trashes") << "yahoo" << int(Qt::Key_Backspace) << trash;
    QTest::newRow("yahoo S does nothing") << "yahoo" << int(Qt::Key_S) << QStringList{};
    QTest::newRow("off: not even Delete") << "off" << int(Qt::Key_Delete) << QStringList{};
}

void MessageListViewTest::keysOnRow()
{
    QFETCH(QString, scheme);
    QFETCH(int, key);
    QFETCH(QStringList, calls);
    seedInbox(2);
    provideFolders();
    auto *settings = new UserSettingsCubit(accounts_);
    settings->setParent(host_.get());
    // Stored before the list is shown, so the view starts out with the scheme. The write this
    // makes is cleared from the log further down.
    await(settings->setValue(QStringLiteral("keyboardScheme"), scheme));
    MessageListView *view = showList();
    QVERIFY(spinUntil([&] { return view->model()->rowOfMessage(QStringLiteral("m1")) >= 0; }));
    // The name arrives unchanged, "vim" included. An unknown scheme is therefore treated as
    // outlook only when a key is handled, not when the setting is read.
    QCOMPARE(view->rows()->rowDelegate()->display().keyboardScheme, scheme);
    const int row = view->model()->rowOfMessage(QStringLiteral("m1"));
    view->rows()->setFocus();
    // Keys act on the current row. It is set directly, not by a click, because a click would also
    // open the message.
    view->rows()->setCurrentIndex(view->model()->index(row));
    fx_->suite.clearRequests();
    QTest::keyClick(view->rows(), Qt::Key(key));
    if (!calls.isEmpty()) {
        QVERIFY(spinUntil([&] { return !writes().isEmpty(); }));
        QCOMPARE(writes(), calls);
        // The first write is enough here; the rest of the function is for keys that must do
        // nothing, where there is no event to wait for.
        return;
    }
    // The pin's write from the row's menu is the barrier: a write the key had started, by the
    // same way to the server, would have left before it.
    QMenu *menu = contextMenu(view, QStringLiteral("m1"));
    QVERIFY(menu);
    QAction *pin = entry(menu, QStringLiteral("pin"));
    QVERIFY(pin);
    pin->trigger();
    const QStringList pinned{"PUT /messages/m1/pin"};
    QVERIFY(spinUntil([&] { return !writes().isEmpty(); }));
    // Only the pin may be in the log. Had the key started something, its request would stand
    // before the pin and the lists would differ.
    QCOMPARE(writes(), pinned);
}

void MessageListViewTest::movesWithKeys_data()
{
    QTest::addColumn<QString>("clicked"); // the row clicked first; empty: the focus comes in by itself
    QTest::addColumn<QString>("keys");    // comma-separated
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("opened"); // the last message opened, empty: none

    // The rows are a header, m1, m2, a header, m3, m4 and m5. Each step with a key also opens the
    // message it reaches, so the current row and the opened message normally agree.
    QTest::newRow("Down after a click opens the next") << "m1"
                                                       << "Down"
                                                       << "m2"
                                                       << "m2";
    // Goes m1, m2, m3 and back to m2, across the second header and back.
    QTest::newRow("Down twice, Up once") << "m1"
                                         << "Down,Down,Up"
                                         << "m2"
                                         << "m2";
    // Above m1 there is only a header, which cannot become current. Nothing moves, so nothing is
    // opened.
    QTest::newRow("Up on the first row stays") << "m1"
                                               << "Up"
                                               << "m1"
                                               << "";
    QTest::newRow("Down crosses a date header") << "m2"
                                                << "Down"
                                                << "m3"
                                                << "m3";
    QTest::newRow("End then Home") << "m2"
                                   << "End,Home"
                                   << "m1"
                                   << "m1";
    QTest::newRow("End") << "m1"
                         << "End"
                         << "m5"
                         << "m5";
    QTest::newRow("Page Down reaches the end of a short list") << "m1"
                                                               << "PgDown"
                                                               << "m5"
                                                               << "m5";
    QTest::newRow("Page Up back") << "m5"
                                  << "PgUp"
                                  << "m1"
                                  << "m1";
    // With no current row, Down goes to the first message and does not skip to the second.
    QTest::newRow("focus in, Down opens the first") << ""
                                                    << "Down"
                                                    << "m1"
                                                    << "m1";
    QTest::newRow("focus in, Enter opens the first") << ""
                                                     << "Return"
                                                     << "m1"
                                                     << "m1";
}

void MessageListViewTest::movesWithKeys()
{
    QFETCH(QString, clicked);
    QFETCH(QString, keys);
    QFETCH(QString, current);
    QFETCH(QString, opened);
    // Two days: a date header stands between m2 and m3.
    seedInbox(5, [](int i, localsuite::NewMessage &m) {
        // Three days back and still a minute apart, so m3 to m5 are older than m1 and m2 and the
        // order by number stays the order in the list.
        if (i >= 3)
            m.receivedAt = QDateTime::currentDateTimeUtc().addDays(-3).addSecs(-60 * i);
    });
    MessageListView *view = showList(700);
    QVERIFY(spinUntil([&] { return view->model()->rowOfMessage(QStringLiteral("m5")) >= 0; }));
    if (!clicked.isEmpty()) {
        click(view, clicked);
        // value() gives an empty string for an empty list, where last() would be an error, so the
        // check can be retried until the click has arrived.
        QTRY_COMPARE(navigations_.value(navigations_.size() - 1), QStringLiteral("/mail/INBOX/") + clicked);
        // As the shell does on the new route.
        view->setOpenMessageId(clicked);
    }
    view->rows()->setFocus();
    // Keys are sent only once the list really has the focus, because the cases without a click
    // depend on what happens when the focus comes in.
    QTRY_VERIFY(view->rows()->hasFocus());
    // Forgets the opening made by the click, so an empty list at the end means that the keys
    // opened nothing.
    navigations_.clear();
    const QHash<QString, Qt::Key> named{{"Down", Qt::Key_Down},       {"Up", Qt::Key_Up},
                                        {"Home", Qt::Key_Home},       {"End", Qt::Key_End},
                                        {"PgDown", Qt::Key_PageDown}, {"PgUp", Qt::Key_PageUp},
                                        {"Return", Qt::Key_Return}};
    // The route is fed back after each key and not just at the end, because the next key has to
    // start from the message that is open by then. The id is the last part of the location:
    // "/mail/INBOX/m2" gives "m2".
    for (const QString &key : keys.split(u',')) {
        QTest::keyClick(view->rows(), named.value(key));
        // The route comes back as the open message, as it does in the window.
        if (!navigations_.isEmpty())
            view->setOpenMessageId(navigations_.last().section(u'/', -1));
    }
    const QModelIndex index = view->rows()->currentIndex();
    // Null for a header row too, so a key that stopped on a header would give an empty id and fail
    // the comparison.
    const MessageSummary *at = index.isValid() ? view->model()->messageAt(index.row()) : nullptr;
    QCOMPARE(at ? at->id : QString(), current);
    QCOMPARE(navigations_.isEmpty() ? QString() : navigations_.last().section(u'/', -1), opened);
    if (!opened.isEmpty())
        QCOMPARE(navigations_.last(), QStringLiteral("/mail/INBOX/") + opened);
}

// The strip shows the row's buttons under the pointer and each button runs its action.
void MessageListViewTest::hoverStripButtons()
{
    seedInbox(2);
    // Gives the archive folder, which the archive button in the expected strip depends on.
    provideFolders();
    MessageListView *view = showList();
    QVERIFY(spinUntil([&] { return view->model()->rowOfMessage(QStringLiteral("m1")) >= 0; }));
    const int row = view->model()->rowOfMessage(QStringLiteral("m1"));
    const QRect r = view->rows()->rowRect(row);
    QTest::mouseMove(view->rows()->viewport(), r.center());
    // Hover is set when the mouse event is handled. The strip is asked for only after that, since
    // a row without hover has none.
    QVERIFY(spinUntil([&] { return view->model()->hoveredRow() == row; }));
    const MessageRowDelegate *delegate = view->rows()->rowDelegate();
    QVERIFY(delegate->showsHoverStrip(*view->model(), row));
    const auto buttons = delegate->hoverButtons(*view->model(), row, r);
    QList<MessageRowAction> actions;
    for (const auto &b : buttons)
        actions << b.first;
    // The order is part of the check: trash is the last button, and the click at the end relies on
    // that.
    QCOMPARE(actions, (QList<MessageRowAction>{MessageRowAction::toggleRead, MessageRowAction::toggleFlag,
                                               MessageRowAction::togglePin, MessageRowAction::archive,
                                               MessageRowAction::trash}));
    // The strip keeps to the first line: the subject line under it stays whole and a click
    // there hits the row, not a button.
    const int firstLineBottom = r.top() + delegate->display().verticalPadding()
                                + MessageRowDelegate::kLineHeight;
    // Two pixels of tolerance, as the buttons may reach a little below the text line.
    for (const auto &b : buttons)
        QVERIFY2(b.second.bottom() <= firstLineBottom + 2, qPrintable(QString::number(b.second.bottom())));
    // Under the first button and in the middle of the second line, where a strip that is too tall
    // would catch the click.
    const QPoint belowStrip(buttons.first().second.center().x(),
                            firstLineBottom + MessageRowDelegate::kLineHeight / 2);
    QCOMPARE(delegate->hitTest(*view->model(), row, r, belowStrip).kind, MessageRowHit::Kind::row);
    fx_->suite.clearRequests();
    // The last button is trash. The log was cleared just before, so the single DELETE comes from
    // this click.
    QTest::mouseClick(view->rows()->viewport(), Qt::LeftButton, {}, buttons.last().second.center());
    QVERIFY(spinUntil([&] { return !writes().isEmpty(); }));
    QCOMPARE(writes(), QStringList{"DELETE /messages/m1"});
    // A click on a button must not reach the row as well, or deleting a message would also open
    // it.
    QVERIFY(navigations_.isEmpty());
}

RZ_TEST_CLASS(MessageListViewTest)
#include "message_list_view_test.moc"
