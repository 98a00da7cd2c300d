// What the calendar tests share: a clock whose "now" is fixed while its timers stay real, and
// the request log read as JSON.
#pragma once

#include "features/calendar/domain/calendar_models.h"
#include "kit/clock.h"
#include "support/local_suite_fixture.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

Q_DECLARE_METATYPE(CalendarOccurrence)

// The tests' "now": noon on 1 March 2025, local time.
inline const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0), Qt::LocalTime);

class FixedNowClock : public kit::Clock {
public:
    explicit FixedNowClock(QDateTime now) : now_(std::move(now)) {}
    QDateTime now() const override { return now_; }

private:
    QDateTime now_;
};

// Puts a fixed "now" in place for the life of the object.
class ScopedNow {
public:
    explicit ScopedNow(const QDateTime &now) : previous_(kit::Clock::current())
    {
        kit::Clock::setCurrent(std::make_shared<FixedNowClock>(now));
    }
    ~ScopedNow() { kit::Clock::setCurrent(previous_); }

private:
    std::shared_ptr<kit::Clock> previous_;
};

inline QList<localsuite::LoggedRequest> loggedCalendarRequests(
    LocalSuiteFixture &suite, const QString &method, const QString &pathPattern = QStringLiteral(".*"))
{
    const QRegularExpression path(QStringLiteral("^") + pathPattern + QStringLiteral("$"));
    QList<localsuite::LoggedRequest> found;
    for (const localsuite::LoggedRequest &r : suite.requests()) {
        if (r.method == method && r.path.startsWith(QLatin1String("/api/v1/calendar"))
            && path.match(r.path).hasMatch())
            found.append(r);
    }
    return found;
}

inline QDateTime paris(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}
