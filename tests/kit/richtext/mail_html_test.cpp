/*
 * Checks the HTML that quillDocumentToHtml writes for a RichDocument. Each test slot has a
 * matching _data slot that fills a table of documents and expected results, and QtTest runs the
 * slot once per row with QFETCH reading the columns. Expected HTML is compared as a whole string,
 * so a change in attribute order, spacing or number format fails a row even if a browser would
 * show the same thing.
 */
#include "kit/richtext/mail_html.h"
#include "kit/richtext/table_embed.h"
#include "support/rich_text_fixtures.h"
#include "support/test_group.h"

#include <QtTest>

using namespace kit::richtext;

namespace {

// Both constants stop inside an open attribute. A row using img must add the source and the
// closing quote and slash; a row using quote must add the quote that ends the style and the
// bracket after it.
const QString img = QStringLiteral("<img style=\"max-width: 100%;object-fit: contain\" src=\"");
const QString quote = QStringLiteral("<blockquote style=\"border-left: 4px solid #ccc;padding-left: 16px");

} // namespace

class MailHtmlTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nothingToSend_data()
    {
        QTest::addColumn<RichDocument>("document");
        QTest::newRow("empty") << RichDocument();
        // A no-break space and a tab count as blank too, so a document without visible content
        // gives nullopt rather than empty paragraphs.
        QTest::newRow("spaces and empty lines") << doc("[{'insert':'  \\n\\n\\u00a0\\t\\n'}]");
    }

    void nothingToSend()
    {
        QFETCH(RichDocument, document);
        QCOMPARE(quillDocumentToHtml(document), std::nullopt);
    }

    void writtenForms_data()
    {
        QTest::addColumn<RichDocument>("document");
        QTest::addColumn<QString>("html");

        // An image alone is enough to count as content. It stands outside any p, and the ampersand
        // in its source is escaped.
        QTest::newRow("only an image")
            << doc("[{'insert':{'image':'cid:a&b'}},{'insert':'\\n'}]") << img + "cid:a&amp;b\"/>";
        // The expected value comes from tableEmbedToHtml itself, so this row checks that the table
        // is passed on without a wrapper, not what its markup looks like.
        QTest::newRow("only a table")
            << RichDocument(Delta().insert(tableBlockEmbed({{"a", "b"}, {"c"}})).insert(QStringLiteral("\n")))
            << tableEmbedToHtml(tableBlockEmbed({{"a", "b"}, {"c"}}).value);
        QTest::newRow("another embed leaves no trace")
            << doc("[{'insert':'a\\n'},{'insert':{'video':'v'}},{'insert':'\\n'}]") << "<p>a</p>";
        // Three lines, the middle one empty, give two br tags between a and b.
        QTest::newRow("lines of one paragraph style share a p")
            << doc("[{'insert':'a\\n\\nb\\n'}]") << "<p>a<br/><br/>b</p>";
        // Line attributes sit on the line break that ends the line, so center applies to a and not
        // to b.
        QTest::newRow("a new style starts a new p")
            << doc("[{'insert':'a'},{'insert':'\\n','attributes':{'align':'center'}},{'insert':'b\\n'}]")
            << "<p style=\"text-align:center\">a</p><p>b</p>";
        // Each indent level is worth 3em: level 2 gives 6.0em, with one decimal.
        QTest::newRow("indent 2") << doc("[{'insert':'a'},{'insert':'\\n','attributes':{'indent':2}}]")
                                  << "<p style=\"padding-left:6.0em\">a</p>";
        // Right-to-left lines are padded on the right, and text-align:inherit is written only when
        // the line has no alignment of its own, as the next row shows.
        QTest::newRow("right to left without alignment")
            << doc("[{'insert':'a'},{'insert':'\\n','attributes':{'direction':'rtl','indent':1}}]")
            << "<p style=\"padding-right:3.0em;direction:rtl; text-align:inherit\">a</p>";
        QTest::newRow("right to left aligned")
            << doc("[{'insert':'a'},{'insert':'\\n','attributes':{'direction':'rtl','align':'right'}}]")
            << "<p style=\"text-align:right;direction:rtl\">a</p>";
        // The indented bullet stays in the same ul with padding instead of opening a nested list;
        // only the change from bullet to ordered closes it.
        QTest::newRow("lists")
            << doc("[{'insert':'a'},{'insert':'\\n','attributes':{'list':'bullet'}},{'insert':'b'},"
                   "{'insert':'\\n','attributes':{'list':'bullet','indent':1}},{'insert':'c'},"
                   "{'insert':'\\n','attributes':{'list':'ordered'}}]")
            << "<ul><li>a</li><li style=\"padding-left:3.0em\">b</li></ul><ol><li>c</li></ol>";
        QTest::newRow("quote lines") << doc(
            "[{'insert':'a'},{'insert':'\\n','attributes':{'blockquote':true}},"
            "{'insert':'b'},{'insert':'\\n','attributes':{'blockquote':true}}]")
                                     << quote + "\">a<br/>b</blockquote>";
        // This pins the nesting order a, strong, em, u, s. The styles go on the link itself, so no
        // span is written; the next row, without a link, gets one.
        QTest::newRow("inline formats")
            << doc("[{'insert':'x','attributes':{'bold':true,'italic':true,'underline':true,'strike':true,"
                   "'link':'https://x.test/"
                   "?a=1&b=2','color':'#ff0000','size':'large','font':'serif'}},{'insert':'\\n'}]")
            << "<p><a href=\"https://x.test/?a=1&amp;b=2\" target=\"_blank\" "
               "style=\"color:#ff0000;font-family: "
               "Georgia, Times New Roman, serif;font-size: "
               "1.5em\"><strong><em><u><s>x</s></u></em></strong></a></p>";
        QTest::newRow("span styles") << doc(
            "[{'insert':'x','attributes':{'background':'rgb(1, 2, 3)','font':'Segoe UI','size':'small'}},"
            "{'insert':'\\n'}]")
                                     << "<p><span style=\"background-color:rgb(1, 2, 3);font-family:Segoe "
                                        "UI;font-size: 0.75em\">x</span></p>";
        QTest::newRow("text encoded") << doc("[{'insert':'<b>&\\\"\\n'}]") << "<p>&lt;b&gt;&amp;&quot;</p>";
        // The break that ends an image's line must not leave an empty p behind.
        QTest::newRow("images at start, middle, end")
            << doc("[{'insert':{'image':'cid:1'}},{'insert':'\\na\\n'},{'insert':{'image':'cid:2'}},"
                   "{'insert':'\\nb\\n'},{'insert':{'image':'cid:3'}},{'insert':'\\n'}]")
            << img + "cid:1\"/><p>a</p>" + img + "cid:2\"/><p>b</p>" + img + "cid:3\"/>";
    }

    void writtenForms()
    {
        QFETCH(RichDocument, document);
        QFETCH(QString, html);
        // The marker text makes a missing result differ from an empty string in the comparison.
        QCOMPARE(quillDocumentToHtml(document).value_or(QStringLiteral("<none>")), html);
    }

    // Values that would make the HTML do more than show text are left out.
    void unsafeValuesAreLeftOut_data()
    {
        QTest::addColumn<RichDocument>("document");
        QTest::addColumn<QString>("html");
        // The tab splits the scheme name, which URL parsers ignore, so a plain prefix comparison
        // would miss it. The text stays and only the link goes.
        QTest::newRow("script link") << doc(
            "[{'insert':'x','attributes':{'link':'java\\tscript:alert(1)'}},{'insert':'\\n'}]")
                                     << "<p>x</p>";
        QTest::newRow("mail link kept")
            << doc("[{'insert':'x','attributes':{'link':'mailto:a@b.test'}},{'insert':'\\n'}]")
            << "<p><a href=\"mailto:a@b.test\" target=\"_blank\">x</a></p>";
        // The whole colour is dropped; it is not cut back to the part before the semicolon.
        QTest::newRow("colour with a second declaration") << doc(
            "[{'insert':'x','attributes':{'color':'red;background:url(http://t.test/)'}},{'insert':'\\n'}]")
                                                          << "<p>x</p>";
        QTest::newRow("font breaking out of the attribute")
            << doc("[{'insert':'x','attributes':{'font':'a\\\" onclick=\\\"b'}},{'insert':'\\n'}]")
            << "<p>x</p>";
        QTest::newRow("image with a web source")
            << doc("[{'insert':'a\\n'},{'insert':{'image':'https://t.test/p.png'}},{'insert':'\\n'}]")
            << "<p>a</p>";
        // An unknown list value leaves the line an ordinary paragraph.
        QTest::newRow("unknown size and list values") << doc(
            "[{'insert':'x','attributes':{'size':'10px'}},{'insert':'\\n','attributes':{'list':'checked'}}]")
                                                      << "<p>x</p>";
    }

    void unsafeValuesAreLeftOut()
    {
        QFETCH(RichDocument, document);
        QFETCH(QString, html);
        QCOMPARE(quillDocumentToHtml(document).value_or(QString()), html);
    }
};

RZ_TEST_CLASS(MailHtmlTest)
#include "mail_html_test.moc"
