// Where the inserted signature stands in the body, kept as document positions (an embed is
// one position) and moved with every change of the document. The rich signature replaces
// exactly that range in the sent HTML; a change that touches the range means the user edited
// or removed the signature, and the HTML then carries the document alone. Searching the plain
// text instead could match the same words elsewhere (a table cell, a quote) and drop them.
#pragma once

#include "kit/richtext/delta.h"
#include "kit/richtext/rich_document.h"

#include <QString>

#include <optional>

namespace compose {

// The signature as inserted: its plain text (starting with "-- ") and the HTML sent for it.
struct PreparedSignature {
    QString text;
    QString html;
};

// From the account's stored signature: a structured one gives its rendered HTML, any other the
// stored HTML as it is. Nothing when that is blank or only markup; a text that does not start
// with "--" gets the "-- " line in front.
std::optional<PreparedSignature> prepareSignature(const QString &storedHtml);

class SignatureRange {
public:
    SignatureRange() = default;
    SignatureRange(qsizetype start, qsizetype length) : start_(start), length_(length) {}

    bool isTracked() const { return start_ >= 0; }
    qsizetype start() const { return start_; }
    qsizetype length() const { return length_; }
    void clear() { start_ = -1; }

    // Follows a change (retain / insert / delete) made to the document.
    void apply(const kit::richtext::Delta &change);

    // The mail HTML of `document`: with a tracked range, the document without it followed by
    // `signatureHtml`; otherwise the document alone. Nothing for an empty result.
    std::optional<QString> html(const kit::richtext::RichDocument &document,
                                const QString &signatureHtml) const;

private:
    qsizetype start_ = -1;
    qsizetype length_ = 0;
};

} // namespace compose
