// The settings page editing the default account's automatic reply: on or off, its message and
// an optional period. It edits a copy of the holder's reply and hands the whole copy to the
// holder on save; the copy resets only when the holder has a new reply (a load or a save).
#pragma once

#include "features/settings/application/mail_settings_state.h"
#include "features/settings/presentation/mail_settings_outcome.h"
#include "kit/safe_html/outside_text.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class MailSettingsCubit;
class QCheckBox;
class QLabel;
class CappedTextEdit;
class QPushButton;

class AutoReplySection : public QWidget {
    Q_OBJECT
public:
    // Follows `cubit`'s later loaded states by itself; the dialog builds it once.
    AutoReplySection(QWidget *parent, MailSettingsCubit *cubit, const MailSettingsLoaded &loaded);

    // The most the reply's field shows and accepts.
    static constexpr int kMessageMaxChars = 10000;

    // A new state of the holder: a new reply revision resets the copy, anything else keeps it.
    void setLoaded(const MailSettingsLoaded &loaded);

    // dd/MM/yyyy HH:mm in local time, the year as its plain number.
    static QString formatDateTime(const QDateTime &value);
    // The day a picker opens on: the value's day, or the first selectable day when the value
    // lies before it.
    static QDate pickerOpeningDay(const QDate &value, const QDate &first);

    bool enabledCopy() const { return enabled_; }
    std::optional<QDateTime> startCopy() const { return start_; }
    std::optional<QDateTime> endCopy() const { return end_; }

private:
    void showMessage(const kit::OutsideText &stored);
    QCoro::Task<> pick(bool start);
    void save();
    void render();

    QPointer<MailSettingsCubit> cubit_;
    MailSettingsLoaded loaded_;
    MailSettingsOutcome outcome_;
    bool enabled_ = false;
    std::optional<QDateTime> start_;
    std::optional<QDateTime> end_;
    bool picking_ = false;

    QCheckBox *toggle_ = nullptr;
    QLabel *messageLabel_ = nullptr;
    CappedTextEdit *message_ = nullptr;
    QLabel *messageCut_ = nullptr;
    QPushButton *startButton_ = nullptr;
    QPushButton *endButton_ = nullptr;
    QPushButton *clearDates_ = nullptr;
    QLabel *noScheduleHint_ = nullptr;
    QPushButton *saveButton_ = nullptr;
};
