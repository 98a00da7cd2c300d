// The HTML body of an outgoing message or draft, written from the editor's document.
#pragma once

#include "kit/richtext/rich_document.h"

#include <optional>

namespace kit::richtext {

// Nothing for a document without an embed whose text is blank.
std::optional<QString> quillDocumentToHtml(const RichDocument &document);

} // namespace kit::richtext
