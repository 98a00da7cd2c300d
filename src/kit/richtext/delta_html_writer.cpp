/*
 * Turns a delta into an HTML string in two passes: linesOf() first cuts the inserts at line breaks
 * into lines with their own attributes, then write() walks these lines and joins neighbours that
 * can share one element. Attribute values pass through small checks before inlineStyle() and
 * lineStyle() build CSS from them, and a value that fails is skipped while its text is still
 * written. Text, styles, links and image sources go through escaped(); the renderer's result is
 * inserted as it comes.
 */
#include "kit/richtext/delta_html_writer.h"

#include "kit/richtext/inline_image.h"

#include <QRegularExpression>

namespace kit::richtext {

namespace {

struct Line {
    QList<DeltaOp> content;
    DeltaAttributes attributes;

    bool isSoleEmbed() const { return content.size() == 1 && content.first().isEmbed(); }
};

// A line's attributes sit on the text operation that holds its "\n", so they are known only when
// the line ends: "a" followed by "\n" with {list: "bullet"} gives one line with content "a" and
// that list.
QList<Line> linesOf(const Delta &document)
{
    QList<Line> lines;
    Line current;
    for (const DeltaOp &op : document.ops()) {
        if (!op.isInsert())
            continue;
        if (op.isEmbed()) {
            current.content.append(op);
            continue;
        }
        const QStringList pieces = op.text().split('\n');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            // Empty pieces add no content: "a\n" splits into "a" and "", so the break closes the
            // line and nothing is left over, while "\n\n" gives two lines with empty content.
            if (!pieces[i].isEmpty())
                current.content.append(DeltaOp::insertText(pieces[i], op.attributes()));
            if (i + 1 < pieces.size()) {
                current.attributes = op.attributes();
                lines.append(current);
                current = Line();
            }
        }
    }
    // Text after the last break still makes a line, one with no line attributes.
    if (!current.content.isEmpty())
        lines.append(current);
    return lines;
}

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A link is written only with a scheme that opens a page or an address: no scripts, no files.
bool isSafeLink(const QString &href)
{
    // Spaces and control characters are dropped before the scheme is looked for, as readers of a
    // link may ignore them: "java\nscript:" is judged as "javascript:" and refused.
    QString compact;
    for (const QChar c : href) {
        if (c.unicode() > 0x20)
            compact += c;
    }
    if (compact.isEmpty())
        return false;
    static const QRegularExpression schemePattern(QStringLiteral("^([a-zA-Z][a-zA-Z0-9+.-]*):"));
    const auto match = schemePattern.match(compact);
    if (!match.hasMatch())
        return true; // relative: no scheme of its own
    static const QStringList allowed{QStringLiteral("http"), QStringLiteral("https"),
                                     QStringLiteral("mailto"), QStringLiteral("tel"), QStringLiteral("ftp")};
    return allowed.contains(match.captured(1).toLower());
}

// A CSS value that stays one value: no declaration ends, quotes of the attribute, escapes or urls.
bool isPlainCssValue(const QString &value, const QRegularExpression &pattern)
{
    // An absent attribute arrives here as an empty string and is refused, so the callers need no
    // test of their own.
    return !value.isEmpty() && pattern.match(value).hasMatch()
           && !value.contains(QLatin1String("url"), Qt::CaseInsensitive)
           && !value.contains(QLatin1String("expression"), Qt::CaseInsensitive);
}

bool isColor(const QString &value)
{
    // Takes forms such as "#ff0000" and "rgb(255, 0, 0)"; without ";" or ":" in the set a value
    // can't begin a second declaration.
    static const QRegularExpression pattern(QStringLiteral("^[#a-zA-Z0-9(),.% -]+$"));
    return isPlainCssValue(value, pattern);
}

bool isFontName(const QString &value)
{
    // Letters and digits of any script pass, and so do commas and apostrophes for lists such as
    // "'Open Sans', Arial"; styleAttribute() escapes the apostrophes.
    static const QRegularExpression pattern(QStringLiteral("^[\\p{L}\\p{N} _.,'-]+$"));
    return isPlainCssValue(value, pattern);
}

bool isAlignment(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z !-]+$"));
    return isPlainCssValue(value, pattern);
}

QString inlineStyle(const DeltaAttributes &attributes)
{
    QStringList declarations;
    const QString color = attributes.value(QStringLiteral("color")).toString();
    if (isColor(color))
        declarations << QStringLiteral("color:") + color;
    const QString background = attributes.value(QStringLiteral("background")).toString();
    if (isColor(background))
        declarations << QStringLiteral("background-color:") + background;
    // Generic names in any case, and names without the spaces the reader would trim away.
    const QString font = attributes.value(QStringLiteral("font")).toString().trimmed();
    if (font.compare(QLatin1String("serif"), Qt::CaseInsensitive) == 0)
        declarations << QStringLiteral("font-family: Georgia, Times New Roman, serif");
    else if (font.compare(QLatin1String("monospace"), Qt::CaseInsensitive) == 0)
        declarations << QStringLiteral("font-family: Monaco, Courier New, monospace");
    else if (isFontName(font))
        declarations << QStringLiteral("font-family:") + font;
    const QString size = attributes.value(QStringLiteral("size")).toString();
    if (size == QLatin1String("small"))
        declarations << QStringLiteral("font-size: 0.75em");
    else if (size == QLatin1String("large"))
        declarations << QStringLiteral("font-size: 1.5em");
    else if (size == QLatin1String("huge"))
        declarations << QStringLiteral("font-size: 2.5em");
    return declarations.join(';');
}

QString lineStyle(const DeltaAttributes &attributes)
{
    QStringList declarations;
    const bool rtl = attributes.value(QStringLiteral("direction")).toString() == QLatin1String("rtl");
    // The indent may be a number or a string of digits; text that is no number gives 0 and so no
    // padding. Either is held to 0..8, at 3em a step: 2 becomes "6.0em" and 12 becomes "24.0em".
    const QJsonValue indentValue = attributes.value(QStringLiteral("indent"));
    const int indent = indentValue.isDouble() ? std::clamp(int(indentValue.toDouble()), 0, 8)
                                              : std::clamp(indentValue.toString().toInt(), 0, 8);
    if (indent > 0) {
        declarations << (rtl ? QStringLiteral("padding-right:") : QStringLiteral("padding-left:"))
                            + QString::number(indent * 3.0, 'f', 1) + QStringLiteral("em");
    }
    const QString align = attributes.value(QStringLiteral("align")).toString();
    // "inherit" is no alignment: the reader leaves it out, and so does the writer.
    const bool hasAlign = isAlignment(align) && align != QLatin1String("left")
                          && align != QLatin1String("inherit");
    if (hasAlign)
        declarations << QStringLiteral("text-align:") + align;
    // An rtl line with indent 2 and no alignment comes out as "padding-right:6.0em;direction:rtl;
    // text-align:inherit".
    if (rtl)
        declarations << (hasAlign ? QStringLiteral("direction:rtl")
                                  : QStringLiteral("direction:rtl; text-align:inherit"));
    return declarations.join(';');
}

QString styleAttribute(const QString &style)
{
    return style.isEmpty() ? QString() : QStringLiteral(" style=\"") + escaped(style) + '"';
}

QString imageHtml(const QString &source)
{
    // Only the test ignores surrounding spaces; a source that fails it yields an empty string, so
    // the image leaves no trace in the HTML.
    if (!isInlineImageSource(source.trimmed()))
        return {};
    return QStringLiteral("<img style=\"max-width: 100%;object-fit: contain\" src=\"") + escaped(source)
           + QStringLiteral("\"/>");
}

QString listKind(const Line &line)
{
    // A list wins over a blockquote when a line has both, and other list values fall through to
    // the quote test.
    const QString list = line.attributes.value(QStringLiteral("list")).toString();
    if (list == QLatin1String("ordered") || list == QLatin1String("bullet"))
        return list;
    if (line.attributes.value(QStringLiteral("blockquote")).toBool())
        return QStringLiteral("quote");
    return QStringLiteral("p");
}

} // namespace

DeltaHtmlWriter::DeltaHtmlWriter(EmbedRenderer renderer) : m_renderer(std::move(renderer)) {}

QString DeltaHtmlWriter::write(const Delta &document) const
{
    // Without a renderer, embeds other than images vanish from the output.
    auto embedHtml = [this](const DeltaEmbed &embed) {
        if (embed.type == imageEmbedType)
            return imageHtml(embed.value);
        return m_renderer ? m_renderer(embed) : QString();
    };
    auto contentHtml = [&](const Line &line) {
        QString html;
        for (const DeltaOp &op : line.content) {
            if (op.isEmbed()) {
                html += embedHtml(op.embed());
                continue;
            }
            const DeltaAttributes &a = op.attributes();
            QString open;
            QString close;
            const QString style = inlineStyle(a);
            const QString link = a.value(QStringLiteral("link")).toString();
            // A link carries the style itself, so the span is needed just for unlinked text. A
            // refused link loses its address but keeps its text and style.
            if (!link.isEmpty() && isSafeLink(link)) {
                open += QStringLiteral("<a href=\"") + escaped(link) + QStringLiteral("\" target=\"_blank\"")
                        + styleAttribute(style) + '>';
                close.prepend(QStringLiteral("</a>"));
            } else if (!style.isEmpty()) {
                open += QStringLiteral("<span") + styleAttribute(style) + '>';
                close.prepend(QStringLiteral("</span>"));
            }
            const QList<QPair<const char *, const char *>> marks{{"bold", "strong"},
                                                                 {"italic", "em"},
                                                                 {"underline", "u"},
                                                                 {"strike", "s"}};
            // Opening tags are appended and closing tags put in front, so they nest: a bold italic
            // link opens a, strong, em and closes em, strong, a.
            for (const auto &mark : marks) {
                if (a.value(QString::fromLatin1(mark.first)).toBool()) {
                    open += '<' + QString::fromLatin1(mark.second) + '>';
                    close.prepend(QStringLiteral("</") + QString::fromLatin1(mark.second) + '>');
                }
            }
            html += open + escaped(op.text()) + close;
        }
        return html;
    };

    const QList<Line> lines = linesOf(document);
    QString html;
    for (qsizetype i = 0; i < lines.size();) {
        const Line &line = lines[i];
        // An embed alone on its line stands outside paragraphs and lists, and its line attributes
        // aren't written. Embeds mixed with text go through contentHtml() instead.
        if (line.isSoleEmbed()) {
            html += embedHtml(line.content.first().embed());
            ++i;
            continue;
        }
        const QString kind = listKind(line);
        // The lines that share the block: same kind, and for paragraphs and quotes the same
        // line attributes, which the one element carries.
        qsizetype end = i + 1;
        // Equal kind is enough for list items, since each li has its own style. Paragraphs aligned
        // center, center, right make two elements, the first holding two lines. end starts at i +
        // 1, so a block has at least one line and the outer loop moves on.
        while (end < lines.size() && !lines[end].isSoleEmbed() && listKind(lines[end]) == kind
               && (kind == QLatin1String("ordered") || kind == QLatin1String("bullet")
                   || lines[end].attributes == line.attributes))
            ++end;
        if (kind == QLatin1String("ordered") || kind == QLatin1String("bullet")) {
            const QString tag = kind == QLatin1String("ordered") ? QStringLiteral("ol")
                                                                 : QStringLiteral("ul");
            html += '<' + tag + '>';
            for (qsizetype k = i; k < end; ++k)
                html += QStringLiteral("<li") + styleAttribute(lineStyle(lines[k].attributes)) + '>'
                        + contentHtml(lines[k]) + QStringLiteral("</li>");
            html += QStringLiteral("</") + tag + '>';
        } else {
            QString style = lineStyle(line.attributes);
            QString tag = QStringLiteral("p");
            if (kind == QLatin1String("quote")) {
                tag = QStringLiteral("blockquote");
                // The line's own style comes last so that it can override the padding set here:
                // with indent 1, padding-left:3.0em replaces the 16px.
                style = QStringLiteral("border-left: 4px solid #ccc;padding-left: 16px")
                        + (style.isEmpty() ? QString() : ';' + style);
            }
            html += '<' + tag + styleAttribute(style) + '>';
            for (qsizetype k = i; k < end; ++k) {
                // The break goes between lines, not after them; an empty line in the middle shows
                // as two breaks in a row.
                if (k > i)
                    html += QStringLiteral("<br/>");
                html += contentHtml(lines[k]);
            }
            html += QStringLiteral("</") + tag + '>';
        }
        i = end;
    }
    return html;
}

} // namespace kit::richtext
