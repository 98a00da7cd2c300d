/*
 * Exercises a resizable side pane from saved text to mouse input. A layout is built over a store,
 * which reads and writes JSON text in an in-memory preferences object; the tests seed that text
 * before the layout loads, act on the layout by direct calls or through its handle, then compare
 * the shown width, the remembered width and the saved text. These three can differ on purpose:
 * clamping changes just what is shown, and a drag reaches the preferences when it ends. A layout
 * has to finish loading before a test acts on it, and Fixture::make() waits for that.
 */
#include "core/layout/file_sidebar_layout_store.h"
#include "core/layout/resizable_sidebar_layout.h"
#include "core/layout/resize_handle.h"
#include "kit/preferences/memory_preferences.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kKey = QStringLiteral("mail_folder_sidebar_layout.json");

// With these limits a drag that lands below 160 collapses the pane, while one that lands from 160
// up to 260 stops at 260. initialWidth equals the width the store falls back to, so this pane
// doesn't jump once loading ends.
ResizableSidebarLayout::Config folderSidebar()
{
    return {.storageKey = kKey,
            .minWidth = 260,
            .maxWidth = 480,
            .minContentWidth = 360,
            .collapseBelow = 160,
            .initialWidth = 360};
}

// A collapseBelow of 0 means the pane never collapses. initialWidth differs from the store's
// fallback of 360 on purpose, so a test can tell which of the two wins after loading.
ResizableSidebarLayout::Config listPane()
{
    return {.storageKey = QStringLiteral("mail_list_pane_layout.json"),
            .minWidth = 300,
            .maxWidth = 640,
            .minContentWidth = 380,
            .collapseBelow = 0,
            .initialWidth = 430};
}

struct Fixture {
    // Shared by every layout made from one fixture, so a second layout reads what the first one
    // saved.
    std::shared_ptr<kit::MemoryPreferences> preferences = std::make_shared<kit::MemoryPreferences>();

    // The default window of 1400 leaves 1400 - 360 = 1040 for the folder sidebar, well above its
    // maxWidth, so the content's minimum has no effect unless a test passes a narrower window.
    std::unique_ptr<ResizableSidebarLayout> make(ResizableSidebarLayout::Config config, int windowWidth = 1400)
    {
        auto store = std::make_shared<FileSidebarLayoutStore>(config.storageKey, preferences);
        auto layout = std::make_unique<ResizableSidebarLayout>(config, store);
        layout->setSide(new QWidget);
        layout->setContent(new QWidget);
        layout->resize(windowWidth, 600);
        layout->show();
        // The signal may already have been emitted by now, and waiting for it then would run to
        // the time limit. No event is processed between the check and the spy, so a load that ends
        // later on the event loop is still caught.
        if (!layout->isLoaded())
            QSignalSpy(layout.get(), &ResizableSidebarLayout::loaded).wait(hang_guard::kLimitMs);
        return layout;
    }

    // Gives nullopt both when nothing is stored and when the stored text can't be parsed. Tests
    // call it straight after endDrag() or tapHandle() without running the event loop, so a save
    // has to be in the preferences by the time those return.
    std::optional<SidebarLayout> saved(const QString &key = kKey) const
    {
        const auto text = preferences->text(key);
        return text ? FileSidebarLayoutStore::parse(*text) : std::nullopt;
    }
};

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot ending in _data supplies
// rows to the test of the same name. No state is kept in the class: each test builds its own
// preferences, so the order doesn't matter.
class ResizableSidebarLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savedText_data();
    void savedText();
    void unusableTextIsRewrittenAsDefault();
    void jsonTextKeepsMemberOrder();
    void nothingSavedSettlesAtDefaultWidth_data();
    void nothingSavedSettlesAtDefaultWidth();
    void widthShownClamped_data();
    void widthShownClamped();
    void dragResizesAndSavesAtEnd();
    void oneLongDragLeftCollapses();
    void paneThatNeverCollapsesStopsAtMinWidth();
    void collapsedReopensByDragRight();
    void tapReopensOnlyWhileCollapsed();
    void widthComesBackInANewLayout();
    void handleGesturesByMouse();
    void cancelledDragGoesBackToItsStart_data();
    void cancelledDragGoesBackToItsStart();
};

void ResizableSidebarLayoutTest::savedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("collapsed");
    QTest::newRow("width only") << "{\"width\":300}" << 300.0 << false;
    QTest::newRow("both") << "{\"width\":275.5,\"collapsed\":true}" << 275.5 << true;
    // Null counts as absent: the member takes its default and the text as a whole stays usable.
    QTest::newRow("nulls take defaults") << "{\"width\":null,\"collapsed\":null}" << 360.0 << false;
    QTest::newRow("empty object") << "{}" << 360.0 << false;
    QTest::newRow("not json") << "width=300" << 360.0 << false;
    QTest::newRow("array") << "[300]" << 360.0 << false;
    QTest::newRow("width as text") << "{\"width\":\"wide\"}" << 360.0 << false;
    // One member of the wrong type discards the whole text: the valid width of 300 is dropped too,
    // and 360 comes back.
    QTest::newRow("collapsed as text") << "{\"width\":300,\"collapsed\":\"yes\"}" << 360.0 << false;
    QTest::newRow("negative width") << "{\"width\":-20}" << 360.0 << false;
    // A width has to be above zero; zero is refused just like a negative one.
    QTest::newRow("zero width") << "{\"width\":0}" << 360.0 << false;
}

void ResizableSidebarLayoutTest::savedText()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(bool, collapsed);
    auto preferences = std::make_shared<kit::MemoryPreferences>();
    preferences->setText(kKey, text);
    FileSidebarLayoutStore store(kKey, preferences);
    const SidebarLayout layout = QCoro::waitFor(store.load());
    QCOMPARE(layout.width, width);
    QCOMPARE(layout.collapsed, collapsed);
}

// Loading has a side effect: text that can't be used is replaced in the preferences by the
// defaults. Whole widths are written with a decimal, as 360.0, and the second half shows that a
// usable "300" isn't reformatted to match.
void ResizableSidebarLayoutTest::unusableTextIsRewrittenAsDefault()
{
    auto preferences = std::make_shared<kit::MemoryPreferences>();
    preferences->setText(kKey, QStringLiteral("{\"width\":\"wide\"}"));
    FileSidebarLayoutStore store(kKey, preferences);
    QCoro::waitFor(store.load());
    QCOMPARE(preferences->text(kKey), QStringLiteral("{\"width\":360.0,\"collapsed\":false}"));

    // A usable text is left as it was written.
    preferences->setText(kKey, QStringLiteral("{\"width\":300}"));
    QCoro::waitFor(store.load());
    QCOMPARE(preferences->text(kKey), QStringLiteral("{\"width\":300}"));
}

void ResizableSidebarLayoutTest::jsonTextKeepsMemberOrder()
{
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // 412.25 has an exact binary form, so both the text and the round trip can be compared
    // exactly.
    QCOMPARE((SidebarLayout{412.25, true}.toJsonText()),
             QStringLiteral("{\"width\":412.25,\"collapsed\":true}"));
    QCOMPARE(FileSidebarLayoutStore::parse(SidebarLayout{412.25, true}.toJsonText()),
             (SidebarLayout{412.25, true}));
}

void ResizableSidebarLayoutTest::nothingSavedSettlesAtDefaultWidth_data()
{
    QTest::addColumn<bool>("list");
    QTest::newRow("folder sidebar") << false;
    QTest::newRow("list pane, first shown at 430") << true;
}

// For the list pane, 430 holds only until loading ends; the store's 360 then replaces it, because
// the store knows nothing of the pane's Config.
void ResizableSidebarLayoutTest::nothingSavedSettlesAtDefaultWidth()
{
    QFETCH(bool, list);
    Fixture f;
    auto layout = f.make(list ? listPane() : folderSidebar());
    QCOMPARE(layout->rememberedWidth(), 360.0);
    QCOMPARE(layout->shownSideWidth(), 360.0);
    QCOMPARE(layout->side()->width(), 360);
    QCOMPARE(layout->content()->x(), 360 + ResizeHandle::kWidth);
    QVERIFY(!layout->isCollapsed());
}

void ResizableSidebarLayoutTest::widthShownClamped_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("shown");
    QTest::newRow("above maxWidth") << "{\"width\":1000}" << 1400 << 480;
    QTest::newRow("below minWidth") << "{\"width\":100}" << 1400 << 260;
    // The content's minimum is taken from the full window width, handle not counted: 760 - 360 =
    // 400, which is less than the saved 470.
    QTest::newRow("content needs the room") << "{\"width\":470}" << 760 << 400;
    // 500 - 360 leaves 140, below minWidth, so minWidth wins and the content gets less than its
    // own minimum.
    QTest::newRow("too narrow for both: side keeps minWidth") << "{\"width\":400}" << 500 << 260;
}

void ResizableSidebarLayoutTest::widthShownClamped()
{
    QFETCH(QString, saved);
    QFETCH(int, windowWidth);
    QFETCH(int, shown);
    Fixture f;
    f.preferences->setText(kKey, saved);
    auto layout = f.make(folderSidebar(), windowWidth);
    QCOMPARE(layout->side()->width(), shown);
    QCOMPARE(int(layout->shownSideWidth()), shown);
    // Clamping is for showing only: the remembered width stays as saved.
    QCOMPARE(layout->rememberedWidth(), FileSidebarLayoutStore::parse(saved)->width);
}

void ResizableSidebarLayoutTest::dragResizesAndSavesAtEnd()
{
    Fixture f;
    auto layout = f.make(folderSidebar());
    layout->beginDrag();
    layout->dragBy(30);
    layout->dragBy(-10);
    QCOMPARE(layout->side()->width(), 380);
    // Still empty for two reasons: loading with nothing stored writes no defaults, and moves
    // within a drag aren't saved.
    QVERIFY(!f.saved());
    layout->endDrag();
    QCOMPARE(f.saved(), (SidebarLayout{380, false}));

    // Dragging past maxWidth stops there.
    layout->beginDrag();
    // 380 + 500 = 880, held at 480.
    layout->dragBy(500);
    layout->endDrag();
    QCOMPARE(layout->rememberedWidth(), 480.0);
}

// Each step is measured from the clamped width, not from where the pointer would be. Twenty steps
// of -50 each land on 260 - 50 = 210, are put back to 260 and never add up; only a single step
// that lands below 160 collapses the pane.
void ResizableSidebarLayoutTest::oneLongDragLeftCollapses()
{
    Fixture f;
    f.preferences->setText(kKey, QStringLiteral("{\"width\":260}"));
    auto layout = f.make(folderSidebar());
    layout->beginDrag();
    // Small steps stop at minWidth and never reach the threshold.
    for (int i = 0; i < 20; ++i)
        layout->dragBy(-50);
    QVERIFY(!layout->isCollapsed());
    QCOMPARE(layout->rememberedWidth(), 260.0);
    layout->dragBy(-100); // lands on 160: not below the threshold
    QVERIFY(!layout->isCollapsed());
    // 260 - 101 = 159, the first value below the threshold. The remembered width stays 260, ready
    // for reopening.
    layout->dragBy(-101);
    QVERIFY(layout->isCollapsed());
    QCOMPARE(layout->rememberedWidth(), 260.0);
    QCOMPARE(layout->shownSideWidth(), 0.0);
    // The handle stays in place while the pane is collapsed, so there is still something to drag
    // or tap.
    QCOMPARE(layout->content()->x(), ResizeHandle::kWidth);
    QCOMPARE(f.saved(), (SidebarLayout{260, false})); // saved when the drag ends
    layout->endDrag();
    QCOMPARE(f.saved(), (SidebarLayout{260, true}));
}

void ResizableSidebarLayoutTest::paneThatNeverCollapsesStopsAtMinWidth()
{
    Fixture f;
    auto layout = f.make(listPane());
    layout->beginDrag();
    // 360 - 1000 is -640, which is below 0 as well, so a collapseBelow of 0 has to be handled as
    // "never" and not merely compared like other thresholds.
    layout->dragBy(-1000);
    layout->endDrag();
    QVERIFY(!layout->isCollapsed());
    QCOMPARE(layout->rememberedWidth(), 300.0);
}

void ResizableSidebarLayoutTest::collapsedReopensByDragRight()
{
    Fixture f;
    f.preferences->setText(kKey, QStringLiteral("{\"width\":400,\"collapsed\":true}"));
    auto layout = f.make(folderSidebar());
    QVERIFY(layout->isCollapsed());
    layout->beginDrag();
    layout->dragBy(-30); // left does nothing while collapsed
    QVERIFY(layout->isCollapsed());
    // Reopening starts from minWidth and not from the remembered 400: 260 + 40 = 300. The earlier
    // -30 isn't carried over, or this would give 270.
    layout->dragBy(40);
    QVERIFY(!layout->isCollapsed());
    QCOMPARE(layout->rememberedWidth(), 300.0);
    layout->endDrag();
    QCOMPARE(f.saved(), (SidebarLayout{300, false}));
}

void ResizableSidebarLayoutTest::tapReopensOnlyWhileCollapsed()
{
    Fixture f;
    auto layout = f.make(folderSidebar());
    layout->tapHandle();
    QVERIFY(!f.saved()); // open: nothing happens

    // Written while the first layout is still alive; only the one made next loads it.
    f.preferences->setText(kKey, QStringLiteral("{\"width\":420,\"collapsed\":true}"));
    auto collapsed = f.make(folderSidebar());
    collapsed->tapHandle();
    QVERIFY(!collapsed->isCollapsed());
    QCOMPARE(collapsed->side()->width(), 420);
    // A tap saves at once, as no endDrag() follows it.
    QCOMPARE(f.saved(), (SidebarLayout{420, false}));
}

void ResizableSidebarLayoutTest::widthComesBackInANewLayout()
{
    Fixture f;
    {
        auto layout = f.make(folderSidebar());
        layout->beginDrag();
        layout->dragBy(57);
        layout->endDrag();
    }
    // The first layout is gone by now, so 360 + 57 = 417 can only have come from the preferences.
    auto again = f.make(folderSidebar());
    QCOMPARE(again->side()->width(), 417);
}

void ResizableSidebarLayoutTest::handleGesturesByMouse()
{
    Fixture f;
    f.preferences->setText(kKey, QStringLiteral("{\"width\":300,\"collapsed\":true}"));
    auto layout = f.make(folderSidebar());
    ResizeHandle *handle = layout->handle();
    QCOMPARE(handle->lineWidth(), 2.0); // emphasised while collapsed

    // A click without movement is a tap.
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(4, 100));
    QVERIFY(!layout->isCollapsed());
    QCOMPARE(handle->lineWidth(), 1.0);

    // A press, moves and a release are one drag, saved once at its end.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(4, 100));
    QTest::mouseMove(handle, QPoint(34, 100));
    QVERIFY(layout->isDragging());
    // The handle follows the pane's edge: 20 px further on screen is 24 in its new place.
    QTest::mouseMove(handle, QPoint(24, 100));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(24, 100));
    QVERIFY(!layout->isDragging());
    // The pane opened at 300, the first move added 34 - 4 = 30, and the second 24 - 4 = 20, giving
    // 350. The release at the same point adds nothing.
    QCOMPARE(f.saved(), (SidebarLayout{350, false}));
}

void ResizableSidebarLayoutTest::cancelledDragGoesBackToItsStart_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<int>("moveTo");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("collapsed");
    QTest::newRow("wider, then Escape") << "{\"width\":300}" << 84 << "escape" << 300.0 << false;
    // The move is -204 from the press at x = 4, so the pane lands on 96 and collapses before
    // Escape restores it.
    QTest::newRow("collapsed by the drag, then Escape")
        << "{\"width\":300}" << -200 << "escape" << 300.0 << false;
    QTest::newRow("reopened by the drag, then Escape")
        << "{\"width\":300,\"collapsed\":true}" << 90 << "escape" << 300.0 << true;
    QTest::newRow("the handle hidden mid-drag") << "{\"width\":300}" << 84 << "hide" << 300.0 << false;
}

// A drag given up before its release leaves the pane as it found it, and saves nothing.
void ResizableSidebarLayoutTest::cancelledDragGoesBackToItsStart()
{
    QFETCH(QString, saved);
    QFETCH(int, moveTo);
    QFETCH(QString, cancel);
    QFETCH(double, width);
    QFETCH(bool, collapsed);
    Fixture f;
    f.preferences->setText(kKey, saved);
    auto layout = f.make(folderSidebar());
    const int sideBefore = layout->side()->width();
    ResizeHandle *handle = layout->handle();
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(4, 100));
    QTest::mouseMove(handle, QPoint(moveTo, 100));
    QVERIFY(layout->isDragging());
    if (cancel == QLatin1String("escape")) {
        QTest::keyClick(handle, Qt::Key_Escape);
    } else {
        // Hiding alone has to end the drag; the handle is shown again so that the release below
        // reaches a visible widget.
        handle->hide();
        handle->show();
    }
    QVERIFY(!layout->isDragging());
    // This late release must count neither as the end of a drag, which would save, nor as a tap,
    // which would reopen the pane in the collapsed row.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(moveTo, 100));
    QCOMPARE(layout->rememberedWidth(), width);
    QCOMPARE(layout->isCollapsed(), collapsed);
    if (!collapsed)
        QCOMPARE(layout->side()->width(), sideBefore);
    QCOMPARE(f.saved(), FileSidebarLayoutStore::parse(saved));
}

RZ_TEST_CLASS(ResizableSidebarLayoutTest)
#include "resizable_sidebar_layout_test.moc"
