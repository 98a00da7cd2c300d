/*
 * Draws a table embed as a grid and lets the user edit it. size() and paint() both go through
 * measure() with the context's font, so the space asked for and the lines drawn agree. activate()
 * starts editTable(), a detached coroutine that opens the dialog and writes the new table back
 * only if the old one is still at its position.
 */
#include "kit/richtext/editor/table_embed_builder.h"

#include "kit/richtext/editor/table_editor_dialog.h"
#include "kit/richtext/rich_text_controller.h"
#include "kit/start_detached.h"

#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>

Q_LOGGING_CATEGORY(tableEmbedLog, "RezadAzedRichText")

namespace kit::richtext {

namespace {

constexpr qreal cellPaddingX = 8;
constexpr qreal cellPaddingY = 6;

// Neighbouring cells share a one-pixel line, so each column or row adds its own size plus 1, after
// a first line of 1. Columns of 50 and 30 give a width of 1 + 51 + 31 = 83.
struct TableGeometry {
    TableRows rows;
    QList<qreal> columnWidths;
    qreal rowHeight = 0;
    qreal width() const
    {
        qreal total = 1;
        for (qreal w : columnWidths)
            total += w + 1;
        return total;
    }
    qreal height() const { return 1 + rows.size() * (rowHeight + 1); }
};

// An empty cell shows one space, so that an empty row keeps its height.
QString shownText(const QString &cell)
{
    return cell.isEmpty() ? QStringLiteral(" ") : cell;
}

TableGeometry measure(const DeltaEmbed &embed, const QFont &font)
{
    TableGeometry geometry;
    geometry.rows = tableCellsFromData(embed.value);
    const QFontMetricsF metrics(font);
    geometry.rowHeight = metrics.height() + 2 * cellPaddingY;
    for (const QStringList &row : geometry.rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            const qreal width = metrics.horizontalAdvance(shownText(row[c])) + 2 * cellPaddingX;
            // Rows may differ in length: a column is added when the first row reaches it, and
            // later rows can only widen it.
            if (c >= geometry.columnWidths.size())
                geometry.columnWidths.append(width);
            else
                geometry.columnWidths[c] = std::max(geometry.columnWidths[c], width);
        }
    }
    return geometry;
}

// The embed and texts are taken by value because the coroutine outlives the call that started it.
// The controller is a bare pointer, used only once the editor is known to be alive, so it must
// live as long as the editor.
QCoro::Task<> editTable(QPointer<QWidget> editor, RichTextController *controller, DeltaEmbed embed,
                        qsizetype position, TableEditorTexts texts)
{
    // Named first: g++ 12 mishandles temporaries converted inside a co_await expression.
    const std::optional<TableRows> initial = tableCellsFromData(embed.value);
    const auto rows = co_await showTableEditor(editor, initial, texts);
    if (!editor || !rows)
        co_return;
    // The document may have changed while the dialog was open: replace only the same table.
    const Delta current = controller->document().delta().slice(position, position + 1);
    // The slice must be exactly one embed equal to the one that was opened. If text typed earlier
    // in the document has moved the table, the edit is dropped rather than written over something
    // else.
    if (current.ops().size() != 1 || !current.ops().first().isEmbed()
        || !(current.ops().first().embed() == embed))
        co_return;
    controller->replace(position, 1, tableBlockEmbed(*rows));
}

} // namespace

TableEmbedBuilder::TableEmbedBuilder(TableEditorTexts texts) : m_texts(std::move(texts)) {}

QSizeF TableEmbedBuilder::size(const DeltaEmbed &embed, const EmbedContext &context) const
{
    const TableGeometry geometry = measure(embed, context.font);
    return QSizeF(geometry.width(), geometry.height());
}

void TableEmbedBuilder::paint(QPainter &painter, const QRectF &rect, const DeltaEmbed &embed,
                              const EmbedContext &context) const
{
    const TableGeometry geometry = measure(embed, context.font);
    painter.setFont(context.font);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPointF origin = rect.topLeft();
    for (qsizetype r = 0; r < geometry.rows.size(); ++r) {
        const qreal top = origin.y() + r * (geometry.rowHeight + 1);
        qreal left = origin.x();
        const QStringList &row = geometry.rows[r];
        for (qsizetype c = 0; c < row.size(); ++c) {
            const qreal width = geometry.columnWidths[c];
            // The rectangle takes in the lines on both sides, while `left` moves on by one less,
            // so neighbours draw over the same line. With a 50 wide column, the first cell covers
            // 0 to 52 and the next starts at 51.
            const QRectF cell(left, top, width + 2, geometry.rowHeight + 2);
            painter.setPen(context.colors.outline);
            painter.setBrush(Qt::NoBrush);
            // The half-pixel inset puts the one-pixel pen in the middle of the outermost pixels,
            // inside the cell.
            painter.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
            painter.setPen(context.colors.text);
            painter.drawText(cell.adjusted(1 + cellPaddingX, 1 + cellPaddingY, -1 - cellPaddingX,
                                           -1 - cellPaddingY),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText(row[c]));
            left += width + 1;
        }
    }
}

QString TableEmbedBuilder::toPlainText(const DeltaEmbed &embed) const
{
    return tablePlainText(tableCellsFromData(embed.value));
}

void TableEmbedBuilder::activate(const DeltaEmbed &embed, qsizetype position, RichTextController &controller,
                                 QWidget *editor)
{
    // Returns without waiting for the dialog; the coroutine holds its own copies of the embed and
    // texts.
    kit::startDetached(editTable(editor, &controller, embed, position, m_texts), tableEmbedLog());
}

} // namespace kit::richtext
