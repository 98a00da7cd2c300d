// The catalogue a ribbon or title-bar widget reads: the one its window provides, else the
// system's choice (a widget not yet parented, or a test without a root view).
#pragma once

#include "l10n/app_l10n.h"

class QObject;
class QWidget;
class L10n;

namespace ribbon {

AppL10n textsFor(const QWidget *widget);
// The language controller above `widget`, to follow its changes; null when there is none.
L10n *languageOf(const QWidget *widget);
// The language code of textsFor(widget) ("fr", "en").
QString languageCodeOf(const QWidget *widget);

} // namespace ribbon
