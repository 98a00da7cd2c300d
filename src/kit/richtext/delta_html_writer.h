// Writes a document as HTML for e-mail: formatting as inline styles (never classes), paragraphs
// as p (lines of one paragraph style joined by br), lists as ol/ul of li, quotes as blockquote,
// images as img; embeds other than images are written by the renderer given. Attribute values
// that could change what the HTML does (a link's script scheme, CSS beyond a plain value) are
// left out.
#pragma once

#include "kit/richtext/delta.h"

#include <functional>

namespace kit::richtext {

class DeltaHtmlWriter {
public:
    using EmbedRenderer = std::function<QString(const DeltaEmbed &embed)>;

    explicit DeltaHtmlWriter(EmbedRenderer renderer);

    QString write(const Delta &document) const;

private:
    EmbedRenderer m_renderer;
};

} // namespace kit::richtext
