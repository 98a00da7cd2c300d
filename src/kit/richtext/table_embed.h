// The "table" block embed: a grid of plain-text cells kept as the JSON text {"cells": rows}.
#pragma once

#include "kit/richtext/delta_embed.h"

#include <QList>
#include <QStringList>

namespace kit::richtext {

using TableRows = QList<QStringList>;

inline const QString tableEmbedType = QStringLiteral("table");

// The embed whose value is the compact JSON text of {"cells": rows}.
DeltaEmbed tableBlockEmbed(const TableRows &rows);
// The rows of an embed value; whatever cannot be read (or reads as no row, or as an empty
// row) gives one row of one empty cell. Numbers and other JSON values give their text.
TableRows tableCellsFromData(const QString &value);
// Cells joined with " | ", rows with "\n", and a final "\n".
QString tablePlainText(const TableRows &rows);
// The mail HTML of one table embed value.
QString tableEmbedToHtml(const QString &value);

} // namespace kit::richtext
