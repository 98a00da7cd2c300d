#include "core/widgets/banded_scroll_bar.h"
#include "support/test_group.h"

#include <QScrollBar>
#include <QtTest>

namespace {

// The bar as drawn, with its value and state set.
QImage drawn(QScrollBar &bar, int height, int value, bool banded, bool pressed)
{
    bar.setRange(0, 5000);
    bar.setPageStep(height);
    bar.resize(bar.sizeHint().width(), height);
    if (banded)
        paintInBands(&bar);
    bar.setValue(value);
    bar.setSliderDown(pressed);
    return bar.grab().toImage();
}

} // namespace

class BandedScrollBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Bands meet without a seam or an overlap: every height (one band, a whole number of
    // bands, a short last band) and every slider place gives the plain bar's pixels.
    void samePixelsAsThePlainBar_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("shorter than a band") << 80 << 0 << false;
        QTest::newRow("exactly one band") << 95 << 100 << false;
        QTest::newRow("two whole bands") << 190 << 2500 << false;
        QTest::newRow("window tall, slider at the top") << 900 << 0 << false;
        QTest::newRow("window tall, slider astride bands") << 900 << 1234 << false;
        QTest::newRow("window tall, slider at the end") << 897 << 5000 << false;
        QTest::newRow("slider held down") << 640 << 3000 << true;
    }
    void samePixelsAsThePlainBar()
    {
        QFETCH(int, height);
        QFETCH(int, value);
        QFETCH(bool, pressed);
        QScrollBar plain(Qt::Vertical);
        QScrollBar banded(Qt::Vertical);
        const QImage expected = drawn(plain, height, value, false, pressed);
        const QImage actual = drawn(banded, height, value, true, pressed);
        QCOMPARE(actual.size(), expected.size());
        QVERIFY(actual == expected);
    }

    // A horizontal bar is never taller than a band: it is drawn as before.
    void horizontalBarUnchanged()
    {
        QScrollBar plain(Qt::Horizontal);
        QScrollBar banded(Qt::Horizontal);
        plain.setRange(0, 100);
        banded.setRange(0, 100);
        plain.resize(700, plain.sizeHint().height());
        banded.resize(700, banded.sizeHint().height());
        paintInBands(&banded);
        QVERIFY(banded.grab().toImage() == plain.grab().toImage());
    }
};

RZ_TEST_CLASS(BandedScrollBarTest)
#include "banded_scroll_bar_test.moc"
