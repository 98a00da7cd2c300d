// The mail locations a search navigates to: "/mail/<folder>?q=<query>&scope=<scope>", with
// the query and the scope form-encoded (a space becomes "+").
#pragma once

#include <QString>

#include <optional>

namespace search {

// Form-style encoding of one query component: letters, digits and - _ . ! ~ * ' ( ) stay,
// a space becomes "+", every other character is percent-encoded from its UTF-8 bytes.
QString encodeComponent(const QString &text);

// The folder's location ("INBOX" when no folder is given), with the query and the scope when
// they are given and not empty.
QString mailLocation(const std::optional<QString> &folder, const std::optional<QString> &query = std::nullopt,
                     const std::optional<QString> &scope = std::nullopt);

} // namespace search
