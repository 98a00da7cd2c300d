#include "features/calendar/domain/ics.h"

#include "kit/blank_text.h"
#include "kit/content_text_escape.h"

#include <QStringList>

#include <algorithm>

namespace {

constexpr qsizetype kMaxOctets = 75;

QString utcForm(const QDateTime &moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QString dateForm(const QDate &day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}

// DTEND of a date is exclusive: an end at local midnight already names the day after the
// last one, any later time of day still covers its own date.
QDate allDayEnd(const QDateTime &endAt)
{
    const QDateTime local = endAt.toLocalTime();
    return local.time() == QTime(0, 0) ? local.date() : local.date().addDays(1);
}

// The id comes from the server as it is: a control character (a line end above all) would
// start a new property.
QString uidText(const QString &eventId)
{
    QString uid;
    uid.reserve(eventId.size());
    for (const QChar c : eventId) {
        if (c.category() != QChar::Other_Control)
            uid.append(c);
    }
    return uid;
}

// A TEXT value: RFC 5545 allows no control character in it but the tab and the line ends,
// which the escape turns into "\n"; the others (a bell, an escape, DEL) are dropped.
QString textValue(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F)
            continue;
        kept.append(c);
    }
    return kit::escapeContentText(kept);
}

// STATUS is written unescaped, so only the words RFC 5545 defines for events pass.
std::optional<QString> statusWord(const std::optional<QString> &status)
{
    if (!status)
        return std::nullopt;
    const QString upper = status->toUpper();
    if (upper == QLatin1String("CONFIRMED") || upper == QLatin1String("TENTATIVE")
        || upper == QLatin1String("CANCELLED"))
        return upper;
    return std::nullopt;
}

void appendEvent(QStringList &lines, const CalendarOccurrence &occurrence, const QString &stamp)
{
    lines << QStringLiteral("BEGIN:VEVENT");
    lines << QStringLiteral("UID:") + uidText(occurrence.eventId) + QStringLiteral("@dozozadove");
    lines << QStringLiteral("DTSTAMP:") + stamp;
    if (occurrence.allDay) {
        lines << QStringLiteral("DTSTART;VALUE=DATE:") + dateForm(occurrence.startAt.toLocalTime().date());
        lines << QStringLiteral("DTEND;VALUE=DATE:") + dateForm(allDayEnd(occurrence.endAt));
    } else {
        lines << QStringLiteral("DTSTART:") + utcForm(occurrence.startAt);
        lines << QStringLiteral("DTEND:") + utcForm(occurrence.endAt);
    }
    lines << QStringLiteral("SUMMARY:") + textValue(occurrence.title.rawForWire());
    if (occurrence.location && !kit::isBlank(occurrence.location->rawForWire()))
        lines << QStringLiteral("LOCATION:") + textValue(occurrence.location->rawForWire());
    if (const std::optional<QString> status = statusWord(occurrence.status))
        lines << QStringLiteral("STATUS:") + *status;
    lines << QStringLiteral("END:VEVENT");
}

// Octets of the UTF-8 sequence that starts with `lead`.
qsizetype sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

} // namespace

namespace Ics {

QString fold(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    if (bytes.size() <= kMaxOctets)
        return line;
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 36 + 8);
    qsizetype room = kMaxOctets;
    qsizetype used = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype length = std::min(sequenceLength(uchar(bytes.at(i))), bytes.size() - i);
        if (used + length > room) {
            out.append("\r\n ");
            room = kMaxOctets - 1;
            used = 0;
        }
        out.append(bytes.constData() + i, length);
        used += length;
        i += length;
    }
    return QString::fromUtf8(out);
}

QString encode(const QList<CalendarOccurrence> &occurrences, const QDateTime &now)
{
    QStringList lines{QStringLiteral("BEGIN:VCALENDAR"),
                      QStringLiteral("VERSION:2.0"),
                      QStringLiteral("PRODID:-//Corvane//DozozAdove RezadAzed//FR"),
                      QStringLiteral("CALSCALE:GREGORIAN"),
                      QStringLiteral("METHOD:PUBLISH"),
                      QStringLiteral("X-WR-CALNAME:") + textValue(QStringLiteral("RezadAzed"))};
    const QString stamp = utcForm(now);
    for (const CalendarOccurrence &occurrence : occurrences)
        appendEvent(lines, occurrence, stamp);
    lines << QStringLiteral("END:VCALENDAR");
    QString file;
    for (const QString &line : lines) {
        file += fold(line);
        file += QStringLiteral("\r\n");
    }
    return file;
}

} // namespace Ics
