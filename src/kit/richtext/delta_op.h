// One operation of a delta: insert a text or an embed, keep (retain) or delete a number of
// positions. Lengths count UTF-16 code units, as editor positions do; an embed is one position.
#pragma once

#include "kit/richtext/delta_attributes.h"
#include "kit/richtext/delta_embed.h"

#include <optional>

namespace kit::richtext {

class DeltaOp {
public:
    enum class Kind { Insert, Retain, Delete };

    static DeltaOp insertText(const QString &text, const DeltaAttributes &attributes = {});
    static DeltaOp insertEmbed(const DeltaEmbed &embed, const DeltaAttributes &attributes = {});
    static DeltaOp retain(qsizetype count, const DeltaAttributes &attributes = {});
    static DeltaOp remove(qsizetype count);

    Kind kind() const { return m_kind; }
    bool isInsert() const { return m_kind == Kind::Insert; }
    bool isRetain() const { return m_kind == Kind::Retain; }
    bool isDelete() const { return m_kind == Kind::Delete; }
    bool isEmbed() const { return m_embed.has_value(); }
    bool isText() const { return isInsert() && !isEmbed(); }

    const QString &text() const { return m_text; }
    const DeltaEmbed &embed() const { return *m_embed; }
    const DeltaAttributes &attributes() const { return m_attributes; }
    void setAttributes(const DeltaAttributes &attributes) { m_attributes = attributes; }
    qsizetype length() const;

    // `length` positions of this operation starting at `offset` (text and counts are cut).
    DeltaOp slice(qsizetype offset, qsizetype length) const;

    friend bool operator==(const DeltaOp &, const DeltaOp &) = default;

private:
    friend class Delta;
    DeltaOp() = default;
    Kind m_kind = Kind::Insert;
    QString m_text;
    std::optional<DeltaEmbed> m_embed;
    qsizetype m_count = 0;
    DeltaAttributes m_attributes;
};

} // namespace kit::richtext
