// Calendar names from the catalogue shared by the side pane, the header bar and the grids.
#pragma once

#include "l10n/app_l10n.h"

#include <QStringList>

QStringList nomsDeMois(const AppL10n &texts);
QStringList abreviationsDeMois(const AppL10n &texts);
// A day after its month's abbreviation, in both languages ("Dec 1", "Déc 1").
QString monthAndDay(const AppL10n &texts, const QDate &day);
// Monday first.
QStringList initialesDeJours(const AppL10n &texts);
QStringList nomsDeJours(const AppL10n &texts);
// Decimal, padded with "0" to two characters.
QString two(int n);
// "Y-M-D" in decimal without leading zeros, for automation keys.
QString dayKey(const QDate &day);
