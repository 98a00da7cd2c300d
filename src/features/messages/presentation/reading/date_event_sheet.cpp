#include "features/messages/presentation/reading/date_event_sheet.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/notice_host.h"
#include "core/widgets/plain_label.h"
#include "features/calendar/data/calendar_repository.h"
#include "features/messages/presentation/reading/reading_format.h"
#include "features/messages/presentation/reading/reading_texts.h"
#include "kit/dialogs/show_app_dialog.h"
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

DateEventSheet::DateEventSheet(DetectedDate date, QString messageId, QString subject,
                               std::shared_ptr<CalendarRepository> repository, QWidget *parent)
    : QFrame(parent), date_(std::move(date)), messageId_(std::move(messageId)),
      repository_(std::move(repository))
{
    setObjectName(QStringLiteral("dateEventSheet"));
    setProperty("role", QStringLiteral("bottomSheet"));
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

    if (date_.isPast()) {
        auto *notice = new QFrame(this);
        notice->setObjectName(QStringLiteral("dateEventSheetPastNotice"));
        notice->setProperty("tone", QStringLiteral("error"));
        auto *row = new QHBoxLayout(notice);
        row->setContentsMargins(12, 10, 12, 10);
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
    title_->setText(kit::withoutBidiControls(suggestedEventTitle(subject, texts.dateEventDefaultTitle())));
    column->addWidget(title_);
    auto *note = wrappedPlainLabel(date_.hasTime ? texts.dateEventDurationOneHour() : texts.dateEventAllDay(),
                                   this);
    QFont small = note->font();
    small.setPixelSize(12);
    note->setFont(small);
    column->addWidget(note);
    error_ = wrappedPlainLabel(QString(), this);
    error_->setObjectName(QStringLiteral("dateEventSheetError"));
    error_->setProperty("tone", QStringLiteral("error"));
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
    QPointer<DateEventSheet> self(this);
    connect(create_, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        [](QPointer<DateEventSheet> sheet) -> QCoro::Task<> {
            try {
                co_await sheet->create();
            } catch (...) {
            }
        }(self);
    });
    buttons->addWidget(create_);
    column->addLayout(buttons);
}

void DateEventSheet::setBusy(bool busy)
{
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
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

QCoro::Task<> DateEventSheet::create()
{
    if (!title_)
        co_return;
    const AppL10n texts = readingTexts(this);
    setBusy(true);
    setError(QString());
    if (!repository_)
        repository_ = kit::diOrNull<CalendarRepository>();
    std::shared_ptr<CalendarRepository> repository = repository_;
    QPointer<DateEventSheet> self(this);
    QString failure;
    try {
        if (!repository)
            throw std::runtime_error("no calendar service");
        const QList<CalendarRef> calendars = co_await repository->loadCalendars();
        if (!self)
            co_return;
        if (calendars.isEmpty()) {
            failure = texts.dateEventNoCalendar();
        } else {
            CalendarRef calendar = calendars.first();
            for (const CalendarRef &candidate : calendars) {
                if (candidate.isDefault) {
                    calendar = candidate;
                    break;
                }
            }
            const QDateTime start = date_.date;
            const QDateTime end = date_.hasTime
                                      ? start.addSecs(3600)
                                      : QDateTime(start.date().addDays(1), QTime(0, 0), Qt::LocalTime);
            QString title = title_->text().trimmed();
            if (title.isEmpty())
                title = texts.dateEventDefaultTitle();
            NewCalendarEvent event;
            event.calendarId = calendar.id;
            event.title = title;
            event.startAt = start;
            event.endAt = end;
            event.allDay = !date_.hasTime;
            event.sourceRef = messageId_;
            co_await repository->createEvent(std::move(event));
        }
    } catch (...) {
        failure = texts.dateEventCreateFailed();
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        setBusy(false);
        setError(failure);
        co_return;
    }
    Q_EMIT created(formattedDate(date_, texts));
}

Notice dateEventCreatedNotice(const AppL10n &texts, const QString &formattedDate, kit::Router *router)
{
    Notice notice;
    notice.text = texts.dateEventCreated(formattedDate);
    if (!router)
        return notice;
    // With somewhere to go the notice waits for the user, as every notice with an action does.
    QPointer<kit::Router> target(router);
    notice.actionLabel = texts.actionView();
    notice.action = [target] {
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
    const AppL10n texts = readingTexts(context);
    QPointer<NoticeHost> notices(NoticeHost::ofWindow(context));
    QPointer<kit::Router> router(kit::RouterView::of(context));
    // Named first: g++ 12 destroys a temporary argument of a co_await call twice.
    kit::AppDialogBuilder builder = [=](kit::AppDialogRoute &route) {
        auto *sheet = new DateEventSheet(date, messageId, subject);
        QObject::connect(sheet, &DateEventSheet::closeRequested, &route,
                         [&route] { route.close(QVariant()); });
        QObject::connect(sheet, &DateEventSheet::created, &route,
                         [&route](const QString &formatted) { route.close(formatted); });
        return sheet;
    };
    const QVariant result = co_await kit::showBottomSheet(context, builder);
    if (result.isValid() && notices)
        notices->showNotice(dateEventCreatedNotice(texts, result.toString(), router));
}
