// Dates found in message text, at a fixed local clock (the test runs in Europe/Paris).
#include "features/messages/domain/detected_date.h"
#include "support/local_date_time.h"

#include "kit/clock.h"
#include "support/test_group.h"

#include <QtTest>

namespace {

// Thursday 2 April 2026, 10:00 in Paris (summer time started on Sunday 29 March).
const QDateTime kThursday = local(2026, 4, 2, 10, 0);

// One found date as one line: its local date-time, whether it has a time, its range and text.
QString describe(const DetectedDate &d)
{
    // The two-string arg() fills %1 and %2 in one go, and the chained calls then fill %3, %4 and
    // %5 in turn. The message text goes in last, so a percent sign in it cannot be taken for a
    // place marker. toLocalTime() makes the output Paris time whatever time spec the date carries.
    return QStringLiteral("%1 %2 [%3,%4) %5")
        .arg(d.date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             d.hasTime ? QStringLiteral("time") : QStringLiteral("day"))
        .arg(d.start)
        .arg(d.end)
        .arg(d.text);
}

// Keeps the order of the input, so comparing the result with an expected list also checks the
// order in which dates are returned.
QStringList describeAll(const QList<DetectedDate> &dates)
{
    QStringList out;
    for (const auto &d : dates)
        out.append(describe(d));
    return out;
}

} // namespace

// QTest pairs a slot with the one of the same name ending in _data and runs it once per row. Most
// expectations depend on kThursday, so changing that constant shifts the expected years and days
// throughout.
class DetectedDatesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void detects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QStringList>("expected");

        // The current time is a defaulted last argument, so rows pass it just when they need
        // another day. The values are streamed in the order of the addColumn calls above and must
        // match their types.
        const auto row = [](const char *name, const QString &text, const QStringList &expected,
                            const QDateTime &now = kThursday) {
            QTest::newRow(name) << text << now << expected;
        };

        // Named months.
        row("day, month and time, already past this year", QStringLiteral("Rendez-vous le 1er avril à 9h"),
            {QStringLiteral("2027-04-01 09:00 time [12,29) le 1er avril à 9h")});
        // Same text as the row above, but now is 31 March, so 1 April is still ahead and stays in
        // 2026. From 2 April it had moved on to 2027.
        row("day and month still ahead this year", QStringLiteral("Rendez-vous le 1er avril à 9h"),
            {QStringLiteral("2026-04-01 09:00 time [12,29) le 1er avril à 9h")}, local(2026, 3, 31, 12));
        // The year is chosen by day, not by time: 08:00 is two hours before now, yet the date does
        // not jump to 2027.
        row("today at an earlier time stays today", QStringLiteral("2 avril à 8h"),
            {QStringLiteral("2026-04-02 08:00 time [0,12) 2 avril à 8h")});
        // A written year is kept even though the date is past. The range stops at 28, after the
        // minutes, leaving out the space and exclamation mark.
        row("accents and case as written", QStringLiteral("Le 1er Décembre 2025 À 14h30 !"),
            {QStringLiteral("2025-12-01 14:30 time [0,28) Le 1er Décembre 2025 À 14h30")});
        // The range starts at 3, so "on" stays outside, whereas the French article "le" is counted
        // in. Without a time the date is set to midnight.
        row("english month", QStringLiteral("on 12 March"),
            {QStringLiteral("2027-03-12 00:00 day [3,11) 12 March")});
        row("no-break spaces as gaps", QStringLiteral("12\u00A0mai\u00A0à\u00A010:15"),
            {QStringLiteral("2026-05-12 10:15 time [0,14) 12\u00A0mai\u00A0à\u00A010:15")});
        row("month name inside a longer word", QStringLiteral("12 marsupial"), {});
        row("day glued to a letter", QStringLiteral("x12 mars"), {});
        // An impossible day gives no date at all; it does not roll over to 1 May.
        row("31 April does not exist", QStringLiteral("31 avril"), {});
        row("day zero", QStringLiteral("0 mai"), {});
        row("29 February: next year is not a leap year", QStringLiteral("29 fevrier"), {});
        // With now in April 2027 the next candidate is 2028, which has a 29 February. One year
        // earlier the next candidate is 2027, which has none, so the row above expects nothing.
        row("29 February: next year is a leap year", QStringLiteral("29 février"),
            {QStringLiteral("2028-02-29 00:00 day [0,10) 29 février")}, local(2027, 4, 1, 10));
        // The weekday widens the range but does not steer the date: 12 March 2027 is a Friday, and
        // the result is not moved to a Tuesday.
        row("weekday prefix belongs to the date", QStringLiteral("mardi 12 mars"),
            {QStringLiteral("2027-03-12 00:00 day [0,13) mardi 12 mars")});
        // The digits are left out and the date is treated as having no year, hence 2027 and a
        // range ending at 7.
        row("year followed by a digit is not a year", QStringLiteral("12 mars 20245"),
            {QStringLiteral("2027-03-12 00:00 day [0,7) 12 mars")});

        // Numeric dates.
        row("two-digit year", QStringLiteral("le 12/05/24"),
            {QStringLiteral("2024-05-12 00:00 day [0,11) le 12/05/24")});
        // A year out of range discards the whole date, instead of falling back to 12 May without a
        // year.
        row("year before 2000", QStringLiteral("12/05/1999"), {});
        row("year after 2100", QStringLiteral("12/05/2101"), {});
        // Day comes first, and the two numbers are not swapped to make 13 December.
        row("month 13", QStringLiteral("12/13"), {});
        row("version number", QStringLiteral("v1.2"), {});
        row("full stops with an article", QStringLiteral("le 1.2"),
            {QStringLiteral("2027-02-01 00:00 day [0,6) le 1.2")});
        row("part of a longer number", QStringLiteral("1.2.3.4"), {});
        row("part of a path", QStringLiteral("a/12/03"), {});
        row("weekday, numeric date and time are one date", QStringLiteral("Mardi 12/03 à 14:30"),
            {QStringLiteral("2027-03-12 14:30 time [0,19) Mardi 12/03 à 14:30")});
        // 31 April is refused, so the weekday is read by itself: the Tuesday after Thursday 2
        // April is 7 April.
        row("rejected date leaves its weekday free", QStringLiteral("mardi 31/04"),
            {QStringLiteral("2026-04-07 00:00 day [0,5) mardi")});
        // The range ends at 5, so the refused time stays outside it. Compare the hour above 23
        // below, where the range does cover the refused time.
        row("time followed by a slash is no time", QStringLiteral("12/03 à 9h/10"),
            {QStringLiteral("2027-03-12 00:00 day [0,5) 12/03")});

        // Relative days.
        row("hour above 23 means no time", QStringLiteral("Demain à 25h"),
            {QStringLiteral("2026-04-03 00:00 day [0,12) Demain à 25h")});
        row("minutes above 59 mean no time", QStringLiteral("demain 10:75"),
            {QStringLiteral("2026-04-03 00:00 day [0,12) demain 10:75")});
        row("ASCII apostrophe", QStringLiteral("aujourd'hui 18h"),
            {QStringLiteral("2026-04-02 18:00 time [0,15) aujourd'hui 18h")});
        row("typographic apostrophe", QStringLiteral("aujourd\u2019hui"), {});
        row("accented, upper case", QStringLiteral("APRÈS-DEMAIN à 10h"),
            {QStringLiteral("2026-04-04 10:00 time [0,18) APRÈS-DEMAIN à 10h")});
        row("inside a word", QStringLiteral("lendemain"), {});
        // The emoji is a surrogate pair, so it takes two units and the space a third: the word
        // starts at 3.
        row("positions count UTF-16 units", QStringLiteral("\U0001F600 demain"),
            {QStringLiteral("2026-04-03 00:00 day [3,9) demain")});

        // Weekdays (today is a Thursday).
        row("today's weekday is today", QStringLiteral("jeudi"),
            {QStringLiteral("2026-04-02 00:00 day [0,5) jeudi")});
        // "prochain" adds a week here because the weekday is today's. In the next row it changes
        // nothing: Monday 6 April is already the coming one.
        row("today's weekday with prochain", QStringLiteral("jeudi prochain"),
            {QStringLiteral("2026-04-09 00:00 day [0,14) jeudi prochain")});
        row("coming Monday", QStringLiteral("lundi prochain 8:30"),
            {QStringLiteral("2026-04-06 08:30 time [0,19) lundi prochain 8:30")});
        row("prochaine is not prochain", QStringLiteral("lundi prochaine"),
            {QStringLiteral("2026-04-06 00:00 day [0,5) lundi")});
        // Days must be counted on the calendar: 96 hours after midnight on 26 March would be 01:00
        // on 30 March, as the night of the change is an hour short.
        row("weekday across a daylight-saving change", QStringLiteral("lundi"),
            {QStringLiteral("2026-03-30 00:00 day [0,5) lundi")}, local(2026, 3, 26, 23, 30));
        // On 29 March clocks jump from 02:00 to 03:00, so 02:30 does not exist and becomes 03:30.
        row("time skipped by the spring change moves on by the gap", QStringLiteral("dimanche à 2h30"),
            {QStringLiteral("2026-03-29 03:30 time [0,15) dimanche à 2h30")}, local(2026, 3, 26, 10));

        // Several dates.
        row("text order whatever expression found them",
            QStringLiteral("demain ou le 12 mars, sinon vendredi"),
            {QStringLiteral("2026-04-03 00:00 day [0,6) demain"),
             QStringLiteral("2027-03-12 00:00 day [10,20) le 12 mars"),
             QStringLiteral("2026-04-03 00:00 day [28,36) vendredi")});
        row("nothing", QStringLiteral("Bonjour, rien à signaler."), {});
        row("empty", QString(), {});
    }

    void detects()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, now);
        QFETCH(QStringList, expected);
        QCOMPARE(describeAll(detectDates(text, now)), expected);
    }

    void usesTheProcessClock()
    {
        // The fake clock holds 08:00 UTC, so the result also depends on converting to local time.
        auto clock = std::make_shared<kit::FakeClock>(kThursday.toUTC());
        kit::Clock::setCurrent(clock);
        const auto dates = detectDates(QStringLiteral("demain"));
        // Reset before the comparison, because a failing QCOMPARE returns at once and would leave
        // the fake clock in place for later tests.
        kit::Clock::setCurrent(nullptr);
        QCOMPARE(describeAll(dates), QStringList{QStringLiteral("2026-04-03 00:00 day [0,6) demain")});
    }

    void isPast_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<bool>("hasTime");
        QTest::addColumn<bool>("past");

        // Midnight is ten hours before now, yet a date without a time is not past until its day is
        // over. With a time, the minute decides.
        QTest::newRow("today without time") << local(2026, 4, 2) << false << false;
        QTest::newRow("yesterday without time") << local(2026, 4, 1) << false << true;
        QTest::newRow("today, a minute ago") << kThursday.addSecs(-60) << true << true;
        QTest::newRow("today, in a minute") << kThursday.addSecs(60) << true << false;
    }

    void isPast()
    {
        QFETCH(QDateTime, date);
        QFETCH(bool, hasTime);
        QFETCH(bool, past);
        DetectedDate d;
        d.date = date;
        d.hasTime = hasTime;
        QCOMPARE(d.isPast(kThursday), past);

        // The same expectation is checked again without an argument, so that now comes from the
        // process clock.
        kit::Clock::setCurrent(std::make_shared<kit::FakeClock>(kThursday.toUTC()));
        const bool byClock = d.isPast();
        kit::Clock::setCurrent(nullptr);
        QCOMPARE(byClock, past);
    }
};

// A Q_OBJECT class defined in a .cpp file needs its .moc included after the class definition, so
// the include below must stay last.
RZ_TEST_CLASS(DetectedDatesTest)
#include "detected_dates_test.moc"
