// The Insert tab's app buttons over the band's room: every app when all fit, the more button
// only when some do not, and in front of it as many apps as leave it room.
#include "app/shell/ribbon/fitting_actions.h"
#include "support/test_group.h"

#include <QtTest>

using namespace ribbon;

namespace {

// A button of a known width, as the band measures it.
class Sized : public QWidget {
public:
    Sized(int width, QWidget *parent) : QWidget(parent), width_(width) {}
    // The hint alone carries the width under test; the height is the same for each button and
    // plays no part in the rows below.
    QSize sizeHint() const override { return {width_, 40}; }

private:
    int width_;
};

} // namespace

class FittingActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fit_data();
    void fit();
    void madeOnlyAsFarAsShown();
};

void FittingActionsTest::fit_data()
{
    QTest::addColumn<QList<int>>("apps");
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("more");
    constexpr int s = FittingActions::kSpacing;
    // The more button is 50 px wide.
    const QList<int> two{70, 60};
    QTest::newRow("two apps, room to spare") << two << 300 << 2 << false;
    QTest::newRow("two apps, exactly their width") << two << 70 + s + 60 << 2 << false;
    QTest::newRow("two apps in 140 px") << two << 140 << 2 << false;
    // Both apps need 130 px and one gap. One pixel less brings in the button, and the first app
    // stays because 70 + 50 px and a gap is 10 px narrower than the pair.
    QTest::newRow("two apps, one pixel short") << two << 70 + s + 60 - 1 << 1 << true;
    QTest::newRow("first app and the more button exactly") << two << 70 + s + 50 << 1 << true;
    // One app beside the button no longer fits, and it is the app that goes, not the button.
    QTest::newRow("first app, more button one pixel short") << two << 70 + s + 50 - 1 << 0 << true;
    QTest::newRow("only the more button") << two << 60 << 0 << true;
    QTest::newRow("no room at all") << two << 0 << 0 << true;
    QTest::newRow("one app that fits") << QList<int>{70} << 70 << 1 << false;
    QTest::newRow("one app too wide") << QList<int>{70} << 69 << 0 << true;
    const QList<int> four{40, 40, 40, 40};
    QTest::newRow("four apps, all fit") << four << 4 * 40 + 3 * s << 4 << false;
    // All four need 160 px and three gaps. One pixel under that, three apps and the button would
    // take 170 px and three gaps, so the third app goes too: 80 + 50 px and two gaps fit.
    QTest::newRow("four apps, the last makes room for the button") << four << 4 * 40 + 3 * s - 1 << 2 << true;
    const QList<int> wideLast{40, 40, 40, 60};
    // Four apps would take 180 px and three gaps. With the 60 px app replaced by the 50 px button
    // the row needs 170 px and three gaps, exactly the room given.
    QTest::newRow("a wide last app gives way to the button") << wideLast << 3 * 40 + 3 * s + 50 << 3 << true;
}

void FittingActionsTest::fit()
{
    QFETCH(QList<int>, apps);
    QFETCH(int, room);
    QFETCH(int, shown);
    QFETCH(bool, more);
    QWidget band;
    auto *moreButton = new Sized(50, nullptr);
    auto *row = new FittingActions(
        int(apps.size()), [apps](int index, QWidget *parent) { return new Sized(apps.at(index), parent); },
        moreButton, &band);
    row->fit(room);
    QCOMPARE(row->shown(), shown);
    // The band is never shown, so isVisible() would be false for each widget here; isHidden()
    // reads the widget's own flag.
    QCOMPARE(!moreButton->isHidden(), more);
    const QList<Sized *> made = row->findChildren<Sized *>();
    int visible = 0;
    // The more button is a Sized too, so it is kept out of the count of apps.
    for (Sized *w : made)
        visible += w != moreButton && !w->isHidden() ? 1 : 0;
    QCOMPARE(visible, shown);
    // What shows is never wider than the room.
    int width = 0;
    for (int i = 0; i < shown; ++i)
        width += apps.at(i) + (i > 0 ? FittingActions::kSpacing : 0);
    if (more)
        width += 50 + (shown > 0 ? FittingActions::kSpacing : 0);
    // The button may be wider than the room only when it stands alone: at room 0 it still takes
    // its 50 px.
    QVERIFY2(width <= room || (shown == 0 && more), qPrintable(QString::number(width)));
}

void FittingActionsTest::madeOnlyAsFarAsShown()
{
    QWidget band;
    int made = 0;
    auto *row = new FittingActions(
        10000,
        [&made](int, QWidget *parent) {
            ++made;
            return new Sized(60, parent);
        },
        new Sized(50, nullptr), &band);
    row->fit(400);
    QCOMPARE(row->shown(), 5);
    // Five apps and the button take 350 px before gaps, and a sixth app would make it 410. The
    // bound leaves room for two apps made beyond the five shown, against 10000 on offer.
    QVERIFY2(made <= 7, qPrintable(QString::number(made)));
}

RZ_TEST_CLASS(FittingActionsTest)
#include "fitting_actions_test.moc"
