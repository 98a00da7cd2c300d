// French texts for a recipient's delivery status and for SMTP failure codes, the same in
// every language.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class DeliveryLabel {
public:
    // FAILED, PENDING or SUPPRESSED, in any case; none for anything else.
    static std::optional<QString> statusLabel(const std::optional<QString> &status);
    // A pending delivery with a next attempt tells its local time; else as statusLabel.
    static std::optional<QString> pendingLabel(const std::optional<QString> &status,
                                               const std::optional<QDateTime> &nextAttempt);
    // The cause of a failure by its enhanced status code (compared exactly).
    static QString codeLabel(const std::optional<QString> &code);
};
