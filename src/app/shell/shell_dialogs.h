// The settings and add-account dialogs, opened over the current screen without waiting.
// Their sections come with the settings and accounts screens; until then each is a small
// dialog that names itself.
#pragma once

#include <QString>

#include <optional>

class QWidget;

// `subEntry` names the section to open at by its fixed id ("Règles", ...), in every language.
void showSettingsDialog(QWidget *context, std::optional<QString> subEntry = std::nullopt);
// Without waiting for the account; the folder list shown reloads once one is added.
void openAddAccountDialog(QWidget *context);
