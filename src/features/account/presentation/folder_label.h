// The text and the icon of a folder: well-known folders are named by the catalogue, so they
// follow the display language whatever name the server gives them.
#pragma once

#include "features/account/domain/folder.h"

#include <QString>

class AppL10n;

// A custom folder's name in its one-line shown form; at a depth above 0, only the name it has
// under its parent (Folder::leafName).
QString folderLabel(const AppL10n &l10n, const Folder &folder, int depth = 0);
// The outline icon font's glyph name for a folder type.
QString iconeDeDossier(const QString &type);
