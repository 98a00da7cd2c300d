// What the server reports after importing an archive: where it put the mail, the counts, and
// the messages it could not bring in.
#pragma once

#include "kit/safe_html/outside_text.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct MailImportError {
    kit::OutsideText path;
    std::optional<QString> errorCode; // checked, shown nowhere
    kit::OutsideText message;

    // Throws JsonTypeError on a member of the wrong type.
    static MailImportError fromJson(const QJsonObject &json);

    bool operator==(const MailImportError &) const = default;
};

struct MailImportReport {
    kit::OutsideText basePath;
    qint64 foldersResolved = 0;
    qint64 messagesCreated = 0;
    qint64 messagesOverwritten = 0;
    qint64 messagesSkipped = 0;
    qint64 messagesFailed = 0;
    qint64 durationMs = 0;
    QList<MailImportError> errors;

    // Numbers keep their integer part (3.9 reads 3). A member of the wrong type, an "errors"
    // that is not an array or an element of it that is not an object throws JsonTypeError:
    // the import then counts as failed rather than showing a made-up report.
    static MailImportReport fromJson(const QJsonObject &json);

    // Nothing created, replaced or already there, whatever failed.
    bool broughtNothing() const
    {
        return messagesCreated == 0 && messagesOverwritten == 0 && messagesSkipped == 0;
    }

    bool operator==(const MailImportReport &) const = default;
};
