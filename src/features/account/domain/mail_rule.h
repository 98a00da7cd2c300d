// One server-side mail rule as the server returns it, and the one writer of the rule request
// body (editor, enable switch and the block-sender commands all build it here).
#pragma once

#include "kit/ordered_json.h"
#include "kit/safe_html/outside_text.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The fields of a rule request body; pairs are written only when both members are there.
struct MailRuleBody {
    QString name;
    bool enabled = true;
    QString conditionType;
    QString conditionValue;
    std::optional<QString> condition2Type;
    std::optional<QString> condition2Value;
    QString actionType;
    std::optional<QString> actionValue;
    std::optional<QString> exceptionType;
    std::optional<QString> exceptionValue;
    bool stopProcessing = false;

    kit::OrderedJson toJson() const;
};

// The name and the values a rule matches are outside text; the types are the wire's names. The
// action's value stays a QString: a folder id for a move, shown only for a category.
struct MailRule {
    QString id;
    kit::OutsideText name;
    bool enabled = true;
    QString conditionType = QStringLiteral("FROM_CONTAINS");
    kit::OutsideText conditionValue;
    QString actionType = QStringLiteral("MARK_AS_READ");
    std::optional<QString> actionValue;
    std::optional<QString> condition2Type;
    std::optional<kit::OutsideText> condition2Value;
    std::optional<QString> exceptionType;
    std::optional<kit::OutsideText> exceptionValue;
    bool stopProcessing = false;

    // The wire values in the order the client lists them.
    static const QStringList &conditionTypes();
    static const QStringList &actionTypes();

    // Throws JsonTypeError without a text id or with a member of the wrong type.
    static MailRule fromJson(const QJsonObject &json);
    // This rule's body with `enabled` in place of its own; used by the enable switch.
    kit::OrderedJson toBody(bool enabled) const;
    MailRuleBody body() const;

    // The rule that moves a sender's mail to the junk folder (block sender, report phishing).
    static kit::OrderedJson blockingBody(const QString &senderAddress, const QString &junkFolderId);
};
