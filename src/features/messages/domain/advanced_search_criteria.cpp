/*
 * Turns the search form's criteria into one line of query text. Each helper answers nothing when
 * its field has no usable value, and buildSearchQuery appends only the tokens it gets before
 * joining them with single spaces, so an untouched form gives an empty string and no stray blanks.
 */
#include "features/messages/domain/advanced_search_criteria.h"

#include <QStringList>

namespace {

// The operator's token, or nothing when the value has nothing left once its double quotes
// are gone. Quotes are dropped rather than escaped because the server's syntax has no escape.
std::optional<QString> operatorToken(const QString &key, const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    QString v = value->trimmed();
    v.remove(QLatin1Char('"'));
    // Trimmed a second time because removing the quotes can bare new outer blanks: " ann " typed
    // with its quotes would otherwise keep a space on each side.
    v = v.trimmed();
    if (v.isEmpty())
        return std::nullopt;
    // A value with a space is quoted so that it stays one operand: pay slip under subject gives
    // subject:"pay slip", while ann under from gives from:ann.
    if (v.contains(QLatin1Char(' ')))
        return key + QStringLiteral(":\"") + v + QLatin1Char('"');
    return key + QLatin1Char(':') + v;
}

// From the date's own fields: no time zone may shift the day.
QString dayText(const QDate &d)
{
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QString> receivedToken(const std::optional<QDate> &after, const std::optional<QDate> &before)
{
    if (after && before) {
        QDate first = *after;
        QDate last = *before;
        // A reversed range is put in order, so after the 10th with before the 1st asks for the 1st
        // to the 10th.
        if (first > last)
            std::swap(first, last);
        return QStringLiteral("received:") + dayText(first) + QStringLiteral("..") + dayText(last);
    }
    if (after)
        return QStringLiteral("received:>=") + dayText(*after);
    if (before)
        return QStringLiteral("received:<=") + dayText(*before);
    return std::nullopt;
}

} // namespace

QString buildSearchQuery(const AdvancedSearchCriteria &c)
{
    QStringList tokens;
    const std::pair<const char *, const std::optional<QString> *> textFields[] = {
        {"from", &c.from},       {"to", &c.to},     {"cc", &c.cc},
        {"subject", &c.subject}, {"body", &c.body}, {"filename", &c.filename},
    };
    for (const auto &[key, value] : textFields) {
        if (auto token = operatorToken(QLatin1String(key), *value))
            tokens.append(*token);
    }
    // A false flag adds no token: it means no restriction, not the opposite condition.
    if (c.unread)
        tokens.append(QStringLiteral("read:no"));
    if (c.flagged)
        tokens.append(QStringLiteral("flagged:yes"));
    if (c.hasAttachment)
        tokens.append(QStringLiteral("hasattachment:yes"));
    if (auto token = receivedToken(c.receivedAfter, c.receivedBefore))
        tokens.append(*token);
    const QString text = c.text.trimmed();
    if (!text.isEmpty())
        tokens.append(text);
    return tokens.join(QLatin1Char(' '));
}
