/*
 * Lets the user size and fill a small table, then hands it back or puts it into a document. The
 * steppers change m_rows or m_columns through a pointer by way of setCount(), which lays out the
 * grid again and updates the steppers. Fields are made on first need by cell() and kept, hidden,
 * when the grid shrinks. showTableEditor() turns the dialog's two signals into an optional result;
 * insertNewTable() awaits it and writes the embed through the controller.
 */
#include "kit/richtext/editor/table_editor_dialog.h"

#include "kit/dialogs/show_app_dialog.h"
#include "kit/richtext/rich_text_controller.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kit::richtext {

TableEditorDialog::TableEditorDialog(std::optional<TableRows> initial, TableEditorTexts texts, QWidget *parent)
    : QWidget(parent), m_initial(std::move(initial)), m_texts(std::move(texts))
{
    setObjectName(QStringLiteral("tableEditorDialog"));
    // The first row sets the column count for the whole grid, and a table without rows opens as 0
    // x 0. Without an initial table the member defaults stand.
    if (m_initial) {
        m_rows = int(m_initial->size());
        m_columns = m_initial->isEmpty() ? 0 : int(m_initial->first().size());
    }
    setFixedWidth(480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);

    auto *title = new QLabel(m_initial ? m_texts.editTitle : m_texts.insertTitle, this);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("tableEditorTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto *steppers = new QHBoxLayout;
    steppers->addWidget(stepper(m_texts.rows, QStringLiteral("tableRows"), &m_rows, maxRows));
    steppers->addStretch();
    steppers->addWidget(stepper(m_texts.columns, QStringLiteral("tableColumns"), &m_columns, maxColumns));
    layout->addLayout(steppers);
    layout->addSpacing(12);

    auto *scroll = new QScrollArea(this);
    // The page follows the width of the viewport, so the columns share that width; past 320 pixels
    // of height the rows scroll.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    // The cells sit on an outline-coloured frame one pixel apart, which draws the grid lines.
    auto *page = new QWidget(scroll);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_gridHost = new QWidget(page);
    m_grid = new QGridLayout(m_gridHost);
    m_grid->setSpacing(1);
    m_grid->setContentsMargins(1, 1, 1, 1);
    m_gridHost->setBackgroundRole(QPalette::Mid);
    m_gridHost->setAutoFillBackground(true);
    pageLayout->addWidget(m_gridHost);
    pageLayout->addStretch();
    scroll->setWidget(page);
    scroll->setMaximumHeight(320);
    layout->addWidget(scroll);

    auto *buttons = new QDialogButtonBox(this);
    auto *cancel = buttons->addButton(m_texts.cancel, QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("tableEditorCancel"));
    auto *submit = buttons->addButton(m_initial ? m_texts.apply : m_texts.insert,
                                      QDialogButtonBox::AcceptRole);
    submit->setObjectName(QStringLiteral("tableEditorSubmit"));
    submit->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &TableEditorDialog::cancelled);
    connect(submit, &QPushButton::clicked, this, [this] { emit submitted(rows()); });
    layout->addWidget(buttons);

    // These come last: cell() parents its fields to m_gridHost, rebuildGrid() fills m_grid, and
    // refreshSteppers() goes through the entries that stepper() added.
    rebuildGrid();
    refreshSteppers();
}

// Reads only the cells inside the current size. After 3 x 2 shrinks to 2 x 2, the third row's
// texts stay in m_cells but are not returned.
TableRows TableEditorDialog::rows() const
{
    TableRows result;
    for (int r = 0; r < m_rows; ++r) {
        QStringList row;
        for (int c = 0; c < m_columns; ++c)
            row.append(cell(r, c)->text());
        result.append(row);
    }
    return result;
}

QWidget *TableEditorDialog::stepper(const QString &label, const QString &key, int *value, int maximum)
{
    auto *box = new QWidget(this);
    box->setObjectName(key);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLabel(label, box);
    name->setTextFormat(Qt::PlainText);
    auto *minus = new QToolButton(box);
    minus->setObjectName(key + QStringLiteral("Minus"));
    minus->setText(QStringLiteral("−"));
    auto *shown = new QLabel(box);
    shown->setObjectName(key + QStringLiteral("Value"));
    QFont bold = shown->font();
    bold.setWeight(QFont::DemiBold);
    shown->setFont(bold);
    auto *plus = new QToolButton(box);
    plus->setObjectName(key + QStringLiteral("Plus"));
    plus->setText(QStringLiteral("+"));
    row->addWidget(name);
    row->addWidget(minus);
    row->addWidget(shown);
    row->addWidget(plus);
    // setCount() takes whatever count it is given; the limits hold because refreshSteppers()
    // disables the buttons there. `value` points at a member of this dialog, so it stays valid as
    // long as the connection does.
    connect(minus, &QToolButton::clicked, this, [this, value] { setCount(value, *value - 1); });
    connect(plus, &QToolButton::clicked, this, [this, value] { setCount(value, *value + 1); });
    m_steppers.append({value, maximum, minus, plus, shown});
    return box;
}

void TableEditorDialog::setCount(int *value, int count)
{
    *value = count;
    rebuildGrid();
    refreshSteppers();
}

void TableEditorDialog::refreshSteppers()
{
    // Minus needs at least 2, so stepping never goes below one row or column. A table opened with
    // 8 rows has plus disabled until minus has brought it down to 5.
    for (const Stepper &s : std::as_const(m_steppers)) {
        s.minus->setEnabled(*s.value >= 2);
        s.plus->setEnabled(*s.value < s.maximum);
        s.shown->setText(QString::number(*s.value));
    }
}

QLineEdit *TableEditorDialog::cell(int row, int column) const
{
    const QPair<int, int> key(row, column);
    if (QLineEdit *existing = m_cells.value(key))
        return existing;
    auto *field = new QLineEdit(m_gridHost);
    field->setObjectName(QStringLiteral("tableCell-%1-%2").arg(row).arg(column));
    field->setFrame(false);
    field->setTextMargins(6, 0, 6, 0);
    // The initial text goes in only when the field is made, so a cell that is hidden and shown
    // again keeps what was typed. A position outside the initial table, or past the end of a short
    // row, starts empty.
    if (m_initial && row < m_initial->size() && column < m_initial->at(row).size())
        field->setText(m_initial->at(row).at(column));
    field->hide();
    m_cells.insert(key, field);
    return field;
}

void TableEditorDialog::rebuildGrid()
{
    // Every field leaves the layout first, so that those outside the new size neither show nor
    // hold a place.
    for (QLineEdit *field : std::as_const(m_cells)) {
        m_grid->removeWidget(field);
        field->hide();
    }
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            QLineEdit *field = cell(r, c);
            m_grid->addWidget(field, r, c);
            field->show();
        }
    }
    // A dropped column must go back to stretch 0, or it would keep a share of the width. The
    // number of fields made so far reaches past the earlier columns: going from 2 x 2 to 2 x 1
    // leaves 4 fields, so column 0 gets 1 and columns 1 to 3 get 0.
    for (int c = 0; c < std::max(m_columns, int(m_cells.size())); ++c)
        m_grid->setColumnStretch(c, c < m_columns ? 1 : 0);
}

QCoro::Task<std::optional<TableRows>> showTableEditor(QWidget *context, std::optional<TableRows> initial,
                                                      TableEditorTexts texts)
{
    // The builder is named before the co_await: g++ 12 destroys temporaries of a co_await
    // expression twice.
    kit::AppDialogBuilder builder = [initial, texts](kit::AppDialogRoute &route) {
        auto *dialog = new TableEditorDialog(initial, texts);
        QObject::connect(dialog, &TableEditorDialog::submitted, &route,
                         [&route](const TableRows &rows) { route.close(QVariant::fromValue(rows)); });
        QObject::connect(dialog, &TableEditorDialog::cancelled, &route, [&route] { route.close(); });
        return dialog;
    };
    const QVariant result = co_await kit::showAppDialog(context, std::move(builder));
    std::optional<TableRows> rows;
    if (result.isValid() && result.canConvert<TableRows>())
        rows = result.value<TableRows>();
    co_return rows;
}

QCoro::Task<> insertNewTable(QWidget *editor, RichTextController *controller, TableEditorTexts texts)
{
    // The editor can be destroyed while the dialog is open; the pointer is then null and the
    // controller is not touched.
    QPointer<QWidget> alive(editor);
    const std::optional<TableRows> none;
    const auto rows = co_await showTableEditor(editor, none, texts);
    if (!alive || !rows)
        co_return;
    // Read after the dialog has closed, so the table goes to where the caret is now. Replacing 0
    // characters removes no selected text. Without a valid selection, a document of length 12
    // takes the table at 11.
    const TextSelection selection = controller->selection();
    const qsizetype position = selection.isValid() ? selection.baseOffset : controller->length() - 1;
    controller->replace(position, 0, tableBlockEmbed(*rows),
                        selection.isValid() ? std::optional(selection) : std::nullopt);
}

} // namespace kit::richtext
