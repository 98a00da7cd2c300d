/*
 * Decides from scheme and host alone whether a URL is https or plain http to this machine.
 */
#include "kit/http/local_http_url.h"

#include <QHostAddress>
#include <QUrl>

namespace kit {

bool isHttpsOrLocalHttp(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Parses literal addresses only, without a name lookup; any other host name gives a null
    // address and is refused.
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

} // namespace kit
