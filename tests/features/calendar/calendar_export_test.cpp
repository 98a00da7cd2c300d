// The export of a loaded month: the seeds' file against a golden copy and read back by an
// independent iCalendar reader (libical), and the share action's file and notices.
#include "calendar_test_support.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/domain/ics.h"
#include "features/calendar/presentation/calendar_share.h"
#include "support/api_client_for.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <libical/ical.h>

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The test runs without a display language, so the catalogue is the French one.
const QString kNothingText = QStringLiteral("Aucun événement à exporter sur cette période.");

// Only dates are kept, not times of day, because the one check on start and end concerns an
// all-day event.
struct ReadEvent {
    QString uid;
    QString summary;
    QDate startDate;
    QDate endDate;
    bool allDay = false;
};

// Every VEVENT as libical reads it; nothing when the file does not parse.
QList<ReadEvent> readWithLibical(const QString &file)
{
    QList<ReadEvent> events;
    // The UTF-8 bytes are a temporary that lives until the end of this statement, which is long
    // enough for the parser to read them.
    icalcomponent *calendar = icalparser_parse_string(file.toUtf8().constData());
    if (!calendar)
        return events;
    // libical keeps the position of this walk inside the calendar component, so both calls must
    // name the same component and the same kind.
    for (icalcomponent *event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        ReadEvent read;
        // The text belongs to the component, so it is copied into a QString here, before the
        // calendar is freed.
        read.uid = QString::fromUtf8(icalcomponent_get_uid(event));
        read.summary = QString::fromUtf8(icalcomponent_get_summary(event));
        const icaltimetype start = icalcomponent_get_dtstart(event);
        const icaltimetype end = icalcomponent_get_dtend(event);
        read.startDate = QDate(start.year, start.month, start.day);
        read.endDate = QDate(end.year, end.month, end.day);
        // is_date is set when the value is a date without a time, which is how iCalendar marks an
        // all-day event.
        read.allDay = start.is_date;
        events.append(read);
    }
    // Frees the events along with the calendar, so it has to come after the last read.
    icalcomponent_free(calendar);
    return events;
}

// Reads without text translation, so the golden file's CRLF line ends reach the comparison
// unchanged. A file that can't be opened gives empty bytes, and the comparison then fails.
QByteArray goldenBytes()
{
    QFile file(QStringLiteral(CALENDAR_TEST_DATA "/seed-march-2025.ics"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

// Every test starts from a freshly loaded month with its own server fixture, but the home
// directory is shared by the whole class, so files written there outlive a test.
class CalendarExportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral(".config")).toUtf8());
        // mkpath also succeeds when the directory is already there, as it is from the second test
        // on.
        QDir(home_.path()).mkpath(QStringLiteral("Downloads"));
        suite_ = std::make_unique<LocalSuiteFixture>();
        now_ = std::make_unique<ScopedNow>(kNow);
        cubit_ = std::make_unique<CalendarCubit>(std::make_shared<CalendarRepository>(apiClientFor(*suite_)));
        awaitResult(cubit_->load());
        // With every calendar shown, each toggle in nothingToShare hides one.
        awaitResult(cubit_->showAllCalendars());
        // The tests dereference loaded() without a check. A failure here makes Qt Test skip the
        // test function.
        QVERIFY(cubit_->loaded());
    }
    // The reverse of init: the cubit's repository uses a client made from the suite, so the cubit
    // goes first.
    void cleanup()
    {
        cubit_.reset();
        now_.reset();
        suite_.reset();
    }

    void seedsMatchTheGoldenFile()
    {
        const QString file = Ics::encode(occurrencesToExport(cubit_->loaded()), kNow);
        // Setting this variable rewrites the golden file from the current output. The file object
        // closes at the end of the block, so the bytes are on disk before goldenBytes() reads
        // them, and the comparison then matches its own output.
        if (qEnvironmentVariableIsSet("CALENDAR_WRITE_GOLDEN")) {
            QFile out(QStringLiteral(CALENDAR_TEST_DATA "/seed-march-2025.ics"));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file.toUtf8());
        }
        QCOMPARE(file.toUtf8(), goldenBytes());
    }

    void libicalReadsTheSeeds()
    {
        const QList<CalendarOccurrence> kept = occurrencesToExport(cubit_->loaded());
        const QString file = Ics::encode(kept, kNow);
        // A text with n CRLFs splits into n + 1 pieces. Taking the first n drops the piece after
        // the last line end. The limit of 75 counts UTF-8 octets, not characters.
        for (const QString &line :
             file.split(QStringLiteral("\r\n")).mid(0, file.count(QStringLiteral("\r\n"))))
            QVERIFY2(line.toUtf8().size() <= 75 && !line.contains(QLatin1Char('\n')), qPrintable(line));
        QVERIFY(file.endsWith(QStringLiteral("END:VCALENDAR\r\n")));
        // Equal counts mean that no line feed stands without its carriage return.
        QCOMPARE(file.count(QLatin1Char('\n')), file.count(QStringLiteral("\r\n")));

        const QList<ReadEvent> read = readWithLibical(file);
        QSet<QString> eventIds;
        for (const QDate &day : cubit_->loaded()->byDay.days()) {
            // A repeating event appears under several days. The set reduces it to one id, in the
            // form the file gives to UID.
            for (const CalendarOccurrence &o : cubit_->loaded()->byDay.at(day))
                eventIds.insert(o.eventId + QStringLiteral("@dozozadove"));
        }
        // One VEVENT for each event, not for each occurrence. Together with the equal sets below,
        // this rules out a UID written twice.
        QCOMPARE(read.size(), eventIds.size());
        QSet<QString> uids;
        for (int i = 0; i < read.size(); ++i) {
            uids.insert(read.at(i).uid);
            QCOMPARE(read.at(i).summary, kept.at(i).title.rawForWire());
        }
        QCOMPARE(uids, eventIds);
        const auto offsite = std::find_if(read.begin(), read.end(), [](const ReadEvent &e) {
            return e.summary == QLatin1String("Company offsite");
        });
        QVERIFY(offsite != read.end());
        QVERIFY(offsite->allDay);
        QCOMPARE(offsite->startDate, QDate(2025, 3, 12));
        // DTEND is exclusive for all-day events, so one day on 12 March ends on the 13th.
        QCOMPARE(offsite->endDate, QDate(2025, 3, 13));
    }

    // Special characters survive the escape and the fold, whichever octet the fold falls on.
    void titlesComeBackWhole_data()
    {
        QTest::addColumn<int>("padding");
        // "SUMMARY:" takes 8 octets, so a padding of 60 puts the "a" at octet 69 and a padding of
        // 65 puts it at octet 74. The rows move the escaped characters one octet at a time across
        // the 75-octet limit.
        for (int padding : {60, 61, 62, 63, 64, 65})
            QTest::addRow("padding %d", padding) << padding;
    }
    void titlesComeBackWhole()
    {
        QFETCH(int, padding);
        CalendarOccurrence o;
        o.eventId = QStringLiteral("evt-x");
        // \U takes exactly eight digits, so the "f" after it is a letter of its own. The 80
        // trailing letters bring the line above 160 octets and force a second fold.
        o.title = kit::OutsideText(QString(padding, QLatin1Char('x'))
                                   + QStringLiteral("a;b,c\nd\re\U0001F600f") + QString(80, QLatin1Char('y')));
        o.startAt = kNow;
        o.endAt = kNow.addSecs(3600);
        const QString file = Ics::encode({o}, kNow);
        for (const QString &line : file.split(QStringLiteral("\r\n")))
            QVERIFY(line.toUtf8().size() <= 75);
        const QList<ReadEvent> read = readWithLibical(file);
        QCOMPARE(read.size(), 1);
        QString expected = o.title.rawForWire();
        // iCalendar text has one escape for a line break, so a lone carriage return comes back as
        // a line feed.
        expected.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QCOMPARE(read.first().summary, expected);
    }

    void shareWritesTheFileOnce()
    {
        QWidget context;
        const QString text = awaitResult(partagerCalendrier(&context, cubit_->loaded()));
        const QString path = home_.filePath(QStringLiteral("Downloads/rezadazed-calendrier.ics"));
        QVERIFY2(QFile::exists(path), qPrintable(text));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The weekly meeting is written once, with its first occurrence's times.
        QCOMPARE(bytes.count("SUMMARY:Team meeting"), 1);
        // 3 March is before the clock change, so 10:00 in Paris is 09:00 UTC.
        QVERIFY(bytes.contains("DTSTART:20250303T090000Z"));
        QVERIFY(text.contains(QStringLiteral("rezadazed-calendrier.ics")));
    }

    // A null month and a month whose calendars are all hidden give the same notice, and neither
    // writes a file.
    void nothingToShare()
    {
        QWidget context;
        // shareWritesTheFileOnce may have left this file in the shared home directory, which would
        // fail the last check.
        QFile::remove(home_.filePath(QStringLiteral("Downloads/rezadazed-calendrier.ics")));
        QCOMPARE(awaitResult(partagerCalendrier(&context, nullptr)), kNothingText);
        awaitResult(cubit_->toggleCalendar(cubit_->loaded()->calendars.at(0).id));
        awaitResult(cubit_->toggleCalendar(cubit_->loaded()->calendars.at(1).id));
        QCOMPARE(awaitResult(partagerCalendrier(&context, cubit_->loaded())), kNothingText);
        QVERIFY(!QFile::exists(home_.filePath(QStringLiteral("Downloads/rezadazed-calendrier.ics"))));
    }

private:
    QTemporaryDir home_;
    std::unique_ptr<LocalSuiteFixture> suite_;
    std::unique_ptr<ScopedNow> now_;
    std::unique_ptr<CalendarCubit> cubit_;
};

RZ_TEST_CLASS(CalendarExportTest)
#include "calendar_export_test.moc"
