// The HTML newsletter the reading benchmarks open.
#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// A newsletter as mail tools write them: nested layout tables, inline styles, a style sheet,
// blocked remote images, links and paragraphs of text, from a seed (the same seed gives the same text).
inline QString benchNewsletter(qsizetype bytes, quint32 seed = 7)
{
    QRandomGenerator rng(seed);
    const QStringList words{QStringLiteral("offre"),     QStringLiteral("nouvelles"),
                            QStringLiteral("équipe"),    QStringLiteral("semaine"),
                            QStringLiteral("programme"), QStringLiteral("atelier"),
                            QStringLiteral("membres"),   QStringLiteral("découvrez"),
                            QStringLiteral("printemps"), QStringLiteral("rendez-vous")};
    QString html = QStringLiteral(
        "<html><head><meta charset=utf-8><style>td{font-family:Arial;font-size:14px;color:#333}"
        ".btn{background:#2563eb;color:#fff;padding:8px} @import "
        "url(https://fonts.example/f.css);</style></head>"
        "<body style=\"margin:0;background:#f4f4f4\"><table width=\"100%\" cellpadding=0 "
        "cellspacing=0><tr><td "
        "align=center><table width=600 style=\"background:#ffffff\">");
    int block = 0;
    while (html.size() < bytes) {
        html += QStringLiteral(
                    "<tr><td style=\"padding:16px 24px\"><img data-velbomail-blocked-src=\"https://"
                    "cdn.example/n/%1.png\" width=552 height=120 alt=\"Visuel %1\">"
                    "<h2 style=\"margin:8px 0\">Titre %1</h2><p style=\"line-height:1.4\">")
                    .arg(block);
        for (int i = 0; i < 60; ++i)
            html += words.at(rng.bounded(int(words.size()))) + u' ';
        html += QStringLiteral(
                    "</p><table><tr><td class=btn><a href=\"https://news.example/c?id=%1&amp;u=9\" "
                    "style=\"color:#fff\">Lire la suite</a></td></tr></table></td></tr>")
                    .arg(block);
        ++block;
    }
    html += QStringLiteral("</table></td></tr></table></body></html>");
    return html;
}
