// The rich-text editor widget: a QTextEdit whose content is a RichDocument. The document is
// mirrored on every change (typing, undo, paste, formatting); embeds are object characters
// shown by the registered builders, each alone on its line; copy writes the document's own
// form beside HTML and plain text, and paste reads HTML through the document converter only.
#pragma once

#include "kit/richtext/editor/embed_builder.h"
#include "kit/richtext/editor/table_editor_texts.h"
#include "kit/richtext/rich_text_controller.h"

#include <QTextEdit>

#include <memory>

namespace kit::richtext {

class DocumentMirror;
class EmbedObjectHandler;

class RichTextEdit : public QTextEdit, public RichTextController {
    Q_OBJECT
public:
    struct Texts {
        QString externalImage;
        TableEditorTexts table;
    };

    // The clipboard type that carries a document's JSON form between editors.
    static QString mimeType();

    explicit RichTextEdit(Texts texts, QWidget *parent = nullptr);
    ~RichTextEdit() override;

    // Replaces the content; the undo history starts again.
    void setRichDocument(const RichDocument &document);
    QTextDocument *textDocument() const { return QTextEdit::document(); }

    // RichTextController
    RichDocument document() const override;
    qsizetype length() const override;
    TextSelection selection() const override;
    void replace(qsizetype position, qsizetype length, const std::variant<QString, DeltaEmbed> &content,
                 std::optional<TextSelection> selection = std::nullopt) override;

    void setSelection(const TextSelection &selection);
    // Sets (or with a null value clears) an inline attribute on the selection, or on what is
    // typed next when nothing is selected.
    void formatSelection(const QString &name, const QJsonValue &value);
    // Sets (or clears) a line attribute on every line the selection touches.
    void formatLines(const QString &name, const QJsonValue &value);
    // Inserts document content at the caret, replacing the selection (paste uses it).
    void insertContent(const Delta &inserts);

    void setEmbedColors(const EmbedColors &colors);
    EmbedObjectHandler *embeds() const { return m_embeds; }
    DocumentMirror *mirror() const { return m_mirror; }
    // The embed at `position` (the editor widget's coordinates), with its document position.
    std::optional<QPair<qsizetype, DeltaEmbed>> embedAt(const QPoint &position) const;

Q_SIGNALS:
    void richDocumentChanged(const kit::richtext::Delta &change);
    // A pasted picture over the inline size limit was left out; `text` says why.
    void inlineImageRefused(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    EmbedContext embedContext() const;
    bool leaveEmbedLine(bool before);
    void keepTypingPlain();
    void normalize();
    bool normalizeOnce(QTextCursor &cursor, bool &began);
    void showLists(QTextCursor &cursor, bool &began);
    void scheduleNormalize();

    Texts m_texts;
    EmbedObjectHandler *m_embeds = nullptr;
    DocumentMirror *m_mirror = nullptr;
    EmbedColors m_colors;
    bool m_colorsGiven = false;
    bool m_normalizing = false;
    // A caret exists once the user or the owner placed one (the editor starts without one).
    bool m_selectionValid = false;
    bool m_normalizeScheduled = false;
    QPoint m_pressPosition;
};

} // namespace kit::richtext
