/*
 * Turns HTML into a Delta of text, attributes and embeds. htmlToDelta() parses the page and gives
 * each child of the body to walkBlock(), which picks the line's attributes and leaves the content
 * to walkInline(). Both write into one DeltaBuilder, which tracks whether a line is still open.
 * Text attributes travel with the text, while line attributes go on the line feed that ends the
 * line, so a line's content is written before its attributes.
 */
#include "kit/richtext/html_to_delta.h"

#include "kit/blank_text.h"
#include "kit/html/html_document.h"
#include "kit/richtext/inline_image.h"
#include "kit/richtext/table_embed.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace kit::richtext {

namespace {

using kit::HtmlNode;

// Collects the output in document order. m_lineOpen is true when text has been added since the
// last endLine(), which tells embed() and finish() whether a line feed is still owed.
class DeltaBuilder {
public:
    int oversizedImages = 0;

    void text(const QString &text, const DeltaAttributes &attributes)
    {
        if (text.isEmpty())
            return;
        // A line feed inside a text ends a line that carries no attributes.
        qsizetype start = 0;
        // "a\nb" in bold becomes a bold "a", a plain line feed and a bold "b". Empty pieces
        // between line feeds insert nothing.
        for (qsizetype i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', start)) {
            if (i > start)
                m_delta.insert(text.mid(start, i - start), attributes);
            m_delta.insert(QStringLiteral("\n"));
            start = i + 1;
        }
        if (start < text.size())
            m_delta.insert(start == 0 ? text : text.mid(start), attributes);
        m_lineOpen = true;
    }

    // Writes a line feed whether or not a line is open, so an empty paragraph still gives an empty
    // line.
    void endLine(const DeltaAttributes &attributes = {})
    {
        m_delta.insert(QStringLiteral("\n"), attributes);
        m_lineOpen = false;
    }

    // An embed stands on a line of its own. "ab", an image and "cd" in one paragraph give "ab", a
    // line feed, the image, a line feed, then "cd"; the line feeds around the image carry no
    // attributes.
    void embed(const DeltaEmbed &embed)
    {
        if (m_lineOpen)
            endLine();
        m_delta.insert(embed);
        endLine();
    }

    Delta finish()
    {
        if (m_lineOpen)
            endLine();
        return m_delta;
    }

private:
    Delta m_delta;
    bool m_lineOpen = false;
};

// Reads the style attribute into property and value. Names are lowercased and values keep their
// case; only the first colon splits, so a value may hold colons. A later declaration replaces an
// earlier one, but one with an empty value is skipped: "color:red;color:" keeps red.
QHash<QString, QString> declarations(const HtmlNode &element)
{
    QHash<QString, QString> result;
    const QString style = element.attribute(u"style");
    if (style.isEmpty())
        return result;
    for (const QString &piece : style.split(';')) {
        const qsizetype colon = piece.indexOf(':');
        if (colon <= 0)
            continue;
        const QString property = kit::trimmedBlank(piece.left(colon)).toLower();
        const QString value = kit::trimmedBlank(piece.mid(colon + 1));
        if (value.isEmpty())
            continue;
        result.insert(property, value);
    }
    return result;
}

// Splits at the first dash after the prefix: "ql-font-open-sans" gives "font" with "open-sans". A
// class without a second part, such as "ql-editor", is skipped.
QHash<QString, QString> quillClasses(const HtmlNode &element)
{
    QHash<QString, QString> result;
    if (!element.hasAttribute(u"class"))
        return result;
    for (const QString &name : element.classes()) {
        if (!name.startsWith(QLatin1String("ql-")))
            continue;
        const QString rest = name.mid(3);
        const qsizetype dash = rest.indexOf('-');
        if (dash < 1)
            continue;
        result.insert(rest.left(dash), rest.mid(dash + 1));
    }
    return result;
}

// Only these three sizes have a name. Spaces are ignored, so "1.5 em" is large, while "18px" gives
// nothing and leaves the choice to the class.
std::optional<QString> sizeName(const QString &value)
{
    QString compact = value;
    compact.remove(' ');
    if (compact == QLatin1String("0.75em"))
        return QStringLiteral("small");
    if (compact == QLatin1String("1.5em"))
        return QStringLiteral("large");
    if (compact == QLatin1String("2.5em"))
        return QStringLiteral("huge");
    return std::nullopt;
}

std::optional<QString> fontName(const QString &value)
{
    if (value.isEmpty())
        return std::nullopt;
    QStringList families;
    for (const QString &piece : value.split(',')) {
        QString family = kit::trimmedBlank(piece);
        family.remove('"');
        family.remove('\'');
        if (!family.isEmpty())
            families.append(family);
    }
    if (families.isEmpty())
        return std::nullopt;
    // A generic family at the end of the list wins over the named ones: "Monaco, monospace" gives
    // "monospace". Other lists give their first family, so "Arial, sans-serif" gives "Arial".
    const QString generic = families.last().toLower();
    if (generic == QLatin1String("monospace") || generic == QLatin1String("serif"))
        return generic;
    return families.first();
}

// Three em make one level: "6em" gives 2 and "4em" rounds to 1. Pixels, zero and malformed numbers
// such as "1.2.3em" give nothing, which lets the caller try another source.
std::optional<int> indentLevel(const QString &value)
{
    if (value.isNull())
        return std::nullopt;
    QString compact = value;
    compact.remove(' ');
    static const QRegularExpression pattern(QStringLiteral("^([0-9.]+)em$"));
    const auto match = pattern.match(compact);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double number = match.captured(1).toDouble(&ok);
    if (!ok || !(number > 0))
        return std::nullopt;
    const double level = std::round(number / 3.0);
    // Limited while still a double, so a very long number cannot overflow the cast; "30em" comes
    // to 10 and is cut to 8.
    return int(std::clamp(level, 0.0, 8.0));
}

DeltaAttributes inlineAttributes(const HtmlNode &element)
{
    DeltaAttributes attributes;
    if (!element.hasAttribute(u"style") && !element.hasAttribute(u"class"))
        return attributes;
    const auto css = declarations(element);
    const auto classes = quillClasses(element);
    // For background, font and size, a usable style value comes first and the class is read only
    // without one.
    if (css.contains(QStringLiteral("color")))
        attributes.set(QStringLiteral("color"), css.value(QStringLiteral("color")));
    if (css.contains(QStringLiteral("background-color")))
        attributes.set(QStringLiteral("background"), css.value(QStringLiteral("background-color")));
    else if (classes.contains(QStringLiteral("bg")))
        attributes.set(QStringLiteral("background"), classes.value(QStringLiteral("bg")));
    if (const auto font = fontName(css.value(QStringLiteral("font-family"))))
        attributes.set(QStringLiteral("font"), *font);
    else if (classes.contains(QStringLiteral("font")))
        attributes.set(QStringLiteral("font"), classes.value(QStringLiteral("font")));
    if (const auto size = sizeName(css.value(QStringLiteral("font-size"))))
        attributes.set(QStringLiteral("size"), *size);
    else if (classes.contains(QStringLiteral("size")))
        attributes.set(QStringLiteral("size"), classes.value(QStringLiteral("size")));
    return attributes;
}

DeltaAttributes lineAttributes(const HtmlNode &element)
{
    DeltaAttributes attributes;
    if (!element.hasAttribute(u"style") && !element.hasAttribute(u"class"))
        return attributes;
    const auto css = declarations(element);
    const auto classes = quillClasses(element);
    // A text-align in the style hides the class even when it is then ignored: "left" beside
    // "ql-align-center" leaves the line without an alignment.
    const QString align = css.contains(QStringLiteral("text-align")) ? css.value(QStringLiteral("text-align"))
                                                                     : classes.value(QStringLiteral("align"));
    // "inherit" is the alignment a line has anyway; the writer adds it beside a right-to-left
    // direction, and reading it back as an alignment would change the line on every save.
    if (!align.isEmpty() && align != QLatin1String("left") && align != QLatin1String("inherit"))
        attributes.set(QStringLiteral("align"), align);
    // A quote carries its own padding-left in pixels: the right padding of a right-to-left
    // line is read when the left one gives no level.
    std::optional<int> level = indentLevel(css.value(QStringLiteral("padding-left")));
    if (!level)
        level = indentLevel(css.value(QStringLiteral("padding-right")));
    if (!level && classes.contains(QStringLiteral("indent"))) {
        bool ok = false;
        const int fromClass = classes.value(QStringLiteral("indent")).toInt(&ok);
        if (ok)
            level = fromClass;
    }
    // A level of 0 differs from no level: "1em" rounds to 0, which stops the search for another
    // source and sets no indent.
    if (level && *level > 0)
        attributes.set(QStringLiteral("indent"), *level);
    if (css.value(QStringLiteral("direction")) == QLatin1String("rtl"))
        attributes.set(QStringLiteral("direction"), QStringLiteral("rtl"));
    return attributes;
}

// Every row (tr) inside the table, nested tables' rows included, in document order; a row's
// cells are every td or th inside it (nested ones too), each with its whole text, trimmed.
// One pass over the table: a text belongs to every cell open around it, a cell to every row
// open around it. Hostile nesting could make that grow with the square of the depth, so a
// table stops taking rows and cells at a generous bound.
TableRows tableRows(const HtmlNode &table)
{
    constexpr qsizetype maxCells = 10000;
    struct Cell {
        QString text;
        QList<qsizetype> rows;
    };
    QList<Cell> cells;
    qsizetype rowCount = 0;
    qsizetype placed = 0;
    QList<qsizetype> openRows;
    QList<qsizetype> openCells;
    struct Frame {
        const HtmlNode *node;
        qsizetype next;
        bool row;
        bool cell;
    };
    QList<Frame> stack{{&table, 0, false, false}};
    while (!stack.isEmpty()) {
        Frame &frame = stack.last();
        if (frame.next >= frame.node->children().size()) {
            if (frame.row)
                openRows.removeLast();
            if (frame.cell)
                openCells.removeLast();
            stack.removeLast();
            continue;
        }
        // The index moves on before anything is pushed, because the append below can reallocate
        // the stack and leave `frame` dangling. The child belongs to the document, so its
        // reference stays good.
        const HtmlNode &child = *frame.node->children().at(frame.next++);
        if (child.isText()) {
            for (qsizetype cell : std::as_const(openCells))
                cells[cell].text += child.text();
            continue;
        }
        if (!child.isElement())
            continue;
        // Past the bound an element is still walked, with its flags false: it opens no row or
        // cell, but its text still reaches the cells open around it. `placed` counts a cell once
        // for each row that takes it, so a cell inside two open rows costs 2.
        const bool row = child.isElement(u"tr") && rowCount < maxCells;
        const bool cell = (child.isElement(u"td") || child.isElement(u"th"))
                          && placed + openRows.size() <= maxCells;
        if (row)
            openRows.append(rowCount++);
        if (cell) {
            openCells.append(cells.size());
            // The cell keeps the rows open at this moment. For a cell "a" holding a nested
            // one-cell table "b", the outer cell gets "ab" in row 0 and the inner one "b" in rows
            // 0 and 1, so the result is a row of "ab", "b" and a row of "b".
            cells.append({QString(), openRows});
            placed += openRows.size();
        }
        stack.append({&child, 0, row, cell});
    }
    TableRows rows(rowCount);
    for (const Cell &cell : std::as_const(cells)) {
        const QString text = kit::trimmedBlank(cell.text);
        for (qsizetype row : cell.rows)
            rows[row].append(text);
    }
    return rows;
}

void addTable(const HtmlNode &table, DeltaBuilder &builder)
{
    const TableRows rows = tableRows(table);
    if (rows.isEmpty())
        return;
    // One row without cells drops the whole table, since no embed is made; rows of unequal length
    // are accepted.
    for (const QStringList &row : rows) {
        if (row.isEmpty())
            return;
    }
    builder.embed(tableBlockEmbed(rows));
}

void addImage(const HtmlNode &image, DeltaBuilder &builder)
{
    const QString source = kit::trimmedBlank(image.attribute(u"src"));
    if (!isInlineImageSource(source))
        return;
    // An image over the limit is left out but counted, so that the caller can learn of it; a
    // source that is not inline is left out without being counted.
    if (!inlineImageWithinLimit(source)) {
        ++builder.oversizedImages;
        return;
    }
    builder.embed({imageEmbedType, source});
}

DeltaAttributes withMarks(const HtmlNode &element, DeltaAttributes attributes)
{
    const QString &tag = element.tag();
    if (tag == QLatin1String("strong") || tag == QLatin1String("b"))
        attributes.set(QStringLiteral("bold"), true);
    else if (tag == QLatin1String("em") || tag == QLatin1String("i"))
        attributes.set(QStringLiteral("italic"), true);
    else if (tag == QLatin1String("u"))
        attributes.set(QStringLiteral("underline"), true);
    else if (tag == QLatin1String("s") || tag == QLatin1String("del") || tag == QLatin1String("strike"))
        attributes.set(QStringLiteral("strike"), true);
    else if (tag == QLatin1String("a") && !element.attribute(u"href").isEmpty())
        attributes.set(QStringLiteral("link"), element.attribute(u"href"));
    // `attributes` starts as a copy of what the parent had, and the element's own style goes on
    // last. A red span inside a blue one is therefore red, and keeps an outer bold.
    const DeltaAttributes own = inlineAttributes(element);
    for (const auto &entry : own.entries())
        attributes.set(entry.first, entry.second);
    return attributes;
}

// Elements whose content a reader never sees (scripts and style sheets of a pasted page) give
// no text either.
bool isUnshown(const HtmlNode &element)
{
    return element.isElement(u"script") || element.isElement(u"style") || element.isElement(u"template");
}

// The children of an element as inline content. Written as a loop over an explicit stack:
// mail can nest elements thousands deep.
void walkInline(const HtmlNode &element, DeltaBuilder &builder, const DeltaAttributes &lineAttributes)
{
    struct Frame {
        const HtmlNode *element;
        qsizetype next;
        DeltaAttributes attributes;
    };
    QList<Frame> stack{{&element, 0, {}}};
    while (!stack.isEmpty()) {
        Frame &frame = stack.last();
        if (frame.next >= frame.element->children().size()) {
            stack.removeLast();
            continue;
        }
        const HtmlNode &child = *frame.element->children().at(frame.next++);
        if (child.isText()) {
            builder.text(child.text(), frame.attributes);
        } else if (child.isElement(u"br")) {
            // Each break ends its line with the block's own attributes, so both halves of a broken
            // quote or list item stay quoted or listed.
            builder.endLine(lineAttributes);
        } else if (child.isElement(u"table")) {
            // Tables and images are not pushed on the stack, so a table's text lands in its embed
            // only and not a second time as inline text.
            addTable(child, builder);
        } else if (child.isElement(u"img")) {
            addImage(child, builder);
        } else if (isUnshown(child)) {
            continue;
        } else if (child.isElement()) {
            // Worked out before the append, which may move the frames and with them the parent's
            // attributes.
            DeltaAttributes attributes = withMarks(child, frame.attributes);
            stack.append({&child, 0, std::move(attributes)});
        }
    }
}

void walkBlock(const HtmlNode &node, DeltaBuilder &builder)
{
    if (node.isText()) {
        // Blank text between blocks is mostly the layout of the source; without this check each
        // gap would become a line.
        if (!kit::isBlank(node.text())) {
            builder.text(node.text(), {});
            builder.endLine();
        }
        return;
    }
    if (!node.isElement() || isUnshown(node))
        return;
    const QString &tag = node.tag();
    if (tag == QLatin1String("p")) {
        const DeltaAttributes line = lineAttributes(node);
        walkInline(node, builder, line);
        builder.endLine(line);
    } else if (tag == QLatin1String("blockquote")) {
        DeltaAttributes line = lineAttributes(node);
        line.set(QStringLiteral("blockquote"), true);
        walkInline(node, builder, line);
        builder.endLine(line);
    } else if (tag == QLatin1String("ol") || tag == QLatin1String("ul")) {
        const QString kind = tag == QLatin1String("ol") ? QStringLiteral("ordered")
                                                        : QStringLiteral("bullet");
        // Only direct li children make lines; the blank text between items is passed over. Each
        // item repeats the list kind on its own line feed, as a Delta has no enclosing list.
        for (const HtmlNode *item : node.children()) {
            if (!item->isElement(u"li"))
                continue;
            DeltaAttributes line = lineAttributes(*item);
            line.set(QStringLiteral("list"), kind);
            walkInline(*item, builder, line);
            builder.endLine(line);
        }
    } else if (tag == QLatin1String("table")) {
        addTable(node, builder);
    } else if (tag == QLatin1String("img")) {
        // An image standing alone (as another client may write one) is kept as an image line.
        addImage(node, builder);
    } else {
        walkInline(node, builder, {});
        builder.endLine();
    }
}

} // namespace

Delta htmlToDelta(const QString &html, int *oversizedImages)
{
    const kit::HtmlDocument document = kit::HtmlDocument::parse(html);
    const HtmlNode *body = document.body();
    if (!body)
        return {};
    DeltaBuilder builder;
    for (const HtmlNode *child : body->children())
        walkBlock(*child, builder);
    // Adds to the caller's count instead of setting it, so one counter can serve several calls and
    // must start with a value. A page without a body leaves it as it was.
    if (oversizedImages)
        *oversizedImages += builder.oversizedImages;
    return builder.finish();
}

RichDocument htmlToQuillDocument(const QString &html, int *oversizedImages)
{
    const Delta delta = htmlToDelta(html, oversizedImages);
    // The Delta is empty when nothing could be kept, as for a body holding only an image that is
    // not inline; the default document stands in for it then.
    return delta.isEmpty() ? RichDocument() : RichDocument(delta);
}

} // namespace kit::richtext
