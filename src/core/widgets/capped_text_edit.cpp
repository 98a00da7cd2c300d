/*
 * Applies a character limit to text set through setCappedText, to typed keys and to pasted text.
 * The last two ask room() how much still fits: a key that does not fit is swallowed, a paste is
 * shortened.
 */
#include "core/widgets/capped_text_edit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

CappedTextEdit::CappedTextEdit(int maxChars, QWidget *parent) : QPlainTextEdit(parent), maxChars_(maxChars) {}

bool CappedTextEdit::setCappedText(const QString &text)
{
    cut_ = text.size() > maxChars_;
    setPlainText(cut_ ? text.left(maxChars_) : text);
    return cut_;
}

int CappedTextEdit::room() const
{
    // characterCount() counts the document's closing paragraph separator.
    const int held = document()->characterCount() - 1;
    const QTextCursor cursor = textCursor();
    // Selected text counts as free since an insertion replaces it: with a limit of 100, 98 held
    // and 5 selected, 7 fit.
    return maxChars_ - held + (cursor.selectionEnd() - cursor.selectionStart());
}

void CappedTextEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    // Backspace and other control keys carry no printable text, so they still work when the text
    // is full.
    const bool inserts = !typed.isEmpty() && !typed.front().isNull()
                         && (typed.front().isPrint() || event->key() == Qt::Key_Return
                             || event->key() == Qt::Key_Enter);
    if (inserts && !event->matches(QKeySequence::Paste) && room() < typed.size()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CappedTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const int free = room();
    if (free <= 0)
        return;
    insertPlainText(source->text().left(free));
}
