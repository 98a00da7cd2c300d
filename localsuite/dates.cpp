/*
 * Converts instants and calendar days to and from text. Instants are written in UTC with three
 * fraction digits, whatever zone they came in. The parsers return nullopt for unreadable text, and
 * requireInstant() turns that into a bad request.
 */
#include "dates.h"

#include "http_error.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QTimeZone>

namespace localsuite {

QString instantText(const QDateTime &instant)
{
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QJsonValue instantOrNull(const QDateTime &instant)
{
    return instant.isValid() ? QJsonValue(instantText(instant)) : QJsonValue(QJsonValue::Null);
}

std::optional<QDateTime> parseInstant(const QString &text)
{
    // Seconds, fraction and zone are optional; text without a zone is taken as UTC.
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?(?:([Zz])|([+-])(\d{2}):?(\d{2}))?$)"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Instants are kept to the millisecond: further digits are dropped.
    const QString fraction = (m.captured(7) + QStringLiteral("000")).left(3);
    // Missing seconds convert to 0, and the padded fraction makes ".5" 500 ms rather than 5.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), fraction.toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime dt(date, time, Qt::UTC);
    if (!m.captured(9).isEmpty()) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // Offset in seconds east of UTC: "+02:00" gives 7200, so 10:00+02:00 becomes 08:00Z.
        const int offset = (hours * 3600 + minutes * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
        dt = QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
    }
    return dt;
}

QDateTime requireInstant(const QString &text)
{
    const auto dt = parseInstant(text);
    if (!dt)
        throw HttpError::badRequest(QStringLiteral("invalid_date"),
                                    QStringLiteral("Unreadable date: %1").arg(text));
    return *dt;
}

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QDate> parseDay(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // The pattern lets 2023-02-30 through; this check refuses it.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace localsuite
