// The notice after a bulk action: how many of the selected messages it was done on.
#pragma once

#include <QString>

#include <functional>

class AppL10n;

// `selected` as the selection bar counted it, `done` as the holder reported it; `success`
// gives the success text for a count.
QString bulkResultText(int selected, int done, const std::function<QString(int)> &success,
                       const AppL10n &l10n);
