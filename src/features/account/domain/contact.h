// One card of the user's server-side address book, and its JSON both ways.
#pragma once

#include "kit/ordered_json.h"
#include "kit/safe_html/outside_text.h"

#include <QDate>
#include <QJsonObject>
#include <QPair>
#include <QString>

#include <optional>

// The card's texts are outside text, shown only through their shown forms. The id, the address
// type (one of the editor's three kinds, shown by its own name), the dates and the favourite
// flag are the card's own values.
struct Contact {
    QString id; // empty for a card the server has not stored yet
    kit::OutsideText emailAddress;
    std::optional<kit::OutsideText> displayName;
    std::optional<kit::OutsideText> firstName;
    std::optional<kit::OutsideText> lastName;
    std::optional<kit::OutsideText> phoneWork;
    std::optional<kit::OutsideText> category;
    std::optional<kit::OutsideText> company;
    std::optional<kit::OutsideText> jobTitle;
    std::optional<kit::OutsideText> department;
    std::optional<kit::OutsideText> officeLocation;
    std::optional<kit::OutsideText> companyPhonetic;
    std::optional<QString> addressType;
    std::optional<kit::OutsideText> addressStreet;
    std::optional<kit::OutsideText> addressCity;
    std::optional<kit::OutsideText> addressRegion;
    std::optional<kit::OutsideText> addressCountry;
    std::optional<kit::OutsideText> addressPostcode;
    std::optional<QDate> birthday;
    std::optional<QDate> anniversary;
    std::optional<kit::OutsideText> partnerName;
    std::optional<kit::OutsideText> website;
    std::optional<kit::OutsideText> notes;
    bool favorite = false;

    // Throws JsonTypeError for a missing id or a member of the wrong type; an unreadable
    // date is only absent.
    static Contact fromJson(const QJsonObject &json);
    // The 23 members of a create or update, in their fixed order, absent ones as null.
    kit::OrderedJson toRequestJson() const;

    // A copy with another category (the person's choice); a copy with an absent one clears it.
    Contact withCategory(std::optional<QString> value) const;

    // The display name when it is not blank, else the address.
    kit::OutsideText label() const;
    // The job title and company, else the address when the label is the name.
    std::optional<kit::OutsideText> subtitle() const;
    // The address a message to this card goes to, and a search for its mail looks for: as
    // stored, surrounding blanks aside. A shown form would drop characters and so name another
    // mailbox; a recipient field shows it through its own plain label, without bidi controls.
    QString addressToWrite() const;
    // First and last name as the editor shows them: the card's own when it holds either, else
    // its display name cut at the first blank.
    QPair<kit::OutsideText, kit::OutsideText> nameParts() const;

    // First and last name from a display name: cut at the first blank.
    static QPair<QString, QString> splitDisplayName(const QString &displayName);

    // The text of an optional member as read: trimmed, blank gives absent.
    static std::optional<QString> normalized(const std::optional<QString> &text);
    // An ISO-8601 date or date-time as a calendar date: a zoned one gives its UTC date.
    static std::optional<QDate> parseDate(const QString &text);
    // YYYY-MM-DD, the year padded to four digits.
    static QString isoDate(const QDate &date);

    bool operator==(const Contact &) const = default;
};
