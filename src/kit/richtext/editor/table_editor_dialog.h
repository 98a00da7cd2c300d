// The table editor: row and column steppers over a grid of one-line cell fields. Opened by
// showTableEditor() as an application dialog; it returns the grid's texts, or nothing.
#pragma once

#include "kit/richtext/editor/table_editor_texts.h"
#include "kit/richtext/table_embed.h"

#include <QCoroTask>
#include <QHash>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace kit::richtext {

class RichTextController;

class TableEditorDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxRows = 6;
    static constexpr int maxColumns = 4;

    // Without `initial` a new 2 x 2 table; with it, the table's own size (which may pass the limits).
    TableEditorDialog(std::optional<TableRows> initial, TableEditorTexts texts, QWidget *parent = nullptr);

    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    // Every shown cell, exactly as typed.
    TableRows rows() const;

Q_SIGNALS:
    void submitted(const kit::richtext::TableRows &rows);
    void cancelled();

private:
    QWidget *stepper(const QString &label, const QString &key, int *value, int maximum);
    void setCount(int *value, int count);
    void rebuildGrid();
    QLineEdit *cell(int row, int column) const;
    void refreshSteppers();

    std::optional<TableRows> m_initial;
    TableEditorTexts m_texts;
    int m_rows = 2;
    int m_columns = 2;
    QGridLayout *m_grid = nullptr;
    QWidget *m_gridHost = nullptr;
    // Fields live as long as the dialog: a hidden cell keeps its text for when it shows again.
    mutable QHash<QPair<int, int>, QLineEdit *> m_cells;
    struct Stepper {
        int *value;
        int maximum;
        QToolButton *minus;
        QToolButton *plus;
        QLabel *shown;
    };
    QList<Stepper> m_steppers;
};

// Opens the editor over `context`'s window; nothing when it is cancelled or dismissed.
QCoro::Task<std::optional<TableRows>> showTableEditor(QWidget *context, std::optional<TableRows> initial,
                                                      TableEditorTexts texts);

// The insert-table command: a new table from the editor goes in at the caret (before the last
// line end when there is none); the selection stays where it was. `editor` is the editor widget
// that `controller` belongs to (the command does nothing once it is gone).
QCoro::Task<> insertNewTable(QWidget *editor, RichTextController *controller, TableEditorTexts texts);

} // namespace kit::richtext
