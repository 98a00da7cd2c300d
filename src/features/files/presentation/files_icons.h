// The glyphs of the files module, by the role of what they show.
#pragma once

#include "features/files/domain/drive_models.h"

#include <QString>

namespace files_icons {

// Folder, document (PDF and Word), spreadsheet, presentation, image or generic file.
QString forItem(const DriveItem &item);
// The glyph of a family filter chip; empty for "Tout".
QString forFamily(const QString &family);

} // namespace files_icons
