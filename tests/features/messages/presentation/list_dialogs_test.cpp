/*
 * Checks four helpers behind the message list's dialogs with tables of inputs and expected
 * results: snooze choices, custom snooze moments, typed categories and the sentence shown after a
 * bulk action. Qt Test runs each `_data` slot first, then calls the slot of the same name once per
 * row, so the QFETCH names and types must match the added columns. The current moment is always
 * passed in as a fixed local time, which keeps the results independent of the day the tests run.
 */
#include "features/messages/presentation/list/bulk_result_text.h"
#include "features/messages/presentation/list/list_dialogs.h"
#include "l10n/app_l10n_lookup.h"
#include "support/english_catalogue.h"
#include "support/local_date_time.h"
#include "support/test_group.h"

#include <QtTest>

// TZ=Europe/Paris: summer time starts on 2026-03-29 at 02:00.
class ListDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void snoozeMoments_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime monday = local(2026, 5, 11, 14, 30);
        QTest::newRow("later") << "later" << monday << local(2026, 5, 11, 17, 30);
        QTest::newRow("tomorrow") << "tomorrow" << monday << local(2026, 5, 12, 8, 0);
        QTest::newRow("weekend from monday") << "weekend" << monday << local(2026, 5, 16, 8, 0);
        // Only the weekday counts, not the distance: Friday 23:00 gives Saturday 08:00, nine hours
        // later.
        QTest::newRow("weekend from friday")
            << "weekend" << local(2026, 5, 15, 23, 0) << local(2026, 5, 16, 8, 0);
        // At 07:00 on Saturday that day's 08:00 is still ahead, yet the answer is the 23rd: a
        // weekend already begun is never chosen.
        QTest::newRow("weekend from saturday: a week later")
            << "weekend" << local(2026, 5, 16, 7, 0) << local(2026, 5, 23, 8, 0);
        QTest::newRow("weekend from sunday")
            << "weekend" << local(2026, 5, 17, 9, 0) << local(2026, 5, 23, 8, 0);
        QTest::newRow("next week from monday: a week later")
            << "nextweek" << monday << local(2026, 5, 18, 8, 0);
        QTest::newRow("next week from sunday: the next day")
            << "nextweek" << local(2026, 5, 17, 22, 0) << local(2026, 5, 18, 8, 0);
        // Exact 24-hour steps: across the spring change the hour moves with the clock.
        QTest::newRow("tomorrow across the spring change")
            << "tomorrow" << local(2026, 3, 28, 12, 0) << local(2026, 3, 29, 9, 0);
    }
    void snoozeMoments()
    {
        QFETCH(QString, choice);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> at = snoozeMoment(choice, now);
        // Must come before the dereference below; a failed QVERIFY leaves the slot, so an empty
        // optional is never read.
        QVERIFY(at.has_value());
        QCOMPARE(*at, expected);
    }

    // "custom" is a choice that needs a picked day and time, so it yields nothing here, just as an
    // unknown word does.
    void unknownChoiceGivesNothing()
    {
        QVERIFY(!snoozeMoment(QStringLiteral("custom"), local(2026, 5, 11, 8, 0)));
        QVERIFY(!snoozeMoment(QStringLiteral("soon"), local(2026, 5, 11, 8, 0)));
    }

    void customMoments_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("time");         // invalid: the time picker was dismissed
        QTest::addColumn<QDateTime>("expected"); // invalid: nothing
        // The same day as the fixed 14:30 in customMoments, so 09:00 is past and 18:15 is still to
        // come.
        const QDate today(2026, 5, 11);
        QTest::newRow("today, already past") << today << QTime(9, 0) << QDateTime();
        QTest::newRow("today, later on") << today << QTime(18, 15) << local(2026, 5, 11, 18, 15);
        QTest::newRow("time dismissed: 08:00") << today.addDays(2) << QTime() << local(2026, 5, 13, 8, 0);
    }
    void customMoments()
    {
        QFETCH(QDate, day);
        QFETCH(QTime, time);
        QFETCH(QDateTime, expected);
        const auto at = customSnoozeMoment(day, time.isValid() ? std::optional<QTime>(time) : std::nullopt,
                                           local(2026, 5, 11, 14, 30));
        // Turns an empty result into an invalid QDateTime, the table's mark for nothing.
        QCOMPARE(at.value_or(QDateTime()), expected);
    }

    void categories_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << "" << QStringList{};
        // Splitting at the commas gives five pieces; after trimming, three are empty and dropped.
        QTest::newRow("blanks and spaces") << " Work , ,Urgent,,  " << QStringList{"Work", "Urgent"};
        QTest::newRow("order and repeats kept") << "b, a, b" << QStringList{"b", "a", "b"};
    }
    void categories()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(parseCategories(text), expected);
    }

    void bulkResult_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("done");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one refused") << 1 << 0 << "The message could not be processed.";
        QTest::newRow("none of five") << 5 << 0 << "None of the 5 messages could be processed.";
        QTest::newRow("three of five")
            << 5 << 3 << "3 messages marked as read. 2 messages could not be processed.";
        // The remainder is selected minus done, 5 - 4 = 1, and takes the singular.
        QTest::newRow("four of five")
            << 5 << 4 << "4 messages marked as read. 1 message could not be processed.";
        QTest::newRow("all") << 2 << 2 << "2 messages marked as read.";
        QTest::newRow("one") << 1 << 1 << "1 message marked as read.";
    }
    void bulkResult()
    {
        QFETCH(int, selected);
        QFETCH(int, done);
        QFETCH(QString, expected);
        const AppL10n &l10n = english();
        // The caller supplies the success sentence as a function of the done count; the failure
        // sentences come from the catalogue.
        QCOMPARE(bulkResultText(
                     selected, done, [&](int d) { return l10n.messageListBulkMarkedRead(d); }, l10n),
                 expected);
    }
};

RZ_TEST_CLASS(ListDialogsTest)
#include "list_dialogs_test.moc"
