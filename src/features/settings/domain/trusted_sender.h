// A sender whose messages show their remote images without asking: one address, or a whole
// mail domain. The list belongs to the user, not to one mail account.
#pragma once

#include "kit/safe_html/outside_text.h"

#include <QJsonObject>
#include <QString>

#include <optional>

struct TrustedSender {
    static inline const QString kindAddress = QStringLiteral("ADDRESS");
    static inline const QString kindDomain = QStringLiteral("DOMAIN");

    QString id;
    QString kind = kindAddress;
    kit::OutsideText value; // as the server stores it: an address or a domain the user let in

    // "id" is required; a member of the wrong JSON type throws JsonTypeError.
    static TrustedSender fromJson(const QJsonObject &json);

    // Any kind but a domain (in any case) is shown and treated as an address.
    bool isDomain() const { return kind.toUpper() == kindDomain; }

    bool operator==(const TrustedSender &) const = default;
};

// The address inside the last pair of angle brackets, else the trimmed text; lower-cased.
QString bareAddress(const QString &text);
// The lower-cased part after the last "@" of the bare address when it holds a dot.
std::optional<QString> domainOf(const QString &text);
