// The forms of a sender address that can be trusted for remote images.
#pragma once

#include <QString>

#include <optional>

// The address inside the last pair of angle brackets, else the trimmed text; lower-cased.
QString bareAddress(const QString &text);
// The lower-cased part after the last "@" of the bare address when it holds a dot.
std::optional<QString> domainOf(const QString &text);
