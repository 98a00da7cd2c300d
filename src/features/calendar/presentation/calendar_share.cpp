#include "features/calendar/presentation/calendar_share.h"

#include "core/hub/file_hand_off.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/snack_bar_sink.h"
#include "features/calendar/domain/ics.h"
#include "kit/clock.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/exception_text.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

QList<CalendarOccurrence> occurrencesToExport(const CalendarLoaded *loaded)
{
    QList<CalendarOccurrence> kept;
    if (!loaded)
        return kept;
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

QString partagerCalendrier(QWidget *context, const CalendarLoaded *loaded)
{
    const AppL10n texts = viewTexts(context);
    const QList<CalendarOccurrence> kept = occurrencesToExport(loaded);
    QString text;
    if (kept.isEmpty()) {
        text = texts.calendarAucunEvenementExporter();
    } else {
        try {
            remettreTexte(Ics::encode(kept, kit::Clock::current()->now()), kCalendarExportFileName);
            text = texts.calendarEvenementsExportes(int(kept.size()),
                                                    remiseDecrite(texts, dossierDeRemiseAffichable()));
        } catch (...) {
            text = texts.calendarExportImpossible(kit::currentExceptionText());
        }
    }
    SnackBarSink::of(context).show(text);
    return text;
}

QCoro::Task<> showCalendarHelp(QWidget *context)
{
    const AppL10n texts = viewTexts(context);
    kit::AppDialogBuilder buildDialog = [texts](kit::AppDialogRoute &route) {
        QWidget *page = appDialogPage(QStringLiteral("calendarHelpDialog"), 460);
        auto *column = static_cast<QVBoxLayout *>(page->layout());
        column->addWidget(appDialogTitle(texts.calendarAideTitre(), page));
        auto *content = new QLabel(texts.calendarAideContenu(), page);
        content->setTextFormat(Qt::PlainText);
        content->setWordWrap(true);
        column->addWidget(content);
        QPushButton *close = appDialogButton(texts.actionClose(), QStringLiteral("text"), page,
                                             QStringLiteral("calendarHelpClose"));
        appDialogActions(page)->addWidget(close);
        QObject::connect(close, &QPushButton::clicked, &route, [&route] { route.close(QVariant()); });
        return page;
    };
    co_await kit::showAppDialog(context, buildDialog);
}
