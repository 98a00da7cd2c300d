// Times a 200 KB HTML newsletter from the mail cleaner to the first paint of the safe
// document, beside a bare QTextDocument::setHtml of the same text painted the same way.
//   QT_QPA_PLATFORM=offscreen bench_safe_body [newsletter KB] [runs]
#include "kit/safe_html/safe_text_document.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// A newsletter as mail tools write them: nested layout tables, inline styles, a style sheet,
// blocked remote images, links and paragraphs of text, from a fixed seed.
QString newsletter(qsizetype bytes)
{
    QRandomGenerator rng(7);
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

void paint(QTextDocument &document)
{
    document.setTextWidth(800);
    QImage canvas(800, 1000, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    document.drawContents(&painter, QRectF(0, 0, 800, 1000));
}

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype kb = args.size() > 1 ? args.at(1).toLongLong() : 200;
    const int runs = args.size() > 2 ? args.at(2).toInt() : 15;
    const QString html = newsletter(kb * 1024);

    const double bare = medianMs(runs, [&] {
        QTextDocument document;
        document.setHtml(html);
        paint(document);
    });
    const double safe = medianMs(runs, [&] {
        kit::SafeTextDocument document;
        document.setUntrustedHtml(html);
        paint(document);
    });
    QTextStream out(stdout);
    out << "newsletter: " << html.toUtf8().size() / 1024 << " KB of UTF-8, median of " << runs << " runs\n";
    out << "bare setHtml + first paint:            " << bare << " ms\n";
    out << "clean + safe setHtml + first paint:    " << safe << " ms\n";
    out << "ratio: " << safe / bare << " (target: at most 2)\n";
    return 0;
}
