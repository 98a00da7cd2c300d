/*
 * Builds the starting fields of a compose window from a message. Replies and forwards prefix the
 * subject and place a quote or a header block under two empty lines, where the person writes; a
 * reopened draft takes over its stored fields instead. Where a message has no plain text, the body
 * is derived from its HTML by htmlToPlainText, which relies on a fixed sequence of patterns and on
 * the entity decoding helpers. Recipient fields carry addresses in their stored form, whereas the
 * quoted text shows them on one line.
 */
#include "features/messages/domain/compose_prefill.h"

#include "kit/blank_text.h"

#include <QRegularExpression>
#include <QSet>

#include <utility>

namespace {

const QString kAddressSeparator = QStringLiteral(", ");

// The quote headers are French in plain letters, as the suite's other clients write them,
// whatever the window's language.
QString formatDate(const QDateTime &instant)
{
    // Converted before the fields are read, since the day can change with the zone: 23:30 UTC is
    // 00:30 on the following day at UTC+1.
    const QDateTime local = instant.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return two(d.day()) + QLatin1Char('/') + two(d.month()) + QLatin1Char('/') + QString::number(d.year())
           + QLatin1Char(' ') + two(t.hour()) + QLatin1Char(':') + two(t.minute());
}

// Reception comes first, then sending when reception is missing or invalid. With neither, the
// reply header drops its date part and the forward header its date line.
std::optional<QDateTime> quoteDate(const MessageDetail &m)
{
    if (m.receivedAt && m.receivedAt->isValid())
        return m.receivedAt;
    if (m.sentAt && m.sentAt->isValid())
        return m.sentAt;
    return std::nullopt;
}

// The text to quote or forward. A plain body made only of blanks counts as missing, so the HTML
// body is used in its place; with neither, the result is empty.
QString originalBody(const MessageDetail &m)
{
    const QString text = m.bodyText.value_or(QString()).trimmed();
    if (!text.isEmpty())
        return text;
    if (m.bodyHtml && !kit::isBlank(*m.bodyHtml))
        return ComposePrefill::htmlToPlainText(*m.bodyHtml);
    return QString();
}

QString quoted(const MessageDetail &m)
{
    const auto date = quoteDate(m);
    const QString wrote = m.fromAddress.oneLine() + QStringLiteral(" a ecrit :");
    const QString header = date ? QStringLiteral("Le ") + formatDate(*date) + QStringLiteral(", ") + wrote
                                : wrote;
    const QString source = originalBody(m);
    QStringList lines;
    // Splitting an empty string still yields one empty piece, so without this test a message with
    // no body would be quoted as a lone "> " line.
    if (!source.isEmpty()) {
        for (const QString &line : source.split(QLatin1Char('\n')))
            lines.append(QStringLiteral("> ") + line);
    }
    return QStringLiteral("\n\n") + header + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

enum class AddressForm {
    // Each on one line: the forwarded message's header shows them.
    Shown,
    // As stored, not even trimmed: a reopened draft goes to where it was written to. The
    // recipient fields show them on one line.
    Stored,
};

// The non-empty addresses of that type, in the form asked, joined as a recipient field holds them.
QString addressesOfType(const MessageDetail &m, const QString &type, AddressForm form)
{
    QStringList out;
    for (const MessageRecipient &r : m.recipientsOfType(type)) {
        // Skipping empty addresses keeps stray separators out of the joined text.
        if (!r.address.isEmpty())
            out.append(form == AddressForm::Shown ? r.address.oneLine() : r.address.rawForWire());
    }
    return out.join(kAddressSeparator);
}

// The header block, then the body without "> " marks, unlike a reply. The date and recipient lines
// appear only when there is something to show in them.
QString forwarded(const MessageDetail &m)
{
    const auto date = quoteDate(m);
    QStringList lines{QStringLiteral("---------- Message transfere ----------"),
                      QStringLiteral("De : ") + m.fromAddress.oneLine()};
    if (date)
        lines.append(QStringLiteral("Date : ") + formatDate(*date));
    lines.append(QStringLiteral("Objet : ") + m.subject.oneLine());
    const QString to = addressesOfType(m, QStringLiteral("TO"), AddressForm::Shown);
    if (!to.isEmpty())
        lines.append(QStringLiteral("A : ") + to);
    return QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + originalBody(m);
}

// Leading blanks and case are ignored. The prefix is passed with its colon, so "Return of goods"
// is not taken for a subject that already starts with "re:".
bool startsWithPrefix(const QString &subject, QLatin1String prefix)
{
    qsizetype start = 0;
    while (start < subject.size() && kit::isBlank(subject.at(start)))
        ++start;
    return QStringView(subject).mid(start).startsWith(prefix, Qt::CaseInsensitive);
}

// Rebuilds the text piece by piece: `last` is the end of what has been copied, each match adds the
// untouched text before it and then its character. The output is not scanned again, so a decoded
// character cannot form a new reference.
QString decodeDecimalReferences(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("&#(\\d+);"));
    QString out;
    qsizetype last = 0;
    auto it = decimal.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        bool ok = false;
        const uint code = match.captured(1).toUInt(&ok);
        // A number that names no character (too long, beyond Unicode, half of a surrogate
        // pair) stays as written.
        if (ok && code <= 0x10FFFF && !QChar::isSurrogate(code)) {
            // Goes through UCS-4 because a code above 0xFFFF does not fit one QChar: 128512
            // becomes a surrogate pair.
            const char32_t character = code;
            out += QString::fromUcs4(&character, 1);
        } else {
            out += match.captured(0);
        }
        last = match.capturedEnd();
    }
    // The text after the last match, or all of it when nothing matched.
    out += QStringView(text).mid(last);
    return out;
}

// The named table is applied row after row, so a text decoded by one row can be decoded
// again by a later one ("&amp;lt;" ends as "<").
QString decodeEntities(QString text)
{
    static const std::pair<const char *, const char16_t *> named[] = {
        {"&nbsp;", u" "},       {"&amp;", u"&"},         {"&lt;", u"<"},          {"&gt;", u">"},
        {"&quot;", u"\""},      {"&#39;", u"'"},         {"&apos;", u"'"},        {"&laquo;", u"\u00AB"},
        {"&raquo;", u"\u00BB"}, {"&eacute;", u"\u00E9"}, {"&egrave;", u"\u00E8"}, {"&ecirc;", u"\u00EA"},
        {"&euml;", u"\u00EB"},  {"&agrave;", u"\u00E0"}, {"&acirc;", u"\u00E2"},  {"&ccedil;", u"\u00E7"},
        {"&ocirc;", u"\u00F4"}, {"&icirc;", u"\u00EE"},  {"&iuml;", u"\u00EF"},   {"&ugrave;", u"\u00F9"},
        {"&ucirc;", u"\u00FB"}, {"&hellip;", u"\u2026"},
    };
    for (const auto &[entity, character] : named)
        text.replace(QLatin1String(entity), QString::fromUtf16(character));
    // Runs after the table, so "&amp;#233;" first becomes "&#233;" and is then decoded to "é"
    // here.
    return decodeDecimalReferences(text);
}

} // namespace

ComposePrefill ComposePrefill::reply(const MessageDetail &message)
{
    ComposePrefill p;
    // The answer goes to the mailbox the message came from, as the server wrote it: a shown
    // form would drop characters and so name another one.
    p.to = message.fromAddress.rawForWire();
    p.subject = replySubject(message.subject.oneLine());
    p.body = quoted(message);
    return p;
}

ComposePrefill ComposePrefill::replyAll(const MessageDetail &message,
                                        const std::optional<kit::OutsideText> &ownAddress)
{
    // The own address and the candidates are reduced to the same kind of key, trimmed and in lower
    // case, so that a difference in case alone neither lets the own mailbox through nor lists
    // someone twice.
    const QString own = ownAddress ? ownAddress->rawForWire().trimmed().toLower() : QString();
    // The first occurrence wins below, so a sender who is also a recipient keeps the first place
    // and the spelling of the sender field.
    QList<kit::OutsideText> offered{message.fromAddress};
    for (const MessageRecipient &r : message.recipients) {
        // Other types, such as BCC, are not offered.
        const QString type = r.type.toUpper();
        if (type == QLatin1String("TO") || type == QLatin1String("CC"))
            offered.append(r.address);
    }
    QStringList list;
    QSet<QString> seen;
    // Addresses are told apart and kept as written, only trimmed.
    for (const kit::OutsideText &candidate : offered) {
        const QString key = candidate.rawForWire().trimmed().toLower();
        if (key.isEmpty())
            continue;
        if ((ownAddress && key == own) || seen.contains(key))
            continue;
        seen.insert(key);
        list.append(candidate.rawForWire().trimmed());
    }
    ComposePrefill p = reply(message);
    // Replaces the lone sender that reply() put there. The list is empty when the own address was
    // the only candidate, as in a message sent to oneself.
    p.to = list.join(kAddressSeparator);
    return p;
}

ComposePrefill ComposePrefill::answering(Answer kind, const MessageDetail &message,
                                         const std::optional<kit::OutsideText> &ownAddress)
{
    switch (kind) {
    case Answer::reply:
        return reply(message);
    case Answer::replyAll:
        return replyAll(message, ownAddress);
    // Leaves the switch so that the function ends with a return on every path.
    case Answer::forward:
        break;
    }
    return forward(message);
}

// The recipient fields stay empty for the person to fill in.
ComposePrefill ComposePrefill::forward(const MessageDetail &message)
{
    ComposePrefill p;
    p.subject = forwardSubject(message.subject.oneLine());
    p.body = forwarded(message);
    return p;
}

ComposePrefill ComposePrefill::draft(const MessageDetail &message)
{
    // Trimmed once for both uses below: HTML made only of blanks is neither turned into a plain
    // body nor handed on as bodyHtml.
    const QString html = message.bodyHtml.value_or(QString()).trimmed();
    ComposePrefill p;
    p.body = message.bodyText.value_or(QString()).trimmed();
    if (p.body.isEmpty() && !html.isEmpty())
        p.body = htmlToPlainText(html);
    p.to = addressesOfType(message, QStringLiteral("TO"), AddressForm::Stored);
    p.cc = addressesOfType(message, QStringLiteral("CC"), AddressForm::Stored);
    p.bcc = addressesOfType(message, QStringLiteral("BCC"), AddressForm::Stored);
    p.subject = message.subject.oneLine();
    p.storedSubject = message.subject;
    if (!html.isEmpty())
        p.bodyHtml = html;
    p.importance = message.importance;
    return p;
}

// "RE: Budget" comes back unchanged and "Budget" becomes "Re: Budget". Only this prefix is looked
// for, so "Tr: Budget" becomes "Re: Tr: Budget".
QString ComposePrefill::replySubject(const QString &subject)
{
    return startsWithPrefix(subject, QLatin1String("re:")) ? subject : QStringLiteral("Re: ") + subject;
}

QString ComposePrefill::forwardSubject(const QString &subject)
{
    return startsWithPrefix(subject, QLatin1String("tr:")) ? subject : QStringLiteral("Tr: ") + subject;
}

// The order of the steps matters. Styles, scripts and comments go first, while their delimiters
// are still there to bound their content. Breaks and block tags become line ends before the
// remaining tags are dropped without a trace. Entities are decoded only after that, so "&lt;b&gt;"
// survives as the visible text "<b>" instead of being removed as a tag.
QString ComposePrefill::htmlToPlainText(const QString &html)
{
    using RE = QRegularExpression;
    // The back reference ties the closing tag to the opening one, and the lazy match stops at the
    // first such closing tag, so text standing between two scripts is kept.
    static const RE styleOrScript(QStringLiteral("<(style|script)[^>]*>.*?</\\1>"),
                                  RE::CaseInsensitiveOption | RE::DotMatchesEverythingOption);
    static const RE comment(QStringLiteral("<!--.*?-->"), RE::DotMatchesEverythingOption);
    static const RE lineBreak(QStringLiteral("<br\\s*/?>"), RE::CaseInsensitiveOption);
    static const RE blockTag(QStringLiteral("</?(p|div|li|tr|h[1-6]|ul|ol|table|blockquote)(\\s[^>]*)?>"),
                             RE::CaseInsensitiveOption);
    static const RE anyTag(QStringLiteral("<[^>]+>"));
    static const RE blanks(QStringLiteral("[ \\t]+"));
    static const RE manyBreaks(QStringLiteral("\\n{3,}"));

    QString text = html;
    text.remove(styleOrScript);
    text.remove(comment);
    text.replace(lineBreak, QStringLiteral("\n"));
    // Opening and closing tags each give a line end: "<p>a</p><p>b</p>" has two between a and b,
    // which leaves one empty line between the paragraphs.
    text.replace(blockTag, QStringLiteral("\n"));
    text.remove(anyTag);
    text = decodeEntities(std::move(text));
    text.replace(blanks, QStringLiteral(" "));
    text.replace(manyBreaks, QStringLiteral("\n\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    return lines.join(QLatin1Char('\n')).trimmed();
}
