/*
 * Escapes and unescapes text in single left-to-right scans that share no state; a round trip turns
 * CR LF and lone CR into LF.
 */
#include "kit/content_text_escape.h"

namespace kit {

QString escapeContentText(const QString &text)
{
    QString out;
    // Room for one escape per eight characters, 90 for 80; denser text merely reallocates.
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case ';':
            out += QLatin1String("\\;");
            break;
        case ',':
            out += QLatin1String("\\,");
            break;
        case '\r':
            // Skips the LF of a CR LF, which would otherwise give a second "\n".
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("\\n");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescapeContentText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        // Consuming both characters keeps an escaped backslash from starting another pair: "\\n"
        // gives a backslash and "n", not LF.
        const QChar next = text.at(i + 1);
        switch (next.unicode()) {
        case 'n':
            out += QLatin1Char('\n');
            ++i;
            break;
        case ',':
        case ';':
        case '\\':
            out += next;
            ++i;
            break;
        default:
            // The index stays, so the next turn copies the second character.
            out += c;
        }
    }
    return out;
}

} // namespace kit
