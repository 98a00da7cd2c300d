// Reading calendars and occurrences from the wire, and the six-week month grid.
#include "features/calendar/domain/calendar_models.h"
#include "features/calendar/domain/event_draft.h"
#include "support/test_group.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Text that doesn't parse gives an empty object, not an error, so a typing slip in a row shows up
// as missing members.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

// The reading tests are tables: a readable row is compared member by member, and an unreadable one
// only has to throw.
class CalendarModelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void calendarReads_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isDefault");
        // A null name is read like a missing one and gets the French default.
        QTest::newRow("null name") << R"({"id":"c","name":null})" << true << "Calendrier" << false;
        // "default" is used when "isDefault" is absent.
        QTest::newRow("older default member")
            << R"({"id":"c","default":true})" << true << "Calendrier" << true;
        // The presence of "isDefault" decides, not its value: its false is kept although "default"
        // says true.
        QTest::newRow("isDefault wins")
            << R"({"id":"c","isDefault":false,"default":true})" << true << "Calendrier" << false;
        // A colour given as text leaves the calendar readable, while the number in the next row
        // makes the whole object unreadable.
        QTest::newRow("text colour dropped")
            << R"({"id":"c","name":"Work","color":"#2563EB"})" << true << "Work" << false;
        // Unreadable rows fill the remaining columns with placeholders, since the test returns
        // before it compares them.
        QTest::newRow("numeric colour") << R"({"id":"c","color":3})" << false << "" << false;
        QTest::newRow("no id") << R"({"name":"Work"})" << false << "" << false;
        QTest::newRow("numeric id") << R"({"id":4})" << false << "" << false;
    }
    void calendarReads()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(QString, name);
        QFETCH(bool, isDefault);
        const QJsonObject object = json(text.toUtf8().constData());
        if (!readable) {
            // Any exception derived from std::exception passes, so the exact type is not fixed
            // here.
            QVERIFY_THROWS_EXCEPTION(std::exception, CalendarRef::fromJson(object));
            return;
        }
        const CalendarRef calendar = CalendarRef::fromJson(object);
        QCOMPARE(calendar.name.rawForWire(), name);
        QCOMPARE(calendar.isDefault, isDefault);
    }

    void occurrenceReads_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<bool>("cancelled");
        // The rows with a Z expect 08:00 UTC to be this 09:00, so they need a local zone one hour
        // ahead of UTC on 10 March, as Paris is.
        const QDateTime nine(QDate(2025, 3, 10), QTime(9, 0), Qt::LocalTime);
        QTest::newRow("Z instant in local time")
            << R"({"eventId":"e","title":"A","startAt":"2025-03-10T08:00:00Z","endAt":"2025-03-10T09:00:00Z"})"
            << true << "A" << nine << false << false;
        // A time without a zone is taken as local clock time, so 09:00 stays 09:00 and is not
        // shifted by an hour.
        QTest::newRow("no zone is local")
            << R"({"eventId":"e","title":"A","startAt":"2025-03-10T09:00:00","endAt":"2025-03-10T10:00:00"})"
            << true << "A" << nine << false << false;
        // A title made only of spaces counts as no title. The next row shows that a title with
        // other characters is not trimmed.
        QTest::newRow("blank title")
            << R"({"eventId":"e","title":"   ","startAt":"2025-03-10T08:00:00Z","endAt":"2025-03-10T09:00:00Z"})"
            << true << "(sans titre)" << nine << false << false;
        QTest::newRow("spaces around kept")
            << R"({"eventId":"e","title":" A ","startAt":"2025-03-10T08:00:00Z","endAt":"2025-03-10T09:00:00Z"})"
            << true << " A " << nine << false << false;
        // This row covers two rules: the status is recognised in lower case, and a missing title
        // gets the same replacement as a blank one.
        QTest::newRow("cancelled in lower case")
            << R"({"eventId":"e","startAt":"2025-03-10T08:00:00Z","endAt":"2025-03-10T09:00:00Z","status":"cancelled","allDay":true})"
            << true << "(sans titre)" << nine << true << true;
        QTest::newRow("missing id") << R"({"startAt":"2025-03-10T08:00:00Z","endAt":"2025-03-10T09:00:00Z"})"
                                    << false << "" << QDateTime() << false << false;
        QTest::newRow("unreadable date")
            << R"({"eventId":"e","startAt":"soon","endAt":"2025-03-10T09:00:00Z"})" << false << ""
            << QDateTime() << false << false;
        QTest::newRow("numeric date") << R"({"eventId":"e","startAt":5,"endAt":"2025-03-10T09:00:00Z"})"
                                      << false << "" << QDateTime() << false << false;
        // The end is required: no default length is assumed.
        QTest::newRow("no end") << R"({"eventId":"e","startAt":"2025-03-10T08:00:00Z"})" << false << ""
                                << QDateTime() << false << false;
    }
    void occurrenceReads()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(QString, title);
        QFETCH(QDateTime, start);
        QFETCH(bool, allDay);
        QFETCH(bool, cancelled);
        const QJsonObject object = json(text.toUtf8().constData());
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(std::exception, CalendarOccurrence::fromJson(object));
            return;
        }
        const CalendarOccurrence occurrence = CalendarOccurrence::fromJson(object);
        QCOMPARE(occurrence.title.rawForWire(), title);
        // QDateTime equality compares instants, so 08:00 UTC would equal 09:00 local here. The
        // date, time and offset checks that follow tell the two apart.
        QCOMPARE(occurrence.startAt, start);
        // Read on the local clock: the local date and time, at the offset local time had then.
        QCOMPARE(occurrence.startAt.date(), start.date());
        QCOMPARE(occurrence.startAt.time(), start.time());
        QCOMPARE(occurrence.startAt.offsetFromUtc(), start.offsetFromUtc());
        QCOMPARE(occurrence.allDay, allDay);
        QCOMPARE(occurrence.isCancelled(), cancelled);
    }

    // Every month of eleven years, over both clock changes of each: 42 local midnights, one
    // calendar day apart, from the Monday on or before the 1st, covering the whole month.
    void gridDaysAreLocalMidnights()
    {
        for (int year = 2020; year <= 2030; ++year) {
            for (int month = 1; month <= 12; ++month) {
                const QDate first(year, month, 1);
                // The anchor is the 18th at 15:00, so the grid has to discard both the day and the
                // time it is given.
                const QList<QDateTime> days = monthGridDays(QDateTime(first.addDays(17), QTime(15, 0)));
                QCOMPARE(days.size(), 42);
                QCOMPARE(days.first().date().dayOfWeek(), 1);
                // Together with the Monday check this leaves one possible start, at most six days
                // before the 1st.
                QVERIFY(days.first().date() <= first && days.first().date() > first.addDays(-7));
                // At worst six leading days and 31 days of the month make 37, which fits in 42.
                QVERIFY(days.last().date() >= first.addMonths(1).addDays(-1));
                for (int i = 0; i < 42; ++i) {
                    // Stepping by 24 hours instead of by calendar day would land on 23:00 or 01:00
                    // after a clock change.
                    QCOMPARE(days.at(i).time(), QTime(0, 0));
                    QCOMPARE(days.at(i).date(), days.first().date().addDays(i));
                }
                const auto [start, end] = monthGridRange(first);
                QCOMPARE(start, days.first());
                // The end of the range is exclusive: the midnight that follows the 42nd day.
                QCOMPARE(end, QDateTime(days.last().date().addDays(1), QTime(0, 0)));
            }
        }
    }

    void gridStarts_data()
    {
        QTest::addColumn<QDate>("anchor");
        QTest::addColumn<QDate>("start");
        // 1 September 2025 is a Monday, so the grid has no leading days.
        QTest::newRow("month starting on a Monday") << QDate(2025, 9, 20) << QDate(2025, 9, 1);
        // The longest lead: 1 June 2025 is a Sunday, so the grid goes back six days to 26 May. The
        // anchor is the last day of the month.
        QTest::newRow("month starting on a Sunday") << QDate(2025, 6, 30) << QDate(2025, 5, 26);
        // Two days back from 1 January crosses into the previous year.
        QTest::newRow("month starting on a Wednesday") << QDate(2025, 1, 1) << QDate(2024, 12, 30);
    }
    void gridStarts()
    {
        QFETCH(QDate, anchor);
        QFETCH(QDate, start);
        QCOMPARE(monthGridRange(anchor).first.date(), start);
    }

    // The drafts are compared as bytes because member order matters. A plain QJsonObject would
    // sort its keys and put "method" before "triggerMinutesBefore".
    void draftsKeepTheirMemberOrder()
    {
        const EventReminderDraft reminder{1440, QStringLiteral("DISPLAY")};
        QCOMPARE(reminder.toJson().toJson(),
                 QByteArray(R"({"triggerMinutesBefore":1440,"method":"DISPLAY"})"));
        const EventAttendeeDraft attendee{QStringLiteral("a@x.test")};
        // Only the address is given, so rsvpExpected comes from the draft's default.
        QCOMPARE(attendee.toJson().toJson(), QByteArray(R"({"email":"a@x.test","rsvpExpected":true})"));
        // The choice for no repetition holds no value at all, which is different from an empty
        // text.
        QCOMPARE(choice(EventRepetition::aucune).valeur, std::nullopt);
        QCOMPARE(choice(EventDisponibilite::libre).valeur, QStringLiteral("TRANSPARENT"));
    }
};

RZ_TEST_CLASS(CalendarModelsTest)
#include "calendar_models_test.moc"
