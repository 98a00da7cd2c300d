// The account menu at the top of the folder pane (more than one account): the shown address,
// one entry per account with its selected mark, and a remove button on the accounts that can
// be disconnected.
#pragma once

#include "features/account/domain/mail_account.h"

#include <QToolButton>

#include <functional>

class QMenu;
class RowListView;

class AccountSwitcher : public QToolButton {
    Q_OBJECT
public:
    // The keys of an entry's row in the menu's list, and of its remove button.
    static QString entryKey(const QString &accountId);
    static QString removeKey(const QString &accountId);

    AccountSwitcher(QList<MailAccount> accounts, QString shownAccountId,
                    std::function<void(QString)> onSelect, std::function<void(MailAccount)> onRemove,
                    QWidget *parent = nullptr);

    void setAccounts(QList<MailAccount> accounts, QString shownAccountId);
    QMenu *accountMenu() const { return menu_; }
    // The menu's list of entries; null until the menu first opens.
    RowListView *accountList() const { return list_; }
    // Neither the default account nor the suite's own mailbox can be disconnected here.
    static bool canRemove(const MailAccount &account);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    QSize sizeHint() const override;

private:
    // The list is made the first time the menu opens, and its rows are read from the accounts
    // only when it opens (or while it is open): an update of the accounts costs nothing more.
    void prepareMenu();
    void fillRows();
    void fitList();
    void choose(const QString &key);
    void remove(const QString &key);
    const MailAccount *accountOf(const QString &key) const;

    QList<MailAccount> accounts_;
    QString shownId_;
    // The shown account's address as drawn: one line, cleaned and capped once, not at each paint.
    QString shownLine_;
    std::function<void(QString)> onSelect_;
    std::function<void(MailAccount)> onRemove_;
    QMenu *menu_;
    RowListView *list_ = nullptr;
    bool rowsStale_ = true;
};
