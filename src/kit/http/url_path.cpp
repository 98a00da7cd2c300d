#include "kit/http/url_path.h"

namespace kit {

QString encodePathSegment(const QString &id)
{
    if (id == QLatin1String("."))
        return QStringLiteral("%2E");
    if (id == QLatin1String(".."))
        return QStringLiteral("%2E%2E");
    return QString::fromLatin1(id.toUtf8().toPercentEncoding(QByteArray(), QByteArrayLiteral("~")));
}

} // namespace kit
