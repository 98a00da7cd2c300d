// The message list's filters. The last four are the inbox categories: at most one is active.
#pragma once

#include <QString>

#include <optional>

enum class MailListFilter { all, unread, flagged, attachments, toMe, direct, promotions, automated, others };

bool isInboxCategory(MailListFilter filter);
// The category text the server knows ("DIRECT", "PROMOTIONS", "AUTOMATED", "OTHER").
std::optional<QString> categoryText(MailListFilter filter);
