// The body view with hostile mail: one small fixture per row, shown for real. For each, the
// program neither crashes nor hangs, a canary folder is never opened, the local server sees
// no request before consent, and after "Show images" only the message's http(s) images are
// fetched. Then the canvas toggle, the trust menu and the link handler.
#include "core/widgets/notice_host.h"
#include "features/account/data/account_repository.h"
#include "features/messages/domain/message_links.h"
#include "features/messages/presentation/reading/message_body_view.h"
#include "kit/safe_html/safe_text_browser.h"
#include "kit/service_registry.h"
#include "l10n/l10n.h"
#include "support/api_client_for.h"
#include "support/folder_access_watch.h"
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/notices_seen.h"
#include "support/test_group.h"

#include <QAction>
#include <QBuffer>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

namespace {

// A real 2 x 2 picture rather than dummy bytes, so that a view which did read it could decode and
// show it.
QByteArray pngBytes()
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage writes only to an open device; the bytes land directly in the array behind the
    // buffer.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The sender has a display name and capitals on purpose: trustSender expects the bare address in
// lower case. The plain text body is left unset.
MessageDetail htmlMessage(const QString &html)
{
    MessageDetail message;
    message.id = QStringLiteral("m1");
    message.subject = kit::OutsideText(QStringLiteral("Hostile"));
    message.fromAddress = kit::OutsideText(QStringLiteral("News <News@Sender.Example>"));
    message.bodyType = QStringLiteral("HTML");
    message.bodyHtml = html;
    return message;
}

// Sets only background and text roles, dark below and white above, which is enough for the view to
// take the theme for a dark one.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x12, 0x14, 0x18));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(0x12, 0x14, 0x18));
    palette.setColor(QPalette::Text, Qt::white);
    return palette;
}

// A window whose views read the English catalogue.
class EnglishWindow : public QWidget {
public:
    EnglishWindow()
    {
        // The catalogue object belongs to the window and is given its language list directly, so
        // the machine's locale plays no part.
        new L10n([] { return QStringList{QStringLiteral("en")}; }, this);
    }
};

// Searches all descendants by object name and gives null when there is none. formChoice relies on
// that null to tell an empty message from one with a browser.
template<class T>
T *child(QWidget &view, const char *name)
{
    return view.findChild<T *>(QString::fromLatin1(name));
}

} // namespace

// All tests share one local server, so those that look at its request log clear it first. Each
// builds its own view, and what a test registers globally is dropped in cleanup.
class MessageBodyViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void hostileMail_data();
    void hostileMail();
    void formChoice_data();
    void formChoice();
    void lightCanvasInTheDarkTheme();
    void trustSender_data();
    void trustSender();
    void links_data();
    void links();

private:
    std::unique_ptr<LocalSuiteFixture> suite_;
};

// Runs once before the first test, since the rows need the server's address.
void MessageBodyViewTest::initTestCase()
{
    suite_ = std::make_unique<LocalSuiteFixture>();
}

// Runs after every row. The registry is global to the process, so a repository registered by
// trustSender would otherwise still be there for the next row.
void MessageBodyViewTest::cleanup()
{
    kit::ServiceRegistry::instance().reset();
}

// An empty fetchedAfterConsent states two things: nothing may be fetched, and the "Show images"
// button must stay hidden. An empty seenNearTop skips the layout check.
void MessageBodyViewTest::hostileMail_data()
{
    QTest::addColumn<QString>("html"); // %O: the local server, %D: the canary folder
    QTest::addColumn<QStringList>("fetchedAfterConsent");
    QTest::addColumn<QString>("seenNearTop"); // a text laid out near the top, not pushed far away

    // Reading this device never reaches an end, so a view that opened it would hang instead of
    // failing a comparison.
    QTest::newRow("image of /dev/zero")
        << "<p>a</p><img src=\"/dev/zero\"><img src=\"file:///dev/zero\">" << QStringList{} << QString();
    // Three spellings of the same file. The bare name works only because hostileMail makes the
    // canary folder the current directory.
    QTest::newRow("file and bare-path images")
        << "<img src=\"file://%D/canary.png\"><img src=\"%D/canary.png\"><img src=\"canary.png\">"
        << QStringList{} << QString();
    QTest::newRow("link stylesheet, local and server")
        << "<link rel=stylesheet href=\"%D/canary.css\"><link rel=stylesheet href=\"%O/sheet.css\"><p>x</p>"
        << QStringList{} << QString();
    QTest::newRow("import, local and server")
        << "<style>@import url(\"%D/canary.css\"); @import \"%O/import.css\"; p{color:red}</style><p>x</p>"
        << QStringList{} << QString();
    QTest::newRow("meta refresh") << "<meta http-equiv=refresh content=\"0;url=%O/refresh\"><p>x</p>"
                                  << QStringList{} << QString();
    QTest::newRow("script")
        << "<script src=\"%O/x.js\"></script><script>document.write('<img src=%O/w.png>')</script>"
        << QStringList{} << QString();
    QTest::newRow("iframe")
        << "<iframe src=\"%O/frame\"></iframe><iframe src=\"file://%D/canary.png\"></iframe>" << QStringList{}
        << QString();
    QTest::newRow("object and embed")
        << "<object data=\"%O/obj\"></object><embed src=\"%D/canary.png\">" << QStringList{} << QString();
    QTest::newRow("javascript link") << "<a href=\"javascript:fetch('%O/js')\">click</a>" << QStringList{}
                                     << QString();
    // Remote backgrounds, here as attributes and in the next row as CSS, are not offered for
    // consent: the expected list is empty although they point at the server.
    QTest::newRow("background attribute") << "<body background=\"%O/body.png\"><table "
                                             "background=\"%D/canary.png\"><tr><td background=\"%O/td.png\">x"
                                          << QStringList{} << QString();
    QTest::newRow("css url") << "<p style=\"background-image: url(%O/css.png)\">x</p>"
                                "<div style=\"background: url('%D/canary.png')\">y</div>"
                             << QStringList{} << QString();
    // 20,971,520 characters of base64, about 15 MB once decoded, in a single attribute.
    QTest::newRow("20 MB data image")
        << "<img src=\"data:image/png;base64," + QString(20 * 1024 * 1024, u'A') + "\"><p>after</p>"
        << QStringList{} << QString();
    QString nested;
    // 2000 levels of three tags each, 6000 elements left open, to strain any code that recurses
    // once per level.
    for (int i = 0; i < 2000; ++i)
        nested += QLatin1String("<table><tr><td>");
    QTest::newRow("deeply nested tables") << nested + "deep" << QStringList{} << QString();
    // Two of the five addresses count as images: the source already moved into the blocked
    // attribute and the ordinary src. The CSS background, the stylesheet and the local file stay
    // unfetched even after consent. The expected paths must be in sorted order.
    QTest::newRow("remote images of the message")
        << "<img data-velbomail-blocked-src=\"%O/img/1.png\"><img src=\"%O/img/2.png\" width=2>"
           "<p style=\"background: url(%O/img/css.png)\">x</p><link rel=stylesheet href=\"%O/img/l.css\">"
           "<img src=\"%D/canary.png\">"
        << QStringList{"/img/1.png", "/img/2.png"} << QString();
    // There is nowhere to break this word between spaces, so it tests the cap on the document's
    // width as well as the place of the paragraph before it.
    QTest::newRow("one word of 200,000 characters")
        << "<p>before</p><p>" + QString(200 * 1000, u'w') + "</p>" << QStringList{} << "before";
    const QString dataPng = QString::fromLatin1(pngBytes().toBase64());
    // The picture is really 2 x 2; only the markup claims the size, once by attributes and once by
    // style. Taken at face value, either would push "after" far beyond the 5000 px limit.
    QTest::newRow("images claiming 100000 px") << "<img src=\"data:image/png;base64," + dataPng
                                                      + "\" width=100000 height=100000>"
                                                        "<img src=\"data:image/png;base64,"
                                                      + dataPng
                                                      + "\" style=\"width: 200000px; height: 150000px\">"
                                                        "<p>after</p>"
                                               << QStringList{} << "after";
    // Covers the standard and the prefixed form, inline and in a style block, with a local file as
    // one of the candidates.
    QTest::newRow("css image-set, local and server")
        << "<p style=\"background-image: image-set('%O/set.png' 1x, '%D/canary.png' 2x)\">x</p>"
           "<style>p{background:-webkit-image-set(url(%O/set2.png) 1x)}</style>"
        << QStringList{} << "x";
}

// Order matters: canary files, then the watch, then a clean request log, and only then the view.
// Nothing may be read or fetched up to the click, and after it only the listed images may be.
void MessageBodyViewTest::hostileMail()
{
    QFETCH(QString, html);
    QFETCH(QStringList, fetchedAfterConsent);
    QFETCH(QString, seenNearTop);
    QTemporaryDir folder;
    for (const char *name : {"canary.png", "canary.css"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(name).endsWith(".png") ? pngBytes() : QByteArray("p { color: red }"));
    }
    // Kept so that the directory can be put back at the end; it must not stay inside the temporary
    // folder that is about to be deleted.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    // Started after the canary files are written, so that the test's own writes are not counted.
    FolderAccessWatch watch(folder.path());
    // Without a working watch the count would stay at 0 whatever the view did, and the check would
    // prove nothing.
    if (!watch.works())
        QSKIP("inotify is not available");
    suite_->clearRequests();

    const QString origin = suite_->origin().toString();
    // Filled in here because each row has a canary folder of its own.
    html.replace(QLatin1String("%O"), origin).replace(QLatin1String("%D"), folder.path());
    MessageBodyView view(htmlMessage(html));
    view.resize(800, 600);
    view.show();
    // Grabbing forces the layout and a full paint at once, without waiting for the window system.
    QVERIFY(!view.grab(QRect(0, 0, 800, 600)).isNull());
    // What the events the first paint left behind do, then a second paint: a file read shows
    // in the watch at once (the kernel queues it as it happens), and the document starts every
    // fetch of its own, the only way to the network, as its layout asks for the resource.
    QCoreApplication::processEvents();
    QVERIFY(!view.grab(QRect(0, 0, 800, 600)).isNull());
    QCOMPARE(watch.events(), 0);
    // Two separate witnesses: the document's list of what it asked for, and the server's log of
    // what arrived.
    QVERIFY(view.browser()->safeDocument()->requestedUrls().isEmpty());
    QVERIFY(suite_->requests().isEmpty());
    if (!seenNearTop.isEmpty()) {
        QTextDocument *document = view.browser()->document();
        const qsizetype at = document->toPlainText().indexOf(seenNearTop);
        QVERIFY(at >= 0);
        QTextCursor cursor(document);
        cursor.setPosition(int(at));
        // The rectangle is relative to the viewport, and the view has not been scrolled, so its
        // top is the distance from the start of the message.
        const int top = view.browser()->cursorRect(cursor).top();
        QVERIFY2(top < 5000, qPrintable(QString::number(top)));
        QVERIFY(document->idealWidth() <= 2100);
    }

    auto *show = child<QPushButton>(view, "showImagesButton");
    // isVisibleTo asks whether the button would show whenever the view does, so the answer does
    // not depend on the state of the window.
    QCOMPARE(show->isVisibleTo(&view), !fetchedAfterConsent.isEmpty());
    if (show->isVisibleTo(&view)) {
        // Set up before the click, so that a signal sent straight away is not missed.
        QSignalSpy settled(view.browser()->safeDocument(), &kit::SafeTextDocument::remoteImagesSettled);
        show->click();
        // The click alone may not start the fetches: they begin when the layout asks for the
        // images, and this paint makes it do so.
        QVERIFY(!view.grab(QRect(0, 0, 800, 600)).isNull());
        QVERIFY(settled.wait(hang_guard::kLimitMs));
        QVERIFY(!show->isVisibleTo(&view));
    }
    // Also runs for the rows without a button, giving them one more chance to show an unwanted
    // read or fetch.
    QVERIFY(!view.grab(QRect(0, 0, 800, 600)).isNull());
    // Every fetch started by now is in the document's own list; the server's log holds them
    // all once it has as many requests, each answered.
    const qsizetype started = view.browser()->safeDocument()->requestedUrls().size();
    QTRY_VERIFY(suite_->requests().size() >= started
                && std::ranges::all_of(suite_->requests(),
                                       [](const localsuite::LoggedRequest &r) { return r.status != 0; }));
    QStringList fetched;
    for (const localsuite::LoggedRequest &request : suite_->requests())
        fetched << request.path;
    // Requests may arrive in any order. The comparison is exact, so an extra or repeated fetch
    // fails as well as a missing one.
    fetched.sort();
    QCOMPARE(fetched, fetchedAfterConsent);
    // Consent covers remote images only; the local files must still be untouched.
    QCOMPARE(watch.events(), 0);
    QDir::setCurrent(previous);
}

void MessageBodyViewTest::formChoice_data()
{
    QTest::addColumn<QString>("bodyType");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // the browser's plain text, or the empty line's text

    // Both bodies are present, and the HTML one wins. The type is accepted in this longer spelling
    // and mixed case too.
    QTest::newRow("html") << "text/HTML"
                          << "<p>Hello <b>you</b></p>"
                          << "plain"
                          << "Hello you";
    // An HTML body of nothing but white space counts as missing, even though the type says HTML.
    QTest::newRow("blank html falls back to text") << "HTML"
                                                   << "  \n "
                                                   << "plain words"
                                                   << "plain words";
    // The angle brackets must come through literally, which shows that the text is not parsed as
    // markup.
    QTest::newRow("plain text keeps markup as text") << "TEXT"
                                                     << ""
                                                     << "<b>1 < 2</b>"
                                                     << "<b>1 < 2</b>";
    QTest::newRow("nothing") << "TEXT"
                             << ""
                             << "   "
                             << "(Message has no content)";
}

void MessageBodyViewTest::formChoice()
{
    QFETCH(QString, bodyType);
    QFETCH(QString, html);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    MessageDetail message = htmlMessage(html);
    message.bodyType = bodyType;
    message.bodyText = text;
    EnglishWindow window;
    MessageBodyView view(message, &window);
    // A message without content gets a label and no browser at all, so this branch must return
    // before the browser is used below.
    if (auto *empty = child<QLabel>(view, "readingNoContent")) {
        QCOMPARE(empty->text(), shown);
        QVERIFY(!view.browser());
        return;
    }
    // Trimmed because only the words matter here, not blank space the document may add around
    // them.
    QCOMPARE(view.browser()->toPlainText().trimmed(), shown);
}

void MessageBodyViewTest::lightCanvasInTheDarkTheme()
{
    EnglishWindow window;
    // No palette is set for this view, so the case counts on the test application's default being
    // light.
    MessageBodyView light(htmlMessage(QStringLiteral("<p>x</p>")), &window);
    QVERIFY(!child<QPushButton>(light, "bodyThemeToggle")->isVisibleTo(&light));
    QVERIFY(!light.onLightCanvas());

    MessageBodyView dark(htmlMessage(QStringLiteral("<p>x</p>")), &window);
    // Set after construction, so the view must follow a palette change and not just look at the
    // theme once.
    dark.setPalette(darkPalette());
    auto *toggle = child<QPushButton>(dark, "bodyThemeToggle");
    QVERIFY(toggle->isVisibleTo(&dark));
    QVERIFY(dark.onLightCanvas());
    QCOMPARE(toggle->text(), QStringLiteral("Dark body"));
    // Samples the middle of the frame, 4 px from its top. The only text is a short "x" at the
    // left, so the pixel is background.
    const auto canvasColor = [&dark] {
        const QImage shot = dark.findChild<QFrame *>(QStringLiteral("bodyLightCanvas"))->grab().toImage();
        return shot.pixelColor(shot.width() / 2, 4);
    };
    QCOMPARE(canvasColor(), QColor(Qt::white));
    toggle->click();
    QVERIFY(!dark.onLightCanvas());
    // Only checks that the canvas is no longer white; the exact dark colour is left open.
    QVERIFY(canvasColor() != QColor(Qt::white));
    QCOMPARE(toggle->text(), QStringLiteral("Light body"));
}

void MessageBodyViewTest::trustSender_data()
{
    QTest::addColumn<bool>("wholeDomain");
    // 0 means no fault: the server answers normally.
    QTest::addColumn<int>("failWith");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("notice");

    QTest::newRow("the address, lower-cased")
        << false << 0 << "{\"kind\":\"ADDRESS\",\"value\":\"news@sender.example\"}"
        << "Images always shown for this sender.";
    QTest::newRow("the whole domain") << true << 0 << "{\"kind\":\"DOMAIN\",\"value\":\"sender.example\"}"
                                      << "Images always shown for this sender.";
    // A failed save changes the notice only. The images are shown all the same, which the test
    // checks for every row.
    QTest::newRow("a failed save says so")
        << false << 500 << "{\"kind\":\"ADDRESS\",\"value\":\"news@sender.example\"}"
        << "Could not remember this sender. Images are shown for this message only.";
}

void MessageBodyViewTest::trustSender()
{
    QFETCH(bool, wholeDomain);
    QFETCH(int, failWith);
    QFETCH(QString, body);
    QFETCH(QString, notice);
    suite_->reset();
    // The view receives no repository as an argument, so this one has to be registered before the
    // menu entry is triggered.
    kit::ServiceRegistry::instance().registerSingleton<AccountRepository>(
        std::make_shared<AccountRepository>(apiClientFor(*suite_)));
    if (failWith) {
        localsuite::FaultRule fault;
        // Limited to this method and path, so that the image request is not made to fail as well.
        fault.method = QStringLiteral("POST");
        fault.path = QStringLiteral("/api/v1/trusted-senders");
        fault.status = failWith;
        suite_->addFault(fault);
    }
    EnglishWindow window;
    // The message needs a blocked remote image, otherwise there would be nothing to give consent
    // for.
    auto *view = new MessageBodyView(htmlMessage(
                                         QStringLiteral("<img data-velbomail-blocked-src=\"%1/t.png\">")
                                             .arg(suite_->origin().toString())),
                                     &window);
    window.resize(600, 400);
    window.show();
    // From here on the log holds only what triggering the entry causes.
    suite_->clearRequests();
    auto *menu = child<QToolButton>(*view, "trustSenderMenu")->menu();
    auto *entry = menu->findChild<QAction *>(wholeDomain ? QStringLiteral("trustSenderDomain")
                                                         : QStringLiteral("trustSenderAddress"));
    QVERIFY(entry);
    // The label names the cleaned address or its domain, not the raw sender with its display name
    // and capitals.
    QCOMPARE(entry->text(), wholeDomain ? QStringLiteral("Always show for all of sender.example")
                                        : QStringLiteral("Always show for news@sender.example"));
    NoticeHost *host = NoticeHost::ofWindow(view);
    // Listens before the trigger, so a notice shown at once still counts.
    QSignalSpy shown(host, &NoticeHost::noticeShown);
    entry->trigger();
    QVERIFY(shown.wait(hang_guard::kLimitMs));
    QCOMPARE(shown.last().first().toString(), notice);
    QVERIFY(view->showsImages());
    const auto posts = suite_->requests();
    // The image itself may be in the log too, before or after the save, so the request is looked
    // up by method and path and not by position.
    const auto post = std::find_if(posts.begin(), posts.end(), [](const localsuite::LoggedRequest &r) {
        return r.method == u"POST" && r.path == u"/api/v1/trusted-senders";
    });
    QVERIFY(post != posts.end());
    // Compared as parsed JSON, so key order and spacing do not matter.
    QCOMPARE(QJsonDocument::fromJson(post->body), QJsonDocument::fromJson(body.toUtf8()));
}

void MessageBodyViewTest::links_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("launched");
    // Has an effect only in rows where the launcher is called; elsewhere the value is a filler.
    QTest::addColumn<bool>("launcherAnswer");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("date");

    // The app's own scheme never reaches the launcher: it ends in the dateChosen signal and shows
    // no notice.
    QTest::newRow("date link") << "rezadazed-date://d?t=1800000000000&h=1&x=12+mars" << false << true << ""
                               << true;
    QTest::newRow("https opened") << "https://example.com/a" << true << true << "" << false;
    // A link that is allowed but fails to open has its own notice, different from that of a
    // refused scheme.
    QTest::newRow("launcher refuses")
        << "mailto:a@b.example" << true << false << "Could not open this link." << false;
    QTest::newRow("javascript refused")
        << "javascript:alert(1)" << false << true << "This link cannot be opened." << false;
    QTest::newRow("file refused") << "file:///etc/passwd" << false << true << "This link cannot be opened."
                                  << false;
    // An accepted scheme is not enough: this address has an empty host and is refused before the
    // launcher is asked.
    QTest::newRow("https without host")
        << "https:///x" << false << true << "This link cannot be opened." << false;
}

void MessageBodyViewTest::links()
{
    QFETCH(QString, url);
    QFETCH(bool, launched);
    QFETCH(bool, launcherAnswer);
    QFETCH(QString, notice);
    QFETCH(bool, date);
    QList<QUrl> calls;
    // The launcher is a global function object. It is replaced during the test so that no link
    // reaches the desktop, and put back afterwards.
    const LienLauncher previous = lancerLien;
    // A coroutine lambda reads its captures from the stored lambda itself, so it must stay in
    // place until the coroutine has ended. waitFor guarantees that before the old launcher is
    // restored.
    lancerLien = [&calls, launcherAnswer](QUrl link) -> QCoro::Task<bool> {
        calls.append(link);
        co_return launcherAnswer;
    };
    EnglishWindow window;
    auto *view = new MessageBodyView(htmlMessage(QStringLiteral("<p>x</p>")), &window);
    window.show();
    QSignalSpy dates(view, &MessageBodyView::dateChosen);
    NoticesSeen seen;
    QCoro::waitFor(view->activateLink(QUrl(url)));
    lancerLien = previous;
    QCOMPARE(calls.size(), launched ? 1 : 0);
    QCOMPARE(dates.size(), date ? 1 : 0);
    // An empty expected text stands for no notice at all.
    QCOMPARE(seen.last(), notice);
}

RZ_TEST_CLASS(MessageBodyViewTest)
#include "message_body_view_test.moc"
