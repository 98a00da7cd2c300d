/*
 * Compares the batch conversion to local time, and the shared single-value one, with what
 * QDateTime::toLocalTime() gives. Each case first switches the process to a zone through TZ, then
 * builds a batch under it and reads many instants. The zone guard has to be in place before the
 * batch is made and to outlive its readings, because TZ is state shared by the whole process.
 */
#include "kit/local_time_batch.h"
#include "support/test_group.h"

#include <QTimeZone>
#include <QtTest>

#include <ctime>

namespace {

// Sets the process's zone for the test's length; the tests' own zone comes back after it.
class ZoneForTest {
public:
    // The old value is read before TZ is touched. A zone name that is empty stands for "no TZ at
    // all", which differs from a TZ set to an empty string.
    explicit ZoneForTest(const QByteArray &zone)
        : previous_(qgetenv("TZ")), hadZone_(qEnvironmentVariableIsSet("TZ"))
    {
        if (zone.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        // The C library keeps its own copy of the zone rules; tzset() makes it read TZ again.
        tzset();
    }
    ~ZoneForTest()
    {
        if (hadZone_)
            qputenv("TZ", previous_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray previous_;
    // Tells an unset TZ from one set to an empty string, since qgetenv gives an empty array for
    // both.
    bool hadZone_;
};

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

} // namespace

class LocalTimeBatchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Whatever the zone, a batch reads what QDateTime::toLocalTime() gives, on both sides of
    // every change of offset, before 1970 and far ahead.
    void readsWhatQtGives_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("Paris") << QByteArray("Europe/Paris");
        // The clock goes from midnight back to 23:00, so the local date steps backwards too, not
        // just the hour.
        QTest::newRow("Santiago: falls back at midnight") << QByteArray("America/Santiago");
        QTest::newRow("Lord Howe: half-hour change") << QByteArray("Australia/Lord_Howe");
        QTest::newRow("Kolkata: no change, half-hour offset") << QByteArray("Asia/Kolkata");
        // A POSIX rule needs no zone database: five hours behind UTC, with summer time from the
        // second Sunday of March to the first Sunday of November.
        QTest::newRow("rule written out") << QByteArray("EST5EDT,M3.2.0,M11.1.0");
        QTest::newRow("unset: the system's zone") << QByteArray();
    }
    void readsWhatQtGives()
    {
        QFETCH(QByteArray, zone);
        const ZoneForTest inZone(zone);
        const kit::LocalTimeBatch batch;
        // Edges of the time count: the first day wholly inside a signed 32-bit second count, one
        // millisecond before 1970, 1970 itself, a far year, and half a second past 2^31 seconds.
        // The millisecond before 1970 shows up any rounding towards zero, which would put it in
        // second 0.
        QList<QDateTime> instants{utc(1901, 12, 14, 0, 0, 0, 0), utc(1969, 12, 31, 23, 59, 59, 999),
                                  utc(1970, 1, 1, 0, 0, 0, 0), utc(2099, 12, 31, 23, 59, 59, 1),
                                  utc(2038, 1, 19, 3, 14, 8, 500)};
        // Every quarter of an hour through 2025, with an odd millisecond.
        for (QDateTime at = utc(2025, 1, 1, 0, 0, 0, 7); at.date().year() == 2025; at = at.addSecs(15 * 60))
            instants.append(at);
        for (const QDateTime &instant : std::as_const(instants)) {
            const QDateTime expected = instant.toLocalTime();
            const kit::LocalReading reading = batch.read(instant);
            // The shared conversion gives the same wall time, at the same instant.
            const QDateTime shared = kit::localTime(instant);
            // Comparing two QDateTime values compares instants, so a value left in UTC would pass
            // that part; the date and time are therefore checked too. The wall time alone isn't
            // enough either: in Paris on 26 October 2025, 00:30 and 01:30 UTC both read 02:30.
            if (shared != instant || shared.date() != expected.date() || shared.time() != expected.time())
                QFAIL(qPrintable(QStringLiteral("%1: %2 shared, %3 expected")
                                     .arg(instant.toString(Qt::ISODateWithMs),
                                          shared.toString(Qt::ISODateWithMs),
                                          expected.toString(Qt::ISODateWithMs))));
            if (reading.date != expected.date() || reading.time != expected.time())
                QFAIL(qPrintable(QStringLiteral("%1: %2 %3 read, %4 expected")
                                     .arg(instant.toString(Qt::ISODateWithMs),
                                          reading.date.toString(Qt::ISODate),
                                          reading.time.toString(QStringLiteral("HH:mm:ss.zzz")),
                                          expected.toString(Qt::ISODateWithMs))));
            // A value already in local time reads as itself, through both.
            const QDateTime again = kit::localTime(expected);
            const kit::LocalReading readAgain = batch.read(expected);
            if (again != instant || again.date() != expected.date() || again.time() != expected.time()
                || readAgain.date != expected.date() || readAgain.time != expected.time())
                QFAIL(qPrintable(QStringLiteral("%1: local value read as %2 / %3 %4")
                                     .arg(expected.toString(Qt::ISODateWithMs),
                                          again.toString(Qt::ISODateWithMs),
                                          readAgain.date.toString(Qt::ISODate),
                                          readAgain.time.toString(QStringLiteral("HH:mm:ss.zzz")))));
        }
    }

    // A new batch sees a change of the system's zone.
    void aNewBatchSeesANewZone()
    {
        const QDateTime noonUtc = utc(2025, 7, 1, 12, 0, 0, 0);
        {
            // The inner block ends this zone before the next one is set. Tokyo is nine hours
            // ahead, so noon UTC reads 21:00; New York in July is four behind and reads 8:00.
            const ZoneForTest inZone("Asia/Tokyo");
            QCOMPARE(kit::LocalTimeBatch().read(noonUtc).time, QTime(21, 0));
        }
        const ZoneForTest inZone("America/New_York");
        QCOMPARE(kit::LocalTimeBatch().read(noonUtc).time, QTime(8, 0));
        // An invalid QDateTime reads as a null date.
        QCOMPARE(kit::LocalTimeBatch().read(QDateTime()).date, QDate());
    }
};

RZ_TEST_CLASS(LocalTimeBatchTest)
#include "local_time_batch_test.moc"
