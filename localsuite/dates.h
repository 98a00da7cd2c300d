// Dates on the wire: instants are UTC "YYYY-MM-DDTHH:MM:SS.mmmZ" in answers; requests may
// use any ISO-8601 form with or without a fraction, "Z" or an offset (no zone = UTC).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace localsuite {

QString instantText(const QDateTime &instant);
// Null for a null instant, for optional members.
QJsonValue instantOrNull(const QDateTime &instant);
std::optional<QDateTime> parseInstant(const QString &text);
// Refuses the request with 400 invalid_date when unreadable.
QDateTime requireInstant(const QString &text);

QString dayText(const QDate &day);
std::optional<QDate> parseDay(const QString &text);

} // namespace localsuite
