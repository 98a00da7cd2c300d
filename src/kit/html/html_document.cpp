/*
 * Builds a tree of nodes from gumbo's parse result and writes such a tree back as HTML. parse
 * copies what it needs and frees the gumbo output before returning, so nothing in the tree points
 * into gumbo or the input bytes. Tree links are plain pointers: the document owns its nodes,
 * whether they are in the tree or detached. Writing relies on HtmlNode::walk, leaves out names
 * that would not read back and escapes text according to its parent. Neither direction recurses
 * with the depth of the markup.
 */
#include "kit/html/html_document.h"

#include <gumbo.h>

#include <QSet>

namespace kit {

namespace {

// A gumbo piece points into the input and has no terminating zero, so its length must be passed
// along.
QString fromPiece(const char *data, size_t length)
{
    return QString::fromUtf8(data, qsizetype(length));
}

QString tagName(const GumboElement &element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromLatin1(gumbo_normalized_tagname(element.tag));
    // Unknown tags keep their source spelling: take it from the original text, lower-cased.
    GumboStringPiece piece = element.original_tag;
    // Narrows the piece from the whole start tag, attributes included, to the bare name, such as
    // "o:p".
    gumbo_tag_from_original_text(&piece);
    return fromPiece(piece.data, piece.length).toLower();
}

// Text of elements whose content is not markup when written back.
bool isRawText(QStringView tag)
{
    // The parser does not decode entities inside these elements. Escaping their text on output
    // would change it: an ampersand in a style sheet would come back as five characters.
    static const QSet<QString> raw{QStringLiteral("style"),    QStringLiteral("script"),
                                   QStringLiteral("xmp"),      QStringLiteral("iframe"),
                                   QStringLiteral("noembed"),  QStringLiteral("noframes"),
                                   QStringLiteral("plaintext")};
    return raw.contains(tag.toString());
}

// Adds to out without clearing it. Quotes matter just in attributes, as toHtml puts values between
// double quotes. The ampersand is escaped too, so text that looks like an entity reads back as
// that same text.
void appendEscaped(QString &out, const QString &text, bool inAttribute)
{
    out.reserve(out.size() + text.size());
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
            out += inAttribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        default:
            out += c;
        }
    }
}

// Names that read back as the same single name; others (the parser keeps `a"b`) are not written.
bool isWritableName(QStringView name)
{
    // The first character must be an ASCII letter, since nothing else opens a tag after a
    // less-than sign.
    if (name.isEmpty() || !(name.front().isLetter() && name.front().unicode() < 128))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
                        || u == '_' || u == ':' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}

// Comment text that cannot end the comment early once written back.
QString commentText(QString text)
{
    // The replacement ends in a space and forms no new pair, so the loop ends: "a---b" becomes "a-
    // -b".
    while (text.contains(QLatin1String("--")))
        text.replace(QLatin1String("--"), QLatin1String("- "));
    // A comment ends at once when a greater-than sign, alone or after one hyphen, follows its
    // opening. The space in front prevents both.
    if (text.startsWith(u'>') || text.startsWith(u'-'))
        text.prepend(u' ');
    // A final hyphen would run into the closing marker.
    if (text.endsWith(u'-'))
        text.append(u' ');
    return text;
}

} // namespace

// The root exists from the start, so nodes can be added without parsing anything.
HtmlDocument::HtmlDocument()
{
    m_root = create(HtmlNodeKind::Document);
}

// Nodes stay at their heap addresses during a move, so pointers to them remain valid and now
// depend on the new document. The old object still holds a copy of the root pointer but owns
// nothing, and should just be destroyed or assigned to.
HtmlDocument::HtmlDocument(HtmlDocument &&) noexcept = default;
HtmlDocument &HtmlDocument::operator=(HtmlDocument &&) noexcept = default;
HtmlDocument::~HtmlDocument() = default;

// The list keeps the node until the document is destroyed, and detaching frees nothing. A node can
// thus still be read after detach, but it must not be put into the tree of a document that lives
// longer.
HtmlNode *HtmlDocument::create(HtmlNodeKind kind)
{
    m_nodes.push_back(std::unique_ptr<HtmlNode>(new HtmlNode(kind)));
    return m_nodes.back().get();
}

// Tags are kept in lower case, which lookups such as isVoidElement rely on.
HtmlNode *HtmlDocument::createElement(const QString &tag)
{
    HtmlNode *node = create(HtmlNodeKind::Element);
    node->m_tag = tag.toLower();
    return node;
}

HtmlNode *HtmlDocument::createText(const QString &text)
{
    HtmlNode *node = create(HtmlNodeKind::Text);
    node->m_text = text;
    return node;
}

HtmlNode *HtmlDocument::createComment(const QString &text)
{
    HtmlNode *node = create(HtmlNodeKind::Comment);
    node->m_text = text;
    return node;
}

HtmlDocument HtmlDocument::parse(const QString &html)
{
    return parse(html.toUtf8());
}

// The bytes need to live just for this call, as names, values and texts are copied into QStrings.
HtmlDocument HtmlDocument::parse(const QByteArray &utf8)
{
    HtmlDocument document;
    GumboOptions options = kGumboDefaultOptions;
    // Errors are not read; recording them costs memory on hostile input.
    options.max_errors = 0;
    // A null output leaves a document with a bare root, for which documentElement, head and body
    // give null.
    GumboOutput *output = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
    if (!output)
        return document;

    // Copies without recursion: mail can nest elements thousands deep.
    struct Pending {
        const GumboNode *source;
        HtmlNode *target;
    };
    // Items are taken from the end, yet the tree keeps source order: a child is linked to its
    // parent before it is queued.
    QList<Pending> pending{{output->document, document.m_root}};
    while (!pending.isEmpty()) {
        const Pending item = pending.takeLast();
        const GumboVector *children = nullptr;
        if (item.source->type == GUMBO_NODE_DOCUMENT) {
            children = &item.source->v.document.children;
        } else {
            // The queue holds document, element and template nodes, and the last two share the
            // element member.
            const GumboElement &element = item.source->v.element;
            item.target->m_tag = tagName(element);
            for (unsigned i = 0; i < element.attributes.length; ++i) {
                const auto *attribute = static_cast<const GumboAttribute *>(element.attributes.data[i]);
                item.target->m_attributes.append(
                    {QString::fromUtf8(attribute->name).toLower(), QString::fromUtf8(attribute->value)});
            }
            children = &element.children;
        }
        for (unsigned i = 0; i < children->length; ++i) {
            const auto *child = static_cast<const GumboNode *>(children->data[i]);
            switch (child->type) {
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                HtmlNode *node = document.create(HtmlNodeKind::Element);
                node->m_parent = item.target;
                item.target->m_children.append(node);
                pending.append({child, node});
                break;
            }
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_CDATA:
            case GUMBO_NODE_WHITESPACE: {
                QString text = QString::fromUtf8(child->v.text.text);
                // Adjacent runs (text then white space) read as one node.
                HtmlNode *last = item.target->m_children.isEmpty() ? nullptr : item.target->m_children.last();
                // Text "a" followed by a white space run " " becomes one node "a ". An element or
                // comment between them keeps them apart.
                if (last && last->isText()) {
                    last->m_text += text;
                } else {
                    HtmlNode *node = document.createText(text);
                    node->m_parent = item.target;
                    item.target->m_children.append(node);
                }
                break;
            }
            case GUMBO_NODE_COMMENT: {
                HtmlNode *node = document.createComment(QString::fromUtf8(child->v.text.text));
                node->m_parent = item.target;
                item.target->m_children.append(node);
                break;
            }
            case GUMBO_NODE_DOCUMENT:
                break;
            }
        }
    }
    // Must follow the loop, as queued items point into the output. It takes the options used for
    // parsing because they name the deallocator.
    gumbo_destroy_output(&options, output);
    return document;
}

// Looks at direct children and passes over a comment before the html element. The search runs on
// each call, so it follows changes to the tree.
HtmlNode *HtmlDocument::documentElement() const
{
    for (HtmlNode *child : m_root->children()) {
        if (child->isElement(u"html"))
            return child;
    }
    return nullptr;
}

HtmlNode *HtmlDocument::head() const
{
    if (HtmlNode *html = documentElement()) {
        for (HtmlNode *child : html->children()) {
            if (child->isElement(u"head"))
                return child;
        }
    }
    return nullptr;
}

HtmlNode *HtmlDocument::body() const
{
    if (HtmlNode *html = documentElement()) {
        for (HtmlNode *child : html->children()) {
            if (child->isElement(u"body"))
                return child;
        }
    }
    return nullptr;
}

// toHtml asks this twice, to skip the children and to leave out the end tag.
bool HtmlDocument::isVoidElement(QStringView tag)
{
    static const QSet<QString> voids{QStringLiteral("area"),     QStringLiteral("base"),
                                     QStringLiteral("br"),       QStringLiteral("col"),
                                     QStringLiteral("embed"),    QStringLiteral("hr"),
                                     QStringLiteral("img"),      QStringLiteral("input"),
                                     QStringLiteral("link"),     QStringLiteral("meta"),
                                     QStringLiteral("param"),    QStringLiteral("source"),
                                     QStringLiteral("track"),    QStringLiteral("wbr"),
                                     QStringLiteral("basefont"), QStringLiteral("bgsound"),
                                     QStringLiteral("frame"),    QStringLiteral("keygen")};
    return voids.contains(tag.toString());
}

// node must not be null. Its children keep their parent link while being written, so the text of a
// style element is still recognised as raw.
QString HtmlDocument::innerHtml(const HtmlNode *node) const
{
    QString out;
    for (const HtmlNode *child : node->children())
        out += toHtml(child);
    return out;
}

QString HtmlDocument::toHtml(const HtmlNode *node) const
{
    if (!node)
        node = m_root;
    QString out;
    // walk needs a non-const node; the cast holds as long as both callbacks just read.
    auto *start = const_cast<HtmlNode *>(node);
    start->walk(
        [&](HtmlNode &current) {
            switch (current.kind()) {
            case HtmlNodeKind::Document:
                break;
            case HtmlNodeKind::Text: {
                const HtmlNode *parent = current.parent();
                if (parent && parent->isElement() && isRawText(parent->tag())) {
                    // Raw text is written as is, except that it can never close its element early.
                    QString text = current.text();
                    // text is a copy, so the replacement reaches the output and not the tree.
                    out += text.replace(QLatin1String("</"), QLatin1String("<\\/"));
                } else {
                    appendEscaped(out, current.text(), false);
                }
                break;
            }
            case HtmlNodeKind::Comment: {
                out += QLatin1String("<!--") + commentText(current.text()) + QLatin1String("-->");
                break;
            }
            case HtmlNodeKind::Element:
                // The tag is left out but its children are still written. The leave callback
                // repeats this test so that no lone end tag appears.
                if (!isWritableName(current.tag()))
                    break;
                out += u'<' + current.tag();
                for (const HtmlAttribute &attribute : current.attributes()) {
                    if (!isWritableName(attribute.name))
                        continue;
                    out += u' ' + attribute.name + QLatin1String("=\"");
                    appendEscaped(out, attribute.value, true);
                    out += u'"';
                }
                out += u'>';
                // walk still calls leave after SkipChildren, which is why the void test is
                // repeated there.
                if (isVoidElement(current.tag()))
                    return HtmlWalk::SkipChildren;
                break;
            }
            return HtmlWalk::Continue;
        },
        [&](HtmlNode &current) {
            if (current.isElement() && isWritableName(current.tag()) && !isVoidElement(current.tag()))
                out += QLatin1String("</") + current.tag() + u'>';
        });
    return out;
}

} // namespace kit
