// The Help tab's two aids and the search-operators sheet: the six tips with their actions,
// the keyboard shortcuts of the user's scheme, and the operators the search field knows.
#pragma once

#include "features/support/presentation/tips_dialog.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class AppL10n;

namespace ribbon {

using Tip = ::Tip;

// One row of the shortcuts sheet: what it does, its keys.
using ShortcutRow = QPair<QString, QString>;

// The rows of the scheme, compared exactly: "gmail", "yahoo", "off" (none); any other value
// the default rows.
QList<ShortcutRow> shortcutRows(const QString &scheme);
// Opens the sheet without waiting.
void showShortcuts(QWidget *context, const QString &scheme);
// Opens the search operators dialog without waiting.
void showSearchOperators(QWidget *context);
// The operators, in their order: description, syntax.
QList<QPair<QString, QString>> searchOperators(const AppL10n &texts);

// The six tips; `openSettings` opens the settings dialog at a sub-entry.
QList<Tip> conseils(QWidget *context, const QString &scheme,
                    std::function<void(std::optional<QString> subEntry)> openSettings);
// Opens the tips dialog without waiting; a tip's action runs once the dialog has closed.
void showTips(QWidget *context, QList<Tip> tips);

} // namespace ribbon
