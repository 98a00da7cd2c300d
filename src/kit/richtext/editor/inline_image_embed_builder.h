// Shows an "image" embed: the decoded picture scaled down to the editor's width and 240 px,
// a broken-image mark for bytes that are not a picture, and an "External image" box for a
// source it cannot decode (a "cid:" reference or damaged Base64).
#pragma once

#include "kit/richtext/editor/embed_builder.h"
#include "kit/richtext/inline_image.h"

#include <QCache>
#include <QImage>

namespace kit::richtext {

class InlineImageEmbedBuilder : public EmbedBuilder {
public:
    static constexpr qreal maxHeight = 240;

    explicit InlineImageEmbedBuilder(QString externalImageText);

    QString type() const override { return imageEmbedType; }
    QSizeF size(const DeltaEmbed &embed, const EmbedContext &context) const override;
    void paint(QPainter &painter, const QRectF &rect, const DeltaEmbed &embed,
               const EmbedContext &context) const override;
    QString toPlainText(const DeltaEmbed &) const override { return {}; }

private:
    enum class Shown { Picture, Broken, Placeholder };
    struct Decoded {
        Shown shown = Shown::Placeholder;
        QImage image;
    };
    const Decoded &decoded(const QString &source) const;
    QSizeF placeholderSize(const EmbedContext &context) const;

    QString m_externalImageText;
    // Decoded pictures by source, so that painting does not decode again.
    mutable QCache<QString, Decoded> m_cache{64 * 1024}; // in kilobytes
};

} // namespace kit::richtext
