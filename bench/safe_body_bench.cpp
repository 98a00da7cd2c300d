// Times a 200 KB HTML newsletter from the mail cleaner to the first paint of the safe
// document, beside a bare QTextDocument::setHtml of the same text painted the same way.
//   QT_QPA_PLATFORM=offscreen bench_safe_body [newsletter KB] [runs]
#include "bench_measure.h"
#include "bench_newsletter.h"
#include "kit/safe_html/safe_text_document.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

QString newsletter(qsizetype bytes)
{
    return benchNewsletter(bytes);
}

void paint(QTextDocument &document)
{
    document.setTextWidth(800);
    QImage canvas(800, 1000, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    document.drawContents(&painter, QRectF(0, 0, 800, 1000));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype kb = args.size() > 1 ? args.at(1).toLongLong() : 200;
    const int runs = args.size() > 2 ? args.at(2).toInt() : 15;
    const QString html = newsletter(kb * 1024);

    const double bare = bench::medianMs(runs, [&] {
        QTextDocument document;
        document.setHtml(html);
        paint(document);
    });
    const double safe = bench::medianMs(runs, [&] {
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
