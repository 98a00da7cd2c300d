/*
 * Fills ids into path patterns in one left-to-right scan, encoding each on its way in.
 */
#include "core/api/api_path.h"

#include "kit/http/url_path.h"

QString pathSegment(const QString &id)
{
    return kit::encodePathSegment(id);
}

QString apiPath(const QString &pattern, const QStringList &ids)
{
    QString out;
    out.reserve(pattern.size() + 16);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size() && pattern.at(i + 1) >= QLatin1Char('1')
            && pattern.at(i + 1) <= QLatin1Char('9')) {
            const int index = pattern.at(i + 1).digitValue() - 1;
            // "%1" gives index 0. A placeholder without an id, such as "%3" with two ids, stays as
            // written.
            if (index < ids.size()) {
                out += pathSegment(ids.at(index));
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
