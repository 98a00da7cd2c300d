// What the mail window is asked to show, taken from its route.
#pragma once

#include <QString>

#include <optional>

struct MailShellInputs {
    QString folder = {};                     // a folder token such as "INBOX"
    std::optional<QString> messageId = {};   // absent on "/mail/:folder"
    std::optional<QString> searchText = {};  // query "q"
    std::optional<QString> searchScope = {}; // query "scope"
    bool openSettings = false;               // query "parametres" == "1"
    bool openAddAccount = false;             // query "ajouterCompte" == "1"

    bool operator==(const MailShellInputs &) const = default;
};
