/*
 * Picks icon names by a fixed precedence: the folder test first, then the document family, then
 * the MIME type for what is left.
 */
#include "features/files/presentation/files_icons.h"

QString files_icons::forFamily(const QString &family)
{
    if (family == drive::kPdf || family == drive::kWord)
        return QStringLiteral("description");
    if (family == drive::kExcel)
        return QStringLiteral("table_chart");
    if (family == drive::kPowerPoint)
        return QStringLiteral("slideshow");
    if (family == drive::kOther)
        return QStringLiteral("insert_drive_file");
    return QString();
}

QString files_icons::forItem(const DriveItem &item)
{
    if (item.isFolder())
        return QStringLiteral("folder");
    const QString family = item.family();
    // An image named scan.pdf gets the document glyph, since the family outranks the media test.
    if (family != drive::kOther)
        return forFamily(family);
    return item.isMedia() ? QStringLiteral("image") : QStringLiteral("insert_drive_file");
}
