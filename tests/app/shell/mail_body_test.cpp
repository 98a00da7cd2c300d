/*
 * Checks where the mail body puts its folder sidebar, list, reading, app and compose panes for a
 * given width and set of inputs, and which pane widgets survive a change. The tests push inputs
 * and a size into the body, then read back the arrangement, the attached focus regions and the
 * visibility of widgets. Fake pane factories write the inputs they were called with into the
 * object name, so a name tells what a pane was built from, and a QPointer tells whether it was
 * kept. Two tests put the real list or search view over the local suite server, to check folding,
 * scrolling and the number of searches sent.
 */
#include "features/messages/application/mail_fixture.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include "app/shell/mail_body.h"
#include "core/layout/file_sidebar_layout_store.h"
#include "core/layout/resizable_sidebar_layout.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "features/messages/presentation/message_list_view.h"
#include "features/messages/presentation/search_results_view.h"
#include "kit/preferences/memory_preferences.h"
#include "localsuite/mailbox_store.h"

#include <QCoroTask>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

using A = MailBody::Arrangement;
using R = MailFocusRegions::Region;

// The widget is made without a parent, so whoever receives it has to place it and own it. Strong
// focus lets it take the keyboard focus, which the compose test needs.
QWidget *named(const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    w->setFocusPolicy(Qt::StrongFocus);
    return w;
}

// The factories ignore the parent they are given. A query wins over the folder: with "from:alice"
// the list pane is named "search:from:alice", without a query it is "list:INBOX". The reading pane
// without a message is "placeholder", a different name from the "noFolderPlaceholder" shown when
// no folder is resolved.
MailBody::Panes fakePanes()
{
    return {.list =
                [](const MailBodyInputs &in, QWidget *) {
                    return named(in.query ? "search:" + *in.query : "list:" + in.folderToken);
                },
            .reading =
                [](const MailBodyInputs &in, QWidget *) {
                    return named(in.messageId ? "reading:" + *in.messageId : "placeholder");
                },
            .placeholder = [](QWidget *) { return named(QStringLiteral("noFolderPlaceholder")); }};
}

struct BodyFixture {
    QWidget window;
    MailFocusRegions regions;
    // Both layout stores share these in-memory preferences under different keys, so the sidebar
    // and the list pane keep separate widths, and no width saved by one test reaches another.
    std::shared_ptr<kit::MemoryPreferences> preferences = std::make_shared<kit::MemoryPreferences>();
    MailBody *body;

    // The body is a child of the window but in no layout, so it does not follow the window's size;
    // set() has to resize both.
    BodyFixture()
    {
        body = new MailBody(&regions, fakePanes(), &window,
                            std::make_shared<FileSidebarLayoutStore>(MailBody::kFolderSidebarKey, preferences),
                            std::make_shared<FileSidebarLayoutStore>(MailBody::kListPaneKey, preferences));
        window.show();
    }

    // The inputs go in before the width, so the final arrangement has to come out of the resize.
    // This way a test covers the resize path as well as setInputs.
    void set(int width, MailBodyInputs inputs)
    {
        body->setInputs(inputs);
        body->resize(width, 700);
        window.resize(width, 700);
    }

    // Names come in the order of the regions, not in the order they were attached, so comparing
    // this list checks the order too.
    QStringList attached() const
    {
        QStringList names;
        for (R r : regions.order()) {
            if (regions.isAttached(r))
                names << MailFocusRegions::nameOf(r);
        }
        return names;
    }

    // isVisibleTo asks whether the widget would show along with the window, so it does not depend
    // on the platform having exposed the window yet. A pane that is not under the body counts as
    // not shown.
    bool shown(const QString &name) const
    {
        auto *w = body->findChild<QWidget *>(name);
        return w && w->isVisibleTo(&window);
    }
};

// The common starting point: a resolved inbox with no search. Tests that need something else
// change fields on the returned copy, for example by resetting folder for the unresolved case.
MailBodyInputs inbox(std::optional<QString> message = std::nullopt,
                     QString position = QStringLiteral("right"))
{
    return {.folderToken = QStringLiteral("INBOX"),
            .messageId = message,
            .readingPanePosition = position,
            .folder = ResolvedFolder{QStringLiteral("acc-1"), QStringLiteral("f-inbox")}};
}

} // namespace

class MailBodyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void arrangementByWidth_data();
    void arrangementByWidth();
    void panesKeepTheirWidgetsAcrossArrangements();
    void expectedWidthPlacesThePanesBeforeTheFirstShow();
    void listAboveReadingSplitsTheHeight();
    void positionCycleEndsWhole();
    void searchReplacesTheListView();
    void appPaneBesideOrInPlace_data();
    void appPaneBesideOrInPlace();
    void droppingTheOpenMessageGoesBackToTheList();
    void foldersPaneToggle();
    void openingAnotherMessageKeepsTheListAsItWas();
    void searchStaysWhileOnlyTheFolderChanges();
    void composeBesideOrInPlace_data();
    void composeBesideOrInPlace();
};

// The rows sit on both sides of each limit: 1200 against 1199 for list and reading side by side,
// 840 against 839 for the sidebar.
void MailBodyTest::arrangementByWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("resolved");
    QTest::addColumn<QString>("position");
    QTest::addColumn<bool>("messageOpen");
    QTest::addColumn<int>("arrangement");
    QTest::addColumn<bool>("sidebar");
    QTest::addColumn<QStringList>("regions");

    const QStringList all{"region-dossiers", "region-liste", "region-lecture"};
    QTest::newRow("1400 right") << 1400 << true << "right" << false << int(A::listBesideReading) << true
                                << all;
    QTest::newRow("1200 right: two panes")
        << 1200 << true << "right" << false << int(A::listBesideReading) << true << all;
    QTest::newRow("1199: one pane less") << 1199 << true << "right" << false << int(A::single) << true
                                         << QStringList{"region-dossiers", "region-liste"};
    // With room for one pane, the open message decides which: the reading pane replaces the list
    // here, while the row above without a message keeps the list.
    QTest::newRow("1199 with a message: reading alone")
        << 1199 << true << "right" << true << int(A::single) << true
        << QStringList{"region-dossiers", "region-lecture"};
    QTest::newRow("840: sidebar shows") << 840 << true << "right" << false << int(A::single) << true
                                        << QStringList{"region-dossiers", "region-liste"};
    QTest::newRow("839: no sidebar") << 839 << true << "right" << false << int(A::single) << false
                                     << QStringList{"region-liste"};
    QTest::newRow("700, no message: list only")
        << 700 << true << "right" << false << int(A::single) << false << QStringList{"region-liste"};
    QTest::newRow("1400 bottom") << 1400 << true << "bottom" << false << int(A::listAboveReading) << true
                                 << all;
    // "off" gives a single pane even at 1400, so width alone does not bring the reading pane
    // beside the list.
    QTest::newRow("1400 off, message open") << 1400 << true << "off" << true << int(A::single) << true
                                            << QStringList{"region-dossiers", "region-lecture"};
    QTest::newRow("1400 off, no message") << 1400 << true << "off" << false << int(A::single) << true
                                          << QStringList{"region-dossiers", "region-liste"};
    QTest::newRow("unknown position lays out as right")
        << 1400 << true << "hidden" << false << int(A::listBesideReading) << true << all;
    QTest::newRow("no folder, 1400") << 1400 << false << "right" << false << int(A::noFolder) << true
                                     << QStringList{"region-dossiers"};
    // At 700 the sidebar would be hidden if a folder were resolved. Without one there is no list
    // to show, so the sidebar is shown in spite of the 840 limit.
    QTest::newRow("no folder, 700: sidebar alone")
        << 700 << false << "right" << false << int(A::sidebarOnly) << true << QStringList{"region-dossiers"};
}

void MailBodyTest::arrangementByWidth()
{
    QFETCH(int, width);
    QFETCH(bool, resolved);
    QFETCH(QString, position);
    QFETCH(bool, messageOpen);
    QFETCH(int, arrangement);
    QFETCH(bool, sidebar);
    QFETCH(QStringList, regions);
    BodyFixture f;
    MailBodyInputs in = inbox(messageOpen ? std::optional<QString>(QStringLiteral("m-1")) : std::nullopt,
                              position);
    // The folder token stays "INBOX"; only its resolution is missing, and that is what selects the
    // two arrangements without a folder.
    if (!resolved)
        in.folder.reset();
    f.set(width, in);
    QCOMPARE(int(f.body->arrangement()), arrangement);
    QCOMPARE(f.body->isSidebarShown(), sidebar);
    QCOMPARE(f.attached(), regions);
    // The placeholder belongs to the wide noFolder arrangement. In sidebarOnly it must stay
    // hidden, as the sidebar has the whole body.
    QCOMPARE(f.shown(QStringLiteral("noFolderPlaceholder")), arrangement == int(A::noFolder));
}

void MailBodyTest::panesKeepTheirWidgetsAcrossArrangements()
{
    BodyFixture f;
    f.set(1400, inbox());
    // A QPointer turns null when its widget is destroyed, so the checks below can tell a kept pane
    // from a rebuilt one.
    QPointer<QWidget> list = f.body->listView();
    QPointer<QWidget> reading = f.body->readingView();
    // The widths pass through a single pane with the sidebar (1100), a single pane without it
    // (800) and two panes again (1300, 1400). A resize may move or hide panes but must not rebuild
    // them.
    for (int width : {1100, 800, 1300, 1400}) {
        f.body->resize(width, 700);
        QCOMPARE(f.body->listView(), list.data());
        QCOMPARE(f.body->readingView(), reading.data());
    }
    QVERIFY(list && list->isVisibleTo(&f.window));
    // Opening a message rebuilds the reading view; another folder rebuilds both.
    f.body->setInputs(inbox(QStringLiteral("m-2")));
    // No event loop turn lies between setInputs and this check, so the old reading view must be
    // gone by the time setInputs returns.
    QVERIFY(!reading);
    QCOMPARE(f.body->readingView()->objectName(), QStringLiteral("reading:m-2"));
    list = f.body->listView();
    MailBodyInputs sent = inbox();
    // Both the token and the resolved folder id change, as in a real move to another folder. The
    // fake list's name comes from the token.
    sent.folderToken = QStringLiteral("SENT");
    sent.folder->folderId = QStringLiteral("f-sent");
    f.body->setInputs(sent);
    QVERIFY(!list);
    QCOMPARE(f.body->listView()->objectName(), QStringLiteral("list:SENT"));
}

void MailBodyTest::expectedWidthPlacesThePanesBeforeTheFirstShow()
{
    // Made hidden, as the mail window is: the panes are placed for the width announced, so the
    // first real size finds them where they are (a pane moved to another parent once shown is
    // styled all over again).
    QWidget window;
    MailFocusRegions regions;
    auto preferences = std::make_shared<kit::MemoryPreferences>();
    auto *body = new MailBody(&regions, fakePanes(), &window,
                              std::make_shared<FileSidebarLayoutStore>(MailBody::kFolderSidebarKey,
                                                                       preferences),
                              std::make_shared<FileSidebarLayoutStore>(MailBody::kListPaneKey, preferences));
    // Here the body follows the window through a layout without margins, so its width equals the
    // window's: 1400 for one is 1400 for the other.
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body);
    // The expected width comes before the inputs, so that the panes built by setInputs are placed
    // for 1400 rather than for the size of a hidden widget.
    body->setExpectedWidth(1400);
    body->setInputs(inbox(QStringLiteral("m-1")));
    QCOMPARE(body->arrangement(), A::listBesideReading);
    QVERIFY(body->isSidebarShown());
    // The parents are remembered, not the panes: a pane could survive the first show and still
    // have been moved, which is the thing ruled out here.
    QPointer<QWidget> listParent = body->listView()->parentWidget();
    QPointer<QWidget> readingParent = body->readingView()->parentWidget();

    window.resize(1400, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(body->width(), 1400);
    QCOMPARE(body->arrangement(), A::listBesideReading);
    QCOMPARE(body->listView()->parentWidget(), listParent.data());
    QCOMPARE(body->readingView()->parentWidget(), readingParent.data());

    // Once the body has its real size, that size decides: a later expectation is ignored.
    window.resize(1000, 700);
    // 1000 is under the 1200 limit, so one pane is left. If the expectation of 1400 still counted
    // after this, the last check would find listBesideReading.
    QTRY_COMPARE(body->arrangement(), A::single);
    body->setExpectedWidth(1400);
    QCOMPARE(body->arrangement(), A::single);
}

void MailBodyTest::listAboveReadingSplitsTheHeight()
{
    BodyFixture f;
    f.set(1400, inbox(std::nullopt, QStringLiteral("bottom")));
    QWidget *list = f.regions.node(R::list);
    QWidget *reading = f.regions.node(R::reading);
    QVERIFY(list->y() < reading->y());
    // One pixel of difference is allowed, since an odd height cannot be split evenly.
    QVERIFY(qAbs(list->height() - reading->height()) <= 1);
    // Going back to "right" puts the same regions side by side.
    f.body->setInputs(inbox());
    QCOMPARE(int(f.body->arrangement()), int(A::listBesideReading));
    // Positions are mapped to the window because the two regions may have different parents, and
    // their own x values would then not be comparable. The same node pointers are used before and
    // after, so the regions must have been moved, not remade.
    QVERIFY(list->mapTo(&f.window, QPoint()).x() < reading->mapTo(&f.window, QPoint()).x());
}

// right -> bottom -> off -> right with a message open: the reading side ends within the
// window, beside the list, not at the width it had alone.
void MailBodyTest::positionCycleEndsWhole()
{
    // The fixture starts at "right", and the loop then passes through "off", where the reading
    // pane has the whole space beside the folders. A width kept from that step would push the pane
    // past the body's edge.
    BodyFixture f;
    MailBodyInputs in = inbox(QStringLiteral("m-1"));
    in.foldersPane = true;
    f.set(1400, in);
    for (const QString &position :
         {QStringLiteral("bottom"), QStringLiteral("off"), QStringLiteral("right")}) {
        in.readingPanePosition = position;
        f.body->setInputs(in);
    }
    QCOMPARE(int(f.body->arrangement()), int(A::listBesideReading));
    QWidget *list = f.regions.node(R::list);
    QWidget *reading = f.regions.node(R::reading);
    // The rectangle is mapped into the body's coordinates, so it can be compared with the body's
    // own rect whatever the pane's parent is.
    const QRect readingInBody(reading->mapTo(f.body, QPoint()), reading->size());
    QVERIFY2(f.body->rect().contains(readingInBody), qPrintable(QStringLiteral("%1+%2 in %3")
                                                                    .arg(readingInBody.x())
                                                                    .arg(readingInBody.width())
                                                                    .arg(f.body->width())));
    // The list must end where the reading pane begins or before it, so the two do not overlap.
    QVERIFY(list->mapTo(f.body, QPoint()).x() + list->width() <= readingInBody.x());
}

// A search goes through the same list factory as a folder, so the result is still found at
// listView().
void MailBodyTest::searchReplacesTheListView()
{
    BodyFixture f;
    MailBodyInputs in = inbox();
    in.query = QStringLiteral("from:alice");
    f.set(1400, in);
    QCOMPARE(f.body->listView()->objectName(), QStringLiteral("search:from:alice"));
}

// The app pane stands beside the reading view from 1200 px of body width, in its place below.
void MailBodyTest::appPaneBesideOrInPlace_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("beside");
    QTest::newRow("1300") << 1300 << true;
    QTest::newRow("1200") << 1200 << true;
    QTest::newRow("1199") << 1199 << false;
    QTest::newRow("1100") << 1100 << false;
}

// Below 1200 the app pane covers the reading view, which is hidden but kept: it has to be visible
// again as soon as the app pane is taken away.
void MailBodyTest::appPaneBesideOrInPlace()
{
    QFETCH(int, width);
    QFETCH(bool, beside);
    BodyFixture f;
    f.set(width, inbox(QStringLiteral("m-1")));
    auto *app = named(QStringLiteral("appPane"));
    f.body->setAppPane(app);
    QVERIFY(app->isVisibleTo(&f.window));
    QCOMPARE(f.body->readingView()->isVisibleTo(&f.window), beside);
    if (beside)
        QCOMPARE(app->width(), MailBody::kAppPaneWidth);

    // The pane is detached before it is deleted, so the body holds no pointer to it at that
    // moment. Detaching does not destroy it, and the deletion is left to the caller.
    f.body->setAppPane(nullptr);
    delete app;
    QVERIFY(f.body->readingView()->isVisibleTo(&f.window));
}

void MailBodyTest::droppingTheOpenMessageGoesBackToTheList()
{
    BodyFixture f;
    f.set(1400, inbox(QStringLiteral("m-open")));
    QStringList moved, gone;
    bool succeed = true;
    // Records the move and answers with the current value of succeed, which is read by reference,
    // so the test can make a later move fail. The id and folder are taken by value and so live in
    // the coroutine's own frame.
    f.body->moveOne = [&](QString id, QString folder) -> QCoro::Task<MessageMove> {
        moved << id + "->" + folder;
        co_return MessageMove{succeed, std::nullopt};
    };
    f.body->navigate = [&](const QString &location) { gone << location; };

    // Moving a message that is not the open one succeeds without any navigation.
    QVERIFY(QCoro::waitFor(f.body->dropMessage(QStringLiteral("m-other"), QStringLiteral("f-archive"))).ok);
    QVERIFY(gone.isEmpty());
    QVERIFY(QCoro::waitFor(f.body->dropMessage(QStringLiteral("m-open"), QStringLiteral("f-archive"))).ok);
    QCOMPARE(gone, QStringList{"/mail/INBOX"});
    // The navigate hook only records, so "m-open" is still the open message here. The failed move
    // must not leave it: the locations stay at one, while the moves reach three because the
    // attempt was made.
    succeed = false;
    QVERIFY(!QCoro::waitFor(f.body->dropMessage(QStringLiteral("m-open"), QStringLiteral("f-archive"))).ok);
    QCOMPARE(gone.size(), 1);
    QCOMPARE(moved.size(), 3);
}

// At 1400 there is room for the sidebar, so its absence can come only from foldersPane being
// false. Its region is detached as well, which leaves two, and turning the pane on brings back the
// third.
void MailBodyTest::foldersPaneToggle()
{
    BodyFixture f;
    MailBodyInputs in = inbox();
    in.foldersPane = false;
    f.set(1400, in);
    QVERIFY(!f.body->isSidebarShown());
    QCOMPARE(f.attached(), (QStringList{"region-liste", "region-lecture"}));
    in.foldersPane = true;
    f.body->setInputs(in);
    QVERIFY(f.body->isSidebarShown());
    QCOMPARE(f.attached().size(), 3);
}

// The real list view over the local suite: folding a date group and scrolling, then opening
// messages one after the other, must leave the list where the user left it.
void MailBodyTest::openingAnotherMessageKeepsTheListAsItWas()
{
    MailFixture fx;
    localsuite::MailboxStore store(fx.server());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 1; i <= 40; ++i) {
        localsuite::NewMessage m;
        m.id = QStringLiteral("m%1").arg(i);
        m.accountId = MailFixture::account;
        m.folderId = MailFixture::inbox;
        m.subject = QStringLiteral("Subject %1").arg(i);
        m.fromAddress = QStringLiteral("alice@example.test");
        // Three today, the others weeks ago: two date groups at least.
        m.receivedAt = i <= 3 ? now.addSecs(-60 * i) : now.addDays(-40).addSecs(-60 * i);
        store.insert(m);
    }
    store.refreshCounts(MailFixture::account);

    QWidget window;
    // The list view is not handed this holder: its factory passes just the token, the message and
    // the parent. The holder is a child of the window the body stands in, and is made before the
    // view.
    auto *holder = new MessageListCubit(fx.repository, MailFixture::account, MailFixture::inbox, {}, &window);
    MailFocusRegions regions;
    auto preferences = std::make_shared<kit::MemoryPreferences>();
    // The list factory alone is replaced by the real view; the reading pane stays a fake, so its
    // object name still tells which message it was built for.
    MailBody::Panes panes = fakePanes();
    panes.list = [](const MailBodyInputs &in, QWidget *parent) -> QWidget * {
        return new MessageListView(in.folderToken, in.messageId, parent);
    };
    auto *body = new MailBody(&regions, panes, &window,
                              std::make_shared<FileSidebarLayoutStore>(MailBody::kFolderSidebarKey,
                                                                       preferences),
                              std::make_shared<FileSidebarLayoutStore>(MailBody::kListPaneKey, preferences));
    body->setInputs(inbox(QStringLiteral("m1")));
    window.resize(1400, 600);
    body->resize(1400, 600);
    window.show();
    await(holder->load());

    auto *list = qobject_cast<MessageListView *>(body->listView());
    QVERIFY(list);
    QPointer<MessageListView> kept(list);
    QTRY_VERIFY(list->model()->rowCount() > 0);
    QCOMPARE(list->model()->rowAt(0).kind, MessageListRowKind::dateHeader);
    // The label is read before the click because it is the key under which the model knows the
    // folded group.
    const QString folded = list->model()->rowAt(0).label;
    QTest::mouseClick(list->rows()->viewport(), Qt::LeftButton, {}, list->rows()->rowRect(0).center());
    QVERIFY(list->model()->isCollapsed(folded));
    // Counted after folding, so an unfolded group would show as a higher count in the loop below.
    const int rows = list->model()->rowCount();
    QScrollBar *bar = list->rows()->verticalScrollBar();
    // The scroll range may arrive later than the rows, so the test waits for it; with a maximum of
    // 0 the position set next would stay at 0 and prove nothing.
    QTRY_VERIFY(bar->maximum() > 0);
    // Halfway down, so that a jump back to the top or to the end would both be noticed.
    const int scrolled = bar->maximum() / 2;
    bar->setValue(scrolled);

    for (const QString &id : {QStringLiteral("m20"), QStringLiteral("m30")}) {
        body->setInputs(inbox(id));
        // This check comes before list is used again: list is a plain pointer and would dangle if
        // the view had been rebuilt.
        QVERIFY(kept);
        QCOMPARE(body->listView(), list);
        // The kept view has to take the new open message in place, without being built again for
        // it. Folding, row count and scroll position must come through that update unchanged.
        QCOMPARE(list->openMessageId(), std::optional<QString>(id));
        QVERIFY(list->model()->isOpen(id));
        QVERIFY(list->model()->isCollapsed(folded));
        QCOMPARE(list->model()->rowCount(), rows);
        QCOMPARE(bar->value(), scrolled);
        QCOMPARE(body->readingView()->objectName(), QStringLiteral("reading:") + id);
    }
    // Closing the message keeps the list too; a search is another list.
    body->setInputs(inbox());
    QCOMPARE(body->listView(), list);
    QCOMPARE(list->openMessageId(), std::nullopt);
    MailBodyInputs search = inbox();
    search.query = QStringLiteral("alice");
    body->setInputs(search);
    // A query needs a different kind of list, so the old view is destroyed at once, with no event
    // loop turn in between.
    QVERIFY(!kept);
    // The body is deleted by hand while the regions and the holder still exist. Left to its parent
    // window it would outlive regions, since locals are destroyed in reverse order of declaration.
    delete body;
    holder->close();
}

// The list stays visible only where it already shared the body with the reading pane: from 1200
// with "right" or "bottom". In the other rows there is one pane, and composing covers it.
void MailBodyTest::composeBesideOrInPlace_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("position");
    QTest::addColumn<bool>("messageOpen");
    QTest::addColumn<bool>("listShown");
    QTest::addColumn<bool>("sidebarShown");
    QTest::newRow("1400 right: the list stays beside") << 1400 << "right" << false << true << true;
    QTest::newRow("1400 right with a message") << 1400 << "right" << true << true << true;
    QTest::newRow("1400 bottom: the list stays above") << 1400 << "bottom" << true << true << true;
    QTest::newRow("1400 off: in the one pane's place") << 1400 << "off" << false << false << true;
    QTest::newRow("1199: in the list's place, folders kept") << 1199 << "right" << false << false << true;
    QTest::newRow("1199 with a message: in its place") << 1199 << "right" << true << false << true;
    // 800 is below the 840 limit, so the sidebar is hidden too and the compose panel has the body
    // to itself.
    QTest::newRow("800: alone") << 800 << "right" << false << false << false;
}

// A compose panel takes the reading side's place, so from 1200 px the list stays usable
// beside it; narrower it takes the one pane's place. Closing it brings back what it covered.
void MailBodyTest::composeBesideOrInPlace()
{
    QFETCH(int, width);
    QFETCH(QString, position);
    QFETCH(bool, messageOpen);
    QFETCH(bool, listShown);
    QFETCH(bool, sidebarShown);
    BodyFixture f;
    f.set(width, inbox(messageOpen ? std::optional<QString>(QStringLiteral("m-1")) : std::nullopt, position));
    auto *compose = named(QStringLiteral("composePanels"));
    // Handing the panel over does not show it; it stays hidden until setComposing(true).
    f.body->setComposePanels(compose);
    QVERIFY(!compose->isVisibleTo(&f.window));
    auto *list = f.body->listView();
    QPointer<QWidget> reading = f.body->readingView();
    // What was visible depends on the row, so it is recorded here and compared after closing. At
    // 1199 without a message, for example, the list was shown and has to come back.
    const bool listBefore = list->isVisibleTo(&f.window);
    const bool readingBefore = reading && reading->isVisibleTo(&f.window);

    f.body->setComposing(true);
    QVERIFY(compose->isVisibleTo(&f.window));
    QCOMPARE(list->isVisibleTo(&f.window), listShown);
    QCOMPARE(f.body->isSidebarShown(), sidebarShown);
    if (reading)
        QVERIFY(!reading->isVisibleTo(&f.window));
    // Visible is not enough when they share the space: neither the panel nor the list may be
    // squeezed to nothing.
    if (listShown) {
        QVERIFY(compose->width() > 0);
        QVERIFY(list->geometry().width() > 0);
    }
    // A resize keeps the panel where it is: what is typed in it keeps the focus.
    compose->setFocus();
    // The extra 20 px matter most for the 1199 rows: 1219 crosses the 1200 limit, so the
    // arrangement may change while the panel is open, and the panel must stay shown through it.
    f.body->resize(width + 20, 700);
    QVERIFY(compose->isVisibleTo(&f.window));

    // Back to the first width before closing, otherwise the visibility recorded at the start could
    // belong to another arrangement.
    f.body->resize(width, 700);
    f.body->setComposing(false);
    QVERIFY(!compose->isVisibleTo(&f.window));
    QCOMPARE(list->isVisibleTo(&f.window), listBefore);
    if (reading)
        QCOMPARE(reading->isVisibleTo(&f.window), readingBefore);
}

// The results of a search stand for its query and scope: the same query under another folder
// keeps them, where they lead follows the folder, and no search runs again; another scope is
// another search.
void MailBodyTest::searchStaysWhileOnlyTheFolderChanges()
{
    // One message matches the search. Its subject is "Zorbatex" and the query "zorbatex", so
    // finding it also relies on the search ignoring case.
    MailFixture fx;
    localsuite::MailboxStore store(fx.server());
    localsuite::NewMessage m;
    m.accountId = MailFixture::account;
    m.folderId = MailFixture::inbox;
    m.subject = QStringLiteral("Zorbatex");
    m.receivedAt = QDateTime::currentDateTimeUtc();
    store.insert(m);

    QWidget window;
    MailFocusRegions regions;
    auto preferences = std::make_shared<kit::MemoryPreferences>();
    MailBody::Panes panes = fakePanes();
    auto repository = fx.repository;
    // The factory reads the query and the folder without checking them, so inputs given to this
    // body must carry both; searchIn sees to that.
    panes.list = [repository](const MailBodyInputs &in, QWidget *parent) -> QWidget * {
        return new SearchResultsView(*in.query, in.folder->accountId, in.scope, repository, in.folderToken,
                                     in.messageId, parent);
    };
    auto *body = new MailBody(&regions, panes, &window,
                              std::make_shared<FileSidebarLayoutStore>(MailBody::kFolderSidebarKey,
                                                                       preferences),
                              std::make_shared<FileSidebarLayoutStore>(MailBody::kListPaneKey, preferences));
    // Just the token and the scope vary. The resolved folder stays the inbox even under the token
    // "SENT", so a new search cannot be put down to another folder id.
    const auto searchIn = [](const QString &token, std::optional<QString> scope) {
        MailBodyInputs in{.folderToken = token,
                          .query = QStringLiteral("zorbatex"),
                          .scope = std::move(scope),
                          .folder = ResolvedFolder{MailFixture::account, MailFixture::inbox}};
        return in;
    };
    // Counts the searches in the server's own request log, so a view that quietly repeats its
    // query is noticed even when its rows look the same.
    const auto searches = [&fx] {
        int n = 0;
        for (const auto &r : fx.suite.requests())
            n += r.path.endsWith(QLatin1String("/messages/search"));
        return n;
    };
    body->setInputs(searchIn(QStringLiteral("INBOX"), std::nullopt));
    window.resize(1400, 600);
    body->resize(1400, 600);
    window.show();
    QPointer<SearchResultsView> view = qobject_cast<SearchResultsView *>(body->listView());
    QVERIFY(view);
    QTRY_COMPARE(view->model()->rowCount(), 1);
    QCOMPARE(searches(), 1);

    // The view is the same object with its row still there, but its folder token follows the new
    // inputs, because the messages it opens lead to that folder.
    body->setInputs(searchIn(QStringLiteral("SENT"), std::nullopt));
    QCOMPARE(body->listView(), view.data());
    QCOMPARE(view->folderToken(), QStringLiteral("SENT"));
    QCOMPARE(view->model()->rowCount(), 1);
    // Gives a search sent by mistake time to reach the log; counted right away, it could be
    // missed.
    QTest::qWait(50);
    QCOMPARE(searches(), 1);

    // Setting a scope makes it a different search: the old view goes away and a second request is
    // sent, which brings the count from 1 to 2.
    body->setInputs(searchIn(QStringLiteral("SENT"), MailFixture::inbox));
    QTRY_VERIFY(!view);
    QTRY_COMPARE(searches(), 2);
    // Deleted here so that the body goes before regions, which is destroyed ahead of the parent
    // window.
    delete body;
}

RZ_TEST_CLASS(MailBodyTest)
#include "mail_body_test.moc"
