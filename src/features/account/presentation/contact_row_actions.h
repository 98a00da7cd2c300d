// The write, search and delete buttons of one contact row, laid over the row the pointer is on
// or, from the keyboard, the current row: real buttons with tooltips, names and keys
// ("composeContact_", "searchContact_", "deleteContact_" and the row's id), reached by Tab
// from the list.
#pragma once

#include "l10n/app_l10n.h"

#include <QWidget>

class QToolButton;

enum class ContactRowAction { write, search, remove };

class ContactRowActions : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButton = 28;
    static constexpr int kGap = 4;
    static constexpr int kIcon = 18;

    explicit ContactRowActions(QWidget *parent = nullptr);

    // The row the buttons act on (their keys follow it); empty: none.
    void setRowId(const QString &id);
    const QString &rowId() const { return id_; }
    void setTexts(const AppL10n &texts);
    // Where a button sits in the strip.
    static QRect buttonRect(ContactRowAction action);
    static QString iconOf(ContactRowAction action);
    static QSize stripSize() { return {3 * kButton + 2 * kGap, kButton}; }
    QToolButton *button(ContactRowAction action) const;
    bool hasFocusInside() const;

Q_SIGNALS:
    void triggered(const QString &id, ContactRowAction action);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QString id_;
    QToolButton *write_;
    QToolButton *search_;
    QToolButton *remove_;
};
