// Keeps a RichDocument equal to what a QTextDocument holds. Every change of the text document
// (typing, undo, paste, formatting) is turned into a change delta over the lines it touched and
// composed into the mirrored document, so readers get the document without walking the editor.
#pragma once

#include "kit/richtext/delta.h"
#include "kit/richtext/rich_document.h"

#include <QFont>
#include <QObject>
#include <QPalette>
#include <QPointer>

class QTextCursor;
class QTextDocument;

namespace kit::richtext {

class DocumentMirror : public QObject {
    Q_OBJECT
public:
    explicit DocumentMirror(QTextDocument *document, QObject *parent = nullptr);

    const RichDocument &document() const { return m_document; }
    // Reads the whole text document again (after it was replaced wholesale).
    void resync();
    // True when the mirror equals a fresh reading of the whole text document.
    bool isInStep() const;

    // Positions [from, to) of a text document as document inserts; a block ends with "\n"
    // carrying its line attributes.
    static Delta read(const QTextDocument *document, qsizetype from, qsizetype to);
    static Delta read(const QTextDocument *document);
    // Writes document inserts at the cursor (the selection is replaced first). A line end
    // gives its attributes to the line it closes; an embed is put on a line of its own.
    static void write(QTextCursor &cursor, const Delta &inserts, const QFont &base, const QPalette &palette);

Q_SIGNALS:
    // After the mirrored document changed, with the change that was composed into it.
    void changed(const kit::richtext::Delta &change);

private:
    void onContentsChange(int position, int removed, int added);

    QPointer<QTextDocument> m_text;
    RichDocument m_document;
};

} // namespace kit::richtext
