/*
 * Checks how a module page frame places its parts on both sides of the 840-pixel breakpoint: from
 * 840 up the side pane is inline, below that it lives in a drawer. A shared helper builds and
 * shows a frame with plain labels as its parts, and each test waits for the window to be exposed
 * before reading visibility and geometry. The width tests take their rows from the matching _data
 * slots. After a resize they poll, because the new layout may arrive on a later turn of the event
 * loop.
 */
#include "app/shell/module_page_frame.h"
#include "app/shell/module_rail.h"
#include "app/shell/title_bar.h"
#include "support/hang_guard.h"

#include <QLabel>
#include <QToolButton>
#include <QtTest>

class ModulePageFrameTest : public QObject {
    Q_OBJECT

    struct Page {
        // Owns the whole widget tree. The two labels below are plain pointers into it and are
        // valid only while the frame lives.
        std::unique_ptr<ModulePageFrame> frame;
        QLabel *side = nullptr;
        QLabel *content = nullptr;
    };

    // Shows the frame but does not wait for it; the caller waits for exposure.
    static Page page(int width, bool sideDivider = false)
    {
        Page p;
        p.frame = std::make_unique<ModulePageFrame>(ModuleRailTarget::contacts, nullptr);
        p.side = new QLabel(QStringLiteral("side"));
        p.side->setObjectName(QStringLiteral("sidePane"));
        p.content = new QLabel(QStringLiteral("content"));
        p.frame->setParts({.top = new QLabel(QStringLiteral("tabs")),
                           .side = p.side,
                           .sideWidth = 260,
                           .content = p.content,
                           .sideDivider = sideDivider});
        p.frame->resize(width, 700);
        p.frame->show();
        return p;
    }

private Q_SLOTS:
    void titleBarAndRailFrameThePage()
    {
        Page p = page(1000);
        QVERIFY(QTest::qWaitForWindowExposed(p.frame.get()));
        QVERIFY(p.frame->titleBar()->isVisible());
        QCOMPARE(p.frame->rail()->target(), ModuleRailTarget::contacts);
        QVERIFY(p.content->isVisible());
    }

    void sidePaneFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        // The breakpoint itself counts as wide: 840 is the smallest inline width and 839 the
        // largest one with a drawer.
        QTest::newRow("840: inline") << 840 << false;
        QTest::newRow("839: drawer") << 839 << true;
    }
    void sidePaneFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        Page p = page(width);
        QVERIFY(QTest::qWaitForWindowExposed(p.frame.get()));
        QCOMPARE(p.frame->isNarrow(), narrow);
        QCOMPARE(p.frame->drawerButton()->isVisible(), narrow);
        // isVisible() is also false when a parent is hidden, so on the narrow row this shows that
        // the drawer starts closed.
        QCOMPARE(p.side->isVisible(), !narrow);
        if (!narrow) {
            QCOMPARE(p.side->width(), 260);
            // The rest is about the drawer and applies only to the narrow row.
            return;
        }
        QTest::mouseClick(p.frame->drawerButton(), Qt::LeftButton);
        QVERIFY(p.frame->isDrawerOpen());
        QVERIFY(p.side->isVisible());
        // The key goes to the pane, not to the frame, so Escape has to work from a widget inside
        // the drawer.
        QTest::keyClick(p.side, Qt::Key_Escape);
        QVERIFY(!p.frame->isDrawerOpen());
        // Growing back places the pane inline again.
        p.frame->openDrawer();
        // The drawer was opened again just before, so growing the frame has to close it as well as
        // bring the pane back inline.
        p.frame->resize(1000, 700);
        QTRY_VERIFY(!p.frame->isNarrow());
        QVERIFY(!p.frame->isDrawerOpen());
        QVERIFY(p.side->isVisible());
    }

    // The line between the inline pane and the content stands right of the pane, only while
    // the pane is inline and only when asked for; it follows the pane across a width change.
    void sideDividerStandsBesideTheInlinePane_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("shown");
        QTest::newRow("inline, asked") << 1000 << true << true;
        QTest::newRow("inline, not asked") << 1000 << false << false;
        QTest::newRow("drawer, asked") << 839 << true << false;
    }
    void sideDividerStandsBesideTheInlinePane()
    {
        QFETCH(int, width);
        QFETCH(bool, asked);
        QFETCH(bool, shown);
        Page p = page(width, asked);
        QVERIFY(QTest::qWaitForWindowExposed(p.frame.get()));
        QWidget *line = p.frame->sideDivider();
        QCOMPARE(line->isVisible(), shown);
        if (shown) {
            QCOMPARE(line->width(), 1);
            QCOMPARE(line->height(), p.side->height());
            // Positions are mapped to the frame so that widgets with different parents can be
            // compared. With a pane 260 wide starting at x, the line is at x + 260 and the content
            // at x + 261.
            QCOMPARE(line->mapTo(p.frame.get(), QPoint(0, 0)).x(),
                     p.side->mapTo(p.frame.get(), QPoint(0, 0)).x() + p.side->width());
            QCOMPARE(p.content->mapTo(p.frame.get(), QPoint(0, 0)).x(),
                     line->mapTo(p.frame.get(), QPoint(0, 0)).x() + 1);
        }
        // An unasked line stays hidden at both widths, so the check for !shown below would fail
        // for that row.
        if (!asked)
            return;
        // Across the breakpoint and back.
        p.frame->resize(width < 840 ? 1000 : 839, 700);
        QTRY_COMPARE(line->isVisible(), !shown);
        p.frame->resize(width, 700);
        QTRY_COMPARE(line->isVisible(), shown);
    }
};

QTEST_MAIN(ModulePageFrameTest)
#include "module_page_frame_test.moc"
