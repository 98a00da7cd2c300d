// The safe document: what it loads, from where, and when. A local canary file watched with
// inotify proves that no markup gets it opened; a small HTTP server counts what is fetched.
#include "kit/safe_html/safe_text_browser.h"
#include "kit/safe_html/safe_text_document.h"
#include "kit/safe_html/untrusted_text_filter.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>
#include <QtTest>

#include "support/folder_access_watch.h"

using kit::SafeTextDocument;

namespace {

// The default 4 x 3 differs from the 1 x 1 answer for refused names and from the 16 x 16 box for
// unavailable pictures, so comparing sizes is enough to tell whether the real picture arrived.
QByteArray pngBytes(QSize size = {4, 3})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG whose header claims `size` over the pixels of a 1 x 1 picture: a few bytes that
// announce an enormous image.
QByteArray pngClaiming(QSize size)
{
    QByteArray bytes = pngBytes({1, 1});
    // Writes the most significant byte first, as PNG stores its integers: 20000 is 0x4E20 and
    // becomes 00 00 4E 20.
    const auto putBigEndian = [&bytes](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (24 - 8 * i)) & 0xff);
    };
    putBigEndian(16, quint32(size.width())); // IHDR data starts after signature, length, type
    putBigEndian(20, quint32(size.height()));
    // The checksum has to match the altered header, or a decoder that verifies it would reject the
    // file as damaged and the claimed size would never be put to the test.
    quint32 crc = 0xffffffffu; // over the chunk's type and data
    // Bytes 12 to 28 are the 4 of the chunk type and the 13 of its data; the length before them is
    // not part of the checksum.
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(bytes[i]);
        // One bit per turn: the mask is all ones when the lowest bit is set and zero otherwise, so
        // the polynomial is applied only when a 1 is shifted out.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    putBigEndian(29, ~crc);
    return bytes;
}

// Resident memory of this process: the second field of statm counts pages, taken as 4096 bytes
// each, so 2500 pages give 10240000. The result is 0 where the file cannot be opened, which the
// caller reads as "no measurement".
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

// Lays the document out and paints it, which is when images are asked for.
void render(QTextDocument &document)
{
    // The width matches the canvas below, so the layout is painted at the width it was made for.
    document.setTextWidth(600);
    QImage canvas(600, 400, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    document.drawContents(&painter);
}

// Answers GET /<n>.png with a small PNG, /big.png with more bytes than allowed (announced),
// /endless.png with far more bytes and no length, /missing.png with 404 and /slow.png never;
// keeps every request's head.
class ImageServer : public QObject {
public:
    ImageServer()
    {
        // Port 0 lets the system choose a free port, so tests running side by side do not collide;
        // url() reads the chosen port back.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                // Shared with the lambda below so that it lives as long as the connection: a
                // request head may arrive in pieces, and each piece is added here until the blank
                // line that ends it.
                auto head = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                    head->append(socket->readAll());
                    if (!head->contains("\r\n\r\n"))
                        return;
                    // Recorded before any answer is chosen, so requests that get a 404 or no
                    // answer at all count too.
                    requests.append(*head);
                    // The request line reads "GET /1.png HTTP/1.1", so the second word is the
                    // path.
                    const QByteArray path = head->split(' ').value(1);
                    // The socket stays open and silent, which leaves it to the client's own time
                    // limit to end the wait.
                    if (path == "/slow.png")
                        return;
                    if (path == "/missing.png") {
                        socket->write(
                            "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                        socket->disconnectFromHost();
                        return;
                    }
                    if (path == "/endless.png") {
                        socket->write(
                            "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n");
                        // Starts with the first 16 bytes of a real PNG and goes on for 16 MiB.
                        // With no length in the head, a client learns the size only by reading.
                        socket->write(pngBytes().left(16) + QByteArray(16 * 1024 * 1024, 'x'));
                        // Closing this way still sends what is waiting to be written first.
                        socket->disconnectFromHost();
                        return;
                    }
                    // 200 KiB is over the 64 KiB that remoteLimits() allows, and the length sent
                    // below announces it before the body.
                    const QByteArray body = path == "/big.png" ? QByteArray(200 * 1024, 'x') : pngBytes();
                    // Each picture comes with a cookie, so that a later request can be checked for
                    // not carrying it.
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nSet-Cookie: t=1\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    // Whole request heads, in the order they were completed; tests use both the count and the
    // headers.
    QList<QByteArray> requests;

private:
    QTcpServer server_;
};

} // namespace

// Most tests feed markup to a document and render it, because images are requested during layout
// and painting, not when the markup is set. What happened is then read from outside: the canary
// watch for local files, the server's request list for the network, and the sizes of the images
// the document answers with. Tests that fetch also wait for remoteImagesSettled, with the spy
// created before the render that starts the fetches.
class SafeTextDocumentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void classifies_data();
    void classifies();
    void neverOpensLocalFiles_data();
    void neverOpensLocalFiles();
    void answersWithAnImageForRefusedNames();
    void decodesDataImagesWithinLimits_data();
    void decodesDataImagesWithinLimits();
    void fetchesRemoteImagesOnlyAfterConsent();
    void remoteLimits();
    void downloadStopsAtTheCap();
    void unavailableImageTakesASmallBox();
    void titleTooltipShowsTextLiterally_data();
    void titleTooltipShowsTextLiterally();
    void browserNeverNavigates();
    void dimensionBombsLeaveTheTextShown_data();
    void dimensionBombsLeaveTheTextShown();
    void ordinaryPicturesKeepTheirSizes();
    void linksTakeTheColourGivenAndFollowAChange();
};

// Only http and https with a host count as remote, and only data: as embedded; the other rows are
// refused, including names without a scheme, which Qt could otherwise take for files or resources.
void SafeTextDocumentTest::classifies_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<SafeTextDocument::Source>("source");

    using S = SafeTextDocument::Source;
    QTest::newRow("http") << "http://a.example/x.png" << S::Remote;
    QTest::newRow("https upper case") << "HTTPS://a.example/x.png" << S::Remote;
    // With a single slash the URL parses with an empty host and "/x.png" as its path, so the
    // scheme alone must not be enough.
    QTest::newRow("http without host") << "http:/x.png" << S::Refused;
    QTest::newRow("data") << "data:image/png;base64,AA==" << S::Data;
    QTest::newRow("file") << "file:///etc/passwd" << S::Refused;
    QTest::newRow("absolute path") << "/dev/zero" << S::Refused;
    QTest::newRow("relative path") << "images/x.png" << S::Refused;
    QTest::newRow("qrc") << "qrc:/qt-project.org/styles/commonstyle/images/file-16.png" << S::Refused;
    QTest::newRow("resource path") << ":/qt-project.org/styles/commonstyle/images/file-16.png" << S::Refused;
    QTest::newRow("scheme-relative") << "//a.example/x.png" << S::Refused;
    QTest::newRow("ftp") << "ftp://a.example/x.png" << S::Refused;
    QTest::newRow("cid") << "cid:part1@mail" << S::Refused;
}

void SafeTextDocumentTest::classifies()
{
    QFETCH(QString, url);
    QFETCH(SafeTextDocument::Source, source);
    QCOMPARE(SafeTextDocument::classify(QUrl(url)), source);
}

void SafeTextDocumentTest::neverOpensLocalFiles_data()
{
    // The rows name the canary by absolute path, file URL and bare name, through image tags,
    // stylesheets, CSS backgrounds and background attributes. The bare names find it only because
    // the test makes the folder the current directory.
    QTest::addColumn<QString>("html"); // %1: the canary folder

    QTest::newRow("absolute path image") << "<img src=\"%1/canary.png\">";
    QTest::newRow("file image") << "<img src=\"file://%1/canary.png\">";
    QTest::newRow("relative image") << "<img src=\"canary.png\">";
    QTest::newRow("dev zero") << "<img src=\"/dev/zero\"><img src=\"file:///dev/zero\">";
    QTest::newRow("link stylesheet") << "<link rel=stylesheet href=\"%1/canary.css\"><p>x</p>";
    QTest::newRow("css import")
        << "<style>@import url(\"%1/canary.css\"); @import \"canary.css\";</style><p>x</p>";
    QTest::newRow("css background")
        << "<p style=\"background-image: url(%1/canary.png)\">x</p>"
           "<table style=\"background-image: url(file://%1/canary.png)\"><tr><td>y";
    QTest::newRow("background attribute")
        << "<body background=\"%1/canary.png\"><table background=\"canary.png\">"
           "<tr><td background=\"file://%1/canary.png\">x</td></tr></table>";
}

// Runs the same markup through three ways in: the document's plain setHtml, the cleaned
// setUntrustedHtml, and a browser widget. One watch covers all three, so a failure does not say
// which of them opened the file.
void SafeTextDocumentTest::neverOpensLocalFiles()
{
    QFETCH(QString, html);
    QTemporaryDir folder;
    QFile png(folder.filePath(QStringLiteral("canary.png")));
    QVERIFY(png.open(QIODevice::WriteOnly));
    // Real image bytes, so that a loader reaching the file would have something it could decode.
    png.write(pngBytes());
    png.close();
    QFile css(folder.filePath(QStringLiteral("canary.css")));
    QVERIFY(css.open(QIODevice::WriteOnly));
    css.write("p { color: red }");
    css.close();
    const QString previous = QDir::currentPath();
    // Relative names such as "canary.png" now resolve to the real canary, so those rows would
    // catch a loader that falls back to the current directory.
    QDir::setCurrent(folder.path());
    // Started only after both files are written and closed, or the setup itself could be counted.
    FolderAccessWatch watch(folder.path());
    if (!watch.works())
        QSKIP("inotify is not available");

    const QString markup = html.arg(folder.path());
    // The document on its own, given the markup as is, and the cleaned way in.
    SafeTextDocument raw;
    // Skips the cleaning on purpose: the document's own loading has to refuse local names even
    // when the markup still holds them.
    raw.setHtml(markup);
    render(raw);
    SafeTextDocument cleaned;
    cleaned.setUntrustedHtml(markup);
    // Consent to remote images is given so that the row also shows it does not open the way to
    // local ones.
    cleaned.setRemoteImagesAllowed(true);
    render(cleaned);
    kit::SafeTextBrowser browser;
    browser.safeDocument()->setHtml(markup);
    browser.resize(600, 400);
    // Grabbing paints the widget without showing it, and painting is when its images are
    // requested.
    QVERIFY(!browser.grab().isNull());
    QDir::setCurrent(previous);

    QCOMPARE(watch.events(), 0);
}

void SafeTextDocumentTest::answersWithAnImageForRefusedNames()
{
    SafeTextDocument document;
    // Qt's own resource exists: still not read.
    const QVariant answer = document.resource(QTextDocument::ImageResource,
                                              QUrl(":/qt-project.org/styles/commonstyle/images/file-16.png"));
    // The refused name gets a valid 1 x 1 image, not a null one; the size also shows that the icon
    // itself was not loaded.
    QCOMPARE(answer.value<QImage>().size(), QSize(1, 1));
    QCOMPARE(document
                 .resource(QTextDocument::ImageResource,
                           QUrl("qrc:/qt-project.org/styles/commonstyle/images/file-16.png"))
                 .value<QImage>()
                 .size(),
             QSize(1, 1));
    // A stylesheet is answered with empty text, since this kind of resource is read as a string.
    QVERIFY(document.resource(QTextDocument::StyleSheetResource, QUrl("qrc:/x.css")).toString().isEmpty());
}

void SafeTextDocumentTest::decodesDataImagesWithinLimits_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QSize>("size"); // invalid: refused

    const QString png = QString::fromLatin1(pngBytes().toBase64());
    QTest::newRow("base64 png") << "data:image/png;base64," + png << QSize(4, 3);
    // A line break and a space are put after the tenth character, the way mail folds long lines;
    // the picture must still decode.
    QTest::newRow("wrapped base64") << "data:image/png;base64," + png.left(10) + "\r\n " + png.mid(10)
                                    << QSize(4, 3);
    QTest::newRow("not an image type") << "data:text/plain;base64," + png << QSize();
    QTest::newRow("broken base64") << QStringLiteral("data:image/png;base64,@@@@") << QSize();
    // 8000 base64 characters stand for 6000 bytes, over the 4000 the test allows.
    QTest::newRow("over the byte cap") << "data:image/png;base64," + QString(8000, u'A') << QSize();
    // 300 x 300 is 90000 pixels, over the 40000 the test allows.
    QTest::newRow("picture larger than allowed")
        << "data:image/png;base64," + QString::fromLatin1(pngBytes({300, 300}).toBase64()) << QSize();
}

void SafeTextDocumentTest::decodesDataImagesWithinLimits()
{
    QFETCH(QString, url);
    QFETCH(QSize, size);
    SafeTextDocument::Limits limits;
    limits.maxImageBytes = 4000;
    limits.maxImagePixels = 200 * 200;
    const QImage image = SafeTextDocument::decodeDataImage(QUrl(url), limits);
    // A null QImage reports 0 x 0 while a default QSize is -1 x -1, so a refused picture is mapped
    // to the invalid size the rows use.
    QCOMPARE(image.isNull() ? QSize() : image.size(), size);
}

void SafeTextDocumentTest::fetchesRemoteImagesOnlyAfterConsent()
{
    ImageServer server;
    SafeTextDocument document;
    // A user name and password are put into the address to check below that they do not reach the
    // server as an Authorization header.
    const QString image = QString(server.url(QStringLiteral("/1.png"))).replace("http://", "http://user:pw@");
    document.setUntrustedHtml(QStringLiteral("<img src=\"%1\"><p style=\"background: url(%2)\">x</p>")
                                  .arg(image, server.url(QStringLiteral("/css.png"))));
    render(document);
    // The document starts every fetch of its own as the layout asks for the image, and none
    // here; the one request the server sees after consent below would be a second otherwise.
    QVERIFY(document.requestedUrls().isEmpty());
    QVERIFY(server.requests.isEmpty());

    // Created before consent is given, so a signal sent early cannot be missed.
    QSignalSpy settled(&document, &SafeTextDocument::remoteImagesSettled);
    document.setRemoteImagesAllowed(true);
    render(document);
    QVERIFY(settled.wait(hang_guard::kLimitMs));
    // The markup also names /css.png as a background; a count of one shows that only the img
    // element was fetched.
    QCOMPARE(server.requests.size(), 1);
    // Header names may be written in any case, so the head is lowered before it is searched.
    const QByteArray head = server.requests.first().toLower();
    QVERIFY(head.startsWith("get /1.png "));
    QVERIFY(!head.contains("authorization"));
    QVERIFY(!head.contains("cookie"));
    // The document answers under the address as the markup wrote it, credentials included; 4 x 3
    // means the fetched picture and not a placeholder.
    QCOMPARE(document.resource(QTextDocument::ImageResource, QUrl(image)).value<QImage>().size(), QSize(4, 3));

    // The cookie the server set is not sent back, and an image is fetched once.
    document.setUntrustedHtml(
        QStringLiteral("<img src=\"%1\"><img src=\"%2\">").arg(image, server.url(QStringLiteral("/2.png"))));
    render(document);
    QVERIFY(settled.wait(hang_guard::kLimitMs));
    // Two in total, not three: the new content names /1.png again, and it is not requested a
    // second time. Consent given earlier still holds after the content is replaced.
    QCOMPARE(server.requests.size(), 2);
    QVERIFY(!server.requests.last().toLower().contains("cookie"));
}

// Each limit has its own picture: /big.png exceeds the byte cap, /slow.png runs into the 300 ms
// timeout, and /3.png is one more than the two allowed. The settled signal has to come even though
// neither fetch succeeds.
void SafeTextDocumentTest::remoteLimits()
{
    ImageServer server;
    SafeTextDocument::Limits limits;
    limits.maxImageBytes = 64 * 1024;
    limits.remoteTimeoutMs = 300;
    limits.maxRemoteImages = 2;
    SafeTextDocument document(limits, nullptr);
    document.setRemoteImagesAllowed(true);
    document.setUntrustedHtml(QStringLiteral("<img src=\"%1\"><img src=\"%2\"><img src=\"%3\">")
                                  .arg(server.url("/big.png"), server.url("/slow.png"), server.url("/3.png")));
    QSignalSpy settled(&document, &SafeTextDocument::remoteImagesSettled);
    render(document);
    QVERIFY(settled.wait(hang_guard::kLimitMs));
    // Two images at most; neither the oversized nor the silent one is shown: each is the small
    // box of a picture that could not be had.
    QCOMPARE(document.requestedUrls().size(), 2);
    for (const char *path : {"/big.png", "/slow.png"})
        QCOMPARE(document.resource(QTextDocument::ImageResource, QUrl(server.url(path))).value<QImage>().size(),
                 QSize(16, 16));
}

// The server offers 16 MiB against a cap of 256 KiB, so the document may read at most 262145
// bytes: the cap and the one byte that shows it was passed.
void SafeTextDocumentTest::downloadStopsAtTheCap()
{
    ImageServer server;
    SafeTextDocument::Limits limits;
    limits.maxImageBytes = 256 * 1024;
    SafeTextDocument document(limits, nullptr);
    document.setRemoteImagesAllowed(true);
    document.setUntrustedHtml(QStringLiteral("<img src=\"%1\">").arg(server.url("/endless.png")));
    QSignalSpy settled(&document, &SafeTextDocument::remoteImagesSettled);
    render(document);
    QVERIFY(settled.wait(hang_guard::kLimitMs));
    // No length was announced: the reading itself stops, within one read past the cap.
    QVERIFY2(document.remoteBytesRead() <= limits.maxImageBytes + 1,
             qPrintable(QString::number(document.remoteBytesRead())));
    // Guards the check above, which would also hold if nothing had been read at all.
    QVERIFY(document.remoteBytesRead() > 0);
}

void SafeTextDocumentTest::unavailableImageTakesASmallBox()
{
    ImageServer server;
    SafeTextDocument document;
    document.setRemoteImagesAllowed(true);
    document.setUntrustedHtml(QStringLiteral("<img src=\"%1\" width=\"900\" height=\"450\"><p>after</p>")
                                  .arg(server.url("/missing.png")));
    QSignalSpy settled(&document, &SafeTextDocument::remoteImagesSettled);
    render(document);
    QVERIFY(settled.wait(hang_guard::kLimitMs));
    // Laid out again, because the first pass ran before it was known that the picture could not be
    // had.
    render(document);
    // Neither the declared height nor the declared width is kept for a picture that is not there.
    QVERIFY2(document.size().height() < 100, qPrintable(QString::number(document.size().height())));
    // 600 is the width render() lays out at; a kept width of 900 would push the ideal width beyond
    // it.
    QCOMPARE(document.idealWidth() <= 600, true);
    QCOMPARE(document.resource(QTextDocument::ImageResource, QUrl(server.url("/missing.png")))
                 .value<QImage>()
                 .size(),
             QSize(16, 16));
}

void SafeTextDocumentTest::titleTooltipShowsTextLiterally_data()
{
    // The first three titles are markup that a tooltip would load as rich text if it guessed the
    // format from the content; the last is the ordinary case.
    QTest::addColumn<QString>("title"); // %1: the canary folder

    QTest::newRow("image of a local file") << "<img src=\"%1/canary.png\">";
    QTest::newRow("image of /dev/zero") << "<img src=/dev/zero>";
    QTest::newRow("file url in a table") << "<table><tr><td><img src=file://%1/canary.png></td></tr></table>";
    QTest::newRow("plain words") << "Just a title";
}

void SafeTextDocumentTest::titleTooltipShowsTextLiterally()
{
    QFETCH(QString, title);
    QTemporaryDir folder;
    QFile png(folder.filePath(QStringLiteral("canary.png")));
    QVERIFY(png.open(QIODevice::WriteOnly));
    png.write(pngBytes());
    png.close();
    FolderAccessWatch watch(folder.path());
    if (!watch.works())
        QSKIP("inotify is not available");
    // Filled in before the watch result matters: the same string is placed in the markup and later
    // compared with the tooltip, so both must hold the real path.
    title = title.arg(folder.path());

    kit::UntrustedTextFilter::install(); // as the application does
    kit::SafeTextBrowser browser;
    // The title is escaped so that its quotes and angle brackets stay inside the attribute;
    // parsing turns it back into the original characters.
    browser.safeDocument()->setUntrustedHtml(
        QStringLiteral("<p><span title=\"%1\">hover me</span></p>").arg(title.toHtmlEscaped()));
    browser.resize(400, 200);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    QTextCursor cursor(browser.document());
    // Position 3 lies inside "hover me", so the point computed from it is over the span that
    // carries the title.
    cursor.setPosition(3);
    const QPoint at = browser.cursorRect(cursor).center();
    // The event is made by hand and sent straight to the viewport, so the test does not depend on
    // a real pointer or on the hover delay.
    QHelpEvent hover(QEvent::ToolTip, at, browser.viewport()->mapToGlobal(at));
    QApplication::sendEvent(browser.viewport(), &hover);
    QTRY_VERIFY(QToolTip::isVisible());
    // Shown as the characters it holds, whatever they look like.
    QCOMPARE(QToolTip::text(), title);
    // Gives the tooltip time to paint, so that an image loaded only then would still be counted.
    QTest::qWait(50);
    QCOMPARE(watch.events(), 0);
    QToolTip::hideText();
}

// Tries the two calls by which a text browser would load a page, setSource and loadResource, on a
// local file. The text set before must remain, and no linkActivated may be sent, as nobody
// clicked.
void SafeTextDocumentTest::browserNeverNavigates()
{
    kit::SafeTextBrowser browser;
    browser.safeDocument()->setUntrustedHtml(QStringLiteral("<a href=\"file:///etc/passwd\">x</a>"));
    QSignalSpy activated(&browser, &kit::SafeTextBrowser::linkActivated);
    browser.setSource(QUrl(QStringLiteral("file:///etc/passwd")));
    QVERIFY(browser.toPlainText().startsWith(u'x'));
    QVERIFY(!browser.openLinks());
    QVERIFY(
        browser.loadResource(QTextDocument::HtmlResource, QUrl("file:///etc/passwd")).toString().isEmpty());
    QCOMPARE(activated.size(), 0);
}

void SafeTextDocumentTest::dimensionBombsLeaveTheTextShown_data()
{
    // Three kinds of bomb: a picture whose own header claims a huge size, a tiny picture stretched
    // by attributes or styles, and a huge table cell. 2147483647 is the largest signed 32-bit
    // value, so adding even a margin to it in an int would overflow.
    QTest::addColumn<QString>("bomb");       // %1: a 1 x 1 PNG as a data: URL
    QTest::addColumn<bool>("onFirstScreen"); // both sentences show without scrolling

    QTest::newRow("a PNG declaring 20000 x 20000")
        << QStringLiteral("<img src=\"data:image/png;base64,")
               + QString::fromLatin1(pngClaiming({20000, 20000}).toBase64()) + QStringLiteral("\">")
        << true;
    QTest::newRow("attributes 100000") << "<img src=\"%1\" width=\"100000\" height=\"100000\">" << true;
    QTest::newRow("attributes 2147483647")
        << "<img src=\"%1\" width=\"2147483647\" height=\"2147483647\">" << true;
    QTest::newRow("attributes in px")
        << "<img src=\"%1\" width=\"2147483647px\" height=\"2147483647px\">" << true;
    QTest::newRow("attributes in percent") << "<img src=\"%1\" width=\"100000%\" height=\"100000%\">" << true;
    QTest::newRow("style 100000px") << "<img src=\"%1\" style=\"width:100000px;height:100000px\">" << true;
    QTest::newRow("style 2147483647px")
        << "<img src=\"%1\" style=\"width:2147483647px;height:2147483647px\">" << true;
    QTest::newRow("style with exponents") << "<img src=\"%1\" style=\"width:1e9px;height:1e9px\">" << true;
    QTest::newRow("style in percent") << "<img src=\"%1\" style=\"width:100000%;height:100000%\">" << true;
    QTest::newRow("style element")
        << "<style>img { width: 2147483647px; height: 2147483647px }</style><img src=\"%1\">" << true;
    QTest::newRow("style element in pt") << "<style>img { width: 2147483647pt; height: 2147483647pt }</style>"
                                            "<img src=\"%1\">"
                                         << true;
    // The cell may keep a tall height of its own, so the closing sentence need not be on the first
    // screen; it still has to be reachable by scrolling.
    QTest::newRow("a table cell") << "<table><tr><td width=\"2147483647\" height=\"2147483647\" "
                                     "style=\"height:2147483647px\"><img src=\"%1\"></td></tr></table>"
                                  << false;
    QTest::newRow("one of each") << "<img src=\"%1\" width=\"2147483647\"><img src=\"%1\" "
                                    "style=\"height:2147483647px\"><img src=\"%1\" width=\"100000\">"
                                 << true;
}

// Shows the bomb between two sentences, then checks that the document stays bounded, that both
// sentences are laid out and reachable, and that memory did not grow by the size of the claimed
// picture. The checks come after the first paint, since images are not drawn before it.
void SafeTextDocumentTest::dimensionBombsLeaveTheTextShown()
{
    QFETCH(QString, bomb);
    QFETCH(bool, onFirstScreen);
    const QString pixel = QStringLiteral("data:image/png;base64,")
                          + QString::fromLatin1(pngBytes({1, 1}).toBase64());
    // Replaces each %1, so a row with three pictures gets the pixel three times, and the row that
    // brings its own PNG is left unchanged.
    const QString html = QStringLiteral("<p>Dimension bombs.</p>") + bomb.replace(QStringLiteral("%1"), pixel)
                         + QStringLiteral("<p>End of the message.</p>");
    // Taken before the browser exists, so that its layout and images fall within the difference
    // measured at the end.
    const qint64 residentBefore = residentBytes();
    QElapsedTimer timer;
    timer.start();

    kit::SafeTextBrowser browser;
    browser.resize(800, 600);
    browser.safeDocument()->setUntrustedHtml(html);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    (void)browser.viewport()->grab(); // painting is when the images are drawn

    QTextDocument *document = browser.document();
    const QSizeF size = document->documentLayout()->documentSize();
    QVERIFY2(size.width() <= 2200 && size.height() <= 12000,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    // Both sentences are laid out inside the document, and can be scrolled to; mere pictures
    // do not push them off the first screen.
    for (const QString &words : {QStringLiteral("Dimension bombs."), QStringLiteral("End of the message.")}) {
        // A null cursor means that the sentence is missing from the text itself, before its
        // position is looked at.
        const QTextCursor found = document->find(words);
        QVERIFY2(!found.isNull(), qPrintable(words));
        const QRectF box = document->documentLayout()->blockBoundingRect(found.block());
        QVERIFY2(box.height() > 0 && box.bottom() <= size.height(), qPrintable(words));
        if (onFirstScreen)
            QVERIFY2(box.bottom() <= browser.viewport()->height() && box.left() < browser.viewport()->width(),
                     qPrintable(QStringLiteral("%1 at %2, %3").arg(words).arg(box.left()).arg(box.bottom())));
        // Moving the cursor to the sentence and scrolling to it shows that a reader can get there;
        // cursorRect is in viewport coordinates, so it can be compared with the viewport's
        // rectangle.
        browser.setTextCursor(found);
        browser.ensureCursorVisible();
        QVERIFY(browser.viewport()->rect().intersects(browser.cursorRect()));
    }
    (void)browser.viewport()->grab();
    // The bounded size above and the memory below are the checks; the time is only a hang's
    // guard, which a loaded machine's slow layout and paint stay well within.
    QVERIFY2(timer.elapsed() < hang_guard::kLimitMs, qPrintable(QString::number(timer.elapsed())));
    // Decoding 20000 x 20000 at 4 bytes a pixel would take 1.6 GB, far over these 200 MiB. The
    // check is left out when there was no first measurement.
    if (residentBefore > 0)
        QVERIFY(residentBytes() - residentBefore < 200LL * 1024 * 1024);
}

// What mail layouts do with pictures stays as written: a spacer stretched to a row's width, a
// logo drawn at twice its size, a picture smaller than it is.
void SafeTextDocumentTest::ordinaryPicturesKeepTheirSizes()
{
    // Embeds the pictures as data: URLs, so no server or consent is needed.
    const auto data = [](QSize size) {
        return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes(size).toBase64());
    };
    kit::SafeTextDocument document;
    document.setUntrustedHtml(QStringLiteral("<img src=\"%1\" width=\"200\" height=\"1\">"
                                             "<img src=\"%2\" width=\"600\" height=\"450\">"
                                             "<img src=\"%3\" width=\"150\">")
                                  .arg(data({1, 1}), data({40, 30}), data({300, 200})));
    QList<QSizeF> sizes;
    // Reads the sizes from the formats in the document rather than from a layout, so it checks
    // what the cleaning kept of the markup.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextImageFormat format = it.fragment().charFormat().toImageFormat(); format.isValid())
                sizes.append(
                    {format.width(), format.hasProperty(QTextFormat::ImageHeight) ? format.height() : -1});
    // -1 marks a height that was never set. The third picture must keep it unset, so that the
    // height can follow from the width of 150.
    QCOMPARE(sizes, (QList<QSizeF>{{200, 1}, {600, 450}, {150, -1}}));
}

// The colours the document's links wear, in order.
static QList<QColor> linkColours(const QTextDocument &document)
{
    QList<QColor> colours;
    // Walking the blocks from the first to the last also enters table cells, so a link in a cell
    // is listed in its place in the text.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                colours << it.fragment().charFormat().foreground().color();
    return colours;
}

// Links the mail leaves uncoloured wear the colour given, before and after the content is set,
// and a change reaches the content shown; a link the mail coloured keeps its own colour.
void SafeTextDocumentTest::linksTakeTheColourGivenAndFollowAChange()
{
    const QColor first(0x25, 0x64, 0xCB);
    const QColor second(0x87, 0xB4, 0xF5);
    // The same colour as #118822 in the markup below, so the second link is recognised by it.
    const QColor own(0x11, 0x88, 0x22);
    SafeTextDocument document;
    document.setLinkColour(first);
    document.setUntrustedHtml(
        QStringLiteral("<p><a href=\"https://a.example/\">plain</a> and "
                       "<a href=\"https://b.example/\" style=\"color:#118822\">own</a>, "
                       "<table><tr><td><a href=\"https://c.example/\">in a cell</a></td></tr>"
                       "</table></p>"));
    // The second link keeps the mail's colour; the third shows that links inside a table cell are
    // reached too.
    QCOMPARE(linkColours(document), (QList<QColor>{first, own, first}));
    // No content is set again here: the change has to recolour the links already in the document,
    // and still tell the mail's own colour from the one given earlier.
    document.setLinkColour(second);
    QCOMPARE(linkColours(document), (QList<QColor>{second, own, second}));
    // Content set after the change wears the new colour from the start.
    document.setUntrustedHtml(QStringLiteral("<a href=\"https://a.example/\">again</a>"));
    QCOMPARE(linkColours(document), QList<QColor>{second});
}

RZ_TEST_CLASS(SafeTextDocumentTest)
#include "safe_text_document_test.moc"
