// The rich-text editor's document: a delta of inserts that ends with a line end. An empty
// document is one empty line.
#pragma once

#include "kit/richtext/delta.h"

#include <functional>

namespace kit::richtext {

class RichDocument {
public:
    // One empty line.
    RichDocument();
    // The delta's inserts; a line end is added when the delta does not end with one.
    explicit RichDocument(const Delta &delta);

    const Delta &delta() const { return m_delta; }
    qsizetype length() const { return m_delta.length(); }
    QByteArray toJson() const { return m_delta.toJson(); }
    // Text of every line, each ending with "\n"; an embed gives U+FFFC, or the text of
    // `embedText` for it.
    QString toPlainText(const std::function<QString(const DeltaEmbed &)> &embedText = {}) const;
    bool hasEmbed() const;

    // Applies a change (retain/delete/insert); the result is kept a document.
    void apply(const Delta &change);

    friend bool operator==(const RichDocument &, const RichDocument &) = default;

private:
    Delta m_delta;
};

} // namespace kit::richtext
