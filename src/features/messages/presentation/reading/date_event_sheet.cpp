/*
 * Builds a sheet that offers a calendar event for a detected date, and carries the request through
 * to the created event. The sheet itself stores nothing: it emits createRequested or
 * closeRequested, and showDateEventSheet() connects these to the dialog's route. The title then
 * goes to a save function that runs createDetectedDateEvent(), whose result is empty on success
 * and otherwise a text for the sheet's error line. For a past date the sheet holds just a notice
 * and a close button, so the methods that touch the editing fields must cope with their absence.
 */
#include "features/messages/presentation/reading/date_event_sheet.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/error/app_error.h"
#include "core/error/app_error_text.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/plain_label.h"
#include "features/calendar/data/calendar_argument_error.h"
#include "features/calendar/data/calendar_repository.h"
#include "features/messages/presentation/reading/reading_format.h"
#include "features/messages/presentation/reading/reading_texts.h"
#include "kit/dialogs/edit_until_saved.h"
#include "kit/icons.h"
#include "kit/router.h"
#include "kit/router_view.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcDateEventSheet, "DateEventSheet")

namespace {

// Both lists go in calendar order, Monday first and January first. They are bare strings, so their
// position is what tells the formatter which day or month a name stands for.
QString formattedDate(const DetectedDate &date, const AppL10n &texts)
{
    const QStringList weekdays{texts.dateWeekdayMonday(),    texts.dateWeekdayTuesday(),
                               texts.dateWeekdayWednesday(), texts.dateWeekdayThursday(),
                               texts.dateWeekdayFriday(),    texts.dateWeekdaySaturday(),
                               texts.dateWeekdaySunday()};
    const QStringList months{texts.dateMonthJanuary(), texts.dateMonthFebruary(), texts.dateMonthMarch(),
                             texts.dateMonthApril(),   texts.dateMonthMay(),      texts.dateMonthJune(),
                             texts.dateMonthJuly(),    texts.dateMonthAugust(),   texts.dateMonthSeptember(),
                             texts.dateMonthOctober(), texts.dateMonthNovember(), texts.dateMonthDecember()};
    return formatDetectedDate(date, weekdays, months);
}

} // namespace

DateEventSheet::DateEventSheet(DetectedDate date, QString subject, QWidget *parent)
    : QFrame(parent), date_(std::move(date))
{
    // The parameter `date` has been moved into date_ by now, so the rest of the constructor reads
    // the member.
    setObjectName(QStringLiteral("dateEventSheet"));
    setProperty("role", QStringLiteral("bottomSheet"));
    // showDateEventSheet() creates the sheet without a parent, in which case the texts are looked
    // up through the sheet itself.
    const AppL10n texts = readingTexts(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(
        kit::Icons::icon(QStringLiteral("event"), palette().color(QPalette::Link), 22).pixmap(22, 22));
    top->addWidget(icon);
    auto *when = wrappedPlainLabel(formattedDate(date_, texts), this);
    when->setObjectName(QStringLiteral("dateEventSheetDate"));
    QFont strong = when->font();
    strong.setPixelSize(16);
    strong.setWeight(QFont::DemiBold);
    when->setFont(strong);
    top->addWidget(when, 1);
    column->addLayout(top);
    auto *found = wrappedPlainLabel(texts.dateEventDetectedInMessage(date_.text), this);
    found->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(found);

    // The past branch returns before title_, error_, create_ and cancel_ are made. They stay null,
    // which is why setBusy(), setError() and eventTitle() test them.
    if (date_.isPast()) {
        auto *notice = new QFrame(this);
        notice->setObjectName(QStringLiteral("dateEventSheetPastNotice"));
        notice->setProperty("tone", QStringLiteral("error"));
        auto *row = new QHBoxLayout(notice);
        row->setContentsMargins(12, 10, 12, 10);
        // The text is the name of an icon, set in the icon font on the next line; wrapping is
        // turned off so the name stays in one piece.
        auto *glyph = wrappedPlainLabel(QStringLiteral("history"), notice);
        glyph->setFont(kit::Icons::font(18));
        glyph->setWordWrap(false);
        row->addWidget(glyph, 0, Qt::AlignTop);
        row->addWidget(wrappedPlainLabel(texts.dateEventPastNotice(), notice), 1);
        column->addWidget(notice);
        auto *close = new QPushButton(texts.actionClose(), this);
        close->setObjectName(QStringLiteral("dateEventSheetClose"));
        close->setProperty("variant", QStringLiteral("text"));
        connect(close, &QPushButton::clicked, this, &DateEventSheet::closeRequested);
        column->addWidget(close, 0, Qt::AlignRight);
        return;
    }

    title_ = new QLineEdit(this);
    title_->setObjectName(QStringLiteral("dateEventSheetTitle"));
    title_->setPlaceholderText(texts.dateEventTitleLabel());
    title_->setAccessibleName(texts.dateEventTitleLabel());
    title_->addAction(kit::Icons::icon(QStringLiteral("title"), palette().color(QPalette::PlaceholderText),
                                       18),
                      QLineEdit::LeadingPosition);
    // The suggestion comes from the message's subject, so direction controls are removed before it
    // lands in an editable field.
    title_->setText(kit::withoutBidiControls(suggestedEventTitle(subject, texts.dateEventDefaultTitle())));
    column->addWidget(title_);
    // This line must agree with the end computed in createDetectedDateEvent(): one hour for a date
    // with a time, else the whole day.
    auto *note = wrappedPlainLabel(date_.hasTime ? texts.dateEventDurationOneHour() : texts.dateEventAllDay(),
                                   this);
    QFont small = note->font();
    small.setPixelSize(12);
    note->setFont(small);
    column->addWidget(note);
    error_ = wrappedPlainLabel(QString(), this);
    error_->setObjectName(QStringLiteral("dateEventSheetError"));
    error_->setProperty("tone", QStringLiteral("error"));
    // Hidden while empty, so the line takes no room in the layout until setError() has something
    // to say.
    error_->hide();
    column->addWidget(error_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(texts.actionCancel(), this);
    cancel_->setObjectName(QStringLiteral("dateEventSheetCancel"));
    cancel_->setProperty("variant", QStringLiteral("text"));
    connect(cancel_, &QPushButton::clicked, this, &DateEventSheet::closeRequested);
    buttons->addWidget(cancel_);
    create_ = new QPushButton(texts.dateEventCreate(), this);
    create_->setObjectName(QStringLiteral("dateEventSheetCreate"));
    create_->setProperty("variant", QStringLiteral("filled"));
    create_->setIcon(
        kit::Icons::icon(QStringLiteral("event"), palette().color(QPalette::HighlightedText), 16));
    // The old error is cleared before the signal goes out; the other way round, a failure reported
    // while the signal is handled would be wiped at once.
    connect(create_, &QPushButton::clicked, this, [this] {
        setError(QString());
        Q_EMIT createRequested(eventTitle());
    });
    buttons->addWidget(create_);
    column->addLayout(buttons);
}

void DateEventSheet::setBusy(bool busy)
{
    // In the sheet for a past date none of these exist, and its close button stays enabled.
    if (title_)
        title_->setEnabled(!busy);
    if (create_)
        create_->setEnabled(!busy);
    if (cancel_)
        cancel_->setEnabled(!busy);
}

void DateEventSheet::setError(const QString &text)
{
    if (!error_)
        return;
    // An empty text hides the line again, which is how the create button clears the last failure.
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

QString DateEventSheet::eventTitle() const
{
    // A title of blanks trims to nothing and gives the default title, so "   " does not become an
    // event's name.
    const QString title = title_ ? title_->text().trimmed() : QString();
    return title.isEmpty() ? readingTexts(this).dateEventDefaultTitle() : title;
}

// The parameters are taken by value because they must live in the coroutine's frame across the
// waits; references could outlast what they point to.
QCoro::Task<std::optional<QString>> createDetectedDateEvent(std::shared_ptr<CalendarRepository> repository,
                                                            DetectedDate date, QString messageId,
                                                            QString title, AppL10n texts)
{
    if (!repository)
        co_return texts.dateEventCreateFailed();
    try {
        const QList<CalendarRef> calendars = co_await repository->loadCalendars();
        if (calendars.isEmpty())
            co_return texts.dateEventNoCalendar();
        // The first calendar is the fallback, and the first one marked as default replaces it. The
        // list is known not to be empty here.
        CalendarRef calendar = calendars.first();
        for (const CalendarRef &candidate : calendars) {
            if (candidate.isDefault) {
                calendar = candidate;
                break;
            }
        }
        const QDateTime start = date.date;
        // With a time, 14:30 ends at 15:30, and 23:30 ends at 00:30 the next day. Without one, the
        // end is local midnight at the start of the following day, so an event on 31 December ends
        // on 1 January at 00:00.
        const QDateTime end = date.hasTime ? start.addSecs(3600)
                                           : QDateTime(start.date().addDays(1), QTime(0, 0), Qt::LocalTime);
        NewCalendarEvent event;
        event.calendarId = calendar.id;
        event.title = title;
        event.startAt = start;
        event.endAt = end;
        event.allDay = !date.hasTime;
        // The message's id goes along as the source reference, which ties the event to the message
        // it was found in.
        event.sourceRef = messageId;
        co_await repository->createEvent(std::move(event));
    } catch (const CalendarArgumentError &error) {
        // The repository's own refusal (a start that has become past) names its cause.
        co_return error.message().isEmpty() ? texts.dateEventCreateFailed() : error.message();
    } catch (...) {
        // Catches what the handler above did not, including a failure to load the calendars. The
        // error is read from the exception in flight, so this call has to stay inside the handler.
        co_return texts.calendarCreationFailedBecause(appErrorText(AppError::fromCurrent(), texts));
    }
    // An empty optional is the sign of success; callers must not read it as a missing answer.
    co_return std::nullopt;
}

Notice dateEventCreatedNotice(const AppL10n &texts, const QString &formattedDate, kit::Router *router)
{
    Notice notice;
    notice.text = texts.dateEventCreated(formattedDate);
    // Without a router the notice has no action and is not made persistent.
    if (!router)
        return notice;
    // With somewhere to go the notice waits for the user, as every notice with an action does.
    QPointer<kit::Router> target(router);
    notice.actionLabel = texts.actionView();
    notice.action = [target] {
        // The pointer is passed as an argument and not captured: a coroutine copies its parameters
        // into its frame, while a lambda's captures end with the temporary lambda, which may be
        // before the push completes.
        kit::startDetached(
            [](QPointer<kit::Router> router) -> QCoro::Task<> {
                if (router)
                    co_await router->push(QStringLiteral("/calendar"));
            }(target),
            lcDateEventSheet());
    };
    notice.persistent = true;
    return notice;
}

QCoro::Task<> showDateEventSheet(QWidget *context, DetectedDate date, QString messageId, QString subject)
{
    // Texts, notice host and router are looked up from the context before the wait, and the last
    // two are guarded because they may be gone when the sheet closes.
    const AppL10n texts = readingTexts(context);
    QPointer<NoticeHost> notices(NoticeHost::ofWindow(context));
    QPointer<kit::Router> router(kit::RouterView::of(context));
    // The sheet, for the failure's line in it.
    auto shown = std::make_shared<QPointer<DateEventSheet>>();
    // Named first: g++ 12 destroys a temporary argument of a co_await call twice.
    kit::AppDialogBuilder builder = [=](kit::AppDialogRoute &route) {
        auto *sheet = new DateEventSheet(date, subject);
        *shown = sheet;
        QObject::connect(sheet, &DateEventSheet::closeRequested, &route,
                         [&route] { route.close(QVariant()); });
        QObject::connect(sheet, &DateEventSheet::createRequested, &route,
                         [&route](const QString &title) { route.close(title); });
        // While the route is submitting, the sheet's title and buttons are disabled, so a second
        // press cannot start another creation.
        QObject::connect(&route, &kit::AppDialogRoute::submittingChanged, sheet, &DateEventSheet::setBusy);
        return sheet;
    };
    // The registry's calendars, taken at the first Create.
    auto repository = std::make_shared<std::shared_ptr<CalendarRepository>>();
    // The repository is kept in shared storage, so a retry after a failure uses the same one. If
    // the registry has none, the pointer stays null, creation answers with its failure text, and
    // the next try asks again.
    kit::EditorSave save = [repository, date, messageId, texts](QVariant title) {
        if (!*repository)
            *repository = kit::diOrNull<CalendarRepository>();
        return createDetectedDateEvent(*repository, date, messageId, title.toString(), texts);
    };
    // The sheet is reached through a guarded pointer, so a failure that arrives after it has gone
    // is dropped.
    kit::SaveFailureSink said = [shown](const QString &text) {
        if (*shown)
            (*shown)->setError(text);
    };
    const QVariant created = co_await kit::showEditorUntilSaved(context, std::move(builder), std::move(save),
                                                                std::move(said),
                                                                kit::AppDialogRoute::Placement::bottomSheet);
    // Cancel closes the route with an invalid value and Create with the title, so a valid result
    // is what leads to the notice.
    if (created.isValid() && notices)
        notices->showNotice(dateEventCreatedNotice(texts, formattedDate(date, texts), router));
}
