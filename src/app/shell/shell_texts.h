// The catalogue a shell widget reads: the one its window provides, else the system's choice
// (a widget shown before it is parented, or in a test without a root view).
#pragma once

#include "l10n/app_l10n.h"

class QWidget;

AppL10n textsFor(const QWidget *widget);
