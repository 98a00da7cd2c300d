/*
 * Builds an import report from the server's JSON, reading the members through JsonReader and
 * handing the elements of "errors" to MailImportError::fromJson(). The report is filled as a local
 * value, so an exception on the way leaves the caller with no half-read report.
 */
#include "features/settings/domain/mail_import_report.h"

#include "kit/json/json_reader.h"
#include "kit/json/json_type_error.h"

#include <QJsonArray>

MailImportError MailImportError::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "MailImportError");
    // The initializers follow the order of the struct's fields. Path and message are wrapped as
    // outside text, while the error code may be absent.
    return MailImportError{kit::OutsideText(r.text(QStringLiteral("path"))),
                           r.optionalText(QStringLiteral("errorCode")),
                           kit::OutsideText(r.text(QStringLiteral("message")))};
}

MailImportReport MailImportReport::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "MailImportReport");
    MailImportReport report;
    report.basePath = kit::OutsideText(r.text(QStringLiteral("basePath")));
    report.foldersResolved = r.integer(QStringLiteral("foldersResolved"));
    report.messagesCreated = r.integer(QStringLiteral("messagesCreated"));
    report.messagesOverwritten = r.integer(QStringLiteral("messagesOverwritten"));
    report.messagesSkipped = r.integer(QStringLiteral("messagesSkipped"));
    report.messagesFailed = r.integer(QStringLiteral("messagesFailed"));
    report.durationMs = r.integer(QStringLiteral("durationMs"));
    for (const QJsonValue &element : r.array(QStringLiteral("errors"))) {
        // Needed because toObject() gives an empty object for a value of another type, which would
        // hide the wrong type from the reader.
        if (!element.isObject())
            throw JsonTypeError("MailImportReport: an element of errors is not an object");
        report.errors.append(MailImportError::fromJson(element.toObject()));
    }
    return report;
}
