// How the document's attributes live in a QTextDocument. Every attribute is kept, as written,
// in a property of our own beside the visual property that shows it, so a document read back
// from the editor carries exactly the attributes that were put in. Embeds are object characters
// (U+FFFC) whose char format holds the embed's type and value.
#pragma once

#include "kit/richtext/delta_attributes.h"
#include "kit/richtext/delta_embed.h"

#include <QFont>
#include <QPalette>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <optional>

namespace kit::richtext {

class RichTextFormats {
public:
    static constexpr int embedObjectType = QTextFormat::UserObject + 1;

    // The inline attributes the editor keeps (others are dropped on the way in).
    static const QStringList &inlineNames();
    // The line attributes the editor keeps.
    static const QStringList &lineNames();

    // `base` gives the font sizes are relative to and the link colour.
    static QTextCharFormat charFormat(const DeltaAttributes &attributes, const QFont &base,
                                      const QPalette &palette);
    static DeltaAttributes inlineAttributes(const QTextCharFormat &format);
    // Sets or, for a null value, clears one inline attribute on a format.
    static void setInlineAttribute(QTextCharFormat &format, const QString &name, const QJsonValue &value,
                                   const QFont &base, const QPalette &palette);

    static QTextBlockFormat blockFormat(const DeltaAttributes &attributes);
    static DeltaAttributes lineAttributes(const QTextBlockFormat &format);

    static QTextCharFormat embedFormat(const DeltaEmbed &embed);
    static std::optional<DeltaEmbed> embedOf(const QTextFormat &format);
    static bool isEmbedFormat(const QTextFormat &format);
};

} // namespace kit::richtext
