// The text and the icon of a folder: well-known folders are named by the catalogue, so they
// follow the display language whatever name the server gives them.
#pragma once

#include "features/account/domain/folder.h"

#include <QString>

class AppL10n;

// At a depth above 0, a custom folder shows only the part after the last "/", "." or "\"
// of its name, unless that separator is its first or last character.
QString folderLabel(const AppL10n &l10n, const Folder &folder, int depth = 0);
// The outline icon font's glyph name for a folder type.
QString iconeDeDossier(const QString &type);
