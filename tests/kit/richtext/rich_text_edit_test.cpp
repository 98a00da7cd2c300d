/*
 * Drives a shown RichTextEdit with key presses, clipboard contents and controller calls, then
 * checks the document it reports. init builds a new editor before each test row and cleanup
 * destroys it, so no row sees another's text or undo history. Most tests load a document, place
 * the caret or selection, act, and compare current(), which gives JSON only while the mirror
 * agrees with the text document. Positions count one for each character, line break and embed. The
 * later tests cover pictures: size limits, refusal texts and the drawn layout.
 */
#include "kit/richtext/editor/document_mirror.h"
#include "kit/richtext/editor/rich_text_edit.h"
#include "kit/richtext/inline_image.h"
#include "kit/richtext/table_embed.h"
#include "support/rich_text_fixtures.h"
#include "support/test_group.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextList>
#include <QtTest>

using namespace kit::richtext;

namespace {

RichDocument doc(const QByteArray &json)
{
    const auto delta = Delta::fromJson(json);
    // A fixture that does not parse ends the whole run with its text, so a typing mistake in a row
    // cannot pass for an editor failure.
    if (!delta)
        qFatal("bad fixture %s", json.constData());
    return RichDocument(*delta);
}

// Makes a picture that really decodes, which the layout test needs to get a size from. The size
// limit tests use filler bytes instead.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The values are matched to the fields of Texts by position, so their order here must follow the
// order of the declaration.
RichTextEdit::Texts texts()
{
    return {QStringLiteral("External image"),
            {QStringLiteral("Insert a table"), QStringLiteral("Edit table"), QStringLiteral("Rows"),
             QStringLiteral("Columns"), QStringLiteral("Cancel"), QStringLiteral("Insert"),
             QStringLiteral("Apply")}};
}

// A table embed carries its cells as a JSON string. This one has two rows of two cells.
const char *tableValue = "{\"cells\":[[\"a\",\"b\"],[\"c\",\"d\"]]}";

} // namespace

class RichTextEditTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RichTextEdit> m_edit;

    // The mirrored document, checked against a fresh reading of the editor.
    QByteArray current()
    {
        // When the mirror has drifted, both versions are logged and a text that is not JSON is
        // returned, so a comparison with an expected document fails and the log shows where the
        // two differ.
        if (!m_edit->mirror()->isInStep()) {
            qWarning() << "mirror" << m_edit->document().toJson();
            qWarning() << "editor" << DocumentMirror::read(m_edit->textDocument()).toJson();
            return "out of step";
        }
        return m_edit->document().toJson();
    }

    // Equal ends make an empty selection, which is a caret.
    void caretAt(int position) { m_edit->setSelection({position, position}); }

private Q_SLOTS:
    void init()
    {
        m_edit = std::make_unique<RichTextEdit>(texts());
        m_edit->resize(600, 400);
        m_edit->show();
        // The window must be on screen before it takes focus, and the layout test later grabs its
        // picture.
        QVERIFY(QTest::qWaitForWindowExposed(m_edit.get()));
        m_edit->setFocus();
    }
    void cleanup() { m_edit.reset(); }

    void loadReadsBackTheSameDocument_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << j("[{'insert':'\\n'}]");
        // Rows cover the places where reading back is most likely to lose something: mixed inline
        // formats, attributes on line breaks, and embeds at both ends of the text.
        QTest::newRow("inline attributes") << j(
            "[{'insert':'a'},{'insert':'b','attributes':{'bold':true,'italic':true,'link':'https://x.test'}},"
            "{'insert':'c','attributes':{'color':'#ff0000','background':'yellow','font':'monospace','size':'"
            "huge'}},"
            "{'insert':'\\n'}]");
        QTest::newRow("line attributes") << j(
            "[{'insert':'one'},{'insert':'\\n','attributes':{'list':'bullet','indent':1}},{'insert':'q'},"
            "{'insert':'\\n','attributes':{'blockquote':true}},{'insert':'שלום'},"
            "{'insert':'\\n','attributes':{'direction':'rtl','align':'right'}},{'insert':'\\n'}]");
        // The table value is an arbitrary string here, so it must come back unchanged rather than
        // be rebuilt from parsed cells. The two breaks after it also keep an empty line below the
        // table.
        QTest::newRow("embeds at start, middle and end")
            << j("[{'insert':{'image':'cid:one'}},{'insert':'\\nmid\\n'},{'insert':{'table':'{}'}},"
                 "{'insert':'\\n\\n'},{'insert':{'image':'cid:two'}},{'insert':'\\n'}]");
        // In a text document the last line has no following block, so the attributes of the final
        // break must be recovered from the last block's own format.
        QTest::newRow("last line with attributes")
            << j("[{'insert':'x'},{'insert':'\\n','attributes':{'align':'center'}}]");
    }

    void loadReadsBackTheSameDocument()
    {
        QFETCH(QByteArray, json);
        m_edit->setRichDocument(doc(json));
        QCOMPARE(current(), current()); // in step
        // Documents are compared rather than their JSON; the JSON serves only as the failure
        // message.
        QVERIFY2(m_edit->document() == doc(json), m_edit->document().toJson().constData());
        // Loading must leave nothing to undo. The tests below that undo until nothing is left rely
        // on this to arrive exactly at the loaded document.
        QVERIFY(!m_edit->textDocument()->isUndoAvailable());
    }

    void listsAreShownAndEnterOnAnEmptyItemEndsThem()
    {
        m_edit->setRichDocument(
            doc(j("[{'insert':'a'},{'insert':'\\n','attributes':{'list':'bullet'}},{'insert':'b'},"
                  "{'insert':'\\n','attributes':{'list':'bullet'}},{'insert':'c'},"
                  "{'insert':'\\n','attributes':{'list':'ordered','indent':1}}]")));
        const QTextBlock first = m_edit->textDocument()->begin();
        QVERIFY(first.textList());
        // Neighbouring items of the same kind must belong to one QTextList object, not to two
        // lists that merely look alike.
        QCOMPARE(first.textList(), first.next().textList());
        QCOMPARE(first.next().next().textList()->format().style(), QTextListFormat::ListDecimal);
        // In a, break, b, break, position 3 is the end of b. The first Return opens a new empty
        // bullet, x and Backspace leave it empty again, and the second Return takes it out of the
        // list instead of adding another item.
        caretAt(3);
        QTest::keyClick(m_edit.get(), Qt::Key_Return);
        QTest::keyClicks(m_edit.get(), QStringLiteral("x"));
        QTest::keyClick(m_edit.get(), Qt::Key_Backspace);
        QTest::keyClick(m_edit.get(), Qt::Key_Return);
        QVERIFY(m_edit->mirror()->isInStep());
        QVERIFY2(m_edit->document()
                     == doc(
                         j("[{'insert':'a'},{'insert':'\\n','attributes':{'list':'bullet'}},{'insert':'b'},"
                           "{'insert':'\\n','attributes':{'list':'bullet'}},{'insert':'\\nc'},"
                           "{'insert':'\\n','attributes':{'list':'ordered','indent':1}}]")),
                 current().constData());
        // The third block is the former empty bullet; it must have left the list in the text
        // document as well as in the mirror.
        QVERIFY(!m_edit->textDocument()->findBlockByNumber(2).textList());
    }

    void typingKeepsTheMirror()
    {
        m_edit->setRichDocument(doc(j("[{'insert':'ab','attributes':{'bold':true}},{'insert':'\\n'}]")));
        // The caret is inside a bold run, so the typed letters must take on bold and merge into a
        // single insert, axyb.
        caretAt(1);
        QTest::keyClicks(m_edit.get(), QStringLiteral("xy"));
        QCOMPARE(current(), j("[{'insert':'axyb','attributes':{'bold':true}},{'insert':'\\n'}]"));
        QTest::keyClick(m_edit.get(), Qt::Key_Return);
        // Shift+Return followed by Backspace must cancel out, leaving just the break made by the
        // plain Return, which itself carries no bold.
        QTest::keyClick(m_edit.get(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(m_edit.get(), Qt::Key_Backspace);
        QCOMPARE(current(), j("[{'insert':'axy','attributes':{'bold':true}},{'insert':'\\n'},"
                              "{'insert':'b','attributes':{'bold':true}},{'insert':'\\n'}]"));
    }

    void formattingAndUndo()
    {
        const QByteArray start = j("[{'insert':'hello'},{'insert':'\\n','attributes':{'align':'center'}}]");
        m_edit->setRichDocument(doc(start));
        // Positions 1 to 3 cover the first e and l of hello. Clearing bold over 2 to 4 then leaves
        // e bold and italic, the first l only italic, and the second l plain.
        m_edit->setSelection({1, 3});
        m_edit->formatSelection(QStringLiteral("bold"), true);
        m_edit->formatSelection(QStringLiteral("italic"), true);
        m_edit->setSelection({2, 4});
        // A null value removes the attribute from the selection.
        m_edit->formatSelection(QStringLiteral("bold"), QJsonValue());
        // Line formats apply to the whole line the selection touches and are added to those
        // already there, so align stays beside list.
        m_edit->formatLines(QStringLiteral("list"), QStringLiteral("ordered"));
        const QByteArray formatted = j(
            "[{'insert':'h'},{'insert':'e','attributes':{'bold':true,'italic':true}},"
            "{'insert':'l','attributes':{'italic':true}},{'insert':'lo'},"
            "{'insert':'\\n','attributes':{'align':'center','list':'ordered'}}]");
        QCOMPARE(current(), formatted);
        caretAt(5);
        QTest::keyClicks(m_edit.get(), QStringLiteral("Z"));
        const QByteArray typed = current();
        QVERIFY(typed.contains("loZ"));
        // The number of undo steps is counted, not assumed, because neighbouring edits may be
        // merged into one. Redoing the same number must bring back the typed state.
        int undos = 0;
        while (m_edit->textDocument()->isUndoAvailable()) {
            m_edit->undo();
            ++undos;
            // Checked after each step, since undo changes the text document directly and the
            // mirror has to follow every time.
            QVERIFY(m_edit->mirror()->isInStep());
        }
        QCOMPARE(current(), start);
        for (int i = 0; i < undos; ++i)
            m_edit->redo();
        QCOMPARE(current(), typed);
    }

    // Whatever is typed next to an embed goes on a plain line of its own.
    void typingNextToAnEmbed_data()
    {
        QTest::addColumn<int>("caret");
        QTest::addColumn<QByteArray>("expected");
        // The embed sits at position 3, so caret 4 is just behind it and caret 3 just before it.
        // Text typed behind goes on a new line below, and the empty line that was already there
        // stays.
        QTest::newRow("after")
            << 4 << j("[{'insert':'ab\\n'},{'insert':{'image':'cid:x'}},{'insert':'\\nxy\\n\\n'}]");
        QTest::newRow("before")
            << 3 << j("[{'insert':'ab\\nxy\\n'},{'insert':{'image':'cid:x'}},{'insert':'\\n\\n'}]");
    }

    void typingNextToAnEmbed()
    {
        QFETCH(int, caret);
        QFETCH(QByteArray, expected);
        m_edit->setRichDocument(doc(j("[{'insert':'ab','attributes':{'bold':true}},{'insert':'\\n'},"
                                      "{'insert':{'image':'cid:x'}},{'insert':'\\n\\n'}]")));
        // The bold of the line above must not leak either.
        m_edit->setRichDocument(
            doc(j("[{'insert':'ab\\n'},{'insert':{'image':'cid:x'}},{'insert':'\\n\\n'}]")));
        // The bold document loaded first has been replaced by a plain one, so any format left over
        // from it would show up in the typed letters.
        caretAt(caret);
        QTest::keyClicks(m_edit.get(), QStringLiteral("xy"));
        QCOMPARE(current(), expected);
        // The line break added around the embed has to be undone along with the typing, or the
        // original document would not come back.
        while (m_edit->textDocument()->isUndoAvailable())
            m_edit->undo();
        QCOMPARE(current(), j("[{'insert':'ab\\n'},{'insert':{'image':'cid:x'}},{'insert':'\\n\\n'}]"));
    }

    // Joining lines by Backspace or Delete never puts text on an embed's line.
    void joiningLinesAroundAnEmbed_data()
    {
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("key");
        // In ab, break, table, break, cd the table is at position 3. Delete at 2 would pull the
        // table up to ab, Delete at 4 would pull cd up to the table, and Backspace at 4 acts on
        // the table itself.
        QTest::newRow("backspace after") << 4 << int(Qt::Key_Backspace);
        QTest::newRow("delete before") << 2 << int(Qt::Key_Delete);
        QTest::newRow("delete after embed") << 4 << int(Qt::Key_Delete);
    }

    void joiningLinesAroundAnEmbed()
    {
        QFETCH(int, caret);
        QFETCH(int, key);
        m_edit->setRichDocument(
            doc(j("[{'insert':'ab\\n'},{'insert':{'table':'{}'}},{'insert':'\\ncd\\n'}]")));
        caretAt(caret);
        QTest::keyClick(m_edit.get(), Qt::Key(key));
        // Gives work the editor has queued after the key press a chance to run before the state is
        // checked.
        QCoreApplication::processEvents();
        QVERIFY(m_edit->mirror()->isInStep());
        // Kept in a local so that what delta() refers to lives through the loop.
        const RichDocument document = m_edit->document();
        const Delta &delta = document.delta();
        qsizetype position = 0;
        // Tests the rule rather than one exact result: an embed must have a line break, or the
        // start of the document, before it and a line break behind it. position is the sum of the
        // lengths passed so far, so the lookup needs plain text that lines up with document
        // positions.
        for (const DeltaOp &op : delta.ops()) {
            if (op.isEmbed()) {
                const QString around = m_edit->document().toPlainText();
                QVERIFY2(position == 0 || around.at(position - 1) == '\n', delta.toJson().constData());
                QVERIFY2(around.at(position + 1) == '\n', delta.toJson().constData());
            }
            position += op.length();
        }
    }

    void copyAndPasteKeepTheEmbed()
    {
        const QString table = QString::fromUtf8(tableValue);
        m_edit->setRichDocument(RichDocument(Delta()
                                                 .insert(QStringLiteral("x"), {{QStringLiteral("bold"), true}})
                                                 .insert(QStringLiteral("\n"))
                                                 .insert(DeltaEmbed{tableEmbedType, table})
                                                 .insert(QStringLiteral("\nend\n"))));
        // Positions 0 to 4 take in x, its break, the table and the table's break.
        m_edit->setSelection({0, 4});
        m_edit->copy();
        const QMimeData *mime = QApplication::clipboard()->mimeData();
        QVERIFY(mime->hasFormat(RichTextEdit::mimeType()));
        // The copy is offered in three forms at once. In the text form each table row becomes a
        // line with its cells joined by a bar.
        QCOMPARE(mime->text(), QStringLiteral("x\na | b\nc | d\n\n"));
        QVERIFY(mime->html().startsWith(QStringLiteral("<p><strong>x</strong></p><table")));
        // This is just before the final break, so the caret is at the end of the word end and the
        // pasted x continues that line.
        caretAt(m_edit->length() - 1);
        m_edit->paste();
        // The table value is a string inside the JSON, so its double quotes must be escaped; the
        // backslash with a single quote is how the fixtures write that.
        const QByteArray tableJson = QByteArray("{'table':'") + QByteArray(tableValue).replace('"', "\\'")
                                     + "'}";
        QCOMPARE(current(),
                 j(QByteArray(
                       "[{'insert':'x','attributes':{'bold':true}},{'insert':'\\n'},{'insert':" + tableJson
                       + "},{'insert':'\\nend'},{'insert':'x','attributes':{'bold':true}},{'insert':'\\n'},"
                         "{'insert':"
                       + tableJson + "},{'insert':'\\n\\n'}]")
                       .constData()));
        // One undo must take back the whole paste, text and table together, leaving just the table
        // that was loaded.
        m_edit->undo();
        QCOMPARE(current().count("table"), 1);
    }

    void pasteTakesOnlyWhatTheEditorKnows()
    {
        m_edit->setRichDocument(RichDocument());
        caretAt(0);
        // The clipboard takes ownership in setMimeData, so the object is not deleted here.
        auto *mime = new QMimeData;
        // Even the editor's own format is filtered on paste: the unknown attribute, the script
        // source and the video go, while the bold and the cid image stay.
        mime->setData(
            RichTextEdit::mimeType(),
            j("[{'insert':'a','attributes':{'bold':true,'script':'x'}},{'insert':{'image':'javascript:x'}},"
              "{'insert':{'video':'v'}},{'insert':{'image':'cid:ok'}},{'insert':'\\n'}]"));
        QApplication::clipboard()->setMimeData(mime);
        m_edit->paste();
        // The image is moved to a line of its own, which adds the break after a; the last break is
        // the empty line the document had before.
        QCOMPARE(
            current(),
            j("[{'insert':'a','attributes':{'bold':true}},{'insert':'\\n'},{'insert':{'image':'cid:ok'}},"
              "{'insert':'\\n\\n'}]"));
        m_edit->setRichDocument(RichDocument());
        caretAt(0);
        // CRLF and the Unicode line separator must each become one line break. U+FFFC is the
        // character a text document uses to stand for an embedded object, so a pasted one has to
        // be dropped.
        QApplication::clipboard()->setText(QStringLiteral("one\r\ntwo\u2028three\ufffc"));
        m_edit->paste();
        QCOMPARE(current(), j("[{'insert':'one\\ntwo\\nthree\\n'}]"));
    }

    // Pasted HTML goes through the document reader: only its vocabulary comes in.
    void pastedHtml_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QByteArray>("expected");
        // The square brackets in the loaded text mark both sides of the paste. Script, style and
        // web image vanish, and no line break comes in.
        QTest::newRow("inline content joins the line")
            << "<meta charset=utf-8><b>bold</b> <script>alert(1)</script><style>p{}</style><img "
               "src=\"https://t.test/p.png\">"
            << j("[{'insert':'[bold]\\n'}]"); // a b standing alone gives its text only
        // The first pasted block joins the line of the opening bracket and brings its alignment to
        // that line's break. The closing bracket ends up on a line of its own, because the image
        // cannot share one.
        QTest::newRow("blocks, table and image")
            << "<p style=\"text-align:center\">c</p><table><tr><td>t</td></tr></table><img src=\"cid:x\">"
            << j("[{'insert':'[c'},{'insert':'\\n','attributes':{'align':'center'}},"
                 "{'insert':{'table':'{\\'cells\\':[[\\'t\\']]}'}},{'insert':'\\n'},{'insert':{'image':'cid:"
                 "x'}},"
                 "{'insert':'\\n]\\n'}]");
    }

    void pastedHtml()
    {
        QFETCH(QString, html);
        QFETCH(QByteArray, expected);
        m_edit->setRichDocument(doc(j("[{'insert':'[]\\n'}]")));
        caretAt(1);
        auto *mime = new QMimeData;
        mime->setHtml(html);
        // The plain text is there to show that HTML is preferred when both are offered: the word
        // must not appear in the result.
        mime->setText(QStringLiteral("plain"));
        QApplication::clipboard()->setMimeData(mime);
        m_edit->paste();
        const auto want = Delta::fromJson(expected);
        QVERIFY(want);
        QVERIFY2(m_edit->document().delta() == *want, current().constData());
    }

    // Pictures pasted as data URIs obey the same 1 MiB limit as the insert-picture command,
    // whichever clipboard form brings them.
    void pastedPictureSizeLimit_data()
    {
        QTest::addColumn<bool>("asHtml");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("kept");
        // Four sizes in two clipboard forms give eight rows. The limit itself is allowed and one
        // byte more is refused.
        for (const bool asHtml : {true, false}) {
            const char *form = asHtml ? "html" : "editor copy";
            QTest::addRow("%s, 500 KB", form) << asHtml << qsizetype(500 * 1024) << true;
            QTest::addRow("%s, exactly 1 MiB", form) << asHtml << qsizetype(inlineImageMaxBytes) << true;
            QTest::addRow("%s, 1 MiB and a byte", form)
                << asHtml << qsizetype(inlineImageMaxBytes + 1) << false;
            QTest::addRow("%s, 2 MiB", form) << asHtml << qsizetype(2 * inlineImageMaxBytes) << false;
        }
    }

    void pastedPictureSizeLimit()
    {
        QFETCH(bool, asHtml);
        QFETCH(qsizetype, size);
        QFETCH(bool, kept);
        // The size is that of the raw bytes, not of the base64 text: 1048576 bytes become 1398104
        // characters and must still be accepted. The bytes are filler, so the paste must work
        // without decoding them.
        const QString source = inlineImageDataUri(QStringLiteral("image/png"), QByteArray(size, '\x7f'));
        m_edit->setRichDocument(doc(j("[{'insert':'ab\n'}]")));
        caretAt(1);
        auto *mime = new QMimeData;
        // HTML passes through the document reader while the editor's own format arrives as a
        // delta, so the limit has to hold on both paths.
        if (asHtml) {
            mime->setHtml(QStringLiteral("<p>x<img src=\"%1\">y</p>").arg(source));
        } else {
            const Delta copied = Delta().insert(QStringLiteral("x")).insert(DeltaEmbed{imageEmbedType, source});
            mime->setData(RichTextEdit::mimeType(), copied.toJson());
        }
        QApplication::clipboard()->setMimeData(mime);
        // The spy must exist before the paste, or a refusal sent during it would be missed.
        QSignalSpy refused(m_edit.get(), &RichTextEdit::inlineImageRefused);

        m_edit->paste();

        bool hasImage = false;
        bool hasText = false;
        const RichDocument document = m_edit->document();
        for (const DeltaOp &op : document.delta().ops()) {
            hasImage = hasImage || (op.isEmbed() && op.embed().type == imageEmbedType);
            // The loaded text is ab, so an x can come only from the paste.
            hasText = hasText || (op.isText() && op.text().contains(QLatin1Char('x')));
        }
        QCOMPARE(hasImage, kept);
        QVERIFY(hasText); // the rest of the paste still comes in
        // A refused picture is reported exactly once, with the text to show as the first argument;
        // an accepted one is not reported.
        QCOMPARE(refused.count(), kept ? 0 : 1);
        if (!kept)
            QCOMPARE(refused.first().first().toString(), inlineImageTooHeavyText());
    }

    void replaceThroughTheController()
    {
        m_edit->setRichDocument(doc(j("[{'insert':'abcd\\n'}]")));
        // Calls go through the controller type, as they would from code that knows only that
        // interface.
        RichTextController &controller = *m_edit;
        // Inserting in the middle of abcd has to split the line, giving a break on both sides of
        // the picture.
        controller.replace(2, 0, DeltaEmbed{imageEmbedType, QStringLiteral("cid:x")});
        QCOMPARE(current(), j("[{'insert':'ab\\n'},{'insert':{'image':'cid:x'}},{'insert':'\\ncd\\n'}]"));
        // Replaces ab by one letter and asks for the caret behind it, so the selection must end at
        // 1.
        controller.replace(0, 2, QStringLiteral("Z"), TextSelection{1, 1});
        QCOMPARE(current(), j("[{'insert':'Z\\n'},{'insert':{'image':'cid:x'}},{'insert':'\\ncd\\n'}]"));
        QCOMPARE(controller.selection().baseOffset, 1);
    }

    void insertingAPicture_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("withCaret");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QByteArray>("expectedStart");
        // The messages are written out here instead of taken from the code under test, so a change
        // of wording fails the test.
        const QString format = QStringLiteral(
            "Format non pris en charge pour une image dans le corps (PNG, JPEG, GIF, WebP ou BMP).");
        const QString heavy = QStringLiteral(
            "Image trop lourde pour le corps du message (1 Mo maximum) — utilisez "
            "plutôt « Joindre un fichier ».");
        // The expected start breaks off inside the data URI, because the base64 of a whole
        // mebibyte follows it. With the caret at 1 the picture splits ab.
        QTest::newRow("exactly the limit, at the caret")
            << "a.png" << qsizetype(1048576) << true << QString()
            << j("[{'insert':'a\\n'},{'insert':{'image':'data:image/png;base64,");
        QTest::newRow("one byte over") << "a.png" << qsizetype(1048577) << true << heavy << QByteArray();
        // The extension is matched without regard to case, and without a caret being set the
        // picture goes after the text.
        QTest::newRow("upper-case name, no caret")
            << "PHOTO.JPEG" << qsizetype(10) << false << QString()
            << j("[{'insert':'ab\\n'},{'insert':{'image':'data:image/jpeg;base64,");
        QTest::newRow("tiff") << "photo.tiff" << qsizetype(10) << true << format << QByteArray();
        // The type is taken from the file name, since the contents are the same filler bytes in
        // each row.
        QTest::newRow("no extension") << "photo" << qsizetype(10) << true << format << QByteArray();
    }

    void insertingAPicture()
    {
        QFETCH(QString, fileName);
        QFETCH(qsizetype, size);
        QFETCH(bool, withCaret);
        QFETCH(QString, refusal);
        QFETCH(QByteArray, expectedStart);
        const QByteArray before = j("[{'insert':'ab\\n'}]");
        m_edit->setRichDocument(doc(before));
        if (withCaret)
            caretAt(1);
        const auto result = insertInlineImage(*m_edit, QByteArray(size, 'x'), fileName);
        // An empty result means success, which value_or turns into the empty refusal of the
        // accepting rows.
        QCOMPARE(result.value_or(QString()), refusal);
        // On success the failure message is cut to 120 characters, as the document may hold over a
        // million. On refusal the document must be exactly as before.
        if (refusal.isEmpty())
            QVERIFY2(current().startsWith(expectedStart), current().left(120).constData());
        else
            QCOMPARE(current(), before);
    }

    void aFileOverTheLimitIsNotRead()
    {
        // The template keeps the .png ending because the extension decides the type.
        QTemporaryFile big(QDir::tempPath() + QStringLiteral("/big-XXXXXX.png"));
        QVERIFY(big.open());
        // One byte over the limit, set by resizing instead of writing data. The refusal must be
        // the size message and not the unreadable text passed in.
        QVERIFY(big.resize(1048577));
        m_edit->setRichDocument(RichDocument());
        const auto refused = insertInlineImageFile(*m_edit, big.fileName(), QStringLiteral("unreadable"));
        QVERIFY(refused && refused->startsWith(QStringLiteral("Image trop lourde")));
        // The same file shortened by one byte is exactly at the limit and must go in.
        QVERIFY(big.resize(1048576));
        QVERIFY(!insertInlineImageFile(*m_edit, big.fileName(), QStringLiteral("unreadable")));
        QVERIFY(current().contains("data:image/png;base64,"));
        // A file that cannot be opened gives back the caller's own message.
        QCOMPARE(insertInlineImageFile(*m_edit, QStringLiteral("/nonexistent/x.png"),
                                       QStringLiteral("unreadable")),
                 std::optional<QString>(QStringLiteral("unreadable")));
    }

    // A quick look: the bound editor shows a table and a picture (saved beside the build).
    void showsTableAndPicture()
    {
        // The picture is wider than the editor, so it has to be scaled: at 900 by 300 a width of
        // 600 would give a height of 200, within the range checked below.
        m_edit->setRichDocument(RichDocument(
            Delta()
                .insert(QStringLiteral("Before\n"))
                .insert(DeltaEmbed{tableEmbedType, QString::fromUtf8(tableValue)})
                .insert(QStringLiteral("\n"))
                .insert(DeltaEmbed{imageEmbedType,
                                   inlineImageDataUri(QStringLiteral("image/png"), png(900, 300))})
                .insert(QStringLiteral("\n"))
                .insert(DeltaEmbed{imageEmbedType, QStringLiteral("cid:part1")})
                .insert(QStringLiteral("\nAfter\n"))));
        // Lets pending layout and painting happen before the grab and the measurements.
        QCoreApplication::processEvents();
        const QImage shot = m_edit->grab().toImage();
        shot.save(QStringLiteral("richtext_editor_grab.png"));
        // Block 0 is the line Before, so the table is block 1 and the first picture follows it.
        const QTextBlock tableBlock = m_edit->textDocument()->findBlockByNumber(1);
        const QRectF tableRect = m_edit->textDocument()->documentLayout()->blockBoundingRect(tableBlock);
        QVERIFY(tableRect.height() > 40);
        const QTextBlock imageBlock = tableBlock.next();
        const QRectF imageRect = m_edit->textDocument()->documentLayout()->blockBoundingRect(imageBlock);
        // Scaled down to the editor's width, never taller than 240 px.
        QVERIFY2(imageRect.height() > 100 && imageRect.height() <= 250,
                 QByteArray::number(imageRect.height()).constData());
        // The offsets put the point inside the table rather than on its edge. Layout coordinates
        // are used as widget coordinates, which needs the editor to be unscrolled.
        const auto hit = m_edit->embedAt(QPoint(int(tableRect.left()) + 12, int(tableRect.top()) + 10));
        QVERIFY(hit);
        // Before and its break take positions 0 to 6, so the table is at 7.
        QCOMPARE(hit->first, 7);
        QCOMPARE(hit->second.type, tableEmbedType);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file rather than in a header.
RZ_TEST_CLASS(RichTextEditTest)
#include "rich_text_edit_test.moc"
