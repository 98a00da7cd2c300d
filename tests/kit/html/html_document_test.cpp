// The HTML tree: what the parser gives, reading and changing nodes, walking deep trees and
// writing the tree back so that it reads again as the same tree.
#include "kit/html/html_document.h"
#include "support/test_group.h"

#include <QtTest>

using kit::HtmlAttribute;
using kit::HtmlDocument;
using kit::HtmlNode;
using kit::HtmlWalk;

namespace {

// Leaves out the html, head and body tags, so a row compares only what stands inside body.
// Anything the parser moves to head, such as a style, is missing from the result.
QString bodyHtml(const QString &html)
{
    HtmlDocument document = HtmlDocument::parse(html);
    return document.innerHtml(document.body());
}

} // namespace

class HtmlDocumentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesBack_data();
    void writesBack();
    void readsElements();
    void treeAlwaysHasHeadAndBody();
    void descendantsAndText();
    void changesAttributes();
    void walkSkipsAndStops();
    void walkGoesOnAfterRemovals();
    void movesNodes();
    void veryDeepTree();
};

void HtmlDocumentTest::writesBack_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("body");

    QTest::newRow("tags lower-cased, unknown ones too") << "<P CLASS=x>a<Custom-Tag>b</Custom-Tag></P>"
                                                        << "<p class=\"x\">a<custom-tag>b</custom-tag></p>";
    // In the tree the title is a"b&c; it is written between double quotes, so the quote and the
    // ampersand are escaped again. The nbsp becomes U+00A0 and is written as that character. The
    // literal is split before the 3 because a hex escape takes in every hex digit that follows it.
    QTest::newRow("entities decoded then escaped")
        << "<p title='a&quot;b&amp;c'>1 &lt; 2 &amp;&nbsp;3</p>"
        << QString::fromUtf8("<p title=\"a&quot;b&amp;c\">1 &lt; 2 &amp;\xc2\xa0"
                             "3</p>");
    QTest::newRow("void elements have no end tag") << "a<br>b<img src=x.png>"
                                                   << "a<br>b<img src=\"x.png\">";
    // The end tag of b also closes the i inside it, and the parser opens a second i for the y that
    // follows.
    QTest::newRow("unclosed tags closed as a browser does") << "<b><i>x</b>y"
                                                            << "<b><i>x</i></b><i>y</i>";
    // The stylex end tag does not match style, so the raw text runs on to the real end tag. The
    // style lands in head, which leaves body empty, and that empty column sends the row down the
    // other branch of writesBack.
    QTest::newRow("raw text cannot close its element") << "<style>a>b{}/*</stylex>*/</style>"
                                                       << "";
    QTest::newRow("odd attribute names left out") << "<a x\"y=1 href=h>t</a>"
                                                  << "<a href=\"h\">t</a>";
    // The run of three hyphens comes back as "- -", so no two hyphens stand together inside the
    // written comment.
    QTest::newRow("comment cannot end early") << "x<!-- a --- b -->"
                                              << "x<!-- a - - b -->";
    QTest::newRow("text and white space read as one") << "<p>a <b>b</b> c</p>"
                                                      << "<p>a <b>b</b> c</p>";
}

void HtmlDocumentTest::writesBack()
{
    QFETCH(QString, html);
    QFETCH(QString, body);
    if (body.isEmpty()) {
        // The style goes to head; what is written must parse back to the same text.
        HtmlDocument document = HtmlDocument::parse(html);
        const QString written = document.toHtml();
        HtmlDocument again = HtmlDocument::parse(written);
        // Searching from the root takes in head as well. The exact end-tag opening must be gone
        // from the written form, yet the text from stylex onwards must survive the second reading
        // inside a single style.
        const QList<HtmlNode *> styles = again.root()->descendantsByTag(u"style");
        QCOMPARE(styles.size(), 1);
        QVERIFY(!written.contains(QLatin1String("</stylex")));
        QVERIFY(styles.first()->textContent().contains(QLatin1String("stylex>*/")));
        return;
    }
    QCOMPARE(bodyHtml(html), body);
    // Writing is stable: the written form reads back to itself.
    QCOMPARE(bodyHtml(body), body);
}

void HtmlDocumentTest::readsElements()
{
    // The attributes cover the unquoted, single-quoted and double-quoted forms. Two spaces and a
    // tab part the class names; a split on single spaces would give an empty name and leave b and
    // c joined.
    HtmlDocument document = HtmlDocument::parse(
        QByteArray("<div id=main class='a  b\tc' DATA-X=\"1\">t</div>"));
    HtmlNode *div = document.body()->firstChild();
    QVERIFY(div->isElement(u"div"));
    QCOMPARE(div->attribute(u"id"), QStringLiteral("main"));
    QCOMPARE(div->attribute(u"data-x"), QStringLiteral("1"));
    QCOMPARE(div->attribute(u"missing", QStringLiteral("none")), QStringLiteral("none"));
    QVERIFY(!div->hasAttribute(u"missing"));
    QCOMPARE(div->classes(), QStringList({"a", "b", "c"}));
    QVERIFY(div->hasClass(u"b"));
    QCOMPARE(div->attributes().first(), (HtmlAttribute{"id", "main"}));
    QCOMPARE(div->parent(), document.body());
    QCOMPARE(div->depth(), 3);
    QCOMPARE(div->firstChild()->closest(u"body"), document.body());
    QVERIFY(div->firstChild()->isText());
    QCOMPARE(div->firstChild()->text(), QStringLiteral("t"));
}

void HtmlDocumentTest::treeAlwaysHasHeadAndBody()
{
    // Empty input and bare text name no element at all, and a title alone belongs in head, so the
    // parser has to supply the missing parts.
    for (const QString &html : {QString(), QStringLiteral("just text"), QStringLiteral("<title>t</title>")}) {
        HtmlDocument document = HtmlDocument::parse(html);
        QVERIFY(document.documentElement());
        QVERIFY(document.head());
        QVERIFY(document.body());
    }
}

void HtmlDocumentTest::descendantsAndText()
{
    HtmlDocument document = HtmlDocument::parse(
        QStringLiteral("<table><tr><td>a<a href=1>b</a></td><td><a href=2>c</a> d</td></tr></table>"));
    const QList<HtmlNode *> links = document.root()->descendantsByTag(u"a");
    QCOMPARE(links.size(), 2);
    QCOMPARE(links.at(1)->attribute(u"href"), QStringLiteral("2"));
    // The parser adds the tbody a browser would.
    QCOMPARE(document.body()->descendantsByTag(u"tbody").size(), 1);
    QCOMPARE(document.body()->textContent(), QStringLiteral("abc d"));
}

void HtmlDocumentTest::changesAttributes()
{
    HtmlDocument document = HtmlDocument::parse(QStringLiteral("<a onclick=x href=h ONMOUSEOVER=y>t</a>"));
    HtmlNode *a = document.body()->firstChild();
    a->setAttribute(QStringLiteral("href"), QStringLiteral("k"));
    a->setAttribute(QStringLiteral("Title"), QStringLiteral("n"));
    // The parser has lower-cased ONMOUSEOVER, so a plain prefix test finds both handlers and the
    // count is 2.
    QCOMPARE(a->removeAttributesIf([](const HtmlAttribute &at) { return at.name.startsWith(u"on"); }), 2);
    // Title was set with a capital, yet the lower-case name finds it. The second removal returns
    // false because nothing is left to remove.
    QVERIFY(a->removeAttribute(u"title"));
    QVERIFY(!a->removeAttribute(u"title"));
    QCOMPARE(document.innerHtml(document.body()), QStringLiteral("<a href=\"k\">t</a>"));
}

void HtmlDocumentTest::walkSkipsAndStops()
{
    HtmlDocument document = HtmlDocument::parse(QStringLiteral("<div><p>a</p><span>b</span></div><i>c</i>"));
    QStringList entered;
    QStringList left;
    // The first callback runs on entering a node and steers the walk, the second on leaving it.
    // Skipping the children of p hides its text, but p is still left; text nodes get no leaving
    // call. Stopping at i ends everything at once, so neither i nor body is left and walk returns
    // false.
    const bool finished = document.body()->walk(
        [&](HtmlNode &node) {
            entered << (node.isText() ? node.text() : node.tag());
            if (node.isElement(u"p"))
                return HtmlWalk::SkipChildren;
            if (node.isElement(u"i"))
                return HtmlWalk::Stop;
            return HtmlWalk::Continue;
        },
        [&](HtmlNode &node) { left << node.tag(); });
    QVERIFY(!finished);
    QCOMPARE(entered, QStringList({"body", "div", "p", "span", "b", "i"}));
    QCOMPARE(left, QStringList({"p", "span", "div"}));
}

void HtmlDocumentTest::walkGoesOnAfterRemovals()
{
    HtmlDocument document = HtmlDocument::parse(
        QStringLiteral("<p>1</p><script>x</script><font><b>2</b>3</font><iframe></iframe><p>4</p>"));
    QStringList seen;
    document.body()->walk([&](HtmlNode &node) {
        if (node.isElement(u"script") || node.isElement(u"iframe")) {
            node.detach();
            return HtmlWalk::SkipChildren;
        }
        if (node.isElement(u"font")) {
            // unwrap puts the children in the place of font. Continue then leads on to them: b,
            // its text 2, and the text 3.
            node.unwrap();
            return HtmlWalk::Continue;
        }
        seen << (node.isText() ? node.text() : node.tag());
        return HtmlWalk::Continue;
    });
    // Nothing after a removed node is missed, and the unwrapped children are visited.
    QCOMPARE(seen, QStringList({"body", "p", "1", "b", "2", "3", "p", "4"}));
    QCOMPARE(document.innerHtml(document.body()), QStringLiteral("<p>1</p><b>2</b>3<p>4</p>"));
}

void HtmlDocumentTest::movesNodes()
{
    HtmlDocument document = HtmlDocument::parse(QStringLiteral("<p>a</p><p>b</p>"));
    HtmlNode *body = document.body();
    // Both pointers are taken before the move because positions change: appending a node that is
    // already a child moves it to the end, so a, b becomes b, a, while the pointers still name the
    // same nodes.
    HtmlNode *first = body->children().at(0);
    HtmlNode *second = body->children().at(1);
    body->appendChild(first);
    QCOMPARE(body->children(), (QList<HtmlNode *>{second, first}));
    HtmlNode *link = document.createElement(QStringLiteral("A"));
    link->setAttribute(QStringLiteral("href"), QStringLiteral("x"));
    link->appendChild(document.createText(QStringLiteral("<go>")));
    second->insertChild(0, link);
    QCOMPARE(first->indexInParent(), 1);
    QCOMPARE(document.innerHtml(body), QStringLiteral("<p><a href=\"x\">&lt;go&gt;</a>b</p><p>a</p>"));
}

void HtmlDocumentTest::veryDeepTree()
{
    // Hostile mail nests far deeper than a call stack allows for one frame per level.
    const int levels = 20000;
    QString html;
    for (int i = 0; i < levels; ++i)
        html += QLatin1String("<div>");
    html += QLatin1String("deep");
    // The text lands in the innermost of 20000 divs, none of them closed in the input. Parsing,
    // reading the text, searching, writing and destroying the document at the end of the scope all
    // have to cope with that depth.
    HtmlDocument document = HtmlDocument::parse(html);
    QCOMPARE(document.body()->textContent(), QStringLiteral("deep"));
    QCOMPARE(document.body()->descendantsByTag(u"div").size(), levels);
    const QString written = document.toHtml();
    QCOMPARE(written.count(QLatin1String("</div>")), levels);
    QVERIFY(written.contains(QLatin1String("<div>deep</div></div>")));
}

RZ_TEST_CLASS(HtmlDocumentTest)
#include "html_document_test.moc"
