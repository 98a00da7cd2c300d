/*
 * Puts a mail rule into words for the rules list. summary joins the condition texts and the action
 * text; the label functions turn a stored type into a localized phrase and are also usable alone.
 */
#include "features/account/presentation/rule_summary.h"

namespace rule_summary {

QString conditionLabel(const QString &type, const AppL10n &t)
{
    if (type == u"FROM_CONTAINS")
        return t.rulesConditionFrom();
    if (type == u"SUBJECT_CONTAINS")
        return t.rulesConditionSubject();
    if (type == u"TO_CONTAINS")
        return t.rulesConditionTo();
    return type;
}

QString actionLabel(const QString &type, const AppL10n &t)
{
    if (type == u"MOVE_TO_FOLDER")
        return t.rulesActionMoveTo();
    if (type == u"MARK_AS_READ")
        return t.rulesActionMarkRead();
    if (type == u"APPLY_CATEGORY")
        return t.rulesActionApplyCategory();
    if (type == u"FLAG")
        return t.rulesActionFlag();
    if (type == u"DELETE")
        return t.rulesActionDelete();
    return type;
}

QString actionSummary(const MailRule &rule, const QList<Folder> &folders, const AppL10n &t)
{
    // The value is a folder id. When no folder in the list has it, the loop ends without a match
    // and the bare action label below is used instead of the raw id.
    if (rule.actionType == u"MOVE_TO_FOLDER" && rule.actionValue) {
        for (const Folder &f : folders)
            if (f.id == *rule.actionValue)
                return t.rulesMoveTo(f.name.oneLine());
    }
    // An empty category name also falls through to the bare label.
    if (rule.actionType == u"APPLY_CATEGORY" && rule.actionValue && !rule.actionValue->isEmpty())
        return t.rulesApplyCategory(kit::OutsideText(*rule.actionValue).oneLine());
    return actionLabel(rule.actionType, t);
}

QString summary(const MailRule &rule, const QList<Folder> &folders, const AppL10n &t)
{
    QString out = t.rulesConditionSummary(conditionLabel(rule.conditionType, t),
                                          rule.conditionValue.oneLine());
    // The second condition is shown only when both its type and its value are present.
    if (rule.condition2Type && rule.condition2Value)
        out += QLatin1Char(' ') + t.rulesConditionAnd() + QLatin1Char(' ')
               + t.rulesConditionSummary(conditionLabel(*rule.condition2Type, t),
                                         rule.condition2Value->oneLine());
    return out + QStringLiteral(" -> ") + actionSummary(rule, folders, t);
}

} // namespace rule_summary
