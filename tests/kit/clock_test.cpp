#include "kit/clock.h"
#include "support/test_group.h"

#include <QCoroTask>
#include <QTimer>
#include <QtTest>

using namespace std::chrono_literals;

class ClockTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { kit::Clock::setCurrent(nullptr); }

    void fakeClockMovesOnlyWhenTold()
    {
        const QDateTime start(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC);
        kit::FakeClock clock(start);
        QCOMPARE(clock.now(), start);
        QCOMPARE(clock.monotonicMs(), 0);

        clock.advance(90s);
        QCOMPARE(clock.now(), start.addSecs(90));
        QCOMPARE(clock.monotonicMs(), 90000);

        // Setting the wall time (a clock change) leaves the monotonic reading alone.
        clock.setNow(start.addDays(-1));
        QCOMPARE(clock.now(), start.addDays(-1));
        QCOMPARE(clock.monotonicMs(), 90000);
        QCOMPARE(clock.scaled(5s), 0ms);
    }

    void fakeClockSleepAdvancesAtOnce()
    {
        kit::FakeClock clock;
        const QDateTime before = clock.now();
        auto task = clock.sleep(3600s);
        QVERIFY(task.isReady());
        QCOMPARE(clock.now(), before.addSecs(3600));
        QCOMPARE(clock.monotonicMs(), 3600000);
    }

    void scaledDurations_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<qint64>("nominal");
        QTest::addColumn<qint64>("scaled");

        QTest::newRow("100x") << 100.0 << qint64(5000) << qint64(50);
        QTest::newRow("1x") << 1.0 << qint64(5000) << qint64(5000);
        QTest::newRow("slower") << 0.5 << qint64(200) << qint64(400);
        QTest::newRow("zero factor means real time") << 0.0 << qint64(300) << qint64(300);
        QTest::newRow("negative factor means real time") << -4.0 << qint64(300) << qint64(300);
    }

    void scaledDurations()
    {
        QFETCH(double, factor);
        QFETCH(qint64, nominal);
        QFETCH(qint64, scaled);
        kit::ScaledClock clock(factor);
        QCOMPARE(clock.scaled(std::chrono::milliseconds(nominal)).count(), scaled);
    }

    void scaledClockRunsFaster()
    {
        kit::ScaledClock clock(1000);
        const QDateTime wallBefore = clock.now();
        const qint64 monoBefore = clock.monotonicMs();
        // 20 s of the clock's time is 20 ms of real time: its sleep ends before a real timer of
        // half the clock's time, started first, however slow the machine. An unscaled sleep
        // would end after that timer.
        QTimer unscaled;
        unscaled.setSingleShot(true);
        unscaled.start(10s);
        QCoro::waitFor(clock.sleep(20s));
        QVERIFY(unscaled.isActive());
        // A timer may end up to 1 ms (real) early: 1 s of the clock's.
        QVERIFY(clock.monotonicMs() - monoBefore >= 20000 - 1000);
        QVERIFY(wallBefore.msecsTo(clock.now()) >= 20000 - 1000);
    }

    void processClockCanBeReplaced()
    {
        auto fake = std::make_shared<kit::FakeClock>();
        kit::Clock::setCurrent(fake);
        QCOMPARE(kit::Clock::current().get(), fake.get());
        kit::Clock::setCurrent(nullptr);
        QVERIFY(kit::Clock::current());
        QVERIFY(kit::Clock::current().get() != fake.get());
        QCOMPARE(kit::Clock::current()->scaled(5s), 5000ms);
    }
};

RZ_TEST_CLASS(ClockTest)
#include "clock_test.moc"
