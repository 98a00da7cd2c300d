/*
 * Derives the WebSocket address by editing text, without parsing it: only the first four letters
 * are swapped, so https becomes wss.
 */
#include "core/realtime/ws_url_from_http_base.h"

#include "core/api/build_settings.h"

QString wsUrlFromHttpBase(const QString &httpBase)
{
    QString base = httpBase;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.startsWith(QLatin1String("http")))
        base.replace(0, 4, QStringLiteral("ws"));
    return base + QStringLiteral("/ws/mail");
}

QString wsUrlFromHttpBase()
{
    return wsUrlFromHttpBase(BuildSettings::apiOrigin());
}
