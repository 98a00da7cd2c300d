/*
 * Turns an opened message into the ordered widgets shown between its header and its body.
 * buildReadingStrips tests the conditions in display order and calls one builder for each strip
 * that applies. The offline, follow-up and delivery strips share one banner frame, whose text
 * column is filled after the frame is made. Strips are created under the caller's parent, so the
 * returned list holds plain pointers and owns nothing. No strip is updated once built: a change in
 * the message, the clock or the connection needs a new call.
 */
#include "features/messages/presentation/reading/reading_strips.h"

#include "core/widgets/plain_label.h"
#include "features/messages/domain/delivery_label.h"
#include "features/messages/presentation/reading/reading_category_chips.h"
#include "features/messages/presentation/reading/reading_format.h"
#include "kit/icons.h"
#include "l10n/app_l10n.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The banner colours are the theme's container roles, chosen by the frame's "tone".
// An icon drawn from the icon font, coloured like the text around it.
QLabel *glyph(const QString &name, int size, QWidget *parent)
{
    // The icon's name is the label's own text and the font draws it as a picture, so the text must
    // not be translated or changed.
    auto *label = new QLabel(name, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(kit::Icons::font(size));
    label->setFixedSize(size, size);
    return label;
}

// Builds a frame with an icon on the left and an empty text column on the right. The key names the
// frame and, with "Icon" added, its icon: "followUpBanner" gives "followUpBannerIcon".
QFrame *banner(const QString &key, const QString &tone, const QString &icon, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(key);
    frame->setProperty("tone", tone);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    auto *mark = glyph(icon, 18, frame);
    mark->setObjectName(key + QStringLiteral("Icon"));
    // Held at the top so that the icon stays beside the first line when the text wraps or a list
    // of recipients makes the banner tall.
    row->addWidget(mark, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    // This must stay the row's second item, because textColumn finds it by index 1. The stretch
    // gives the text all the width the icon leaves.
    row->addLayout(column, 1);
    return frame;
}

// Works only on a frame made by banner: the casts are unchecked and rely on a horizontal row whose
// item 0 is the icon and item 1 the column.
QVBoxLayout *textColumn(QFrame *frame)
{
    return static_cast<QVBoxLayout *>(static_cast<QHBoxLayout *>(frame->layout())->itemAt(1)->layout());
}

QWidget *categoryChips(const QList<kit::OutsideText> &categories, QWidget *parent)
{
    auto *wrap = new ReadingCategoryChips(categories, parent);
    wrap->setObjectName(QStringLiteral("readingCategoryChips"));
    return wrap;
}

// Expects a value other than NORMAL, which buildReadingStrips filters out. HIGH in any letter case
// gets the high look; every other value is drawn as low.
QWidget *importance(const QString &value, const AppL10n &texts, QWidget *parent)
{
    const bool high = value.toUpper() == u"HIGH";
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("importanceIndicator"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QString tone = high ? QStringLiteral("error") : QStringLiteral("primary");
    auto *icon = glyph(high ? QStringLiteral("priority_high") : QStringLiteral("keyboard_double_arrow_down"),
                       16, box);
    // There is no banner frame here to carry the tone, so the icon and the text each get it.
    icon->setProperty("tone", tone);
    row->addWidget(icon);
    auto *label = wrappedPlainLabel(high ? texts.readingImportanceHigh() : texts.readingImportanceLow(), box);
    label->setObjectName(QStringLiteral("importanceText"));
    label->setProperty("tone", tone);
    row->addWidget(label);
    row->addStretch(1);
    return box;
}

QWidget *followUp(const QDateTime &due, const QDateTime &now, const AppL10n &texts, QWidget *parent)
{
    // A due time equal to now is not overdue: with now at 10:00, 09:59 is overdue and 10:00 is
    // still due.
    const bool overdue = due.toLocalTime() < now;
    QFrame *frame = banner(QStringLiteral("followUpBanner"),
                           overdue ? QStringLiteral("error") : QStringLiteral("tertiary"),
                           overdue ? QStringLiteral("flag") : QStringLiteral("outlined_flag"), parent);
    auto *label = wrappedPlainLabel(overdue ? texts.readingFollowUpOverdue(formatDue(due))
                                            : texts.readingFollowUpDue(formatDue(due)),
                                    frame);
    label->setObjectName(QStringLiteral("followUpText"));
    QFont font = label->font();
    font.setWeight(overdue ? QFont::DemiBold : QFont::Normal);
    label->setFont(font);
    textColumn(frame)->addWidget(label);
    return frame;
}

// Sorts the recipients into failed and retrying, then gives each group that is not empty its own
// banner in one box, failures first.
QWidget *delivery(const MessageDetail &message, const AppL10n &texts, QWidget *parent)
{
    QList<MessageRecipient> failed;
    QList<MessageRecipient> retrying;
    for (const MessageRecipient &recipient : message.recipients) {
        // Failure is tested first, so no recipient lands in both groups. A pending one counts as
        // retrying only when its next attempt has a time; a missing status reads as empty text and
        // matches neither.
        if (recipient.isFailed())
            failed << recipient;
        else if (recipient.deliveryStatus.value_or(QString()).toUpper() == u"PENDING"
                 && recipient.nextAttemptAt)
            retrying << recipient;
    }
    // Null tells the caller to add no strip, where an empty box would leave a gap.
    if (failed.isEmpty() && retrying.isEmpty())
        return nullptr;
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("deliveryBanners"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (!failed.isEmpty()) {
        QFrame *frame = banner(QStringLiteral("deliveryFailureBanner"), QStringLiteral("error"),
                               QStringLiteral("error"), box);
        auto *title = wrappedPlainLabel(failed.size() == 1
                                            ? texts.readingDeliveryFailedOne()
                                            : texts.readingDeliveryFailedMany(int(failed.size())),
                                        frame);
        title->setObjectName(QStringLiteral("deliveryFailureTitle"));
        QFont font = title->font();
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        textColumn(frame)->addWidget(title);
        for (const MessageRecipient &recipient : failed)
            textColumn(frame)->addWidget(
                wrappedPlainLabel(recipient.address.oneLine() + QStringLiteral(" — ")
                                      + DeliveryLabel::codeLabel(recipient.deliveryCode),
                                  frame));
        column->addWidget(frame);
    }
    if (!retrying.isEmpty()) {
        QFrame *frame = banner(QStringLiteral("deliveryRetryBanner"), QStringLiteral("neutral"),
                               QStringLiteral("schedule"), box);
        for (const MessageRecipient &recipient : retrying)
            textColumn(frame)->addWidget(
                wrappedPlainLabel(recipient.address.oneLine() + QStringLiteral(" — ")
                                      + DeliveryLabel::pendingLabel(recipient.deliveryStatus,
                                                                    recipient.nextAttemptAt)
                                            .value_or(QString()),
                                  frame));
        column->addWidget(frame);
    }
    return box;
}

} // namespace

QList<QWidget *> buildReadingStrips(const MessageDetail &message, bool offline, const QDateTime &now,
                                    const AppL10n &texts, QWidget *parent)
{
    QList<QWidget *> strips;
    if (!message.categories.isEmpty())
        strips << categoryChips(message.categories, parent);
    // Tests for anything but NORMAL, so HIGH and LOW both pass in any letter case.
    if (message.importance.toUpper() != u"NORMAL")
        strips << importance(message.importance, texts, parent);
    if (offline) {
        QFrame *frame = banner(QStringLiteral("readingOfflineBanner"), QStringLiteral("secondary"),
                               QStringLiteral("cloud_off"), parent);
        textColumn(frame)->addWidget(wrappedPlainLabel(texts.readingOfflineBanner(), frame));
        strips << frame;
    }
    if (message.followUpAt)
        strips << followUp(*message.followUpAt, now, texts, parent);
    if (message.direction.toUpper() == u"OUTBOUND") {
        // Outbound mail without failures or retries gives null, which must not enter the list.
        if (QWidget *banners = delivery(message, texts, parent))
            strips << banners;
    }
    return strips;
}
