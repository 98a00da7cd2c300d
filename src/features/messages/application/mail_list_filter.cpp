/*
 * Maps the inbox category filters to the server's texts. Having a text is what makes a filter a
 * category, so a case added to categoryText() changes both functions together.
 */
#include "features/messages/application/mail_list_filter.h"

bool isInboxCategory(MailListFilter filter)
{
    return categoryText(filter).has_value();
}

std::optional<QString> categoryText(MailListFilter filter)
{
    switch (filter) {
    case MailListFilter::direct:
        return QStringLiteral("DIRECT");
    case MailListFilter::promotions:
        return QStringLiteral("PROMOTIONS");
    case MailListFilter::automated:
        return QStringLiteral("AUTOMATED");
    case MailListFilter::others:
        return QStringLiteral("OTHER");
    default:
        return std::nullopt;
    }
}
