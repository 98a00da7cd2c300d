/*
 * Checks the shape of a media type with one pattern that is compiled on first use and then shared.
 */
#include "kit/http/multipart_form.h"

#include <QRegularExpression>

namespace kit {

bool isValidMediaType(const QString &text)
{
    // token "/" token *( ";" token "=" ( token / quoted-string ) ), after RFC 9110.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^[!#$%&'*+.^_`|~0-9A-Za-z-]+/[!#$%&'*+.^_`|~0-9A-Za-z-]+)"
        R"((\s*;\s*[!#$%&'*+.^_`|~0-9A-Za-z-]+=([!#$%&'*+.^_`|~0-9A-Za-z-]+|"([^"\\]|\\.)*"))*\s*$)"));
    // "text/plain; charset=utf-8" matches; "text" fails for want of a slash.
    return pattern.match(text.trimmed()).hasMatch() && !text.trimmed().isEmpty();
}

} // namespace kit
