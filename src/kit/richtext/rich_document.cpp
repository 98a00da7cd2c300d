/*
 * Keeps a delta in the form of a document: inserts only, with a line end last. The constructor
 * from a delta and apply() both pass their result through the same helper, so a change cannot
 * break either rule.
 */
#include "kit/richtext/rich_document.h"

namespace kit::richtext {

namespace {

Delta endedWithLine(Delta delta)
{
    Delta result;
    for (const DeltaOp &op : delta.ops()) {
        if (op.isInsert())
            result.push(op);
    }
    // Only a text insert can supply the line end, so a document whose last insert is an embed gets
    // one after it, and an empty delta becomes a single "\n".
    const bool ends = !result.isEmpty() && result.ops().last().isText()
                      && result.ops().last().text().endsWith('\n');
    if (!ends)
        result.insert(QStringLiteral("\n"));
    return result;
}

} // namespace

RichDocument::RichDocument() : m_delta(Delta().insert(QStringLiteral("\n"))) {}

RichDocument::RichDocument(const Delta &delta) : m_delta(endedWithLine(delta)) {}

QString RichDocument::toPlainText(const std::function<QString(const DeltaEmbed &)> &embedText) const
{
    QString text;
    for (const DeltaOp &op : m_delta.ops()) {
        if (op.isEmbed())
            text += embedText ? embedText(op.embed()) : QString(QChar::ObjectReplacementCharacter);
        else
            text += op.text();
    }
    return text;
}

bool RichDocument::hasEmbed() const
{
    for (const DeltaOp &op : m_delta.ops()) {
        if (op.isEmbed())
            return true;
    }
    return false;
}

void RichDocument::apply(const Delta &change)
{
    m_delta = endedWithLine(m_delta.compose(change));
}

} // namespace kit::richtext
