/*
 * Checks how a mail rule is read from JSON and written back as a body. Each reading test sends
 * JSON text through read() into MailRule::fromJson, then looks at the fields, expects a
 * JsonTypeError, or passes the rule on to toBody. Bodies are compared as whole byte strings, so
 * key order, left-out keys and spacing all count. The tests share no state and can run in any
 * order.
 */
#include "features/account/domain/mail_rule.h"
#include "kit/json/json_type_error.h"
#include "support/test_group.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Text that does not parse, or is not an object, becomes an empty object here, because no parse
// error is asked for. A typo in a row's JSON therefore reads like a rule without an id.
MailRule read(const QByteArray &text)
{
    return MailRule::fromJson(QJsonDocument::fromJson(text).object());
}

} // namespace

class MailRuleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A default stands in for an absent key and, for the two flags, for an explicit null as well:
    // enabled falls back to true, stopProcessing to false.
    void idAloneReadsDefaults()
    {
        const MailRule r = read(R"({"id":"r1"})");
        QCOMPARE(r.name.rawForWire(), QString());
        QVERIFY(r.enabled);
        QCOMPARE(r.conditionType, QStringLiteral("FROM_CONTAINS"));
        QCOMPARE(r.conditionValue.rawForWire(), QString());
        QCOMPARE(r.actionType, QStringLiteral("MARK_AS_READ"));
        QVERIFY(!r.actionValue && !r.condition2Type && !r.condition2Value && !r.exceptionType
                && !r.exceptionValue);
        QVERIFY(!r.stopProcessing);
        const MailRule nulls = read(R"({"id":"r1","enabled":null,"stopProcessing":null,"position":3})");
        QVERIFY(nulls.enabled);
        QVERIFY(!nulls.stopProcessing);
    }

    // A missing id is an error, and a value of the wrong type is neither converted nor replaced by
    // a default: "3" is no position and "true" is no flag.
    void wrongTypesFail_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no id") << QByteArray(R"({"name":"x"})");
        QTest::newRow("numeric id") << QByteArray(R"({"id":1})");
        QTest::newRow("position as text") << QByteArray(R"({"id":"r","position":"3"})");
        QTest::newRow("enabled as text") << QByteArray(R"({"id":"r","enabled":"true"})");
        QTest::newRow("value as number") << QByteArray(R"({"id":"r","actionValue":5})");
        QTest::newRow("condition type as bool") << QByteArray(R"({"id":"r","conditionType":true})");
    }
    void wrongTypesFail()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, read(text));
    }

    void bodies_data()
    {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QByteArray>("body");
        // The input lists the body's keys in reverse, so the expected order has to come from
        // toBody. id and position are read but not written.
        QTest::newRow("everything set, in order")
            << QByteArray(
                   R"({"stopProcessing":true,"exceptionValue":"e","exceptionType":"TO_CONTAINS",)"
                   R"("actionValue":"f-1","actionType":"MOVE_TO_FOLDER","condition2Value":"sale",)"
                   R"("condition2Type":"SUBJECT_CONTAINS","conditionValue":"news",)"
                   R"("conditionType":"FROM_CONTAINS","enabled":true,"name":"N","id":"r","position":1})")
            << true
            << QByteArray(
                   R"({"name":"N","enabled":true,"conditionType":"FROM_CONTAINS","conditionValue":"news",)"
                   R"("condition2Type":"SUBJECT_CONTAINS","condition2Value":"sale","actionType":"MOVE_TO_FOLDER",)"
                   R"("actionValue":"f-1","exceptionType":"TO_CONTAINS","exceptionValue":"e","stopProcessing":true})");
        // The argument of toBody wins over the stored flag: the rule holds true, false is passed,
        // false is written.
        QTest::newRow("switched off, nothing else changes")
            << QByteArray(R"({"id":"r","name":"N","enabled":true,"actionType":"FLAG"})") << false
            << QByteArray(R"({"name":"N","enabled":false,"conditionType":"FROM_CONTAINS","conditionValue":"",)"
                          R"("actionType":"FLAG","stopProcessing":false})");
        // A pair goes out only with both halves: a condition2Type without its value and an
        // exceptionValue without its type are both dropped.
        QTest::newRow("half a second condition is left out")
            << QByteArray(R"({"id":"r","condition2Type":"SUBJECT_CONTAINS","exceptionValue":"x"})") << true
            << QByteArray(R"({"name":"","enabled":true,"conditionType":"FROM_CONTAINS","conditionValue":"",)"
                          R"("actionType":"MARK_AS_READ","stopProcessing":false})");
        // Empty is not absent: an actionValue of "" keeps its key, while the row above, with no
        // actionValue, has none.
        QTest::newRow("empty action value is written")
            << QByteArray(R"({"id":"r","actionType":"APPLY_CATEGORY","actionValue":""})") << true
            << QByteArray(R"({"name":"","enabled":true,"conditionType":"FROM_CONTAINS","conditionValue":"",)"
                          R"("actionType":"APPLY_CATEGORY","actionValue":"","stopProcessing":false})");
        QTest::newRow("unknown words kept")
            << QByteArray(R"({"id":"r","conditionType":"BODY_HAS","actionType":"forward"})") << true
            << QByteArray(R"({"name":"","enabled":true,"conditionType":"BODY_HAS","conditionValue":"",)"
                          R"("actionType":"forward","stopProcessing":false})");
    }
    void bodies()
    {
        QFETCH(QByteArray, rule);
        QFETCH(bool, enabled);
        QFETCH(QByteArray, body);
        QCOMPARE(read(rule).toBody(enabled).toJson(), body);
    }

    // The address serves twice, in the rule's name and as the condition value; the second argument
    // becomes the actionValue.
    void blockingRuleBody()
    {
        QCOMPARE(MailRule::blockingBody(QStringLiteral("spam@x.test"), QStringLiteral("junk-1")).toJson(),
                 QByteArray(
                     R"({"name":"Bloquer spam@x.test","enabled":true,"conditionType":"FROM_CONTAINS",)"
                     R"("conditionValue":"spam@x.test","actionType":"MOVE_TO_FOLDER","actionValue":"junk-1",)"
                     R"("stopProcessing":false})"));
    }
};

RZ_TEST_CLASS(MailRuleTest)
#include "mail_rule_test.moc"
