// A saved subject and plain-text body the user starts messages from.
#pragma once

#include <QJsonObject>
#include <QString>

struct MailTemplate {
    QString id; // "" until the server saved it
    QString name;
    QString subject;
    QString body;

    // A missing or null key gives ""; a value of another type than text is malformed.
    static MailTemplate fromJson(const QJsonObject &json);

    bool operator==(const MailTemplate &) const = default;
};
