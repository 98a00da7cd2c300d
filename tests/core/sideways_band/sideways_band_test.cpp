#include "core/widgets/sideways_band.h"
#include "support/hang_guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest>

class SidewaysBandTest : public QObject {
    Q_OBJECT

    // A band `width` px wide around a row of `count` buttons 100 px wide each.
    struct Row {
        std::unique_ptr<QWidget> window;
        SidewaysBand *band = nullptr;
        QList<QPushButton *> buttons;
    };

    static Row row(int width, int count) { return row(width, QList<int>(count, 100)); }

    // A band `width` px wide around a row of buttons of the given widths; `wrapped`: the row is
    // the one child of the band's content, as a tab page holding its row.
    static Row row(int width, const QList<int> &widths, bool wrapped = false)
    {
        const int count = int(widths.size());
        Row r;
        r.window = std::make_unique<QWidget>();
        auto *content = new QWidget;
        QWidget *holder = content;
        if (wrapped) {
            auto *page = new QHBoxLayout(content);
            page->setContentsMargins(0, 0, 0, 0);
            holder = new QWidget(content);
            page->addWidget(holder);
        }
        auto *layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (int i = 0; i < count; ++i) {
            auto *button = new QPushButton(QString::number(i), holder);
            button->setObjectName(QStringLiteral("b%1").arg(i));
            button->setFixedSize(widths.at(i), 30);
            layout->addWidget(button);
            r.buttons << button;
        }
        layout->addStretch(1);
        r.band = new SidewaysBand(content, r.window.get(), QStringLiteral("row"));
        r.band->setGeometry(0, 0, width, 40);
        r.window->resize(width, 40);
        r.window->show();
        return r;
    }

    static bool arrowShown(SidewaysBand *band, const char *name)
    {
        auto *arrow = band->findChild<QAbstractButton *>(QLatin1String(name));
        return arrow && arrow->isVisible();
    }

    // A real press and release of the mouse on the arrow, through the window as a person gives it.
    static bool pressArrow(Row &r, const char *name)
    {
        auto *arrow = r.band->findChild<QAbstractButton *>(QLatin1String(name));
        if (!arrow || !arrow->isVisible())
            return false;
        const QPoint at = arrow->mapTo(r.window.get(), arrow->rect().center());
        QWidget *under = r.window->childAt(at);
        if (under != arrow)
            return false;
        QTest::mouseClick(r.window->windowHandle(), Qt::LeftButton, {}, at);
        return true;
    }

    static void wheel(SidewaysBand *band, QPoint angle)
    {
        QWheelEvent event(QPointF(10, 10), band->mapToGlobal(QPointF(10, 10)), QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(band, &event);
    }

private Q_SLOTS:
    // The arrows show only at an edge with something beyond it; scrolling stops at either end.
    void arrowsFollowTheOffset_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("scroll");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        QTest::newRow("fits") << 500 << 4 << 300 << 0 << false << false;
        QTest::newRow("start of a long row") << 300 << 10 << 0 << 0 << false << true;
        QTest::newRow("middle") << 300 << 10 << 250 << 250 << true << true;
        QTest::newRow("past the end") << 300 << 10 << 5000 << 700 << true << false;
        QTest::newRow("before the start") << 300 << 10 << -80 << 0 << false << true;
    }
    void arrowsFollowTheOffset()
    {
        QFETCH(int, width);
        QFETCH(int, count);
        QFETCH(int, scroll);
        QFETCH(int, offset);
        QFETCH(bool, left);
        QFETCH(bool, right);
        Row r = row(width, count);
        QVERIFY(QTest::qWaitForWindowExposed(r.window.get()));
        r.band->scrollBy(scroll);
        QCOMPARE(r.band->offset(), offset);
        QCOMPARE(arrowShown(r.band, "rowScrollLeft"), left);
        QCOMPARE(arrowShown(r.band, "rowScrollRight"), right);
        QCOMPARE(r.band->overflows(), count * 100 > width);
    }

    // Pressed with the mouse, each arrow brings every control the band can hold into sight
    // whole on the way, one after another, both ways: none stays under the arrow that comes up
    // at the other edge (a wide group just past a half-width step was skipped for good).
    void arrowsBringEveryControlIntoSight_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<bool>("wrapped");
        QTest::newRow("even row") << 300 << QList<int>(10, 100) << false;
        QTest::newRow("wide group past a half step") << 300 << QList<int>{100, 100, 250, 100, 40} << false;
        QTest::newRow("ribbon at 800 px")
            << 751 << QList<int>{8, 160, 2, 75, 2, 600, 2, 90, 2, 30, 16, 30} << false;
        QTest::newRow("one control wider than the band") << 300 << QList<int>{100, 400, 100, 100} << false;
        // The controls of a page that only holds its row are the row's: the row as one
        // control wider than the band was never shown.
        QTest::newRow("row held by its page") << 300 << QList<int>(10, 100) << true;
    }
    void arrowsBringEveryControlIntoSight()
    {
        QFETCH(int, width);
        QFETCH(QList<int>, widths);
        QFETCH(bool, wrapped);
        Row r = row(width, widths, wrapped);
        QVERIFY(QTest::qWaitForWindowExposed(r.window.get()));
        for (const char *arrow : {"rowScrollRight", "rowScrollLeft"}) {
            QSet<QPushButton *> seen;
            int presses = 0;
            do {
                for (QPushButton *button : std::as_const(r.buttons))
                    if (r.band->isInSight(button))
                        seen.insert(button);
            } while (arrowShown(r.band, arrow) && ++presses < 30 && pressArrow(r, arrow));
            QVERIFY2(!arrowShown(r.band, arrow), arrow);
            for (QPushButton *button : std::as_const(r.buttons))
                if (button->width() <= width - 40)
                    QVERIFY2(seen.contains(button),
                             qPrintable(QLatin1String(arrow) + QLatin1Char(' ') + button->objectName()));
        }
    }

    // Tab onto a control beyond an edge scrolls it into sight, both ways; the arrows are no stop.
    void focusBringsAControlIntoSight()
    {
        Row r = row(300, 10);
        QVERIFY(QTest::qWaitForWindowExposed(r.window.get()));
        r.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(r.window.get()));
        r.buttons.first()->setFocus(Qt::TabFocusReason);
        QVERIFY(!r.band->isInSight(r.buttons.at(8)));
        r.buttons.at(8)->setFocus(Qt::TabFocusReason);
        QVERIFY(r.band->isInSight(r.buttons.at(8)));
        QVERIFY(!r.band->isInSight(r.buttons.first()));
        r.buttons.at(1)->setFocus(Qt::BacktabFocusReason);
        QVERIFY(r.band->isInSight(r.buttons.at(1)));
        for (auto *arrow : r.band->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
            QCOMPARE(arrow->focusPolicy(), Qt::NoFocus);
    }

    // An upright wheel turn scrolls the band unless it is left to the page around it.
    void uprightWheel_data()
    {
        QTest::addColumn<bool>("upright");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<bool>("moves");
        QTest::newRow("upright on, upright turn") << true << QPoint(0, -120) << true;
        QTest::newRow("upright off, upright turn") << false << QPoint(0, -120) << false;
        QTest::newRow("upright off, sideways turn") << false << QPoint(-120, 0) << true;
    }
    void uprightWheel()
    {
        QFETCH(bool, upright);
        QFETCH(QPoint, angle);
        QFETCH(bool, moves);
        Row r = row(300, 10);
        QVERIFY(QTest::qWaitForWindowExposed(r.window.get()));
        r.band->setUprightWheelScrolls(upright);
        wheel(r.band, angle);
        QCOMPARE(r.band->offset() > 0, moves);
    }

    // A band following its content grows when the content asks for more height later.
    void heightFollowsTheContent()
    {
        Row r = row(300, 3);
        r.band->setHeightFollowsContent(true);
        QCOMPARE(r.band->height(), 30);
        r.buttons.first()->setFixedSize(100, 44);
        QTRY_COMPARE(r.band->height(), 44);
    }
};

QTEST_MAIN(SidewaysBandTest)
#include "sideways_band_test.moc"
