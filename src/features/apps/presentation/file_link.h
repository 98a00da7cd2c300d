// A drive file turned into a link for a message, and its insertion into the compose editor.
#pragma once

#include "features/files/domain/drive_models.h"

#include <QString>

#include <optional>

namespace kit::richtext {
class RichTextEdit;
}

struct FileLink {
    kit::OutsideText name;
    QString url;

    // The file's page on the web hub; absent without a drive or a parent folder. The drive
    // and folder ids are encoded as path segments (the link goes to recipients), the item id
    // as a form value ("+" for a blank).
    static std::optional<FileLink> pour(const DriveItem &item);
    static std::optional<FileLink> pour(const DriveItem &item, const QString &hubOrigin);

    bool operator==(const FileLink &) const = default;
};

// Inserts the name, on one line, at the cursor (the base end of a selection, which stays), or before the
// final line break when there is no cursor; links it; leaves the cursor after it.
void insertFileLink(kit::richtext::RichTextEdit &editor, const FileLink &link);
