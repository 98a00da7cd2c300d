// The sheet that offers to turn a date found in a message into a calendar event.
#pragma once

#include "core/widgets/notice.h"
#include "features/messages/domain/detected_date.h"

#include <QCoroTask>
#include <QFrame>

#include <memory>

class AppL10n;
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
    // `repository` null: the registry's, taken on first use.
    DateEventSheet(DetectedDate date, QString messageId, QString subject,
                   std::shared_ptr<CalendarRepository> repository = nullptr, QWidget *parent = nullptr);

    QCoro::Task<> create();

Q_SIGNALS:
    // The event was created; the sheet is to close.
    void created(const QString &formattedDate);
    void closeRequested();

private:
    void setBusy(bool busy);
    void setError(const QString &text);

    DetectedDate date_;
    QString messageId_;
    std::shared_ptr<CalendarRepository> repository_;
    QLineEdit *title_ = nullptr;
    QLabel *error_ = nullptr;
    QPushButton *create_ = nullptr;
    QPushButton *cancel_ = nullptr;
};

// The notice once the event exists; with a router it offers to open the calendar and stays.
Notice dateEventCreatedNotice(const AppL10n &texts, const QString &formattedDate, kit::Router *router);

// Slides the sheet up from the bottom of `context`'s window, modal; completes when it closes.
QCoro::Task<> showDateEventSheet(QWidget *context, DetectedDate date, QString messageId, QString subject);
