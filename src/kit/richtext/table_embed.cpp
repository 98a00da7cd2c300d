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

void appendJsonString(QString &out, const QString &text)
{
    out += '"';
    // Runs that need no escape are copied whole.
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out += QStringView(text).mid(run, i - run);
        run = i + 1;
        switch (c) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        }
    }
    out += QStringView(text).mid(run);
    out += '"';
}

} // namespace

DeltaEmbed tableBlockEmbed(const TableRows &rows)
{
    // Written directly (compact, non-ASCII as is): a table read from a large page holds its
    // whole text, and this runs for every table of a reopened draft.
    QString json = QStringLiteral("{\"cells\":[");
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            json += ',';
        json += '[';
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            if (c > 0)
                json += ',';
            appendJsonString(json, rows[r][c]);
        }
        json += ']';
    }
    json += QLatin1String("]}");
    return {tableEmbedType, json};
}

TableRows tableCellsFromData(const QString &value)
{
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
