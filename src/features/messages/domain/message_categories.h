// A message's categories are the server's text: each is marked as outside text as it is read,
// and goes back exactly as it came unless the person typed a new list.
#pragma once

#include "kit/safe_html/outside_text.h"

#include <QList>
#include <QStringList>

// Each text as a category: as read from the wire, or as typed for the server to store (it comes
// back from there as any other category).
QList<kit::OutsideText> categoriesOf(const QStringList &raw);
QStringList categoriesForWire(const QList<kit::OutsideText> &categories);
// The categories in one text, ", " between them: what the Categorize field shows, and gives
// back as it came while the person leaves it as it is.
kit::OutsideText categoriesInOneText(const QList<kit::OutsideText> &categories);
