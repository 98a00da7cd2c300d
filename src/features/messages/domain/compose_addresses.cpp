/*
 * Splits a recipient field's text into addresses and checks the shape of one address. The two are
 * independent: parse keeps malformed pieces, so a caller has to run isValidEmail on each result.
 */
#include "features/messages/domain/compose_addresses.h"

#include <QRegularExpression>

namespace ComposeAddresses {

QStringList parse(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    QStringList out;
    for (const QString &piece : text.split(separators)) {
        const QString address = piece.trimmed();
        if (!address.isEmpty())
            out.append(address);
    }
    return out;
}

bool isValidEmail(const QString &address)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern.match(address).hasMatch();
}

} // namespace ComposeAddresses
