/*
 * Carries a mail rule both ways: fromJson reads the server's rule into a MailRule, and
 * MailRuleBody::toJson writes the request body. An existing rule passes through body(), which
 * turns its outside text back into wire text, and toBody() swaps the enabled flag before writing.
 * blockingBody() fills a MailRuleBody from scratch and ends in the same writer, so the body's keys
 * are set in one place.
 */
#include "features/account/domain/mail_rule.h"

#include "kit/json/json_reader.h"

kit::OrderedJson MailRuleBody::toJson() const
{
    kit::OrderedJson o = kit::OrderedJson::object();
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("enabled"), enabled);
    o.insert(QStringLiteral("conditionType"), conditionType);
    o.insert(QStringLiteral("conditionValue"), conditionValue);
    // A half-filled pair is dropped: a condition2Type without its value writes neither key.
    // Presence is what counts, so an empty string is still written.
    if (condition2Type && condition2Value) {
        o.insert(QStringLiteral("condition2Type"), *condition2Type);
        o.insert(QStringLiteral("condition2Value"), *condition2Value);
    }
    o.insert(QStringLiteral("actionType"), actionType);
    if (actionValue)
        o.insert(QStringLiteral("actionValue"), *actionValue);
    if (exceptionType && exceptionValue) {
        o.insert(QStringLiteral("exceptionType"), *exceptionType);
        o.insert(QStringLiteral("exceptionValue"), *exceptionValue);
    }
    o.insert(QStringLiteral("stopProcessing"), stopProcessing);
    return o;
}

const QStringList &MailRule::conditionTypes()
{
    static const QStringList types{QStringLiteral("FROM_CONTAINS"), QStringLiteral("SUBJECT_CONTAINS"),
                                   QStringLiteral("TO_CONTAINS")};
    return types;
}

const QStringList &MailRule::actionTypes()
{
    static const QStringList types{QStringLiteral("MOVE_TO_FOLDER"), QStringLiteral("MARK_AS_READ"),
                                   QStringLiteral("APPLY_CATEGORY"), QStringLiteral("FLAG"),
                                   QStringLiteral("DELETE")};
    return types;
}

MailRule MailRule::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "MailRule");
    MailRule rule;
    rule.id = r.requiredText(QStringLiteral("id"));
    rule.name = kit::OutsideText(r.text(QStringLiteral("name")));
    // Presence is tested first so that a rule sent without the flag is taken as enabled.
    rule.enabled = r.has(QStringLiteral("enabled")) ? r.boolean(QStringLiteral("enabled")) : true;
    // The fallback is the member's own default, which is still in place because the rule was just
    // constructed.
    rule.conditionType = r.text(QStringLiteral("conditionType"), rule.conditionType);
    rule.conditionValue = kit::OutsideText(r.text(QStringLiteral("conditionValue")));
    rule.actionType = r.text(QStringLiteral("actionType"), rule.actionType);
    rule.actionValue = r.optionalText(QStringLiteral("actionValue"));
    rule.condition2Type = r.optionalText(QStringLiteral("condition2Type"));
    rule.condition2Value = kit::outsideText(r.optionalText(QStringLiteral("condition2Value")));
    rule.exceptionType = r.optionalText(QStringLiteral("exceptionType"));
    rule.exceptionValue = kit::outsideText(r.optionalText(QStringLiteral("exceptionValue")));
    rule.stopProcessing = r.boolean(QStringLiteral("stopProcessing"));
    // Checks the type without keeping the value: MailRule has no position, so body() does not send
    // one back.
    r.requireNumberIfPresent(QStringLiteral("position"));
    return rule;
}

MailRuleBody MailRule::body() const
{
    // The values go by position and must follow the member order of MailRuleBody. Neighbours often
    // share a type, so swapping exceptionType and exceptionValue, for example, would still
    // compile.
    return MailRuleBody{name.rawForWire(), enabled,
                        conditionType,     conditionValue.rawForWire(),
                        condition2Type,    kit::rawForWire(condition2Value),
                        actionType,        actionValue,
                        exceptionType,     kit::rawForWire(exceptionValue),
                        stopProcessing};
}

kit::OrderedJson MailRule::toBody(bool enabledValue) const
{
    MailRuleBody b = body();
    b.enabled = enabledValue;
    return b.toJson();
}

kit::OrderedJson MailRule::blockingBody(const QString &senderAddress, const QString &junkFolderId)
{
    // The name is French in every language: the server's rule list shows it as it is.
    MailRuleBody b;
    b.name = QStringLiteral("Bloquer ") + senderAddress;
    b.enabled = true;
    b.conditionType = QStringLiteral("FROM_CONTAINS");
    b.conditionValue = senderAddress;
    b.actionType = QStringLiteral("MOVE_TO_FOLDER");
    // With no second condition or exception set, toJson leaves both pairs out.
    b.actionValue = junkFolderId;
    b.stopProcessing = false;
    return b.toJson();
}
