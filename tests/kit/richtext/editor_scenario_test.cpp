// A user's path through the editor in a window: insert and edit a 2 x 2 table, insert a picture
// (and be refused one byte over the limit), type after an embed, copy and paste an embed, undo.
// With RZ_SHOTS_DIR set, each step is saved there as a PNG (light and dark, wide and narrow).
#include "kit/dialogs/motion.h"
#include "kit/richtext/editor/document_mirror.h"
#include "kit/richtext/editor/rich_text_edit.h"
#include "kit/richtext/editor/table_editor_dialog.h"
#include "kit/richtext/inline_image.h"
#include "kit/richtext/table_embed.h"
#include "kit/start_detached.h"
#include "support/hang_guard.h"
#include "support/table_editor_texts.h"
#include "support/test_group.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QtTest>

using namespace kit::richtext;

namespace {

Q_LOGGING_CATEGORY(scenarioLog, "RezadAzedRichTextTest")

QByteArray stripedPng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x2e, 0x7d, 0x32));
    for (int y = 0; y < height; y += 20)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Base, QColor(0x1b, 0x1b, 0x1b));
    p.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
    p.setColor(QPalette::Mid, QColor(0x5a, 0x5a, 0x5a));
    p.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    p.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    return p;
}

bool isEmbedLine(const QTextBlock &block)
{
    // Compares the whole text, so a line with anything beside the embed's replacement character
    // doesn't count.
    return block.text() == QString(QChar::ObjectReplacementCharacter);
}

} // namespace

class EditorScenarioTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // The window owns both widgets as their Qt parent. These pointers are good only while m_window
    // holds the window they were made in.
    RichTextEdit *m_edit = nullptr;
    QLabel *m_notice = nullptr;
    QString m_shotPrefix;

    void shot(const QString &step)
    {
        const QString dir = qEnvironmentVariable("RZ_SHOTS_DIR");
        if (dir.isEmpty())
            return;
        // Handles pending layout and paint events first, so the picture shows the step just done.
        QCoreApplication::processEvents();
        m_window->grab().save(dir + '/' + m_shotPrefix + '-' + step + QStringLiteral(".png"));
    }

    // Waits for the dialog because it is opened by a detached task or a click, and may not be
    // there when control returns. A dialog that exists but isn't visible yet doesn't count. Gives
    // null when the wait runs out, so callers check the result.
    TableEditorDialog *openDialog()
    {
        TableEditorDialog *dialog = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            dialog = m_window->findChild<TableEditorDialog *>();
            return dialog && dialog->isVisible();
        });
        return shown ? dialog : nullptr;
    }

    void fill(TableEditorDialog *dialog, int row, int column, const QString &text)
    {
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("tableCell-%1-%2").arg(row).arg(column));
        QVERIFY(field);
        field->setFocus();
        // Typing then replaces what the cell holds. On the second opening the cell already has
        // "Review", and the new text would otherwise be added to it.
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    void submit(TableEditorDialog *dialog)
    {
        dialog->findChild<QPushButton *>(QStringLiteral("tableEditorSubmit"))->click();
        // Waits until the dialog object is gone from the window, not just hidden. openDialog()
        // searches by type and could otherwise find the old one.
        QVERIFY(QTest::qWaitFor([&] { return !m_window->findChild<TableEditorDialog *>(); },
                                hang_guard::kLimitMs));
    }

    // The rectangle is in document coordinates. The click in userPath() uses it as a viewport
    // position, which holds while the editor isn't scrolled; a table far down would need the
    // scroll offset taken away.
    QRectF blockRect(int blockNumber)
    {
        const QTextBlock block = m_edit->textDocument()->findBlockByNumber(blockNumber);
        return m_edit->textDocument()->documentLayout()->blockBoundingRect(block);
    }

private Q_SLOTS:
    // A transition still running could be caught half way by a screenshot and could lengthen each
    // wait for a dialog.
    void initTestCase() { kit::Motion::setAnimationsEnabled(false); }

    void userPath_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::newRow("light wide") << false << 1400;
        QTest::newRow("dark narrow") << true << 800;
    }

    void userPath()
    {
        QFETCH(bool, dark);
        QFETCH(int, width);
        m_shotPrefix = QStringLiteral("editor-%1-%2").arg(dark ? "dark" : "light").arg(width);
        // Each row gets a new window. Assigning it also deletes the one left behind if the row
        // before stopped at a failed check.
        m_window = std::make_unique<QWidget>();
        if (dark)
            m_window->setPalette(darkPalette());
        m_window->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(m_window.get());
        m_edit = new RichTextEdit({QStringLiteral("External image"), tableTexts()}, m_window.get());
        m_notice = new QLabel(m_window.get());
        // The notice shows a message built at run time; plain text stops QLabel from guessing that
        // it is markup.
        m_notice->setTextFormat(Qt::PlainText);
        layout->addWidget(m_edit);
        layout->addWidget(m_notice);
        m_window->resize(width, 720);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_edit->setFocus();
        QTest::keyClicks(m_edit, QStringLiteral("Hello, here is the plan:"));

        // Insert a 2 x 2 table from the dialog.
        kit::startDetached(insertNewTable(m_edit, m_edit, tableTexts()), scenarioLog());
        TableEditorDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->rowCount(), 2);
        QCOMPARE(dialog->columnCount(), 2);
        fill(dialog, 0, 0, QStringLiteral("Day"));
        fill(dialog, 0, 1, QStringLiteral("Task"));
        fill(dialog, 1, 0, QStringLiteral("Monday"));
        fill(dialog, 1, 1, QStringLiteral("Review"));
        shot(QStringLiteral("1-insert-table-dialog"));
        submit(dialog);
        // The table is kept as JSON text inside the document's JSON, so its quotes appear escaped.
        QVERIFY2(m_edit->document().toJson().contains("\\\"Monday\\\",\\\"Review\\\""),
                 m_edit->document().toJson().constData());
        shot(QStringLiteral("2-table-inserted"));

        // A click on the table opens it for editing; Apply replaces it.
        int tableBlock = -1;
        for (QTextBlock b = m_edit->textDocument()->begin(); b.isValid(); b = b.next()) {
            if (b.text() == QString(QChar::ObjectReplacementCharacter))
                tableBlock = b.blockNumber();
        }
        QVERIFY(tableBlock >= 0);
        const QRectF rect = blockRect(tableBlock);
        QTest::mouseClick(m_edit->viewport(), Qt::LeftButton, {},
                          QPoint(int(rect.left()) + 10, int(rect.top()) + 8));
        dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->rows(), TableRows({{"Day", "Task"}, {"Monday", "Review"}}));
        fill(dialog, 1, 1, QStringLiteral("Review & ship"));
        shot(QStringLiteral("3-edit-table-dialog"));
        submit(dialog);
        QVERIFY(m_edit->document().toJson().contains("Review & ship"));

        // A picture at the end; one byte over the limit is refused with the message.
        m_edit->setSelection({m_edit->length() - 1, m_edit->length() - 1});
        // A success gives no message, so an empty result is the good case here; the next call must
        // return one.
        QVERIFY(!insertInlineImage(*m_edit, stripedPng(1200, 500), QStringLiteral("chart.png")));
        const auto refusal = insertInlineImage(*m_edit, QByteArray(1048577, '\0'), QStringLiteral("big.png"));
        QVERIFY(refusal);
        QVERIFY(refusal->startsWith(QStringLiteral("Image trop lourde")));
        m_notice->setText(*refusal);
        shot(QStringLiteral("4-picture-and-refusal"));

        // Typing right after the picture goes on a plain line of its own.
        const QTextBlock imageBlock = m_edit->textDocument()->lastBlock();
        QVERIFY(isEmbedLine(imageBlock));
        // The line holds one character, so one past its start is right behind the picture.
        m_edit->setSelection({imageBlock.position() + 1, imageBlock.position() + 1});
        QTest::keyClicks(m_edit, QStringLiteral("Thanks!"));
        const RichDocument typed = m_edit->document();
        // The first line end in the insert closes the picture's line, and the text follows it on
        // the next.
        QVERIFY2(typed.toJson().contains("{\"insert\":\"\\nThanks!\\n"),
                 typed.toJson().right(200).constData());

        // Copy the table with the line above it and paste at the end: the embed comes along.
        const QTextBlock table = m_edit->textDocument()->findBlockByNumber(tableBlock);
        // tableBlock still fits, as the additions since then went below the table. Starting 3 back
        // takes the last two characters of the line above and the line break; the end at + 1 takes
        // in the embed's single character.
        m_edit->setSelection({table.position() - 3, table.position() + 1});
        m_edit->copy();
        m_edit->setSelection({m_edit->length() - 1, m_edit->length() - 1});
        m_edit->paste();
        QVERIFY2(m_edit->document().toJson().count("Review & ship") == 2,
                 m_edit->document().toJson().left(400).constData());
        QVERIFY(m_edit->mirror()->isInStep());
        shot(QStringLiteral("5-pasted-table"));

        m_edit->undo();
        QCOMPARE(m_edit->document().toJson().count("Review & ship"), 1);
        // One undo must take back the whole paste and lead to the document as it was before the
        // copy, including the typed line.
        QCOMPARE(m_edit->document(), typed);
        shot(QStringLiteral("6-undone"));
        m_window.reset();
    }
};

RZ_TEST_CLASS(EditorScenarioTest)
#include "editor_scenario_test.moc"
