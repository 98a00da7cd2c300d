/*
 * Drives the table dialog through its child widgets, found by object name, and checks its size,
 * its button states and the cell texts it hands back. Each test builds its own dialog, with no
 * table to insert a new one or with an initial table to edit it, then clicks steppers or types
 * into cells. Results are read from the dialog's row and column counts, its rows, or the signal
 * sent on submit.
 */
#include "kit/richtext/editor/table_editor_dialog.h"
#include "support/table_editor_texts.h"
#include "support/test_group.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace kit::richtext;

class TableEditorDialogTest : public QObject {
    Q_OBJECT

    static QToolButton *button(QWidget &dialog, const char *name)
    {
        return dialog.findChild<QToolButton *>(QString::fromLatin1(name));
    }

    static void type(QWidget &dialog, int row, int column, const QString &text)
    {
        auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("tableCell-%1-%2").arg(row).arg(column));
        // The dialog is not shown in these tests, so isVisible() would be false for every child;
        // isVisibleTo() asks whether the field would appear if the dialog did. A hidden cell fails
        // here.
        QVERIFY(field && field->isVisibleTo(&dialog));
        field->setText(text);
    }

private Q_SLOTS:
    void newTableStartsAtTwoByTwo()
    {
        TableEditorDialog dialog(std::nullopt, tableTexts());
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("tableEditorTitle"))->text(),
                 QStringLiteral("Insert a table"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("tableEditorSubmit"))->text(),
                 QStringLiteral("Insert"));
        // The spy has to exist before the click, because click() emits during the call and an
        // earlier signal would be missed.
        QSignalSpy submitted(&dialog, &TableEditorDialog::submitted);
        dialog.findChild<QPushButton *>(QStringLiteral("tableEditorSubmit"))->click();
        QCOMPARE(submitted.size(), 1);
        // QString compares null and empty as equal, so this accepts either form for an untouched
        // cell.
        QCOMPARE(submitted.first().first().value<TableRows>(), TableRows({{"", ""}, {"", ""}}));
    }

    void steppersStopAtTheirLimits()
    {
        TableEditorDialog dialog(std::nullopt, tableTexts());
        button(dialog, "tableRowsMinus")->click();
        QCOMPARE(dialog.rowCount(), 1);
        QVERIFY(!button(dialog, "tableRowsMinus")->isEnabled());
        // From 1 row, five clicks land exactly on 6, the upper limit.
        for (int i = 0; i < 5; ++i)
            button(dialog, "tableRowsPlus")->click();
        QCOMPARE(dialog.rowCount(), 6);
        QVERIFY(!button(dialog, "tableRowsPlus")->isEnabled());
        // Columns have a lower limit than rows: two clicks from the starting 2 give 4, and the
        // button goes grey.
        button(dialog, "tableColumnsPlus")->click();
        button(dialog, "tableColumnsPlus")->click();
        QCOMPARE(dialog.columnCount(), 4);
        QVERIFY(!button(dialog, "tableColumnsPlus")->isEnabled());
        // 4 columns less 3 clicks leaves 1, the smallest width.
        for (int i = 0; i < 3; ++i)
            button(dialog, "tableColumnsMinus")->click();
        QVERIFY(!button(dialog, "tableColumnsMinus")->isEnabled());
    }

    void editingAnExistingTable_data()
    {
        QTest::addColumn<TableRows>("initial");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<TableRows>("applied");
        QTest::newRow("ragged: size from the first row, missing cells empty")
            << TableRows{{"a", "b", "c"}, {"d"}, {"e", "f"}} << 3 << 3
            << TableRows{{"a", "b", "c"}, {"d", "", ""}, {"e", "f", ""}};
        QTest::newRow("a row longer than the first loses its extra cells")
            << TableRows{{"a"}, {"b", "c"}} << 2 << 1 << TableRows{{"a"}, {"b"}};
        // Nine rows exceed the 6 the stepper allows; an existing table still keeps them all, and
        // only adding more is blocked.
        TableRows tall;
        for (int i = 0; i < 9; ++i)
            tall.append({QString::number(i)});
        QTest::newRow("taller than the limit") << tall << 9 << 1 << tall;
    }

    void editingAnExistingTable()
    {
        QFETCH(TableRows, initial);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(TableRows, applied);
        TableEditorDialog dialog(initial, tableTexts());
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("tableEditorTitle"))->text(),
                 QStringLiteral("Edit table"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("tableEditorSubmit"))->text(),
                 QStringLiteral("Apply"));
        QCOMPARE(dialog.rowCount(), rows);
        QCOMPARE(dialog.columnCount(), columns);
        // True for the 3-row and 2-row tables, false for the 9-row one.
        QCOMPARE(button(dialog, "tableRowsPlus")->isEnabled(), rows < 6);
        QVERIFY(button(dialog, "tableRowsMinus")->isEnabled());
        QCOMPARE(dialog.rows(), applied);
    }

    void hiddenCellsKeepTheirText()
    {
        TableEditorDialog dialog(TableRows{{"a", "b", "c"}}, tableTexts());
        type(dialog, 0, 2, QStringLiteral(" typed "));
        button(dialog, "tableColumnsMinus")->click();
        // rows() reports the visible grid, so the typed third cell is left out here although its
        // field still holds the text.
        QCOMPARE(dialog.rows(), TableRows({{"a", "b"}}));
        button(dialog, "tableColumnsPlus")->click();
        // The spaces around the word come back too: cell text is not trimmed.
        QCOMPARE(dialog.rows(), TableRows({{"a", "b", " typed "}}));
    }
};

// The .moc include below is needed because the Q_OBJECT class is declared in a source file, not in
// a header.
RZ_TEST_CLASS(TableEditorDialogTest)
#include "table_editor_dialog_test.moc"
