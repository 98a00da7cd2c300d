/*
 * Reads the drive service's JSON into plain value structs and answers the views' questions about
 * them. Text, number and flag members go through a JsonReader, while dates take a separate path,
 * so a bad date leaves a gap where a bad id throws. The folder, media, family and name tests work
 * from the stored fields at each call and cache nothing.
 */
#include "features/files/domain/drive_models.h"

#include "kit/json/iso_date_time.h"
#include "kit/json/json_reader.h"
#include "kit/local_time_batch.h"

#include <cmath>

namespace {

// The comparison is case-sensitive, so the caller must lower the name first and pass a lower-case
// suffix.
bool endsWith(const QString &lowerName, const char *suffix)
{
    return lowerName.endsWith(QLatin1String(suffix));
}

} // namespace

std::optional<QDateTime> drive::readDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const std::optional<QDateTime> parsed = IsoDateTime::parse(value.toString());
    if (!parsed || !parsed->isValid())
        return std::nullopt;
    // A listing reads two or three dates per entry: one shared look at the zone for them all,
    // and a fixed offset that later comparisons read without looking at the zone again.
    return kit::localTime(*parsed);
}

Drive Drive::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "Drive");
    Drive drive;
    drive.id = r.requiredText(QStringLiteral("id"));
    drive.rootItemId = r.text(QStringLiteral("rootItemId"));
    drive.type = r.optionalText(QStringLiteral("type"));
    return drive;
}

DriveItem DriveItem::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "DriveItem");
    DriveItem item;
    item.id = r.requiredText(QStringLiteral("id"));
    // The wrapper keeps the server's text as it came: family and nameContains read the raw form,
    // while a view asks for a cleaned one.
    item.name = kit::OutsideText(r.text(QStringLiteral("name"), kNoName));
    item.type = r.text(QStringLiteral("type"), QStringLiteral("FILE"));
    item.driveId = r.optionalText(QStringLiteral("driveId"));
    item.parentId = r.optionalText(QStringLiteral("parentId"));
    item.size = r.integer(QStringLiteral("size"));
    item.mimeType = r.optionalText(QStringLiteral("mimeType"));
    item.path = kit::outsideText(r.optionalText(QStringLiteral("path")));
    // Read from the raw object and not through the reader, so a number or a malformed text here
    // gives an absent date and the item still loads.
    item.updatedAt = drive::readDate(json.value(QStringLiteral("updatedAt")));
    item.createdAt = drive::readDate(json.value(QStringLiteral("createdAt")));
    item.shared = r.boolean(QStringLiteral("shared"));
    return item;
}

bool DriveItem::isFolder() const
{
    return type.toUpper() == QLatin1String("FOLDER");
}

bool DriveItem::isMedia() const
{
    // An absent MIME type becomes empty text, which matches neither prefix.
    const QString mime = mimeType.value_or(QString()).toLower();
    return mime.startsWith(QLatin1String("image/")) || mime.startsWith(QLatin1String("video/"));
}

QString DriveItem::family() const
{
    const QString mime = mimeType.value_or(QString()).toLower();
    const QString lower = name.rawForWire().toLower();
    // The first match wins, so the order settles conflicts: a name ending in .xlsx with a MIME
    // type containing "pdf" is a PDF. Either the name or the MIME type is enough for a match.
    if (mime.contains(QLatin1String("pdf")) || endsWith(lower, ".pdf"))
        return drive::kPdf;
    if (endsWith(lower, ".doc") || endsWith(lower, ".docx") || mime.contains(QLatin1String("wordprocessing")))
        return drive::kWord;
    if (endsWith(lower, ".xls") || endsWith(lower, ".xlsx") || mime.contains(QLatin1String("spreadsheet")))
        return drive::kExcel;
    if (endsWith(lower, ".ppt") || endsWith(lower, ".pptx") || mime.contains(QLatin1String("presentation")))
        return drive::kPowerPoint;
    return drive::kOther;
}

bool DriveItem::nameContains(const QString &query) const
{
    // An empty query matches any name, so an empty filter hides nothing.
    return name.rawForWire().contains(query, Qt::CaseInsensitive);
}

SharedItem SharedItem::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "SharedItem");
    SharedItem entry;
    const std::optional<QJsonObject> item = r.optionalObject(QStringLiteral("item"));
    // The substitute object must carry an id, because DriveItem::fromJson throws without one, and
    // an empty name, because a missing one would read as "(sans nom)".
    entry.item = DriveItem::fromJson(
        item.value_or(QJsonObject{{QStringLiteral("id"), QString()}, {QStringLiteral("name"), QString()}}));
    entry.sharedByUserId = r.optionalText(QStringLiteral("sharedByUserId"));
    entry.sharedAt = drive::readDate(json.value(QStringLiteral("sharedAt")));
    return entry;
}

QString formatTaille(qint64 bytes)
{
    if (bytes < 1)
        return QStringLiteral("—");
    static const char *const units[] = {"o", "Ko", "Mo", "Go", "To"};
    double value = double(bytes);
    int unit = 0;
    // Stops at index 4, the last unit, so 2048 To stays in To. 1536 bytes take one division and
    // become 1.5 at unit 1.
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    QString number;
    if (unit == 0) {
        number = QString::number(bytes);
    } else {
        // Halves go away from zero, as in the program's other size texts; the value is
        // first brought to the nearest tenth so that 1.25 (held as 1.2499...) is not cut.
        const double tenths = std::round(value * 10.0);
        // For 1536 bytes tenths is 15, which gives "1.5" and then "1,5 Ko". The unit is already
        // fixed here, so 1048575 bytes read "1024,0 Ko" and not "1,0 Mo".
        number = QString::number(tenths / 10.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
    }
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}
