/*
 * Two coroutines that ask for a date or a time and give back an optional. Each builds its page in
 * a callback handed to kit::showAppDialog(), then waits for the dialog to end. What the page
 * passes to route.close() comes back as a QVariant, and an invalid one becomes std::nullopt.
 */
#include "core/widgets/date_time_prompts.h"

#include "core/widgets/dialog_page.h"
#include "kit/dialogs/show_app_dialog.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QLayout>
#include <QTimeEdit>

namespace {

// The time field starts on its hours whenever it takes the focus, so that "0930" typed into a
// fresh prompt reads 09:30: the field moves on to the minutes once the hours are full.
class HoursFirst : public QObject {
public:
    // Owned by the field it watches, so it needs no deleting, and edit_ stays valid while the
    // filter is in use.
    explicit HoursFirst(QTimeEdit *edit) : QObject(edit), edit_(edit) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            edit_->setCurrentSection(QDateTimeEdit::HourSection);
            edit_->setSelectedSection(QDateTimeEdit::HourSection);
        }
        // The event is not consumed: the field still does its own focus handling.
        return false;
    }

private:
    QTimeEdit *edit_;
};

} // namespace

QCoro::Task<std::optional<QDate>> promptDate(QWidget *context, DatePrompt prompt)
{
    // The callback keeps its own copy of the prompt, so it does not depend on when showAppDialog()
    // runs it.
    kit::AppDialogBuilder buildDialog = [prompt](kit::AppDialogRoute &route) {
        QWidget *w = appDialogPage(prompt.pageKey, 320, prompt.spacing);
        auto *calendar = new QCalendarWidget(w);
        if (!prompt.calendarKey.isEmpty())
            calendar->setObjectName(prompt.calendarKey);
        if (prompt.firstDayOfWeek)
            calendar->setFirstDayOfWeek(*prompt.firstDayOfWeek);
        // The range goes in before the selected day: QCalendarWidget keeps its selection within
        // the range, so an initial day outside it ends up at the nearer limit.
        calendar->setDateRange(prompt.first, prompt.last);
        calendar->setSelectedDate(prompt.initial);
        w->layout()->addWidget(calendar);
        // The day is read when OK is pressed, so it is the one selected then, not the initial one.
        addAppDialogPickerButtons(w, route, prompt.cancelText, prompt.okText, prompt.okKey,
                                  [calendar] { return QVariant(calendar->selectedDate()); });
        // The calendar takes Return (and a double click) itself, as the day's activation.
        QObject::connect(calendar, &QCalendarWidget::activated, &route,
                         [&route](QDate day) { route.close(QVariant(day)); });
        return w;
    };
    const QVariant picked = co_await kit::showAppDialog(context, std::move(buildDialog));
    if (!picked.isValid())
        co_return std::nullopt;
    co_return picked.toDate();
}

QCoro::Task<std::optional<QTime>> promptTime(QWidget *context, TimePrompt prompt)
{
    kit::AppDialogBuilder buildDialog = [prompt](kit::AppDialogRoute &route) {
        QWidget *w = appDialogPage(prompt.pageKey, 240, prompt.spacing);
        auto *edit = new QTimeEdit(prompt.initial, w);
        if (!prompt.editKey.isEmpty())
            edit->setObjectName(prompt.editKey);
        // HH is the 24-hour clock with a leading zero, whatever the locale prefers: five past nine
        // in the evening shows as 21:05.
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        new HoursFirst(edit);
        w->layout()->addWidget(edit);
        addAppDialogPickerButtons(w, route, prompt.cancelText, prompt.okText, prompt.okKey,
                                  [edit] { return QVariant(edit->time()); });
        return w;
    };
    const QVariant picked = co_await kit::showAppDialog(context, std::move(buildDialog));
    if (!picked.isValid())
        co_return std::nullopt;
    co_return picked.toTime();
}
