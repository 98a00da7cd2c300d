// A realtime frame as the application sees it: its STOMP headers and its body, a JSON
// object.
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

struct MailStompFrame {
    QHash<QString, QString> headers;
    QJsonObject body;
};

Q_DECLARE_METATYPE(MailStompFrame)
