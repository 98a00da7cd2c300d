// What code outside the editor may do with a rich-text editor: read its document and
// selection, and replace a range with a text or an embed.
#pragma once

#include "kit/richtext/delta_embed.h"
#include "kit/richtext/rich_document.h"

#include <variant>

namespace kit::richtext {

struct TextSelection {
    qsizetype baseOffset = -1;
    qsizetype extentOffset = -1;
    qsizetype start() const { return std::min(baseOffset, extentOffset); }
    qsizetype end() const { return std::max(baseOffset, extentOffset); }
    // No selection at all: start or end is negative.
    bool isValid() const { return start() >= 0 && end() >= 0; }
};

class RichTextController {
public:
    virtual ~RichTextController() = default;

    virtual RichDocument document() const = 0;
    virtual qsizetype length() const = 0;
    virtual TextSelection selection() const = 0;
    // Replaces `length` positions at `position` with the text or the embed (an embed is put
    // on a line of its own); moves the selection when one is given.
    virtual void replace(qsizetype position, qsizetype length,
                         const std::variant<QString, DeltaEmbed> &content,
                         std::optional<TextSelection> selection = std::nullopt)
        = 0;
};

} // namespace kit::richtext
