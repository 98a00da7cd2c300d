#include "features/settings/presentation/settings_panels.h"

#include "features/account/presentation/rules_screen.h"
#include "features/settings/application/mail_settings_cubit.h"
#include "features/settings/presentation/auto_reply_section.h"
#include "features/settings/presentation/signature_section.h"
#include "features/settings/presentation/trusted_senders_section.h"

// The two sections below follow the holder's later states themselves: the dialog builds them
// once per visit, so that what the user types is not thrown away by a new state.
QWidget *buildSignaturePanel(std::shared_ptr<MailSettingsCubit> mailSettings,
                             const MailSettingsLoaded &loaded, QWidget *parent)
{
    return new SignatureSection(parent, mailSettings.get(), loaded);
}

QWidget *buildAutoReplyPanel(std::shared_ptr<MailSettingsCubit> mailSettings,
                             const MailSettingsLoaded &loaded, QWidget *parent)
{
    return new AutoReplySection(parent, mailSettings.get(), loaded);
}

QWidget *buildRulesPanel(QWidget *parent)
{
    return new RulesSection(parent);
}

QWidget *buildTrustedSendersPanel(QWidget *parent)
{
    return new TrustedSendersSection(parent);
}
