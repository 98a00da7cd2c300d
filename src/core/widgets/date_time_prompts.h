// A day or a time of day asked in an application dialog (an in-window overlay): a calendar or
// a time field over Cancel and OK. Nothing when the user cancels. The keyboard works as in a
// desktop dialog: Return (or a double click on a day) takes the value shown, and what is typed
// right after the prompt opens goes into it (the hours first, then the minutes).
#pragma once

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

class QWidget;

struct DatePrompt {
    QString pageKey;       // the page's object name
    QString okKey;         // the OK button's
    QString calendarKey{}; // the calendar's, when it needs one
    QDate first;
    QDate initial;
    QDate last;
    QString cancelText;
    QString okText;
    std::optional<Qt::DayOfWeek> firstDayOfWeek{}; // the locale's when none
    int spacing = 12;
};
QCoro::Task<std::optional<QDate>> promptDate(QWidget *context, DatePrompt prompt);

struct TimePrompt {
    QString pageKey;
    QString okKey;
    QString editKey{}; // the time field's, when it needs one
    QTime initial;
    QString cancelText;
    QString okText;
    int spacing = 12;
};
QCoro::Task<std::optional<QTime>> promptTime(QWidget *context, TimePrompt prompt);
