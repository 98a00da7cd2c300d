#include "features/settings/domain/trusted_sender.h"

#include "kit/blank_text.h"
#include "kit/json/json_reader.h"

TrustedSender TrustedSender::fromJson(const QJsonObject &json)
{
    const JsonReader read(json, "TrustedSender");
    TrustedSender sender;
    sender.id = read.requiredText(QStringLiteral("id"));
    sender.kind = read.text(QStringLiteral("kind"), kindAddress);
    sender.value = kit::OutsideText(read.text(QStringLiteral("value")));
    return sender;
}

namespace {

// The trimmed text, or what its last "<" and last ">" enclose when the ">" follows the "<".
QString trustedAddressPart(const QString &text)
{
    const QString trimmed = kit::trimmedBlank(text);
    const qsizetype open = trimmed.lastIndexOf(u'<');
    const qsizetype close = trimmed.lastIndexOf(u'>');
    if (open >= 0 && close > open)
        return kit::trimmedBlank(trimmed.mid(open + 1, close - open - 1));
    return trimmed;
}

} // namespace

QString bareAddress(const QString &text)
{
    return trustedAddressPart(text).toLower();
}

std::optional<QString> domainOf(const QString &text)
{
    const QString address = trustedAddressPart(text);
    const qsizetype at = address.lastIndexOf(u'@');
    // An "@" in last place leaves nothing after it: in "ann@" it stands at 3 with a size of 4, so
    // there is no domain.
    if (at < 0 || at == address.size() - 1)
        return std::nullopt;
    const QString domain = address.mid(at + 1).toLower();
    // A host without a dot, as in "ann@localhost", gives no domain either.
    if (!domain.contains(u'.'))
        return std::nullopt;
    return domain;
}
