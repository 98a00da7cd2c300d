/*
 * Turns a typed query into a WHERE condition and the values bound to it. The text is cut into
 * tokens; a token with a known key and a usable value becomes a column test, and the rest become
 * free words looked for in several columns. Each test appends its condition and its binds
 * together, which keeps the placeholders and the values in the same order. Values are lower-cased
 * for the text tests because the search_ columns hold lower-cased text.
 */
#include "mailbox_search.h"

#include "dates.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

namespace localsuite {

namespace {

// Splits on white space outside double quotes; quotes stay in the tokens.
QStringList tokens(const QString &query)
{
    // The query subject:"q3 plan" bob gives two tokens, as the blank inside the quotes does not
    // split. An unclosed quote runs to the end of the query.
    QStringList out;
    QString current;
    bool quoted = false;
    for (const QChar c : query) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c.isSpace() && !quoted) {
            if (!current.isEmpty())
                out.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

QString unquoted(QString text)
{
    text.remove(QLatin1Char('"'));
    return text.trimmed();
}

qint64 dayStartMs(const QDate &day)
{
    return QDateTime(day, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

} // namespace

MailboxSearch MailboxSearch::parse(const QString &query)
{
    MailboxSearch search;
    for (const QString &token : tokens(query)) {
        const qsizetype colon = token.indexOf(QLatin1Char(':'));
        // The key must stand before the first quote, so a fully quoted "from:ann" is searched as a
        // word. A refused operator such as read:maybe also falls through and is searched as
        // written.
        if (colon > 0 && !token.left(colon).contains(QLatin1Char('"'))
            && search.addOperator(token.left(colon).toLower(), unquoted(token.mid(colon + 1))))
            continue;
        search.addWord(unquoted(token));
    }
    return search;
}

void MailboxSearch::add(const QString &condition, const QVariantList &binds)
{
    if (!where_.isEmpty())
        where_ += QStringLiteral(" AND ");
    // The parentheses keep the OR list of a free word together once further conditions are joined
    // with AND.
    where_ += QLatin1Char('(') + condition + QLatin1Char(')');
    binds_ += binds;
}

void MailboxSearch::addWord(const QString &word)
{
    if (word.isEmpty())
        return;
    // SQLite's instr is case-sensitive, hence the lower-casing. The needle is bound five times,
    // once per placeholder.
    const QString needle = word.toLower();
    add(QStringLiteral("instr(search_subject, ?) > 0 OR instr(search_from, ?) > 0 OR instr(search_to, ?) > 0 "
                       "OR instr(search_cc, ?) > 0 OR instr(search_body, ?) > 0"),
        {needle, needle, needle, needle, needle});
}

// False when the key is unknown or its value unusable: the token is then a free word.
bool MailboxSearch::addOperator(const QString &key, const QString &value)
{
    static const QList<QPair<QString, QString>> textColumns{
        {QStringLiteral("from"), QStringLiteral("search_from")},
        {QStringLiteral("to"), QStringLiteral("search_to")},
        {QStringLiteral("cc"), QStringLiteral("search_cc")},
        {QStringLiteral("subject"), QStringLiteral("search_subject")},
        {QStringLiteral("body"), QStringLiteral("search_body")},
        {QStringLiteral("filename"), QStringLiteral("search_files")},
    };
    for (const auto &[name, column] : textColumns) {
        if (key != name)
            continue;
        if (value.isEmpty())
            return true; // "from:" alone asks for nothing
        // The column name comes from the fixed table above; the user's text goes in as a bind.
        add(QStringLiteral("instr(%1, ?) > 0").arg(column), {value.toLower()});
        return true;
    }

    static const QList<QPair<QString, QString>> flagColumns{
        {QStringLiteral("read"), QStringLiteral("is_read")},
        {QStringLiteral("flagged"), QStringLiteral("is_flagged")},
        {QStringLiteral("hasattachment"), QStringLiteral("has_attachments")},
    };
    for (const auto &[name, column] : flagColumns) {
        if (key != name)
            continue;
        const QString v = value.toLower();
        if (v != QLatin1String("yes") && v != QLatin1String("no"))
            return false;
        add(QStringLiteral("%1 = ?").arg(column), {v == QLatin1String("yes") ? 1 : 0});
        return true;
    }

    if (key == QLatin1String("received")) {
        // The UTC day of receivedAt, bounds included.
        std::optional<QDate> first;
        std::optional<QDate> last;
        if (value.startsWith(QLatin1String(">="))) {
            first = parseDay(value.mid(2));
            if (!first)
                return false;
        } else if (value.startsWith(QLatin1String("<="))) {
            last = parseDay(value.mid(2));
            if (!last)
                return false;
        } else if (value.contains(QLatin1String(".."))) {
            const QStringList ends = value.split(QStringLiteral(".."));
            first = parseDay(ends.value(0));
            last = parseDay(ends.value(1));
            if (ends.size() != 2 || !first || !last)
                return false;
            // Ends given in reverse order are accepted and swapped.
            if (*first > *last)
                std::swap(first, last);
        } else {
            first = parseDay(value);
            last = first;
            if (!first)
                return false;
        }
        // The upper bound is the start of the following day, exclusive. A single day, say 5 March,
        // becomes from 5 March 00:00 up to but not including 6 March 00:00 UTC, so its last
        // millisecond is still covered.
        if (first)
            add(QStringLiteral("received_at >= ?"), {dayStartMs(*first)});
        if (last)
            add(QStringLiteral("received_at < ?"), {dayStartMs(last->addDays(1))});
        return true;
    }
    return false;
}

} // namespace localsuite
