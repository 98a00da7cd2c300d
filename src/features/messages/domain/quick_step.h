// A named sequence of actions the user defined on the server. The server's list order is
// the display order, so the stored position is checked and dropped.
#pragma once

#include "features/messages/domain/quick_step_action.h"

#include <QJsonObject>
#include <QList>
#include <QString>

struct QuickStep {
    QString id;
    QString name;
    QList<QuickStepAction> actions;

    static QuickStep fromJson(const QJsonObject &json);

    bool operator==(const QuickStep &) const = default;
};
