#include "features/settings/presentation/settings_panels.h"

#include "core/widgets/dialog_page.h"
#include "features/settings/application/mail_settings_cubit.h"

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

QWidget *buildSignaturePanel(std::shared_ptr<MailSettingsCubit>, const MailSettingsLoaded &, QWidget *parent)
{
    return settingsPanelStandIn(QStringLiteral("signaturePanel"), viewTexts(parent).settingsSubSignatures(),
                                parent);
}

QWidget *buildAutoReplyPanel(std::shared_ptr<MailSettingsCubit>, const MailSettingsLoaded &, QWidget *parent)
{
    return settingsPanelStandIn(QStringLiteral("autoReplyPanel"),
                                viewTexts(parent).settingsSectionAutoReply(), parent);
}

QWidget *buildRulesPanel(QWidget *parent)
{
    return settingsPanelStandIn(QStringLiteral("rulesPanel"), viewTexts(parent).navRules(), parent);
}

QWidget *buildTrustedSendersPanel(QWidget *parent)
{
    return settingsPanelStandIn(QStringLiteral("trustedSendersPanel"),
                                viewTexts(parent).settingsNavTrustedSenders(), parent);
}

QWidget *buildMailDomainsPanel(QWidget *parent)
{
    return settingsPanelStandIn(QStringLiteral("mailDomainsPanel"),
                                viewTexts(parent).organisateurDomaineTitre(), parent);
}
