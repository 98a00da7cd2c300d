// The date headers that group the message list.
#pragma once

#include "kit/local_time_batch.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// `auto_` stands for the setting value "auto" (a keyword in C++).
enum class MessageGrouping { auto_, day, week, month, none };

// The member named exactly by the "groupBy" setting's value; `auto_` for anything else.
MessageGrouping messageGroupingFromSetting(const std::optional<QString> &value);

// The header texts, in the user's language.
struct MessageGroupLabels {
    QString today;
    QString yesterday;
    QString thisWeek;
    QString thisMonth;
    QString older;
    QString withoutDate;
    QString lastWeek;
    std::function<QString(const QString &firstDay, const QString &lastDay)> weekRange;
    QStringList months; // twelve names, January first
};

// The header of a row received at `date`, or none for no header. Days are counted between
// local calendar dates, so a daylight-saving change never moves a row to another header.
std::optional<QString> messageGroupLabel(const std::optional<QDateTime> &date, MessageGrouping grouping,
                                         const QDateTime &now, const MessageGroupLabels &labels);
// The same, with the date read through `local`: one look at the system's zone for a whole list.
std::optional<QString> messageGroupLabel(const std::optional<QDateTime> &date, MessageGrouping grouping,
                                         const QDateTime &now, const MessageGroupLabels &labels,
                                         const kit::LocalTimeBatch &local);
