// The catalogue a reading view reads its texts from: the nearest provided one, else the
// catalogue of the system's language.
#pragma once

#include "l10n/app_l10n.h"

#include <QString>

class QWidget;

AppL10n readingTexts(const QWidget *view);

struct Notice;
// A notice made of a text alone.
Notice textNotice(const QString &text);
