/*
 * Builds the short texts of a message row from a message's fields, with a fallback wherever a
 * field is missing or empty. The functions keep no state: the language, the current time and the
 * kind of section come in as arguments. Dates are converted to local time before they are compared
 * or split, so day boundaries follow the user's zone. Words come mostly from the translations,
 * while the numeric date and time layouts are fixed here.
 */
#include "features/messages/presentation/list/message_tile_texts.h"

#include "kit/local_time_batch.h"
#include "l10n/app_l10n.h"

namespace messagetile {

namespace {

// Pads with a zero on the left: 7 gives 07, and 12 stays as it is.
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString dayMonth(const QDate &d)
{
    return twoDigits(d.day()) + QLatin1Char('/') + twoDigits(d.month());
}

QString hourMinute(const QTime &t, QChar separator)
{
    return twoDigits(t.hour()) + separator + twoDigits(t.minute());
}

// Qt counts from Monday as 1 to Sunday as 7, so Sunday falls to the default branch.
QString weekdayAbbr(int dayOfWeek, const AppL10n &l10n)
{
    switch (dayOfWeek) {
    case 1:
        return l10n.weekdayAbbrMon();
    case 2:
        return l10n.weekdayAbbrTue();
    case 3:
        return l10n.weekdayAbbrWed();
    case 4:
        return l10n.weekdayAbbrThu();
    case 5:
        return l10n.weekdayAbbrFri();
    case 6:
        return l10n.weekdayAbbrSat();
    default:
        return l10n.weekdayAbbrSun();
    }
}

} // namespace

namespace {

QString correspondentText(const MessageSummary &message, bool sentStyle, const AppL10n &l10n);

} // namespace

QString correspondent(const MessageSummary &message, bool sentStyle, const AppL10n &l10n)
{
    return correspondentText(message, sentStyle, l10n);
}

namespace {

// Being a draft outranks the sent style, so a draft is labelled as such in any section.
QString correspondentText(const MessageSummary &message, bool sentStyle, const AppL10n &l10n)
{
    const QString to = message.toSummary ? message.toSummary->oneLine() : QString();
    if (message.isDraft) {
        QString label = l10n.messageTileDraft();
        if (message.scheduledAt) {
            const QDateTime at = kit::localTime(*message.scheduledAt);
            // A draft scheduled for 5 March at 9:07 puts "05/03 09h07" into the translated text,
            // which replaces the plain draft label.
            label = l10n.messageTileScheduled(dayMonth(at.date()) + QLatin1Char(' ')
                                              + hourMinute(at.time(), QLatin1Char('h')));
        }
        return to.isEmpty() ? label : label + QLatin1Char(' ') + to;
    }
    if (sentStyle) {
        // Sent rows name the recipient first, then the sender's address, and only then the unknown
        // recipient text.
        if (!to.isEmpty())
            return to;
        if (!message.fromAddress.isEmpty())
            return message.fromAddress.oneLine();
        return l10n.messageTileUnknownRecipient();
    }
    // A missing name and an empty one both end up empty here and fall through to the address.
    const QString name = message.fromName ? message.fromName->oneLine() : QString();
    if (!name.isEmpty())
        return name;
    if (!message.fromAddress.isEmpty())
        return message.fromAddress.oneLine();
    return l10n.messageTileUnknownSender();
}

} // namespace

QString subject(const MessageSummary &message, const AppL10n &l10n)
{
    return message.subject.isEmpty() ? l10n.messageNoSubject() : message.subject.oneLine();
}

QString category(const kit::OutsideText &category)
{
    return category.oneLine();
}

QString dateText(const MessageSummary &message, bool mainSection, const QDateTime &now, const AppL10n &l10n)
{
    // The sent date is used only when there is no received date at all; a received date that is
    // present but invalid gives an empty text.
    const std::optional<QDateTime> &date = message.receivedAt ? message.receivedAt : message.sentAt;
    if (!date || !date->isValid())
        return {};
    // Every painted row reads its date: through the shared look at the zone, not one each.
    const QDateTime local = kit::localTime(*date);
    const QDate today = kit::localTime(now).date();
    // Counts calendar days, not spans of 24 hours: at 00:10, a message from 23:50 is one day old
    // and shows "23:50" in the main section, but the word for yesterday elsewhere. A future date
    // gives a negative count and falls through to the numeric forms.
    const qint64 days = local.date().daysTo(today);
    if (days == 0 || (days == 1 && mainSection))
        return hourMinute(local.time(), QLatin1Char(':'));
    if (days == 1)
        return l10n.messageTileYesterday();
    // Stops at 6 because a message 7 days old would carry the same weekday name as today.
    if (days >= 2 && days <= 6)
        return weekdayAbbr(local.date().dayOfWeek(), l10n);
    if (local.date().year() == today.year())
        return dayMonth(local.date());
    return dayMonth(local.date()) + QLatin1Char('/') + QString::number(local.date().year());
}

bool isHighImportance(const MessageSummary &message)
{
    // Letter case is ignored, and a value that is neither high nor low counts as neither.
    return message.importance.toUpper() == QLatin1String("HIGH");
}

bool isLowImportance(const MessageSummary &message)
{
    return message.importance.toUpper() == QLatin1String("LOW");
}

// Importance counts only when it is high or low, so an ordinary message with no category,
// follow-up, flag or pin has no marks.
bool hasMarks(const MessageSummary &message)
{
    return !message.categories.isEmpty() || isHighImportance(message) || isLowImportance(message)
           || message.followUpAt.has_value() || message.isFlagged || message.isPinned;
}

// Gives the date even for today, as in "05/03 à 09:07".
QString offlineTime(const QDateTime &at)
{
    const QDateTime local = at.toLocalTime();
    return dayMonth(local.date()) + QStringLiteral(" à ") + hourMinute(local.time(), QLatin1Char(':'));
}

} // namespace messagetile
