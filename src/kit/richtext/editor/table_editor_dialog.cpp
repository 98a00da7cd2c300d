#include "kit/richtext/editor/table_editor_dialog.h"

#include "kit/dialogs/show_app_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kit::richtext {

TableEditorDialog::TableEditorDialog(std::optional<TableRows> initial, TableEditorTexts texts, QWidget *parent)
    : QWidget(parent), m_initial(std::move(initial)), m_texts(std::move(texts))
{
    setObjectName(QStringLiteral("tableEditorDialog"));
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
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    m_gridHost = new QWidget(scroll);
    m_grid = new QGridLayout(m_gridHost);
    m_grid->setSpacing(1);
    m_grid->setContentsMargins(1, 1, 1, 1);
    m_gridHost->setBackgroundRole(QPalette::Mid);
    m_gridHost->setAutoFillBackground(true);
    scroll->setWidget(m_gridHost);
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

    rebuildGrid();
    refreshSteppers();
}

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
    if (m_initial && row < m_initial->size() && column < m_initial->at(row).size())
        field->setText(m_initial->at(row).at(column));
    field->hide();
    m_cells.insert(key, field);
    return field;
}

void TableEditorDialog::rebuildGrid()
{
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
    for (int c = 0; c < maxColumns * 4; ++c)
        m_grid->setColumnStretch(c, c < m_columns ? 1 : 0);
}

QCoro::Task<std::optional<TableRows>> showTableEditor(QWidget *context, std::optional<TableRows> initial,
                                                      TableEditorTexts texts)
{
    const QVariant result = co_await kit::showAppDialog(context, [initial, texts](kit::AppDialogRoute &route) {
        auto *dialog = new TableEditorDialog(initial, texts);
        QObject::connect(dialog, &TableEditorDialog::submitted, &route,
                         [&route](const TableRows &rows) { route.close(QVariant::fromValue(rows)); });
        QObject::connect(dialog, &TableEditorDialog::cancelled, &route, [&route] { route.close(); });
        return dialog;
    });
    if (!result.isValid() || !result.canConvert<TableRows>())
        co_return std::nullopt;
    co_return result.value<TableRows>();
}

} // namespace kit::richtext
