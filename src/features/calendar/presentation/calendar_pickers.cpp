/*
 * Opens the shared date and time prompts with the calendar's own widget keys and translated
 * buttons. Both functions only fill in the options and hand back the prompt's task, so the caller
 * awaits the prompt itself.
 */
#include "features/calendar/presentation/calendar_pickers.h"

#include "core/widgets/date_time_prompts.h"
#include "core/widgets/dialog_page.h"

// The prompt gets first and last as its bounds and current as the day it starts on. Weeks begin on
// Monday whatever the language.
QCoro::Task<std::optional<QDate>> pickCalendarDay(QWidget *context, QDate current, QDate first, QDate last)
{
    const AppL10n texts = viewTexts(context);
    return promptDate(context, {.pageKey = QStringLiteral("calendarDayPicker"),
                                .okKey = QStringLiteral("calendarDayPickerOk"),
                                .calendarKey = QStringLiteral("calendarDayPickerCalendar"),
                                .first = first,
                                .initial = current,
                                .last = last,
                                .cancelText = texts.actionCancel(),
                                .okText = texts.actionOk(),
                                .firstDayOfWeek = Qt::Monday,
                                .spacing = 8});
}

// Differs from the day picker in having no bounds: any time of day can be passed as the start.
QCoro::Task<std::optional<QTime>> pickCalendarTime(QWidget *context, QTime current)
{
    const AppL10n texts = viewTexts(context);
    return promptTime(context, {.pageKey = QStringLiteral("calendarTimePicker"),
                                .okKey = QStringLiteral("calendarTimePickerOk"),
                                .editKey = QStringLiteral("calendarTimePickerTime"),
                                .initial = current,
                                .cancelText = texts.actionCancel(),
                                .okText = texts.actionOk(),
                                .spacing = 8});
}
