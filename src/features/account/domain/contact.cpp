#include "features/account/domain/contact.h"

#include "kit/blank_text.h"
#include "kit/json/iso_date_time.h"
#include "kit/json/json_reader.h"

namespace {

const QString kEm = QStringLiteral(" \u2014 ");

kit::OrderedJson textOrNull(const std::optional<QString> &text)
{
    return text ? kit::OrderedJson(*text) : kit::OrderedJson();
}

kit::OrderedJson dateOrNull(const std::optional<QDate> &date)
{
    return date ? kit::OrderedJson(Contact::isoDate(*date)) : kit::OrderedJson();
}

bool hasText(const std::optional<QString> &text)
{
    return text && !kit::isBlank(*text);
}

} // namespace

std::optional<QString> Contact::normalized(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString t = kit::trimmedBlank(*text);
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

std::optional<QDate> Contact::parseDate(const QString &text)
{
    const QString trimmed = kit::trimmedBlank(text);
    // A date alone, the usual form of a birthday, is read as a date: made a local time first,
    // it would have the C library look at the zone again, once per dated contact of a list.
    if (trimmed.size() == 10 && trimmed.at(4) == u'-' && trimmed.at(7) == u'-') {
        const QDate day = QDate::fromString(trimmed, Qt::ISODate);
        if (day.isValid())
            return day;
    }
    const std::optional<QDateTime> parsed = IsoDateTime::parse(trimmed);
    if (!parsed)
        return std::nullopt;
    if (parsed->timeSpec() == Qt::LocalTime)
        return parsed->date();
    return parsed->toUTC().date();
}

QString Contact::isoDate(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

Contact Contact::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "Contact");
    const auto s = [&r](const char *key) { return normalized(r.optionalText(QString::fromLatin1(key))); };
    const auto d = [&s](const char *key) -> std::optional<QDate> {
        const std::optional<QString> text = s(key);
        return text ? parseDate(*text) : std::nullopt;
    };
    Contact c;
    c.id = r.requiredText(QStringLiteral("id"));
    c.emailAddress = r.text(QStringLiteral("emailAddress"));
    c.displayName = s("displayName");
    c.firstName = s("firstName");
    c.lastName = s("lastName");
    c.phoneWork = s("phoneWork");
    c.category = s("category");
    c.company = s("company");
    c.jobTitle = s("jobTitle");
    c.department = s("department");
    c.officeLocation = s("officeLocation");
    c.companyPhonetic = s("companyPhonetic");
    c.addressType = s("addressType");
    c.addressStreet = s("addressStreet");
    c.addressCity = s("addressCity");
    c.addressRegion = s("addressRegion");
    c.addressCountry = s("addressCountry");
    c.addressPostcode = s("addressPostcode");
    c.birthday = d("birthday");
    c.anniversary = d("anniversary");
    c.partnerName = s("partnerName");
    c.website = s("website");
    c.notes = s("notes");
    c.favorite = r.boolean(QStringLiteral("favorite"));
    return c;
}

kit::OrderedJson Contact::toRequestJson() const
{
    kit::OrderedJson o = kit::OrderedJson::object();
    o.insert(QStringLiteral("emailAddress"), emailAddress);
    o.insert(QStringLiteral("displayName"), textOrNull(displayName));
    o.insert(QStringLiteral("firstName"), textOrNull(firstName));
    o.insert(QStringLiteral("lastName"), textOrNull(lastName));
    o.insert(QStringLiteral("phoneWork"), textOrNull(phoneWork));
    o.insert(QStringLiteral("category"), textOrNull(category));
    o.insert(QStringLiteral("company"), textOrNull(company));
    o.insert(QStringLiteral("jobTitle"), textOrNull(jobTitle));
    o.insert(QStringLiteral("department"), textOrNull(department));
    o.insert(QStringLiteral("officeLocation"), textOrNull(officeLocation));
    o.insert(QStringLiteral("companyPhonetic"), textOrNull(companyPhonetic));
    o.insert(QStringLiteral("addressType"), textOrNull(addressType));
    o.insert(QStringLiteral("addressStreet"), textOrNull(addressStreet));
    o.insert(QStringLiteral("addressCity"), textOrNull(addressCity));
    o.insert(QStringLiteral("addressRegion"), textOrNull(addressRegion));
    o.insert(QStringLiteral("addressCountry"), textOrNull(addressCountry));
    o.insert(QStringLiteral("addressPostcode"), textOrNull(addressPostcode));
    o.insert(QStringLiteral("birthday"), dateOrNull(birthday));
    o.insert(QStringLiteral("anniversary"), dateOrNull(anniversary));
    o.insert(QStringLiteral("partnerName"), textOrNull(partnerName));
    o.insert(QStringLiteral("website"), textOrNull(website));
    o.insert(QStringLiteral("notes"), textOrNull(notes));
    o.insert(QStringLiteral("favorite"), favorite);
    return o;
}

Contact Contact::withCategory(std::optional<QString> value) const
{
    Contact c = *this;
    c.category = std::move(value);
    return c;
}

QString Contact::label() const
{
    return hasText(displayName) ? *displayName : emailAddress;
}

std::optional<QString> Contact::subtitle() const
{
    QStringList parts;
    if (hasText(jobTitle))
        parts << *jobTitle;
    if (hasText(company))
        parts << *company;
    if (!parts.isEmpty())
        return parts.join(kEm);
    if (label() == emailAddress)
        return std::nullopt;
    return emailAddress;
}
