// The calendar screen's holder: calendars, which are shown, the loaded month and the choices
// of the views. The ribbon, side pane, grids and dialogs all act through one of these.
#pragma once

#include "features/calendar/application/calendar_state.h"
#include "features/calendar/data/calendar_repository.h"
#include "kit/cubit.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

// A refusal of the holder itself (no calendar to create the event in).
class CalendarStateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether a load reads the list of calendars: only while none is known (the first load), or
// again beside the period's occurrences (a retry, a revisit: calendars made elsewhere meanwhile).
enum class CalendarListRead { whenNoneKnown, again };

class CalendarCubit : public kit::Cubit<CalendarState> {
public:
    static inline const char *kNoCalendarMessage = "Aucun calendrier : creation impossible.";

    explicit CalendarCubit(std::shared_ptr<CalendarRepository> calendarRepository);

    const CalendarLoaded *loaded() const { return std::get_if<CalendarLoaded>(&state()); }
    const QList<CalendarRef> &calendars() const { return calendars_; }
    CalendarView view() const { return view_; }
    const std::optional<QString> &statusFilter() const { return statusFilter_; }
    // The anchor of the newest load when it failed (absent otherwise): a retry loads it again.
    std::optional<QDateTime> failedAnchor() const { return failedAnchor_; }

    // Loads the month of `anchor` (now when absent). Failures become CalendarError; only the
    // newest of overlapping loads shows its result. With CalendarListRead::again the calendars
    // are read together with the occurrences of those shown: a new one joins the pane (shown
    // only when it was made here), one gone elsewhere leaves it and the shown ones.
    QCoro::Task<> load(std::optional<QDateTime> anchor = std::nullopt,
                       CalendarListRead listRead = CalendarListRead::whenNoneKnown);

    // These throw what the repository throws; the holder is left as it was. Once the calendar
    // is created, addCalendar no longer throws: a failing reload ends in CalendarError.
    QCoro::Task<> addCalendar(QString name, QString color);
    // `event.calendarId` is ignored: events go into the default calendar.
    QCoro::Task<> createEvent(NewCalendarEvent event);
    QCoro::Task<> updateEvent(QString eventId, QString title, QDateTime startAt, QDateTime endAt, bool allDay);
    QCoro::Task<> deleteEvent(QString eventId);

    QCoro::Task<> toggleCalendar(QString id);
    QCoro::Task<> showAllCalendars();

    // Selects a day of the loaded grid (its time of day ignored).
    void selectDay(const QDateTime &day);
    void setView(CalendarView view);
    void setStatusFilter(std::optional<QString> filter);
    // Both act on a loaded state, and also while a reload started from one runs, counting
    // from what that reload asks for; before the first month is shown they do nothing.
    QCoro::Task<> shiftMonth(int months);
    QCoro::Task<> shiftSelectedDay(int days);

private:
    void rememberCalendars(const QList<CalendarRef> &calendars);
    // The month's occurrences of the shown calendars, with the list of calendars read beside
    // them when `listRequest` is given.
    QCoro::Task<QList<CalendarOccurrence>> readPeriod(
        QDateTime month, std::optional<QCoro::Task<QList<CalendarRef>>> listRequest);
    CalendarLoaded loadedState(const QDateTime &month, const QDateTime &anchor, CalendarDayIndex byDay) const;
    std::optional<QDateTime> selectedAnchor() const;
    std::optional<QDateTime> monthAnchor() const;

    std::shared_ptr<CalendarRepository> repository_;
    QList<CalendarRef> calendars_;
    std::optional<QString> defaultCalendarId_;
    std::optional<QStringList> visibleCalendarIds_;
    CalendarView view_ = CalendarView::month;
    std::optional<QString> statusFilter_;
    quint64 generation_ = 0;
    // The month the newest load asks for, once a month has been shown: moves made while it
    // runs count from there, so quick presses add up instead of being lost.
    std::optional<QDateTime> requestedMonth_;
    std::optional<QDateTime> requestedDay_;
    std::optional<QDateTime> failedAnchor_;
};
