/*
 * Keeps a QTextEdit's content in the shape of a RichDocument while it is typed in, pasted into,
 * formatted and undone. Edits reach the text document through cursors and DocumentMirror::write;
 * the mirror reports the changes, and document(), length() and copying read from it. normalize()
 * then restores the shape: normalizeOnce() gives embeds lines of their own, and showLists() groups
 * list lines by their attributes. Key, input-method and insertion code calls normalize() directly,
 * and a queued call catches edits that come another way. Clicks and tooltips find an embed through
 * embedAt() and hand it to the builder for its type.
 */
#include "kit/richtext/editor/rich_text_edit.h"

#include "kit/richtext/editor/document_mirror.h"
#include "kit/richtext/editor/embed_object_handler.h"
#include "kit/richtext/editor/inline_image_embed_builder.h"
#include "kit/richtext/editor/rich_text_formats.h"
#include "kit/richtext/editor/table_embed_builder.h"
#include "kit/richtext/html_to_delta.h"
#include "kit/richtext/inline_image.h"
#include "kit/richtext/mail_html.h"

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextList>
#include <QTimer>
#include <QToolTip>

namespace kit::richtext {

namespace {

// The embed that a block holds alone, if it does.
std::optional<DeltaEmbed> soleEmbed(const QTextBlock &block)
{
    // A block's length counts its closing separator, so a line with one character has length 2.
    // The character alone proves nothing: embedOf() still gives no embed when its format lacks the
    // embed properties.
    if (block.length() != 2 || block.text() != QString(QChar::ObjectReplacementCharacter))
        return std::nullopt;
    return RichTextFormats::embedOf(block.begin().fragment().charFormat());
}

// Looks at formats and not at characters, so a letter that took over an embed's format counts as
// well. normalizeOnce() needs that to find such letters.
bool holdsEmbed(const QTextBlock &block)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (RichTextFormats::isEmbedFormat(it.fragment().charFormat()))
            return true;
    }
    return false;
}

// Only what the editor knows travels in from a clipboard: table embeds, and image embeds whose
// source is a data URI within the size limit or a content id.
Delta pastable(const Delta &inserts, int *oversizedImages)
{
    Delta out;
    for (const DeltaOp &op : inserts.ops()) {
        if (!op.isInsert())
            continue;
        if (op.isEmbed()) {
            const DeltaEmbed &embed = op.embed();
            const bool image = embed.type == imageEmbedType && isInlineImageSource(embed.value);
            // A picture over the limit is counted and left out, so that the caller can report it
            // after the rest has been inserted. Embeds of other types are dropped without being
            // counted.
            if (image && !inlineImageWithinLimit(embed.value))
                ++*oversizedImages;
            else if (embed.type == tableEmbedType || image)
                out.insert(embed);
            continue;
        }
        out.push(op);
    }
    return out;
}

// Brings line ends to "\n", the one form in which the document splits lines.
QString plainPaste(QString text)
{
    // The pair must go before the lone "\r": in the other order "a\r\nb" would become "a\n\nb" and
    // gain an empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace('\r', '\n');
    text.replace(QChar::LineSeparator, '\n');
    text.replace(QChar::ParagraphSeparator, '\n');
    // This character stands for an embed in the text, so pasted text must not bring one in without
    // an embed's format behind it.
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

} // namespace

QString RichTextEdit::mimeType()
{
    return QStringLiteral("application/x-rezadazed-richtext+json");
}

RichTextEdit::RichTextEdit(Texts texts, QWidget *parent) : QTextEdit(parent), m_texts(std::move(texts))
{
    setAcceptRichText(true);
    // The context is passed as a function because font, palette and viewport width change during
    // the editor's life.
    m_embeds = new EmbedObjectHandler([this] { return embedContext(); }, this);
    m_embeds->addBuilder(std::make_unique<TableEmbedBuilder>(m_texts.table));
    m_embeds->addBuilder(std::make_unique<InlineImageEmbedBuilder>(m_texts.externalImage));
    // The layout hands characters of this object type to the handler; embedFormat() puts the same
    // type on embed characters. The registration belongs to this document's layout, as the mirror
    // below belongs to this document.
    textDocument()->documentLayout()->registerHandler(RichTextFormats::embedObjectType, m_embeds);
    m_mirror = new DocumentMirror(textDocument(), this);
    // Normalizing is merely queued here, so the signal goes out first and a listener can see a
    // line that has not been mended yet.
    connect(m_mirror, &DocumentMirror::changed, this, [this](const Delta &change) {
        scheduleNormalize();
        emit richDocumentChanged(change);
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, &RichTextEdit::keepTypingPlain);
}

RichTextEdit::~RichTextEdit() = default;

void RichTextEdit::setRichDocument(const RichDocument &document)
{
    QTextDocument *text = textDocument();
    // Switching undo off empties the history and keeps the loading out of it. With nothing to
    // undo, normalize() also opens an edit block of its own and does not join an earlier one.
    text->setUndoRedoEnabled(false);
    text->clear();
    QTextCursor cursor(text);
    const Delta &delta = document.delta();
    // A text document has a last block without any line end being inserted, so the delta's final
    // line end is held back and just its attributes are applied below. For "Hi\n", of length 3,
    // the text written is "Hi" and the last line is the slice from 2 to 3. The delta must
    // therefore hold at least that line end.
    DocumentMirror::write(cursor, delta.slice(0, delta.length() - 1), font(), palette());
    const Delta lastLine = delta.slice(delta.length() - 1, delta.length());
    cursor.movePosition(QTextCursor::End);
    cursor.setBlockFormat(RichTextFormats::blockFormat(lastLine.ops().first().attributes()));
    // Mending happens while undo is still off, so that the user cannot undo back to the unmended
    // state.
    normalize();
    text->setUndoRedoEnabled(true);
    text->setModified(false);
    setTextCursor(QTextCursor(text));
    m_mirror->resync();
    // The caret set above is a mere default; until focus or setSelection() places one, selection()
    // reports none.
    m_selectionValid = false;
}

// Hides QTextEdit::document(), which returns the Qt document; code in this class reaches that one
// through textDocument().
RichDocument RichTextEdit::document() const
{
    return m_mirror->document();
}

qsizetype RichTextEdit::length() const
{
    return m_mirror->document().length();
}

TextSelection RichTextEdit::selection() const
{
    if (!m_selectionValid)
        return {};
    const QTextCursor cursor = textCursor();
    // The anchor goes first, so a selection dragged backwards from 8 to 3 is given as 8, 3 and
    // keeps its direction.
    return {cursor.anchor(), cursor.position()};
}

void RichTextEdit::setSelection(const TextSelection &selection)
{
    QTextCursor cursor(textDocument());
    // The count includes the last block's separator, after which no caret can stand: "Hi" counts 3
    // and has the positions 0 to 2. Clamping is done before the narrowing to int, so large offsets
    // do not wrap.
    const int last = textDocument()->characterCount() - 1;
    cursor.setPosition(int(std::clamp<qsizetype>(selection.baseOffset, 0, last)));
    cursor.setPosition(int(std::clamp<qsizetype>(selection.extentOffset, 0, last)), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    m_selectionValid = true;
}

void RichTextEdit::replace(qsizetype position, qsizetype length,
                           const std::variant<QString, DeltaEmbed> &content,
                           std::optional<TextSelection> selection)
{
    const int last = textDocument()->characterCount() - 1;
    const int from = int(std::clamp<qsizetype>(position, 0, last));
    // The end is taken from the position as given, not as clamped. In "Hello", where last is 5,
    // position 3 with length 10 covers 3 to 5, and position -2 with length 4 covers 0 to 2.
    const int to = int(std::clamp<qsizetype>(position + length, from, last));
    QTextCursor cursor(textDocument());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    // Makes the removal and the insertion one undo step; normalize() joins that step afterwards.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    if (const auto *text = std::get_if<QString>(&content)) {
        // Read after the removal, so the new text takes the inline attributes found where it goes
        // in. An embed's format is swapped for a plain one.
        QTextCharFormat format = cursor.charFormat();
        if (RichTextFormats::isEmbedFormat(format))
            format = QTextCharFormat();
        Delta inserts;
        inserts.insert(plainPaste(*text), RichTextFormats::inlineAttributes(format));
        DocumentMirror::write(cursor, inserts, font(), palette());
    } else {
        DocumentMirror::write(cursor, Delta().insert(std::get<DeltaEmbed>(content)), font(), palette());
    }
    cursor.endEditBlock();
    normalize();
    // Set after normalizing, since mending can add line ends: an embed put between "a" and "b"
    // gets its own line, and "b" moves from position 2 to 4. The offsets given must count in the
    // mended document.
    if (selection)
        setSelection(*selection);
}

void RichTextEdit::formatSelection(const QString &name, const QJsonValue &value)
{
    QTextCursor cursor = textCursor();
    // With no selection there is no text to change; the attribute goes into the format that the
    // next typed character takes.
    if (!cursor.hasSelection()) {
        QTextCharFormat format = currentCharFormat();
        RichTextFormats::setInlineAttribute(format, name, value, font(), palette());
        setCurrentCharFormat(format);
        return;
    }
    // Each run keeps its other attributes: the one attribute is changed run by run.
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    // The runs are listed before any is changed: a changed run can merge with its neighbour,
    // which would leave a fragment iterator pointing at a fragment that is gone.
    struct Run {
        int from;
        int to;
        QTextCharFormat format;
    };
    QList<Run> runs;
    for (QTextBlock block = textDocument()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The fragment is cut to the selection: one from 2 to 8 under a selection from 5 to 20
            // gives the run 5 to 8. A fragment outside the selection gives an empty run and is
            // skipped, as are embeds.
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from >= to || RichTextFormats::isEmbedFormat(fragment.charFormat()))
                continue;
            QTextCharFormat format = fragment.charFormat();
            RichTextFormats::setInlineAttribute(format, name, value, font(), palette());
            runs.append({from, to, format});
        }
    }
    QTextCursor run(textDocument());
    run.beginEditBlock();
    for (const Run &r : std::as_const(runs)) {
        run.setPosition(r.from);
        run.setPosition(r.to, QTextCursor::KeepAnchor);
        // setCharFormat() replaces the whole format, which is why each run brings a changed copy
        // of its own. Formatting moves no characters, so the positions listed earlier still hold.
        run.setCharFormat(r.format);
    }
    run.endEditBlock();
}

void RichTextEdit::formatLines(const QString &name, const QJsonValue &value)
{
    const QTextCursor cursor = textCursor();
    QTextCursor line(textDocument());
    line.beginEditBlock();
    // The block at the selection's end is included even when the selection stops right at its
    // start.
    const QTextBlock last = textDocument()->findBlock(cursor.selectionEnd());
    for (QTextBlock block = textDocument()->findBlock(cursor.selectionStart()); block.isValid();
         block = block.next()) {
        if (!soleEmbed(block)) {
            // The block format is rebuilt from the attributes and not patched, so removing one
            // also removes its margin or alignment. A "list" attribute is just recorded here;
            // showLists() makes the bullets from it.
            DeltaAttributes attributes = RichTextFormats::lineAttributes(block.blockFormat());
            if (value.isNull())
                attributes.remove(name);
            else
                attributes.set(name, value);
            line.setPosition(block.position());
            line.setBlockFormat(RichTextFormats::blockFormat(attributes));
        }
        if (block == last)
            break;
    }
    line.endEditBlock();
}

void RichTextEdit::insertContent(const Delta &inserts)
{
    int oversized = 0;
    QTextCursor cursor = textCursor();
    DocumentMirror::write(cursor, pastable(inserts, &oversized), font(), palette());
    // textCursor() returned a copy, so the widget's caret has to be moved behind the inserted
    // content by hand.
    setTextCursor(cursor);
    normalize();
    ensureCursorVisible();
    // Sent once, after the insertion, however many pictures were left out.
    if (oversized > 0)
        Q_EMIT inlineImageRefused(inlineImageTooHeavyText());
}

void RichTextEdit::setEmbedColors(const EmbedColors &colors)
{
    m_colors = colors;
    // From here on embedContext() uses the given colours and no longer follows the palette.
    m_colorsGiven = true;
    textDocument()->markContentsDirty(0, textDocument()->characterCount());
    viewport()->update();
}

EmbedContext RichTextEdit::embedContext() const
{
    EmbedContext context;
    context.font = font();
    if (m_colorsGiven) {
        context.colors = m_colors;
    } else {
        context.colors = {palette().color(QPalette::Mid), palette().color(QPalette::PlaceholderText),
                          palette().color(QPalette::Text), palette().color(QPalette::Text)};
    }
    const qreal margin = textDocument()->documentMargin();
    // A viewport 600 wide with a document margin of 4 leaves 588. The floor of 16 keeps the width
    // positive when the viewport is narrower than its margins.
    context.availableWidth = std::max<qreal>(16, viewport()->width() - 2 * margin - 4);
    return context;
}

std::optional<QPair<qsizetype, DeltaEmbed>> RichTextEdit::embedAt(const QPoint &position) const
{
    // The position counts from the viewport's corner; adding the scroll offsets turns it into
    // document coordinates.
    const QPointF inDocument = QPointF(position)
                               + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // A fuzzy hit gives the nearest character even for a point in empty space, so the block found
    // is a candidate until the rectangle test below confirms it.
    const int hit = textDocument()->documentLayout()->hitTest(inDocument, Qt::FuzzyHit);
    const QTextBlock block = textDocument()->findBlock(std::max(0, hit));
    const auto embed = soleEmbed(block);
    if (!embed)
        return std::nullopt;
    const QTextLayout *layout = block.layout();
    const QRectF blockRect = textDocument()->documentLayout()->blockBoundingRect(block);
    if (!layout || layout->lineCount() == 0)
        return std::nullopt;
    const QTextLine line = layout->lineAt(0);
    // An embed alone in its block sits on the first layout line, and the natural width ends where
    // the embed ends. A click in the empty space to its right is therefore no hit.
    QRectF objectRect(blockRect.left() + line.x() + line.cursorToX(0), blockRect.top() + line.y(),
                      line.naturalTextWidth(), line.height());
    if (!objectRect.contains(inDocument))
        return std::nullopt;
    return QPair<qsizetype, DeltaEmbed>(block.position(), *embed);
}

void RichTextEdit::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ShiftModifier)) {
        // A soft line break has no place in the document: Shift+Enter starts a line too.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text());
        // Shift has been taken out, so this calls itself just once. The result is copied back
        // because the copy, not the original event, was accepted or ignored.
        keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    const QTextCursor cursor = textCursor();
    // A block of length 1 holds nothing but its separator, which makes it an empty line.
    if (enter && !cursor.hasSelection() && cursor.block().length() == 1
        && RichTextFormats::lineAttributes(cursor.blockFormat()).contains(QStringLiteral("list"))) {
        // Enter on an empty list line ends the list instead of adding an item.
        formatLines(QStringLiteral("list"), QJsonValue());
        // Run at once, so that showLists() removes the bullet before the key press is over.
        normalize();
        event->accept();
        return;
    }
    // Text typed with Control or Meta is a shortcut and must not open a new line.
    const bool typing = !event->text().isEmpty() && event->text().at(0).isPrint()
                        && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if ((typing || enter) && !cursor.hasSelection() && holdsEmbed(cursor.block())) {
        // With an embed alone at position 5, a caret at 5 opens a line before it and a caret at 6
        // one after it.
        if (leaveEmbedLine(cursor.atBlockStart() && !cursor.atBlockEnd())) {
            // For Enter the opened line is already the result, and passing the key on would add a
            // second one. A typed character goes on to QTextEdit, which puts it into the new line.
            if (enter) {
                event->accept();
                return;
            }
        }
    }
    QTextEdit::keyPressEvent(event);
    // Keys such as Backspace can join an embed's line with its neighbour; that is mended here
    // before control returns to the event loop.
    normalize();
}

void RichTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const QTextCursor cursor = textCursor();
    // Text still being composed is not in the document yet, so the line is opened just when text
    // is committed.
    if (!event->commitString().isEmpty() && !cursor.hasSelection() && holdsEmbed(cursor.block()))
        leaveEmbedLine(cursor.atBlockStart() && !cursor.atBlockEnd());
    QTextEdit::inputMethodEvent(event);
    normalize();
}

// Opens a plain empty line before or after the embed's line and puts the caret there, so that
// what is typed next to an embed goes on a line of its own, without the embed's format.
bool RichTextEdit::leaveEmbedLine(bool before)
{
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    cursor.beginEditBlock();
    if (before) {
        cursor.setPosition(block.position());
        // The break pushes the embed into the new block, while the empty block left above keeps
        // the old line's format. The cursor therefore steps back and clears the block and
        // character formats there.
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.movePosition(QTextCursor::PreviousBlock);
        cursor.setBlockFormat(QTextBlockFormat());
        cursor.setBlockCharFormat(QTextCharFormat());
    } else {
        // The end of the line, in front of its separator: position 5 with length 2 gives 6.
        cursor.setPosition(block.position() + block.length() - 1);
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    cursor.setCharFormat(QTextCharFormat());
    cursor.endEditBlock();
    setTextCursor(cursor);
    setCurrentCharFormat(QTextCharFormat());
    return true;
}

// QTextEdit takes the typing format from the text beside the caret, so next to an embed the
// following letter would carry the embed's properties.
void RichTextEdit::keepTypingPlain()
{
    // With a selection the format would be applied to the selected text (an embed among it).
    if (!textCursor().hasSelection() && RichTextFormats::isEmbedFormat(currentCharFormat()))
        setCurrentCharFormat(QTextCharFormat());
}

void RichTextEdit::focusInEvent(QFocusEvent *event)
{
    // Gaining focus counts as placing a caret, so selection() reports one from now on, even at
    // position 0.
    m_selectionValid = true;
    QTextEdit::focusInEvent(event);
}

void RichTextEdit::mousePressEvent(QMouseEvent *event)
{
    m_pressPosition = event->position().toPoint();
    QTextEdit::mousePressEvent(event);
}

void RichTextEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // QTextEdit finishes its own caret and selection handling first, before a builder may change
    // the document.
    QTextEdit::mouseReleaseEvent(event);
    // Separates a click from a drag by the sum of both distances: a move of 3 across and 1 down
    // still activates, 3 and 2 does not.
    if (event->button() != Qt::LeftButton
        || (event->position().toPoint() - m_pressPosition).manhattanLength() > 4)
        return;
    if (const auto hit = embedAt(event->position().toPoint())) {
        if (EmbedBuilder *builder = m_embeds->builder(hit->second.type))
            builder->activate(hit->second, hit->first, *this, this);
    }
}

bool RichTextEdit::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The help position counts from the editor's corner, while embedAt() adds scroll offsets
        // to viewport coordinates.
        const auto hit = embedAt(viewport()->mapFrom(this, help->pos()));
        const EmbedBuilder *builder = hit ? m_embeds->builder(hit->second.type) : nullptr;
        const QString tip = builder ? builder->toolTip(hit->second) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QTextEdit::event(event);
}

QMimeData *RichTextEdit::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    // Cursor positions serve as delta offsets here. That works because an embed and a line end
    // each take one position in both.
    const Delta slice = m_mirror->document().delta().slice(cursor.selectionStart(), cursor.selectionEnd());
    auto *mime = new QMimeData;
    mime->setData(mimeType(), slice.toJson());
    QString plain;
    for (const DeltaOp &op : slice.ops())
        plain += op.isEmbed() ? m_embeds->plainText(op.embed()) : op.text();
    mime->setText(plain);
    // The HTML form is left off when the converter gives none; the other two are set regardless.
    if (const auto html = quillDocumentToHtml(RichDocument(slice)))
        mime->setHtml(*html);
    return mime;
}

bool RichTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasFormat(mimeType()) || source->hasHtml() || source->hasText();
}

void RichTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (source->hasFormat(mimeType())) {
        // Data of our own type that does not parse is no dead end: the HTML and then the plain
        // text are tried.
        if (const auto inserts = Delta::fromJson(source->data(mimeType()))) {
            insertContent(*inserts);
            return;
        }
    }
    if (source->hasHtml()) {
        // Pasted HTML is read like a reopened draft: through the parse tree, never by the
        // text document's own HTML import.
        int oversized = 0;
        Delta inserts = htmlToDelta(source->html(), &oversized);
        if (oversized > 0)
            Q_EMIT inlineImageRefused(inlineImageTooHeavyText());
        // Content that did not end a line of its own joins the line it is pasted into.
        const qsizetype length = inserts.length();
        const Delta last = inserts.slice(length - 1, length);
        // "Hi\n" is cut to "Hi", so the text joins the caret's line. The line end stays if it has
        // attributes, which would be lost with it, or if it closes an embed's line.
        if (length > 0 && last.ops().first().isText() && last.ops().first().attributes().isEmpty()
            && (length == 1 || !inserts.slice(length - 2, length - 1).ops().first().isEmbed()))
            inserts = inserts.slice(0, length - 1);
        // HTML that yields nothing falls through to the plain text when there is some.
        if (!inserts.isEmpty() || !source->hasText()) {
            insertContent(inserts);
            return;
        }
    }
    if (source->hasText())
        insertContent(Delta().insert(plainPaste(source->text())));
}

void RichTextEdit::scheduleNormalize()
{
    // Changes made by normalize() itself must not queue another run, and several changes within
    // one event share a single one.
    if (m_normalizing || m_normalizeScheduled)
        return;
    m_normalizeScheduled = true;
    // Edits that do not pass through our handlers (a context-menu cut...) are put right once
    // the event that made them is done.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the run, so that later edits can queue the next one.
        m_normalizeScheduled = false;
        normalize();
    });
}

void RichTextEdit::normalize()
{
    // Mending edits the document, and a nested call would work on blocks that the outer one is
    // walking.
    if (m_normalizing)
        return;
    m_normalizing = true;
    QTextCursor cursor(textDocument());
    bool began = false;
    // Each pass mends one spot and starts over, because the edit invalidates the blocks and
    // fragments being walked. In a line "a", embed, "b", the first pass breaks before the embed,
    // the second after it, and the third finds nothing.
    while (normalizeOnce(cursor, began)) {
    }
    // Lists come after the mending, which can create blocks. Both share the cursor and the flag,
    // so all changes form one edit block, and a document in order opens none.
    showLists(cursor, began);
    if (began)
        cursor.endEditBlock();
    m_normalizing = false;
}

// List lines are shown through QTextList (bullets, numbers); which list a line belongs to
// follows its "list" and "indent" attributes, which alone make the document.
void RichTextEdit::showLists(QTextCursor &cursor, bool &began)
{
    for (QTextBlock block = textDocument()->begin(); block.isValid(); block = block.next()) {
        const DeltaAttributes line = RichTextFormats::lineAttributes(block.blockFormat());
        const QString kind = line.value(QStringLiteral("list")).toString();
        const QTextListFormat::Style style = kind == QLatin1String("ordered") ? QTextListFormat::ListDecimal
                                             : kind == QLatin1String("bullet")
                                                 ? QTextListFormat::ListDisc
                                                 : QTextListFormat::ListStyleUndefined;
        // QTextList indents start at 1 for the outermost level, so an "indent" of 2 becomes 3.
        const int indent = 1 + line.value(QStringLiteral("indent")).toInt();
        QTextList *current = block.textList();
        auto fits = [&](const QTextList *list) {
            return list && list->format().style() == style && list->format().indent() == indent;
        };
        // A line already in a fitting list, or rightly in none, is left alone; without this check
        // every run would edit the document.
        if (style == QTextListFormat::ListStyleUndefined ? !current : fits(current))
            continue;
        if (!began) {
            textDocument()->isUndoAvailable() ? cursor.joinPreviousEditBlock() : cursor.beginEditBlock();
            began = true;
        }
        if (current)
            current->remove(block);
        if (style == QTextListFormat::ListStyleUndefined) {
            QTextBlockFormat format = block.blockFormat();
            // Leaving a QTextList can put the list's indent on the block, so the indent is set
            // again from the attribute.
            format.setIndent(line.value(QStringLiteral("indent")).toInt());
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
            continue;
        }
        const QTextBlock previous = block.previous();
        // Lines are walked from the top, so the previous one is already settled. Joining its list
        // lets the numbering continue; otherwise a new list starts.
        if (previous.isValid() && fits(previous.textList())) {
            previous.textList()->add(block);
        } else {
            QTextListFormat format;
            format.setStyle(style);
            format.setIndent(indent);
            cursor.setPosition(block.position());
            cursor.createList(format);
        }
    }
}

// Finds the first line where an embed shares its line with other content (or a character took
// an embed's format) and mends it; false when there is none. The mending joins the edit that
// caused it in the undo history.
bool RichTextEdit::normalizeOnce(QTextCursor &cursor, bool &began)
{
    auto begin = [&] {
        if (!began) {
            // Joining needs an earlier step; with nothing to undo, a new block is opened.
            if (textDocument()->isUndoAvailable())
                cursor.joinPreviousEditBlock();
            else
                cursor.beginEditBlock();
            began = true;
        }
    };
    for (QTextBlock block = textDocument()->begin(); block.isValid(); block = block.next()) {
        // A line without embeds, or with one alone, is in order.
        if (!holdsEmbed(block) || soleEmbed(block))
            continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!RichTextFormats::isEmbedFormat(fragment.charFormat()))
                continue;
            const QString text = fragment.text();
            for (int i = 0; i < text.size(); ++i) {
                const int position = fragment.position() + i;
                begin();
                if (text.at(i) != QChar::ObjectReplacementCharacter) {
                    // A character typed with an embed's format becomes plain text.
                    cursor.setPosition(position);
                    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
                    cursor.setCharFormat(QTextCharFormat());
                    return true;
                }
                const QTextBlockFormat kept = block.blockFormat();
                if (position > block.position()) {
                    // Content stands before the embed: it keeps its line format, and the embed
                    // moves to a plain line below. Anything after the embed is left to the next
                    // pass.
                    cursor.setPosition(position);
                    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
                    return true;
                }
                // The embed starts its line and content follows it.
                cursor.setPosition(position + 1);
                // The line's format goes with the content that follows, and the embed's own line
                // is then reset to plain.
                cursor.insertBlock(kept, QTextCharFormat());
                cursor.setPosition(position);
                cursor.setBlockFormat(QTextBlockFormat());
                return true;
            }
        }
    }
    return false;
}

} // namespace kit::richtext
