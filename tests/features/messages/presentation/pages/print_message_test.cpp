// The printable page: whole pages compared with golden files, the inert body of a hostile
// mail, and the file handed to the browser (policy first, private folder, never reused).
#include "features/messages/presentation/print/print_message.h"

#include "kit/launcher/fake_launcher.h"
#include "support/test_group.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QtTest>

namespace {

// A file that cannot be opened comes back as a sentence naming it, not as an empty string, so the
// comparison in pagesMatchTheirGoldenFiles() fails with the missing name in its output.
QString golden(const QString &name)
{
    QFile file(QStringLiteral(RZ_GOLDEN_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("missing golden file ") + name;
    return QString::fromUtf8(file.readAll());
}

// The base message of the tests here, which copy it and change single fields. Its subject and
// sender carry angle brackets, an ampersand, double quotes and an apostrophe, so a page that
// forgets to escape one of them differs from its golden file.
MessageDetail printedMessage()
{
    MessageDetail m;
    m.id = QStringLiteral("m1");
    m.subject = kit::OutsideText(QStringLiteral("Budget <2025> & \"plan\" d'été"));
    m.fromAddress = kit::OutsideText(QStringLiteral("anne<x>@example.test"));
    // Built in the machine's own zone, so its local reading is 09:05 wherever the test runs. A
    // fixed UTC instant would read differently from one machine to the next and could not match a
    // stored page.
    m.receivedAt = QDateTime(QDate(2025, 3, 5), QTime(9, 5, 0, 7), QTimeZone::systemTimeZone());
    m.bodyHtml = QStringLiteral("<p>Bonjour <b>Anne</b></p>");
    return m;
}

// A body that tries every way to run, load or navigate.
const QString kHostile = QStringLiteral(
    "<html><head><meta http-equiv=\"refresh\" content=\"0;url=https://evil.example/\">"
    "<base href=\"https://evil.example/\"><link rel=\"stylesheet\" href=\"https://evil.example/a.css\">"
    "<script>alert(1)</script><style>p { color: red; background: url(https://evil.example/t.png); }</style>"
    "</head><body onload=\"steal()\"><p onclick=\"steal()\">Salut</p>"
    "<iframe src=\"https://evil.example/\"></iframe><object data=\"x.swf\"></object><embed src=\"x.swf\">"
    "<form action=\"https://evil.example/\"><input name=\"p\"></form>"
    "<a href=\"javascript:steal()\">lien</a> <a href=\" JaVa&#x09;script:steal()\">autre</a>"
    "<img src=\"x\" onerror=\"steal()\" alt=\"img\"><svg onload=\"steal()\"></svg>"
    "<meta http-equiv=\"refresh\" content=\"0\"></body></html>");

} // namespace

class PrintMessageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function, also after a failed one, so the fake launcher
    // set by pageIsWrittenPrivatelyWithItsPolicy() does not stay current for the tests that
    // follow.
    void cleanup() { kit::Launcher::setCurrent(nullptr); }

    // The pages are built here and travel in the table as finished HTML, which lets one comparison
    // serve message and draft pages alike.
    void pagesMatchTheirGoldenFiles_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("goldenName");
        QTest::newRow("escaped subject and sender")
            << buildPrintableHtml(printedMessage()) << "escaped_subject.html";
        MessageDetail blank = printedMessage();
        blank.subject = kit::OutsideText(QString());
        blank.receivedAt = std::nullopt;
        // Not empty but white space throughout: the row fails if the page tests the HTML body for
        // emptiness alone, because it would then print a blank body instead of bodyText. The text
        // holds a false tag and leading spaces, so escaping and layout are compared too.
        blank.bodyHtml = QStringLiteral(" \n\t ");
        blank.bodyText = QStringLiteral("Ligne 1 <pas une balise>\n  Ligne 2 & fin");
        QTest::newRow("white-space body falls back to text")
            << buildPrintableHtml(blank) << "text_fallback.html";
        MessageDetail hostile = printedMessage();
        hostile.subject = kit::OutsideText(QStringLiteral("<script>alert(1)</script>"));
        hostile.bodyHtml = kHostile;
        QTest::newRow("hostile body made inert") << buildPrintableHtml(hostile) << "hostile_body.html";
        QTest::newRow("draft") << buildPrintableDraftHtml(QStringLiteral("<p>Brouillon <i>en cours</i></p>"),
                                                          QStringLiteral("   "))
                               << "draft.html";
    }
    void pagesMatchTheirGoldenFiles()
    {
        QFETCH(QString, page);
        QFETCH(QString, goldenName);
        // With the variable set, the page is written first and then compared with itself, so the
        // run passes whatever the page holds. Read the rewritten files before keeping them. The
        // block also matters: leaving it closes the file, which flushes it before golden() reads
        // it back.
        if (qEnvironmentVariableIsSet("RZ_WRITE_GOLDEN")) {
            QFile out(QStringLiteral(RZ_GOLDEN_DIR "/") + goldenName);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(page.toUtf8());
        }
        QCOMPARE(page, golden(goldenName));
    }

    // Whatever the golden files say, nothing active may survive.
    void hostileBodyKeepsNothingActive()
    {
        MessageDetail hostile = printedMessage();
        hostile.bodyHtml = kHostile;
        // Lower-casing makes the search blind to case, as kHostile spells one scheme JaVa. New
        // entries of the list must therefore be written in lower case, or they would match nothing
        // and pass.
        const QString page = buildPrintableHtml(hostile).toLower();
        for (const char *banned :
             {"<script", "<iframe", "<object", "<embed", "<form", "<base", "<link", "<meta http", "<svg",
              "<input", "onload", "onclick", "onerror", "javascript:", "evil.example", "url("})
            QVERIFY2(!page.contains(QLatin1String(banned)), banned);
        // An empty page would satisfy the whole banned list, so the words of the mail must still
        // be there. The anchor tags around "lien" stay as well, though its javascript: address is
        // on the list above.
        QVERIFY(page.contains(QLatin1String("salut")));
        QVERIFY(page.contains(QLatin1String(">lien</a>")));
    }

    // The browser follows a link of the page as it is: only what a written mail may link to
    // stays a link; the words of any other link stay as text.
    void printableLinks_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("link");
        QTest::newRow("https") << "https://example.test/a?b=1" << true;
        QTest::newRow("http") << "http://example.test/" << true;
        QTest::newRow("mailto") << "mailto:anne@example.test" << true;
        QTest::newRow("tel") << "tel:+33123456789" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        // Neither this row nor the next has a scheme. The page is opened from a local file, so a
        // browser would resolve such an address against the disk.
        QTest::newRow("bare local path") << "/home/anne/.ssh/id_rsa" << false;
        QTest::newRow("relative path") << "../secret.txt" << false;
        QTest::newRow("qrc") << "qrc:/icons/x.png" << false;
        QTest::newRow("data html") << "data:text/html,<script>alert(1)</script>" << false;
        QTest::newRow("ftp") << "ftp://example.test/f" << false;
    }
    void printableLinks()
    {
        QFETCH(QString, href);
        QFETCH(bool, link);
        MessageDetail message = printedMessage();
        // Escaping keeps the markup of the "data html" row inside the attribute. Unescaped, its
        // angle brackets would test how the body is parsed rather than how the address is judged.
        message.bodyHtml = QStringLiteral("<p>Voir <a href=\"%1\">ici</a> merci</p>").arg(href.toHtmlEscaped());
        const QString page = buildPrintableHtml(message);
        // Holds for refused links only as long as the page's own header has no anchor with
        // attributes. Adding one there, for instance around the sender, would break the false
        // rows.
        QCOMPARE(page.contains(QLatin1String("<a ")), link);
        QVERIFY(page.contains(QLatin1String("ici</a>")) == link);
        QVERIFY(page.contains(QLatin1String("ici")));
        if (!link)
            QVERIFY2(!page.contains(QLatin1String("href")), qPrintable(page));
    }

    void subjectFallbacks_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("messageTitle");
        QTest::addColumn<QString>("draftTitle");
        QTest::newRow("empty") << ""
                               << "(sans objet)"
                               << "(Sans objet)";
        // Where the two pages differ: the message page replaces an empty subject and keeps three
        // spaces as they are, while the draft page treats both as no subject. The fallback texts
        // also differ in their capital letter.
        QTest::newRow("three spaces") << "   "
                                      << "   "
                                      << "(Sans objet)";
        QTest::newRow("apostrophe stays") << "l'été"
                                          << "l'été"
                                          << "l'été";
    }
    void subjectFallbacks()
    {
        QFETCH(QString, subject);
        QFETCH(QString, messageTitle);
        QFETCH(QString, draftTitle);
        MessageDetail m = printedMessage();
        m.subject = kit::OutsideText(subject);
        QVERIFY(buildPrintableHtml(m).contains(QStringLiteral("<title>") + messageTitle
                                               + QStringLiteral("</title>")));
        QVERIFY(buildPrintableDraftHtml(QString(), subject)
                    .contains(QStringLiteral("<h1>") + draftTitle + QStringLiteral("</h1>")));
    }

    // The page reaches the browser from a fresh folder only its user may enter, under a
    // plain name, with the restrictive policy ahead of any of its own markup.
    void pageIsWrittenPrivatelyWithItsPolicy()
    {
        auto launcher = std::make_shared<kit::FakeLauncher>();
        kit::Launcher::setCurrent(launcher);
        // Waiting for the coroutine to end means the file is written and its address recorded
        // before the checks below read the launcher's list.
        QCoro::waitFor(ouvrirPageImprimable(printedMessage()));
        QCoro::waitFor(ouvrirPageImprimableBrouillon(QStringLiteral("<p>x</p>"), QStringLiteral("s")));
        QCOMPARE(launcher->urls().size(), 2);
        const QFileInfo first(launcher->urls().at(0).toLocalFile());
        const QFileInfo second(launcher->urls().at(1).toLocalFile());
        QCOMPARE(first.fileName(), QStringLiteral("message.html"));
        QCOMPARE(second.fileName(), QStringLiteral("brouillon.html"));
        QVERIFY(first.absolutePath() != second.absolutePath());
        for (const QFileInfo &file : {first, second}) {
            const QFileInfo folder(file.absolutePath());
            // The mask keeps the group and other bits and must come out empty. A folder with mode
            // 0700 leaves nothing, while 0755 would leave read and execute for both and fail.
            QCOMPARE(folder.permissions()
                         & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                            | QFile::WriteOther | QFile::ExeOther),
                     QFile::Permissions());
            QFile page(file.absoluteFilePath());
            QVERIFY(page.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(page.readAll());
            // The start of the file is compared because a policy in a meta element governs what
            // comes after it; markup placed earlier would escape it. The expected text stops after
            // style-src, so further directives may follow.
            QVERIFY(text.startsWith(
                QStringLiteral("<!doctype html><meta charset=\"utf-8\">"
                               "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                               "'none'; img-src data:; style-src 'unsafe-inline';")));
            QVERIFY(text.contains(QStringLiteral("<html lang=\"fr\">")));
            // Some platforms refuse to remove an open file, and rmdir takes an empty folder only,
            // hence the order: close, remove the file, remove its folder.
            page.close();
            QFile::remove(file.absoluteFilePath());
            QDir().rmdir(file.absolutePath());
        }
    }
};

RZ_TEST_CLASS(PrintMessageTest)
#include "print_message_test.moc"
