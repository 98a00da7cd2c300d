// Calendars, events and their occurrences. Repeating events are stored once with their rule
// and expanded per request; a cancelled occurrence is an override row of its series.
#include "calendar_routes.h"

#include "dates.h"
#include "http_error.h"
#include "local_suite_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace localsuite {

namespace {

// Shared by the PATCH and DELETE routes, which read the same {eventId} parameter from it.
const QString kEventPath = QStringLiteral("/api/v1/calendar/events/{eventId}");

// A recurrence rule split into the parts expand() needs. Without INTERVAL the step is 1, and
// without COUNT or UNTIL the series has no end of its own, so the window asked for is what stops
// it.
struct Rule {
    QString freq;
    int interval = 1;
    // Counts the start itself as the first: COUNT=3 allows n = 0, 1 and 2.
    std::optional<int> count;
    // Inclusive: a repetition that starts exactly at this instant still belongs to the series.
    std::optional<QDateTime> until;
};

// Reads text such as "FREQ=WEEKLY;INTERVAL=2". Empty text, which is also what a NULL column turns
// into, means the event does not repeat. Keys are matched in any letter case, unknown keys are
// skipped, and a key given twice keeps its last value.
std::optional<Rule> parseRule(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    Rule rule;
    // Empty parts are dropped, so a trailing or doubled semicolon changes nothing.
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).toUpper();
        // Everything after the first "=", so a value may itself contain that sign.
        const QString value = part.section(QLatin1Char('='), 1);
        if (key == QLatin1String("FREQ"))
            rule.freq = value.toUpper();
        else if (key == QLatin1String("INTERVAL"))
            rule.interval = std::max(1, value.toInt());
        else if (key == QLatin1String("COUNT"))
            rule.count = value.toInt();
        else if (key == QLatin1String("UNTIL"))
            rule.until = parseInstant(value);
    }
    return rule;
}

// The n-th repetition of a start, counted in the server's local calendar so that a weekly
// 10:00 stays at 10:00 across a clock change. Nothing for a month without that day.
std::optional<QDateTime> repetition(const QDateTime &start, const Rule &rule, int n)
{
    // The wall-clock time is kept and only the date moves. On a server in Paris, 3 March 2025
    // 09:00 UTC is 10:00 local; weekly n = 4 gives 31 March 10:00 local, which is 08:00 UTC
    // because the clock changed on the 30th.
    const QDateTime local = start.toLocalTime();
    // Steps are taken from the first start, not from the previous repetition, so a short month in
    // between cannot shift later days.
    const int step = n * rule.interval;
    QDate day;
    if (rule.freq == QLatin1String("DAILY"))
        day = local.date().addDays(step);
    else if (rule.freq == QLatin1String("WEEKLY"))
        day = local.date().addDays(7 * step);
    else if (rule.freq == QLatin1String("MONTHLY"))
        day = local.date().addMonths(step);
    else if (rule.freq == QLatin1String("YEARLY"))
        day = local.date().addYears(step);
    else
        return n == 0 ? std::optional<QDateTime>(start) : std::nullopt;
    // addMonths() and addYears() fall back to the last day of a month that is too short. From 31
    // January, n = 1 gives 28 February; the day differs from 31, so that month yields nothing,
    // while n = 2 gives 31 March. A yearly 29 February is skipped the same way outside leap years.
    const bool byMonth = rule.freq == QLatin1String("MONTHLY") || rule.freq == QLatin1String("YEARLY");
    if (byMonth && day.day() != local.date().day())
        return std::nullopt;
    return QDateTime(day, local.time(), Qt::LocalTime).toUTC();
}

// One dated appearance of an event, either the event itself or a repetition of its series. It
// carries the id of the stored event, so all the repetitions of a series share one eventId and
// differ by their start.
struct Occurrence {
    QString eventId;
    QString title;
    QDateTime start;
    QDateTime end;
    QString location;
    bool allDay = false;
    QString status;
};

// Empty location and status are left out of the object instead of being sent as empty strings; the
// other keys are present in every answer.
QJsonObject toJson(const Occurrence &o)
{
    QJsonObject json{{QStringLiteral("eventId"), o.eventId},
                     {QStringLiteral("title"), o.title},
                     {QStringLiteral("startAt"), instantText(o.start)},
                     {QStringLiteral("endAt"), instantText(o.end)}};
    if (!o.location.isEmpty())
        json.insert(QStringLiteral("location"), o.location);
    json.insert(QStringLiteral("allDay"), o.allDay);
    if (!o.status.isEmpty())
        json.insert(QStringLiteral("status"), o.status);
    return json;
}

// Turns one calendar_events row into its occurrences that touch the window from..to, in order of
// start. The row must hold start_at and end_at text that parseInstant() accepts, since the results
// are used without a check.
QList<Occurrence> expand(Database &db, const QVariantMap &row, const QDateTime &from, const QDateTime &to)
{
    Occurrence base;
    base.eventId = row.value(QStringLiteral("id")).toString();
    base.title = row.value(QStringLiteral("title")).toString();
    base.start = *parseInstant(row.value(QStringLiteral("start_at")).toString());
    base.end = *parseInstant(row.value(QStringLiteral("end_at")).toString());
    base.location = row.value(QStringLiteral("location")).toString();
    base.allDay = row.value(QStringLiteral("all_day")).toInt() == 1;
    base.status = row.value(QStringLiteral("status")).toString();
    // Each repetition gets this same elapsed time added to its own start, so only starts are
    // computed from the rule.
    const qint64 length = base.start.msecsTo(base.end);
    QList<Occurrence> found;
    const std::optional<Rule> rule = parseRule(row.value(QStringLiteral("recurrence_rule")).toString());
    if (!rule) {
        // Both comparisons are strict: an event that ends exactly at from or starts exactly at to
        // is outside, while one that began earlier and is still running at from is included.
        if (base.start < to && base.end > from)
            found.append(base);
        return found;
    }
    // Holds the text form of the cancelled starts. The match below compares strings, so
    // original_start must be written with instantText() from the exact start of a repetition.
    QSet<QString> cancelled;
    for (const QVariantMap &o : db.all(QStringLiteral("SELECT original_start FROM calendar_overrides "
                                                      "WHERE event_id = ? AND status = 'CANCELLED'"),
                                       {base.eventId}))
        cancelled.insert(o.value(QStringLiteral("original_start")).toString());
    // Bounded: a daily rule over a 42-day window from a start years back stays small enough.
    for (int n = 0; n < 20000; ++n) {
        // Tested before the repetition is computed, so a COUNT of 0 gives no occurrence at all.
        if (rule->count && n >= *rule->count)
            break;
        const std::optional<QDateTime> start = repetition(base.start, *rule, n);
        // A month without that day is passed over and the series goes on; stopping here would end
        // a monthly series on the 31st at its first short month.
        if (!start)
            continue;
        // Starts only grow with n, so the first one past the window or past UNTIL ends the search.
        if (*start >= to || (rule->until && *start > *rule->until))
            break;
        Occurrence o = base;
        o.start = *start;
        o.end = start->addMSecs(length);
        // Repetitions that are over before the window begins are skipped, not a reason to stop,
        // because later ones may still fall inside. A series started years ago passes through here
        // many times first.
        if (o.end <= from)
            continue;
        // A cancelled repetition stays in the answer with its status replaced, so the client can
        // still show it as cancelled. In the seeded "Team meeting" series, n = 2 falls on 17 March
        // 2025 09:00 UTC on a Paris server and matches its override.
        if (cancelled.contains(instantText(o.start)))
            o.status = QStringLiteral("CANCELLED");
        found.append(o);
    }
    return found;
}

// Guards the routes that change an event: ownership is found through the event's calendar, and an
// event of another user gets the same 404 as one that does not exist. The row holds only the id;
// callers rely on the throw, not on the result.
QVariantMap ownedEvent(Database &db, const QString &eventId, const QString &userId)
{
    const std::optional<QVariantMap> row
        = db.one(QStringLiteral("SELECT e.id FROM calendar_events e JOIN calendars c ON c.id = e.calendar_id "
                                "WHERE e.id = ? AND c.user_id = ?"),
                 {eventId, userId});
    if (!row)
        throw HttpError::notFound(QStringLiteral("Unknown event"));
    return *row;
}

// Expects a row with id, name, is_default and color. A calendar without a color gets an explicit
// JSON null, unlike the optional fields of an occurrence, which are left out.
QJsonObject calendarJson(const QVariantMap &row)
{
    const QVariant color = row.value(QStringLiteral("color"));
    return QJsonObject{{QStringLiteral("id"), row.value(QStringLiteral("id")).toString()},
                       {QStringLiteral("name"), row.value(QStringLiteral("name")).toString()},
                       {QStringLiteral("isDefault"), row.value(QStringLiteral("is_default")).toInt() == 1},
                       {QStringLiteral("color"),
                        color.isNull() ? QJsonValue() : QJsonValue(color.toString())}};
}

// One event to seed. The lists below fill it by position, so the order of these fields matters:
// moving one means changing every entry.
struct SeedEvent {
    // Index into the ids that seedCalendars() collects: 0 is "Personal", 1 is "Work".
    int calendar; // 0 or 1
    QString title;
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    QString status;
    QString location;
    QString rule;
    // Starts of the cancelled repetitions; each becomes one override row and must equal a start
    // that the rule produces.
    QList<QDateTime> cancelled;
};

// Month and day count from 1, as in QDate.
QDateTime utc(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// Fixed events in March 2025 (Paris is UTC+1 until the 30th) that tests rely on, and a week
// of events around the server's today so the demo opens on something to see.
QList<SeedEvent> seedEvents(const QDateTime &now)
{
    // The times are UTC. "Company offsite" runs from 11 March 23:00 to 12 March 23:00, which is
    // the whole of 12 March in Paris, and "Release night" runs from 22:00 to 01:00 there, across
    // midnight. The status of "Design sync" is in lower case and is stored and returned that way.
    QList<SeedEvent> events{
        {1,
         QStringLiteral("Team meeting"),
         utc(2025, 3, 3, 9, 0),
         utc(2025, 3, 3, 9, 30),
         false,
         QStringLiteral("CONFIRMED"),
         QStringLiteral("Room 4"),
         QStringLiteral("FREQ=WEEKLY"),
         {utc(2025, 3, 17, 9, 0)}},
        {1,
         QStringLiteral("Company offsite"),
         utc(2025, 3, 11, 23, 0),
         utc(2025, 3, 12, 23, 0),
         true,
         QStringLiteral("CONFIRMED"),
         {},
         {},
         {}},
        {1,
         QStringLiteral("Budget review"),
         utc(2025, 3, 13, 13, 30),
         utc(2025, 3, 13, 14, 30),
         false,
         QStringLiteral("TENTATIVE"),
         {},
         {},
         {}},
        {1,
         QStringLiteral("Breakfast"),
         utc(2025, 3, 20, 7, 5),
         utc(2025, 3, 20, 7, 45),
         false,
         QStringLiteral("CONFIRMED"),
         {},
         {},
         {}},
        {1,
         QStringLiteral("Design sync"),
         utc(2025, 3, 20, 10, 0),
         utc(2025, 3, 20, 11, 0),
         false,
         QStringLiteral("tentative"),
         {},
         {},
         {}},
        {1,
         QStringLiteral("Call with Camille"),
         utc(2025, 3, 20, 13, 30),
         utc(2025, 3, 20, 14, 0),
         false,
         QStringLiteral("CONFIRMED"),
         {},
         {},
         {}},
        {1,
         QStringLiteral("Release night"),
         utc(2025, 3, 21, 21, 0),
         utc(2025, 3, 22, 0, 0),
         false,
         QStringLiteral("CONFIRMED"),
         {},
         {},
         {}},
        {0,
         QStringLiteral("Dentist"),
         utc(2025, 3, 18, 16, 0),
         utc(2025, 3, 18, 16, 45),
         false,
         {},
         QStringLiteral("12, rue des Lilas; Lyon"),
         {},
         {}},
    };
    const QDate today = now.toLocalTime().date();
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday: on a Wednesday this goes back 2 days, on
    // a Sunday 6, and on a Monday it stays put.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // Builds a local wall-clock time on a day of this week, 0 being Monday, and converts it to UTC
    // like the fixed events.
    const auto at = [&](int dayOffset, int h, int m) {
        return QDateTime(monday.addDays(dayOffset), QTime(h, m), Qt::LocalTime).toUTC();
    };
    // Tuesday is crowded on purpose of layout: "Workshop" (9:00 to 12:00) overlaps both
    // "Interview" and "Sync", while "Quick chat" starts at 12:30, just as "Sync" ends. "Training
    // day" covers Wednesday from local midnight to local midnight.
    events += {
        {1,
         QStringLiteral("Workshop"),
         at(1, 9, 0),
         at(1, 12, 0),
         false,
         QStringLiteral("CONFIRMED"),
         QStringLiteral("Room 2"),
         {},
         {}},
        {1,
         QStringLiteral("Interview"),
         at(1, 10, 0),
         at(1, 11, 0),
         false,
         QStringLiteral("CONFIRMED"),
         {},
         {},
         {}},
        {1, QStringLiteral("Sync"), at(1, 11, 30), at(1, 12, 30), false, QStringLiteral("TENTATIVE"), {}, {}, {}},
        {1,
         QStringLiteral("Quick chat"),
         at(1, 12, 30),
         at(1, 13, 0),
         false,
         QStringLiteral("CONFIRMED"),
         {},
         {},
         {}},
        {1,
         QStringLiteral("Training day"),
         at(2, 0, 0),
         at(3, 0, 0),
         true,
         QStringLiteral("CONFIRMED"),
         {},
         {},
         {}},
        {1,
         QStringLiteral("Project review"),
         at(3, 14, 30),
         at(3, 15, 30),
         false,
         QStringLiteral("TENTATIVE"),
         {},
         {},
         {}},
        {0, QStringLiteral("Early call"), at(4, 8, 5), at(4, 8, 35), false, {}, {}, {}, {}},
    };
    return events;
}

// Gives every user two calendars, then adds events for the demo user alone and only under the
// "demo" seed. The users must already be in their table, because the calendars are created from
// what is read there.
void seedCalendars(LocalSuiteServer &server, const QString &seed)
{
    Database &db = server.db();
    const auto users = db.all(QStringLiteral("SELECT id, email FROM users ORDER BY id"));
    for (const QVariantMap &user : users) {
        const QString userId = user.value(QStringLiteral("id")).toString();
        // Two calendars, the default one second.
        const QStringList names{QStringLiteral("Personal"), QStringLiteral("Work")};
        // Filled in the order of the names, so that SeedEvent::calendar can index it.
        QStringList ids;
        for (int i = 0; i < names.size(); ++i) {
            // The same number makes the id and the position, so calendars are listed in the order
            // they were created.
            const qint64 number = db.nextValue(QStringLiteral("calendars"));
            ids << QStringLiteral("cal-%1").arg(number);
            db.exec(QStringLiteral("INSERT INTO calendars (id, user_id, name, is_default, color, position) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    {ids.last(), userId, names.at(i), i == 1 ? 1 : 0,
                     i == 1 ? QStringLiteral("#2563EB") : QVariant(), number});
        }
        // Comes after the calendars are inserted: the other users and seeds still get their two
        // calendars, just without events.
        if (seed != QLatin1String("demo")
            || user.value(QStringLiteral("email")).toString() != QLatin1String("demo@example.test"))
            continue;
        for (const SeedEvent &e : seedEvents(server.now())) {
            const QString id = QStringLiteral("evt-%1").arg(db.nextValue(QStringLiteral("calendar_events")));
            db.exec(QStringLiteral("INSERT INTO calendar_events (id, calendar_id, title, start_at, end_at, "
                                   "all_day, source_service, source_ref, description, location, status, "
                                   "recurrence_rule) VALUES (?, ?, ?, ?, ?, ?, NULL, NULL, '', ?, ?, ?)"),
                    {id, ids.at(e.calendar), e.title, instantText(e.start), instantText(e.end),
                     e.allDay ? 1 : 0, e.location, e.status, e.rule});
            // Written with instantText(), the same form expand() compares against.
            for (const QDateTime &start : e.cancelled)
                db.exec(QStringLiteral("INSERT INTO calendar_overrides (event_id, original_start, status) "
                                       "VALUES (?, ?, 'CANCELLED')"),
                        {id, instantText(start)});
        }
    }
}

// Instants are stored as text and flags as 0 or 1. The columns after recurrence_rule are not set
// by the seed, so they must stay nullable.
void addTables(Database &db)
{
    db.addTable(QStringLiteral("calendars"),
                QStringLiteral("id TEXT PRIMARY KEY, user_id TEXT NOT NULL, name TEXT NOT NULL, "
                               "is_default INTEGER NOT NULL, color TEXT, position INTEGER NOT NULL"));
    db.addTable(QStringLiteral("calendar_events"),
                QStringLiteral("id TEXT PRIMARY KEY, calendar_id TEXT NOT NULL, title TEXT NOT NULL, "
                               "start_at TEXT NOT NULL, end_at TEXT NOT NULL, all_day INTEGER NOT NULL, "
                               "source_service TEXT, source_ref TEXT, description TEXT, location TEXT, "
                               "status TEXT, recurrence_rule TEXT, categories TEXT, visibility TEXT, "
                               "transparency TEXT, attendees TEXT, reminders TEXT"));
    // No foreign key links an override to its event, so whoever deletes an event must delete its
    // overrides too.
    db.addTable(QStringLiteral("calendar_overrides"),
                QStringLiteral("event_id TEXT NOT NULL, original_start TEXT NOT NULL, status TEXT NOT NULL"));
}

// Lists and creates the calendars of the calling user; both routes answer with the shape built by
// calendarJson().
void addCalendarListRoutes(LocalSuiteServer &server)
{
    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/calendar/calendars"),
                 [&server](Request &request) {
                     QJsonArray list;
                     const auto rows
                         = server.db().all(QStringLiteral("SELECT id, name, is_default, color FROM calendars "
                                                          "WHERE user_id = ? ORDER BY position"),
                                           {request.userId});
                     for (const QVariantMap &row : rows)
                         list.append(calendarJson(row));
                     return Response::data(list);
                 });

    // is_default is fixed at 0 in the insert, so a calendar created here does not take over from
    // the seeded default.
    server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/calendar/calendars"),
                 [&server](Request &request) {
                     const JsonBody body = request.json();
                     const QString name = body.nonBlankString(QStringLiteral("name"));
                     const std::optional<QString> color = body.optString(QStringLiteral("color"));
                     // Only upper-case digits pass: "#2563EB" is accepted, "#2563eb" is refused. A
                     // missing color is allowed and stored as NULL.
                     static const QRegularExpression hex(QStringLiteral("^#[0-9A-F]{6}$"));
                     if (color && !hex.match(*color).hasMatch())
                         throw HttpError::invalidBody(QStringLiteral("color must be #RRGGBB"));
                     Database &db = server.db();
                     const qint64 number = db.nextValue(QStringLiteral("calendars"));
                     const QString id = QStringLiteral("cal-%1").arg(number);
                     db.exec(QStringLiteral(
                                 "INSERT INTO calendars (id, user_id, name, is_default, color, position) "
                                 "VALUES (?, ?, ?, 0, ?, ?)"),
                             {id, request.userId, name, color ? QVariant(*color) : QVariant(), number});
                     // Reads the new row back so that the answer is built from stored values by
                     // the same function as the listing.
                     return Response::created(calendarJson(
                         *db.one(QStringLiteral(
                                     "SELECT id, name, is_default, color FROM calendars WHERE id = ?"),
                                 {id})));
                 });
}

// Answers with the occurrences of one calendar in a window, single events and expanded series
// merged into one list ordered by start.
void addOccurrenceRoute(LocalSuiteServer &server)
{
    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/calendar/events/occurrences"),
                 [&server](Request &request) {
                     const std::optional<QString> calendarId = request.query(QStringLiteral("calendarId"));
                     const std::optional<QString> fromText = request.query(QStringLiteral("from"));
                     const std::optional<QString> toText = request.query(QStringLiteral("to"));
                     if (!calendarId || !fromText || !toText)
                         throw HttpError::badRequest(QStringLiteral("invalid_query"),
                                                     QStringLiteral("calendarId, from and to are required"));
                     const QDateTime from = requireInstant(*fromText);
                     const QDateTime to = requireInstant(*toText);
                     Database &db = server.db();
                     // The event query below filters by calendar alone, so this check is what
                     // keeps a user out of other users' calendars.
                     if (!db.one(QStringLiteral("SELECT id FROM calendars WHERE id = ? AND user_id = ?"),
                                 {*calendarId, request.userId}))
                         throw HttpError::notFound(QStringLiteral("Unknown calendar"));
                     QList<Occurrence> all;
                     // Every event of the calendar is read whatever its date, since a series that
                     // started long before the window can still reach into it.
                     for (const QVariantMap &row :
                          db.all(QStringLiteral(
                                     "SELECT * FROM calendar_events WHERE calendar_id = ? ORDER BY id"),
                                 {*calendarId}))
                         all += expand(db, row, from, to);
                     // Needed because expand() orders only within one event. The stable sort keeps
                     // occurrences with equal starts in the order of the query, by event id.
                     std::stable_sort(all.begin(), all.end(), [](const Occurrence &a, const Occurrence &b) {
                         return a.start < b.start;
                     });
                     QJsonArray list;
                     for (const Occurrence &o : all)
                         list.append(toJson(o));
                     return Response::data(list);
                 });
}

// Creates, changes and deletes stored events. A series is handled as one row, so each change
// applies to all its repetitions.
void addEventRoutes(LocalSuiteServer &server)
{
    server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/calendar/events"), [&server](Request &request) {
        const JsonBody body = request.json();
        const QString calendarId = body.string(QStringLiteral("calendarId"));
        const QString title = body.string(QStringLiteral("title"));
        const QDateTime start = requireInstant(body.string(QStringLiteral("startAt")));
        const QDateTime end = requireInstant(body.string(QStringLiteral("endAt")));
        const bool allDay = body.boolean(QStringLiteral("allDay"));
        const QString sourceService = body.string(QStringLiteral("sourceService"));
        const std::optional<QString> sourceRef = body.optString(QStringLiteral("sourceRef"));
        Database &db = server.db();
        // Comes before the range and rule checks, so an unknown calendar answers 404 even when
        // those would fail as well.
        if (!db.one(QStringLiteral("SELECT id FROM calendars WHERE id = ? AND user_id = ?"),
                    {calendarId, request.userId}))
            throw HttpError::notFound(QStringLiteral("Unknown calendar"));
        // An event of zero length is refused too: endAt must be strictly later.
        if (end <= start)
            throw HttpError::badRequest(QStringLiteral("invalid_range"),
                                        QStringLiteral("endAt must follow startAt"));
        const std::optional<QString> rule = body.optString(QStringLiteral("recurrenceRule"));
        // Clients may send a bare frequency only: "FREQ=WEEKLY" passes, "FREQ=WEEKLY;COUNT=3" does
        // not, although parseRule() can read the longer form from a stored row.
        static const QRegularExpression freq(QStringLiteral("^FREQ=(DAILY|WEEKLY|MONTHLY|YEARLY)$"));
        if (rule && !freq.match(*rule).hasMatch())
            throw HttpError::invalidBody(QStringLiteral("recurrenceRule"));
        // Stores an optional array as compact JSON text in one column, and an absent one as NULL.
        const auto compact = [&body](const QString &key) {
            const std::optional<QJsonArray> list = body.optArray(key);
            return list ? QVariant(QString::fromUtf8(QJsonDocument(*list).toJson(QJsonDocument::Compact)))
                        : QVariant();
        };
        // Keeps an absent optional field as NULL, apart from one that was sent empty.
        const auto text = [&body](const QString &key) {
            const std::optional<QString> value = body.optString(key);
            return value ? QVariant(*value) : QVariant();
        };
        const QString id = QStringLiteral("evt-%1").arg(db.nextValue(QStringLiteral("calendar_events")));
        // The status is fixed: a new event starts out CONFIRMED, whatever the body says.
        db.exec(QStringLiteral(
                    "INSERT INTO calendar_events (id, calendar_id, title, start_at, end_at, all_day, "
                    "source_service, source_ref, description, location, status, recurrence_rule, "
                    "categories, visibility, transparency, attendees, reminders) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'CONFIRMED', ?, ?, ?, ?, ?, ?)"),
                {id, calendarId, title, instantText(start), instantText(end), allDay ? 1 : 0, sourceService,
                 sourceRef ? QVariant(*sourceRef) : QVariant(), text(QStringLiteral("description")),
                 text(QStringLiteral("location")), rule ? QVariant(*rule) : QVariant(),
                 text(QStringLiteral("categories")), text(QStringLiteral("visibility")),
                 text(QStringLiteral("transparency")), compact(QStringLiteral("attendees")),
                 compact(QStringLiteral("reminders"))});
        return Response::created(QJsonObject{{QStringLiteral("id"), id}});
    });

    // Writes title, start, end and allDay together; location, description, status and the other
    // columns keep their values.
    server.route(QStringLiteral("PATCH"), kEventPath, [&server](Request &request) {
        Database &db = server.db();
        const QString eventId = request.param(QStringLiteral("eventId"));
        // Called for its 404, before the body is read. The UPDATE selects by id alone and depends
        // on it.
        ownedEvent(db, eventId, request.userId);
        const JsonBody body = request.json();
        const QString title = body.string(QStringLiteral("title"));
        const QDateTime start = requireInstant(body.string(QStringLiteral("startAt")));
        const QDateTime end = requireInstant(body.string(QStringLiteral("endAt")));
        const bool allDay = body.boolean(QStringLiteral("allDay"));
        if (end <= start)
            throw HttpError::badRequest(QStringLiteral("invalid_range"),
                                        QStringLiteral("endAt must follow startAt"));
        // The series moves as a whole: its rule stays, its cancelled days no longer match.
        db.exec(QStringLiteral("UPDATE calendar_events SET title = ?, start_at = ?, end_at = ?, all_day = ? "
                               "WHERE id = ?"),
                {title, instantText(start), instantText(end), allDay ? 1 : 0, eventId});
        return Response::noContent();
    });

    server.route(QStringLiteral("DELETE"), kEventPath, [&server](Request &request) {
        Database &db = server.db();
        const QString eventId = request.param(QStringLiteral("eventId"));
        // The two deletes select by event id alone, so ownership has to be settled first.
        ownedEvent(db, eventId, request.userId);
        // Nothing in the schema removes these rows along with the event.
        db.exec(QStringLiteral("DELETE FROM calendar_overrides WHERE event_id = ?"), {eventId});
        db.exec(QStringLiteral("DELETE FROM calendar_events WHERE id = ?"), {eventId});
        return Response::noContent();
    });
}

} // namespace

// Sets up the calendar part of the server: tables first, since the seeder and the routes query
// them, then the seeder, then the routes. The stored lambdas hold a reference to the server, so it
// must outlive them.
void registerCalendarRoutes(LocalSuiteServer &server)
{
    addTables(server.db());
    // The "empty" seed leaves users without calendars; any other seed gives them the two
    // calendars, and "demo" adds the events.
    server.addSeeder([&server](const QString &seed) {
        if (seed != QLatin1String("empty"))
            seedCalendars(server, seed);
    });
    addCalendarListRoutes(server);
    // Before the {eventId} routes, so "occurrences" is never taken for an id.
    addOccurrenceRoute(server);
    addEventRoutes(server);
}

} // namespace localsuite
