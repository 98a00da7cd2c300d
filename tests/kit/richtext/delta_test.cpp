/*
 * Tests a rich text model made of insert, retain and delete operations. Fixtures are mostly
 * written as JSON, parsed, put through one operation and compared as JSON again, so the exact
 * split into operations counts and not just the resulting text. Composing applies a change to a
 * document or folds two changes into one; diffing goes the other way, and its result is checked by
 * composing it back. The last test covers the document wrapper, which adds the closing line end
 * that a bare list of operations may lack.
 */
#include "kit/richtext/delta.h"
#include "kit/richtext/rich_document.h"
#include "support/rich_text_fixtures.h"
#include "support/test_group.h"

#include <QtTest>

using namespace kit::richtext;

namespace {

const DeltaAttributes bold{{QStringLiteral("bold"), true}};
const DeltaAttributes italic{{QStringLiteral("italic"), true}};
const DeltaEmbed table{QStringLiteral("table"), QStringLiteral("{\"cells\":[[\"a\"]]}")};
const DeltaEmbed image{QStringLiteral("image"), QStringLiteral("cid:x")};

// Takes fixtures that must be valid. A bad one ends the whole program through qFatal, since a
// comparison against a broken fixture would mean nothing.
Delta parsed(const QByteArray &json)
{
    const auto delta = Delta::fromJson(QByteArray(json));
    if (!delta)
        qFatal("bad fixture %s", json.constData());
    return *delta;
}

} // namespace

class DeltaTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pushJoinsLikeNeighbours()
    {
        Delta d;
        d.insert(QStringLiteral("ab")).insert(QStringLiteral("c")).insert(QStringLiteral("d"), bold);
        d.insert(table).insert(table);
        // Text joins only when the attributes match: "abc", bold "d" and the two equal tables make
        // four operations. An embed counts as one position, so the length is 3 + 1 + 1 + 1 = 6.
        QCOMPARE(d.ops().size(), 4);
        QCOMPARE(d.ops()[0].text(), QStringLiteral("abc"));
        QCOMPARE(d.length(), 6);
        // Attributes compare without regard to their order.
        Delta e;
        e.insert(QStringLiteral("x"), {{QStringLiteral("bold"), true}, {QStringLiteral("italic"), true}});
        e.insert(QStringLiteral("y"), {{QStringLiteral("italic"), true}, {QStringLiteral("bold"), true}});
        QCOMPARE(e.ops().size(), 1);
    }

    void insertGoesAheadOfDelete()
    {
        Delta a;
        // Inserting before or after a deletion at the same place gives the same result, so one
        // order is kept for both. Without it, equal changes would compare as different.
        a.retain(1).remove(2).insert(QStringLiteral("x"));
        Delta b;
        b.retain(1).insert(QStringLiteral("x")).remove(2);
        QCOMPARE(a, b);
        QCOMPARE(a.toJson(), j("[{'retain':1},{'insert':'x'},{'delete':2}]"));
    }

    void compose_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<QByteArray>("expected");

        // The change stops after the new text; what it doesn't reach, here "c" and the line end,
        // is kept.
        QTest::newRow("insert in the middle")
            << j("[{'insert':'ac\\n'}]") << j("[{'retain':1},{'insert':'b'}]") << j("[{'insert':'abc\\n'}]");
        // Retaining one character leaves "a"; the two deleted are "b" from the bold operation and
        // "c" from the plain one, so both operations are cut.
        QTest::newRow("delete across ops")
            << j("[{'insert':'ab','attributes':{'bold':true}},{'insert':'cd\\n'}]")
            << j("[{'retain':1},{'delete':2}]")
            << j("[{'insert':'a','attributes':{'bold':true}},{'insert':'d\\n'}]");
        QTest::newRow("format a range")
            << j("[{'insert':'abc\\n'}]") << j("[{'retain':1},{'retain':1,'attributes':{'bold':true}}]")
            << j("[{'insert':'a'},{'insert':'b','attributes':{'bold':true}},{'insert':'c\\n'}]");
        QTest::newRow("null removes an attribute")
            << j("[{'insert':'ab','attributes':{'bold':true,'italic':true}},{'insert':'\\n'}]")
            << j("[{'retain':2,'attributes':{'bold':null}}]")
            << j("[{'insert':'ab','attributes':{'italic':true}},{'insert':'\\n'}]");
        // The second line end is at position 3, after "a", a line end and "b". A line's format
        // sits on the character that ends it, so only that one is marked.
        QTest::newRow("line attribute on the line end")
            << j("[{'insert':'a\\nb\\n'}]") << j("[{'retain':3},{'retain':1,'attributes':{'list':'bullet'}}]")
            << j("[{'insert':'a\\nb'},{'insert':'\\n','attributes':{'list':'bullet'}}]");
        QTest::newRow("embed replaced")
            << j("[{'insert':'a\\n'},{'insert':{'table':'{}'}},{'insert':'\\n'}]")
            << j("[{'retain':2},{'insert':{'table':'{\\'cells\\':[]}'}},{'delete':1}]")
            << j("[{'insert':'a\\n'},{'insert':{'table':'{\\'cells\\':[]}'}},{'insert':'\\n'}]");
        // The change covers one character out of three, and the rest comes through.
        QTest::newRow("change past the end keeps the rest")
            << j("[{'insert':'ab\\n'}]") << j("[{'delete':1}]") << j("[{'insert':'b\\n'}]");
    }

    void compose()
    {
        QFETCH(QByteArray, document);
        QFETCH(QByteArray, change);
        QFETCH(QByteArray, expected);
        QCOMPARE(parsed(document).compose(parsed(change)).toJson(), expected);
    }

    void composeOfTwoChanges()
    {
        // Two changes composed first, then applied, give the same as applying them in turn.
        const Delta document = parsed(j("[{'insert':'hello world\\n'}]"));
        const Delta first = parsed(j("[{'retain':5},{'delete':6},{'insert':' there'}]"));
        // Positions here count in the result of the first change, "hello there". The "!" lands at
        // position 6, one character into the inserted " there", so composing the two changes has
        // to split that insert to give "hello !there".
        const Delta second = parsed(
            j("[{'retain':1,'attributes':{'bold':true}},{'retain':5},{'insert':'!'}]"));
        QCOMPARE(document.compose(first.compose(second)), document.compose(first).compose(second));
    }

    void diff_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QByteArray>("change");

        QTest::newRow("same") << j("[{'insert':'ab\\n'}]") << j("[{'insert':'ab\\n'}]") << j("[]");
        QTest::newRow("typed") << j("[{'insert':'ac\\n'}]") << j("[{'insert':'abc\\n'}]")
                               << j("[{'retain':1},{'insert':'b'}]");
        // The diff treats a formatting difference as other content: it inserts the bold "b" and
        // deletes the plain one, rather than retaining it with an attribute.
        QTest::newRow("made bold")
            << j("[{'insert':'abc\\n'}]")
            << j("[{'insert':'a'},{'insert':'b','attributes':{'bold':true}},{'insert':'c\\n'}]")
            << j("[{'retain':1},{'insert':'b','attributes':{'bold':true}},{'delete':1}]");
        QTest::newRow("embed value changed") << j("[{'insert':{'image':'cid:a'}},{'insert':'\\n'}]")
                                             << j("[{'insert':{'image':'cid:b'}},{'insert':'\\n'}]")
                                             << j("[{'insert':{'image':'cid:b'}},{'delete':1}]");
    }

    void diff()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QByteArray, change);
        const Delta change2 = parsed(from).diff(parsed(to));
        QCOMPARE(change2.toJson(), change);
        QCOMPARE(parsed(from).compose(change2), parsed(to));
    }

    void slice()
    {
        const Delta d = Delta().insert(QStringLiteral("ab"), bold).insert(image).insert(QStringLiteral("cd\n"));
        // The end is exclusive: positions 1 to 3 hold "b", the image and "c", each one position
        // long.
        QCOMPARE(
            d.slice(1, 4).toJson(),
            j("[{'insert':'b','attributes':{'bold':true}},{'insert':{'image':'cid:x'}},{'insert':'c'}]"));
        QCOMPARE(d.slice(0, 2).concat(d.slice(2, d.length())), d);
    }

    void jsonRoundTripAndRefusals_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");

        // Valid rows are compared byte for byte after the round trip, so they have to be written
        // just as toJson() writes them, down to the order of the attributes.
        QTest::newRow("document") << QByteArray(
            j("[{'insert':'a','attributes':{'link':'https://x.test/"
              "?a=1&b=2','size':'large'}},{'insert':{'table':'{\\'cells\\':[[\\'1\\']]}'}},{'insert':'\\n','"
              "attributes':{'indent':2}}]"))
                                  << true;
        // A null attribute carries meaning in a change, the removal of a format, and must not be
        // dropped when read or written.
        QTest::newRow("change") << j("[{'retain':3,'attributes':{'bold':null}},{'delete':2}]") << true;
        QTest::newRow("not a list") << j("{'insert':'a'}") << false;
        QTest::newRow("not JSON") << QByteArray("[{") << false;
        QTest::newRow("op without a kind") << j("[{'attributes':{}}]") << false;
        QTest::newRow("embed of two members") << j("[{'insert':{'a':'1','b':'2'}}]") << false;
        QTest::newRow("embed value not a text") << j("[{'insert':{'a':1}}]") << false;
        QTest::newRow("negative retain") << j("[{'retain':-1}]") << false;
        QTest::newRow("fractional delete") << j("[{'delete':1.5}]") << false;
        QTest::newRow("attributes not a map") << j("[{'insert':'a','attributes':[1]}]") << false;
    }

    void jsonRoundTripAndRefusals()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        const auto delta = Delta::fromJson(json);
        QCOMPARE(delta.has_value(), valid);
        if (valid)
            QCOMPARE(delta->toJson(), json);
    }

    void documentAlwaysEndsWithALine()
    {
        QCOMPARE(RichDocument().toJson(), j("[{'insert':'\\n'}]"));
        QCOMPARE(RichDocument(Delta().insert(QStringLiteral("a"))).toPlainText(), QStringLiteral("a\n"));
        QCOMPARE(RichDocument(Delta().insert(image)).toJson(),
                 j("[{'insert':{'image':'cid:x'}},{'insert':'\\n'}]"));
        // A change that removes the last line end leaves one in place.
        RichDocument doc(Delta().insert(QStringLiteral("ab\n")));
        doc.apply(Delta().retain(2).remove(1));
        QCOMPARE(doc.toPlainText(), QStringLiteral("ab\n"));
        QVERIFY(!doc.hasEmbed());
        doc.apply(Delta().insert(table));
        QVERIFY(doc.hasEmbed());
        // The callback supplies the text for an embed. Without it the embed shows as one
        // replacement character, matching the single position it takes in the document.
        QCOMPARE(doc.toPlainText([](const DeltaEmbed &e) { return e.type; }), QStringLiteral("tableab\n"));
        QCOMPARE(doc.toPlainText().at(0), QChar(QChar::ObjectReplacementCharacter));
    }
};

RZ_TEST_CLASS(DeltaTest)
#include "delta_test.moc"
