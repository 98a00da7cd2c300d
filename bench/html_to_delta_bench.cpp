// Times reading a 200 KB newsletter into a rich-text document beside gumbo's bare parse of
// the same bytes (the reading parses with gumbo, copies the tree and walks it; the goal is to
// stay within twice the bare parse). The newsletter is generated from a fixed seed.
//   bench_html_to_delta [newsletter KB] [runs]
#include "bench_measure.h"
#include "kit/html/html_document.h"
#include "kit/richtext/html_to_delta.h"

#include <gumbo.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

#include <vector>

namespace {

// Builds an HTML newsletter of nested tables, styled text, links and lists, then measures three
// ways of reading it: gumbo alone, the kit's tree, and the full conversion to a document. The
// newsletter is built once, before any clock starts, and shared by all runs. Each run adds one
// sample to each of the three series, and the printed ratio divides the median of the full
// conversion by that of gumbo alone.
QString newsletter(int kilobytes)
{
    QRandomGenerator random(20260402);
    const QStringList words{QStringLiteral("nouvelles"), QStringLiteral("équipe"),
                            QStringLiteral("assemblée"), QStringLiteral("inscriptions"),
                            QStringLiteral("programme"), QStringLiteral("concert"),
                            QStringLiteral("bénévoles"), QStringLiteral("marché"),
                            QStringLiteral("atelier"),   QStringLiteral("résultats"),
                            QStringLiteral("the"),       QStringLiteral("and")};
    auto sentence = [&] {
        QString s;
        // The upper bound is exclusive, so a sentence has 8 to 21 words.
        const int n = 8 + int(random.bounded(14));
        for (int i = 0; i < n; ++i)
            s += words[int(random.bounded(int(words.size())))] + ' ';
        return s;
    };
    QString html = QStringLiteral(
        "<!DOCTYPE html><html><head><style>td{padding:0}.x{color:red}</style></head><body>"
        "<table width=\"100%\" cellpadding=\"0\"><tr><td align=\"center\">"
        "<table width=\"600\" style=\"border-collapse:collapse\">");
    int item = 0;
    // The size counts UTF-16 units, not bytes, so accented letters make the UTF-8 form larger. It
    // is tested before each item, so the last one may overshoot; zero leaves only the frame.
    while (html.size() < kilobytes * 1024) {
        ++item;
        // Each arg() binds to its own literal before the pieces are joined, so it never scans the
        // generated sentences for placeholders.
        html += QStringLiteral("<tr><td style=\"padding:12px 24px;font-family:Arial, sans-serif\">"
                               "<h2 style=\"font-size:20px;color:#222\">")
                + sentence() + QStringLiteral("</h2><p style=\"text-align:left;line-height:1.5\">")
                + sentence()
                + QStringLiteral(
                      "<a href=\"https://news.example.test/item/%1?utm_source=mail&amp;utm_medium=x\" "
                      "style=\"color:#0a66c2\">Lire la suite</a> ")
                      .arg(item)
                + QStringLiteral("<span style=\"font-size: 1.5em; font-family: Georgia, serif\"><b>")
                + sentence() + QStringLiteral("</b></span><br>") + sentence()
                + QStringLiteral("</p><img src=\"https://img.example.test/%1.png\" width=\"552\" alt=\"\">")
                      .arg(item)
                + QStringLiteral("<ul><li>") + sentence() + QStringLiteral("</li><li><i>") + sentence()
                + QStringLiteral("</i></li></ul></td></tr>\n");
    }
    html += QStringLiteral(
        "</table></td></tr></table><p style=\"font-size:11px;color:#999\">Se désinscrire</p>"
        "</body></html>");
    return html;
}

template<typename F>
double timedMs(F &&f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return bench::elapsedMs(timer);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Text that is not a number converts to 0.
    const int kilobytes = args.size() > 1 ? args[1].toInt() : 200;
    const int runs = args.size() > 2 ? args[2].toInt() : 21;
    const QString html = newsletter(kilobytes);
    const QByteArray utf8 = html.toUtf8();

    // The three are timed in turn within each run, so that a busy machine slows them alike.
    qsizetype lines = 0;
    std::vector<double> bareTimes, treeTimes, readingTimes;
    for (int i = 0; i < runs; ++i) {
        bareTimes.push_back(timedMs([&] {
            GumboOutput *output = gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(),
                                                           size_t(utf8.size()));
            // Freeing the tree is part of the timed work, as it is for the other two, whose
            // temporaries die inside their lambdas.
            gumbo_destroy_output(&kGumboDefaultOptions, output);
        }));
        treeTimes.push_back(timedMs([&] { (void)kit::HtmlDocument::parse(utf8); }));
        // Starts from the QString, unlike the two parses above, so any conversion of the text
        // counts in this time. The variable receives the document's length, printed below as
        // positions.
        readingTimes.push_back(timedMs([&] { lines = kit::richtext::htmlToQuillDocument(html).length(); }));
    }
    const double bare = bench::median(bareTimes);
    const double tree = bench::median(treeTimes);
    const double reading = bench::median(readingTimes);

    // The ratio is taken between medians, not per run: 4 ms bare and 7 ms reading print 1.75. The
    // size is an integer division, so a partial KB is dropped.
    QTextStream out(stdout);
    out << "newsletter: " << utf8.size() / 1024 << " KB of UTF-8, document of " << lines << " positions\n"
        << "gumbo bare parse: " << QString::number(bare, 'f', 2) << " ms (median of " << runs << ")\n"
        << "parse into the kit's HTML tree: " << QString::number(tree, 'f', 2) << " ms\n"
        << "HTML to document: " << QString::number(reading, 'f', 2) << " ms (median of " << runs << ")\n"
        << "ratio: " << QString::number(reading / bare, 'f', 2) << " (goal: 2.00 or less)\n";
    // The goal is only printed; a ratio above it does not change the exit code.
    return 0;
}
