/*
 * Sizes and paints image embeds by decoding their source text and keeping the result in a cache
 * keyed by that text. size() and paint() both start from decoded() and branch on the same state:
 * the picture, a broken-image icon, or a labelled box. The box is measured in placeholderSize()
 * and laid out in paint() from the same constants, so the two must be changed together.
 */
#include "kit/richtext/editor/inline_image_embed_builder.h"

#include "kit/icons.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace kit::richtext {

namespace {

constexpr qreal brokenIconSize = 18;
constexpr qreal placeholderIconSize = 16;
constexpr qreal placeholderPaddingX = 10;
constexpr qreal placeholderPaddingY = 6;
constexpr qreal placeholderGap = 6;
constexpr int decodeLimit = 2048;

// A width of 0 or less sets no width limit. Pictures are shrunk, not enlarged: 800 by 400 in a
// width of 400 becomes 400 by 200, or less if maxHeight demands it.
QSizeF fitted(const QSize &size, qreal width)
{
    QSizeF shown(size);
    const qreal limitWidth = width > 0 ? width : shown.width();
    if (shown.width() > limitWidth || shown.height() > InlineImageEmbedBuilder::maxHeight)
        shown.scale(QSizeF(limitWidth, InlineImageEmbedBuilder::maxHeight), Qt::KeepAspectRatio);
    return shown;
}

} // namespace

InlineImageEmbedBuilder::InlineImageEmbedBuilder(QString externalImageText)
    : m_externalImageText(std::move(externalImageText))
{}

// The reference belongs to the cache, and a later insert may evict it, so use it before decoding
// another source.
const InlineImageEmbedBuilder::Decoded &InlineImageEmbedBuilder::decoded(const QString &source) const
{
    if (const Decoded *cached = m_cache.object(source))
        return *cached;
    auto *entry = new Decoded;
    if (const auto bytes = inlineImageBytes(source)) {
        QBuffer buffer;
        buffer.setData(*bytes);
        QImageReader reader(&buffer);
        // A small file may describe a huge picture: it is decoded no larger than it can be shown.
        const QSize full = reader.size();
        // The scaled size must be set before read(): 8000 by 4000 is decoded as 2048 by 1024.
        if (full.isValid() && (full.width() > decodeLimit || full.height() > decodeLimit))
            reader.setScaledSize(full.scaled(decodeLimit, decodeLimit, Qt::KeepAspectRatio));
        entry->image = reader.read();
        entry->shown = entry->image.isNull() ? Shown::Broken : Shown::Picture;
    }
    // The cost is in kilobytes, plus 1 so that entries without an image count too. It is capped at
    // the cache's limit, because an entry costing more would be deleted on insert and the lookup
    // below would find nothing.
    const qsizetype kilobytes = entry->image.sizeInBytes() / 1024 + 1;
    m_cache.insert(source, entry, std::min<qsizetype>(kilobytes, m_cache.maxCost()));
    return *m_cache.object(source);
}

QSizeF InlineImageEmbedBuilder::placeholderSize(const EmbedContext &context) const
{
    const QFontMetricsF metrics(context.font);
    const qreal textWidth = metrics.horizontalAdvance(m_externalImageText);
    // The final 2 is one pixel of outline on each side: a text 100 wide gives 20 + 16 + 6 + 100 +
    // 2 = 144.
    return QSizeF(2 * placeholderPaddingX + placeholderIconSize + placeholderGap + textWidth + 2,
                  2 * placeholderPaddingY + std::max(placeholderIconSize, metrics.height()) + 2);
}

QSizeF InlineImageEmbedBuilder::size(const DeltaEmbed &embed, const EmbedContext &context) const
{
    const Decoded &picture = decoded(embed.value);
    switch (picture.shown) {
    case Shown::Picture:
        return fitted(picture.image.size(), context.availableWidth);
    case Shown::Broken:
        return QSizeF(brokenIconSize, brokenIconSize);
    case Shown::Placeholder:
        break;
    }
    return placeholderSize(context);
}

void InlineImageEmbedBuilder::paint(QPainter &painter, const QRectF &rect, const DeltaEmbed &embed,
                                    const EmbedContext &context) const
{
    const Decoded &picture = decoded(embed.value);
    if (picture.shown == Shown::Picture) {
        // The painter's state isn't put back here; EmbedObjectHandler::drawObject() saves and
        // restores it around this call.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect, picture.image);
        return;
    }
    if (picture.shown == Shown::Broken) {
        kit::Icons::icon(QStringLiteral("broken_image"), context.colors.error, int(brokenIconSize))
            .paint(&painter, rect.toRect());
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.setPen(QPen(context.colors.outline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(box);
    const QRectF inner = rect.adjusted(1 + placeholderPaddingX, 1 + placeholderPaddingY,
                                       -1 - placeholderPaddingX, -1 - placeholderPaddingY);
    const QRectF icon(inner.left(), inner.center().y() - placeholderIconSize / 2, placeholderIconSize,
                      placeholderIconSize);
    kit::Icons::icon(QStringLiteral("image_not_supported"), context.colors.mutedText, int(placeholderIconSize))
        .paint(&painter, icon.toRect());
    painter.setPen(context.colors.mutedText);
    painter.setFont(context.font);
    // Of a width of 144, the insets leave 122 and the icon with its gap takes 22, so the text gets
    // its full 100.
    painter.drawText(inner.adjusted(placeholderIconSize + placeholderGap, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, m_externalImageText);
}

} // namespace kit::richtext
