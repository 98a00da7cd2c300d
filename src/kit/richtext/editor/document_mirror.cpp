/*
 * Converts between a text document and delta inserts and keeps a mirrored copy current. A
 * contentsChange report makes onContentsChange() read the touched lines again, compose the
 * difference into m_document and then emit changed(), so listeners already see the new document.
 * read() and write() are opposite directions of one mapping, with RichTextFormats translating
 * between formats and attributes; resync() and reports that don't fit compare a full reading
 * instead.
 */
#include "kit/richtext/editor/document_mirror.h"

#include "kit/richtext/editor/rich_text_formats.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace kit::richtext {

namespace {

void readBlock(const QTextBlock &block, qsizetype from, qsizetype to, Delta &out)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Cuts the fragment to [from, to): a fragment at 10 of length 5 read over [12, 20) gives
        // its characters 2 to 4.
        const qsizetype start = std::max<qsizetype>(from, fragment.position());
        const qsizetype end = std::min<qsizetype>(to, fragment.position() + fragment.length());
        if (start >= end)
            continue;
        const QTextCharFormat format = fragment.charFormat();
        const QString text = fragment.text().mid(start - fragment.position(), end - start);
        if (const auto embed = RichTextFormats::embedOf(format)) {
            // Each object character of the fragment is one embed.
            for (const QChar c : text) {
                if (c == QChar::ObjectReplacementCharacter)
                    out.insert(*embed);
                else
                    out.insert(QString(c));
            }
        } else {
            out.insert(text, RichTextFormats::inlineAttributes(format));
        }
    }
    // A block's length counts its separator, so the last position of the block is its line end; it
    // is read even when the block is empty.
    const qsizetype separator = block.position() + block.length() - 1;
    if (separator >= from && separator < to)
        out.insert(QStringLiteral("\n"), RichTextFormats::lineAttributes(block.blockFormat()));
}

} // namespace

DocumentMirror::DocumentMirror(QTextDocument *document, QObject *parent)
    : QObject(parent), m_text(document), m_document(read(document))
{
    connect(document, &QTextDocument::contentsChange, this, &DocumentMirror::onContentsChange);
}

void DocumentMirror::resync()
{
    if (!m_text)
        return;
    // The difference must be taken before m_document is replaced.
    const Delta change = m_document.delta().diff(read(m_text));
    m_document = RichDocument(read(m_text));
    if (!change.isEmpty())
        emit changed(change);
}

bool DocumentMirror::isInStep() const
{
    return m_text && m_document.delta() == read(m_text);
}

Delta DocumentMirror::read(const QTextDocument *document, qsizetype from, qsizetype to)
{
    Delta out;
    for (QTextBlock block = document->findBlock(int(from)); block.isValid() && block.position() < to;
         block = block.next())
        readBlock(block, from, to, out);
    return out;
}

Delta DocumentMirror::read(const QTextDocument *document)
{
    // characterCount() includes the final block separator, so an empty document reads as one "\n".
    return read(document, 0, document->characterCount());
}

void DocumentMirror::onContentsChange(int position, int removed, int added)
{
    if (!m_text)
        return;
    const qsizetype total = m_text->characterCount();
    // The lines touched, whole, so that their line ends (and attributes) are read again.
    const QTextBlock first = m_text->findBlock(position);
    // Held to the last position, since findBlock() finds no block at or past characterCount().
    QTextBlock last = m_text->findBlock(std::min<int>(position + added, int(total) - 1));
    if (!first.isValid() || !last.isValid()) {
        resync();
        return;
    }
    const qsizetype from = first.position();
    const qsizetype to = last.position() + last.length();
    // The end of the same lines before the change: typing one character into "abc" at the start of
    // the document gives from 0, to 5 and oldTo 4, so four positions are replaced by five.
    const qsizetype oldTo = to - added + removed;
    Delta change;
    if (oldTo > m_document.length() || oldTo < from) {
        // A report that does not fit what we hold: read everything again.
        change = m_document.delta().diff(read(m_text));
    } else {
        change.retain(from).remove(oldTo - from);
        const Delta inserted = read(m_text, from, to);
        for (const DeltaOp &op : inserted.ops())
            change.push(op);
    }
    m_document.apply(change);
    emit changed(change);
}

void DocumentMirror::write(QTextCursor &cursor, const Delta &inserts, const QFont &base,
                           const QPalette &palette)
{
    // One edit block makes the whole insertion a single undo step.
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    for (const DeltaOp &op : inserts.ops()) {
        if (!op.isInsert())
            continue;
        if (op.isEmbed()) {
            // Text before the embed stays on its own line; the new block takes over that line's
            // format.
            if (!cursor.atBlockStart())
                cursor.insertBlock(cursor.blockFormat(), QTextCharFormat());
            // The line end that follows the embed in a document closes its line; content after an
            // embed without one is moved to a line of its own by the editor.
            cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                              RichTextFormats::embedFormat(op.embed()));
            continue;
        }
        const QTextCharFormat format = RichTextFormats::charFormat(op.attributes(), base, palette);
        const QStringList pieces = op.text().split('\n');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            QString piece = pieces[i];
            // Object characters only come from embeds; a stray one in a text is dropped.
            piece.remove(QChar::ObjectReplacementCharacter);
            if (!piece.isEmpty())
                cursor.insertText(piece, format);
            if (i + 1 < pieces.size()) {
                // The line end formats the block it closes, and the block after it gets the format
                // the cursor's block had before. Inserting "a\n" as a list item into a plain
                // paragraph thus leaves the rest of that paragraph plain.
                const QTextBlockFormat kept = cursor.blockFormat();
                cursor.setBlockFormat(RichTextFormats::blockFormat(op.attributes()));
                cursor.insertBlock(kept, QTextCharFormat());
            }
        }
    }
    cursor.endEditBlock();
}

} // namespace kit::richtext
