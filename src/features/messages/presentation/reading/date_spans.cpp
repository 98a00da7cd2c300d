/*
 * Turns dates found in message bodies into links and reads such links back. For HTML,
 * annotateDatesInHtml() walks from tag to tag, copies the tags unchanged and passes the text
 * between them to annotatedRun(), unless a depth counter says it lies in a link, style or script.
 * For plain text, dateAwarePlainTextHtml() builds escaped HTML with the same kind of link.
 * dateUrl() and parseDateUrl() are the two ends of one format, so a change to the encoding or the
 * parameter names must be made in both.
 */
#include "features/messages/presentation/reading/date_spans.h"

namespace {

// Milliseconds a QDateTime can hold either side of the epoch.
constexpr qint64 kMaxDateMs = 8'640'000'000'000'000LL;

QString linkFor(const DetectedDate &date)
{
    // The run is HTML source already, so its text goes back without escaping. Inside the href the
    // text is percent-encoded, so a quote in it cannot end the attribute.
    return QStringLiteral("<a href=\"") + dateUrl(date) + QStringLiteral("\">") + date.text
           + QStringLiteral("</a>");
}

// The text run with each detected date linked.
QString annotatedRun(const QString &run, const QDateTime &now)
{
    if (run.trimmed().isEmpty())
        return run;
    const QList<DetectedDate> dates = detectDates(run, now);
    if (dates.isEmpty())
        return run;
    QString out;
    int position = 0;
    // The loop needs the dates in ascending order without overlap. For a date from 3 to 8,
    // characters 0 to 2 are copied, the link is added, and copying resumes at 8.
    for (const DetectedDate &date : dates) {
        out += run.mid(position, date.start - position);
        out += linkFor(date);
        position = date.end;
    }
    out += run.mid(position);
    return out;
}

// The end of the tag that starts at `open` (the index of its ">"), or -1 when it runs to
// the end of the text. Quotes count only where an attribute value starts (after "=").
qsizetype tagEnd(const QString &html, qsizetype open)
{
    // A null quote means the scan is outside a quoted value. In <a title="a > b"> the first ">" is
    // skipped; in <p it's> the apostrophe follows no "=" and so opens nothing.
    QChar quote;
    bool afterEquals = false;
    for (qsizetype i = open + 1; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'>')
            return i;
        if ((c == u'"' || c == u'\'') && afterEquals) {
            quote = c;
            afterEquals = false;
            continue;
        }
        // White space after "=" keeps the flag, so a quote in title = "x" still opens a value; any
        // other character clears it.
        if (c == u'=')
            afterEquals = true;
        else if (!c.isSpace())
            afterEquals = false;
    }
    return -1;
}

QString escapedHtml(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

QString encodeQueryComponent(const QString &value)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    for (const char byte : value.toUtf8()) {
        // The cast keeps bytes above 127 from being negative, which would index outside the digit
        // table below. For "é" the UTF-8 bytes C3 and A9 come out as %C3%A9.
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~') {
            out += QLatin1Char(char(c));
        } else if (c == ' ') {
            out += u'+';
        } else {
            out += u'%';
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 0xF]);
        }
    }
    return out;
}

QString dateUrl(const DetectedDate &date)
{
    // For time zero with a time of day and the text "5 May" the query is t=0&h=1&x=5+May.
    return kDateUrlScheme.toString() + QStringLiteral("://d?t=")
           + encodeQueryComponent(QString::number(date.date.toMSecsSinceEpoch())) + QStringLiteral("&h=")
           + (date.hasTime ? u'1' : u'0') + QStringLiteral("&x=") + encodeQueryComponent(date.text);
}

QString annotateDatesInHtml(const QString &html)
{
    return annotateDatesInHtml(html, QDateTime::currentDateTime());
}

QString annotateDatesInHtml(const QString &html, const QDateTime &now)
{
    QString out;
    out.reserve(html.size() + html.size() / 8);
    int anchorDepth = 0;
    int styleDepth = 0;
    qsizetype position = 0;
    while (position < html.size()) {
        const qsizetype open = html.indexOf(u'<', position);
        const QString run = html.mid(position, open < 0 ? -1 : open - position);
        out += (anchorDepth > 0 || styleDepth > 0) ? run : annotatedRun(run, now);
        if (open < 0)
            break;
        const qsizetype close = tagEnd(html, open);
        // A length of -1 takes the rest of the string, so an unfinished tag is copied whole and
        // the loop then ends.
        const QString tag = html.mid(open, close < 0 ? -1 : close - open + 1);
        out += tag;
        const QString lower = tag.toLower();
        // The counters stop at zero. Otherwise a stray </a> would leave -1, the next <a> would
        // bring it to 0, and dates inside that link would be linked again.
        if (lower.startsWith(QLatin1String("<a ")) || lower == u"<a>")
            ++anchorDepth;
        else if (lower.startsWith(QLatin1String("</a")))
            anchorDepth = qMax(0, anchorDepth - 1);
        else if (lower.startsWith(QLatin1String("<style")) || lower.startsWith(QLatin1String("<script")))
            ++styleDepth;
        else if (lower.startsWith(QLatin1String("</style")) || lower.startsWith(QLatin1String("</script")))
            styleDepth = qMax(0, styleDepth - 1);
        if (close < 0)
            break;
        position = close + 1;
    }
    return out;
}

std::optional<DetectedDate> parseDateUrl(const QString &url)
{
    return parseDateUrl(QUrl(url, QUrl::StrictMode));
}

std::optional<DetectedDate> parseDateUrl(const QUrl &url)
{
    if (!url.isValid() || url.scheme().compare(kDateUrlScheme, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // QUrlQuery keeps "+" as it is; form values mean a space by it.
    std::optional<QString> t;
    QString h;
    QString x;
    const QString query = url.query(QUrl::FullyEncoded);
    // The query is split while still encoded, so a "&" or "=" within the date's text, written as
    // %26 or %3D, does not cut its value short.
    for (const QString &pair : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        const QString name = equals < 0 ? pair : pair.left(equals);
        QByteArray raw = (equals < 0 ? QString() : pair.mid(equals + 1)).toLatin1();
        // Plus signs become spaces before percent-decoding, so a real plus, sent as %2B, survives.
        raw.replace('+', ' ');
        const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
        if (name == u"t" && !t)
            t = value;
        else if (name == u"h" && h.isEmpty())
            h = value;
        else if (name == u"x" && x.isEmpty())
            x = value;
    }
    if (!t)
        return std::nullopt;
    bool ok = false;
    const qint64 ms = t->toLongLong(&ok);
    // The range is checked before the number is made into a date, so a link with an absurd time is
    // rejected as broken.
    if (!ok || ms > kMaxDateMs || ms < -kMaxDateMs)
        return std::nullopt;
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    if (!date.isValid())
        return std::nullopt;
    DetectedDate detected;
    detected.date = date;
    // Anything but "1", a missing value included, means a date without a time. The positions of
    // the text in its body are not part of the link and are not restored.
    detected.hasTime = h == u"1";
    detected.text = x;
    return detected;
}

QString dateAwarePlainTextHtml(const QString &text, const QDateTime &now, const QString &createTitle,
                               const QString &pastTitle)
{
    QString out = QStringLiteral("<div style=\"white-space: pre-wrap\">");
    int position = 0;
    for (const DetectedDate &date : detectDates(text, now)) {
        out += escapedHtml(text.mid(position, date.start - position));
        // The three values go in with one arg() call, which replaces the markers in a single pass.
        // With chained calls, a "%3A" in the encoded link would be taken for the marker %3.
        out += QStringLiteral("<a href=\"%1\" title=\"%2\">%3</a>")
                   .arg(dateUrl(date), escapedHtml(date.isPast(now) ? pastTitle : createTitle),
                        escapedHtml(date.text));
        position = date.end;
    }
    // Without any date this copies the whole text, so the result is still escaped and wrapped.
    out += escapedHtml(text.mid(position));
    out += QStringLiteral("</div>");
    return out;
}
