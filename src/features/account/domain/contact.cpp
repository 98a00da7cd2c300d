/*
 * Converts address book cards between the server's JSON and typed fields, and derives a card's
 * label, subtitle and name parts from them. Reading trims the optional fields and makes blank ones
 * absent, so a card that was read holds no blank optional text. Cards filled in by other code do
 * not pass that step, which is why the label and subtitle test for blanks again. Writing takes the
 * raw texts and sends null for what is absent, so a request describes the whole card and not only
 * its changes.
 */
#include "features/account/domain/contact.h"

#include "kit/blank_text.h"
#include "kit/json/iso_date_time.h"
#include "kit/json/json_reader.h"

#include <QHash>

namespace {

const QString kEm = QStringLiteral(" \u2014 ");

// The default-built value stands for null, which keeps the key in the request where a skipped
// insert would lose it.
kit::OrderedJson textOrNull(const std::optional<kit::OutsideText> &text)
{
    return text ? kit::OrderedJson(text->rawForWire()) : kit::OrderedJson();
}

kit::OrderedJson textOrNull(const std::optional<QString> &text)
{
    return text ? kit::OrderedJson(*text) : kit::OrderedJson();
}

kit::OrderedJson dateOrNull(const std::optional<QDate> &date)
{
    return date ? kit::OrderedJson(Contact::isoDate(*date)) : kit::OrderedJson();
}

// Presence is not enough: an optional holding only spaces counts as no text here.
bool hasText(const std::optional<kit::OutsideText> &text)
{
    return text && !kit::isBlank(text->rawForWire());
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
        // Only the length and the two hyphens have been tested, so "2024-02-30" gets this far,
        // gives an invalid date and falls through to the general parser, which then decides.
        const QDate day = QDate::fromString(trimmed, Qt::ISODate);
        if (day.isValid())
            return day;
    }
    const std::optional<QDateTime> parsed = IsoDateTime::parse(trimmed);
    if (!parsed)
        return std::nullopt;
    // A date-time in local time keeps its own day, while a zoned one may move:
    // "2024-05-01T00:30:00+02:00" is 22:30 UTC on the day before, so it gives 30 April.
    if (parsed->timeSpec() == Qt::LocalTime)
        return parsed->date();
    return parsed->toUTC().date();
}

// Zeros fill each number to its width, so 5 March 987 gives "0987-03-05". The plain placeholders
// keep the digits independent of the user's locale.
QString Contact::isoDate(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

Contact Contact::fromJson(const QJsonObject &json)
{
    // The optional fields, found by name in one pass over what the card holds: an address book
    // is thousands of cards, each with a few of its two dozen fields.
    using Text = std::optional<kit::OutsideText> Contact::*;
    // Maps each key to the member it fills, built once and shared by all calls. A text field
    // missing from this table is dropped on reading without an error, and saving the card as read
    // would then send null for it.
    static const QHash<QString, Text> texts{
        {QStringLiteral("displayName"), &Contact::displayName},
        {QStringLiteral("firstName"), &Contact::firstName},
        {QStringLiteral("lastName"), &Contact::lastName},
        {QStringLiteral("phoneWork"), &Contact::phoneWork},
        {QStringLiteral("category"), &Contact::category},
        {QStringLiteral("company"), &Contact::company},
        {QStringLiteral("jobTitle"), &Contact::jobTitle},
        {QStringLiteral("department"), &Contact::department},
        {QStringLiteral("officeLocation"), &Contact::officeLocation},
        {QStringLiteral("companyPhonetic"), &Contact::companyPhonetic},
        {QStringLiteral("addressStreet"), &Contact::addressStreet},
        {QStringLiteral("addressCity"), &Contact::addressCity},
        {QStringLiteral("addressRegion"), &Contact::addressRegion},
        {QStringLiteral("addressCountry"), &Contact::addressCountry},
        {QStringLiteral("addressPostcode"), &Contact::addressPostcode},
        {QStringLiteral("partnerName"), &Contact::partnerName},
        {QStringLiteral("website"), &Contact::website},
        {QStringLiteral("notes"), &Contact::notes},
    };
    using Date = std::optional<QDate> Contact::*;
    static const QHash<QString, Date> dates{{QStringLiteral("birthday"), &Contact::birthday},
                                            {QStringLiteral("anniversary"), &Contact::anniversary}};
    const JsonReader r(json, "Contact");
    Contact c;
    // The id, the address and the favourite flag are read outside the loop: it visits only keys
    // that are there, so it could never notice a missing id.
    c.id = r.requiredText(QStringLiteral("id"));
    c.emailAddress = kit::OutsideText(r.text(QStringLiteral("emailAddress")));
    // A key that matches no branch is skipped, so members unknown to this code do not make the
    // read fail.
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        const QString key = it.key();
        if (const auto text = texts.constFind(key); text != texts.constEnd()) {
            c.*(text.value()) = kit::outsideText(normalized(r.optionalText(key)));
        } else if (key == u"addressType") {
            // Its member is a plain QString, so its pointer type does not fit the table of outside
            // texts.
            c.addressType = normalized(r.optionalText(key));
        } else if (const auto date = dates.constFind(key); date != dates.constEnd()) {
            const std::optional<QString> value = normalized(r.optionalText(key));
            // A text that is present but unreadable ends as an absent date, the same as a missing
            // key.
            c.*(date.value()) = value ? parseDate(*value) : std::nullopt;
        }
    }
    c.favorite = r.boolean(QStringLiteral("favorite"));
    return c;
}

// The card's id is not written into the body; the repository's update call takes it as a separate
// argument. Insertion order here is the order of the members in the request.
kit::OrderedJson Contact::toRequestJson() const
{
    kit::OrderedJson o = kit::OrderedJson::object();
    o.insert(QStringLiteral("emailAddress"), emailAddress.rawForWire());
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

// Unlike a category read from JSON, the value does not pass through normalized, so trimming it is
// up to the caller.
Contact Contact::withCategory(std::optional<QString> value) const
{
    Contact c = *this;
    c.category = kit::outsideText(value);
    return c;
}

kit::OutsideText Contact::label() const
{
    return hasText(displayName) ? *displayName : emailAddress;
}

std::optional<kit::OutsideText> Contact::subtitle() const
{
    // "Nurse" and "City Clinic" are joined by the dash; when only one of the two has text, it
    // stands alone without a dash.
    QStringList parts;
    if (hasText(jobTitle))
        parts << jobTitle->rawForWire();
    if (hasText(company))
        parts << company->rawForWire();
    if (!parts.isEmpty())
        return kit::OutsideText(parts.join(kEm));
    // The texts are compared, not where they came from: a display name identical to the address
    // also gives no subtitle, so the address does not appear twice.
    if (label() == emailAddress)
        return std::nullopt;
    return emailAddress;
}

QString Contact::addressToWrite() const
{
    return kit::trimmedBlank(emailAddress.rawForWire());
}

QPair<kit::OutsideText, kit::OutsideText> Contact::nameParts() const
{
    // Presence alone decides. A card with only a last name gives an empty first name, and its
    // display name is not consulted.
    if (firstName || lastName)
        return {firstName.value_or(kit::OutsideText()), lastName.value_or(kit::OutsideText())};
    const QPair<QString, QString> split = splitDisplayName(displayName ? displayName->rawForWire()
                                                                       : QString());
    return {kit::OutsideText(split.first), kit::OutsideText(split.second)};
}

QPair<QString, QString> Contact::splitDisplayName(const QString &displayName)
{
    // Trimming comes first, so a leading blank cannot become the cut and leave the first name
    // empty.
    const QString name = kit::trimmedBlank(displayName);
    qsizetype blank = -1;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (kit::isBlank(name.at(i))) {
            blank = i;
            break;
        }
    }
    // A single word is all first name, and an empty name gives two empty parts.
    if (blank < 0)
        return {name, QString()};
    // The rest is trimmed again because several blanks may stand at the cut: "One  Two Three"
    // gives "One" and "Two Three".
    return {name.left(blank), kit::trimmedBlank(name.mid(blank + 1))};
}
