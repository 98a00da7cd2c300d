#include "app/shell/module_page_frame.h"
#include "app/shell/module_rail.h"
#include "app/shell/title_bar.h"

#include <QLabel>
#include <QToolButton>
#include <QtTest>

class ModulePageFrameTest : public QObject {
    Q_OBJECT

    struct Page {
        std::unique_ptr<ModulePageFrame> frame;
        QLabel *side = nullptr;
        QLabel *content = nullptr;
    };

    static Page page(int width)
    {
        Page p;
        p.frame = std::make_unique<ModulePageFrame>(ModuleRailTarget::contacts, nullptr);
        p.side = new QLabel(QStringLiteral("side"));
        p.side->setObjectName(QStringLiteral("sidePane"));
        p.content = new QLabel(QStringLiteral("content"));
        p.frame->setParts({.top = new QLabel(QStringLiteral("tabs")),
                           .side = p.side,
                           .sideWidth = 260,
                           .content = p.content});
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
        QCOMPARE(p.side->isVisible(), !narrow);
        if (!narrow) {
            QCOMPARE(p.side->width(), 260);
            return;
        }
        QTest::mouseClick(p.frame->drawerButton(), Qt::LeftButton);
        QVERIFY(p.frame->isDrawerOpen());
        QVERIFY(p.side->isVisible());
        QTest::keyClick(p.side, Qt::Key_Escape);
        QVERIFY(!p.frame->isDrawerOpen());
        // Growing back places the pane inline again.
        p.frame->openDrawer();
        p.frame->resize(1000, 700);
        QTRY_VERIFY(!p.frame->isNarrow());
        QVERIFY(!p.frame->isDrawerOpen());
        QVERIFY(p.side->isVisible());
    }
};

QTEST_MAIN(ModulePageFrameTest)
#include "module_page_frame_test.moc"
