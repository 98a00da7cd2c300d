#include "kit/json/iso_date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

std::optional<QDateTime> IsoDateTime::parse(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"
                       "(?:[Tt ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?)?"
                       "\\s*(?:([Zz])|([+-])(\\d{2})(?::?(\\d{2}))?)?$"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    int msecs = 0;
    if (!m.captured(7).isEmpty()) // sub-millisecond digits are dropped: instants are kept to the millisecond
        msecs = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(m.captured(4).isEmpty() ? 0 : m.captured(4).toInt(),
                     m.captured(5).isEmpty() ? 0 : m.captured(5).toInt(),
                     m.captured(6).isEmpty() ? 0 : m.captured(6).toInt(), msecs);
    if (!time.isValid())
        return std::nullopt;

    if (!m.captured(8).isEmpty())
        return QDateTime(date, time, QTimeZone::utc());
    if (!m.captured(9).isEmpty()) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        const qint64 offsetMs = sign * (hours * 3600LL + minutes * 60LL) * 1000LL;
        return QDateTime(date, time, QTimeZone::utc()).addMSecs(-offsetMs);
    }
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    return local;
}

QString IsoDateTime::write(const QDateTime &value)
{
    return value.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

kit::OrderedJson IsoDateTime::toJson(const std::optional<QDateTime> &value)
{
    if (!value || !value->isValid())
        return nullptr;
    return write(*value);
}
