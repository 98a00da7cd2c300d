/*
 * Builds the form that creates a calendar event or edits one, and runs it until its result is
 * stored. The constructor copies an edited event's times into the fields, and the pickers and
 * menus then change that state and redraw their buttons from it. save() checks the input and
 * closes the route with a Request. showNewEventDialog() passes that request to storeEvent(), whose
 * failure text comes back through setError() into the dialog, still open. The touched flags matter
 * to edits only: they tell editedTimes() what the user changed and what must be sent as it was
 * loaded.
 */
#include "features/calendar/presentation/new_event_dialog.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/error/app_error.h"
#include "core/error/app_error_text.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/theme_roles.h"
#include "core/widgets/unchangeable_field.h"
#include "core/widgets/wrap_layout.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/data/calendar_argument_error.h"
#include "features/calendar/presentation/calendar_pickers.h"
#include "kit/blank_text.h"
#include "kit/clock.h"
#include "kit/dialogs/edit_until_saved.h"
#include "kit/icons.h"
#include "kit/safe_html/outside_text_field.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kDialogWidth = 560;
constexpr int kMenuItemHeight = 34;
constexpr int kSaveIconSize = 16;

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("QFrame { border: none; background: %1; }")
                            .arg(ThemeRoles::of(parent->palette()).outlineVariant.name()));
    return line;
}

QLineEdit *field(const QString &key, const QString &hint, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(key);
    edit->setPlaceholderText(hint);
    return edit;
}

// The earliest loaded occurrence of an event that shows more than once in the loaded month:
// the PATCH moves the whole series, so it must carry the series' first times, not those of
// the occurrence that was clicked.
std::optional<CalendarOccurrence> earliestLoaded(const CalendarCubit *cubit, const QString &eventId)
{
    // Without a cubit or a loaded month there is nothing to compare, and editedTimes() falls back
    // on the occurrence it was opened with.
    const CalendarLoaded *loaded = cubit ? cubit->loaded() : nullptr;
    if (!loaded)
        return std::nullopt;
    std::optional<CalendarOccurrence> earliest;
    int count = 0;
    for (const QDate &day : loaded->byDay.days()) {
        for (const CalendarOccurrence &o : loaded->byDay.at(day)) {
            if (o.eventId != eventId)
                continue;
            ++count;
            // The comparison is strict, so of several entries with the same start the first one
            // met stays.
            if (!earliest || o.startAt < earliest->startAt)
                earliest = o;
        }
    }
    // A single entry is the occurrence that was opened, or the only one in view, so the caller
    // keeps its own copy.
    if (count < 2)
        return std::nullopt;
    return earliest;
}

} // namespace

QList<EventAttendeeDraft> participantsSaisis(const QString &text)
{
    // Static, so the pattern is compiled once. For example " x ; y,," splits into " x ", " y" and
    // two empty pieces, which leaves the two drafts "x" and "y".
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    QList<EventAttendeeDraft> attendees;
    for (const QString &piece : text.split(separators)) {
        const QString address = kit::trimmedBlank(piece);
        if (!address.isEmpty())
            attendees.append(EventAttendeeDraft{address});
    }
    return attendees;
}

std::optional<QString> premierParticipantInvalide(const QList<EventAttendeeDraft> &attendees)
{
    for (const EventAttendeeDraft &attendee : attendees) {
        const QString &a = attendee.email;
        // A check of the shape only: "a@b" passes, while "ab", "@b" and "a@" are returned as
        // typed, for the error line to quote. An empty list has no invalid entry.
        if (!a.contains(QLatin1Char('@')) || a.startsWith(QLatin1Char('@')) || a.endsWith(QLatin1Char('@')))
            return a;
    }
    return std::nullopt;
}

QTime endAfterPickedStart(const QTime &start)
{
    // QTime holds no date: 14:10 gives 14:40, and 23:45 gives 00:15 with no sign that the day has
    // changed.
    return start.addSecs(30 * 60);
}

const QList<ReminderChoice> &reminderChoices()
{
    // No value means no reminder, while 0 is a real reminder at the start itself, so test the
    // optional and not the number. refreshMenus() takes the first entry's label as the fallback
    // text, and the menu picks by position in this list.
    static const QList<ReminderChoice> choices{
        {QStringLiteral("Aucun rappel"), std::nullopt}, {QStringLiteral("À l'heure dite"), 0},
        {QStringLiteral("5 minutes avant"), 5},         {QStringLiteral("15 minutes avant"), 15},
        {QStringLiteral("30 minutes avant"), 30},       {QStringLiteral("1 heure avant"), 60},
        {QStringLiteral("1 jour avant"), 1440},
    };
    return choices;
}

NewEventDialog::NewEventDialog(AppL10n catalogue, CalendarCubit *cubit, QDate day,
                               std::optional<CalendarOccurrence> existing, kit::AppDialogRoute &route)
    : texts_(std::move(catalogue)), cubit_(cubit), route_(&route), existing_(std::move(existing)), day_(day)
{
    // The order below matters: the column must exist before anything is added to it,
    // refreshMenus() needs the buttons of buildCommands(), refreshDateRow() those of
    // buildFields(), and lockUnsentFields() needs both sets.
    setObjectName(QStringLiteral("newEventDialog"));
    setMinimumWidth(kDialogWidth);
    if (existing_) {
        const QDateTime start = existing_->startAt.toLocalTime();
        const QDateTime end = existing_->endAt.toLocalTime();
        // Seconds are dropped because the row shows hours and minutes only. An edit that leaves
        // the times alone still sends the loaded ones, seconds included, since editedTimes() reads
        // the occurrence and not these fields.
        start_ = QTime(start.time().hour(), start.time().minute());
        end_ = QTime(end.time().hour(), end.time().minute());
        allDay_ = existing_->allDay;
    }
    appDialogColumn(this, 8);
    const AppL10n &texts = texts_;
    layout()->addWidget(
        appDialogTitle(existing_ ? texts.calendarModifierEvenement() : texts.calendarNouvelEvenement(), this));
    buildCommands();
    layout()->addWidget(divider(this));
    buildFields();
    refreshMenus();
    refreshDateRow();
    lockUnsentFields();
    cancel_ = appDialogButton(texts.actionCancel(), QStringLiteral("text"), this,
                              QStringLiteral("newEventCancel"));
    appDialogActions(this)->addWidget(cancel_);
    // Cancel closes the route without a value, whereas save() closes it with a Request. The route
    // is held weakly, so a click after it is gone does nothing.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (route_)
            route_->close();
    });
    // The route drives the busy state: save() does not set it itself, so the controls are locked
    // and freed together with the storing.
    connect(&route, &kit::AppDialogRoute::submittingChanged, this, [this](bool busy) { setBusy(busy); });
    title_->setFocus();
}

void NewEventDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The dialog layer focuses its first control once shown; typing starts in the title.
    QPointer<QLineEdit> title = title_;
    // The zero timer runs once control is back in the event loop, after the layer has set its own
    // focus; a direct setFocus() here would be overridden.
    QTimer::singleShot(0, this, [title] {
        if (title)
            title->setFocus(Qt::PopupFocusReason);
    });
}

QToolButton *NewEventDialog::menuButton(const QString &key, const QString &icon)
{
    auto *button = new QToolButton(this);
    button->setObjectName(key);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(kit::Icons::icon(icon, ThemeRoles::of(palette()).onSurfaceVariant, 16));
    // QToolButton::setMenu() does not take ownership, so the button is made the menu's parent to
    // have both deleted together. The menu stays empty until refreshMenus() fills it.
    auto *menu = new QMenu(button);
    menu->setStyleSheet(
        QStringLiteral("QMenu::item { min-height: %1px; padding: 0 16px 0 8px; }").arg(kMenuItemHeight));
    button->setMenu(menu);
    return button;
}

void NewEventDialog::buildCommands()
{
    const AppL10n &texts = texts_;
    // The commands wrap onto a second line when the dialog has no room for them in one (the
    // French labels are longer).
    auto *commands = new QWidget(this);
    commands->setObjectName(QStringLiteral("newEventCommands"));
    auto *row = new WrapLayout(commands, 4);
    save_ = appDialogButton(texts.actionSave(), QStringLiteral("filled"), this,
                            QStringLiteral("newEventSave"));
    save_->setIcon(
        kit::Icons::icon(QStringLiteral("save"), ThemeRoles::of(palette()).onPrimary, kSaveIconSize));
    // The ring is a child of the Save button, so setBusy() places it in the button's own
    // coordinates. It has the icon's size because it stands in the icon's place.
    saveRing_ = new ProgressRing(kSaveIconSize, 2, save_, QPalette::ButtonText);
    saveRing_->setObjectName(QStringLiteral("newEventSaveProgress"));
    saveRing_->hide();
    connect(save_, &QPushButton::clicked, this, &NewEventDialog::save);
    row->addWidget(save_);
    repetitionButton_ = menuButton(QStringLiteral("newEventRepetition"), QStringLiteral("repeat"));
    disponibiliteButton_ = menuButton(QStringLiteral("newEventDisponibilite"),
                                      QStringLiteral("event_available"));
    rappelButton_ = menuButton(QStringLiteral("newEventRappel"), QStringLiteral("notifications"));
    sensibiliteButton_ = menuButton(QStringLiteral("newEventSensibilite"), QStringLiteral("lock"));
    for (QToolButton *button : {repetitionButton_, disponibiliteButton_, rappelButton_, sensibiliteButton_})
        row->addWidget(button);
    // The cast is unchecked and relies on appDialogColumn() having installed a QVBoxLayout;
    // buildFields() relies on the same.
    static_cast<QVBoxLayout *>(layout())->addWidget(commands);
}

void NewEventDialog::buildFields()
{
    const AppL10n &texts = texts_;
    auto *column = static_cast<QVBoxLayout *>(layout());
    title_ = field(QStringLiteral("newEventTitle"), texts.calendarAjouterTitre(), this);
    // titleValue() later asks whether this text is still the one shown, so the title must be set
    // through showStoredText() and not through setText().
    if (existing_)
        kit::showStoredText(title_, existing_->title);
    column->addWidget(title_);
    attendees_ = field(QStringLiteral("newEventAttendees"), texts.calendarInviterParticipants(), this);
    column->addWidget(attendees_);

    auto *dateRow = new QHBoxLayout;
    dayButton_ = new QPushButton(this);
    dayButton_->setObjectName(QStringLiteral("newEventDay"));
    startButton_ = new QPushButton(this);
    startButton_->setObjectName(QStringLiteral("newEventStart"));
    dash_ = new QLabel(QStringLiteral("–"), this);
    endButton_ = new QPushButton(this);
    endButton_->setObjectName(QStringLiteral("newEventEnd"));
    connect(dayButton_, &QPushButton::clicked, this, &NewEventDialog::pickDay);
    connect(startButton_, &QPushButton::clicked, this, [this] { pickTime(true); });
    connect(endButton_, &QPushButton::clicked, this, [this] { pickTime(false); });
    dateRow->addWidget(dayButton_);
    dateRow->addWidget(startButton_);
    dateRow->addWidget(dash_);
    dateRow->addWidget(endButton_);
    dateRow->addStretch();
    column->addLayout(dateRow);

    location_ = field(QStringLiteral("newEventLocation"), texts.calendarAjouterLieu(), this);
    if (existing_ && existing_->location)
        kit::showStoredText(location_, *existing_->location);
    column->addWidget(location_);
    categories_ = field(QStringLiteral("newEventCategories"), texts.calendarCategories(), this);
    column->addWidget(categories_);
    allDayBox_ = new QCheckBox(texts.calendarJourneeEntiere(), this);
    allDayBox_->setObjectName(QStringLiteral("newEventAllDay"));
    // Set before the signal is connected, so the initial state does not count as a toggle by the
    // user.
    allDayBox_->setChecked(allDay_);
    connect(allDayBox_, &QCheckBox::toggled, this, [this](bool on) {
        allDay_ = on;
        refreshDateRow();
    });
    column->addWidget(allDayBox_);
    column->addWidget(divider(this));
    description_ = new QPlainTextEdit(this);
    // Tab moves on to the next control, as in every other field of the dialog.
    description_->setTabChangesFocus(true);
    description_->setObjectName(QStringLiteral("newEventDescription"));
    description_->setPlaceholderText(texts.calendarAjouterDescription());
    // Room for three to four lines of text plus 12 pixels: a line spacing of 16 gives a height
    // between 60 and 76.
    const int line = description_->fontMetrics().lineSpacing();
    description_->setMinimumHeight(line * 3 + 12);
    description_->setMaximumHeight(line * 4 + 12);
    column->addWidget(description_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("newEventError"));
    // The message can quote an address just as it was typed; as plain text, markup in it is shown
    // and not interpreted.
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeRoles::of(palette()).error.name()));
    error_->hide();
    column->addWidget(error_);
}

void NewEventDialog::refreshMenus()
{
    const AppL10n &texts = texts_;
    // Fills one menu from scratch: its button's text, then one checkable entry for each item. The
    // position in items is what choose receives, so items and the list that choose reads must have
    // the same order.
    const auto fill = [this](QToolButton *button, const QString &text,
                             const QList<std::pair<QString, bool>> &items,
                             const std::function<void(int)> &choose) {
        button->setText(kit::withoutBidiControls(text));
        button->setToolTip(text);
        QMenu *menu = button->menu();
        menu->clear();
        for (int i = 0; i < items.size(); ++i) {
            QAction *action = kit::addOutsideEntry(menu, items.at(i).first);
            action->setObjectName(button->objectName() + QStringLiteral("-") + QString::number(i));
            action->setCheckable(true);
            action->setChecked(items.at(i).second);
            // The lambda keeps its own copies of choose and i, since both outlive this call.
            // Refilling all the menus afterwards moves the check mark and updates the button's
            // text.
            connect(action, &QAction::triggered, this, [this, choose, i] {
                choose(i);
                refreshMenus();
            });
        }
    };
    QList<std::pair<QString, bool>> items;
    for (EventRepetition r : eventRepetitions())
        items.append({choice(r).libelle, r == repetition_});
    // With no repetition the button shows the general event label instead of the choice's own,
    // which still appears in the menu.
    fill(repetitionButton_,
         repetition_ == EventRepetition::aucune ? texts.calendarEvent() : choice(repetition_).libelle, items,
         [this](int i) { repetition_ = eventRepetitions().at(i); });
    items.clear();
    for (EventDisponibilite d : eventDisponibilites())
        items.append({choice(d).libelle, d == disponibilite_});
    fill(disponibiliteButton_, choice(disponibilite_).libelle, items,
         [this](int i) { disponibilite_ = eventDisponibilites().at(i); });
    items.clear();
    QString reminderText = reminderChoices().first().libelle;
    for (const ReminderChoice &c : reminderChoices()) {
        // Two empty optionals compare equal, so the entry without a reminder is checked at first;
        // an empty one never equals 0, the reminder at the start.
        items.append({c.libelle, c.minutes == reminder_});
        if (c.minutes == reminder_)
            reminderText = c.libelle;
    }
    fill(rappelButton_, reminderText, items, [this](int i) { reminder_ = reminderChoices().at(i).minutes; });
    items.clear();
    for (EventSensibilite s : eventSensibilites())
        items.append({choice(s).libelle, s == sensibilite_});
    fill(sensibiliteButton_, choice(sensibilite_).libelle, items,
         [this](int i) { sensibilite_ = eventSensibilites().at(i); });
}

void NewEventDialog::refreshDateRow()
{
    dayButton_->setText(day_.toString(QStringLiteral("dd/MM/yyyy")));
    startButton_->setText(start_.toString(QStringLiteral("HH:mm")));
    endButton_->setText(end_.toString(QStringLiteral("HH:mm")));
    // An all-day event hides its times but keeps them in start_ and end_, so unticking the box
    // brings them back.
    startButton_->setVisible(!allDay_);
    dash_->setVisible(!allDay_);
    endButton_->setVisible(!allDay_);
}

void NewEventDialog::setBusy(bool busy)
{
    busy_ = busy;
    // The children are disabled one by one because disabling the dialog itself would disable the
    // error line as well.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w != error_)
            w->setEnabled(!busy);
    }
    // Must follow the loop: on leaving the busy state it has just enabled the four menu buttons,
    // which an edit keeps disabled. The fields are therefore made unchangeable more than once in a
    // dialog's life.
    lockUnsentFields();
    // The label stays; the ring takes the icon's place (a blank icon keeps the room for it).
    QPixmap blank(kSaveIconSize, kSaveIconSize);
    // A new QPixmap has undefined content until it is filled.
    blank.fill(Qt::transparent);
    save_->setIcon(
        busy ? QIcon(blank)
             : kit::Icons::icon(QStringLiteral("save"), ThemeRoles::of(palette()).onPrimary, kSaveIconSize));
    if (busy) {
        // The width of icon, a gap of 4 and text, centred as one block; the ring goes to its left
        // end. With a button 110 wide and a text of 50, the block is 70 and the ring starts at 20.
        const int label = kSaveIconSize + 4 + save_->fontMetrics().horizontalAdvance(save_->text());
        saveRing_->move((save_->width() - label) / 2, (save_->height() - kSaveIconSize) / 2);
    }
    saveRing_->setEnabled(true);
    saveRing_->setVisible(busy);
}

// The change request carries the title, day, times and all-day flag only: the other fields
// show what the event holds but take no typing, so that nothing typed is silently dropped. They
// wear the read-only look and are no Tab stop (a click still selects their text to copy).
void NewEventDialog::lockUnsentFields()
{
    if (!existing_)
        return;
    // These three stay empty or keep the stored text, so save() parses an untouched attendee field
    // in an edit too.
    for (QLineEdit *edit : {attendees_, location_, categories_})
        makeUnchangeable(edit);
    makeUnchangeable(description_);
    for (QToolButton *button : {repetitionButton_, disponibiliteButton_, rappelButton_, sensibiliteButton_})
        button->setEnabled(false);
}

void NewEventDialog::setError(const QString &text)
{
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

void NewEventDialog::pickDay()
{
    // The lambda captures nothing on purpose: parameters are copied into the coroutine's frame,
    // while captures would die with the temporary lambda at the first suspension. The weak pointer
    // then tells whether the dialog outlived the picker.
    [](QPointer<NewEventDialog> self) -> QCoro::Task<> {
        const QDate today = kit::Clock::current()->now().toLocalTime().date();
        // A new event may be picked from yesterday on, an edited one from 1095 days (three times
        // 365) back; both reach 1095 days ahead.
        const QDate first = today.addDays(self->existing_ ? -1095 : -1);
        const std::optional<QDate> picked = co_await pickCalendarDay(self, self->day_, first,
                                                                     today.addDays(1095));
        // Self is tested first, since the dialog may be gone by now. Without a picked day nothing
        // changes, and dayTouched_ stays as it was.
        if (!self || !picked)
            co_return;
        self->day_ = *picked;
        self->dayTouched_ = true;
        self->refreshDateRow();
    }(this);
}

void NewEventDialog::pickTime(bool forStart)
{
    // A coroutine without captures, for the same reason as in pickDay(); forStart is passed as a
    // parameter so that it survives the wait.
    [](QPointer<NewEventDialog> self, bool forStart) -> QCoro::Task<> {
        const std::optional<QTime> picked = co_await pickCalendarTime(self,
                                                                      forStart ? self->start_ : self->end_);
        if (!self || !picked)
            co_return;
        if (forStart) {
            // Measured before start_ is overwritten. An edited event from 9:00 to 10:30 has 5400
            // seconds, so a new start at 14:00 shows 15:30 as its end.
            const int length = self->start_.secsTo(self->end_);
            self->start_ = *picked;
            self->startTouched_ = true;
            // A new event gets the usual half hour; an edited one keeps its length.
            if (!self->existing_ || self->endTouched_ || length <= 0)
                self->end_ = endAfterPickedStart(*picked);
            else
                self->end_ = picked->addSecs(length);
        } else {
            // The order of the times is not checked here, so that the user may pick them in either
            // order; save() compares them for an edit.
            self->end_ = *picked;
            self->endTouched_ = true;
        }
        self->refreshDateRow();
    }(this, forStart);
}

// The stored title as it came while it shows untouched (its bidi controls kept), else as typed.
QString NewEventDialog::titleValue() const
{
    // A stored title that is blank falls through to the typed text, which trims to nothing, and
    // save() then asks for a title.
    if (const std::optional<QString> kept = kit::unchangedStoredText(title_);
        kept && !kit::trimmedBlank(*kept).isEmpty())
        return *kept;
    return kit::trimmedBlank(title_->text());
}

std::pair<QDateTime, QDateTime> NewEventDialog::newEventTimes() const
{
    if (allDay_) {
        const QDateTime start = localMidnight(day_);
        // The end is exclusive: 3 March runs from its midnight to that of 4 March. Adding a
        // calendar day instead of 24 hours keeps this right when the clocks change.
        return {start, localMidnight(day_.addDays(1))};
    }
    return {QDateTime(day_, start_, Qt::LocalTime), QDateTime(day_, end_, Qt::LocalTime)};
}

// An edit keeps what the user left alone: untouched day and times send the loaded start and
// end (of the series' earliest loaded occurrence for a repeating event), so renaming an
// overnight or multi-day event never sends an end before its start; a moved start or day
// carries the end along.
std::pair<QDateTime, QDateTime> NewEventDialog::editedTimes() const
{
    CalendarOccurrence base = *existing_;
    // For a repeating event the base is another occurrence than the one shown, so everything below
    // that the user left alone must come from base and not from day_, start_ or end_.
    if (const std::optional<CalendarOccurrence> first = earliestLoaded(cubit_, existing_->eventId))
        base = *first;
    const QDateTime loadedStart = base.startAt.toLocalTime();
    const QDateTime loadedEnd = base.endAt.toLocalTime();
    const bool allDayChanged = allDay_ != existing_->allDay;
    if (!dayTouched_ && !startTouched_ && !endTouched_ && !allDayChanged)
        return {loadedStart, loadedEnd};
    // An untouched day is the base's date: day_ holds the date of the occurrence that was clicked.
    const QDate day = dayTouched_ ? day_ : loadedStart.date();
    if (allDay_) {
        // A switch to all-day gives a single day; an event that already was all-day keeps its
        // length, at least 1. From 3 to 5 March is 2 days, so moved to 10 March it ends at the
        // midnight of 12 March.
        const qint64 days = allDayChanged ? 1
                                          : std::max<qint64>(1, loadedStart.date().daysTo(loadedEnd.date()));
        return {localMidnight(day), localMidnight(day.addDays(days))};
    }
    const QDateTime start(day, startTouched_ || allDayChanged ? start_ : loadedStart.time(), Qt::LocalTime);
    // A picked end has a time but no date, so it is put on the start's day. If that is not after
    // the start, save() refuses it.
    if (endTouched_)
        return {start, QDateTime(day, end_, Qt::LocalTime)};
    if (allDayChanged)
        return {start, QDateTime(day, end_, Qt::LocalTime)};
    // The loaded length is carried over with its date: 22:00 to 01:00 is 10800 seconds, so a start
    // moved to 23:00 ends at 02:00 the next day.
    return {start, start.addSecs(loadedStart.secsTo(loadedEnd))};
}

void NewEventDialog::save()
{
    // save() is public and can be called without the button, so disabling the button alone would
    // not stop a second request.
    if (busy_)
        return;
    const AppL10n &texts = texts_;
    const QString title = titleValue();
    if (title.isEmpty()) {
        setError(texts.calendarDonnezTitre());
        return;
    }
    // Clears the message of an earlier attempt before the remaining checks, which may set a new
    // one.
    setError(QString());
    const QList<EventAttendeeDraft> attendees = participantsSaisis(attendees_->text());
    if (const std::optional<QString> invalid = premierParticipantInvalide(attendees)) {
        setError(texts.calendarAdresseInvalide(*invalid));
        return;
    }
    Request request;
    request.event.title = title;
    request.event.allDay = allDay_;
    if (existing_) {
        const auto [start, end] = editedTimes();
        // Equal times are refused as well. Only the edit branch compares them here.
        if (end <= start) {
            setError(CalendarRepository::kEndBeforeStartMessage);
            return;
        }
        // The presence of eventId is what makes storeEvent() update instead of create, so the
        // other branch must leave it empty.
        request.eventId = existing_->eventId;
        request.event.startAt = start;
        request.event.endAt = end;
    } else {
        const auto [start, end] = newEventTimes();
        request.event.startAt = start;
        request.event.endAt = end;
        request.event.attendees = attendees;
        request.event.categories = categories_->text();
        request.event.description = description_->toPlainText();
        request.event.location = location_->text();
        request.event.recurrenceRule = choice(repetition_).valeur;
        request.event.visibility = choice(sensibilite_).valeur;
        request.event.transparency = choice(disponibilite_).valeur;
        // Tests that a reminder was chosen, not that it is above zero: 0 minutes still sends one.
        if (reminder_)
            request.event.reminders = {EventReminderDraft{*reminder_, QStringLiteral("DISPLAY")}};
    }
    // The request travels as a QVariant, which the save callback in showNewEventDialog() unpacks
    // as the same type; the two must change together.
    if (route_)
        route_->close(QVariant::fromValue(request));
}

namespace {

// Stores what the dialog hands over; nothing when it is stored, else the text that says why
// not. The repository's own refusals (a past start, an end before the start) name their
// cause already; any other failure is said with its cause.
QCoro::Task<std::optional<QString>> storeEvent(QPointer<CalendarCubit> cubit, AppL10n texts,
                                               NewEventDialog::Request request)
{
    try {
        // The cubit may have been destroyed while the dialog was open. The exception is caught
        // below, so the user reads the general failure text and not the message given here.
        if (!cubit)
            throw CalendarStateError(CalendarCubit::kNoCalendarMessage);
        if (request.eventId) {
            const NewCalendarEvent &e = request.event;
            co_await cubit->updateEvent(*request.eventId, e.title, e.startAt, e.endAt, e.allDay);
        } else {
            co_await cubit->createEvent(std::move(request.event));
        }
    } catch (const CalendarArgumentError &error) {
        co_return error.message().isEmpty() ? texts.calendarCreationRefusee() : error.message();
    } catch (const CalendarStateError &) {
        co_return texts.calendarCreationEchouee();
    } catch (...) {
        co_return texts.calendarCreationFailedBecause(appErrorText(AppError::fromCurrent(), texts));
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<> showNewEventDialog(QWidget *context, CalendarCubit *cubit, QDateTime day,
                                 std::optional<CalendarOccurrence> existing)
{
    QDate shown = existing ? existing->startAt.toLocalTime().date() : day.toLocalTime().date();
    const QDate today = kit::Clock::current()->now().toLocalTime().date();
    // Opened for 3 March on 12 March, a new event starts on 12 March, and so does one with an
    // invalid day. An edited event keeps its own day, even a past one.
    if (!existing && (!shown.isValid() || shown < today))
        shown = today;
    const AppL10n texts = viewTexts(context);
    // The dialog, for the failure's line in it.
    auto page = std::make_shared<QPointer<NewEventDialog>>();
    // The builder fills page and the failure callback reads it, so both share one pointer through
    // the shared_ptr. The QPointer inside turns null when the dialog is destroyed.
    kit::AppDialogBuilder buildDialog = [texts, cubit, shown, existing, page](kit::AppDialogRoute &route) {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("newEventScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *dialog = new NewEventDialog(texts, cubit, shown, existing, route);
        *page = dialog;
        scroll->setWidget(dialog);
        // As tall as the content while the window has room; the column scrolls beyond that.
        const int room = route.parentWidget() ? route.parentWidget()->height() - 48 : 640;
        // Measured at the dialog's width: the command row may take two lines there.
        const int content = dialog->hasHeightForWidth() ? dialog->heightForWidth(kDialogWidth)
                                                        : dialog->sizeHint().height();
        // With a window 900 high the room is 852: content of 500 gives 502, content of 1000 gives
        // 852. The room never counts as less than 240, however low the window.
        scroll->setMinimumHeight(
            std::min(std::max(content, dialog->sizeHint().height()) + 2, std::max(240, room)));
        // Leaves room for the vertical bar beside the dialog's full width, because the horizontal
        // bar is switched off and could not reveal what is cut.
        scroll->setMinimumWidth(kDialogWidth + 2 + scroll->verticalScrollBar()->sizeHint().width());
        return scroll;
    };
    // Held weakly for the time the dialog is open, so that storeEvent() can see that the cubit is
    // gone.
    QPointer<CalendarCubit> holder(cubit);
    kit::EditorSave save = [holder, texts](QVariant value) {
        return storeEvent(holder, texts, value.value<NewEventDialog::Request>());
    };
    kit::SaveFailureSink said = [page](const QString &text) {
        if (*page)
            (*page)->setError(text);
    };
    co_await kit::showEditorUntilSaved(context, std::move(buildDialog), std::move(save), std::move(said));
}
