/*
 * Turns an id into one path segment, or throws when it cannot be one.
 */
#include "kit/http/url_path.h"

#include <stdexcept>

namespace kit {

QString encodePathSegment(const QString &id)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        throw std::invalid_argument("not a usable path id: \"" + id.toStdString() + "\"");
    // Percent-encoded output is ASCII, so Latin-1 loses nothing: "a/b" becomes "a%2Fb".
    return QString::fromLatin1(id.toUtf8().toPercentEncoding());
}

} // namespace kit
