/*
 * Writes contacts as vCard text and reads them back. Reading runs in stages: unfolded() rejoins
 * folded lines, read() collects a card's properties in a hash, and build() turns the finished card
 * into a Contact. The hash holds values still escaped, because a structured value must be split
 * before its escaped semicolons become plain ones. Writing goes property by property, and its
 * component order has to match the indexes build() reads.
 */
#include "features/account/domain/vcard.h"

#include "kit/blank_text.h"
#include "kit/content_text_escape.h"

#include <QHash>
#include <QStringList>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// An absent text becomes an empty string, which keeps its place between the semicolons of N, ORG
// and ADR.
QString esc(const std::optional<kit::OutsideText> &text)
{
    return text ? kit::escapeContentText(text->rawForWire()) : QString();
}

bool present(const std::optional<kit::OutsideText> &text)
{
    return text.has_value();
}

// Components of a structured value, split on the semicolons that are not escaped.
QStringList parts(const QString &value)
{
    QStringList out;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // An escape pair is copied whole, so its second character is not taken for a separator:
        // a\;b;c splits into a\;b and c. A backslash at the very end is kept as an ordinary
        // character.
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            current += c;
            current += value.at(++i);
        } else if (c == QLatin1Char(';')) {
            out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last component has no semicolon after it. An empty value therefore gives one empty
    // component, not an empty list.
    out << current;
    for (QString &part : out)
        part = kit::trimmedBlank(kit::unescapeContentText(part));
    return out;
}

// Cards may carry fewer components than the format allows, so an index past the end gives nothing,
// as does a blank component.
std::optional<QString> at(const QStringList &components, int index)
{
    if (index >= components.size())
        return std::nullopt;
    const QString t = kit::trimmedBlank(components.at(index));
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

using Card = QHash<QString, QString>;

// The name must be in upper case, the form in which read() stores it. The value is unescaped as
// one text, so structured properties go through parts() instead.
std::optional<QString> val(const Card &card, const char *name)
{
    const auto it = card.constFind(QString::fromLatin1(name));
    if (it == card.constEnd())
        return std::nullopt;
    const QString t = kit::trimmedBlank(kit::unescapeContentText(*it));
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

std::optional<Contact> build(const Card &card)
{
    const std::optional<QString> email = val(card, "EMAIL");
    if (!email)
        return std::nullopt;
    using kit::outsideText;
    Contact c;
    c.emailAddress = kit::OutsideText(*email);
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    if (card.contains(QStringLiteral("N"))) {
        const QStringList n = parts(card.value(QStringLiteral("N")));
        // The family name comes first in N: Family;Given gives lastName Family and firstName
        // Given.
        lastName = at(n, 0);
        firstName = at(n, 1);
    }
    c.lastName = outsideText(lastName);
    c.firstName = outsideText(firstName);
    if (card.contains(QStringLiteral("ORG"))) {
        const QStringList org = parts(card.value(QStringLiteral("ORG")));
        c.company = outsideText(at(org, 0));
        c.department = outsideText(at(org, 1));
    }
    if (card.contains(QStringLiteral("ADR"))) {
        const QStringList adr = parts(card.value(QStringLiteral("ADR")));
        // Components 0 and 1 of ADR, the post office box and the extended address, have no field
        // here and are passed over.
        c.addressStreet = outsideText(at(adr, 2));
        c.addressCity = outsideText(at(adr, 3));
        c.addressRegion = outsideText(at(adr, 4));
        c.addressPostcode = outsideText(at(adr, 5));
        c.addressCountry = outsideText(at(adr, 6));
    }
    std::optional<QString> displayName = val(card, "FN");
    // Without a usable FN the name is joined from first and last name. With neither of them, the
    // text passed on is empty rather than absent.
    if (!displayName) {
        QStringList names;
        if (firstName)
            names << *firstName;
        if (lastName)
            names << *lastName;
        displayName = kit::trimmedBlank(names.join(QLatin1Char(' ')));
    }
    c.displayName = outsideText(displayName);
    c.phoneWork = outsideText(val(card, "TEL"));
    c.jobTitle = outsideText(val(card, "TITLE"));
    c.website = outsideText(val(card, "URL"));
    c.notes = outsideText(val(card, "NOTE"));
    c.category = outsideText(val(card, "CATEGORIES"));
    if (card.contains(QStringLiteral("BDAY")))
        c.birthday = Contact::parseDate(card.value(QStringLiteral("BDAY")));
    c.favorite = false;
    return c;
}

QStringList unfolded(const QString &text)
{
    QString normal = text;
    normal.replace(kCrLf, QStringLiteral("\n"));
    QStringList lines;
    bool havePrevious = false;
    for (const QString &line : normal.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'))) {
            // A continuation before the first real line has nothing to join and is dropped; last()
            // must not be called on an empty list. Just the first blank is cut, so "NOTE:ab"
            // followed by " cd" gives "NOTE:abcd".
            if (havePrevious)
                lines.last() += line.mid(1);
            continue;
        }
        lines << line;
        havePrevious = true;
    }
    return lines;
}

} // namespace

namespace VCard {

QString encode(const Contact &contact)
{
    QStringList lines;
    lines << QStringLiteral("BEGIN:VCARD") << QStringLiteral("VERSION:3.0");
    lines << QStringLiteral("FN:") + kit::escapeContentText(contact.label().rawForWire());
    // vCard 3.0 requires N as well as FN, so this line is written even when both names are absent.
    // The trailing semicolons stand for additional names, prefixes and suffixes.
    lines << QStringLiteral("N:") + esc(contact.lastName) + QLatin1Char(';') + esc(contact.firstName)
                 + QStringLiteral(";;;");
    lines << QStringLiteral("EMAIL;TYPE=INTERNET,WORK:")
                 + kit::escapeContentText(contact.emailAddress.rawForWire());
    if (present(contact.phoneWork))
        lines << QStringLiteral("TEL;TYPE=WORK,VOICE:") + esc(contact.phoneWork);
    // One of the two is enough. A department alone gives "ORG:;Sales", which keeps it at index 1,
    // where build() looks for it.
    if (present(contact.company) || present(contact.department))
        lines << QStringLiteral("ORG:") + esc(contact.company) + QLatin1Char(';') + esc(contact.department);
    if (present(contact.jobTitle))
        lines << QStringLiteral("TITLE:") + esc(contact.jobTitle);
    const std::optional<kit::OutsideText> address[] = {contact.addressStreet, contact.addressCity,
                                                       contact.addressRegion, contact.addressPostcode,
                                                       contact.addressCountry};
    bool anyAddress = false;
    // Unlike the other optional lines, an address is left out also when its parts are present but
    // empty.
    for (const auto &part : address)
        anyAddress = anyAddress || (part && !part->isEmpty());
    if (anyAddress) {
        QStringList escaped;
        for (const auto &part : address)
            escaped << esc(part);
        // The two leading semicolons hold the places of the unused components and put the street
        // at index 2.
        lines << QStringLiteral("ADR;TYPE=WORK:;;") + escaped.join(QLatin1Char(';'));
    }
    if (contact.birthday)
        lines << QStringLiteral("BDAY:") + Contact::isoDate(*contact.birthday);
    if (present(contact.website))
        lines << QStringLiteral("URL:") + esc(contact.website);
    if (present(contact.notes))
        lines << QStringLiteral("NOTE:") + esc(contact.notes);
    if (present(contact.category))
        lines << QStringLiteral("CATEGORIES:") + esc(contact.category);
    lines << QStringLiteral("END:VCARD");
    // The closing line break lets encodeAll() join cards by plain concatenation.
    return lines.join(kCrLf) + kCrLf;
}

QString encodeAll(const QList<Contact> &contacts)
{
    QString out;
    for (const Contact &c : contacts)
        out += encode(c);
    return out;
}

QList<Contact> decode(const QString &text)
{
    return read(text).contacts;
}

Cards read(const QString &text)
{
    Cards out;
    std::optional<Card> card;
    for (const QString &raw : unfolded(text)) {
        const QString line = kit::trimmedBlank(raw);
        if (line.isEmpty())
            continue;
        const QString upper = line.toUpper();
        if (upper == QLatin1String("BEGIN:VCARD")) {
            if (card)
                ++out.unreadable;
            card = Card{};
            continue;
        }
        if (upper == QLatin1String("END:VCARD")) {
            // An END without a BEGIN finds no open card and changes nothing.
            if (card) {
                if (std::optional<Contact> contact = build(*card))
                    out.contacts << std::move(*contact);
            }
            card.reset();
            continue;
        }
        if (!card)
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Skips a line without a colon (-1) and one that starts with it (0), as neither has a
        // property name.
        if (colon < 1)
            continue;
        const QString head = line.left(colon);
        // Parameters are cut off: "TEL;TYPE=WORK" becomes "TEL". Without a semicolon indexOf gives
        // -1, and left(-1) returns the whole string.
        const QString name = head.left(head.indexOf(QLatin1Char(';'))).toUpper();
        // The first property of a name wins, so a second EMAIL or TEL in the same card is ignored.
        if (!card->contains(name))
            card->insert(name, line.mid(colon + 1));
    }
    if (card)
        ++out.unreadable;
    return out;
}

} // namespace VCard
