// The query text the advanced search form produces.
#include "features/messages/domain/advanced_search_criteria.h"
#include "support/test_group.h"

#include <QtTest>

#include <functional>

// Makes the struct a meta type, so that a test row can hold it in a column.
Q_DECLARE_METATYPE(AdvancedSearchCriteria)

class SearchQueryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Taken together, the rows fix one output order however the fields are filled in: from, to,
    // cc, subject, body, filename, then read, flagged, hasattachment, then the dates, then the
    // free text.
    void buildsQuery_data()
    {
        QTest::addColumn<AdvancedSearchCriteria>("criteria");
        QTest::addColumn<QString>("expected");

        // Each row starts from a default struct, so it states only what it sets and nothing
        // carries over from another row.
        const auto with = [](const std::function<void(AdvancedSearchCriteria &)> &fill) {
            AdvancedSearchCriteria c;
            fill(c);
            return c;
        };

        QTest::newRow("nothing") << AdvancedSearchCriteria{} << QString();
        // A blank field adds nothing, not even a bare "from:".
        QTest::newRow("blank fields and no flags") << with([](auto &c) {
            c.text = QStringLiteral("   ");
            c.from = QStringLiteral("");
            c.subject = QStringLiteral("  ");
        }) << QString();
        QTest::newRow("free text trimmed") << with([](auto &c) { c.text = QStringLiteral("  budget 2024 "); })
                                           << QStringLiteral("budget 2024");
        // Free text is only trimmed. Its quotes reach the query, whereas those in the operator
        // fields are removed.
        QTest::newRow("free text keeps quotes and operators")
            << with([](auto &c) { c.text = QStringLiteral("\"a b\" from:x"); })
            << QStringLiteral("\"a b\" from:x");
        QTest::newRow("operators, flag, then free text") << with([](auto &c) {
            c.from = QStringLiteral("alice");
            c.subject = QStringLiteral("weekly report");
            c.unread = true;
            c.text = QStringLiteral("invoice");
        }) << QStringLiteral("from:alice subject:\"weekly report\" read:no invoice");
        QTest::newRow("all text fields in their order") << with([](auto &c) {
            c.filename = QStringLiteral("f.pdf");
            c.body = QStringLiteral("b");
            c.subject = QStringLiteral("s");
            c.cc = QStringLiteral("c");
            c.to = QStringLiteral("t");
            c.from = QStringLiteral("f");
        }) << QStringLiteral("from:f to:t cc:c subject:s body:b filename:f.pdf");
        QTest::newRow("flags in their order") << with([](auto &c) {
            c.hasAttachment = true;
            c.flagged = true;
            c.unread = true;
        }) << QStringLiteral("read:no flagged:yes hasattachment:yes");
        // Removing the quotes leaves say hi, which holds a space and so gets a new pair around it.
        // Quoting first would leave stray quotes inside the value.
        QTest::newRow("quotes removed before the space test")
            << with([](auto &c) { c.subject = QStringLiteral("say \"hi\""); })
            << QStringLiteral("subject:\"say hi\"");
        // The spaces inside the quotes come to the edge once the quotes are gone. Without a second
        // trim they would count as spaces and the value would be quoted.
        QTest::newRow("quotes removed, then trimmed again")
            << with([](auto &c) { c.body = QStringLiteral(" \" alpha \" "); })
            << QStringLiteral("body:alpha");
        // Nothing is left after removal and trimming, so the operator is dropped as for a blank
        // field.
        QTest::newRow("only spaces and quotes")
            << with([](auto &c) { c.to = QStringLiteral("  \"\" \" "); }) << QString();
        // Only a space leads to quoting; a tab is passed on as it is.
        QTest::newRow("tab without space is not quoted")
            << with([](auto &c) { c.from = QStringLiteral("a\tb"); }) << QStringLiteral("from:a\tb");
        // The earlier date is written first whichever field holds it, so this gives the same text
        // as the next row.
        QTest::newRow("range swapped when after is later") << with([](auto &c) {
            c.receivedAfter = QDate(2024, 3, 10);
            c.receivedBefore = QDate(2024, 3, 1);
        }) << QStringLiteral("received:2024-03-01..2024-03-10");
        QTest::newRow("range in order") << with([](auto &c) {
            c.receivedAfter = QDate(2024, 3, 1);
            c.receivedBefore = QDate(2024, 3, 10);
        }) << QStringLiteral("received:2024-03-01..2024-03-10");
        QTest::newRow("only before") << with([](auto &c) { c.receivedBefore = QDate(2024, 1, 5); })
                                     << QStringLiteral("received:<=2024-01-05");
        // The year is filled up to four digits: 987 becomes 0987.
        QTest::newRow("only after, year padded") << with([](auto &c) { c.receivedAfter = QDate(987, 7, 3); })
                                                 << QStringLiteral("received:>=0987-07-03");
        QTest::newRow("range after the flags, before the text") << with([](auto &c) {
            c.text = QStringLiteral("x");
            c.receivedAfter = QDate(2024, 3, 7);
            c.flagged = true;
            c.cc = QStringLiteral("bob");
        }) << QStringLiteral("cc:bob flagged:yes received:>=2024-03-07 x");
    }

    void buildsQuery()
    {
        QFETCH(AdvancedSearchCriteria, criteria);
        QFETCH(QString, expected);
        QCOMPARE(buildSearchQuery(criteria), expected);
    }
};

RZ_TEST_CLASS(SearchQueryTest)
#include "search_query_test.moc"
