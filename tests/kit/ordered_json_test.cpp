/*
 * Pins down the exact bytes that OrderedJson writes: member order, string escapes, number formats
 * and nesting. Values are built with insert and append, written with toJson and compared as text,
 * since comparing parsed objects would hide the order. Strings and scalars are also given to Qt's
 * parser, which checks that the output is valid JSON. The last tests cover how a null value takes
 * on a kind and how values pass to and from Qt's JSON types.
 */
#include "kit/ordered_json.h"
#include "support/test_group.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <limits>

using kit::OrderedJson;

class OrderedJsonTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void memberOrderIsKept()
    {
        OrderedJson o = OrderedJson::object();
        o.insert(QStringLiteral("zeta"), 1).insert(QStringLiteral("alpha"), 2).insert(QStringLiteral("mid"), 3);
        QCOMPARE(o.toJson(), QByteArray("{\"zeta\":1,\"alpha\":2,\"mid\":3}"));
    }

    void replaceKeepsThePosition()
    {
        OrderedJson o = OrderedJson::object();
        o.insert(QStringLiteral("a"), 1).insert(QStringLiteral("b"), 2).insert(QStringLiteral("c"), 3);
        // Inserting an existing key overwrites its value where it stands, even with another type.
        // The size check below shows that no second "a" was added.
        o.insert(QStringLiteral("a"), QStringLiteral("x"));
        QCOMPARE(o.toJson(), QByteArray("{\"a\":\"x\",\"b\":2,\"c\":3}"));
        QCOMPARE(o.members().size(), size_t(3));
    }

    void strings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("json");

        QTest::newRow("plain") << "hello" << QByteArray("\"hello\"");
        QTest::newRow("quote and backslash")
            << "say \"hi\" \\ bye" << QByteArray("\"say \\\"hi\\\" \\\\ bye\"");
        QTest::newRow("named controls") << "a\nb\rc\td\be\ff" << QByteArray("\"a\\nb\\rc\\td\\be\\ff\"");
        QTest::newRow("other controls")
            << QString(QChar(0x01)) + QChar(0x1f) << QByteArray("\"\\u0001\\u001f\"");
        QTest::newRow("slash kept") << "a/b" << QByteArray("\"a/b\"");
        // The emoji takes two UTF-16 units in a QString but has to come out as one four-byte UTF-8
        // sequence, not as two separate halves.
        QTest::newRow("non-ascii as is") << "é€😀" << QString("\"é€😀\"").toUtf8();
        QTest::newRow("empty") << "" << QByteArray("\"\"");
    }

    void strings()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, json);
        QCOMPARE(OrderedJson(text).toJson(), json);
        // What we write reads back to the same text.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + json + "]");
        // The brackets put around the string are needed because QJsonDocument expects an array or
        // an object at the top level.
        QCOMPARE(doc.array().at(0).toString(), text);
    }

    void scalars_data()
    {
        QTest::addColumn<QVariant>("value"); // built into OrderedJson below
        QTest::addColumn<QByteArray>("json");

        // An invalid QVariant matches no case of the switch in scalars(), so the
        // default-constructed value is written, which is null.
        QTest::newRow("null") << QVariant() << QByteArray("null");
        QTest::newRow("true") << QVariant(true) << QByteArray("true");
        QTest::newRow("false") << QVariant(false) << QByteArray("false");
        QTest::newRow("int") << QVariant(42) << QByteArray("42");
        QTest::newRow("negative") << QVariant(-7) << QByteArray("-7");
        // This is 2^53 + 1, which a double can't hold: passing through one would give
        // 9007199254740992.
        QTest::newRow("int64 beyond 2^53")
            << QVariant(qint64(9007199254740993LL)) << QByteArray("9007199254740993");
        QTest::newRow("fraction") << QVariant(1.5) << QByteArray("1.5");
        QTest::newRow("shortest fraction") << QVariant(0.1) << QByteArray("0.1");
        // The ".0" is kept so that a whole double can still be told from an integer in the text.
        QTest::newRow("whole double") << QVariant(2.0) << QByteArray("2.0");
        QTest::newRow("large double") << QVariant(1e300) << QByteArray("1e+300");
        // JSON has no notation for NaN or infinity, so both become null and the output still
        // parses.
        QTest::newRow("nan is null") << QVariant(std::nan("")) << QByteArray("null");
        QTest::newRow("infinity is null")
            << QVariant(std::numeric_limits<double>::infinity()) << QByteArray("null");
    }

    void scalars()
    {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, json);
        OrderedJson j;
        // Picks the constructor by the stored type, so that each row tests its own overload; a
        // bool sent through the int one would be written as 1 or 0.
        switch (value.typeId()) {
        case QMetaType::Bool:
            j = OrderedJson(value.toBool());
            break;
        case QMetaType::Int:
            j = OrderedJson(value.toInt());
            break;
        case QMetaType::LongLong:
            j = OrderedJson(value.toLongLong());
            break;
        case QMetaType::Double:
            j = OrderedJson(value.toDouble());
            break;
        default:
            break;
        }
        QCOMPARE(j.toJson(), json);
        QVERIFY(!QJsonDocument::fromJson("[" + json + "]").isNull());
    }

    void nested()
    {
        OrderedJson inner = OrderedJson::object();
        inner.insert(QStringLiteral("to"), OrderedJson(OrderedJson::Array{"a@x.fr", "b@x.fr"}));
        inner.insert(QStringLiteral("empty"), OrderedJson::object());
        OrderedJson list = OrderedJson::array();
        // A null appended to a list keeps its place as an element, and an empty array stays []
        // rather than being dropped.
        list.append(1).append(OrderedJson()).append(OrderedJson::array());
        OrderedJson outer = OrderedJson::object();
        outer.insert(QStringLiteral("v"), 2)
            .insert(QStringLiteral("msg"), inner)
            .insert(QStringLiteral("list"), list);
        QCOMPARE(outer.toJson(),
                 QByteArray(
                     "{\"v\":2,\"msg\":{\"to\":[\"a@x.fr\",\"b@x.fr\"],\"empty\":{}},\"list\":[1,null,[]]}"));
    }

    void buildingFromNull()
    {
        // A default-constructed value is null, and the first call decides its kind: insert makes
        // it an object, append an array. After that the other call throws std::logic_error instead
        // of converting the value and losing its content.
        OrderedJson o;
        o.insert(QStringLiteral("k"), true);
        QVERIFY(o.isObject());
        OrderedJson a;
        a.append(1);
        QVERIFY(a.isArray());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, a.insert(QStringLiteral("k"), 1));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, o.append(1));
    }

    void qtJsonConversions()
    {
        const QJsonDocument doc = QJsonDocument::fromJson("{\"b\":[1,2.5,\"x\",null,true],\"a\":{\"n\":-3}}");
        const OrderedJson j = OrderedJson::fromQJson(doc.object());
        // Qt's object comes with sorted keys; integers stay integers.
        QCOMPARE(j.toJson(), QByteArray("{\"a\":{\"n\":-3},\"b\":[1,2.5,\"x\",null,true]}"));
        // QJsonObject equality doesn't depend on the order of keys, so this checks that the values
        // survive the way there and back.
        QCOMPARE(j.toQJson().toObject(), doc.object());
    }
};

RZ_TEST_CLASS(OrderedJsonTest)
#include "ordered_json_test.moc"
