#include "features/settings/presentation/settings_panels.h"

#include "core/widgets/dialog_page.h"
#include "features/settings/application/mail_settings_cubit.h"
#include "features/settings/presentation/auto_reply_section.h"
#include "features/settings/presentation/signature_section.h"
#include "features/settings/presentation/trusted_senders_section.h"

#include <QLabel>

namespace {

// Stands for a section still to come: its title, so the dialog can be walked through.
QWidget *settingsPanelStandIn(const QString &key, const QString &title, QWidget *parent)
{
    auto *label = new QLabel(title, parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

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
    return settingsPanelStandIn(QStringLiteral("rulesPanel"), viewTexts(parent).navRules(), parent);
}

QWidget *buildTrustedSendersPanel(QWidget *parent)
{
    return new TrustedSendersSection(parent);
}

QWidget *buildMailDomainsPanel(QWidget *parent)
{
    return settingsPanelStandIn(QStringLiteral("mailDomainsPanel"),
                                viewTexts(parent).organisateurDomaineTitre(), parent);
}
