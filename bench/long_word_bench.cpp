// Times a mail body holding one very long word, from the cleaner to the first paint of the
// body browser grown to its content in a scrolling column (as the reading pane shows it),
// beside the same characters cut into ordinary words.
//   QT_QPA_PLATFORM=offscreen bench_long_word [characters] [runs]
#include "bench_measure.h"
#include "kit/safe_html/safe_text_browser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

// As the reading pane holds the body: grown to its content inside a scrolling column.
void show(const QString &html)
{
    QScrollArea column;
    column.setWidgetResizable(true);
    column.resize(800, 600);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *browser = new kit::SafeTextBrowser(content);
    browser->setFitsContent(true);
    layout->addWidget(browser);
    column.setWidget(content);
    browser->safeDocument()->setUntrustedHtml(html);
    column.show();
    QApplication::processEvents();
    (void)column.grab();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int characters = args.size() > 1 ? args.at(1).toInt() : 1000 * 1000;
    const int runs = args.size() > 2 ? args.at(2).toInt() : 5;

    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    QString word;
    QString words;
    word.reserve(characters);
    words.reserve(characters + characters / 7);
    for (int i = 0; i < characters; ++i) {
        const QChar c = letters.at(i % letters.size());
        word += c;
        words += c;
        if (i % 7 == 6)
            words += u' ';
    }
    const double split = bench::medianMs(runs, [&] {
        show(QStringLiteral("<p>") + words + QStringLiteral("</p>"));
    });
    const double whole = bench::medianMs(runs, [&] {
        show(QStringLiteral("<p>") + word + QStringLiteral("</p>"));
    });
    QTextStream out(stdout);
    out << characters << " characters, median of " << runs << " runs, clean + show + first paint\n";
    out << "cut into words of 7:  " << split << " ms\n";
    out << "one word:             " << whole << " ms\n";
    out << "ratio: " << whole / split << " (target: at most 2)\n";
    return 0;
}
