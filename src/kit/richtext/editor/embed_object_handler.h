// The QTextDocument side of embeds: sizes and paints every embed object character through the
// builder registered for its type; an embed of an unknown type takes no room.
#pragma once

#include "kit/richtext/editor/embed_builder.h"

#include <QObject>
#include <QTextObjectInterface>

#include <functional>
#include <memory>
#include <vector>

namespace kit::richtext {

class EmbedObjectHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using ContextSource = std::function<EmbedContext()>;

    explicit EmbedObjectHandler(ContextSource context, QObject *parent = nullptr);

    void addBuilder(std::unique_ptr<EmbedBuilder> builder);
    EmbedBuilder *builder(const QString &type) const;
    // The plain text of an embed (empty for an unknown type).
    QString plainText(const DeltaEmbed &embed) const;

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                    const QTextFormat &format) override;

private:
    ContextSource m_context;
    std::vector<std::unique_ptr<EmbedBuilder>> m_builders;
};

} // namespace kit::richtext
