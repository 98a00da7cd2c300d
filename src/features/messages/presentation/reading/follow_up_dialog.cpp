/*
 * Asks the user for a moment, either as a preset or as a day followed by an hour. Each dialog is
 * built by a lambda handed to kit::showAppDialog, and its answer comes back as a QVariant that is
 * invalid when the dialog was dismissed. In the preset dialog each button closes the route with a
 * string id, which is then mapped to a result; followUpMoment() does the date arithmetic. The
 * custom choice returns without a date, and pickReadingMoment() is the separate path that asks for
 * one.
 */
#include "features/messages/presentation/reading/follow_up_dialog.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/theme_roles.h"
#include "features/messages/presentation/list/list_dialogs.h"
#include "features/messages/presentation/reading/reading_format.h"
#include "features/messages/presentation/reading/reading_texts.h"
#include "kit/clock.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/icons.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

QDateTime followUpMoment(FollowUpPreset preset, const QDateTime &now)
{
    // The day and weekday are read in local time: a UTC value late on Sunday may already be Monday
    // for the user.
    const QDateTime local = now.toLocalTime();
    const QDateTime morning(local.date(), QTime(8, 0), Qt::LocalTime);
    const QDateTime evening(local.date(), QTime(17, 0), Qt::LocalTime);
    const int weekday = local.date().dayOfWeek(); // Monday 1 … Sunday 7
    switch (preset) {
    case FollowUpPreset::today:
        return evening;
    case FollowUpPreset::tomorrow:
        return morning.addSecs(kSecondsPerDay);
    case FollowUpPreset::thisWeek:
        // The target is Friday at 17:00: on a Wednesday (3) that is 5 - 3 = 2 days on. From Friday
        // to Sunday it is the same day's evening.
        return weekday < 5 ? evening.addSecs((5 - weekday) * kSecondsPerDay) : evening;
    case FollowUpPreset::nextWeek:
        // The target is the Monday after: 8 - 1 = 7 days on from a Monday, 8 - 7 = 1 day on from a
        // Sunday.
        return morning.addSecs((8 - weekday) * kSecondsPerDay);
    }
    // Reached only with a value outside the enumerators, so that every path returns a moment.
    return evening;
}

QCoro::Task<std::optional<FollowUpResult>> showFollowUpDialog(QWidget *context, bool hasFollowUp)
{
    const AppL10n texts = readingTexts(context);
    // Captured by value, so the builder does not lean on this function's locals once it has been
    // moved into the dialog call.
    kit::AppDialogBuilder builder = [texts, hasFollowUp](kit::AppDialogRoute &route) {
        QWidget *page = appDialogPage(QStringLiteral("followUpDialog"), 300, 8);
        page->layout()->addWidget(appDialogTitle(texts.readingFollowUpSet(), page));
        const QColor ink = page->palette().color(QPalette::PlaceholderText);
        const QColor danger = ThemeRoles::of(page->palette()).error;
        struct Option {
            const char *key;
            QString title;
            const char *glyph;
            QString id;
        };
        QList<Option> options{
            {"followUpToday", texts.followUpToday(), "today", QStringLiteral("today")},
            {"followUpTomorrow", texts.readingTomorrow(), "wb_sunny", QStringLiteral("tomorrow")},
            {"followUpThisWeek", texts.readingThisWeek(), "date_range", QStringLiteral("thisWeek")},
            {"followUpNextWeek", texts.snoozeNextWeek(), "next_week", QStringLiteral("nextWeek")},
            {"followUpCustom", texts.snoozeCustom(), "calendar_month", QStringLiteral("custom")},
        };
        // Appended after the fixed choices, so removal comes last and the others keep their
        // places.
        if (hasFollowUp)
            options.append(
                {"followUpClear", texts.readingFollowUpRemove(), "outlined_flag", QStringLiteral("clear")});
        for (const Option &option : options) {
            const bool clear = option.id == u"clear";
            auto *button = new QPushButton(page);
            button->setObjectName(QString::fromLatin1(option.key));
            button->setText(option.title);
            button->setProperty("variant", QStringLiteral("text"));
            button->setIcon(kit::Icons::icon(QString::fromLatin1(option.glyph), clear ? danger : ink, 20));
            button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 8px;"));
            // The id is copied into the handler because `option` lives only as long as the loop.
            // The route is the connection's context, so the handler goes when the route does.
            QObject::connect(button, &QPushButton::clicked, &route,
                             [&route, id = option.id] { route.close(id); });
            page->layout()->addWidget(button);
        }
        return page;
    };
    const QVariant picked = co_await kit::showAppDialog(context, std::move(builder));
    if (!picked.isValid())
        co_return std::nullopt;
    const QString id = picked.toString();
    // Read after the answer, not before the dialog opened: a dialog left open past midnight counts
    // its days from the day of the choice.
    const QDateTime now = kit::Clock::current()->now();
    if (id == u"clear")
        co_return FollowUpResult{std::nullopt, FollowUpAction::clear};
    if (id == u"custom")
        co_return FollowUpResult{std::nullopt, FollowUpAction::custom};
    // Next week is the fallback for an id that nothing above matched, so a new option in the list
    // needs its own branch here.
    const FollowUpPreset preset = id == u"today"      ? FollowUpPreset::today
                                  : id == u"tomorrow" ? FollowUpPreset::tomorrow
                                  : id == u"thisWeek" ? FollowUpPreset::thisWeek
                                                      : FollowUpPreset::nextWeek;
    co_return FollowUpResult{followUpMoment(preset, now), FollowUpAction::at};
}

QCoro::Task<std::optional<QDateTime>> pickReadingMoment(QWidget *context, QDate initialDay)
{
    // The widget may be destroyed while either dialog is awaited; the guarded pointer turns null
    // then, where the plain one would dangle.
    QPointer<QWidget> caller(context);
    const AppL10n texts = readingTexts(context);
    const QDateTime now = kit::Clock::current()->now().toLocalTime();
    kit::AppDialogBuilder dayBuilder = [texts, now, initialDay](kit::AppDialogRoute &route) {
        QWidget *page = appDialogPage(QStringLiteral("readingDatePicker"), 320, 8);
        auto *calendar = new QCalendarWidget(page);
        calendar->setObjectName(QStringLiteral("readingCalendar"));
        calendar->setMinimumDate(now.date());
        calendar->setMaximumDate(now.addSecs(365 * kSecondsPerDay).date());
        // The range is in place first, and the calendar brings an initial day outside it to the
        // nearest end.
        calendar->setSelectedDate(initialDay);
        page->layout()->addWidget(calendar);
        addAppDialogPickerButtons(page, route, texts.actionCancel(), texts.actionOk(),
                                  QStringLiteral("readingDateOk"),
                                  [calendar] { return QVariant(calendar->selectedDate()); });
        return page;
    };
    const QVariant day = co_await kit::showAppDialog(context, std::move(dayBuilder));
    // The caller is tested before it serves as context for the second dialog.
    if (!day.isValid() || !caller)
        co_return std::nullopt;
    kit::AppDialogBuilder timeBuilder = [texts](kit::AppDialogRoute &route) {
        QWidget *page = appDialogPage(QStringLiteral("readingTimePicker"), 240, 8);
        auto *edit = new QTimeEdit(QTime(8, 0), page);
        edit->setObjectName(QStringLiteral("readingTime"));
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        page->layout()->addWidget(edit);
        addAppDialogPickerButtons(page, route, texts.actionCancel(), texts.actionOk(),
                                  QStringLiteral("readingTimeOk"), [edit] { return QVariant(edit->time()); });
        return page;
    };
    const QVariant time = co_await kit::showAppDialog(caller, std::move(timeBuilder));
    if (!caller)
        co_return std::nullopt;
    // A dismissed hour picker is passed on as no hour instead of ending the choice. The clock is
    // read again, since `now` dates from before both dialogs and the moment is judged against the
    // time of the choice.
    const std::optional<QTime> hour = time.isValid() ? std::optional<QTime>(time.toTime()) : std::nullopt;
    co_return customSnoozeMoment(day.toDate(), hour, kit::Clock::current()->now());
}
