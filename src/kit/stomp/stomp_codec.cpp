/*
 * Builds the bytes of a frame and converts header text to and from its escaped form. encode()
 * writes outgoing frames with escape(), the decoder reads with unescape(), and both ask
 * escapesHeaders() first, so the two directions agree on which commands are exempt.
 */
#include "kit/stomp/stomp_codec.h"

namespace kit {

bool StompCodec::escapesHeaders(const QString &command)
{
    return command != QLatin1String("CONNECT") && command != QLatin1String("STOMP")
           && command != QLatin1String("CONNECTED");
}

QString StompCodec::escape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        // The backslash itself must be escaped too, or a literal backslash followed by "n" would
        // come back as a line feed.
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case ':':
            out += QStringLiteral("\\c");
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<QString> StompCodec::unescape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash at the very end starts an escape that is never completed.
        if (++i == text.size())
            return std::nullopt;
        switch (text.at(i).unicode()) {
        case '\\':
            out += QLatin1Char('\\');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 'c':
            out += QLatin1Char(':');
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

QByteArray StompCodec::encode(const StompFrame &frame)
{
    const bool escaped = escapesHeaders(frame.command);
    QByteArray out = frame.command.toUtf8();
    out += '\n';
    bool hasLength = false;
    for (const auto &[name, value] : frame.headers) {
        // A content-length given by the caller is written as it stands and suppresses the computed
        // one.
        hasLength = hasLength || name == QLatin1String("content-length");
        out += (escaped ? escape(name) : name).toUtf8();
        out += ':';
        out += (escaped ? escape(value) : value).toUtf8();
        out += '\n';
    }
    if (!frame.body.isEmpty() && !hasLength)
        out += "content-length:" + QByteArray::number(frame.body.size()) + '\n';
    out += '\n';
    out += frame.body;
    // Added as a char: a "\0" string literal would count as empty and append nothing.
    out += '\0';
    return out;
}

} // namespace kit
