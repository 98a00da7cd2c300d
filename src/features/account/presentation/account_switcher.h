// The account menu at the top of the folder pane (more than one account): the shown address,
// one entry per account with its selected mark, and a remove button on the accounts that can
// be disconnected.
#pragma once

#include "features/account/domain/mail_account.h"

#include <QToolButton>

#include <functional>

class QMenu;

class AccountSwitcher : public QToolButton {
    Q_OBJECT
public:
    AccountSwitcher(QList<MailAccount> accounts, QString shownAccountId,
                    std::function<void(QString)> onSelect, std::function<void(MailAccount)> onRemove,
                    QWidget *parent = nullptr);

    void setAccounts(QList<MailAccount> accounts, QString shownAccountId);
    QMenu *accountMenu() const { return menu_; }
    // Neither the default account nor the suite's own mailbox can be disconnected here.
    static bool canRemove(const MailAccount &account);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    QSize sizeHint() const override;

private:
    void rebuildMenu();
    QString shownAddress() const;

    QList<MailAccount> accounts_;
    QString shownId_;
    std::function<void(QString)> onSelect_;
    std::function<void(MailAccount)> onRemove_;
    QMenu *menu_;
};
