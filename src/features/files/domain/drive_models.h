// The drive service's read models as the mail client sees them (a drive, a file or folder,
// an entry of a shared listing) and the helpers every drive view shares: the folder and
// media tests, the document family and the French size text.
#pragma once

#include "kit/safe_html/outside_text.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct Drive {
    QString id;
    QString rootItemId;
    std::optional<QString> type; // only "PERSONAL" (any case) means something to the client

    // Throws JsonTypeError on a missing or non-text id, or a member of the wrong type.
    static Drive fromJson(const QJsonObject &json);
    bool operator==(const Drive &) const = default;
};

struct DriveItem {
    QString id;
    kit::OutsideText name;
    QString type = QStringLiteral("FILE");
    std::optional<QString> driveId;
    std::optional<QString> parentId;
    qint64 size = 0;
    std::optional<QString> mimeType;
    std::optional<kit::OutsideText> path;
    std::optional<QDateTime> updatedAt; // local time
    std::optional<QDateTime> createdAt; // local time
    bool shared = false;

    static inline const QString kNoName = QStringLiteral("(sans nom)");

    // Throws JsonTypeError on a missing or non-text id, or a member of the wrong type;
    // unreadable dates are absent.
    static DriveItem fromJson(const QJsonObject &json);

    bool isFolder() const;
    bool isMedia() const;
    // "PDF", "Word", "Excel", "PowerPoint" or "Autres"; folders go through the same rules.
    QString family() const;
    // Whether the name holds `query`, case aside, as the server wrote it (a filter's test).
    bool nameContains(const QString &query) const;

    bool operator==(const DriveItem &) const = default;
};

struct SharedItem {
    DriveItem item;
    std::optional<QString> sharedByUserId;
    std::optional<QDateTime> sharedAt; // local time

    // An entry without "item" still reads, as an item with empty id and name.
    static SharedItem fromJson(const QJsonObject &json);
    bool operator==(const SharedItem &) const = default;
};

namespace drive {

// The family texts, which are also the files module's filter values.
inline const QString kPdf = QStringLiteral("PDF");
inline const QString kWord = QStringLiteral("Word");
inline const QString kExcel = QStringLiteral("Excel");
inline const QString kPowerPoint = QStringLiteral("PowerPoint");
inline const QString kOther = QStringLiteral("Autres");

// A drive date: text parsed as ISO-8601 and turned to local time (the instant at the local
// offset in force then, see kit::localTime); anything else is absent.
std::optional<QDateTime> readDate(const QJsonValue &value);

} // namespace drive

// "—" below one byte; else the number in o, Ko, Mo, Go or To (the unit chosen before
// rounding, one decimal past bytes, halves away from zero) with a decimal comma.
QString formatTaille(qint64 bytes);
