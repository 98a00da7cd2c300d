/*
 * Converts a grid of text cells to and from the JSON value of a table embed, and renders it as
 * plain text or mail HTML. The HTML is built from what the tolerant reader returns, so a damaged
 * value still renders, as a table with one empty cell. Cell text is escaped on the way and cannot
 * add markup of its own.
 */
#include "kit/richtext/table_embed.h"

#include "kit/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kit::richtext {

namespace {

QString cellText(const QJsonValue &cell)
{
    switch (cell.type()) {
    case QJsonValue::String:
        return cell.toString();
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return cell.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
    case QJsonValue::Array:
    case QJsonValue::Object:
        // Numbers, arrays and objects are shown as their JSON text, so the number 3 reads as "3"
        // and a nested array stays visible in its cell.
        return QString::fromUtf8(OrderedJson::fromQJson(cell).toJson());
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QString escapedCell(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the source text, so the "&" of an entity written here is not escaped a second
    // time.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '/':
            out += QLatin1String("&#47;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

DeltaEmbed tableBlockEmbed(const TableRows &rows)
{
    OrderedJson cells = OrderedJson::array();
    for (const QStringList &row : rows) {
        OrderedJson line = OrderedJson::array();
        for (const QString &cell : row)
            line.append(cell);
        cells.append(line);
    }
    OrderedJson object = OrderedJson::object();
    object.insert(QStringLiteral("cells"), cells);
    return {tableEmbedType, QString::fromUtf8(object.toJson())};
}

TableRows tableCellsFromData(const QString &value)
{
    // Returned for whatever cannot be read, so callers get at least one row and no row without a
    // cell. Rows may still differ in length.
    const TableRows unreadable{QStringList{QString()}};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(value.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return unreadable;
    const QJsonValue cells = document.object().value(QStringLiteral("cells"));
    if (!cells.isArray())
        return unreadable;
    TableRows rows;
    for (const QJsonValue &rowValue : cells.toArray()) {
        // One bad row discards the rows read before it: {"cells": [["a"], 5]} gives the single
        // empty cell, not "a".
        if (!rowValue.isArray())
            return unreadable;
        QStringList row;
        for (const QJsonValue &cell : rowValue.toArray())
            row.append(cellText(cell));
        if (row.isEmpty())
            return unreadable;
        rows.append(row);
    }
    return rows.isEmpty() ? unreadable : rows;
}

QString tablePlainText(const TableRows &rows)
{
    QStringList lines;
    for (const QStringList &row : rows)
        lines.append(row.join(QStringLiteral(" | ")));
    // The rows [["a", "b"], ["c"]] give "a | b\nc\n".
    return lines.join('\n') + '\n';
}

QString tableEmbedToHtml(const QString &value)
{
    QString html = QStringLiteral("<table style=\"border-collapse:collapse;margin:8px 0\">");
    for (const QStringList &row : tableCellsFromData(value)) {
        html += QLatin1String("<tr>");
        for (const QString &cell : row) {
            html += QLatin1String("<td style=\"border:1px solid #c7c7c7;padding:4px 8px\">");
            html += escapedCell(cell);
            html += QLatin1String("</td>");
        }
        html += QLatin1String("</tr>");
    }
    html += QLatin1String("</table>");
    return html;
}

} // namespace kit::richtext
