/*
 * Checks the forms a table takes outside the editor and the rules for inline image sources. Cell
 * texts go into a JSON embed and back, into plain text and into mail HTML; an embed that can't be
 * read becomes a table of one empty cell instead of an error. Image sources are asked two separate
 * questions, whether they decode to bytes and whether they count as inline.
 */
#include "kit/richtext/inline_image.h"
#include "kit/richtext/table_embed.h"
#include "support/test_group.h"

#include <QtTest>

using namespace kit::richtext;

class TableEmbedTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void embedValueIsCompactJson()
    {
        const DeltaEmbed embed = tableBlockEmbed(
            {{QStringLiteral("a \"q\""), QStringLiteral("b")}, {QStringLiteral("é")}});
        QCOMPARE(embed.type, QStringLiteral("table"));
        // Compared as exact text: no spaces, quotes escaped, é written as itself, and the short
        // second row not padded.
        QCOMPARE(embed.value, QStringLiteral("{\"cells\":[[\"a \\\"q\\\"\",\"b\"],[\"é\"]]}"));
        QCOMPARE(tableCellsFromData(embed.value),
                 TableRows({{QStringLiteral("a \"q\""), QStringLiteral("b")}, {QStringLiteral("é")}}));
    }

    void readingCells_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<TableRows>("rows");
        const TableRows oneEmpty{{QString()}};
        QTest::newRow("ragged rows") << "{\"cells\":[[\"a\",\"b\",\"c\"],[\"d\"],[\"e\",\"f\"]]}"
                                     << TableRows{{"a", "b", "c"}, {"d"}, {"e", "f"}};
        // Values that are not strings take their JSON spelling, so null becomes the word "null"
        // and not an empty cell.
        QTest::newRow("numbers and null")
            << "{\"cells\":[[1,2.5,null,true]]}" << TableRows{{"1", "2.5", "null", "true"}};
        QTest::newRow("not JSON") << "{cells" << oneEmpty;
        QTest::newRow("not an object") << "[[\"a\"]]" << oneEmpty;
        QTest::newRow("no cells") << "{\"rows\":[[\"a\"]]}" << oneEmpty;
        QTest::newRow("cells not a list") << "{\"cells\":\"a\"}" << oneEmpty;
        QTest::newRow("no row") << "{\"cells\":[]}" << oneEmpty;
        // One bad row discards the whole table: the readable "a" before it is lost as well.
        QTest::newRow("an empty row") << "{\"cells\":[[\"a\"],[]]}" << oneEmpty;
        QTest::newRow("a row not a list") << "{\"cells\":[[\"a\"],\"b\"]}" << oneEmpty;
    }

    void readingCells()
    {
        QFETCH(QString, value);
        QFETCH(TableRows, rows);
        QCOMPARE(tableCellsFromData(value), rows);
    }

    // The last row ends with a line break like the others.
    void plainText() { QCOMPARE(tablePlainText({{"a", "b"}, {"c", "d"}}), QStringLiteral("a | b\nc | d\n")); }

    void mailHtml_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("html");
        // The HTML is compared whole, so a change in style order or spacing breaks these rows.
        const QString open = QStringLiteral("<table style=\"border-collapse:collapse;margin:8px 0\">");
        const QString td = QStringLiteral("<td style=\"border:1px solid #c7c7c7;padding:4px 8px\">");
        QTest::newRow("rows keep their own cell count")
            << tableBlockEmbed({{"a", "b"}, {"c"}}).value
            << open + "<tr>" + td + "a</td>" + td + "b</td></tr><tr>" + td + "c</td></tr></table>";
        // The slash and both quote marks are escaped too, while é passes through unchanged.
        QTest::newRow("special characters")
            << tableBlockEmbed({{"a&b<c>\"d'/é"}}).value
            << open + "<tr>" + td + "a&amp;b&lt;c&gt;&quot;d&#39;&#47;é</td></tr></table>";
        // Unreadable input goes through the one-empty-cell fallback, hence a single empty td.
        QTest::newRow("unreadable data") << "nope" << open + "<tr>" + td + "</td></tr></table>";
    }

    void mailHtml()
    {
        QFETCH(QString, value);
        QFETCH(QString, html);
        QCOMPARE(tableEmbedToHtml(value), html);
    }

    void imageSources_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("decoded");
        // Wider than decoded: a damaged data URI gives no bytes but still counts as inline.
        QTest::addColumn<bool>("kept");
        // AAEC is base64 for the bytes 0, 1, 2, which the test below compares.
        QTest::newRow("data uri") << "data:image/png;base64,AAEC" << true << true;
        QTest::newRow("cid") << "cid:part1@x" << false << true;
        QTest::newRow("upper-case cid") << "CID:part1" << false << true;
        // Upper case is accepted as an inline source, yet this spelling is not decoded.
        QTest::newRow("upper-case data prefix") << "DATA:IMAGE/PNG;base64,AAEC" << false << true;
        QTest::newRow("no comma") << "data:image/png;base64" << false << true;
        QTest::newRow("bad base64") << "data:image/png;base64,@@@" << false << true;
        QTest::newRow("web address") << "https://x.test/a.png" << false << false;
        QTest::newRow("relative path") << "a.png" << false << false;
    }

    void imageSources()
    {
        QFETCH(QString, source);
        QFETCH(bool, decoded);
        QFETCH(bool, kept);
        QCOMPARE(inlineImageBytes(source).has_value(), decoded);
        QCOMPARE(isInlineImageSource(source), kept);
        // The length 3 is given because the first byte is zero; without it QByteArray would stop
        // there and be empty.
        if (decoded)
            QCOMPARE(*inlineImageBytes(source), QByteArray("\x00\x01\x02", 3));
    }

    void mimeTypes()
    {
        // The type comes from the file name's extension, whatever its case.
        QCOMPARE(inlineImageMime(QStringLiteral("PHOTO.JPEG")),
                 std::optional<QString>(QStringLiteral("image/jpeg")));
        QCOMPARE(inlineImageMime(QStringLiteral("a.webp")),
                 std::optional<QString>(QStringLiteral("image/webp")));
        // An extension it doesn't know gives no value, not a general type.
        QCOMPARE(inlineImageMime(QStringLiteral("a.tiff")), std::nullopt);
        QCOMPARE(inlineImageDataUri(QStringLiteral("image/gif"), QByteArray("ab")),
                 QStringLiteral("data:image/gif;base64,YWI="));
    }
};

RZ_TEST_CLASS(TableEmbedTest)
#include "table_embed_test.moc"
