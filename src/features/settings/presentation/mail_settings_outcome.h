// The outcome of a mail-settings save, shown as a notice in the notice area nearest to the panel
// that started it (the settings dialog's own): a failed save must not pass for a saved one.
#pragma once

#include "features/settings/application/mail_settings_state.h"

class QWidget;

class MailSettingsOutcome {
public:
    // The panel asks the holder to save; the next settled outcome is its own.
    void expect() { awaiting_ = true; }
    // Shows the saved notice or the error once the holder has settled the expected save.
    void follow(QWidget *panel, const MailSettingsLoaded &state);

private:
    bool awaiting_ = false;
};
