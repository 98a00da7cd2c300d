// The sheet that offers to turn a date found in a message into a calendar event.
#pragma once

#include "core/widgets/notice.h"
#include "features/messages/domain/detected_date.h"
#include "l10n/app_l10n.h"

#include <QCoroTask>
#include <QFrame>

#include <memory>
#include <optional>

class CalendarRepository;
namespace kit {
class Router;
}
class QLabel;
class QLineEdit;
class QPushButton;

class DateEventSheet : public QFrame {
    Q_OBJECT
public:
    DateEventSheet(DetectedDate date, QString subject, QWidget *parent = nullptr);

    // The title the event gets: the field's text trimmed, else the default title.
    QString eventTitle() const;
    // While the creation runs, the title and the buttons wait.
    void setBusy(bool busy);
    void setError(const QString &text);

Q_SIGNALS:
    // Create was pressed: the event is to be created with this title.
    void createRequested(const QString &title);
    void closeRequested();

private:
    DetectedDate date_;
    QLineEdit *title_ = nullptr;
    QLabel *error_ = nullptr;
    QPushButton *create_ = nullptr;
    QPushButton *cancel_ = nullptr;
};

// Creates the event at `date` in the default calendar (else the first one), linked to the
// message: nothing when it exists, else the text that says why not.
QCoro::Task<std::optional<QString>> createDetectedDateEvent(std::shared_ptr<CalendarRepository> repository,
                                                            DetectedDate date, QString messageId,
                                                            QString title, AppL10n texts);

// The notice once the event exists; with a router it offers to open the calendar and stays.
Notice dateEventCreatedNotice(const AppL10n &texts, const QString &formattedDate, kit::Router *router);

// Slides the sheet up from the bottom of `context`'s window, modal; completes when it closes. The
// sheet stays, holding the title, until the event is created or the person gives it up.
QCoro::Task<> showDateEventSheet(QWidget *context, DetectedDate date, QString messageId, QString subject);
