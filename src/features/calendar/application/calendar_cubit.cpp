/*
 * Holds the calendar screen's state and refreshes it from the repository, passing through loading
 * to either a loaded month or an error. Month moves, visibility changes and event edits converge
 * on load(), which has readPeriod() gather the occurrences and then emits a new snapshot. The
 * calendar list, shown ids, view and filter live in members outside the state, so they outlast the
 * loading and error states. Coroutines may resume after the holder is gone or after a newer load
 * began: a QPointer is tested before members are touched again, and a generation number before a
 * load's result is emitted.
 */
#include "features/calendar/application/calendar_cubit.h"

#include "kit/clock.h"

#include <QPointer>
#include <QSet>

#include <vector>

CalendarCubit::CalendarCubit(std::shared_ptr<CalendarRepository> calendarRepository)
    : kit::Cubit<CalendarState>(CalendarLoading{}), repository_(std::move(calendarRepository))
{}

// The first calendar flagged as default wins; without a flag the first in the list stands in, and
// an empty list leaves no default, which createEvent() refuses.
void CalendarCubit::rememberCalendars(const QList<CalendarRef> &calendars)
{
    calendars_ = calendars;
    defaultCalendarId_.reset();
    for (const CalendarRef &calendar : calendars_) {
        if (calendar.isDefault) {
            defaultCalendarId_ = calendar.id;
            break;
        }
    }
    if (!defaultCalendarId_ && !calendars_.isEmpty())
        defaultCalendarId_ = calendars_.first().id;
}

CalendarLoaded CalendarCubit::loadedState(const QDateTime &month, const QDateTime &anchor,
                                          CalendarDayIndex byDay) const
{
    CalendarLoaded loaded;
    loaded.month = month;
    loaded.selectedDay = localMidnight(anchor.date());
    loaded.byDay = std::move(byDay);
    loaded.calendars = calendars_;
    loaded.defaultCalendarId = defaultCalendarId_;
    loaded.visibleCalendarIds = visibleCalendarIds_.value_or(QStringList());
    loaded.view = view_;
    loaded.statusFilter = statusFilter_;
    return loaded;
}

// Absent unless a month is loaded, and load() then falls back to the current time. Callers must
// read it before emitting another state, since it looks only at the present one.
std::optional<QDateTime> CalendarCubit::selectedAnchor() const
{
    if (const CalendarLoaded *current = loaded())
        return current->selectedDay;
    return std::nullopt;
}

std::optional<QDateTime> CalendarCubit::monthAnchor() const
{
    if (const CalendarLoaded *current = loaded())
        return current->month;
    return std::nullopt;
}

QCoro::Task<> CalendarCubit::load(std::optional<QDateTime> anchorArgument, CalendarListRead listRead)
{
    // Each load numbers itself; a slower, older one must not show its month after a newer
    // one (two quick "next month" presses would otherwise end on whichever answered last).
    const quint64 generation = ++generation_;
    // Converted before the date is taken, because the local day decides the month: 31 March 23:30
    // UTC is already 1 April at UTC+2, so April is loaded.
    const QDateTime anchor = anchorArgument.value_or(kit::Clock::current()->now()).toLocalTime();
    const QDateTime month = localMidnight(QDate(anchor.date().year(), anchor.date().month(), 1));
    QPointer<CalendarCubit> self(this);
    failedAnchor_.reset();
    // Has to run before CalendarLoading is emitted, after which loaded() is null. On a very first
    // load neither condition holds, so the shift methods find nothing to count from and stay idle.
    if (loaded() || requestedMonth_) {
        requestedMonth_ = month;
        requestedDay_ = localMidnight(anchor.date());
    }
    emitState(CalendarLoading{});
    try {
        std::optional<QCoro::Task<QList<CalendarRef>>> listRequest;
        if (calendars_.isEmpty()) {
            // The first list decides which calendar is shown: the occurrences wait for it.
            const QList<CalendarRef> calendars = co_await repository_->loadCalendars();
            if (!self)
                co_return;
            rememberCalendars(calendars);
            // An absent value means nothing was chosen yet, and the default calendar is shown; an
            // empty list means every calendar was hidden, and that choice is kept.
            if (!visibleCalendarIds_) {
                visibleCalendarIds_ = QStringList();
                if (defaultCalendarId_)
                    visibleCalendarIds_->append(*defaultCalendarId_);
            }
        } else if (listRead == CalendarListRead::again) {
            // Started here without awaiting, so the list is read alongside the occurrences rather
            // than before them.
            listRequest = repository_->loadCalendars();
        }
        const QList<CalendarOccurrence> all = co_await readPeriod(month, std::move(listRequest));
        if (!self || generation != generation_)
            co_return;
        requestedMonth_ = month;
        requestedDay_ = localMidnight(anchor.date());
        emitState(loadedState(month, anchor, indexByDay(all)));
    } catch (...) {
        // A failure of an overtaken load is dropped silently, as its result would be. For the
        // newest one the requested month and day are cleared, so only failedAnchor_ remembers
        // where to retry.
        if (self && generation == generation_) {
            requestedMonth_.reset();
            requestedDay_.reset();
            failedAnchor_ = anchor;
            emitState(CalendarError{});
        }
    }
}

QCoro::Task<QList<CalendarOccurrence>> CalendarCubit::readPeriod(
    QDateTime month, std::optional<QCoro::Task<QList<CalendarRef>>> listRequest)
{
    QPointer<CalendarCubit> self(this);
    // A copy, because the shown ids may change during the awaits below; requests[i] must keep
    // matching visible[i].
    const QStringList visible = visibleCalendarIds_.value_or(QStringList());
    const auto [from, to] = monthGridRange(month);
    std::vector<QCoro::Task<QList<CalendarOccurrence>>> requests;
    for (const QString &id : visible)
        requests.push_back(repository_->loadOccurrences(id, from, to));
    // Every request is under way already; wait for each in turn and keep the first failure.
    std::exception_ptr failure;
    // Without a list read, each requested calendar counts as existing. With one, the ids it
    // returns replace these: if A and B were requested and the list holds A and C, B's occurrences
    // or failure are ignored and C is not shown.
    QSet<QString> known(visible.cbegin(), visible.cend());
    if (listRequest) {
        try {
            const QList<CalendarRef> calendars = co_await std::move(*listRequest);
            if (!self)
                co_return {};
            rememberCalendars(calendars);
            known.clear();
            for (const CalendarRef &calendar : calendars)
                known.insert(calendar.id);
            // A calendar deleted elsewhere is no longer shown.
            QStringList stillThere;
            // Filters the current member, not the copy taken at the start, so a calendar toggled
            // while the list was being read keeps its new setting.
            for (const QString &id : visibleCalendarIds_.value_or(QStringList()))
                if (known.contains(id))
                    stillThere.append(id);
            visibleCalendarIds_ = stillThere;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    QList<CalendarOccurrence> all;
    for (qsizetype i = 0; i < qsizetype(requests.size()); ++i) {
        try {
            QList<CalendarOccurrence> occurrences = co_await std::move(requests[size_t(i)]);
            if (known.contains(visible.at(i)))
                all += occurrences;
        } catch (...) {
            // A calendar that is gone has nothing to show: its failure is not the period's.
            if (!failure && known.contains(visible.at(i)))
                failure = std::current_exception();
        }
        if (!self)
            co_return {};
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return all;
}

QCoro::Task<> CalendarCubit::addCalendar(QString name, QString color)
{
    QPointer<CalendarCubit> self(this);
    // Own reference to the repository: the list is read after the first await without testing the
    // holder, which may be gone by then.
    const std::shared_ptr<CalendarRepository> repository = repository_;
    const CalendarRef created = co_await repository->createCalendar(name, color);
    // The calendar exists once the POST succeeded: a failing list read after it is a failed
    // load (the screen's error view and its retry), never a failed creation the user would
    // retry into a second calendar.
    QList<CalendarRef> calendars;
    try {
        calendars = co_await repository->loadCalendars();
    } catch (...) {
        if (self) {
            // The retry reads the calendars again and shows this one among them.
            QStringList visible = visibleCalendarIds_.value_or(QStringList());
            if (!visible.contains(created.id))
                visible.append(created.id);
            visibleCalendarIds_ = visible;
            // Makes any load still running out of date, so it cannot replace the error emitted
            // below.
            ++generation_;
            failedAnchor_ = selectedAnchor();
            requestedMonth_.reset();
            requestedDay_.reset();
            emitState(CalendarError{});
        }
        co_return;
    }
    if (!self)
        co_return;
    // Read after both awaits, so visibility changes made meanwhile are kept and the new id is
    // added to them.
    const QStringList before = visibleCalendarIds_.value_or(QStringList());
    rememberCalendars(calendars);
    QStringList visible = before;
    if (!visible.contains(created.id))
        visible.append(created.id);
    visibleCalendarIds_ = visible;
    co_await load(selectedAnchor());
}

QCoro::Task<> CalendarCubit::createEvent(NewCalendarEvent event)
{
    if (!defaultCalendarId_)
        throw CalendarStateError(kNoCalendarMessage);
    QPointer<CalendarCubit> self(this);
    // Taken before the await: the reload returns to the month shown when the call began. If the
    // repository throws, the reload is skipped and the state stays as it was.
    const std::optional<QDateTime> anchor = monthAnchor();
    event.calendarId = *defaultCalendarId_;
    event.sourceRef.reset();
    co_await repository_->createEvent(std::move(event));
    if (self)
        co_await load(anchor);
}

QCoro::Task<> CalendarCubit::updateEvent(QString eventId, QString title, QDateTime startAt, QDateTime endAt,
                                         bool allDay)
{
    QPointer<CalendarCubit> self(this);
    const std::optional<QDateTime> anchor = monthAnchor();
    co_await repository_->updateEvent(eventId, title, startAt, endAt, allDay);
    if (self)
        co_await load(anchor);
}

QCoro::Task<> CalendarCubit::deleteEvent(QString eventId)
{
    QPointer<CalendarCubit> self(this);
    const std::optional<QDateTime> anchor = monthAnchor();
    co_await repository_->deleteEvent(eventId);
    if (self)
        co_await load(anchor);
}

QCoro::Task<> CalendarCubit::toggleCalendar(QString id)
{
    // Showing a calendar again puts it last: from A, B, toggling A twice gives B, A. Occurrences
    // are gathered in that order.
    QStringList visible = visibleCalendarIds_.value_or(QStringList());
    if (visible.contains(id))
        visible.removeAll(id);
    else
        visible.append(id);
    visibleCalendarIds_ = visible;
    co_await load(selectedAnchor());
}

QCoro::Task<> CalendarCubit::showAllCalendars()
{
    QStringList visible;
    for (const CalendarRef &calendar : calendars_)
        visible.append(calendar.id);
    visibleCalendarIds_ = visible;
    co_await load(selectedAnchor());
}

void CalendarCubit::selectDay(const QDateTime &day)
{
    if (const CalendarLoaded *current = loaded())
        emitState(current->copyWith(localMidnight(day.date())));
}

void CalendarCubit::setView(CalendarView view)
{
    // Stored even when no month is loaded, so that the next loadedState() carries it.
    view_ = view;
    if (const CalendarLoaded *current = loaded())
        emitState(current->copyWith(std::nullopt, view));
}

void CalendarCubit::setStatusFilter(std::optional<QString> filter)
{
    statusFilter_ = filter;
    if (const CalendarLoaded *current = loaded())
        emitState(current->copyWith(std::nullopt, std::nullopt, filter));
}

QCoro::Task<> CalendarCubit::shiftMonth(int months)
{
    const CalendarLoaded *current = loaded();
    // While a reload runs, the month it asks for is the base: from March, two quick steps forward
    // request April, then May. The base is the first of a month, so adding months never has to
    // shorten the day.
    const std::optional<QDateTime> from = current ? std::optional(current->month) : requestedMonth_;
    if (!from)
        co_return;
    co_await load(localMidnight(from->date().addMonths(months)));
}

QCoro::Task<> CalendarCubit::shiftSelectedDay(int days)
{
    const CalendarLoaded *current = loaded();
    if (!current) {
        if (requestedDay_)
            co_await load(localMidnight(requestedDay_->date().addDays(days)));
        co_return;
    }
    // Calendar days, not 24-hour steps: across a clock change the day stays at midnight.
    const QDateTime next = localMidnight(current->selectedDay.date().addDays(days));
    const auto [from, to] = monthGridRange(current->month);
    // The range excludes its end. A day of a neighbouring month that lies within the grid is just
    // selected, without a request and without changing the month; beyond the grid, load() moves to
    // that day's own month.
    if (next >= from && next < to) {
        emitState(current->copyWith(next));
        co_return;
    }
    co_await load(next);
}
