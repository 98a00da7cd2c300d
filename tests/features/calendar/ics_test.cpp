// The iCalendar writer, line by line: date forms, escaping, the optional lines and folding.
#include "calendar_test_support.h"
#include "features/calendar/domain/ics.h"
#include "support/test_group.h"

#include <QtTest>

namespace {

// Compares the text made by Ics::encode and Ics::fold with exact expected lines. For the event
// rows, a CalendarOccurrence is encoded with a fixed stamp time, the output is unfolded, and the
// lines between calendar header and footer are compared; the header and footer are checked once as
// a whole, and folding is tested on fold directly. Inputs are in local time while timed
// expectations are in UTC, so the process has to run in a zone one hour ahead of UTC in early
// March, as Paris is.
CalendarOccurrence occurrence(const QDateTime &start, const QDateTime &end, bool allDay = false)
{
    CalendarOccurrence o;
    o.eventId = QStringLiteral("evt-1");
    o.title = kit::OutsideText(QStringLiteral("Standup"));
    o.startAt = start;
    o.endAt = end;
    o.allDay = allDay;
    return o;
}

// The hour defaults to midnight, so an all-day row can give a bare date. The process's own zone
// applies: 9:00 on 10 March is expected in the file as 080000Z.
QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

// The logical lines of a file, unfolded.
QStringList lines(const QString &file)
{
    // Unfolding has to come before the split, or a continuation would count as a line of its own.
    // The one space after the CR LF belongs to the fold and goes with it.
    QString unfolded = file;
    unfolded.replace(QStringLiteral("\r\n "), QString());
    QStringList list = unfolded.split(QStringLiteral("\r\n"));
    list.removeLast(); // after the final CR LF
    return list;
}

QStringList eventLines(const CalendarOccurrence &o)
{
    // The second argument is the time written as DTSTAMP: noon local on 1 March gives
    // 20250301T110000Z in all rows.
    const QStringList all = lines(Ics::encode({o}, local(2025, 3, 1, 12)));
    // Six header lines stand before the event and END:VCALENDAR after it. A seven-line event makes
    // 14 lines in all, so mid(6, 7) runs from BEGIN:VEVENT to END:VEVENT. A change in the header's
    // length must change both numbers.
    return all.mid(6, all.size() - 7);
}

} // namespace

// Qt Test calls a slot ending in _data first to fill the table, then the slot of the same name
// once per row.
class IcsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headerAndFooter()
    {
        // A calendar without events is still a complete file, ending in CR LF.
        const QString file = Ics::encode({}, local(2025, 3, 1, 12));
        QCOMPARE(file, QStringLiteral(
                           "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Corvane//DozozAdove RezadAzed//FR\r\n"
                           "CALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\nX-WR-CALNAME:RezadAzed\r\n"
                           "END:VCALENDAR\r\n"));
    }

    void eventBlocks_data()
    {
        // An occurrence can be a column because the support header declares it as a metatype. A
        // row's values must be streamed in the order of the columns.
        QTest::addColumn<CalendarOccurrence>("event");
        QTest::addColumn<QStringList>("expected");
        const QString stamp = QStringLiteral("DTSTAMP:20250301T110000Z");
        const QString uid = QStringLiteral("UID:evt-1@dozozadove");
        QTest::newRow("timed, UTC forms") << occurrence(local(2025, 3, 10, 9), local(2025, 3, 10, 9, 30))
                                          << QStringList{"BEGIN:VEVENT",
                                                         uid,
                                                         stamp,
                                                         "DTSTART:20250310T080000Z",
                                                         "DTEND:20250310T083000Z",
                                                         "SUMMARY:Standup",
                                                         "END:VEVENT"};
        // DTEND is exclusive: a day ending at the next midnight spans that one day.
        QTest::newRow("one all-day day") << occurrence(local(2025, 3, 12), local(2025, 3, 13), true)
                                         << QStringList{"BEGIN:VEVENT",
                                                        uid,
                                                        stamp,
                                                        "DTSTART;VALUE=DATE:20250312",
                                                        "DTEND;VALUE=DATE:20250313",
                                                        "SUMMARY:Standup",
                                                        "END:VEVENT"};
        // An end inside a day moves up to the following midnight: 13 March 10:00 gives 20250314,
        // so the 13th is still covered. An end already at midnight, as in the row before, stays
        // where it is.
        QTest::newRow("all-day ending inside a day")
            << occurrence(local(2025, 3, 12), local(2025, 3, 13, 10), true)
            << QStringList{"BEGIN:VEVENT",
                           uid,
                           stamp,
                           "DTSTART;VALUE=DATE:20250312",
                           "DTEND;VALUE=DATE:20250314",
                           "SUMMARY:Standup",
                           "END:VEVENT"};
        // Over the spring clock change: still the next calendar day, not 24 hours later.
        QTest::newRow("all-day over the clock change")
            << occurrence(local(2025, 3, 30), local(2025, 3, 31), true)
            << QStringList{"BEGIN:VEVENT",
                           uid,
                           stamp,
                           "DTSTART;VALUE=DATE:20250330",
                           "DTEND;VALUE=DATE:20250331",
                           "SUMMARY:Standup",
                           "END:VEVENT"};

        CalendarOccurrence full = occurrence(local(2025, 3, 10, 9), local(2025, 3, 10, 10));
        // LF, CR LF and a lone CR each become one escaped \n, so the pair must not count as two
        // breaks.
        full.title = kit::OutsideText(QStringLiteral("a\\b;c,d\ne\r\nf\rg"));
        // The outer spaces of a location that has text are kept.
        full.location = kit::OutsideText(QStringLiteral(" Room 4 "));
        full.status = QStringLiteral("tentative");
        QTest::newRow("escapes, location and status") << full
                                                      << QStringList{"BEGIN:VEVENT",
                                                                     uid,
                                                                     stamp,
                                                                     "DTSTART:20250310T080000Z",
                                                                     "DTEND:20250310T090000Z",
                                                                     "SUMMARY:a\\\\b\\;c\\,d\\ne\\nf\\ng",
                                                                     "LOCATION: Room 4 ",
                                                                     "STATUS:TENTATIVE",
                                                                     "END:VEVENT"};

        CalendarOccurrence hostile = occurrence(local(2025, 3, 10, 9), local(2025, 3, 10, 10));
        // With CR and LF removed, the rest of the id stays on the UID line as part of its value
        // and cannot start a property of its own.
        hostile.eventId = QStringLiteral("evt\r\nX-INJECTED:1");
        // A location of spaces alone counts as none, so no LOCATION line is expected.
        hostile.location = kit::OutsideText(QStringLiteral("   "));
        // Unlike the id, this status is not stripped and kept: the whole STATUS line is left out.
        hostile.status = QStringLiteral("CONFIRMED\r\nX-INJECTED:2");
        QTest::newRow("control characters and unknown status dropped")
            << hostile
            << QStringList{"BEGIN:VEVENT",
                           "UID:evtX-INJECTED:1@dozozadove",
                           stamp,
                           "DTSTART:20250310T080000Z",
                           "DTEND:20250310T090000Z",
                           "SUMMARY:Standup",
                           "END:VEVENT"};

        // The tab stays; NUL, a bell, an escape, a vertical tab and DEL go, in the title and
        // in the location alike.
        CalendarOccurrence controls = occurrence(local(2025, 3, 10, 9), local(2025, 3, 10, 10));
        // The literal is split after \x07 because B is a hex digit and would be read as part of
        // the escape. Of the escape sequence only the ESC character goes; "[31m" is printable and
        // stays.
        controls.title = kit::OutsideText(QStringLiteral("Plan\tA") + QChar(0)
                                          + QStringLiteral("\x07"
                                                           "B\x1B[31mC\vD")
                                          + QChar(0x7F));
        controls.location = kit::OutsideText(QStringLiteral("Room\x01 4\x1F"));
        QTest::newRow("control characters removed from text values")
            << controls
            << QStringList{"BEGIN:VEVENT",
                           uid,
                           stamp,
                           "DTSTART:20250310T080000Z",
                           "DTEND:20250310T090000Z",
                           "SUMMARY:Plan\tAB[31mCD",
                           "LOCATION:Room 4",
                           "END:VEVENT"};
    }
    void eventBlocks()
    {
        QFETCH(CalendarOccurrence, event);
        QFETCH(QStringList, expected);
        QCOMPARE(eventLines(event), expected);
    }

    void folding_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("physical");
        // A physical line holds at most 75 octets, its CR LF not counted. The leading space of a
        // continuation does count, which leaves 74 for text.
        const QString a75(75, QLatin1Char('a'));
        const QString b74(74, QLatin1Char('b'));
        QTest::newRow("75 octets stay whole") << a75 << QStringList{a75};
        QTest::newRow("76 octets") << a75 + "c" << QStringList{a75, " c"};
        QTest::newRow("75 + 74 + 1") << a75 + b74 + "c" << QStringList{a75, " " + b74, " c"};
        // "é" is two octets: 74 "a" and one "é" would be 76, so it moves whole to the next line.
        const QString a74(74, QLatin1Char('a'));
        QTest::newRow("two-octet character at the edge") << a74 + "é" << QStringList{a74, " é"};
        // Four octets in UTF-8: after 74 "a" it would reach 78 and moves whole, after 71 it ends
        // exactly at 75 and the "z" goes to the next line.
        const QString emoji = QStringLiteral("\U0001F600");
        QTest::newRow("emoji at the edge") << a74 + emoji + "z" << QStringList{a74, " " + emoji + "z"};
        QTest::newRow("emoji just fits") << QString(71, QLatin1Char('a')) + emoji + "z"
                                         << QStringList{QString(71, QLatin1Char('a')) + emoji, " z"};
    }
    void folding()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, physical);
        const QString folded = Ics::fold(line);
        QCOMPARE(folded.split(QStringLiteral("\r\n")), physical);
        for (const QString &piece : physical)
            QVERIFY(piece.toUtf8().size() <= 75);
        // A cut inside a multi-octet character would show up as U+FFFD once the octets are
        // decoded.
        QVERIFY(!folded.contains(QChar::ReplacementCharacter));
    }
};

RZ_TEST_CLASS(IcsTest)
#include "ics_test.moc"
