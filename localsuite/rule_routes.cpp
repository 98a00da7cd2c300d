// Mail rules: listed in `position` order, created at the end, replaced whole (the enable
// switch too), deleted. MailboxRules runs them on deposited mail.
#include "rule_routes.h"

#include "account_routes.h"
#include "http_error.h"
#include "local_suite_server.h"

#include <QJsonArray>

namespace localsuite {

namespace {

// A rule as read from a body or built by the seeder, before it has an id, an account or a
// position. The QString members always hold text, perhaps empty; the QVariant ones can also be
// null, which marks a part the rule does not have.
struct RuleFields {
    QString name, conditionType, conditionValue, actionType;
    QVariant condition2Type, condition2Value, actionValue, exceptionType, exceptionValue;
    bool enabled = true;
    bool stopProcessing = false;
};

// Keeps a missing text apart from an empty one: missing gives an invalid QVariant, which ends up
// as null in the JSON, while "" stays "".
QVariant optionalText(const JsonBody &body, const char *key)
{
    const auto value = body.optString(QString::fromLatin1(key));
    return value ? QVariant(*value) : QVariant();
}

// Reads a whole rule for both POST and PUT. What the body leaves out gets its default rather than
// its stored value, so a PUT without condition2Type clears the second condition, and one that
// carries only "enabled" is refused as incomplete.
RuleFields fieldsOf(const JsonBody &body)
{
    RuleFields f;
    f.name = body.optString(QStringLiteral("name")).value_or(QString());
    f.conditionType = body.optString(QStringLiteral("conditionType")).value_or(QString());
    f.conditionValue = body.optString(QStringLiteral("conditionValue")).value_or(QString());
    f.actionType = body.optString(QStringLiteral("actionType")).value_or(QString());
    f.condition2Type = optionalText(body, "condition2Type");
    f.condition2Value = optionalText(body, "condition2Value");
    f.actionValue = optionalText(body, "actionValue");
    f.exceptionType = optionalText(body, "exceptionType");
    f.exceptionValue = optionalText(body, "exceptionValue");
    f.enabled = body.optBoolean(QStringLiteral("enabled")).value_or(true);
    f.stopProcessing = body.optBoolean(QStringLiteral("stopProcessing")).value_or(false);
    // The value is dropped: insertRule works out the position itself and the PUT statement leaves
    // it alone.
    body.optInteger(QStringLiteral("position")); // checked for its type only
    // An empty conditionValue is accepted here. The action value is required just for
    // MOVE_TO_FOLDER, which has no target without it; MARK_AS_READ or FLAG can do without.
    if (f.name.isEmpty() || f.conditionType.isEmpty() || f.actionType.isEmpty()
        || (f.actionType == u"MOVE_TO_FOLDER" && f.actionValue.toString().isEmpty()))
        throw HttpError(400, QStringLiteral("invalid_rule"), QStringLiteral("Incomplete rule"));
    return f;
}

QJsonValue textOrNullValue(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QJsonValue(QJsonValue::Null) : QJsonValue(v.toString());
}

// Maps a mail_rules row to the API's names. The 0 and 1 that insertRule stores for the two
// switches come back as booleans, and the optional columns go through textOrNullValue so that
// clients see null rather than "".
QJsonObject ruleJson(const QVariantMap &row)
{
    const auto text = [&row](const char *column) { return row.value(QString::fromLatin1(column)); };
    return QJsonObject{{QStringLiteral("id"), text("id").toString()},
                       {QStringLiteral("name"), text("name").toString()},
                       {QStringLiteral("enabled"), text("enabled").toBool()},
                       {QStringLiteral("conditionType"), text("condition_type").toString()},
                       {QStringLiteral("conditionValue"), text("condition_value").toString()},
                       {QStringLiteral("condition2Type"), textOrNullValue(text("condition2_type"))},
                       {QStringLiteral("condition2Value"), textOrNullValue(text("condition2_value"))},
                       {QStringLiteral("actionType"), text("action_type").toString()},
                       {QStringLiteral("actionValue"), textOrNullValue(text("action_value"))},
                       {QStringLiteral("exceptionType"), textOrNullValue(text("exception_type"))},
                       {QStringLiteral("exceptionValue"), textOrNullValue(text("exception_value"))},
                       {QStringLiteral("stopProcessing"), text("stop_processing").toBool()},
                       {QStringLiteral("position"), text("position").toInt()}};
}

// Both ids are in the condition, so a rule that belongs to another account answers 404 just like
// one that does not exist. The account itself is not checked here; the route handlers do that
// first with requireAccount.
QVariantMap requireRule(LocalSuiteServer &server, const QString &accountId, const QString &ruleId)
{
    const auto row = server.db().one(QStringLiteral(
                                         "SELECT * FROM mail_rules WHERE account_id = ? AND id = ?"),
                                     {accountId, ruleId});
    if (!row)
        throw HttpError::notFound();
    return *row;
}

QString insertRule(LocalSuiteServer &server, const QString &accountId, const RuleFields &f)
{
    // One past the highest position of this account. The first rule gets 0 + 1 = 1, and after
    // positions 1, 2 and 5 the next is 6, so gaps left by deletions are not filled. COALESCE is
    // needed because MAX over no rows is NULL.
    const int position = server.db()
                             .scalar(QStringLiteral(
                                         "SELECT COALESCE(MAX(position), 0) + 1 FROM mail_rules WHERE "
                                         "account_id = ?"),
                                     {accountId})
                             .toInt();
    const QString id = server.mintId(QStringLiteral("rule"));
    // The values are bound by place, so their order must stay that of the column list. A new
    // column has to be added to both lists here, to the UPDATE of the PUT route, to fieldsOf and
    // to ruleJson.
    server.db().exec(
        QStringLiteral(
            "INSERT INTO mail_rules (id, account_id, name, enabled, condition_type, condition_value, "
            "condition2_type, condition2_value, action_type, action_value, exception_type, "
            "exception_value, stop_processing, position) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, accountId, f.name, f.enabled ? 1 : 0, f.conditionType, f.conditionValue, f.condition2Type,
         f.condition2Value, f.actionType, f.actionValue, f.exceptionType, f.exceptionValue,
         f.stopProcessing ? 1 : 0, position});
    return id;
}

// Rules of each action type on the demo user's mailbox, one of them aimed at a folder that no
// longer exists. Their conditions name senders no other seed or test uses, so that deposits
// elsewhere are left alone.
void seedRules(LocalSuiteServer &server)
{
    const QString acc = QStringLiteral("acc-1");
    // Fills the parts that every seeded rule has; a null actionValue becomes a null QVariant.
    // Second conditions, exceptions and stopProcessing are set on the returned copy before it is
    // inserted.
    const auto rule = [&](const char *name, const char *type, const char *value, const char *action,
                          const char *actionValue, bool enabled) {
        RuleFields f;
        f.name = QString::fromUtf8(name);
        f.conditionType = QString::fromLatin1(type);
        f.conditionValue = QString::fromUtf8(value);
        f.actionType = QString::fromLatin1(action);
        f.actionValue = actionValue ? QVariant(QString::fromUtf8(actionValue)) : QVariant();
        f.enabled = enabled;
        return f;
    };
    // The order of the inserts is the order of the rules, as each one takes the next position: on
    // an account without rules these get 1 to 6.
    insertRule(server, acc,
               rule("Lettres d'information", "FROM_CONTAINS", "news@promo.example.test", "MOVE_TO_FOLDER",
                    "acc-1-archive", true));
    insertRule(server, acc,
               rule("Notifications lues", "FROM_CONTAINS", "noreply@notify.example.test", "MARK_AS_READ",
                    nullptr, true));
    // The one seeded rule with two conditions, so it is held in a variable until the second is
    // filled in.
    RuleFields category = rule("Factures", "SUBJECT_CONTAINS", "[facture-demo]", "APPLY_CATEGORY", "Finance",
                               true);
    category.condition2Type = QStringLiteral("FROM_CONTAINS");
    category.condition2Value = QStringLiteral("billing@vendor.example.test");
    insertRule(server, acc, category);
    insertRule(server, acc,
               rule("Suivi direction", "TO_CONTAINS", "board@direction.example.test", "FLAG", nullptr, true));
    // The one seeded rule that is disabled, and also the one with an exception and with
    // stopProcessing set.
    RuleFields del = rule("Pourriel connu", "FROM_CONTAINS", "spam@junk.example.test", "DELETE", nullptr,
                          false);
    del.exceptionType = QStringLiteral("SUBJECT_CONTAINS");
    del.exceptionValue = QStringLiteral("important");
    del.stopProcessing = true;
    insertRule(server, acc, del);
    insertRule(server, acc,
               rule("Ancien projet", "SUBJECT_CONTAINS", "[projet-orion]", "MOVE_TO_FOLDER",
                    "acc-1-folder-gone", true));
}

// Each handler resolves the account from the path through requireAccount before it touches a rule,
// and uses the id of the row that comes back in its queries.
void registerRuleRouteTable(LocalSuiteServer &server)
{
    const QString base = kAccountPath + QStringLiteral("/rules");
    server.route(QStringLiteral("GET"), base, [&server](Request &request) {
        const QString accountId = idOf(
            requireAccount(server, request, request.param(QStringLiteral("accountId"))));
        QJsonArray list;
        // The id breaks ties between equal positions, which keeps the listing order stable.
        for (const QVariantMap &row :
             server.db().all(QStringLiteral(
                                 "SELECT * FROM mail_rules WHERE account_id = ? ORDER BY position, id"),
                             {accountId}))
            list.append(ruleJson(row));
        return Response::data(list);
    });
    server.route(QStringLiteral("POST"), base, [&server](Request &request) {
        const QString accountId = idOf(
            requireAccount(server, request, request.param(QStringLiteral("accountId"))));
        // fieldsOf runs before insertRule is entered, so an incomplete rule is refused with
        // nothing written.
        const QString id = insertRule(server, accountId, fieldsOf(request.json()));
        // The row is read back so that the answer carries the new id and the position worked out
        // on insertion.
        return Response::created(ruleJson(requireRule(server, accountId, id)));
    });
    server.route(QStringLiteral("PUT"), base + QStringLiteral("/{ruleId}"), [&server](Request &request) {
        const QString accountId = idOf(
            requireAccount(server, request, request.param(QStringLiteral("accountId"))));
        // The rule is looked up before the body is read, so an unknown rule answers 404 even when
        // the body is invalid too.
        const QString id = idOf(requireRule(server, accountId, request.param(QStringLiteral("ruleId"))));
        const RuleFields f = fieldsOf(request.json());
        // The position is not among the columns set, so a replaced rule keeps its place. The id
        // alone is enough in the condition, as requireRule has just tied it to this account.
        server.db()
            .exec(QStringLiteral(
                      "UPDATE mail_rules SET name = ?, enabled = ?, condition_type = ?, condition_value = ?, "
                      "condition2_type = ?, condition2_value = ?, action_type = ?, action_value = ?, "
                      "exception_type = ?, exception_value = ?, stop_processing = ? WHERE id = ?"),
                  {f.name, f.enabled ? 1 : 0, f.conditionType, f.conditionValue, f.condition2Type,
                   f.condition2Value, f.actionType, f.actionValue, f.exceptionType, f.exceptionValue,
                   f.stopProcessing ? 1 : 0, id});
        return Response::data(ruleJson(requireRule(server, accountId, id)));
    });
    server.route(QStringLiteral("DELETE"), base + QStringLiteral("/{ruleId}"), [&server](Request &request) {
        const QString accountId = idOf(
            requireAccount(server, request, request.param(QStringLiteral("accountId"))));
        // Deleting the same rule twice answers 404 the second time, because this lookup no longer
        // finds it.
        const QString id = idOf(requireRule(server, accountId, request.param(QStringLiteral("ruleId"))));
        server.db().exec(QStringLiteral("DELETE FROM mail_rules WHERE id = ?"), {id});
        return Response::noContent();
    });
}

} // namespace

// Adds the seeder and the routes. The seeder acts on the "demo" seed alone; other seeds get no
// rules from it. Both keep a reference to the server, which therefore has to outlive them.
void registerRuleRoutes(LocalSuiteServer &server)
{
    server.addSeeder([&server](const QString &seed) {
        if (seed == QLatin1String("demo"))
            seedRules(server);
    });
    registerRuleRouteTable(server);
}

} // namespace localsuite
