// The reading pane's opened message (its detail view) outside the window, without a server:
//   open   a 200 KB HTML newsletter, from building the body (text scale set as the detail view
//          sets it) to the first paint of its text, beside the safe document alone laid out
//          and painted once at the same width (the bench_safe_body figure), alternating.
//   memory private memory while 500 different messages are opened one after another (each
//          closed when the next opens), at the start and after 50, 100 and 500, beside the
//          same message opened 500 times.
//   QT_QPA_PLATFORM=offscreen bench_reading_body [open|memory] [runs or messages] [text scale]
#include "bench_measure.h"
#include "bench_newsletter.h"
#include "features/messages/presentation/reading/date_spans.h"
#include "features/messages/presentation/reading/message_body_view.h"
#include "features/messages/presentation/reading/message_detail_view.h"
#include "kit/safe_html/safe_text_browser.h"
#include "kit/safe_html/safe_text_document.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The same newsletter as bench_safe_body's, from a seed, so that messages differ.
QString readingNewsletter(qsizetype bytes, quint32 seed)
{
    return benchNewsletter(bytes, seed);
}

MessageDetail readingMessage(const QString &html, int number)
{
    MessageDetail message;
    message.id = QStringLiteral("m%1").arg(number);
    message.accountId = QStringLiteral("a1");
    message.folderId = QStringLiteral("inbox");
    message.subject = kit::OutsideText(QStringLiteral("Lettre %1").arg(number));
    message.fromAddress = kit::OutsideText(QStringLiteral("news%1@news.example").arg(number));
    message.direction = QStringLiteral("INBOUND");
    message.bodyType = QStringLiteral("HTML");
    message.bodyHtml = html;
    return message;
}

// Notes the first paint of the body's text and each width it is laid out at before.
class FirstPaint : public QObject {
public:
    bool painted = false;
    QList<int> widths;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        if (event->type() == QEvent::Resize && !painted) {
            const int width = static_cast<QResizeEvent *>(event)->size().width();
            if (widths.isEmpty() || widths.last() != width)
                widths.append(width);
        }
        return QObject::eventFilter(watched, event);
    }
};

QList<int> lastWidths;
double lastBuildMs = 0;
int lastSizeChanges = 0;

// Opens the message in the reading pane's detail view, in a shown host of the pane's size,
// and waits for the first paint of its body. The text scale comes from the settings there;
// without them it is 1, and the bench sets another one as the zoom menu does.
void openBody(QWidget &host, const MessageDetail &message, double scale)
{
    ReadMessageLoaded state;
    state.message = message;
    QElapsedTimer built;
    built.start();
    auto *detail = new MessageDetailView(state, MessageDetailInputs{}, &host);
    if (scale != 1.0)
        detail->body()->setTextScale(scale);
    lastBuildMs = double(built.nsecsElapsed()) / 1e6;
    FirstPaint watcher;
    detail->body()->browser()->viewport()->installEventFilter(&watcher);
    lastSizeChanges = 0;
    QObject::connect(detail->body()->browser()->document()->documentLayout(),
                     &QAbstractTextDocumentLayout::documentSizeChanged, &watcher, [] { ++lastSizeChanges; });
    host.layout()->addWidget(detail);
    for (int i = 0; i < 10000 && !watcher.painted; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    detail->body()->browser()->viewport()->removeEventFilter(&watcher);
    lastWidths = watcher.widths;
    delete detail;
}

// Private memory (clean and dirty pages of this process alone), in KB.
long privateKb()
{
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    long total = 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:"))
            total += line.simplified().split(' ').value(1).toLong();
    return total;
}

int runOpen(QWidget &host, int runs, double scale)
{
    const QString html = readingNewsletter(200 * 1024, 7);
    const MessageDetail message = readingMessage(html, 1);
    openBody(host, message, scale); // fonts and styles loaded once, outside the figures
    std::vector<double> window, reference;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        openBody(host, message, scale);
        window.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        kit::SafeTextDocument document;
        document.setUntrustedHtml(html);
        document.setTextWidth(host.width());
        QImage canvas(host.width(), 1000, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&canvas);
        document.drawContents(&painter, QRectF(0, 0, host.width(), 1000));
        reference.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    QElapsedTimer annotating;
    annotating.start();
    const QString annotated = annotateDatesInHtml(html);
    const double annotateMs = double(annotating.nsecsElapsed()) / 1e6;
    annotating.restart();
    {
        kit::SafeTextDocument parsed;
        parsed.setUntrustedHtml(annotated);
    }
    const double parseMs = double(annotating.nsecsElapsed()) / 1e6;
    const double opened = bench::median(window);
    const double safe = bench::median(reference);
    QTextStream out(stdout);
    out << "200 KB newsletter, text scale " << scale << ", width " << host.width() << ", median of " << runs
        << " alternating runs\n";
    out << "safe document, one layout + first paint:  " << safe << " ms\n";
    out << "reading body, built to first paint:        " << opened << " ms\n";
    out << "of which building the view (last run): " << lastBuildMs
        << " ms; document size changes: " << lastSizeChanges << "\n";
    out << "dates marked in the markup: " << annotateMs << " ms; cleaned and parsed, no layout: " << parseMs
        << " ms\n";
    out << "body widths before its first paint:";
    for (int width : std::as_const(lastWidths))
        out << " " << width;
    out << "\n";
    out << "ratio: " << opened / safe << " (goal: at most 1.5)\n";
    return 0;
}

int runMemory(QWidget &host, int count, double scale)
{
    QTextStream out(stdout);
    const auto series = [&](const char *name, const std::function<MessageDetail(int)> &make) {
        out << name << ":";
        out.flush();
        openBody(host, make(0), scale);
        out << " start " << privateKb() << " KB";
        for (int i = 1; i <= count; ++i) {
            openBody(host, make(i), scale);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (i == 50 || i == 100 || i == count)
                out << ", after " << i << " " << privateKb() << " KB";
            out.flush();
        }
        out << "\n";
    };
    const QString same = readingNewsletter(20 * 1024, 7);
    series("same message", [&](int) { return readingMessage(same, 1); });
    series("different messages",
           [&](int i) { return readingMessage(readingNewsletter(20 * 1024, 100 + i), i); });
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    bench::zoneAsAUserHasIt();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1, QStringLiteral("open"));
    const double scale = args.size() > 3 ? args.at(3).toDouble() : 1.0;
    QWidget host;
    host.setLayout(new QVBoxLayout);
    host.layout()->setContentsMargins(0, 0, 0, 0);
    host.resize(800, 1000);
    host.show();
    QCoreApplication::processEvents();
    if (mode == u"memory")
        return runMemory(host, args.size() > 2 ? args.at(2).toInt() : 500, scale);
    return runOpen(host, args.size() > 2 ? args.at(2).toInt() : 9, scale);
}
