// Group headers, delivery labels, source file names, links and row shortcuts, at a fixed
// local clock (the test runs in Europe/Paris).
#include "features/messages/domain/delivery_label.h"
#include "features/messages/domain/eml_filename.h"
#include "features/messages/domain/message_grouping.h"
#include "features/messages/domain/message_links.h"
#include "features/messages/domain/tile_shortcuts.h"
#include "support/local_date_time.h"

#include "kit/launcher/fake_launcher.h"
#include "support/test_group.h"

#include <QCoroTask>
#include <QtTest>

#include <optional>

// Registers the enum with the meta-type system, through which QTest stores column values. The
// macro has to stand at global scope, hence its place before the unnamed namespace.
Q_DECLARE_METATYPE(MessageGrouping)

namespace {

// Thursday 2 April 2026, 10:00 in Paris; summer time started on Sunday 29 March.
const QDateTime kThursdayMorning = local(2026, 4, 2, 10, 0);

// Every label has its own text, so a wrong branch in the grouping shows up as a wrong string. The
// capitals also set these apart from the month names, which are used for the month headers.
MessageGroupLabels labels()
{
    MessageGroupLabels l;
    l.today = QStringLiteral("TODAY");
    l.yesterday = QStringLiteral("YESTERDAY");
    l.thisWeek = QStringLiteral("THIS WEEK");
    l.thisMonth = QStringLiteral("THIS MONTH");
    l.older = QStringLiteral("OLDER");
    l.withoutDate = QStringLiteral("NO DATE");
    l.lastWeek = QStringLiteral("LAST WEEK");
    // Both bounds are put in by one arg() call. The bounds reach it already formatted, as in
    // "16/03 to 22/03".
    l.weekRange = [](const QString &a, const QString &b) { return QStringLiteral("%1 to %2").arg(a, b); };
    // January comes first, so the entry for a month sits at its number minus one: March is at
    // index 2.
    l.months = {QStringLiteral("Janvier"), QStringLiteral("Fevrier"),  QStringLiteral("Mars"),
                QStringLiteral("Avril"),   QStringLiteral("Mai"),      QStringLiteral("Juin"),
                QStringLiteral("Juillet"), QStringLiteral("Aout"),     QStringLiteral("Septembre"),
                QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Decembre")};
    return l;
}

// Stands for an absent optional in the expected columns, so that no label and an empty label
// remain different results.
QString none()
{
    return QStringLiteral("<none>");
}

QString orNone(const std::optional<QString> &s)
{
    return s ? *s : none();
}

} // namespace

// Some slots carry the name of the free function they test, which they hide inside the class.
// Calls to those functions therefore need a leading "::". Tests that replace a process-wide object
// put it back before their first check, since a failed check leaves the slot at once.
class MessageHelpersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void groupingFromSetting_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<MessageGrouping>("expected");

        QTest::newRow("auto") << std::optional<QString>(QStringLiteral("auto")) << MessageGrouping::auto_;
        QTest::newRow("day") << std::optional<QString>(QStringLiteral("day")) << MessageGrouping::day;
        QTest::newRow("week") << std::optional<QString>(QStringLiteral("week")) << MessageGrouping::week;
        QTest::newRow("month") << std::optional<QString>(QStringLiteral("month")) << MessageGrouping::month;
        QTest::newRow("none") << std::optional<QString>(QStringLiteral("none")) << MessageGrouping::none;
        // Settings are compared exactly, so a capital letter is enough to make the value unknown.
        // Unknown, empty and absent values all end up as auto_.
        QTest::newRow("case matters")
            << std::optional<QString>(QStringLiteral("Day")) << MessageGrouping::auto_;
        QTest::newRow("unknown") << std::optional<QString>(QStringLiteral("year")) << MessageGrouping::auto_;
        QTest::newRow("empty") << std::optional<QString>(QString()) << MessageGrouping::auto_;
        QTest::newRow("absent") << std::optional<QString>() << MessageGrouping::auto_;
    }

    void groupingFromSetting()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(MessageGrouping, expected);
        QCOMPARE(messageGroupingFromSetting(value), expected);
    }

    void groupLabel_data()
    {
        QTest::addColumn<std::optional<QDateTime>>("date");
        QTest::addColumn<MessageGrouping>("grouping");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");

        using G = MessageGrouping;
        // The date is optional so that one helper serves dated and undated rows; a plain QDateTime
        // converts by itself. Rows that leave out the last argument use Thursday 2 April, 10:00.
        const auto row = [](const char *name, std::optional<QDateTime> date, G g, const QString &expected,
                            const QDateTime &now = kThursdayMorning) {
            QTest::newRow(name) << date << g << now << expected;
        };
        const std::optional<QDateTime> noDate;

        // With grouping none there is no header whether or not the message has a date, so that
        // choice comes before the label for missing dates.
        row("none without date: no header", noDate, G::none, none());
        row("none with a date: no header", local(2026, 4, 2, 9), G::none, none());
        row("auto without date", noDate, G::auto_, QStringLiteral("NO DATE"));
        row("week without date", noDate, G::week, QStringLiteral("NO DATE"));

        row("auto: earlier today", local(2026, 4, 2, 0, 5), G::auto_, QStringLiteral("TODAY"));
        // A date in the future, such as one from a sender whose clock runs ahead, falls in the
        // newest group and gets no header of its own.
        row("auto: tomorrow counts as today", local(2026, 4, 3, 12), G::auto_, QStringLiteral("TODAY"));
        row("auto: yesterday late", local(2026, 4, 1, 23, 59), G::auto_, QStringLiteral("YESTERDAY"));
        // 22:30 UTC on 1 April is 00:30 on 2 April in Paris. Comparing the UTC day would give
        // YESTERDAY, so the date has to be made local first.
        row("auto: UTC date late at night is local tomorrow",
            QDateTime(QDate(2026, 4, 1), QTime(22, 30), Qt::UTC), G::auto_, QStringLiteral("TODAY"));
        // In auto mode the week is a sliding window: 27 March is a Friday in the previous calendar
        // week, but just six days back. The week grouping further down uses calendar weeks
        // instead.
        row("auto: six days ago", local(2026, 3, 27, 8), G::auto_, QStringLiteral("THIS WEEK"));
        // Seven days back is outside the window, and March is not the current month, so nothing
        // but OLDER remains. The next row has the same distance, 9 to 16 April, within one month
        // and gives THIS MONTH.
        row("auto: seven days ago, previous month", local(2026, 3, 26, 8), G::auto_, QStringLiteral("OLDER"));
        row("auto: seven days ago, same month", local(2026, 4, 9, 8), G::auto_, QStringLiteral("THIS MONTH"),
            local(2026, 4, 16, 10));
        row("auto: six days ago, same month", local(2026, 4, 10, 8), G::auto_, QStringLiteral("THIS WEEK"),
            local(2026, 4, 16, 10));
        // The two moments are 23 hours apart. Dividing elapsed time by 24 hours would give zero
        // days and the label TODAY, so the calendar days have to be compared.
        row("auto: yesterday across the spring change (23 hours)", local(2026, 3, 29, 0, 30), G::auto_,
            QStringLiteral("YESTERDAY"), local(2026, 3, 30, 0, 30));
        row("auto: today after the spring change", local(2026, 3, 29, 0, 10), G::auto_,
            QStringLiteral("TODAY"), local(2026, 3, 29, 23, 50));
        // Here the distance is 24 and a half hours, because the hour from 02:00 to 03:00 happens
        // twice on 25 October. It is still one calendar day.
        row("auto: yesterday across the autumn change (25 hours)", local(2026, 10, 24, 23, 30), G::auto_,
            QStringLiteral("YESTERDAY"), local(2026, 10, 25, 23, 0));

        row("day: today", local(2026, 4, 2, 1), G::day, QStringLiteral("TODAY"));
        row("day: yesterday", local(2026, 4, 1, 1), G::day, QStringLiteral("YESTERDAY"));
        // The date is written day first: 7 March, not 3 July.
        row("day: older as a date", local(2024, 3, 7, 15), G::day, QStringLiteral("07/03/2024"));

        // 30 March is the Monday of the current week, so weeks start on Monday. One hour before
        // that day begins, Sunday 29 March at 23:00 belongs to last week, as a row below checks.
        row("week: this week", local(2026, 3, 30, 8), G::week, QStringLiteral("THIS WEEK"));
        // 8 April is in the following calendar week. Future weeks join the current one, just as
        // future days count as today in auto mode.
        row("week: next week counts as this week", local(2026, 4, 8, 8), G::week, QStringLiteral("THIS WEEK"));
        row("week: last week's Sunday", local(2026, 3, 29, 23), G::week, QStringLiteral("LAST WEEK"));
        row("week: last week's Monday", local(2026, 3, 23, 0, 1), G::week, QStringLiteral("LAST WEEK"));
        // 18 March is a Wednesday, and the header names the Monday and Sunday around it, 16 and 22
        // March.
        row("week: two weeks ago, Monday to Sunday", local(2026, 3, 18, 12), G::week,
            QStringLiteral("16/03 to 22/03"));
        // Monday 00:30 against Sunday 00:30 is 23 hours because of the clock change. The week must
        // come from the calendar date for the Sunday to land in last week.
        row("week: Sunday before, just after the spring change", local(2026, 3, 29, 0, 30), G::week,
            QStringLiteral("LAST WEEK"), local(2026, 3, 30, 0, 30));
        // 31 December 2025 is a Wednesday, so its week runs from 29 December to 4 January. Both
        // ends are written without a year.
        row("week: range across a year end", local(2025, 12, 31, 12), G::week,
            QStringLiteral("29/12 to 04/01"));

        row("month: this month", local(2026, 4, 1), G::month, QStringLiteral("THIS MONTH"));
        row("month: March this year", local(2026, 3, 15), G::month, QStringLiteral("Mars"));
        row("month: March last year", local(2025, 3, 15), G::month, QStringLiteral("Mars 2025"));
        // The month number equals the current one, so the year has to be compared too; otherwise
        // the result would be THIS MONTH. Months of another year carry that year in the header.
        row("month: April last year", local(2025, 4, 2), G::month, QStringLiteral("Avril 2025"));
    }

    void groupLabel()
    {
        QFETCH(std::optional<QDateTime>, date);
        QFETCH(MessageGrouping, grouping);
        QFETCH(QDateTime, now);
        QFETCH(QString, expected);
        // orNone turns an absent header into the marker text, so one string column covers rows
        // with and without a header.
        QCOMPARE(orNone(messageGroupLabel(date, grouping, now, labels())), expected);
    }

    // Each row feeds the same status to two functions: statusLabel, which is given the status
    // alone, and pendingLabel, which also gets the time of the next attempt. The two expected
    // columns differ just for a pending message whose next attempt is known.
    void statusLabels_data()
    {
        QTest::addColumn<std::optional<QString>>("status");
        QTest::addColumn<std::optional<QDateTime>>("nextAttempt");
        QTest::addColumn<QString>("status_label");
        QTest::addColumn<QString>("pending_label");

        const std::optional<QDateTime> never;
        // Given in UTC on purpose: 07:07 UTC is 09:07 in Paris in summer, so a label showing 07:07
        // would reveal a missing conversion.
        const std::optional<QDateTime> at0907 = QDateTime(QDate(2026, 4, 2), QTime(7, 7), Qt::UTC);
        // fromUtf8 wraps the literal in an optional, so a row with a status always holds a value.
        // The absent case is written out as an empty optional.
        const auto s = [](const char *t) { return std::optional<QString>(QString::fromUtf8(t)); };

        QTest::newRow("failed") << s("FAILED") << never << QStringLiteral("Échec de remise")
                                << QStringLiteral("Échec de remise");
        // A next attempt does not change the label of a failed message; the time counts for
        // pending ones alone.
        QTest::newRow("failed with a next attempt")
            << s("failed") << at0907 << QStringLiteral("Échec de remise")
            << QStringLiteral("Échec de remise");
        QTest::newRow("pending, lower case, next attempt in local time")
            << s("pending") << at0907 << QStringLiteral("Remise en cours")
            << QStringLiteral("Nouvel essai vers 09:07");
        QTest::newRow("pending without next attempt")
            << s("PENDING") << never << QStringLiteral("Remise en cours")
            << QStringLiteral("Remise en cours");
        QTest::newRow("suppressed") << s("Suppressed") << never << QStringLiteral("Non remis")
                                    << QStringLiteral("Non remis");
        // A delivered message gets no label from either function, even with a next attempt set.
        // The same holds when the status is absent.
        QTest::newRow("delivered") << s("DELIVERED") << at0907 << none() << none();
        QTest::newRow("absent") << std::optional<QString>() << at0907 << none() << none();
    }

    void statusLabels()
    {
        QFETCH(std::optional<QString>, status);
        QFETCH(std::optional<QDateTime>, nextAttempt);
        QFETCH(QString, status_label);
        QFETCH(QString, pending_label);
        QCOMPARE(orNone(DeliveryLabel::statusLabel(status)), status_label);
        QCOMPARE(orNone(DeliveryLabel::pendingLabel(status, nextAttempt)), pending_label);
    }

    void codeLabel_data()
    {
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<QString>("expected");

        const auto s = [](const char *t) { return std::optional<QString>(QString::fromUtf8(t)); };
        QTest::newRow("absent") << std::optional<QString>() << QStringLiteral("Cause inconnue");
        // An optional that holds an empty string is treated like one that holds nothing, so both
        // name an unknown cause.
        QTest::newRow("empty") << s("") << QStringLiteral("Cause inconnue");
        QTest::newRow("5.1.1") << s("5.1.1") << QStringLiteral("Adresse de destinataire inconnue");
        QTest::newRow("5.1.2") << s("5.1.2") << QStringLiteral("Domaine de destinataire introuvable");
        QTest::newRow("5.2.2") << s("5.2.2") << QStringLiteral("Boite du destinataire pleine");
        QTest::newRow("5.4.1") << s("5.4.1") << QStringLiteral("Destinataire injoignable (relais refuse)");
        QTest::newRow("5.4.4") << s("5.4.4") << QStringLiteral("Routage impossible vers le destinataire");
        QTest::newRow("5.7.1") << s("5.7.1") << QStringLiteral("Remise refusee (regle de securite)");
        // "5.1.10" begins with "5.1.1", so a prefix comparison would report an unknown address.
        // Codes without a text of their own are shown inside a general failure message.
        QTest::newRow("longer code is not a prefix match")
            << s("5.1.10") << QStringLiteral("Échec de remise (code 5.1.10)");
        // The two spaces in the expected text are intended: one belongs to the message and the
        // other is the leading space of the code, which is kept.
        QTest::newRow("spaces are not trimmed")
            << s(" 5.1.1") << QStringLiteral("Échec de remise (code  5.1.1)");
    }

    void codeLabel()
    {
        QFETCH(std::optional<QString>, code);
        QFETCH(QString, expected);
        QCOMPARE(DeliveryLabel::codeLabel(code), expected);
    }

    void emlFilename_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("expected");

        const QString bold = QStringLiteral("\U0001D400"); // a letter outside the BMP (two UTF-16 units)
        // The two spaces, the colon and the space after it form one run, and a run of separators
        // becomes a single dash.
        QTest::newRow("words joined by one dash")
            << QStringLiteral("Hello  : world") << QStringLiteral("Hello-world.eml");
        // When nothing usable is left of the subject, a fixed name takes its place, so the file is
        // not called just ".eml". An empty subject takes the same path.
        QTest::newRow("only punctuation") << QStringLiteral(" ?!: ") << QStringLiteral("message.eml");
        QTest::newRow("empty") << QString() << QStringLiteral("message.eml");
        // Separators at either end leave no dash, whereas the run between the two words becomes
        // one.
        QTest::newRow("leading and trailing punctuation")
            << QStringLiteral("[RE] : devis ?") << QStringLiteral("RE-devis.eml");
        QTest::newRow("dash and underscore kept as written")
            << QStringLiteral("--a__b--") << QStringLiteral("--a__b.eml");
        // Letters of any script are kept, not just ASCII, so the Cyrillic and Chinese words
        // survive and the comma with its space becomes a dash.
        QTest::newRow("non-Latin scripts")
            << QStringLiteral("Привет, мир 会议") << QStringLiteral("Привет-мир-会议.eml");
        QTest::newRow("accents and digits")
            << QStringLiteral("Réunion n°42") << QStringLiteral("Réunion-n-42.eml");
        QTest::newRow("symbol outside the BMP is a separator")
            << QStringLiteral("Hi \U0001F600 there") << QStringLiteral("Hi-there.eml");
        QTest::newRow("letter outside the BMP is kept")
            << bold + QStringLiteral(" b") << bold + QStringLiteral("-b.eml");
        // The limit of 80 applies to the part before the extension, so the full name has 84
        // characters here.
        QTest::newRow("cut at 80") << QString(100, QLatin1Char('a'))
                                   << QString(80, QLatin1Char('a')) + QStringLiteral(".eml");
        // The space becomes a dash at position 80 and the cut falls right after it. The final dash
        // is expected, so trimming the ends must not be repeated after the cut.
        QTest::newRow("cut may leave a dash last") << QString(79, QLatin1Char('a')) + QStringLiteral(" bc")
                                                   << QString(79, QLatin1Char('a')) + QStringLiteral("-.eml");
        // 79 letters plus one bold letter make 80 characters but 81 UTF-16 units. A cut at 80
        // units would split the surrogate pair and leave half a character in the name.
        QTest::newRow("cut counts a non-BMP letter as one")
            << QString(79, QLatin1Char('a')) + bold + bold
            << QString(79, QLatin1Char('a')) + bold + QStringLiteral(".eml");
        // 0xD835 is the first half of the pair that encodes the bold letter above. Without its
        // second half it is no letter, so it separates "a" from "b".
        QTest::newRow("lone surrogate is a separator")
            << QStringLiteral("a") + QChar(0xD835) + QStringLiteral("b") << QStringLiteral("a-b.eml");
    }

    void emlFilename()
    {
        QFETCH(QString, subject);
        QFETCH(QString, expected);
        const QString name = ::emlFilename(subject);
        QCOMPARE(name, expected);
        // Walks the name as UTF-16 and checks that surrogates come in pairs. A high one must be
        // followed by a low one, which ++i then skips, so a low one met at the top of the loop has
        // no partner. Since the name already equals the expected text, this also guards the rows
        // against a broken expectation.
        for (qsizetype i = 0; i < name.size(); ++i) {
            if (name.at(i).isHighSurrogate())
                QVERIFY(i + 1 < name.size() && name.at(++i).isLowSurrogate());
            else
                QVERIFY(!name.at(i).isLowSurrogate());
        }
    }

    // Four schemes are accepted: http, https, mailto and tel. The remaining rows are refused for
    // another scheme, no scheme, a missing host or text that does not parse.
    void lienLancable_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("https") << QStringLiteral("https://example.test/a?b=c#d") << true;
        // Schemes are case-insensitive and QUrl stores them in lower case, so capitals must not
        // cause a refusal.
        QTest::newRow("http, scheme in capitals") << QStringLiteral("HTTP://Example.test") << true;
        QTest::newRow("mailto") << QStringLiteral("mailto:alice@example.test") << true;
        QTest::newRow("tel") << QStringLiteral("tel:+33123456789") << true;
        // The scheme is allowed, but three slashes leave the host empty. For web links an allowed
        // scheme is therefore not enough.
        QTest::newRow("http without host") << QStringLiteral("http:///etc/passwd") << false;
        QTest::newRow("http without slashes") << QStringLiteral("http:example") << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("ftp") << QStringLiteral("ftp://example.test/x") << false;
        QTest::newRow("data") << QStringLiteral("data:text/html,<b>x</b>") << false;
        QTest::newRow("relative") << QStringLiteral("/local/path") << false;
        // A space is not valid in a host name, so QUrl yields an invalid URL and the link is
        // refused although it starts with https.
        QTest::newRow("does not parse") << QStringLiteral("https://exa mple.test") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void lienLancable()
    {
        QFETCH(QString, link);
        QFETCH(bool, accepted);
        const auto url = ::lienLancable(link);
        QCOMPARE(url.has_value(), accepted);
        // A refused link has no URL to look at. For accepted ones just the scheme is compared, so
        // these rows do not check that the rest of the link is unchanged.
        if (url)
            QCOMPARE(url->scheme().toLower(), QUrl(link).scheme().toLower());
    }

    void lancerLienGoesThroughTheKitLauncher()
    {
        // The test keeps its own shared pointer, so the recorded calls can still be read after the
        // launcher has been taken out below.
        auto fake = std::make_shared<kit::FakeLauncher>();
        kit::Launcher::setCurrent(fake);
        // Scripts a refusal for tel links. The https link has no scripted answer and is expected
        // to open, so both results of lancerLien are covered.
        fake->answer(QStringLiteral("tel"), kit::FakeLauncher::Answer::notOpened);

        const QUrl web(QStringLiteral("https://example.test/x"));
        const QUrl tel(QStringLiteral("tel:+33123"));
        // lancerLien returns a coroutine task; waitFor blocks until it finishes and hands back its
        // result. The links are opened one after the other, which fixes the order checked below.
        const bool opened = QCoro::waitFor(lancerLien(web));
        const bool telOpened = QCoro::waitFor(lancerLien(tel));
        kit::Launcher::setCurrent(nullptr);

        QVERIFY(opened);
        QVERIFY(!telOpened);
        // The refused tel link is recorded too, so the list shows what was asked for, not what was
        // opened.
        QCOMPARE(fake->urls(), (QList<QUrl>{web, tel}));
        QCOMPARE(fake->calls().at(0).mode, kit::LaunchMode::externalApplication);
    }

    void lancerLienCanBeReplaced()
    {
        // lancerLien is a replaceable variable shared by the whole process, so its value is saved
        // here and put back before the first check can leave the slot.
        const LienLauncher original = lancerLien;
        QList<QUrl> seen;
        // The URL is taken by value, so the coroutine owns its copy. The captured reference is
        // reached through the lambda object, which must outlive the task: it stays stored in
        // lancerLien until waitFor has returned.
        lancerLien = [&seen](QUrl url) -> QCoro::Task<bool> {
            seen.append(url);
            co_return true;
        };
        const bool opened = QCoro::waitFor(lancerLien(QUrl(QStringLiteral("mailto:a@example.test"))));
        lancerLien = original;
        QVERIFY(opened);
        QCOMPARE(seen, (QList<QUrl>{QUrl(QStringLiteral("mailto:a@example.test"))}));
    }

    void tileShortcuts_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QStringList>("given"); // which of archive, flag, trash are given
        QTest::addColumn<QString>("expected");  // key=action, in key order

        const QStringList all{QStringLiteral("archive"), QStringLiteral("flag"), QStringLiteral("trash")};
        QTest::newRow("off binds nothing") << QStringLiteral("off") << all << QString();
        // The expected text follows the order of the map, which sorts by key code. Letters come
        // before special keys, and those sort as Backspace, Ins, Del, so a new row must list its
        // keys in that order.
        QTest::newRow("gmail") << QStringLiteral("gmail") << all
                               << QStringLiteral("E=archive S=flag Del=trash");
        // Two keys share the trash action, and flag has no key in this scheme although the action
        // is given.
        QTest::newRow("yahoo") << QStringLiteral("yahoo") << all
                               << QStringLiteral("E=archive Backspace=trash Del=trash");
        QTest::newRow("outlook") << QStringLiteral("outlook") << all
                                 << QStringLiteral("Backspace=archive Ins=flag Del=trash");
        QTest::newRow("unknown scheme is outlook")
            << QStringLiteral("emacs") << all << QStringLiteral("Backspace=archive Ins=flag Del=trash");
        // Schemes are compared with case, so "Gmail" is unknown and gets the outlook keys, not the
        // gmail ones. Turning shortcuts off takes the exact word "off".
        QTest::newRow("scheme compared exactly")
            << QStringLiteral("Gmail") << all << QStringLiteral("Backspace=archive Ins=flag Del=trash");
        // E and S are missing from the result instead of being bound to an empty action.
        QTest::newRow("absent action gets no key")
            << QStringLiteral("gmail") << QStringList{QStringLiteral("trash")} << QStringLiteral("Del=trash");
        QTest::newRow("no actions") << QStringLiteral("outlook") << QStringList{} << QString();
    }

    void tileShortcuts()
    {
        QFETCH(QString, scheme);
        QFETCH(QStringList, given);
        QFETCH(QString, expected);

        QString ran;
        // Builds either an empty action, for a name the row does not give, or one that writes its
        // name into ran. The name is copied into the inner lambda because the parameter is gone by
        // the time the action runs; ran is held by reference, so the loop below sees the change.
        const auto action = [&](const QString &name) -> TileAction {
            if (!given.contains(name))
                return {};
            return [&ran, name] { ran = name; };
        };
        const auto map = tileShortcutBindings(scheme, action(QStringLiteral("archive")),
                                              action(QStringLiteral("flag")),
                                              action(QStringLiteral("trash")));
        QStringList bound;
        for (auto it = map.begin(); it != map.end(); ++it) {
            // A key bound to an empty action would swallow the key press without effect, so that
            // is checked before the action is called.
            QVERIFY(it.value());
            // Running the action is what proves which one the key holds, as functions cannot be
            // compared. Each run overwrites ran, so the next line must read it before the loop
            // moves on.
            it.value()();
            // toString uses the portable format by default, so key names such as "Del" do not
            // depend on the language of the machine.
            bound.append(QKeySequence(it.key()).toString() + QLatin1Char('=') + ran);
        }
        QCOMPARE(bound.join(QLatin1Char(' ')), expected);
    }
};

// The .moc include below must follow the class, since the generated code needs its full
// definition.
RZ_TEST_CLASS(MessageHelpersTest)
#include "message_helpers_test.moc"
