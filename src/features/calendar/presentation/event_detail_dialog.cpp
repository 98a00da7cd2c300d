/*
 * Shows one occurrence of an event in a dialog with Delete, Edit and Close, and carries out the
 * choice. Edit closes the dialog with the result "edit", and the event form opens after that.
 * Delete leaves the dialog up, asks for confirmation in a second one, and closes the first once
 * the cubit has deleted the event. The code that runs after a wait holds widgets, route and cubit
 * in QPointers and tests them again, since they may be destroyed meanwhile.
 */
#include "features/calendar/presentation/event_detail_dialog.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/error/app_error_text.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/held_write_failures.h"
#include "core/widgets/snack_bar_sink.h"
#include "core/widgets/theme_roles.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/presentation/new_event_dialog.h"
#include "kit/blank_text.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Text such as "<b>" is shown as typed and not read as markup, and bidirectional control
// characters are removed so they cannot reorder the line.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A style sheet, as the dialog buttons' own sheet would win over a palette colour.
void paintText(QWidget *widget, const QColor &color)
{
    // The rule is added to the widget's present sheet, so its other rules stay.
    widget->setStyleSheet(widget->styleSheet() + QStringLiteral("\n* { color: %1; }").arg(color.name()));
}

// The labels belong to the page, but the row itself has no parent yet: the caller must add it to a
// layout, which then owns it. The stretch gives the text the remaining width, so a long one wraps
// beside the icon.
QHBoxLayout *iconRow(const QString &icon, const QString &text, QWidget *page)
{
    auto *row = new QHBoxLayout;
    auto *glyph = new QLabel(page);
    glyph->setPixmap(
        kit::Icons::icon(icon, ThemeRoles::of(page->palette()).onSurfaceVariant, 18).pixmap(18, 18));
    row->addWidget(glyph);
    row->addWidget(plainLabel(text, page), 1);
    return row;
}

QCoro::Task<bool> confirmDelete(QWidget *context, const AppL10n &texts)
{
    kit::AppDialogBuilder buildDialog2 = [texts](kit::AppDialogRoute &route) {
        QWidget *page = appDialogPage(QStringLiteral("calendarDeleteConfirm"), 380);
        // The cast is unchecked and relies on appDialogPage() giving its page a QVBoxLayout;
        // another kind of layout would be undefined behaviour here.
        auto *column = static_cast<QVBoxLayout *>(page->layout());
        column->addWidget(appDialogTitle(texts.calendarSupprimerTitre(), page));
        column->addWidget(plainLabel(texts.calendarSupprimerCorps(), page));
        QHBoxLayout *actions = appDialogActions(page);
        QPushButton *cancel = appDialogButton(texts.actionCancel(), QStringLiteral("text"), page,
                                              QStringLiteral("calendarDeleteConfirmCancel"));
        QPushButton *remove = appDialogButton(texts.actionDelete(), QStringLiteral("filled"), page,
                                              QStringLiteral("calendarDeleteConfirmButton"));
        const ThemeRoles roles = ThemeRoles::of(page->palette());
        QPalette danger = remove->palette();
        danger.setColor(QPalette::Button, roles.error);
        danger.setColor(QPalette::ButtonText, roles.surface);
        remove->setPalette(danger);
        // This replaces the button's own sheet, where paintText() adds to it. The palette above
        // carries the same two colours.
        remove->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }")
                                  .arg(roles.error.name(), roles.surface.name()));
        actions->addWidget(cancel);
        actions->addWidget(remove);
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(false); });
        QObject::connect(remove, &QPushButton::clicked, &route, [&route] { route.close(true); });
        return page;
    };
    const QVariant answer = co_await kit::showAppDialog(context, buildDialog2);
    // Only an explicit true counts as a yes; a dialog that ends without a value is taken as a no.
    co_return answer.isValid() && answer.toBool();
}

// The parameters are taken by value because the click handler does not wait for this task:
// references to its captures could dangle once the first wait suspends the function.
QCoro::Task<> deleteOccurrence(QPointer<QWidget> page, QPointer<kit::AppDialogRoute> route,
                               QPointer<CalendarCubit> cubit, QString eventId, AppL10n texts)
{
    const bool yes = co_await confirmDelete(page, texts);
    // The detail dialog or the cubit may have gone while the question was open. In that case
    // nothing is deleted, even after a yes.
    if (!yes || !page || !route || !cubit)
        co_return;
    // Taken while the page still exists, for the case where it is gone when the delete fails.
    const SnackBarSink notices = SnackBarSink::of(page);
    std::optional<AppError> failure;
    // The click handler drops the task, so an exception leaving it would reach no one. It is kept
    // as a value, and the message is made after the catch block.
    try {
        co_await cubit->deleteEvent(eventId);
    } catch (...) {
        failure = AppError::fromCurrent();
    }
    if (!failure) {
        // The delete was a second wait, so both pointers are tested again. If the dialog has gone,
        // there is nothing left to close.
        if (page && route)
            route->close(true);
        co_return;
    }
    // Said with its cause in the dialog, which stayed while the delete ran; on the window's
    // notices when it has gone after all.
    const QString text = appFailureText(texts.calendarSuppressionEchouee(), *failure, texts);
    if (page && route)
        HeldWriteFailures::sayWhereSeen(page, text);
    else
        notices.show(text);
}

} // namespace

QString eventDetailWhen(const CalendarOccurrence &occurrence, const QString &allDayText)
{
    // Both times are turned into local time first. An event on 5 March 2025 from 09:00 to 10:30
    // gives "05/03/2025 · 09:00 – 10:30". Only the start's date is written, so one that runs past
    // midnight reads like "23:00 – 01:00".
    const QDateTime start = occurrence.startAt.toLocalTime();
    const QString date = start.toString(QStringLiteral("dd/MM/yyyy"));
    if (occurrence.allDay)
        return date + QStringLiteral(" · ") + allDayText;
    return date + QStringLiteral(" · ") + start.toString(QStringLiteral("HH:mm")) + QStringLiteral(" – ")
           + occurrence.endAt.toLocalTime().toString(QStringLiteral("HH:mm"));
}

// The occurrence is a copy because it is needed again after the dialog has closed, when Edit
// passes it on; by then the state it came from may have been replaced.
QCoro::Task<> showEventDetailDialog(QWidget *context, CalendarCubit *cubitArgument,
                                    CalendarOccurrence occurrence)
{
    const AppL10n texts = viewTexts(context);
    QPointer<QWidget> caller(context);
    QPointer<CalendarCubit> cubit(cubitArgument);
    kit::AppDialogBuilder buildDialog = [texts, cubit, occurrence](kit::AppDialogRoute &route) {
        QWidget *page = appDialogPage(QStringLiteral("calendarEventDialog"), 400, 10);
        auto *column = static_cast<QVBoxLayout *>(page->layout());
        QLabel *title = appDialogTitle(occurrence.title.oneLine(), page);
        title->setObjectName(QStringLiteral("calendarEventTitle"));
        // A cancelled occurrence is marked twice: by the struck title here and by a line in the
        // error colour further down.
        if (occurrence.isCancelled()) {
            QFont struck = title->font();
            struck.setStrikeOut(true);
            title->setFont(struck);
        }
        column->addWidget(title);
        column->addLayout(iconRow(QStringLiteral("schedule"),
                                  eventDetailWhen(occurrence, texts.calendarJourneeEntiere()), page));
        // A missing place and an empty one are treated alike: no row, so no icon stands beside a
        // blank.
        if (occurrence.location && !occurrence.location->isEmpty())
            column->addLayout(iconRow(QStringLiteral("place"), occurrence.location->oneLine(), page));
        const ThemeRoles roles = ThemeRoles::of(page->palette());
        if (occurrence.isCancelled()) {
            QLabel *cancelled = plainLabel(texts.calendarOccurrenceAnnulee(), page);
            cancelled->setObjectName(QStringLiteral("calendarEventCancelled"));
            QFont small = cancelled->font();
            // The size is relative to the label's font: 10 pt becomes 9 pt.
            small.setPointSizeF(small.pointSizeF() * 0.9);
            cancelled->setFont(small);
            paintText(cancelled, roles.error);
            column->addWidget(cancelled);
        }
        QHBoxLayout *actions = appDialogActions(page);
        QPushButton *remove = appDialogButton(texts.actionDelete(), QStringLiteral("text"), page,
                                              QStringLiteral("calendarEventDelete"));
        remove->setIcon(kit::Icons::icon(QStringLiteral("delete"), roles.error, 16));
        paintText(remove, roles.error);
        QPushButton *edit = appDialogButton(texts.actionEdit(), QStringLiteral("text"), page,
                                            QStringLiteral("calendarEventEdit"));
        edit->setIcon(kit::Icons::icon(QStringLiteral("edit"), roles.primary, 16));
        QPushButton *close = appDialogButton(texts.actionClose(), QStringLiteral("text"), page,
                                             QStringLiteral("calendarEventDialogClose"));
        actions->addWidget(remove);
        actions->addWidget(edit);
        actions->addWidget(close);
        // Space or Return at once must not delete the event: the dialog opens on Close.
        page->setFocusProxy(close);
        // Delete goes on after its click handler has returned, so it needs a pointer that turns
        // null with the route. Edit and Close act at once, and their connections end with the
        // route, so a reference is enough.
        QPointer<kit::AppDialogRoute> routePointer(&route);
        QObject::connect(remove, &QPushButton::clicked, page, [page, routePointer, cubit, occurrence, texts] {
            deleteOccurrence(page, routePointer, cubit, occurrence.eventId, texts);
        });
        QObject::connect(edit, &QPushButton::clicked, &route,
                         [&route] { route.close(QStringLiteral("edit")); });
        QObject::connect(close, &QPushButton::clicked, &route, [&route] { route.close(); });
        return page;
    };
    const QVariant result = co_await kit::showAppDialog(context, buildDialog);
    // A finished delete answers true, which reads as "true" here, so it does not open the form.
    // The caller and the cubit are tested because either may have gone while the dialog was open.
    if (result.toString() == QLatin1String("edit") && caller && cubit)
        co_await showNewEventDialog(caller, cubit, occurrence.startAt, occurrence);
}
