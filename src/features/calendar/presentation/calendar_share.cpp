/*
 * Exports the loaded calendar events to an iCalendar file and shows the calendar's help. The
 * export picks its events on the calling thread, encodes and writes them on a pool thread, then
 * turns the outcome into one text that is both shown as a notice and returned. The help is a
 * dialog whose page is made by a callback. Both tasks copy the translated texts first, so nothing
 * after a wait reads them from the context widget.
 */
#include "features/calendar/presentation/calendar_share.h"

#include "core/hub/file_hand_off.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/snack_bar_sink.h"
#include "features/calendar/domain/ics.h"
#include "kit/clock.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/exception_text.h"

#include <QCoroFuture>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

QList<CalendarOccurrence> occurrencesToExport(const CalendarLoaded *loaded)
{
    QList<CalendarOccurrence> kept;
    // A null state gives an empty list, so the export answers it as it does a period without
    // events.
    if (!loaded)
        return kept;
    // An event id met again on a later day is skipped: A and B on the 3rd, then A on the 4th, give
    // A, B.
    QSet<QString> seen;
    for (const QDate &day : loaded->byDay.days()) {
        for (const CalendarOccurrence &occurrence : loaded->byDay.at(day)) {
            if (!seen.contains(occurrence.eventId)) {
                seen.insert(occurrence.eventId);
                kept.append(occurrence);
            }
        }
    }
    return kept;
}

QString remiseDecrite(const AppL10n &texts, const QString &folder)
{
    if (folder.isEmpty())
        return texts.handoffSaved(kCalendarExportFileName);
    return texts.handoffSavedTo(kCalendarExportFileName, folder);
}

QCoro::Task<QString> partagerCalendrier(QWidget *context, const CalendarLoaded *loaded)
{
    // Everything the wait needs is taken now: the screen may be gone when the file is written.
    const AppL10n texts = viewTexts(context);
    const SnackBarSink notices = SnackBarSink::of(context);
    const QList<CalendarOccurrence> kept = occurrencesToExport(loaded);
    QString text;
    if (kept.isEmpty()) {
        text = texts.calendarAucunEvenementExporter();
    } else {
        // The clock is read here and the lambda copies the list and the time, so the worker
        // touches neither the widget nor the loaded state.
        const QDateTime now = kit::Clock::current()->now();
        // A slow disk or a large month never holds up the window.
        QFuture<std::optional<QString>> writing = QtConcurrent::run([kept, now]() -> std::optional<QString> {
            // No exception leaves the worker: a failure comes back as its text, and nullopt means
            // the file was written.
            try {
                remettreTexte(Ics::encode(kept, now), kCalendarExportFileName);
                return std::nullopt;
            } catch (...) {
                return kit::currentExceptionText();
            }
        });
        const std::optional<QString> failure = co_await writing;
        // The count is of distinct events: one that repeats on four days counts once.
        text = failure ? texts.calendarExportImpossible(*failure)
                       : texts.calendarEvenementsExportes(int(kept.size()),
                                                          remiseDecrite(texts, dossierDeRemiseAffichable()));
    }
    notices.show(text);
    co_return text;
}

QCoro::Task<> showCalendarHelp(QWidget *context)
{
    const AppL10n texts = viewTexts(context);
    kit::AppDialogBuilder buildHelp = [texts](kit::AppDialogRoute &route) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("calendarHelpDialog"));
        page->setMinimumWidth(460);
        QVBoxLayout *column = appDialogColumn(page);
        column->addWidget(appDialogTitle(texts.calendarAideTitre(), page));
        auto *content = new QLabel(texts.calendarAideContenu(), page);
        content->setTextFormat(Qt::PlainText);
        content->setWordWrap(true);
        column->addWidget(content);
        QHBoxLayout *actions = appDialogActions(page);
        QPushButton *close = appDialogButton(texts.actionClose(), QStringLiteral("text"), page,
                                             QStringLiteral("calendarHelpClose"));
        close->setDefault(true);
        // The route is also the connection's receiver, so the connection ends with it and the
        // captured reference is not used after that.
        QObject::connect(close, &QPushButton::clicked, &route, [&route] { route.close(); });
        actions->addWidget(close);
        return page;
    };
    co_await kit::showAppDialog(context, std::move(buildHelp));
}
