#include "features/calendar/presentation/calendar_pickers.h"

#include "core/widgets/dialog_page.h"
#include "kit/dialogs/show_app_dialog.h"

#include <QCalendarWidget>
#include <QLayout>
#include <QTimeEdit>

QCoro::Task<std::optional<QDate>> pickCalendarDay(QWidget *context, QDate current, QDate first, QDate last)
{
    const AppL10n texts = viewTexts(context);
    kit::AppDialogBuilder buildDialog2 = [=](kit::AppDialogRoute &route) {
        QWidget *page = appDialogPage(QStringLiteral("calendarDayPicker"), 320, 8);
        auto *calendar = new QCalendarWidget(page);
        calendar->setObjectName(QStringLiteral("calendarDayPickerCalendar"));
        calendar->setFirstDayOfWeek(Qt::Monday);
        calendar->setDateRange(first, last);
        calendar->setSelectedDate(current);
        page->layout()->addWidget(calendar);
        addAppDialogPickerButtons(page, route, texts.actionCancel(), texts.actionOk(),
                                  QStringLiteral("calendarDayPickerOk"),
                                  [calendar] { return QVariant(calendar->selectedDate()); });
        return page;
    };
    const QVariant picked = co_await kit::showAppDialog(context, buildDialog2);
    if (!picked.isValid())
        co_return std::nullopt;
    co_return picked.toDate();
}

QCoro::Task<std::optional<QTime>> pickCalendarTime(QWidget *context, QTime current)
{
    const AppL10n texts = viewTexts(context);
    kit::AppDialogBuilder buildDialog = [=](kit::AppDialogRoute &route) {
        QWidget *page = appDialogPage(QStringLiteral("calendarTimePicker"), 240, 8);
        auto *edit = new QTimeEdit(current, page);
        edit->setObjectName(QStringLiteral("calendarTimePickerTime"));
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        page->layout()->addWidget(edit);
        addAppDialogPickerButtons(page, route, texts.actionCancel(), texts.actionOk(),
                                  QStringLiteral("calendarTimePickerOk"),
                                  [edit] { return QVariant(edit->time()); });
        edit->setFocus();
        return page;
    };
    const QVariant picked = co_await kit::showAppDialog(context, buildDialog);
    if (!picked.isValid())
        co_return std::nullopt;
    co_return picked.toTime();
}
