/*
 * Translates between Delta attributes and Qt text formats. An attribute's value is kept under a
 * private property number, and its look is set beside it with ordinary Qt properties. Reading back
 * uses the private properties alone, so a visible effect such as a link's palette colour does not
 * leak into the document. Embeds travel in the same way, as a character format with an object type
 * and two private strings.
 */
#include "kit/richtext/editor/rich_text_formats.h"

#include <QStringList>

namespace kit::richtext {

namespace {

// A name's property is the base plus its index in the name list: "italic", at index 1, is
// UserProperty + 101. The bases lie 100 apart, so a list must stay below 100 names to keep the
// ranges separate.
constexpr int inlineBase = QTextFormat::UserProperty + 100;
constexpr int lineBase = QTextFormat::UserProperty + 200;
constexpr int embedTypeProperty = QTextFormat::UserProperty + 300;
constexpr int embedValueProperty = QTextFormat::UserProperty + 301;

int inlineProperty(const QString &name)
{
    const qsizetype index = RichTextFormats::inlineNames().indexOf(name);
    // -1 marks a name the editor does not know; callers that write formats test for it before
    // using the number.
    return index < 0 ? -1 : inlineBase + int(index);
}

int lineProperty(const QString &name)
{
    const qsizetype index = RichTextFormats::lineNames().indexOf(name);
    return index < 0 ? -1 : lineBase + int(index);
}

// Attribute values are kept as JSON values in the format (booleans, texts, levels).
QVariant stored(const QJsonValue &value)
{
    return value.toVariant();
}

// Undoes stored(), so an attribute read from a format has the JSON value that was put in.
QJsonValue restored(const QVariant &value)
{
    return QJsonValue::fromVariant(value);
}

double sizeFactor(const QString &size)
{
    if (size == QLatin1String("small"))
        return 0.75;
    if (size == QLatin1String("large"))
        return 1.5;
    if (size == QLatin1String("huge"))
        return 2.5;
    // An unknown or missing size counts as normal.
    return 1.0;
}

// Sets or clears just the visible side of one attribute. It reads the stored colour for links, so
// the caller must have updated the stored properties first.
void showInline(QTextCharFormat &format, const QString &name, const QJsonValue &value, const QFont &base,
                const QPalette &palette)
{
    // false switches the look off just as null does, although setInlineAttribute() still stores a
    // false.
    const bool on = !value.isNull() && !value.isUndefined() && value != QJsonValue(false);
    if (name == QLatin1String("bold")) {
        on ? format.setFontWeight(QFont::Bold) : format.clearProperty(QTextFormat::FontWeight);
    } else if (name == QLatin1String("italic")) {
        on ? format.setFontItalic(true) : format.clearProperty(QTextFormat::FontItalic);
    } else if (name == QLatin1String("underline")) {
        on ? format.setFontUnderline(true) : format.clearProperty(QTextFormat::TextUnderlineStyle);
    } else if (name == QLatin1String("strike")) {
        on ? format.setFontStrikeOut(true) : format.clearProperty(QTextFormat::FontStrikeOut);
    } else if (name == QLatin1String("link")) {
        if (on) {
            format.setAnchor(true);
            format.setAnchorHref(value.toString());
            // The palette's link colour is used when the text has no colour attribute of its own.
            if (!format.hasProperty(inlineProperty(QStringLiteral("color"))))
                format.setForeground(palette.link());
        } else {
            format.clearProperty(QTextFormat::IsAnchor);
            format.clearProperty(QTextFormat::AnchorHref);
            // Without this check, removing a link would also wipe out a colour that the user gave
            // the text.
            if (!format.hasProperty(inlineProperty(QStringLiteral("color"))))
                format.clearForeground();
        }
    } else if (name == QLatin1String("color") || name == QLatin1String("background")) {
        const QColor color(value.toString());
        const int property = name == QLatin1String("color") ? QTextFormat::ForegroundBrush
                                                            : QTextFormat::BackgroundBrush;
        // A value that QColor cannot read leaves the text without a visible colour, while the
        // attribute itself stays stored.
        if (on && color.isValid())
            format.setProperty(property, QBrush(color));
        else
            format.clearProperty(property);
    } else if (name == QLatin1String("font")) {
        const QString family = value.toString();
        if (!on) {
            format.clearProperty(QTextFormat::FontFamilies);
            format.clearProperty(QTextFormat::FontStyleHint);
        } else if (family == QLatin1String("monospace")) {
            // The two generic names also set a style hint, by which Qt can pick a font of that
            // kind when no family of that name is installed.
            format.setFontFamilies({QStringLiteral("monospace")});
            format.setFontStyleHint(QFont::Monospace);
        } else if (family == QLatin1String("serif")) {
            format.setFontFamilies({QStringLiteral("serif")});
            format.setFontStyleHint(QFont::Serif);
        } else {
            format.setFontFamilies({family});
        }
    } else if (name == QLatin1String("size")) {
        const double factor = sizeFactor(value.toString());
        const double basePoints = base.pointSizeF() > 0 ? base.pointSizeF() : 10.0;
        // Normal size sets no property, so the text goes on following the document's font.
        if (on && factor != 1.0)
            format.setFontPointSize(basePoints * factor);
        else
            format.clearProperty(QTextFormat::FontPointSize);
    }
}

} // namespace

const QStringList &RichTextFormats::inlineNames()
{
    // The order here fixes the property numbers, and formats in use hold those numbers, so the
    // list must not change while the program runs.
    static const QStringList names{QStringLiteral("bold"),       QStringLiteral("italic"),
                                   QStringLiteral("underline"),  QStringLiteral("strike"),
                                   QStringLiteral("link"),       QStringLiteral("color"),
                                   QStringLiteral("background"), QStringLiteral("font"),
                                   QStringLiteral("size")};
    return names;
}

const QStringList &RichTextFormats::lineNames()
{
    static const QStringList names{QStringLiteral("align"), QStringLiteral("indent"),
                                   QStringLiteral("direction"), QStringLiteral("list"),
                                   QStringLiteral("blockquote")};
    return names;
}

QTextCharFormat RichTextFormats::charFormat(const DeltaAttributes &attributes, const QFont &base,
                                            const QPalette &palette)
{
    QTextCharFormat format;
    // Colour first, so that a link knows whether its own colour was given.
    if (attributes.contains(QStringLiteral("color")))
        setInlineAttribute(format, QStringLiteral("color"), attributes.value(QStringLiteral("color")), base,
                           palette);
    // The loop meets the colour a second time and sets the same value again.
    for (const auto &entry : attributes.entries())
        setInlineAttribute(format, entry.first, entry.second, base, palette);
    return format;
}

void RichTextFormats::setInlineAttribute(QTextCharFormat &format, const QString &name,
                                         const QJsonValue &value, const QFont &base, const QPalette &palette)
{
    const int property = inlineProperty(name);
    // Unknown names are ignored, so they neither show nor come back from inlineAttributes().
    if (property < 0)
        return;
    // Null removes the stored value, and the attribute then disappears from the document; other
    // values, false included, are kept.
    if (value.isNull() || value.isUndefined())
        format.clearProperty(property);
    else
        format.setProperty(property, stored(value));
    showInline(format, name, value, base, palette);
}

// Asks for the private properties and not for the look, so a bold weight without a stored "bold"
// is not reported.
DeltaAttributes RichTextFormats::inlineAttributes(const QTextCharFormat &format)
{
    DeltaAttributes attributes;
    for (const QString &name : inlineNames()) {
        const int property = inlineProperty(name);
        if (format.hasProperty(property))
            attributes.set(name, restored(format.property(property)));
    }
    return attributes;
}

QTextBlockFormat RichTextFormats::blockFormat(const DeltaAttributes &attributes)
{
    QTextBlockFormat format;
    for (const auto &entry : attributes.entries()) {
        const int property = lineProperty(entry.first);
        // A null stands for an attribute that is not set, so it leaves no property behind.
        if (property < 0 || entry.second.isNull())
            continue;
        // Stored whatever the value, even where no look follows below: "list" is just recorded,
        // for showLists() in the editor to act on.
        format.setProperty(property, stored(entry.second));
        const QString text = entry.second.toString();
        if (entry.first == QLatin1String("align")) {
            // Other values, such as "left", set no alignment and leave the block with the default
            // one.
            if (text == QLatin1String("center"))
                format.setAlignment(Qt::AlignHCenter);
            else if (text == QLatin1String("right"))
                format.setAlignment(Qt::AlignRight);
            else if (text == QLatin1String("justify"))
                format.setAlignment(Qt::AlignJustify);
        } else if (entry.first == QLatin1String("indent")) {
            format.setIndent(entry.second.toInt());
        } else if (entry.first == QLatin1String("direction") && text == QLatin1String("rtl")) {
            format.setLayoutDirection(Qt::RightToLeft);
        } else if (entry.first == QLatin1String("blockquote")) {
            format.setLeftMargin(16);
            format.setProperty(QTextFormat::BlockQuoteLevel, 1);
        }
    }
    return format;
}

// The counterpart of blockFormat(): margins, alignment and indent set by other means are not read
// as attributes.
DeltaAttributes RichTextFormats::lineAttributes(const QTextBlockFormat &format)
{
    DeltaAttributes attributes;
    for (const QString &name : lineNames()) {
        const int property = lineProperty(name);
        if (format.hasProperty(property))
            attributes.set(name, restored(format.property(property)));
    }
    return attributes;
}

QTextCharFormat RichTextFormats::embedFormat(const DeltaEmbed &embed)
{
    QTextCharFormat format;
    // The object type makes the layout call the registered handler for this character. Type and
    // value sit in the format itself, so the embed stays with its character through undo and
    // moves.
    format.setObjectType(embedObjectType);
    format.setProperty(embedTypeProperty, embed.type);
    format.setProperty(embedValueProperty, embed.value);
    return format;
}

// Rebuilds the embed from its two strings. It does not look at the character, so callers that need
// a real embed must check that themselves.
std::optional<DeltaEmbed> RichTextFormats::embedOf(const QTextFormat &format)
{
    if (!isEmbedFormat(format))
        return std::nullopt;
    return DeltaEmbed{format.stringProperty(embedTypeProperty), format.stringProperty(embedValueProperty)};
}

bool RichTextFormats::isEmbedFormat(const QTextFormat &format)
{
    // The type property alone decides, so this also holds for a letter that was typed with an
    // embed's format.
    return format.hasProperty(embedTypeProperty);
}

} // namespace kit::richtext
