// How the editor shows one kind of embed: its size and painting inside the text, its plain
// text, a tooltip, and what a click on it does.
#pragma once

#include "kit/richtext/delta_embed.h"

#include <QColor>
#include <QFont>
#include <QSizeF>

class QPainter;
class QWidget;

namespace kit::richtext {

class RichTextController;

// The theme's colours for embeds (outline, muted text, error), given by the editor's owner.
struct EmbedColors {
    QColor outline;
    QColor mutedText;
    QColor text;
    QColor error;
};

struct EmbedContext {
    QFont font;
    EmbedColors colors;
    qreal availableWidth = 0;
};

class EmbedBuilder {
public:
    virtual ~EmbedBuilder() = default;

    virtual QString type() const = 0;
    virtual QSizeF size(const DeltaEmbed &embed, const EmbedContext &context) const = 0;
    virtual void paint(QPainter &painter, const QRectF &rect, const DeltaEmbed &embed,
                       const EmbedContext &context) const = 0;
    virtual QString toPlainText(const DeltaEmbed &embed) const = 0;
    virtual QString toolTip(const DeltaEmbed &) const { return {}; }
    // A click on the embed at `position`; `editor` is the editor widget.
    virtual void activate(const DeltaEmbed &, qsizetype /*position*/, RichTextController &,
                          QWidget * /*editor*/)
    {}
};

} // namespace kit::richtext
