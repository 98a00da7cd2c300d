/*
 * Builds delta operations, measures them and cuts them. The factories for text and embeds rely on
 * a new operation being an insert by default; the presence of m_embed then tells an embed from
 * text, while retains and deletes take their size from m_count.
 */
#include "kit/richtext/delta_op.h"

namespace kit::richtext {

DeltaOp DeltaOp::insertText(const QString &text, const DeltaAttributes &attributes)
{
    DeltaOp op;
    op.m_text = text;
    op.m_attributes = attributes;
    return op;
}

DeltaOp DeltaOp::insertEmbed(const DeltaEmbed &embed, const DeltaAttributes &attributes)
{
    DeltaOp op;
    op.m_embed = embed;
    op.m_attributes = attributes;
    return op;
}

DeltaOp DeltaOp::retain(qsizetype count, const DeltaAttributes &attributes)
{
    DeltaOp op;
    op.m_kind = Kind::Retain;
    op.m_count = count;
    op.m_attributes = attributes;
    return op;
}

DeltaOp DeltaOp::remove(qsizetype count)
{
    DeltaOp op;
    op.m_kind = Kind::Delete;
    op.m_count = count;
    return op;
}

qsizetype DeltaOp::length() const
{
    if (m_kind != Kind::Insert)
        return m_count;
    return m_embed ? 1 : m_text.size();
}

DeltaOp DeltaOp::slice(qsizetype offset, qsizetype length) const
{
    DeltaOp op = *this;
    // A count has no content to offset into, and an embed, one position long, is copied whole.
    if (m_kind != Kind::Insert)
        op.m_count = length;
    else if (!m_embed)
        op.m_text = m_text.mid(offset, length);
    return op;
}

} // namespace kit::richtext
