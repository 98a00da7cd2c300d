/*
 * Words a delivery's state in French for display. pendingLabel refines statusLabel with the time
 * of the next attempt and falls back to it in all other cases, so a caller with both values needs
 * only pendingLabel. codeLabel explains a failure code separately and answers a sentence even for
 * a missing or unlisted code.
 */
#include "features/messages/domain/delivery_label.h"

std::optional<QString> DeliveryLabel::statusLabel(const std::optional<QString> &status)
{
    if (!status)
        return std::nullopt;
    const QString s = status->toUpper();
    if (s == QLatin1String("FAILED"))
        return QStringLiteral("Échec de remise");
    if (s == QLatin1String("PENDING"))
        return QStringLiteral("Remise en cours");
    if (s == QLatin1String("SUPPRESSED"))
        return QStringLiteral("Non remis");
    // Any other status gives no label rather than its raw name.
    return std::nullopt;
}

std::optional<QString> DeliveryLabel::pendingLabel(const std::optional<QString> &status,
                                                   const std::optional<QDateTime> &nextAttempt)
{
    // All conditions are needed: a failed delivery that still carries a next attempt keeps its
    // failure label.
    if (status && status->toUpper() == QLatin1String("PENDING") && nextAttempt && nextAttempt->isValid()) {
        // Local time, without the day: 07:05 UTC shows as 09:05 at UTC+2.
        const QTime t = nextAttempt->toLocalTime().time();
        return QStringLiteral("Nouvel essai vers %1:%2")
            .arg(t.hour(), 2, 10, QLatin1Char('0'))
            .arg(t.minute(), 2, 10, QLatin1Char('0'));
    }
    return statusLabel(status);
}

QString DeliveryLabel::codeLabel(const std::optional<QString> &code)
{
    if (!code || code->isEmpty())
        return QStringLiteral("Cause inconnue");
    static const std::pair<const char *, const char *> known[] = {
        {"5.1.1", "Adresse de destinataire inconnue"},
        {"5.1.2", "Domaine de destinataire introuvable"},
        {"5.2.2", "Boite du destinataire pleine"},
        {"5.4.1", "Destinataire injoignable (relais refuse)"},
        {"5.4.4", "Routage impossible vers le destinataire"},
        {"5.7.1", "Remise refusee (regle de securite)"},
    };
    // Codes must match in full: 5.1.1 finds its sentence, while 5.1.10 falls through and is shown
    // as a code.
    for (const auto &[c, label] : known) {
        if (*code == QLatin1String(c))
            return QString::fromUtf8(label);
    }
    return QStringLiteral("Échec de remise (code ") + *code + QLatin1Char(')');
}
