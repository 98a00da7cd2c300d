/*
 * Runs an account's stored rules against one message and turns the matching ones into changes to
 * its row. Rules are read once, while the message is loaded again for each of them, so conditions
 * are tested against the row as earlier actions left it. Conditions are lower-cased substring
 * tests on the message and its recipient rows. Moves and deletions go through MailboxStore, which
 * recounts the folders involved; the other actions update the message row directly.
 */
#include "mailbox_rules.h"

#include "database.h"
#include "mailbox_store.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace localsuite {

namespace {

QString text(const QVariantMap &row, const char *column)
{
    return row.value(QString::fromLatin1(column)).toString();
}

// What a condition type looks at in the message, lower-cased.
QString subjectOfCondition(Database &db, const QVariantMap &message, const QString &type)
{
    if (type == QLatin1String("FROM_CONTAINS"))
        return (text(message, "from_address") + QLatin1Char(' ') + text(message, "from_name")).toLower();
    if (type == QLatin1String("SUBJECT_CONTAINS"))
        return text(message, "subject").toLower();
    if (type == QLatin1String("TO_CONTAINS")) {
        QStringList parts;
        // CC recipients count as well as TO, while BCC ones are left out. upper() is needed
        // because the type is stored in the case it was given.
        const auto recipients = db.all(QStringLiteral("SELECT address, display_name FROM message_recipients "
                                                      "WHERE message_id = ? AND upper(type) IN ('TO', 'CC')"),
                                       {message.value(QStringLiteral("id"))});
        for (const QVariantMap &r : recipients)
            parts.append(text(r, "address") + QLatin1Char(' ') + text(r, "display_name"));
        return parts.join(QLatin1Char('\n')).toLower();
    }
    return {};
}

// An unknown condition type never holds; an empty value holds for any message.
bool holds(Database &db, const QVariantMap &message, const QString &type, const QString &value)
{
    if (type != QLatin1String("FROM_CONTAINS") && type != QLatin1String("SUBJECT_CONTAINS")
        && type != QLatin1String("TO_CONTAINS"))
        return false;
    return subjectOfCondition(db, message, type).contains(value.trimmed().toLower());
}

// With FROM "ann", a second condition SUBJECT "report" and an exception SUBJECT "draft", a mail
// from Ann titled "Report" matches and one titled "Draft report" does not. A NULL second condition
// or exception reads as empty text and is skipped.
bool matches(Database &db, const QVariantMap &message, const QVariantMap &rule)
{
    if (!holds(db, message, text(rule, "condition_type"), text(rule, "condition_value")))
        return false;
    const QString second = text(rule, "condition2_type");
    if (!second.isEmpty() && !holds(db, message, second, text(rule, "condition2_value")))
        return false;
    const QString exception = text(rule, "exception_type");
    return exception.isEmpty() || !holds(db, message, exception, text(rule, "exception_value"));
}

void act(Database &db, MailboxStore &store, const QString &accountId, const QVariantMap &message,
         const QVariantMap &rule)
{
    const QString id = message.value(QStringLiteral("id")).toString();
    const QString action = text(rule, "action_type");
    const QString value = text(rule, "action_value");
    if (action == QLatin1String("MOVE_TO_FOLDER")) {
        // The folder must belong to this account. If it does not, nothing moves, yet the rule
        // still counts as applied and its stop_processing takes effect.
        if (db.scalar(QStringLiteral("SELECT 1 FROM folders WHERE id = ? AND account_id = ?"),
                      {value, accountId})
                .isValid())
            store.moveTo(message, value);
    } else if (action == QLatin1String("MARK_AS_READ")) {
        // Writes the flag alone; the folder's unread_count stays as it was until refreshCounts
        // runs.
        db.exec(QStringLiteral("UPDATE messages SET is_read = 1 WHERE id = ?"), {id});
    } else if (action == QLatin1String("FLAG")) {
        db.exec(QStringLiteral("UPDATE messages SET is_flagged = 1 WHERE id = ?"), {id});
    } else if (action == QLatin1String("APPLY_CATEGORY")) {
        // Text that does not parse gives an empty array. The comparison is case-sensitive, so
        // "Work" and "work" are two categories.
        QJsonArray categories = QJsonDocument::fromJson(text(message, "categories").toUtf8()).array();
        if (!value.isEmpty() && !categories.contains(value))
            categories.append(value);
        db.exec(QStringLiteral("UPDATE messages SET categories = ? WHERE id = ?"),
                {QString::fromUtf8(QJsonDocument(categories).toJson(QJsonDocument::Compact)), id});
    } else if (action == QLatin1String("DELETE")) {
        store.trash(message);
    }
}

} // namespace

void MailboxRules::declareTable(Database &db)
{
    db.addTable(
        QStringLiteral("mail_rules"),
        QStringLiteral(
            "id TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, "
            "name TEXT NOT NULL, enabled INTEGER NOT NULL DEFAULT 1, condition_type TEXT NOT NULL, "
            "condition_value TEXT NOT NULL DEFAULT '', condition2_type TEXT, condition2_value TEXT, "
            "action_type TEXT NOT NULL, action_value TEXT, exception_type TEXT, exception_value TEXT, "
            "stop_processing INTEGER NOT NULL DEFAULT 0, position INTEGER NOT NULL DEFAULT 0"));
}

void MailboxRules::apply(Database &db, MailboxStore &store, const QString &accountId, const QString &messageId)
{
    // The id settles the order of rules that share a position.
    const auto rules = db.all(QStringLiteral("SELECT * FROM mail_rules WHERE account_id = ? AND enabled = 1 "
                                             "ORDER BY position, id"),
                              {accountId});
    for (const QVariantMap &rule : rules) {
        // Each rule sees what the previous ones did (a moved message, a category added).
        const auto message = db.one(QStringLiteral("SELECT * FROM messages WHERE id = ?"), {messageId});
        if (!message)
            return;
        if (!matches(db, *message, rule))
            continue;
        act(db, store, accountId, *message, rule);
        // Reached after a match, so a rule that did not match cannot end the run.
        if (rule.value(QStringLiteral("stop_processing")).toBool())
            return;
    }
}

} // namespace localsuite
