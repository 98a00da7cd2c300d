// The bodies of five panels of the settings dialog, one function each, so the dialog keeps
// the choice of panel (and the panels' states) and only these bodies change as the sections
// are built.
#pragma once

#include <memory>

class MailSettingsCubit;
struct MailSettingsLoaded;
class QWidget;

// "Signatures": shown only once the mail settings are loaded.
QWidget *buildSignaturePanel(std::shared_ptr<MailSettingsCubit> mailSettings,
                             const MailSettingsLoaded &loaded, QWidget *parent);
// "Réponses automatiques": shown only once the mail settings are loaded.
QWidget *buildAutoReplyPanel(std::shared_ptr<MailSettingsCubit> mailSettings,
                             const MailSettingsLoaded &loaded, QWidget *parent);
// "Règles".
QWidget *buildRulesPanel(QWidget *parent);
// "Expéditeurs de confiance".
QWidget *buildTrustedSendersPanel(QWidget *parent);
