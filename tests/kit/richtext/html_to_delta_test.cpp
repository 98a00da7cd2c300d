/*
 * Checks the two conversions between mail HTML and rich text documents. The first test feeds small
 * pieces of HTML to the reader and compares the operations it gives, which fixes how blocks,
 * attributes, tables, pictures and scripts are treated. Two smaller tests cover the parser's tag
 * case and missing body, and very deep nesting. The round trips then join reader and writer: the
 * listed documents must come back equal, while HTML from elsewhere only has to stop changing once
 * it was read and saved.
 */
#include "kit/html/html_document.h"
#include "kit/richtext/html_to_delta.h"
#include "kit/richtext/inline_image.h"
#include "kit/richtext/mail_html.h"
#include "kit/richtext/table_embed.h"
#include "support/rich_text_fixtures.h"
#include "support/test_group.h"

#include <QtTest>

using namespace kit::richtext;

class HtmlToDeltaTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reading_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QByteArray>("json");

        // A document is never without a line, so nothing at all reads as one line end.
        const QByteArray empty = j("[{'insert':'\\n'}]");
        QTest::newRow("empty") << "" << empty;
        QTest::newRow("blank") << "  \n\t " << empty;
        QTest::newRow("body of blank text only") << "<body> &nbsp;\u3000 </body>" << empty;
        QTest::newRow("frameset: no body") << "<frameset><frame src=\"a.html\"></frameset>" << empty;
        QTest::newRow("bare text") << "hello" << j("[{'insert':'hello\\n'}]");
        QTest::newRow("two paragraphs, line feeds between dropped") << "<p>a</p>\n<p>b</p>\n"
                                                                    << j("[{'insert':'a\\nb\\n'}]");
        // Only the outer block ends a line; the paragraphs inside it add text and no line end,
        // hence "ab".
        QTest::newRow("div of two paragraphs is one line")
            << "<div><p>a</p><p>b</p></div>" << j("[{'insert':'ab\\n'}]");
        QTest::newRow("br keeps the paragraph's attributes")
            << "<p style=\"text-align:center\">a<br>b</p>"
            << j("[{'insert':'a'},{'insert':'\\n','attributes':{'align':'center'}},{'insert':'b'},"
                 "{'insert':'\\n','attributes':{'align':'center'}}]");
        // Three em of padding make one level, so 6em gives indent 2. Left alignment is the default
        // and isn't stored, which leaves the second line end plain.
        QTest::newRow("align and indent")
            << "<p style=\"text-align: center; padding-left: 6em\">x</p><p style=\"text-align:left\">y</p>"
            << j("[{'insert':'x'},{'insert':'\\n','attributes':{'align':'center','indent':2}},{'insert':'"
                 "y\\n'}]");
        // The inner list makes no line of its own; "sub" runs on after "two" and the outer item's
        // end closes both.
        QTest::newRow("nested list joins its item")
            << "<ul><li>one</li><li>two<ul><li>sub</li></ul></li></ul>"
            << j("[{'insert':'one'},{'insert':'\\n','attributes':{'list':'bullet'}},{'insert':'twosub'},"
                 "{'insert':'\\n','attributes':{'list':'bullet'}}]");
        // The line feeds between the tags are kept as text here, unlike those between top-level
        // paragraphs. They close plain lines, and the quote format goes to the last, empty line
        // alone.
        QTest::newRow("quote with line feeds in the source")
            << "<blockquote>\n<p>a</p>\n<p>b</p>\n</blockquote>"
            << j("[{'insert':'\\na\\nb\\n'},{'insert':'\\n','attributes':{'blockquote':true}}]");
        // The source is trimmed to cid:part1. The picture gets a line of its own, with plain line
        // ends before and after it, so the alignment ends up on the empty line that the
        // paragraph's end leaves.
        QTest::newRow("image inside a paragraph")
            << "<p style=\"text-align:center\">x<img src=\" cid:part1 \"></p>"
            << j("[{'insert':'x\\n'},{'insert':{'image':'cid:part1'}},{'insert':'\\n'},"
                 "{'insert':'\\n','attributes':{'align':'center'}}]");
        // A picture on the web is left out and no line is split off for it, so "x" keeps its
        // alignment.
        QTest::newRow("web image inside a paragraph")
            << "<p style=\"text-align:center\">x<img src=\"https://t.test/a.png\"></p>"
            << j("[{'insert':'x'},{'insert':'\\n','attributes':{'align':'center'}}]");
        QTest::newRow("table cells trimmed, th included")
            << "<table><tr><td> a </td><th>b</th></tr></table>"
            << j("[{'insert':{'table':'{\\'cells\\':[[\\'a\\',\\'b\\']]}'}},{'insert':'\\n'}]");
        QTest::newRow("cell text keeps no break")
            << "<table><tr><td>a<br>b</td></tr></table>"
            << j("[{'insert':{'table':'{\\'cells\\':[[\\'ab\\']]}'}},{'insert':'\\n'}]");
        QTest::newRow("table without rows") << "<table></table><p>x</p>" << j("[{'insert':'x\\n'}]");
        // One row without cells is enough to drop the whole table, "a" included.
        QTest::newRow("table with an empty row") << "<table><tr><td>a</td></tr><tr></tr></table>" << empty;
        // At the top level a bold tag gives only its text; the next row has the same tag in a
        // paragraph, where the format is kept.
        QTest::newRow("top-level b is plain") << "<b>x</b>" << j("[{'insert':'x\\n'}]");
        QTest::newRow("b in a paragraph")
            << "<p><b>x</b></p>" << j("[{'insert':'x','attributes':{'bold':true}},{'insert':'\\n'}]");
        QTest::newRow("link with empty href") << "<p><a href=\"\">x</a></p>" << j("[{'insert':'x\\n'}]");
        // 1.5em is read as large and the family list is reduced to monospace. The class says huge,
        // and loses to the style.
        QTest::newRow("size and font from style win over classes")
            << "<p><span class=\"ql-size-huge\" style=\"font-size: 1.5em; font-family: 'Courier New', "
               "monospace\">x</span></p>"
            << j("[{'insert':'x','attributes':{'font':'monospace','size':'large'}},{'insert':'\\n'}]");
        QTest::newRow("classes when no style")
            << "<p class=\"ql-indent-2 ql-align-right\"><span class=\"ql-size-huge ql-bg-yellow "
               "ql-font-serif\">x</span></p>"
            << j("[{'insert':'x','attributes':{'background':'yellow','font':'serif','size':'huge'}},"
                 "{'insert':'\\n','attributes':{'align':'right','indent':2}}]");
        QTest::newRow("spaces kept") << "<p>  a  b </p>" << j("[{'insert':'  a  b \\n'}]");
        // A size counts only when its text matches exactly. Neither 1.5EM nor a value with
        // !important does, so both spans are plain and join into "ab".
        QTest::newRow("sizes compared exactly") << "<p><span style=\"font-size:1.5EM\">a</span><span "
                                                   "style=\"font-size:1.5em !important\">b</span></p>"
                                                << j("[{'insert':'ab\\n'}]");
        // Unlike a size, an alignment with more after it is kept as written, !important included.
        QTest::newRow("align taken whole")
            << "<p style=\"text-align:center !important\">a</p>"
            << j("[{'insert':'a'},{'insert':'\\n','attributes':{'align':'center !important'}}]");
        // An inherited alignment isn't stored. Right padding counts toward the indent as left
        // padding does, even without a right-to-left direction: 3.0em / 3 = 1.
        QTest::newRow("right to left as written")
            << "<p style=\"direction:rtl; text-align:inherit\">a</p><p style=\"padding-right:3.0em\">b</p>"
            << j("[{'insert':'a'},{'insert':'\\n','attributes':{'direction':'rtl'}},{'insert':'b'},"
                 "{'insert':'\\n','attributes':{'indent':1}}]");
        // The padding is divided by 3 and rounded: 1em gives 0 and still overrides the class,
        // 4.5em gives 1.5 and so 2, and 30em gives 10, which is held to 8. A padding in px isn't
        // read, so the class decides, and its 12 isn't held to 8.
        QTest::newRow("indent levels")
            << "<p style=\"padding-left:1em\" class=\"ql-indent-3\">a</p><p style=\"padding-left:30em\">b</p>"
               "<p style=\"padding-left:12px\" class=\"ql-indent-12\">c</p><p "
               "style=\"padding-left:4.5em\">d</p>"
            << j("[{'insert':'a\\nb'},{'insert':'\\n','attributes':{'indent':8}},{'insert':'c'},"
                 "{'insert':'\\n','attributes':{'indent':12}},{'insert':'d'},{'insert':'\\n','attributes':{'"
                 "indent':2}}]");
        // Names are matched without regard to case or surrounding spaces and a later declaration
        // wins, so blue replaces red. Parts without a name or a value are skipped.
        QTest::newRow("declarations")
            << "<p><span style=\"color:red;;:x; COLOR : blue ;background-color: ;\">a</span></p>"
            << j("[{'insert':'a','attributes':{'color':'blue'}},{'insert':'\\n'}]");
        // The line feed becomes a line end with neither the bold of its text nor the paragraph's
        // alignment; only the paragraph's own end is aligned.
        QTest::newRow("line feed in text ends a bare line")
            << "<p style=\"text-align:right\"><b>a\nb</b></p>"
            << j("[{'insert':'a','attributes':{'bold':true}},{'insert':'\\n'},{'insert':'b','attributes':{'"
                 "bold':true}},"
                 "{'insert':'\\n','attributes':{'align':'right'}}]");
        QTest::newRow("unknown tag gives its text")
            << "<X-Widget data-a=\"1\">hi <Foo>there</Foo></X-Widget>" << j("[{'insert':'hi there\\n'}]");
        QTest::newRow("scripts and style sheets give no text")
            << "<p>a<script>x()</script><style>p{}</style></p><script>y()</script>"
            << j("[{'insert':'a\\n'}]");
        QTest::newRow("head not read")
            << "<html><head><title>T</title><style>p{}</style></head><body>b</body></html>"
            << j("[{'insert':'b\\n'}]");
        QTest::newRow("top-level image kept") << "<img src=\"cid:logo\"><p>a</p>"
                                              << j("[{'insert':{'image':'cid:logo'}},{'insert':'\\na\\n'}]");
        QTest::newRow("top-level web image dropped")
            << "<img src=\"http://t.test/x.png\"><p>a</p>" << j("[{'insert':'a\\n'}]");
        QTest::newRow("top-level br is an empty line") << "<br><p>a</p>" << j("[{'insert':'\\na\\n'}]");
        QTest::newRow("entities decoded")
            << "<p><a href=\"https://x.test/?a=1&amp;b=2\">&lt;&eacute;&gt;</a></p>"
            << j("[{'insert':'<é>','attributes':{'link':'https://x.test/?a=1&b=2'}},"
                 "{'insert':'\\n'}]");
    }

    void reading()
    {
        QFETCH(QString, html);
        QFETCH(QByteArray, json);
        const RichDocument read = htmlToQuillDocument(html);
        const auto expected = Delta::fromJson(json);
        QVERIFY(expected);
        // Compared as operations, not as bytes, so the expected JSON need not match the writer's
        // formatting; the JSON read appears only in the failure message.
        QVERIFY2(read.delta() == *expected, read.toJson().constData());
    }

    void parserKeepsUnknownTagsInLowerCase()
    {
        const auto document = kit::HtmlDocument::parse(QStringLiteral("<X-Widget>hi</X-Widget>"));
        QVERIFY(document.body());
        QCOMPARE(document.body()->children().first()->tag(), QStringLiteral("x-widget"));
        // A frameset page has no body, and body() is then null. The reader has to cope with that,
        // as in the row "frameset: no body".
        const auto frames = kit::HtmlDocument::parse(QStringLiteral("<frameset><frame></frameset>"));
        QVERIFY(!frames.body());
    }

    void veryDeepNestingIsRead()
    {
        QString html;
        // None of the spans is closed, so the text sits 20000 levels down. Reading it with one
        // nested call per level could exhaust the stack.
        for (int i = 0; i < 20000; ++i)
            html += QStringLiteral("<span>");
        html += QStringLiteral("deep");
        QCOMPARE(htmlToQuillDocument(html).toPlainText(), QStringLiteral("deep\n"));
    }

    // Drafts do not grow: document -> HTML -> document is the identity, and saving what was
    // reopened writes the same HTML again.
    void roundTrip_data()
    {
        QTest::addColumn<RichDocument>("document");
        // Gives the image row a picture carried in the HTML itself, next to the cid: ones that
        // refer to a mail part.
        const QString picture = inlineImageDataUri(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
        QTest::newRow("paragraphs") << doc("[{'insert':'one\\ntwo\\n'}]");
        QTest::newRow("empty lines at start, middle and end")
            << doc("[{'insert':'\\n\\na\\n\\n\\nb\\n\\n'}]");
        QTest::newRow("formatted lines")
            << doc("[{'insert':'a'},{'insert':'\\n','attributes':{'align':'center'}},{'insert':'b'},"
                   "{'insert':'\\n','attributes':{'indent':3}},{'insert':'c'},{'insert':'\\n','attributes':{'"
                   "align':'justify'}}]");
        QTest::newRow("lists") << doc(
            "[{'insert':'a'},{'insert':'\\n','attributes':{'list':'bullet'}},{'insert':'b'},"
            "{'insert':'\\n','attributes':{'list':'bullet','indent':1}},{'insert':'\\n','attributes':{'list':"
            "'bullet'}},"
            "{'insert':'c'},{'insert':'\\n','attributes':{'list':'ordered'}},{'insert':'after\\n'}]");
        // Neighbouring quote lines, one of them empty, must come back as separate lines each with
        // its own format, unlike the foreign quote in reading_data().
        QTest::newRow("quotes") << doc(
            "[{'insert':'q1'},{'insert':'\\n','attributes':{'blockquote':true}},"
            "{'insert':'\\n','attributes':{'blockquote':true}},{'insert':'q2'},"
            "{'insert':'\\n','attributes':{'blockquote':true}},{'insert':'indented'},"
            "{'insert':'\\n','attributes':{'blockquote':true,'indent':1}},{'insert':'x\\n'}]");
        // The upper-case scheme in CID:c has to be accepted like the lower-case one and still come
        // back as written.
        QTest::newRow("images at start, middle and end")
            << RichDocument(Delta()
                                .insert(DeltaEmbed{imageEmbedType, picture})
                                .insert(QStringLiteral("\ntext\n"))
                                .insert(DeltaEmbed{imageEmbedType, QStringLiteral("cid:b@x")})
                                .insert(QStringLiteral("\n\n"))
                                .insert(DeltaEmbed{imageEmbedType, QStringLiteral("CID:c")})
                                .insert(QStringLiteral("\n")));
        // The first table has rows of unequal length and characters that HTML must escape; the
        // second has an empty cell, which must not vanish.
        QTest::newRow("tables") << RichDocument(Delta()
                                                    .insert(tableBlockEmbed({{"a & b", "<c>"}, {"d"}}))
                                                    .insert(QStringLiteral("\nbetween\n"))
                                                    .insert(tableBlockEmbed({{"", "x"}}))
                                                    .insert(QStringLiteral("\n")));
        QTest::newRow("right to left") << doc(
            "[{'insert':'שלום'},{'insert':'\\n','attributes':{'direction':'rtl'}},{'insert':'مرحبا'},"
            "{'insert':'\\n','attributes':{'direction':'rtl','align':'right','indent':2}},{'insert':'q'},"
            "{'insert':'\\n','attributes':{'direction':'rtl','blockquote':true,'indent':1}},"
            "{'insert':'l'},{'insert':'\\n','attributes':{'direction':'rtl','list':'ordered'}}]");
        QTest::newRow("inline formats")
            << doc("[{'insert':'  lead "
                   "'},{'insert':'b','attributes':{'bold':true}},{'insert':'i','attributes':{'italic':true,"
                   "'underline':true,'strike':true}},{'insert':'l','attributes':{'link':'https://x.test/"
                   "a?b=1&c=\\\"2\\\"',"
                   "'color':'rgb(1, 2, 3)','background':'#ffeeaa','font':'serif','size':'huge'}},"
                   "{'insert':'m','attributes':{'font':'monospace','size':'small'}},{'insert':'s','"
                   "attributes':{'font':'Segoe UI',"
                   "'size':'large'}},{'insert':' <&\\'> \\n'}]");
    }

    void roundTrip()
    {
        QFETCH(RichDocument, document);
        const auto html = quillDocumentToHtml(document);
        QVERIFY(html);
        const RichDocument reopened = htmlToQuillDocument(*html);
        QVERIFY2(reopened == document, (reopened.toJson() + "\n" + html->toUtf8()).constData());
        QCOMPARE(quillDocumentToHtml(reopened), html);
    }

    // Another client's draft settles after one reading: reopening what we saved saves the same.
    void foreignDraftSettles_data()
    {
        QTest::addColumn<QString>("html");
        QTest::newRow("mixed") << QStringLiteral(
            "<div dir=ltr><div>Hi <b>there</b>,</div><div><br></div><div style=\"text-align: center\">x</div>"
            "<img src=\"cid:ii_1\" width=200><blockquote "
            "class=\"gmail_quote\"><div>quoted<br>two</div></blockquote>"
            "<ol><li "
            "class=\"ql-indent-1\">one</li></ol><table><tbody><tr><td>1</td><td>2</td></tr></tbody></table>"
            "<p class=\"ql-align-center ql-direction-rtl\"><span class=\"ql-font-Monospace "
            "ql-size-10px\">c</span></p>"
            "<p style=\"direction:rtl;text-align:inherit;padding-right:45em\">r</p></div>");
        // A value that is left out on saving must not still mark a boundary. If "d" with its
        // dropped colour were written apart from "e", the second reading would join the two and
        // the second save would differ from the first.
        QTest::newRow("values left out do not split lines or runs")
            << QStringLiteral("<p style=\"text-align:cent\u00e9\">a<br>b</p><p>c</p><p><b><span "
                              "style=\"color:url(x)\">d</span></b><b>e</b></p>");
        QTest::newRow("unsafe values")
            << QStringLiteral("<p style=\"text-align:x;y\"><a href=\"javascript:alert(1)\" "
                              "style=\"color:red;background-color:url(x)\">a</a>"
                              "<span style=\"font-family:'  Odd  ', sans\">b</span></p>");
    }

    void foreignDraftSettles()
    {
        QFETCH(QString, html);
        const auto first = quillDocumentToHtml(htmlToQuillDocument(html));
        QVERIFY(first);
        const auto second = quillDocumentToHtml(htmlToQuillDocument(*first));
        // Shows only that the form has settled; which values were kept or dropped isn't checked
        // here.
        QCOMPARE(second, first);
    }
};

RZ_TEST_CLASS(HtmlToDeltaTest)
#include "html_to_delta_test.moc"
