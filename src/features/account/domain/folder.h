// One mail folder of one account, as the REST API describes it.
#pragma once

#include "kit/safe_html/outside_text.h"

#include <QJsonObject>
#include <QString>

#include <optional>

struct Folder {
    QString id;
    QString type; // INBOX, DRAFTS, SENT, TRASH, SPAM or JUNK, ARCHIVE, or a folder of the user's own
    kit::OutsideText name;
    std::optional<QString> parentId; // absent for a top-level folder
    int position = 0;
    bool isSystem = false;
    int unreadCount = 0;
    int totalCount = 0;
    std::optional<QString> accountId;
    bool isFavorite = false;

    static Folder fromJson(const QJsonObject &json);

    // Optimistic updates of the folder list go through here; other fields are carried over.
    Folder copyWith(std::optional<bool> isFavorite = std::nullopt,
                    std::optional<kit::OutsideText> name = std::nullopt,
                    std::optional<int> unreadCount = std::nullopt) const;

    // Whether the folder is named `name`, compared as the server wrote it, never through a
    // shown form that drops characters.
    bool isNamed(const QString &name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    // How a subfolder is named under its parent: the part of its name after the last "/", "."
    // or "\", unless that separator is its first or last character.
    kit::OutsideText leafName() const;

    bool operator==(const Folder &) const = default;
};
