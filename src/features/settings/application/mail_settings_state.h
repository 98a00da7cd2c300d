// The states of the mail settings of the settings dialog: the default account's signature and
// automatic reply.
#pragma once

#include "features/account/domain/auto_reply_settings.h"

#include <QString>

#include <optional>
#include <variant>

struct MailSettingsLoading {
    bool operator==(const MailSettingsLoading &) const = default;
};

struct MailSettingsLoaded {
    QString accountId;
    kit::OutsideText accountEmail;
    std::optional<QString> signatureHtml;
    AutoReplySettings autoReply;
    bool saving = false;
    std::optional<QString> savedNotice;
    std::optional<QString> error;
    // Changes each time a new automatic reply arrives (a load or a saved reply), and only then:
    // the panel editing a copy of the reply resets its copy on a new revision alone.
    int autoReplyRevision = 0;

    // What copyWith changes: a value left empty keeps the current one; a clear flag wins over
    // a value given for the same field.
    struct Changes {
        std::optional<AutoReplySettings> autoReply = std::nullopt;
        std::optional<QString> signatureHtml = std::nullopt;
        std::optional<bool> saving = std::nullopt;
        std::optional<QString> savedNotice = std::nullopt;
        std::optional<QString> error = std::nullopt;
        bool clearSignature = false;
        bool clearNotice = false;
        bool clearError = false;
    };

    MailSettingsLoaded copyWith(const Changes &c) const
    {
        MailSettingsLoaded next = *this;
        if (c.autoReply) {
            next.autoReply = *c.autoReply;
            ++next.autoReplyRevision;
        }
        if (c.signatureHtml)
            next.signatureHtml = c.signatureHtml;
        if (c.saving)
            next.saving = *c.saving;
        if (c.savedNotice)
            next.savedNotice = c.savedNotice;
        if (c.error)
            next.error = c.error;
        if (c.clearSignature)
            next.signatureHtml.reset();
        if (c.clearNotice)
            next.savedNotice.reset();
        if (c.clearError)
            next.error.reset();
        return next;
    }

    bool operator==(const MailSettingsLoaded &) const = default;
};

struct MailSettingsError {
    QString message;

    bool operator==(const MailSettingsError &) const = default;
};

using MailSettingsState = std::variant<MailSettingsLoading, MailSettingsLoaded, MailSettingsError>;
