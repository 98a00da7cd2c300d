/*
 * Turns the first settled state after an expected save into one notice, an error taking
 * precedence.
 */
#include "features/settings/presentation/mail_settings_outcome.h"

#include "core/widgets/notice_host.h"

#include <QWidget>

void MailSettingsOutcome::follow(QWidget *panel, const MailSettingsLoaded &state)
{
    if (!awaiting_ || state.saving)
        return;
    const std::optional<QString> text = state.error ? state.error : state.savedNotice;
    if (!text)
        return;
    // Cleared first, so later states raise no second notice.
    awaiting_ = false;
    NoticeHost *host = NoticeHost::nearest(panel);
    if (!host)
        host = NoticeHost::ofWindow(panel);
    host->showNotice(Notice{.text = *text});
}
