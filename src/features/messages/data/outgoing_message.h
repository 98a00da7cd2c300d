// What the compose window hands over to send a message or to save it as a draft.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct OutgoingMessage {
    QStringList to;
    QStringList cc;
    QStringList bcc;
    std::optional<QString> subject = std::nullopt;
    std::optional<QString> bodyHtml = std::nullopt;
    std::optional<QString> bodyText = std::nullopt;
    std::optional<QString> importance = std::nullopt;
};
