// The dialog that creates an event, or renames and moves an existing one (edit mode).
#pragma once

#include "features/calendar/data/calendar_repository.h"
#include "features/calendar/domain/calendar_models.h"
#include "features/calendar/domain/event_draft.h"
#include "l10n/app_l10n.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class CalendarCubit;
class ProgressRing;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
namespace kit {
class AppDialogRoute;
}

// The attendee text split at "," and ";", each piece trimmed, empty pieces dropped.
QList<EventAttendeeDraft> participantsSaisis(const QString &text);
// The first address without "@", or beginning or ending with it.
std::optional<QString> premierParticipantInvalide(const QList<EventAttendeeDraft> &attendees);
// The end a picked start gets: 30 minutes later, wrapping past midnight.
QTime endAfterPickedStart(const QTime &start);

struct ReminderChoice {
    QString libelle;
    std::optional<int> minutes;
};
const QList<ReminderChoice> &reminderChoices();

class NewEventDialog : public QWidget {
    Q_OBJECT
public:
    // What Save hands over to be stored: a new event, or the changes of the edited one.
    struct Request {
        std::optional<QString> eventId; // set in edit mode
        NewCalendarEvent event;
    };

    NewEventDialog(AppL10n texts, CalendarCubit *cubit, QDate day, std::optional<CalendarOccurrence> existing,
                   kit::AppDialogRoute &route);

    bool isBusy() const { return busy_; }
    QDate day() const { return day_; }
    QTime start() const { return start_; }
    QTime end() const { return end_; }

    void pickDay();
    void pickTime(bool forStart);
    // Checks what was typed and closes the route with the request to store; the route keeps
    // the dialog (busy) until it is stored.
    void save();
    // Shows why the last save failed; what was typed stays.
    void setError(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildCommands();
    void buildFields();
    QToolButton *menuButton(const QString &key, const QString &icon);
    void refreshMenus();
    void refreshDateRow();
    void setBusy(bool busy);
    void lockUnsentFields();
    QString titleValue() const;
    std::pair<QDateTime, QDateTime> newEventTimes() const;
    std::pair<QDateTime, QDateTime> editedTimes() const;

    AppL10n texts_;
    QPointer<CalendarCubit> cubit_;
    QPointer<kit::AppDialogRoute> route_;
    std::optional<CalendarOccurrence> existing_;
    QDate day_;
    QTime start_ = QTime(9, 0);
    QTime end_ = QTime(9, 30);
    bool allDay_ = false;
    bool dayTouched_ = false;
    bool startTouched_ = false;
    bool endTouched_ = false;
    EventRepetition repetition_ = EventRepetition::aucune;
    EventSensibilite sensibilite_ = EventSensibilite::defaut;
    EventDisponibilite disponibilite_ = EventDisponibilite::occupe;
    std::optional<int> reminder_;
    bool busy_ = false;

    QPushButton *save_ = nullptr;
    ProgressRing *saveRing_ = nullptr;
    QToolButton *repetitionButton_ = nullptr;
    QToolButton *disponibiliteButton_ = nullptr;
    QToolButton *rappelButton_ = nullptr;
    QToolButton *sensibiliteButton_ = nullptr;
    QLineEdit *title_ = nullptr;
    QLineEdit *attendees_ = nullptr;
    QPushButton *dayButton_ = nullptr;
    QPushButton *startButton_ = nullptr;
    QLabel *dash_ = nullptr;
    QPushButton *endButton_ = nullptr;
    QLineEdit *location_ = nullptr;
    QLineEdit *categories_ = nullptr;
    QCheckBox *allDayBox_ = nullptr;
    QPlainTextEdit *description_ = nullptr;
    QLabel *error_ = nullptr;
    QPushButton *cancel_ = nullptr;
};

Q_DECLARE_METATYPE(NewEventDialog::Request)

// Opens the dialog and completes when it closes. A new event never opens on a past day.
QCoro::Task<> showNewEventDialog(QWidget *context, CalendarCubit *cubit, QDateTime day,
                                 std::optional<CalendarOccurrence> existing = std::nullopt);
