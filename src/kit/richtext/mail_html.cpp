#include "kit/richtext/mail_html.h"

#include "kit/blank_text.h"
#include "kit/richtext/delta_html_writer.h"
#include "kit/richtext/table_embed.h"

namespace kit::richtext {

std::optional<QString> quillDocumentToHtml(const RichDocument &document)
{
    if (!document.hasEmbed() && kit::isBlank(document.toPlainText()))
        return std::nullopt;
    // Only tables are ours to write; an embed of any other type leaves no trace.
    const DeltaHtmlWriter writer([](const DeltaEmbed &embed) {
        return embed.type == tableEmbedType ? tableEmbedToHtml(embed.value) : QString();
    });
    return writer.write(document.delta());
}

} // namespace kit::richtext
