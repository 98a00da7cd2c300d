// The settings and add-account dialogs, opened over the current screen without waiting.
// Their sections come with the settings and accounts screens; until then each is a small
// dialog that names itself.
#pragma once

class QWidget;

void showSettingsDialog(QWidget *context);
// Without waiting for the account; the folder list shown reloads once one is added.
void openAddAccountDialog(QWidget *context);
