/*
 * Decides which links may be opened and supplies the default way to open them. The opener does not
 * check the scheme, so a link must pass lienLancable first.
 */
#include "features/messages/domain/message_links.h"

#include "kit/launcher/launcher.h"

namespace {

// The address is taken by value so the coroutine owns it while suspended.
QCoro::Task<bool> launchExternally(QUrl url)
{
    const auto launcher = kit::Launcher::current();
    co_return co_await launcher->openUrl(std::move(url), kit::LaunchMode::externalApplication);
}

} // namespace

LienLauncher lancerLien = launchExternally;

std::optional<QUrl> lienLancable(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host().isEmpty())
            return std::nullopt;
        return url;
    }
    if (scheme == QLatin1String("mailto") || scheme == QLatin1String("tel"))
        return url;
    return std::nullopt;
}
