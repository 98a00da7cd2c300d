// A saved subject and plain-text body the user starts messages from.
#pragma once

#include "kit/safe_html/outside_text.h"

#include <QJsonObject>
#include <QString>

// A template as the server gives it back.
struct MailTemplate {
    QString id;
    kit::OutsideText name;
    kit::OutsideText subject;
    kit::OutsideText body;

    // A missing or null key gives ""; a value of another type than text is malformed.
    static MailTemplate fromJson(const QJsonObject &json);

    bool operator==(const MailTemplate &) const = default;
};

// A template as the person writes it in the editor: their own typing, saved as typed.
struct MailTemplateDraft {
    QString name;
    QString subject;
    QString body;

    bool operator==(const MailTemplateDraft &) const = default;
};
