// The settings and add-account dialogs, opened over the current screen without waiting.
// Their sections come with the settings and accounts screens; until then each is a small
// dialog that names itself.
#pragma once

class QWidget;

void showSettingsDialog(QWidget *context);
void showAddAccountDialog(QWidget *context);
