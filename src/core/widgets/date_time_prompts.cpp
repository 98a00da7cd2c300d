#include "core/widgets/date_time_prompts.h"

#include "core/widgets/dialog_page.h"
#include "kit/dialogs/show_app_dialog.h"

#include <QCalendarWidget>
#include <QLayout>
#include <QTimeEdit>

QCoro::Task<std::optional<QDate>> promptDate(QWidget *context, DatePrompt prompt)
{
    kit::AppDialogBuilder buildDialog = [prompt](kit::AppDialogRoute &route) {
        QWidget *w = appDialogPage(prompt.pageKey, 320);
        auto *calendar = new QCalendarWidget(w);
        if (!prompt.calendarKey.isEmpty())
            calendar->setObjectName(prompt.calendarKey);
        calendar->setLocale(QLocale());
        calendar->setMinimumDate(prompt.first);
        calendar->setMaximumDate(prompt.last);
        calendar->setSelectedDate(prompt.initial);
        w->layout()->addWidget(calendar);
        addAppDialogPickerButtons(w, route, prompt.cancelText, prompt.okText, prompt.okKey,
                                  [calendar] { return QVariant(calendar->selectedDate()); });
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
        QWidget *w = appDialogPage(prompt.pageKey, 240);
        auto *edit = new QTimeEdit(prompt.initial, w);
        if (!prompt.editKey.isEmpty())
            edit->setObjectName(prompt.editKey);
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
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
