// The contents of a compose window's fields, as the window hands them over with each action:
// the address texts as typed, the subject, and the body as HTML and as plain text.
#pragma once

#include <QString>

#include <optional>

struct ComposeFields {
    QString to;
    QString cc;
    QString bcc;
    QString subject;
    QString bodyText;
    std::optional<QString> bodyHtml = std::nullopt;
    QString importance = QStringLiteral("NORMAL"); // "HIGH", "NORMAL" or "LOW"
};
