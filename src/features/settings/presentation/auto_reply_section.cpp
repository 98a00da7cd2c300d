/*
 * Builds the automatic reply page and edits a working copy of the reply: enabled_, start_, end_
 * and the text in the message field. The handlers change the copy and call render(), which derives
 * the state of the controls from it and from loaded_.saving. save() sends the whole copy to the
 * cubit, whose next loaded state comes back through setLoaded(); there the revision decides
 * whether the copy is replaced. The date buttons run pick(), a coroutine that can outlive the page
 * and so tests a QPointer after both of its waits.
 */
#include "features/settings/presentation/auto_reply_section.h"

#include "core/widgets/capped_text_edit.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/switch_box.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/calendar/presentation/calendar_pickers.h"
#include "features/settings/application/mail_settings_cubit.h"
#include "kit/clock.h"
#include "kit/icons.h"
#include "kit/safe_html/outside_text_field.h"
#include "kit/safe_html/untrusted_text.h"
#include "kit/start_detached.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcAutoReply, "AutoReplySection")

// The picker reaches back a day, so that a reply can start "yesterday", and two years ahead.
constexpr qint64 kAutoReplyBackSecs = 24 * 3600;
// 730 days of 86,400 seconds: 63,072,000 seconds.
constexpr qint64 kAutoReplyAheadSecs = 730LL * 24 * 3600;

QLabel *autoReplyLabel(const QString &text, QWidget *parent, int pixelSize)
{
    return sizedPlainLabel(text, parent, pixelSize);
}

QPushButton *autoReplyDateButton(const QString &key, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(key);
    setThemedIcon(button, QStringLiteral("calendar_today"), 18, &ThemeRoles::primary);
    return button;
}

} // namespace

AutoReplySection::AutoReplySection(QWidget *parent, MailSettingsCubit *cubit, const MailSettingsLoaded &loaded)
    : QWidget(parent), cubit_(cubit), loaded_(loaded)
{
    setObjectName(QStringLiteral("autoReplySection"));
    const AppL10n t = viewTexts(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    QLabel *title = autoReplyLabel(t.autoReplyTitle(), this, 16);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    toggle_ = new SwitchBox(this);
    toggle_->setObjectName(QStringLiteral("autoReplyToggle"));
    toggle_->setAccessibleName(t.autoReplyTitle());
    header->addWidget(toggle_);
    column->addLayout(header);
    column->addSpacing(12);

    messageLabel_ = autoReplyLabel(t.autoReplyMessageLabel(), this, 12);
    column->addWidget(messageLabel_);
    column->addSpacing(4);
    // No size is set for the reply: 10,000 characters hold any reply a person writes, and
    // laying out far more (a million characters from the server) would freeze the page.
    message_ = new CappedTextEdit(kMessageMaxChars, this);
    message_->setObjectName(QStringLiteral("autoReplyMessageField"));
    message_->setPlaceholderText(t.autoReplyMessageHint());
    message_->setAccessibleName(t.autoReplyMessageLabel());
    message_->setTabChangesFocus(true);
    const int line = message_->fontMetrics().lineSpacing();
    // The height that is not text: frame and document margin at top and bottom, plus 4 pixels.
    // With a frame of 1, a margin of 4 and lines of 16 this is 14, so the field grows from 62
    // pixels (three lines) to 94 (five).
    const int frame = 2 * (message_->frameWidth() + int(message_->document()->documentMargin())) + 4;
    message_->setMinimumHeight(3 * line + frame);
    message_->setMaximumHeight(5 * line + frame);
    column->addWidget(message_);
    messageCut_ = autoReplyLabel(t.textFieldCut(QString::number(kMessageMaxChars)), this, 12);
    messageCut_->setObjectName(QStringLiteral("autoReplyMessageCut"));
    messageCut_->setProperty("tone", QStringLiteral("error"));
    column->addWidget(messageCut_);
    // Comes after messageCut_ is built, because showMessage() sets that label's visibility.
    showMessage(loaded.autoReply.message.value_or(kit::OutsideText()));
    column->addSpacing(12);

    auto *dates = new QHBoxLayout;
    dates->setSpacing(8);
    startButton_ = autoReplyDateButton(QStringLiteral("autoReplyStartButton"), this);
    endButton_ = autoReplyDateButton(QStringLiteral("autoReplyEndButton"), this);
    clearDates_ = new QPushButton(t.autoReplyRemoveDates(), this);
    clearDates_->setObjectName(QStringLiteral("autoReplyClearDatesButton"));
    clearDates_->setProperty("variant", QStringLiteral("text"));
    dates->addWidget(startButton_);
    dates->addWidget(endButton_);
    dates->addWidget(clearDates_);
    dates->addStretch(1);
    column->addLayout(dates);

    noScheduleHint_ = autoReplyLabel(t.autoReplyNoScheduleHint(), this, 12);
    noScheduleHint_->setObjectName(QStringLiteral("autoReplyNoScheduleHint"));
    noScheduleHint_->setForegroundRole(QPalette::PlaceholderText);
    noScheduleHint_->setContentsMargins(0, 8, 0, 0);
    column->addWidget(noScheduleHint_);
    column->addSpacing(12);

    auto *actions = new QHBoxLayout;
    saveButton_ = new QPushButton(t.actionSave(), this);
    saveButton_->setObjectName(QStringLiteral("autoReplySaveButton"));
    saveButton_->setProperty("variant", QStringLiteral("filled"));
    actions->addWidget(saveButton_);
    actions->addStretch(1);
    column->addLayout(actions);
    column->addStretch(1);

    enabled_ = loaded.autoReply.enabled;
    start_ = loaded.autoReply.start;
    end_ = loaded.autoReply.end;

    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) {
        enabled_ = on;
        render();
    });
    connect(startButton_, &QPushButton::clicked, this,
            [this] { kit::startDetached(pick(true), lcAutoReply()); });
    connect(endButton_, &QPushButton::clicked, this,
            [this] { kit::startDetached(pick(false), lcAutoReply()); });
    // Clears the working copy alone; the stored period goes when the reply is saved.
    connect(clearDates_, &QPushButton::clicked, this, [this] {
        start_.reset();
        end_.reset();
        render();
    });
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    if (cubit_)
        connect(cubit_, &kit::CubitBase::changed, this, [this] {
            // States other than a loaded one leave the page and its edits as they are.
            if (const auto *next = std::get_if<MailSettingsLoaded>(&cubit_->state()))
                setLoaded(*next);
        });
    render();
}

void AutoReplySection::setLoaded(const MailSettingsLoaded &loaded)
{
    // Compared before loaded_ is overwritten, or the two revisions would always be equal and a new
    // reply would never reach the fields.
    const bool newReply = loaded.autoReplyRevision != loaded_.autoReplyRevision;
    loaded_ = loaded;
    if (newReply) {
        enabled_ = loaded.autoReply.enabled;
        start_ = loaded.autoReply.start;
        end_ = loaded.autoReply.end;
        showMessage(loaded.autoReply.message.value_or(kit::OutsideText()));
    }
    // Runs for an unchanged revision too, since the saving flag may have changed and it locks or
    // frees the controls.
    render();
    outcome_.follow(this, loaded_);
}

// The stored message, cut to the field's cap; saved untouched, it goes back whole, as it came.
void AutoReplySection::showMessage(const kit::OutsideText &stored)
{
    // Asks for up to 10,001 characters, one more than the field takes, so that a message over the
    // cap arrives too long and its cut can be noticed.
    const QString text = stored.lines(kMessageMaxChars + 1);
    // A field already showing it keeps its cursor.
    messageCut_->setVisible(message_->toPlainText() != text ? message_->setCappedText(text)
                                                            : message_->wasCut());
    // Done after the text is in place, and also when the text was left alone, because the stored
    // value behind the same visible text may be a new one.
    kit::markStoredText(message_, stored);
}

QString AutoReplySection::formatDateTime(const QDateTime &value)
{
    // 5 March 2025 at 09:07 local time gives "05/03/2025 09:07".
    const QDateTime local = value.toLocalTime();
    return local.toString(QStringLiteral("dd/MM/")) + QString::number(local.date().year())
           + local.toString(QStringLiteral(" HH:mm"));
}

QDate AutoReplySection::pickerOpeningDay(const QDate &value, const QDate &first)
{
    // With 9 June as the first selectable day, a start stored as 1 May opens the picker on 9 June,
    // and one stored as 20 June opens it on the 20th.
    return value < first ? first : value;
}

// Asks for a day, then for a time. Giving up the day changes nothing; giving up the time still
// sets the day, at midnight.
QCoro::Task<> AutoReplySection::pick(bool start)
{
    QPointer<AutoReplySection> self(this);
    if (picking_)
        co_return;
    // One flag serves both date buttons, so a second picker cannot open over the first. Each way
    // out that leaves the page alive has to clear it, or the buttons stop responding.
    picking_ = true;
    const QDateTime now = kit::Clock::current()->now().toLocalTime();
    const std::optional<QDateTime> current = start ? start_ : end_;
    const QDateTime initial = current ? current->toLocalTime() : now;
    // The limits are whole days: at 09:00 on 10 June the first selectable day is 9 June, including
    // its hours before 09:00.
    const QDate first = now.addSecs(-kAutoReplyBackSecs).date();
    const QDate last = now.addSecs(kAutoReplyAheadSecs).date();
    const std::optional<QDate> day = co_await pickCalendarDay(this, pickerOpeningDay(initial.date(), first),
                                                              first, last);
    if (!self)
        co_return;
    if (!day) {
        picking_ = false;
        co_return;
    }
    // Drops the seconds: 14:35:42 is offered as 14:35.
    const QTime initialTime(initial.time().hour(), initial.time().minute());
    const std::optional<QTime> time = co_await pickCalendarTime(this, initialTime);
    if (!self)
        co_return;
    picking_ = false;
    const QDateTime value(*day, time.value_or(QTime(0, 0)));
    (start ? start_ : end_) = value;
    render();
}

void AutoReplySection::save()
{
    // Nothing is sent once the cubit is gone or while an earlier save is still running.
    if (!cubit_ || loaded_.saving)
        return;
    AutoReplySettings settings;
    settings.enabled = enabled_;
    settings.message = kit::OutsideText(kit::textToSave(message_));
    settings.start = start_;
    settings.end = end_;
    // Announced before the save starts, because the states it produces reach outcome_.follow()
    // through setLoaded().
    outcome_.expect();
    kit::startDetached(cubit_->saveAutoReply(settings), lcAutoReply());
}

void AutoReplySection::render()
{
    const AppL10n t = viewTexts(this);
    const bool idle = !loaded_.saving;
    {
        // Without the blocker, setChecked() would emit toggled, whose handler calls render() again
        // from inside this one.
        const QSignalBlocker blocker(toggle_);
        toggle_->setChecked(enabled_);
    }
    toggle_->setEnabled(idle);
    // Switching the reply off locks the message and the dates but keeps them, and save() still
    // sends them.
    message_->setEnabled(enabled_ && idle);
    messageLabel_->setEnabled(enabled_ && idle);
    startButton_->setText(start_ ? formatDateTime(*start_) : t.autoReplyStartOptional());
    endButton_->setText(end_ ? formatDateTime(*end_) : t.autoReplyEndOptional());
    startButton_->setEnabled(enabled_ && idle);
    endButton_->setEnabled(enabled_ && idle);
    // Offered as soon as one of the two dates is set, even with the reply switched off.
    clearDates_->setVisible(start_ || end_);
    clearDates_->setEnabled(idle);
    noScheduleHint_->setVisible(enabled_ && !start_ && !end_);
    // Does not depend on enabled_: switching the reply off has to be saved as well.
    saveButton_->setEnabled(idle);
}
