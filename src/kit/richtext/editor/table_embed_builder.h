// Shows a "table" embed as a grid of its cells; a click opens the table editor and applies
// what it returns in place of the embed.
#pragma once

#include "kit/richtext/editor/embed_builder.h"
#include "kit/richtext/editor/table_editor_texts.h"
#include "kit/richtext/table_embed.h"

namespace kit::richtext {

class TableEmbedBuilder : public EmbedBuilder {
public:
    explicit TableEmbedBuilder(TableEditorTexts texts);

    QString type() const override { return tableEmbedType; }
    QSizeF size(const DeltaEmbed &embed, const EmbedContext &context) const override;
    void paint(QPainter &painter, const QRectF &rect, const DeltaEmbed &embed,
               const EmbedContext &context) const override;
    QString toPlainText(const DeltaEmbed &embed) const override;
    QString toolTip(const DeltaEmbed &) const override { return m_texts.editTitle; }
    void activate(const DeltaEmbed &embed, qsizetype position, RichTextController &controller,
                  QWidget *editor) override;

private:
    TableEditorTexts m_texts;
};

} // namespace kit::richtext
