/*
 * Links embed characters in a text document to the builders that draw them: the sizing and
 * painting calls both read the embed from the character's format and look up its builder by type.
 * The context is fetched anew for each such call, so a builder works with the font, colours and
 * width of that moment.
 */
#include "kit/richtext/editor/embed_object_handler.h"

#include "kit/richtext/editor/rich_text_formats.h"

#include <QPainter>

namespace kit::richtext {

EmbedObjectHandler::EmbedObjectHandler(ContextSource context, QObject *parent)
    : QObject(parent), m_context(std::move(context))
{}

void EmbedObjectHandler::addBuilder(std::unique_ptr<EmbedBuilder> builder)
{
    m_builders.push_back(std::move(builder));
}

EmbedBuilder *EmbedObjectHandler::builder(const QString &type) const
{
    // The first builder added for a type wins, and the pointer stays owned by this handler.
    for (const auto &builder : m_builders) {
        if (builder->type() == type)
            return builder.get();
    }
    return nullptr;
}

QString EmbedObjectHandler::plainText(const DeltaEmbed &embed) const
{
    const EmbedBuilder *found = builder(embed.type);
    return found ? found->toPlainText(embed) : QString();
}

QSizeF EmbedObjectHandler::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    const auto embed = RichTextFormats::embedOf(format);
    const EmbedBuilder *found = embed ? builder(embed->type) : nullptr;
    if (!found)
        return QSizeF(0, 0);
    return found->size(*embed, m_context());
}

void EmbedObjectHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                                    const QTextFormat &format)
{
    const auto embed = RichTextFormats::embedOf(format);
    const EmbedBuilder *found = embed ? builder(embed->type) : nullptr;
    if (!found)
        return;
    // Builders may change pen, brush or font; restoring keeps that from reaching whatever is
    // painted next.
    painter->save();
    found->paint(*painter, rect, *embed, m_context());
    painter->restore();
}

} // namespace kit::richtext
