// The fields of the advanced search form and the server query text they make.
#pragma once

#include <QDate>
#include <QString>

#include <optional>

struct AdvancedSearchCriteria {
    QString text; // free words, sent last and unchanged
    std::optional<QString> from;
    std::optional<QString> to;
    std::optional<QString> cc;
    std::optional<QString> subject;
    std::optional<QString> body;
    std::optional<QString> filename;
    std::optional<QDate> receivedAfter;  // first day of the range
    std::optional<QDate> receivedBefore; // last day of the range
    bool unread = false;
    bool flagged = false;
    bool hasAttachment = false;

    bool operator==(const AdvancedSearchCriteria &) const = default;
};

// The query text for the server's search: key:value operators in a fixed order, then the
// free text; empty when no field contributes.
QString buildSearchQuery(const AdvancedSearchCriteria &criteria);
