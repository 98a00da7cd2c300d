// One card of the user's server-side address book, and its JSON both ways.
#pragma once

#include "kit/ordered_json.h"

#include <QDate>
#include <QJsonObject>
#include <QString>

#include <optional>

struct Contact {
    QString id; // empty for a card the server has not stored yet
    QString emailAddress;
    std::optional<QString> displayName;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneWork;
    std::optional<QString> category;
    std::optional<QString> company;
    std::optional<QString> jobTitle;
    std::optional<QString> department;
    std::optional<QString> officeLocation;
    std::optional<QString> companyPhonetic;
    std::optional<QString> addressType;
    std::optional<QString> addressStreet;
    std::optional<QString> addressCity;
    std::optional<QString> addressRegion;
    std::optional<QString> addressCountry;
    std::optional<QString> addressPostcode;
    std::optional<QDate> birthday;
    std::optional<QDate> anniversary;
    std::optional<QString> partnerName;
    std::optional<QString> website;
    std::optional<QString> notes;
    bool favorite = false;

    // Throws JsonTypeError for a missing id or a member of the wrong type; an unreadable
    // date is only absent.
    static Contact fromJson(const QJsonObject &json);
    // The 23 members of a create or update, in their fixed order, absent ones as null.
    kit::OrderedJson toRequestJson() const;

    // A copy with another category; a copy with an absent one clears it.
    Contact withCategory(std::optional<QString> value) const;

    QString label() const;
    std::optional<QString> subtitle() const;

    // The text of an optional member as read: trimmed, blank gives absent.
    static std::optional<QString> normalized(const std::optional<QString> &text);
    // An ISO-8601 date or date-time as a calendar date: a zoned one gives its UTC date.
    static std::optional<QDate> parseDate(const QString &text);
    // YYYY-MM-DD, the year padded to four digits.
    static QString isoDate(const QDate &date);

    bool operator==(const Contact &) const = default;
};
