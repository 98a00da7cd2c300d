/*
 * Fills the Help tab with one group of six buttons, each running a lambda on the tab when pressed.
 * The shortcuts and tips views get the keyboard scheme read at that moment, and support and
 * feedback share one report page opened in two modes. The diagnostics button starts a coroutine
 * that collects the text, copies it and then reports through the notify callback. The openSettings
 * and notify members are public and are read at press time, so an owner can set them after
 * construction.
 */
#include "app/shell/ribbon/help_tab.h"

#include "app/shell/ribbon/ribbon_controls.h"
#include "app/shell/ribbon/ribbon_dialogs.h"
#include "app/shell/ribbon/ribbon_texts.h"
#include "app/shell/ribbon/tips_and_shortcuts.h"
#include "features/settings/application/user_settings_cubit.h"
#include "features/support/domain/diagnostics.h"
#include "features/support/presentation/bug_report_page.h"
#include "kit/launcher/clipboard.h"
#include "kit/start_detached.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPointer>

namespace ribbon {

namespace {
Q_LOGGING_CATEGORY(lcHelpTab, "MailRibbon.Help")
} // namespace

HelpTab::HelpTab(std::shared_ptr<UserSettingsCubit> settings, QWidget *parent)
    : QWidget(parent), settings_(std::move(settings))
{
    setObjectName(QStringLiteral("ribbonHelpTab"));
    const AppL10n t = textsFor(parent);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
    row->addWidget(new RibbonGroup(
        t.ribbonHelp(),
        {tallAction(
             QStringLiteral("keyboard"), t.ribbonShortcuts(), QStringLiteral("helpShortcutsButton"),
             [this] { showShortcuts(this, keyboardScheme()); }, t.ribbonShortcutsUnavailable()),
         tallAction(
             QStringLiteral("lightbulb"), t.tipsTitre(), QStringLiteral("helpTipsButton"),
             [this] { showTips(this, conseils(this, keyboardScheme(), openSettings)); },
             t.ribbonTipsUnavailable()),
         tallAction(
             QStringLiteral("support_agent"), t.ribbonSupport(), QStringLiteral("helpSupportButton"),
             [this] { BugReportPage::open(this, BugReportKind::problem); }, t.ribbonSupportUnavailable()),
         tallAction(
             QStringLiteral("feedback"), t.ribbonFeedback(), QStringLiteral("helpFeedbackButton"),
             [this] { BugReportPage::open(this, BugReportKind::feedback); }, t.ribbonFeedbackUnavailable()),
         tallAction(
             QStringLiteral("content_copy"), t.ribbonDiagnostics(), QStringLiteral("helpDiagnosticsButton"),
             [this] { kit::startDetached(copyDiagnostic(), lcHelpTab()); }, t.ribbonDiagnosticsUnavailable()),
         tallAction(
             QStringLiteral("info"), t.settingsSectionAbout(), QStringLiteral("helpAboutButton"),
             [this] {
                 // The constructor's own texts are a local that is gone by the time the button is
                 // pressed, so they are looked up again here.
                 const AppL10n texts = textsFor(this);
                 informDialog(this, QStringLiteral("aboutDialog"), texts.appTitle(), texts.ribbonAboutBody());
             },
             t.ribbonUnavailable())}));
    row->addSpacing(8);
    row->addStretch(1);
}

QCoro::Task<> HelpTab::copyDiagnostic()
{
    // The tab can be destroyed while the diagnostic is being collected. The guard is taken before
    // the wait and tested right after it, before any member is touched; if the tab is gone,
    // nothing is copied.
    QPointer<HelpTab> self(this);
    const QString text = co_await collecterDiagnostic();
    if (!self)
        co_return;
    kit::Clipboard::current()->setText(text);
    // The callback is optional: unset, the text is still copied, just without a notice. Passing
    // false leaves a notice already on screen in place.
    if (notify)
        notify(textsFor(this).ribbonDiagnosticsCopied(), false);
}

QString HelpTab::keyboardScheme() const
{
    return settings_ ? settings_->state().keyboardScheme() : QStringLiteral("outlook");
}

} // namespace ribbon
