// The message search's query text turned into an SQL condition on the messages table:
// from:, to:, cc:, subject:, body:, filename:, read:, flagged:, hasattachment:, received:
// and free words, all ANDed, matched without case. Values with spaces come in double quotes.
#pragma once

#include <QString>
#include <QVariantList>

namespace localsuite {

class MailboxSearch {
public:
    static MailboxSearch parse(const QString &query);

    bool isEmpty() const { return where_.isEmpty(); }
    // "cond AND cond ...", with one "?" per bind; "1" when the query holds nothing.
    QString where() const { return where_.isEmpty() ? QStringLiteral("1") : where_; }
    const QVariantList &binds() const { return binds_; }

private:
    void add(const QString &condition, const QVariantList &binds);
    void addWord(const QString &word);
    bool addOperator(const QString &key, const QString &value);

    QString where_;
    QVariantList binds_;
};

} // namespace localsuite
