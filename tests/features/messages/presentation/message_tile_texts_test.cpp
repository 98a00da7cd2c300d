/*
 * Checks the texts a message row shows: its date, its correspondent, its offline time and whether
 * it has marks. Three of the slots are table-driven: a `_data` function fills the rows, then Qt
 * Test runs the slot of the same name once per row. QFETCH looks columns up by name and type, so a
 * column changed in one function must be changed in the other. The current time is passed in for
 * dates, which keeps the date table independent of the day it runs.
 */
#include "features/messages/domain/message_categories.h"
#include "features/messages/presentation/list/message_tile_texts.h"
#include "l10n/app_l10n_lookup.h"
#include "support/english_catalogue.h"
#include "support/local_date_time.h"
#include "support/test_group.h"

#include <QtTest>

// The tests run with TZ=Europe/Paris: summer time starts on 2026-03-29 and ends on
// 2026-10-25.
class MessageTileTextsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dateText_data()
    {
        QTest::addColumn<QDateTime>("received");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("mainSection");
        QTest::addColumn<QString>("expected");
        const QDateTime now = local(2026, 5, 14, 10, 0); // a Thursday
        QTest::newRow("today") << local(2026, 5, 14, 9, 7) << now << true << "09:07";
        // The same message gives a time or a word depending on mainSection: true keeps "17:45",
        // false gives "Yesterday".
        QTest::newRow("yesterday, main") << local(2026, 5, 13, 17, 45) << now << true << "17:45";
        QTest::newRow("yesterday, pinned") << local(2026, 5, 13, 17, 45) << now << false << "Yesterday";
        QTest::newRow("two days") << local(2026, 5, 12, 8, 0) << now << true << "Tue.";
        // Days are counted by calendar date, not elapsed time: 8 May 23:59 to 14 May 10:00 is
        // under five and a half days, yet counts as six and still gets a weekday.
        QTest::newRow("six days") << local(2026, 5, 8, 23, 59) << now << true << "Fri.";
        // At seven days the weekday would be Thursday again, the same as today, so the text
        // switches to day and month.
        QTest::newRow("seven days") << local(2026, 5, 7, 12, 0) << now << true << "07/05";
        // A future date never reads as a weekday, even one day ahead; the year is added only when
        // it differs from the current one.
        QTest::newRow("tomorrow") << local(2026, 5, 15, 8, 0) << now << true << "15/05";
        QTest::newRow("in the future, next year") << local(2027, 1, 2, 8, 0) << now << false << "02/01/2027";
        QTest::newRow("last year") << local(2025, 12, 31, 23, 0) << now << true << "31/12/2025";
        QTest::newRow("just after midnight, late yesterday")
            << local(2026, 5, 13, 23, 59) << local(2026, 5, 14, 0, 1) << false << "Yesterday";
        // 47 hours between the two midnights around the spring change: still two calendar days.
        QTest::newRow("spring change, two days")
            << local(2026, 3, 28, 23, 30) << local(2026, 3, 30, 0, 10) << false << "Sat.";
        // 29 March lasts 23 hours, so dividing the time between the two midnights by 24 hours
        // would give zero days and lose "Yesterday".
        QTest::newRow("spring change, yesterday")
            << local(2026, 3, 29, 0, 30) << local(2026, 3, 30, 0, 10) << false << "Yesterday";
        // 25 hours on the autumn day: the day before is still "Yesterday", not two days.
        QTest::newRow("autumn change, yesterday")
            << local(2026, 10, 25, 0, 10) << local(2026, 10, 26, 23, 50) << false << "Yesterday";
        // 07:07 UTC is 09:07 in Paris in May, so the text must be converted to local time first.
        QTest::newRow("sent date only, UTC input")
            << QDateTime(QDate(2026, 5, 14), QTime(7, 7), Qt::UTC) << now << true << "09:07";
    }
    void dateText()
    {
        QFETCH(QDateTime, received);
        QFETCH(QDateTime, now);
        QFETCH(bool, mainSection);
        QFETCH(QString, expected);
        MessageSummary m;
        // The row name picks the field: a tag starting with "sent" leaves receivedAt unset and so
        // tests the fallback to sentAt. Renaming such a row changes what it tests.
        if (QByteArray(QTest::currentDataTag()).startsWith("sent"))
            m.sentAt = received;
        else
            m.receivedAt = received;
        QCOMPARE(messagetile::dateText(m, mainSection, now, english()), expected);
    }

    void noDateGivesNoText()
    {
        QCOMPARE(messagetile::dateText(MessageSummary{}, true, QDateTime::currentDateTime(), english()),
                 QString());
    }

    void correspondent_data()
    {
        QTest::addColumn<MessageSummary>("message");
        QTest::addColumn<bool>("sentStyle");
        QTest::addColumn<QString>("expected");
        MessageSummary named;
        named.fromName = kit::OutsideText(QStringLiteral("Alice Martin"));
        named.fromAddress = kit::OutsideText(QStringLiteral("alice@example.test"));
        QTest::newRow("name first") << named << false << "Alice Martin";
        MessageSummary bare;
        bare.fromAddress = kit::OutsideText(QStringLiteral("bob@example.test"));
        QTest::newRow("address without name") << bare << false << "bob@example.test";
        QTest::newRow("nothing") << MessageSummary{} << false << "(unknown sender)";
        // With no recipients, the sent style falls back to the sender's address before any
        // placeholder.
        QTest::newRow("sent without recipients") << bare << true << "bob@example.test";
        QTest::newRow("sent with nothing") << MessageSummary{} << true << "(unknown recipient)";
        MessageSummary sent = bare;
        sent.toSummary = kit::OutsideText(QStringLiteral("carol@example.test"));
        QTest::newRow("sent shows recipients") << sent << true << "carol@example.test";
        MessageSummary draft;
        draft.isDraft = true;
        draft.fromName = kit::OutsideText(QStringLiteral("Me"));
        // The sender name "Me" is set but must not appear: a draft without recipients shows the
        // label alone.
        QTest::newRow("draft alone") << draft << false << "[Draft]";
        // The copy keeps isDraft true, so this row also proves that the scheduled label replaces
        // "[Draft]".
        MessageSummary scheduled = draft;
        scheduled.scheduledAt = local(2026, 3, 5, 9, 7);
        scheduled.toSummary = kit::OutsideText(QStringLiteral("dan@example.test"));
        QTest::newRow("scheduled draft") << scheduled << true << "[Scheduled 05/03 09h07] dan@example.test";
    }
    void correspondent()
    {
        QFETCH(MessageSummary, message);
        QFETCH(bool, sentStyle);
        QFETCH(QString, expected);
        QCOMPARE(messagetile::correspondent(message, sentStyle, english()), expected);
    }

    void marks_data()
    {
        QTest::addColumn<MessageSummary>("message");
        QTest::addColumn<bool>("expected");
        QTest::newRow("plain") << MessageSummary{} << false;
        MessageSummary m;
        m.importance = QStringLiteral("high");
        QTest::newRow("high, any case") << m << true;
        // Resetting between rows leaves one mark set at a time, so each row proves that its own
        // field is enough.
        m = {};
        m.importance = QStringLiteral("LOW");
        QTest::newRow("low") << m << true;
        m = {};
        m.categories = categoriesOf(QStringList{QStringLiteral("Work")});
        QTest::newRow("category") << m << true;
        m = {};
        m.followUpAt = local(2026, 1, 1, 8, 0);
        QTest::newRow("follow-up") << m << true;
        m = {};
        m.isPinned = true;
        QTest::newRow("pinned") << m << true;
    }
    void marks()
    {
        QFETCH(MessageSummary, message);
        QFETCH(bool, expected);
        QCOMPARE(messagetile::hasMarks(message), expected);
    }

    // No catalogue is passed here, unlike the date and correspondent calls, so "à" is expected
    // whatever the language.
    void offlineTimeUsesTheSameWordInEveryLanguage()
    {
        QCOMPARE(messagetile::offlineTime(local(2026, 3, 5, 9, 7)), QStringLiteral("05/03 à 09:07"));
    }
};

// Q_OBJECT is used in a .cpp, so the moc output has to be included after the class, or its
// meta-object code is missing at link time.
RZ_TEST_CLASS(MessageTileTextsTest)
#include "message_tile_texts_test.moc"
