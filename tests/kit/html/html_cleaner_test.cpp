// The cleaner: what hostile mail markup becomes, and what ordinary mail keeps.
#include "kit/html/html_cleaner.h"
#include "kit/html/html_document.h"
#include "support/test_group.h"

#include <QtTest>

using kit::HtmlCleaner;
using kit::HtmlDocument;

// Runs HtmlCleaner on small pieces of markup, CSS, URLs and text, and checks what comes out. Qt
// Test calls a slot ending in _data first to fill a table, then runs the slot of the same name
// once per row, so a new case is usually just a new row. The two tests of whole markup look for
// fragments in the lower-cased output, one for what must be gone and one for what must stay; those
// for CSS, URLs and long words compare exact results. The nesting test has no table: it parses the
// cleaned markup again and counts elements. No state is shared between the tests.
class HtmlCleanerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void removes_data();
    void removes();
    void keeps_data();
    void keeps();
    void scriptUrls_data();
    void scriptUrls();
    void cleansCss_data();
    void cleansCss();
    void breaksLongWords_data();
    void breaksLongWords();
    void flattensDeepNesting();
};

// Fragments are matched as plain substrings, so their width matters: "<form" forbids only the tag,
// while "background" or "url" forbids the word anywhere in the output, text included. Keep the
// sample text of a row free of its own fragments.
void HtmlCleanerTest::removes_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("absent"); // lower-cased fragments the output must not hold

    // "alert" is listed beside "script" because the code between the tags has to go too, not turn
    // into visible text.
    QTest::newRow("script") << "<p>a</p><script>alert(1)</script><SCRIPT src=x.js></SCRIPT>"
                            << QStringList{"script", "alert"};
    QTest::newRow("iframe, object, embed, applet")
        << "<iframe src=http://h/></iframe><object data=x.swf><param name=a></object><embed src=y><applet "
           "code=z>"
        << QStringList{"iframe", "object", "embed", "applet", "param", "x.swf"};
    QTest::newRow("base, link, meta") << "<head><base href=file:///><link rel=stylesheet href=/etc/x.css>"
                                         "<meta http-equiv=refresh content='0;url=http://h/'></head>b"
                                      << QStringList{"<base", "<link", "<meta", "refresh", "x.css"};
    QTest::newRow("form controls")
        << "<form action=http://h/post><input name=p><button>go</button>text</form>"
        << QStringList{"<form", "<input", "<button", "action", "http://h/post"};
    QTest::newRow("event handlers in any case")
        << "<body onload=a()><p OnClick=b() onMouseOver=c()>x</p><img src=http://h/i.png onerror=d()>"
        << QStringList{"onload", "onclick", "onmouseover", "onerror", "a()"};
    // The \t is a real tab inside the scheme, and a space stands before it. Browsers drop both
    // when they read a URL, so the link would still run as javascript.
    QTest::newRow("javascript links") << "<a href=' JaVa\tScRiPt:alert(1)'>x</a><a href='vbscript:y'>y</a>"
                                      << QStringList{"alert", "vbscript"};
    QTest::newRow("background attribute")
        << "<table background=file:///etc/passwd><tr><td background=/dev/zero>x"
        << QStringList{"background", "passwd", "/dev/zero"};
    // Seven images, and "<img" must be absent, so a refused source takes the whole element with
    // it. '//host/p.png' is among them: it names a host but has no scheme of its own.
    QTest::newRow("local and relative images")
        << "<img src=/dev/zero><img src=file:///etc/passwd>"
           "<img src='qrc:/x.png'><img src=':/y.png'><img src=rel.png>"
           "<img src='//host/p.png'><img src=cid:part1>"
        << QStringList{"<img", "dev/zero", "passwd", "x.png", "y.png", "rel.png", "p.png", "cid:"};
    // A data: URL is judged by its media type: text/html is refused here, while keeps_data()
    // expects image/png to stay.
    QTest::newRow("non-image data") << "<img src='data:text/html,<script>x</script>'>"
                                    << QStringList{"<img", "data:", "script"};
    QTest::newRow("style imports and urls")
        << "<style>@import url(file:///etc/x.css); @IMPORT 'http://h/y.css'; "
           "p{background:url(http://h/t.png)} td{background-image:URL( 'file:///z' )}</style>"
           "<p style=\"background: url(/dev/zero)\">x</p>"
        << QStringList{"@import", "x.css", "y.css", "url", "t.png", "file:", "/dev/zero"};
    // The C++ literal yields u\72l in the CSS, where \72 is the hex escape for "r", so a browser
    // reads url(. The backslash is forbidden as well, so the escape may not be passed on as it was
    // written.
    QTest::newRow("escaped css") << "<p style='background: u\\72l(http://h/e.png)'>x</p>"
                                 << QStringList{"url(", "\\"};
    QTest::newRow("comments") << "<p>a<!-- [if mso]><v:image src=file:///x/> --></p>"
                              << QStringList{"<!--", "mso"};
    QTest::newRow("svg and math")
        << "<svg><script>x</script><image href=http://h/s.png /></svg><math><mi>m</mi></math>"
        << QStringList{"svg", "s.png", "math"};
    QTest::newRow("media") << "<video poster=http://h/p.png src=v.mp4></video><audio src=a.mp3></audio>"
                           << QStringList{"video", "audio", "p.png", "mp4", "mp3"};
    // image-set() and cross-fade() accept an address as a bare string, so removing url(...) alone
    // would leave "a.png" or "c.png" loadable.
    QTest::newRow("css functions naming a url")
        << "<p style=\"color: red; background-image: image-set('http://h/a.png' 1x)\">x</p>"
           "<style>q{background:-webkit-image-set(url(http://h/b.png) 1x)} "
           "r{content: cross-fade(\"c.png\", \"d.png\", 50%); list-style: image(\"file:///e.png\")}</style>"
        << QStringList{"image-set", "a.png", "b.png", "cross-fade", "c.png", "d.png", "e.png", "file:"};
    // Only the claimed figures are checked for absence here; the values that replace them are in
    // the sizes row of keeps_data().
    QTest::newRow("claimed sizes")
        << "<img src=https://h/p.png width=100000 height='120000px' style='width: 50000px; height: 900em'>"
           "<table width=99999><tr><td height=300000>x"
        << QStringList{"100000", "120000", "50000", "900em", "99999", "300000"};
}

// Lower-casing the output lets one fragment catch any spelling of a tag or attribute, but a
// fragment written with a capital could never match and its check would pass unnoticed.
void HtmlCleanerTest::removes()
{
    QFETCH(QString, html);
    QFETCH(QStringList, absent);
    const QString cleaned = HtmlCleaner::clean(html).toLower();
    for (const QString &fragment : std::as_const(absent))
        QVERIFY2(!cleaned.contains(fragment), qPrintable(fragment + QLatin1String(" in ") + cleaned));
}

// Expected fragments are in lower case even where the input is not, since keeps() lower-cases the
// output: "Hi" is sought as "hi", the base64 "AAAA" as "aaaa". Attributes given bare or in single
// quotes are expected back in double quotes.
void HtmlCleanerTest::keeps_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("present");

    QTest::newRow("ordinary markup")
        << "<table width=600 bgcolor=#ffffff><tr><td align=center style='color: red; padding: 4px'>"
           "<b>Hi</b> <a href='https://example.com/a?b=1&amp;c=2'>link</a></td></tr></table>"
        << QStringList{"<table width=\"600\" bgcolor=\"#ffffff\">", "style=\"color: red; padding: 4px\"",
                       "<b>hi</b>", "href=\"https://example.com/a?b=1&amp;c=2\""};
    QTest::newRow("remote and data images keep their source")
        << "<img src='https://cdn.example/p.png' width=10 alt=logo><img src='data:image/png;base64,AAAA'>"
        << QStringList{"src=\"https://cdn.example/p.png\"", "width=\"10\"",
                       "src=\"data:image/png;base64,aaaa\""};
    // The image has no src, only the blocked one, so its alt text must come through for the reader
    // to know what stood there.
    QTest::newRow("a blocked image gives way to its text")
        << "<img data-velbomail-blocked-src='https://t.example/p.gif' alt='Our logo'>after"
        << QStringList{"our logo", "after"};
    QTest::newRow("other links are links")
        << "<a href='mailto:a@b.c'>m</a><a href='rezadazed-date://d?t=1'>d</a>"
        << QStringList{"href=\"mailto:a@b.c\"", "href=\"rezadazed-date://d?t=1\""};
    QTest::newRow("form content stays") << "<form><p>inside</p></form>" << QStringList{"<p>inside</p>"};
    QTest::newRow("styles without loads")
        << "<style>p { color: blue }</style><p>x</p>" << QStringList{"<style>p { color: blue }</style>"};
    // The image's attributes shrink together: 100000 by 50000 becomes 2048 by 50000 * 2048 /
    // 100000 = 1024, which keeps its shape. In the style, 50000px is capped at 2048px, while 2em
    // and 10% pass unchanged. The cell's 99999 is capped and the table's 600 is left alone.
    QTest::newRow("sizes a screen can show, and claimed ones brought down")
        << "<img src=https://h/p.png width=100000 height=50000 style='width: 50000px; height: 2em; "
           "min-width: 10%'>"
           "<table width=600><tr><td width=99999>x"
        << QStringList{"width=\"2048\"", "height=\"1024\"",       "width: 2048px",      "height: 2em",
                       "min-width: 10%", "<table width=\"600\">", "<td width=\"2048\">"};
    // With the default limits a break (U+200B, zero width space) follows each run of 160
    // characters: 400 becomes 160, 160 and 80. The space before "short" ends the word, so nothing
    // is added after the 80.
    QTest::newRow("a word too long for any line gets break opportunities")
        << "<p>" + QString(400, u'w') + " short</p>"
        << QStringList{QString(160, u'w') + QChar(0x200B) + QString(160, u'w') + QChar(0x200B)
                       + QString(80, u'w') + " short"};
}

void HtmlCleanerTest::keeps()
{
    QFETCH(QString, html);
    QFETCH(QStringList, present);
    const QString cleaned = HtmlCleaner::clean(html).toLower();
    for (const QString &fragment : std::as_const(present))
        QVERIFY2(cleaned.contains(fragment), qPrintable(fragment + QLatin1String(" not in ") + cleaned));
}

// The expected scheme is the normalised one: lower case, without leading spaces or inner tabs and
// newlines. It is empty when there is none, as in "/path:with-colon", where the colon comes after
// a slash. "javascript" in the path of an https address does not count.
void HtmlCleanerTest::scriptUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("script");
    QTest::addColumn<QString>("scheme");

    QTest::newRow("plain") << "javascript:x()" << true << "javascript";
    QTest::newRow("case and spaces") << "  JavaScript:x" << true << "javascript";
    QTest::newRow("tab and newline inside") << "java\tscr\nipt:x" << true << "javascript";
    QTest::newRow("vbscript") << "VBScript:x" << true << "vbscript";
    QTest::newRow("https") << "https://a.example/javascript" << false << "https";
    QTest::newRow("relative") << "/path:with-colon" << false << "";
    QTest::newRow("no scheme") << "page.html" << false << "";
}

void HtmlCleanerTest::scriptUrls()
{
    QFETCH(QString, url);
    QFETCH(bool, script);
    QFETCH(QString, scheme);
    QCOMPARE(HtmlCleaner::isScriptUrl(url), script);
    QCOMPARE(HtmlCleaner::schemeOf(url), scheme);
}

void HtmlCleanerTest::cleansCss_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("clean");

    QTest::newRow("plain rules stay") << "p { color: red }"
                                      << "p { color: red }";
    // In the first rule the ")" inside the quotes belongs to the string, so it must not end the
    // url(...) early; otherwise the rest of it would be left behind after "none".
    QTest::newRow("url in any form") << "a{background:url(\"x)\")} b{background:url( y )}"
                                     << "a{background:none} b{background:none}";
    // With no semicolon to stop at, the import is dropped up to the end of the text.
    QTest::newRow("import without semicolon") << "@import 'a.css'"
                                              << "";
    // The two spaces in the result are the ones that stood on either side of the comment.
    QTest::newRow("comment hides nothing") << "p{} /* url(x) */ q{}"
                                           << "p{}  q{}";
    // "expression(" is replaced by "x" and the rest is left as it was, which is why a closing
    // parenthesis is left over.
    QTest::newRow("expression") << "width: expression(alert(1))"
                                << "width: xalert(1))";
    // The whole declaration goes, from after one semicolon up to the next, so both semicolons
    // remain. An empty declaration is valid CSS and "margin" still applies.
    QTest::newRow("image-set naming a url by a string")
        << "a{color:red; background-image: image-set(\"x.png\" 1x); margin: 0}"
        << "a{color:red;; margin: 0}";
    // "background-image" and "border-image" contain the word "image" but do not call it as a
    // function, so the declarations must survive.
    QTest::newRow("a property named like a function stays")
        << "b{background-image: none; border-image: none}"
        << "b{background-image: none; border-image: none}";
}

void HtmlCleanerTest::cleansCss()
{
    QFETCH(QString, css);
    QFETCH(QString, clean);
    QCOMPARE(HtmlCleaner::cleanCss(css), clean);
}

// A break goes in only when more of the word follows: "abc" with a limit of 3 gets none at its
// end, "abcd" gets one before the "d".
void HtmlCleanerTest::breaksLongWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxWordLength");
    QTest::addColumn<QString>("broken");

    const QString zws(QChar(0x200B));
    QTest::newRow("short") << "abc" << 3 << "abc";
    QTest::newRow("one past the limit") << "abcd" << 3 << "abc" + zws + "d";
    QTest::newRow("white space starts a new word") << "ab cdefg\nhi" << 3 << "ab cde" + zws + "fg\nhi";
    // Counting starts again after a break already in the text, so "cde" fits whole and only "f" is
    // parted from it.
    QTest::newRow("an existing opportunity counts")
        << "ab" + zws + "cdef" << 3 << "ab" + zws + "cde" + zws + "f";
    const QString face = QString(QChar(0xD83D)) + QChar(0xDE00);
    // The emoji takes two UTF-16 units, so a cut after two units would fall between its halves.
    // The break is expected after the second half, even though that piece is then three units
    // long.
    QTest::newRow("never inside a surrogate pair") << "a" + face + "b" << 2 << "a" + face + zws + "b";
    // A limit of 0 turns breaking off instead of breaking everywhere.
    QTest::newRow("off") << "abcdef" << 0 << "abcdef";
}

void HtmlCleanerTest::breaksLongWords()
{
    QFETCH(QString, text);
    QFETCH(int, maxWordLength);
    QFETCH(QString, broken);
    QCOMPARE(HtmlCleaner::withBreakOpportunities(text, maxWordLength), broken);
}

// Flattening takes away elements beyond the limit but keeps their content, so the innermost text
// must still be there after 300 tables or 5000 divs.
void HtmlCleanerTest::flattensDeepNesting()
{
    QString tables;
    // The tags are never closed, so the parser has to close them when the input ends.
    for (int i = 0; i < 300; ++i)
        tables += QLatin1String("<table><tr><td>");
    tables += QLatin1String("core");
    HtmlCleaner::Limits limits;
    limits.maxTableDepth = 5;
    // Parsing the output again counts the elements a reader of the cleaned mail would get, not
    // just tags in a string.
    HtmlDocument cleaned = HtmlDocument::parse(HtmlCleaner::clean(tables, limits));
    QCOMPARE(cleaned.body()->descendantsByTag(u"table").size(), 5);
    // What was flattened left no stray rows or cells behind.
    QCOMPARE(cleaned.body()->descendantsByTag(u"td").size(), 5);
    QCOMPARE(cleaned.body()->textContent(), QStringLiteral("core"));

    QString divs;
    for (int i = 0; i < 5000; ++i)
        divs += QLatin1String("<div>");
    divs += QLatin1String("deep");
    // The same limits object is used again; its table limit of 5 has no effect here, as this
    // markup has no tables.
    limits.maxDepth = 40;
    HtmlDocument flat = HtmlDocument::parse(HtmlCleaner::clean(divs, limits));
    // html and body count as two levels.
    QCOMPARE(flat.body()->descendantsByTag(u"div").size(), 38);
    QCOMPARE(flat.body()->textContent(), QStringLiteral("deep"));
}

RZ_TEST_CLASS(HtmlCleanerTest)
#include "html_cleaner_test.moc"
