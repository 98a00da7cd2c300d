// Date links: where annotateDatesInHtml puts them (never inside links, styles, scripts or
// attributes), and what parseDateUrl reads back from them.
#include "features/messages/presentation/reading/date_spans.h"
#include "support/test_group.h"

#include <QtTest>

namespace {

// A fixed moment keeps the results the same on any day. It falls between the two dates of
// plainText(): 1 April 2026 is a day before it, 12 March 2027 well after.
const QDateTime kNow(QDate(2026, 4, 2), QTime(10, 0));

// The link annotateDatesInHtml writes for `text` found at the given local moment.
QString link(const QString &text, const QDateTime &at, bool hasTime)
{
    DetectedDate date;
    date.date = at;
    date.hasTime = hasTime;
    date.text = text;
    // One arg call with both strings fills the places in a single pass. A second, chained call
    // would also take the start of a code such as %2B in the URL for its own place.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(dateUrl(date), text);
}

} // namespace

class DateSpansTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void annotates_data();
    void annotates();
    void parses_data();
    void parses();
    void roundTrip();
    void plainText();
};

void DateSpansTest::annotates_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");

    // A date found without a time is expected at local midnight, with hasTime false.
    const QDateTime march12(QDate(2027, 3, 12), QTime(0, 0));
    const QString day = QStringLiteral("12 mars 2027");
    const QString dayLink = link(day, march12, false);
    QTest::newRow("text without tags is one run") << "Voir " + day + "."
                                                  << "Voir " + dayLink + ".";
    // The whole run from "Le" to "14h30" becomes one link: "1er" gives day 1, "14h30" gives 14:30,
    // and the capitals D and À do not prevent the match.
    QTest::newRow("timed date, accents as written")
        << QStringLiteral("<p>Le 1er Décembre 2026 À 14h30</p>")
        << "<p>"
               + link(QStringLiteral("Le 1er Décembre 2026 À 14h30"),
                      QDateTime(QDate(2026, 12, 1), QTime(14, 30)), true)
               + "</p>";
    QTest::newRow("inside a link") << "<a href=\"x\">" + day + "</a> " + day
                                   << "<a href=\"x\">" + day + "</a> " + dayLink;
    QTest::newRow("inside style and script")
        << "<style>/* " + day + " */</style><script>'" + day + "'</script>"
        << "<style>/* " + day + " */</style><script>'" + day + "'</script>";
    // If the > inside the quotes ended the tag, the day after it would count as text and be
    // linked. Both kinds of quotes are tried.
    QTest::newRow("a quoted > does not end the tag")
        << "<img alt=\"a > " + day + "\"><p title='b>" + day + "'>c</p>"
        << "<img alt=\"a > " + day + "\"><p title='b>" + day + "'>c</p>";
    // Taken as an opening quote, this apostrophe would never be closed, and the tag would swallow
    // the day that has to be linked.
    QTest::newRow("an unquoted apostrophe is not a quote") << "<p class=l'x>" + day + "</p>"
                                                           << "<p class=l'x>" + dayLink + "</p>";
    QTest::newRow("closing tag starting with a lowers the link depth")
        << "<a href=x><abbr>t</abbr> " + day + "</a>"
        << "<a href=x><abbr>t</abbr> " + dayLink + "</a>";
    QTest::newRow("blank runs and runs without dates untouched") << "<b> </b><i>rien</i>"
                                                                 << "<b> </b><i>rien</i>";
    // With no > the tag never ends, so the day still belongs to it and gets no link.
    QTest::newRow("unterminated tag swallows the rest") << "<p " + day << "<p " + day;
    const QString outOfRange = QString::fromUtf8("le 12 mars 2027 à 25h00");
    // The link still covers "à 25h00", but its date is midnight of 12 March and hasTime is false.
    QTest::newRow("an hour out of range is no time") << outOfRange << link(outOfRange, march12, false);
}

void DateSpansTest::annotates()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(annotateDatesInHtml(html, kNow), expected);
}

void DateSpansTest::parses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<bool>("hasTime");
    QTest::addColumn<QString>("text");

    QTest::newRow("timed") << "rezadazed-date://d?t=1000&h=1&x=12+mars" << true << 1000LL << true
                           << "12 mars";
    QTest::newRow("plus is a space, %2B a plus")
        << "rezadazed-date://d?t=0&h=0&x=a+b%2Bc" << true << 0LL << false << "a b+c";
    QTest::newRow("accents and apostrophe") << "rezadazed-date://d?t=5&h=1&x=l%27%C3%A9t%C3%A9" << true << 5LL
                                            << true << QString::fromUtf8("l'été");
    // Minus 86400000 ms is exactly one day before the epoch, so a negative t is valid. A missing x
    // gives an empty text.
    QTest::newRow("before 1970") << "rezadazed-date://d?t=-86400000&h=0" << true << -86400000LL << false
                                 << "";
    QTest::newRow("h other than 1") << "rezadazed-date://d?t=1&h=true&x=y" << true << 1LL << false << "y";
    // The scheme matches whatever its case, the parameters may come in any order, and a missing h
    // means no time.
    QTest::newRow("any host and path")
        << "REZADAZED-DATE://other/path?x=y&t=7" << true << 7LL << false << "y";
    QTest::newRow("missing t") << "rezadazed-date://d?h=1&x=y" << false << 0LL << false << "";
    // The whole value has to be a number: "12abc" is not read as 12.
    QTest::newRow("t not an integer") << "rezadazed-date://d?t=12abc" << false << 0LL << false << "";
    // One millisecond past 8640000000000000, the last accepted value. It still fits in 64 bits, so
    // only a range check can refuse it, unlike the next row, where the conversion to an integer
    // already fails.
    QTest::newRow("t beyond the range of dates")
        << "rezadazed-date://d?t=8640000000000001" << false << 0LL << false << "";
    QTest::newRow("t beyond 64 bits")
        << "rezadazed-date://d?t=99999999999999999999" << false << 0LL << false << "";
    QTest::newRow("other scheme") << "https://d?t=1000" << false << 0LL << false << "";
    QTest::newRow("not a URI") << "::::" << false << 0LL << false << "";
}

void DateSpansTest::parses()
{
    QFETCH(QString, url);
    QFETCH(bool, valid);
    QFETCH(qint64, ms);
    QFETCH(bool, hasTime);
    QFETCH(QString, text);
    const std::optional<DetectedDate> date = parseDateUrl(url);
    QCOMPARE(date.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(date->date.toMSecsSinceEpoch(), ms);
    // t counts from the epoch in UTC, but the date handed back is in local time.
    QCOMPARE(date->date.timeSpec(), Qt::LocalTime);
    QCOMPARE(date->hasTime, hasTime);
    QCOMPARE(date->text, text);
    // The URL does not carry the position of the text in its source, so both ends come back as 0.
    QCOMPARE(date->start, 0);
    QCOMPARE(date->end, 0);
}

void DateSpansTest::roundTrip()
{
    DetectedDate date;
    date.date = QDateTime(QDate(2027, 3, 12), QTime(9, 5));
    date.hasTime = true;
    date.text = QString::fromUtf8("mardi 12 mars à 9h05 & l'\"été\" 100% ~_.-");
    const QString url = dateUrl(date);
    // The check stops before the value of t, which depends on the time zone of the machine running
    // the test.
    QVERIFY(url.startsWith(QLatin1String("rezadazed-date://d?t=")));
    QVERIFY(url.contains(
        QLatin1String("&h=1&x=mardi+12+mars+%C3%A0+9h05+%26+l%27%22%C3%A9t%C3%A9%22+100%25+~_.-")));
    const std::optional<DetectedDate> back = parseDateUrl(url);
    QVERIFY(back);
    QCOMPARE(back->date, date.date);
    QCOMPARE(back->text, date.text);
}

void DateSpansTest::plainText()
{
    const QString html = dateAwarePlainTextHtml(QStringLiteral(
                                                    "<b>x</b> le 12 mars 2027\net le 1 avril 2026"),
                                                kNow, QStringLiteral("Create"), QStringLiteral("Past"));
    QVERIFY(html.startsWith(QLatin1String("<div style=\"white-space: pre-wrap\">&lt;b&gt;x&lt;/b&gt; ")));
    // 12 March 2027 is after kNow, so its link has the "Create" title, and the line break stays a
    // plain newline, which pre-wrap displays. 1 April 2026 is already over and gets "Past".
    QVERIFY(html.contains(QLatin1String("title=\"Create\">le 12 mars 2027</a>\net ")));
    QVERIFY(html.contains(QLatin1String("title=\"Past\">le 1 avril 2026</a>")));
}

RZ_TEST_CLASS(DateSpansTest)
#include "date_spans_test.moc"
