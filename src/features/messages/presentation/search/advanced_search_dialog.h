// A form that composes a search query from separate criteria through the query builder and
// shows it live; it never searches itself, the caller submits what it returns.
#pragma once

#include "features/messages/domain/advanced_search_criteria.h"
#include "l10n/app_l10n.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The composed query, or nothing when the dialog was cancelled or dismissed.
QCoro::Task<std::optional<QString>> showAdvancedSearchDialog(QWidget *context, QString initialText);

class AdvancedSearchDialog : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedSearchDialog(const QString &initialText, const AppL10n &l10n, QWidget *parent = nullptr);

    AdvancedSearchCriteria criteria() const;
    QString composedQuery() const { return buildSearchQuery(criteria()); }

    const std::optional<QDate> &receivedAfter() const { return after_; }
    const std::optional<QDate> &receivedBefore() const { return before_; }
    void setReceivedAfter(std::optional<QDate> date);
    void setReceivedBefore(std::optional<QDate> date);

    // day/month/year, day and month on two digits.
    static QString dateLabel(const QDate &date);

    // Opens the date picker for one of the buttons; replaced in tests.
    std::function<QCoro::Task<std::optional<QDate>>(QWidget *context, std::optional<QDate> initial)> pickDate;

Q_SIGNALS:
    void submitted(const QString &query);
    void cancelled();

private:
    QLineEdit *field(const QString &key, const QString &label, const QString &hint, const QString &text);
    QPushButton *dateButton(const QString &key);
    QCheckBox *checkBox(const QString &key, const QString &label);
    void watchLongPress(QPushButton *button, bool after);
    QCoro::Task<> choose(bool after);
    void refresh();

    AppL10n l10n_;
    QLineEdit *text_ = nullptr;
    QLineEdit *from_ = nullptr;
    QLineEdit *to_ = nullptr;
    QLineEdit *cc_ = nullptr;
    QLineEdit *subject_ = nullptr;
    QLineEdit *body_ = nullptr;
    QLineEdit *filename_ = nullptr;
    QPushButton *afterButton_ = nullptr;
    QPushButton *beforeButton_ = nullptr;
    QCheckBox *unread_ = nullptr;
    QCheckBox *flagged_ = nullptr;
    QCheckBox *attachment_ = nullptr;
    QLabel *preview_ = nullptr;
    QPushButton *submit_ = nullptr;
    std::optional<QDate> after_;
    std::optional<QDate> before_;
    bool longPressed_ = false;
};
