/*
 * Finds French and English date phrases in a text with four regular expressions and turns each
 * match into a local date and time. The text is folded first, so the patterns and word lists need
 * only plain lower-case letters while positions still fit the original. Each expression is paired
 * with a resolver, and the pairs run in order of priority: a range accepted by one blocks
 * overlapping matches of the later ones. A match that resolves to no real date claims no range.
 * The results are sorted by position at the end.
 */
#include "features/messages/domain/detected_date.h"

#include "kit/clock.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace {

// Lower-cases each UTF-16 unit on its own and strips the few accents the vocabulary needs,
// so that a position in the folded copy is the same position in the given text.
QString fold(const QString &text)
{
    QString out = text;
    // The non-const data() detaches the copy, so the caller's text keeps its accents and capitals.
    // "Février" folds to "fevrier", seven units in both.
    QChar *p = out.data();
    for (qsizetype i = 0, n = out.size(); i < n; ++i) {
        const QChar lower = p[i].toLower();
        switch (lower.unicode()) {
        case 0x00E9: // é
        case 0x00E8: // è
        case 0x00EA: // ê
            p[i] = QLatin1Char('e');
            break;
        case 0x00FB: // û
        case 0x00F9: // ù
            p[i] = QLatin1Char('u');
            break;
        case 0x00EE: // î
            p[i] = QLatin1Char('i');
            break;
        case 0x00E0: // à
            p[i] = QLatin1Char('a');
            break;
        default:
            p[i] = lower;
        }
    }
    return out;
}

// Monday first, so that index + 1 equals QDate::dayOfWeek(); resolveWeekday counts on this order.
const QStringList &weekdays()
{
    static const QStringList names{
        QStringLiteral("lundi"),    QStringLiteral("mardi"),    QStringLiteral("mercredi"),
        QStringLiteral("jeudi"),    QStringLiteral("vendredi"), QStringLiteral("samedi"),
        QStringLiteral("dimanche"),
    };
    return names;
}

// Written without accents because they are compared with folded text. The position gives the month
// number, so the order must stay January to December.
const QStringList &frenchMonths()
{
    static const QStringList names{
        QStringLiteral("janvier"), QStringLiteral("fevrier"),  QStringLiteral("mars"),
        QStringLiteral("avril"),   QStringLiteral("mai"),      QStringLiteral("juin"),
        QStringLiteral("juillet"), QStringLiteral("aout"),     QStringLiteral("septembre"),
        QStringLiteral("octobre"), QStringLiteral("novembre"), QStringLiteral("decembre"),
    };
    return names;
}

// Same order as frenchMonths(), since resolveNamedMonth turns an index from either list into a
// month in the same way.
const QStringList &englishMonths()
{
    static const QStringList names{
        QStringLiteral("january"), QStringLiteral("february"), QStringLiteral("march"),
        QStringLiteral("april"),   QStringLiteral("may"),      QStringLiteral("june"),
        QStringLiteral("july"),    QStringLiteral("august"),   QStringLiteral("september"),
        QStringLiteral("october"), QStringLiteral("november"), QStringLiteral("december"),
    };
    return names;
}

// Pieces of the four expressions. Word characters are ASCII only: an accented letter
// next to a number does not stop a date from being found.
const QString kGap = QStringLiteral("[ \\x{00A0}]+");
// Keeps a match from starting inside a longer word or number: "112 mai" does not give 12 May.
const QString kNotAfterWord = QStringLiteral("(?<![a-z0-9_])");
// Keeps a month or weekday from matching the start of a longer word: "3 mais" is not 3 May.
const QString kNotBeforeWord = QStringLiteral("(?![a-z0-9_])");
// Captures "hour" and "minute".
const QString kTime = QStringLiteral(
    "(?:[ \\x{00A0}]*(?:a[ \\x{00A0}]+)?(?<hour>[0-9]{1,2})[h:](?<minute>[0-9]{2})?(?![0-9/]))?");

// The non-capturing group limits the bars to these words; without it they would split the whole
// surrounding pattern into alternatives.
QString alternatives(const QStringList &words)
{
    QStringList escaped;
    for (const auto &w : words)
        escaped.append(QRegularExpression::escape(w));
    return QStringLiteral("(?:") + escaped.join(QLatin1Char('|')) + QLatin1Char(')');
}

// The weekday is consumed but not captured, so it is never checked against the date: "mardi 12
// mai" gives 12 May whatever weekday that is. Taking it into the match also keeps
// weekdayExpression() from reporting it as a second date.
QString weekdayPrefix()
{
    return QStringLiteral("(?:") + alternatives(weekdays()) + kGap + QStringLiteral(")?");
}

// The gap sits inside the optional group, so "le" counts only when a space follows. It comes after
// the weekday, so in "le lundi 12 mai" the match starts at "lundi".
QString article()
{
    return QStringLiteral("(?:le") + kGap + QStringLiteral(")?");
}

// Called once per expression, from function-local statics, so the cost of building and optimizing
// a pattern is not paid again for each message.
QRegularExpression compiled(const QString &pattern)
{
    QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    re.optimize();
    return re;
}

// The month must end at a word boundary before the optional time is tried. If a year does not fit,
// as in "3 mai 20245", the match falls back to "3 mai" without a year.
const QRegularExpression &namedMonthExpression()
{
    static const QRegularExpression re = compiled(
        kNotAfterWord + weekdayPrefix() + article() + QStringLiteral("(?<day>[0-9]{1,2})(?:er)?") + kGap
        + QStringLiteral("(?<month>") + alternatives(frenchMonths() + englishMonths()) + QLatin1Char(')')
        + QStringLiteral("(?:") + kGap + QStringLiteral("(?<year>[0-9]{4}))?") + kNotBeforeWord + kTime);
    return re;
}

const QRegularExpression &numericExpression()
{
    static const QRegularExpression re = compiled(
        QStringLiteral("(?<![0-9/.a-z_])") + weekdayPrefix() + article()
        + QStringLiteral("(?<day>[0-9]{1,2})[/.](?<month>[0-9]{1,2})(?:[/.](?<year>[0-9]{2,4}))?"
                         "(?![0-9/])(?!\\.[0-9])")
        + kTime);
    return re;
}

// The hyphen is not in the lookbehind, so "demain" could match inside "apres-demain"; it does not,
// because the scan meets the longer word first and consumes it.
const QRegularExpression &relativeExpression()
{
    static const QRegularExpression re = compiled(
        QStringLiteral("(?<![a-z0-9_'])(?<word>aujourd'hui|apres-demain|demain)(?![a-z0-9_'])") + kTime);
    return re;
}

// The "next" group only records that "prochain" was written; resolveWeekday decides what it
// changes.
const QRegularExpression &weekdayExpression()
{
    static const QRegularExpression re = compiled(
        kNotAfterWord + QStringLiteral("(?<weekday>") + alternatives(weekdays()) + QLatin1Char(')')
        + QStringLiteral("(?:") + kGap + QStringLiteral("(?<next>prochain))?") + kNotBeforeWord + kTime);
    return re;
}

// Midnight when no usable time was written. A time past 23:59 (25h, 10:75) counts as none
// rather than rolling into the next hour or day.
QTime timeOf(const QRegularExpressionMatch &m, bool &hasTime)
{
    hasTime = false;
    const QString hourText = m.captured(u"hour");
    if (hourText.isEmpty())
        return QTime(0, 0);
    const int hour = hourText.toInt();
    const QString minuteText = m.captured(u"minute");
    const int minute = minuteText.isEmpty() ? 0 : minuteText.toInt();
    // The match still spans the refused time: "demain 25h" is reported with that full text, but at
    // midnight and with hasTime false.
    if (hour > 23 || minute > 59)
        return QTime(0, 0);
    hasTime = true;
    return QTime(hour, minute);
}

// A local time that a spring-forward skips is moved on by the gap, as a clock would show it.
QDateTime localDateTime(const QDate &date, QTime time)
{
    const QDateTime exact(date, time, Qt::LocalTime);
    if (exact.isValid())
        return exact;
    // Where 02:00 jumps to 03:00, 02:30 becomes the start of the day plus 9000 seconds, which
    // reads 03:30. If midnight itself is skipped, a date without a time lands on the day's first
    // moment, the same value isPast() and resolveDayMonth compare with.
    return date.startOfDay().addSecs(time.msecsSinceStartOfDay() / 1000);
}

// Taken once per call of detectDates, so every date in a text is resolved against the same day
// even if midnight passes meanwhile.
struct Context {
    QDateTime now;
    QDate today;
    QDateTime todayMidnight;
};

std::optional<QDateTime> build(int year, int month, int day, QTime time)
{
    const QDate date(year, month, day);
    // Refuses days the month does not have, such as 31/02, which pass the resolvers' simple 1 to
    // 31 check.
    if (!date.isValid())
        return std::nullopt;
    return localDateTime(date, time);
}

// A written year is taken as is; without one, this year unless the day is already behind
// us, then next year.
std::optional<QDateTime> resolveDayMonth(const Context &ctx, std::optional<int> year, int month, int day,
                                         QTime time)
{
    if (year)
        return build(*year, month, day, time);
    const auto thisYear = build(ctx.today.year(), month, day, time);
    // Compared with midnight, not the current time: on 10 June at 15:00, "10 juin 9h" stays this
    // year while "9 juin" goes to next year. 29 February is invalid in a common year, so next year
    // is tried for it too.
    if (thisYear && *thisYear >= ctx.todayMidnight)
        return thisYear;
    return build(ctx.today.year() + 1, month, day, time);
}

std::optional<QDateTime> resolveNamedMonth(const Context &ctx, const QRegularExpressionMatch &m, QTime time)
{
    const int day = m.captured(u"day").toInt();
    if (day < 1 || day > 31)
        return std::nullopt;
    const QString name = m.captured(u"month");
    // An exact comparison is enough, because the name was captured from the folded text.
    qsizetype index = frenchMonths().indexOf(name);
    if (index < 0)
        index = englishMonths().indexOf(name);
    if (index < 0)
        return std::nullopt;
    std::optional<int> year;
    if (m.hasCaptured(u"year"))
        year = m.captured(u"year").toInt();
    return resolveDayMonth(ctx, year, int(index) + 1, day, time);
}

std::optional<QDateTime> resolveNumeric(const Context &ctx, const QRegularExpressionMatch &m, QTime time)
{
    const int day = m.captured(u"day").toInt();
    const int month = m.captured(u"month").toInt();
    if (day < 1 || day > 31 || month < 1 || month > 12)
        return std::nullopt;
    std::optional<int> year;
    if (m.hasCaptured(u"year")) {
        const QString text = m.captured(u"year");
        // "24" becomes 2024. Three digits also match the pattern, but "202" then falls below 2000
        // and the date is dropped.
        year = text.size() == 2 ? 2000 + text.toInt() : text.toInt();
        if (*year < 2000 || *year > 2100)
            return std::nullopt;
    }
    return resolveDayMonth(ctx, year, month, day, time);
}

std::optional<QDateTime> resolveRelative(const Context &ctx, const QRegularExpressionMatch &m, QTime time)
{
    const QString word = m.captured(u"word");
    const int offset = word == QLatin1String("demain") ? 1 : word == QLatin1String("apres-demain") ? 2 : 0;
    return localDateTime(ctx.today.addDays(offset), time);
}

std::optional<QDateTime> resolveWeekday(const Context &ctx, const QRegularExpressionMatch &m, QTime time)
{
    const int index = int(weekdays().indexOf(m.captured(u"weekday")));
    const int todayWeekday = ctx.today.dayOfWeek(); // 1 = Monday
    // The second addition is needed because % keeps a negative sign in C++. On a Wednesday (3),
    // "lundi" gives 1 - 3 = -2, then 5 days ahead; "vendredi" gives 2.
    int offset = ((index + 1 - todayWeekday) % 7 + 7) % 7;
    // Today's own weekday means today, and "prochain" moves it a week on. On other days "prochain"
    // changes nothing, as the offset already points to the coming one.
    if (offset == 0 && m.hasCaptured(u"next"))
        offset = 7;
    return localDateTime(ctx.today.addDays(offset), time);
}

using Resolver = std::optional<QDateTime> (*)(const Context &, const QRegularExpressionMatch &, QTime);

// The accepted ranges by start, never overlapping one another, so only the neighbours of
// a new range can overlap it (a long newsletter holds thousands of dates).
class TakenRanges {
public:
    bool overlaps(int start, int end) const
    {
        // Ends are exclusive: with 10 to 20 taken, 5 to 12 overlaps through the next range and 15
        // to 18 through the previous one, while 20 to 25 is free.
        auto next = ends_.lowerBound(start);
        if (next != ends_.end() && next.key() < end)
            return true;
        if (next == ends_.begin())
            return false;
        --next;
        return next.value() > start;
    }
    // Call only after overlaps() returned false: a second range with the same start would replace
    // the first, and the neighbour check relies on disjoint ranges.
    void take(int start, int end) { ends_.insert(start, end); }

private:
    QMap<int, int> ends_; // start -> end
};

} // namespace

bool DetectedDate::isPast(const QDateTime &now) const
{
    if (hasTime)
        return date < now;
    return date < now.toLocalTime().date().startOfDay();
}

bool DetectedDate::isPast() const
{
    return isPast(kit::Clock::current()->now());
}

QList<DetectedDate> detectDates(const QString &text, const QDateTime &now)
{
    Context ctx;
    ctx.now = now.toLocalTime();
    ctx.today = ctx.now.date();
    ctx.todayMidnight = ctx.today.startOfDay();

    const QString folded = fold(text);
    // The order is the priority. "lundi 12 mai" is taken whole by the first expression, so the
    // last cannot add "lundi" on its own.
    const std::pair<const QRegularExpression *, Resolver> expressions[] = {
        {&namedMonthExpression(), resolveNamedMonth},
        {&numericExpression(), resolveNumeric},
        {&relativeExpression(), resolveRelative},
        {&weekdayExpression(), resolveWeekday},
    };

    QList<DetectedDate> accepted;
    TakenRanges taken;
    for (const auto &[re, resolve] : expressions) {
        auto it = re->globalMatch(folded);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const int start = int(m.capturedStart());
            const int end = int(m.capturedEnd());
            bool hasTime = false;
            const QTime time = timeOf(m, hasTime);
            const auto date = resolve(ctx, m, time);
            // A refused match leaves its range free: in "lundi 31/02" the numeric date fails, and
            // "lundi" is still found by the weekday expression.
            if (!date || taken.overlaps(start, end))
                continue;
            taken.take(start, end);
            // Cut from the original text, not the folded copy, so accents and capitals are kept.
            accepted.append(DetectedDate{*date, hasTime, start, end, text.mid(start, end - start)});
        }
    }
    // Matches were gathered expression by expression, so they are not yet in text order.
    std::sort(accepted.begin(), accepted.end(),
              [](const DetectedDate &a, const DetectedDate &b) { return a.start < b.start; });
    return accepted;
}

QList<DetectedDate> detectDates(const QString &text)
{
    return detectDates(text, kit::Clock::current()->now());
}
