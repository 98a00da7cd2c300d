// Reads an HTML text (a reopened draft, from this client or another, or pasted HTML) into a
// rich-text document. Only a small vocabulary is understood: paragraphs, quotes, lists, tables,
// line breaks, bold, italic, underline, strike-through, links, data and content-id images, and
// the CSS forms that the mail HTML writer produces; everything else gives its text only. The
// HTML is parsed into a tree, never handed to QTextDocument, and reading never fails.
#pragma once

#include "kit/richtext/rich_document.h"

namespace kit::richtext {

// Data images over the inline size limit are left out; `oversizedImages`, when given, counts
// them so that the caller can say why.
RichDocument htmlToQuillDocument(const QString &html, int *oversizedImages = nullptr);
// The same as a delta (empty when the HTML gives nothing).
Delta htmlToDelta(const QString &html, int *oversizedImages = nullptr);

} // namespace kit::richtext
