/*
 * Builds the text of a mail location from its folder, query and scope, each escaped for the place
 * it takes.
 */
#include "app/shell/ribbon/search_location.h"

#include "kit/route_match.h"

#include <QByteArray>

namespace search {

QString encodeComponent(const QString &text)
{
    static const QByteArray kept = QByteArrayLiteral("-_.!~*'()");
    QString out;
    const QByteArray utf8 = text.toUtf8();
    // Works byte by byte, so "é" (UTF-8 C3 A9) becomes "%C3%A9". The unsigned cast keeps bytes
    // above 7F from turning negative in the comparisons and in arg().
    for (const char raw : utf8) {
        const auto c = static_cast<unsigned char>(raw);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kept.contains(raw))
            out += QLatin1Char(raw);
        else if (c == ' ')
            out += QLatin1Char('+');
        else
            out += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString mailLocation(const std::optional<QString> &folder, const std::optional<QString> &query,
                     const std::optional<QString> &scope)
{
    const QString token = folder && !folder->isEmpty() ? *folder : QStringLiteral("INBOX");
    // The token is one path segment: anything that would change the path is encoded.
    QString location = QStringLiteral("/mail/") + kit::encodeLocationSegment(token);
    // Without a query the scope is dropped too, so an empty folder, an empty query and any scope
    // give "/mail/INBOX".
    if (!query || query->isEmpty())
        return location;
    location += QStringLiteral("?q=") + encodeComponent(*query);
    if (scope && !scope->isEmpty())
        location += QStringLiteral("&scope=") + encodeComponent(*scope);
    return location;
}

} // namespace search
