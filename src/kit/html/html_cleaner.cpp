/*
 * Parses mail HTML into a tree, edits the tree in one walk and writes it back. For an element the
 * walk decides in a fixed order: drop it with its content, replace it by its content, or keep it
 * with filtered attributes. The CSS and URL helpers hold no state between calls and serve style
 * sheets and attributes alike. Two counters, for open elements and open tables, are shared by the
 * enter and leave callbacks and must stay balanced.
 */
#include "kit/html/html_cleaner.h"

#include "kit/html/html_document.h"

#include <QRegularExpression>
#include <QSet>

namespace kit {

namespace {

// Removed with everything inside them.
bool isDropped(const QString &tag)
{
    static const QSet<QString>
        dropped{QStringLiteral("script"),   QStringLiteral("iframe"),  QStringLiteral("frame"),
                QStringLiteral("frameset"), QStringLiteral("object"),  QStringLiteral("embed"),
                QStringLiteral("applet"),   QStringLiteral("base"),    QStringLiteral("link"),
                QStringLiteral("meta"),     QStringLiteral("title"),   QStringLiteral("template"),
                QStringLiteral("svg"),      QStringLiteral("math"),    QStringLiteral("input"),
                QStringLiteral("button"),   QStringLiteral("select"),  QStringLiteral("textarea"),
                QStringLiteral("option"),   QStringLiteral("param"),   QStringLiteral("source"),
                QStringLiteral("track"),    QStringLiteral("video"),   QStringLiteral("audio"),
                QStringLiteral("canvas"),   QStringLiteral("noembed"), QStringLiteral("noframes"),
                QStringLiteral("portal"),   QStringLiteral("bgsound"), QStringLiteral("keygen"),
                QStringLiteral("dialog"),   QStringLiteral("picture"), QStringLiteral("map")};
    return dropped.contains(tag);
}

// Replaced by their content.
bool isUnwrapped(const QString &tag)
{
    return tag == u"form" || tag == u"noscript" || tag == u"fieldset" || tag == u"label";
}

// A part of a table (row, cell...) whose table was flattened stands outside its place.
bool isMisplacedTablePart(const HtmlNode &node)
{
    // The walk goes from parent to child, so flattening cascades: once a table is unwrapped, its
    // tbody no longer has a table as parent and goes too, then the tr, then the td, until the cell
    // content is left.
    const QString &tag = node.tag();
    const HtmlNode *parent = node.parent();
    const QString parentTag = parent ? parent->tag() : QString();
    if (tag == u"thead" || tag == u"tbody" || tag == u"tfoot" || tag == u"caption" || tag == u"colgroup")
        return parentTag != u"table";
    if (tag == u"tr")
        return parentTag != u"table" && parentTag != u"tbody" && parentTag != u"thead"
               && parentTag != u"tfoot";
    if (tag == u"td" || tag == u"th")
        return parentTag != u"tr";
    if (tag == u"col")
        return parentTag != u"table" && parentTag != u"colgroup";
    return false;
}

// Attributes that name something to load or submit to, never needed to show mail.
bool isLoadingAttribute(const QString &name)
{
    static const QSet<QString> names{QStringLiteral("background"), QStringLiteral("action"),
                                     QStringLiteral("formaction"), QStringLiteral("poster"),
                                     QStringLiteral("lowsrc"),     QStringLiteral("dynsrc"),
                                     QStringLiteral("longdesc"),   QStringLiteral("usemap"),
                                     QStringLiteral("cite"),       QStringLiteral("ping"),
                                     QStringLiteral("srcset"),     QStringLiteral("xlink:href"),
                                     QStringLiteral("data"),       QStringLiteral("codebase"),
                                     QStringLiteral("archive"),    QStringLiteral("manifest"),
                                     QStringLiteral("profile"),    QStringLiteral("http-equiv")};
    return names.contains(name);
}

// A relative path has no scheme and ends in the final false, as do file: and cid: sources.
bool isAllowedImageSource(const QString &src, qsizetype maxDataUrlLength)
{
    const QString scheme = HtmlCleaner::schemeOf(src);
    if (scheme == u"http" || scheme == u"https")
        return true;
    if (scheme == u"data") {
        // The type is read at a fixed place: "data:" takes five characters, so mid(5, 6) of
        // "data:image/png" is "image/". A line break inside the scheme, which schemeOf skips,
        // shifts this and the source is refused.
        const QString trimmed = src.trimmed();
        return trimmed.size() <= maxDataUrlLength
               && trimmed.mid(5, 6).compare(QLatin1String("image/"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

// A width or height attribute in pixels, or -1 when absent or not a plain number.
double pixelAttribute(const HtmlNode &element, QStringView name)
{
    // "300px" gives 300, while "50%", "12em" and "-5" give -1.
    QString value = element.attribute(name).trimmed();
    if (value.endsWith(u'%'))
        return -1;
    if (value.endsWith(u"px", Qt::CaseInsensitive))
        value.chop(2);
    bool number = false;
    const double pixels = value.toDouble(&number);
    return number && pixels >= 0 ? pixels : -1;
}

// Brings claimed sizes down to `maxSize`, both sides by the same factor so a picture keeps
// its shape.
void clampDeclaredSize(HtmlNode &element, int maxSize)
{
    // More than the whole width is no layout either.
    for (const QStringView name : {QStringView(u"width"), QStringView(u"height")}) {
        // "150%" becomes "100%". The negated comparison catches NaN as well; text that is no
        // number converts to 0 and is left alone.
        const QString value = element.attribute(name).trimmed();
        if (value.endsWith(u'%') && !(value.chopped(1).toDouble() <= 100))
            element.setAttribute(name.toString(), QStringLiteral("100%"));
    }
    const double width = pixelAttribute(element, u"width");
    const double height = pixelAttribute(element, u"height");
    // An absent side is -1, so with neither side given the largest is -1 and nothing changes.
    const double largest = qMax(width, height);
    if (largest <= maxSize)
        return;
    // For 4096 by 1024 and a limit of 2048 the factor is 0.5, giving 2048 by 512. The lower bound
    // of 1 keeps a thin side from rounding to 0: 100000 by 10 becomes 2048 by 1.
    const double factor = maxSize / largest;
    if (width >= 0)
        element.setAttribute(QStringLiteral("width"), QString::number(qMax(1, qRound(width * factor))));
    if (height >= 0)
        element.setAttribute(QStringLiteral("height"), QString::number(qMax(1, qRound(height * factor))));
}

// Cleans one element's attributes; false when the element itself must go.
bool cleanAttributes(HtmlDocument &document, HtmlNode &element, const HtmlCleaner::Limits &limits)
{
    // The parser stores attribute names in lower case, so exact comparisons are enough here.
    element.removeAttributesIf([](const HtmlAttribute &attribute) {
        return attribute.name.startsWith(u"on") || isLoadingAttribute(attribute.name)
               || ((attribute.name == u"href" || attribute.name == u"src" || attribute.name == u"style")
                   && HtmlCleaner::isScriptUrl(attribute.value));
    });
    clampDeclaredSize(element, limits.maxDeclaredSize);
    if (element.hasAttribute(u"style")) {
        // cleanCss must run first: taking out backslashes and comments can complete a word, and
        // clampCssSizes finds a width written as "wi\dth" only after that.
        const QString css = HtmlCleaner::clampCssSizes(HtmlCleaner::cleanCss(element.attribute(u"style")),
                                                       limits.maxDeclaredSize)
                                .trimmed();
        if (css.isEmpty())
            element.removeAttribute(u"style");
        else
            element.setAttribute(QStringLiteral("style"), css);
    }
    if (element.tag() == u"img") {
        if (!isAllowedImageSource(element.attribute(u"src"), limits.maxDataUrlLength)) {
            // Without a usable source the text layout would try the name as a local file:
            // the image gives way to its alternative text.
            const QString alt = element.attribute(u"alt").simplified();
            // The text takes the image's index and pushes the image one place on. Once the caller
            // detaches the image, the walk steps back to that index and visits the new text, so
            // its long words get break points too.
            if (!alt.isEmpty())
                element.parent()->insertChild(element.indexInParent(), document.createText(alt));
            return false;
        }
    } else {
        // Elements other than img lose their src whatever its scheme.
        element.removeAttribute(u"src");
    }
    return true;
}

// Drops U+0000 to U+0020, which includes the plain space, and U+007F. A "javascript:" split by a
// line break is whole again afterwards.
QString removedControlCharacters(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() > 0x20 && c.unicode() != 0x7f)
            out += c;
    }
    return out;
}

} // namespace

// What stands before the first colon must look like a scheme: "img/a:b" fails on the slash and
// gives an empty string, as does a colon at the start. "C:\pic.png" gives "c", which
// isAllowedImageSource refuses.
QString HtmlCleaner::schemeOf(const QString &url)
{
    const QString compact = removedControlCharacters(url);
    const qsizetype colon = compact.indexOf(u':');
    if (colon <= 0)
        return {};
    const QString scheme = compact.left(colon).toLower();
    static const QRegularExpression valid(QStringLiteral("^[a-z][a-z0-9+.-]*$"));
    return valid.match(scheme).hasMatch() ? scheme : QString();
}

// cleanAttributes passes style values here too, hence the search through the whole text. It also
// matches a web link that has "javascript:" in its query, and that link then loses its href.
bool HtmlCleaner::isScriptUrl(const QString &url)
{
    const QString scheme = schemeOf(url);
    if (scheme == u"javascript" || scheme == u"vbscript" || scheme == u"livescript")
        return true;
    // A style attribute can hide the same inside expression() or url().
    return removedControlCharacters(url).contains(QLatin1String("javascript:"), Qt::CaseInsensitive);
}

// The steps depend on their order: each removal can join text that a later pattern must see.
QString HtmlCleaner::cleanCss(const QString &input)
{
    // Escapes would let "u\rl(" or "\40import" through to a CSS reader that decodes them.
    QString css = input;
    css.remove(u'\\');
    static const QRegularExpression comments(QStringLiteral("/\\*.*?(\\*/|$)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    // A comment inside the word url splits it, and removing comments first joins it again for the
    // patterns below. An unclosed comment is cut to the end of the text.
    css.remove(comments);
    static const QRegularExpression imports(QStringLiteral("@import[^;]*(;|$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Goes before the url step so that an import written with url() disappears whole, up to its
    // semicolon or the end of the text.
    css.remove(imports);
    static const QRegularExpression urls(QStringLiteral("url\\s*\\(\\s*(\"[^\"]*\"|'[^']*'|[^)]*)\\s*\\)?"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The closing bracket is optional in the pattern, so an unfinished url( is replaced too.
    // "background: url(a.png) red" becomes "background: none red".
    css.replace(urls, QStringLiteral("none"));
    // Functions that name an image by a bare string: their whole declaration goes, as the
    // string cannot be told from a URL without reading it as one.
    static const QRegularExpression
        namingFunctions(QStringLiteral(
                            "(^|[;{])[^;{}]*?(image-set|image|cross-fade|element|src|paint)\\s*\\([^;{}]*"),
                        QRegularExpression::CaseInsensitiveOption);
    // The captured separator is put back so that the neighbours stay apart:
    // "color:red;background:image-set('a.png' 1x);margin:0" becomes "color:red;;margin:0".
    css.replace(namingFunctions, QStringLiteral("\\1"));
    static const QRegularExpression active(QStringLiteral(
                                               "expression\\s*\\(|behavior\\s*:|-moz-binding|javascript:"),
                                           QRegularExpression::CaseInsensitiveOption);
    // A match becomes an x instead of vanishing, so the text on its two sides cannot join into a
    // new forbidden word. "behavior: url(a)" arrives here as "behavior: none" and leaves as "x
    // none".
    css.replace(active, QStringLiteral("x"));
    return css;
}

// Counts UTF-16 units since the last break. With a limit of 4, "abcdefghij" gets break points
// after d and h. A limit of 0 or less turns this off, which also protects the division below from
// a zero divisor.
QString HtmlCleaner::withBreakOpportunities(const QString &text, int maxWordLength)
{
    if (maxWordLength <= 0 || text.size() <= maxWordLength)
        return text;
    const QChar zeroWidthSpace(0x200B);
    QString out;
    bool changed = false;
    int run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A zero-width space already in the text restarts the count, so a second pass with the
        // same limit adds nothing.
        if (c.isSpace() || c == zeroWidthSpace) {
            run = 0;
        } else {
            // Never between the two halves of a surrogate pair.
            if (run >= maxWordLength && !c.isLowSurrogate()) {
                if (!changed) {
                    out.reserve(text.size() + text.size() / maxWordLength + 1);
                    // Copying starts at the first break: the text before i is taken over at once,
                    // and from here on each character is appended. Text that needs no break is
                    // returned as it came.
                    out = text.left(i);
                    changed = true;
                }
                out += zeroWidthSpace;
                run = 0;
            }
            ++run;
        }
        if (changed)
            out += c;
    }
    return changed ? out : text;
}

QString HtmlCleaner::clampCssSizes(const QString &css, int maxSize)
{
    if (!css.contains(QLatin1String("width"), Qt::CaseInsensitive)
        && !css.contains(QLatin1String("height"), Qt::CaseInsensitive))
        return css;
    // The names match inside longer ones, so border-width and line-height are covered as well. The
    // exponent needs digits after its e: "1e9px" is read as a billion pixels, while "2em" keeps em
    // as its unit.
    static const QRegularExpression sizes(
        QStringLiteral(
            "((?:min-|max-)?(?:width|height)\\s*:\\s*)([0-9]*\\.?[0-9]+(?:e[+-]?[0-9]+)?)\\s*([a-z%]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = sizes.globalMatch(css);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const double value = match.captured(2).toDouble();
        const QString unit = match.captured(3).toLower();
        // Text between matches is copied untouched: with a limit of 2048, "width: 5000px
        // !important" becomes "width: 2048px !important".
        out += QStringView(css).mid(last, match.capturedStart() - last);
        // A bare number and a pt value are compared as if they were pixels, so 3000pt becomes
        // 2048px under a limit of 2048.
        if (unit.isEmpty() || unit == u"px" || unit == u"pt") {
            out += value > maxSize ? match.captured(1) + QString::number(maxSize) + QStringLiteral("px")
                                   : match.captured(0);
        } else if (unit == u"%") {
            // More than the whole width is no layout either.
            out += value > 100 ? match.captured(1) + QStringLiteral("100%") : match.captured(0);
        } else if (value <= 100) {
            // 80em stays as written; 200em goes to the branch below and becomes the pixel limit.
            out += match.captured(0);
        } else {
            // em, cm, in...: past a hundred of them it is a claim, not a layout.
            out += match.captured(1) + QString::number(maxSize) + QStringLiteral("px");
        }
        last = match.capturedEnd();
    }
    out += QStringView(css).mid(last);
    return out;
}

QString HtmlCleaner::clean(const QString &html)
{
    return clean(html, Limits());
}

QString HtmlCleaner::clean(const QString &html, const Limits &limits)
{
    HtmlDocument document = HtmlDocument::parse(html);
    // These count the kept elements and tables open on the path to the current node.
    int depth = 0;
    int tableDepth = 0;
    document.root()->walk(
        [&](HtmlNode &node) {
            switch (node.kind()) {
            case HtmlNodeKind::Document:
                return HtmlWalk::Continue;
            case HtmlNodeKind::Comment:
                node.detach();
                return HtmlWalk::SkipChildren;
            case HtmlNodeKind::Text:
                // Style text is CSS and gets no zero-width spaces, which would end up inside its
                // names and values.
                if (node.parent() && node.parent()->isElement(u"style"))
                    node.setText(clampCssSizes(cleanCss(node.text()), limits.maxDeclaredSize));
                else
                    node.setText(withBreakOpportunities(node.text(), limits.maxWordLength));
                return HtmlWalk::Continue;
            case HtmlNodeKind::Element:
                break;
            }
            const QString &tag = node.tag();
            if (isDropped(tag)) {
                node.detach();
                return HtmlWalk::SkipChildren;
            }
            // depth counts the kept ancestors, html and body included, so with a limit of 128 the
            // 129th nested element is unwrapped.
            const bool tooDeep = depth >= limits.maxDepth
                                 || (tag == u"table" && tableDepth >= limits.maxTableDepth)
                                 || isMisplacedTablePart(node);
            if (isUnwrapped(tag) || (tooDeep && tag != u"html" && tag != u"head" && tag != u"body")) {
                // Returns before the counters change. The walk notices that the node has left its
                // parent, makes no leave call for it and goes on with its first child, which is
                // then judged by the same rules.
                node.unwrap();
                return HtmlWalk::Continue;
            }
            if (!cleanAttributes(document, node, limits)) {
                node.detach();
                return HtmlWalk::SkipChildren;
            }
            // Raised just for elements that stay. walk reports those to the leave callback,
            // childless ones such as br included, and so the counts come back to zero.
            ++depth;
            if (tag == u"table")
                ++tableDepth;
            return HtmlWalk::Continue;
        },
        [&](HtmlNode &node) {
            if (!node.isElement())
                return;
            --depth;
            if (node.tag() == u"table")
                --tableDepth;
        });
    return document.toHtml();
}

} // namespace kit
