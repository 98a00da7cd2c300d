// The settings page listing the senders whose remote images show without asking, where the
// user removes entries (the reading pane adds them).
#pragma once

#include "features/settings/domain/trusted_sender.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class AccountRepository;
class QLabel;
class RowListView;
class QVBoxLayout;

class TrustedSendersSection : public QWidget {
    Q_OBJECT
public:
    // An empty repository is taken from the service registry. The list loads at once.
    explicit TrustedSendersSection(QWidget *parent = nullptr,
                                   std::shared_ptr<AccountRepository> repository = {});

    std::optional<QList<TrustedSender>> entries() const { return entries_; }
    bool failed() const { return failed_; }

Q_SIGNALS:
    // A load or a removal has been answered.
    void settled();

private:
    QCoro::Task<> load();
    QCoro::Task<> remove(TrustedSender entry);
    AccountRepository &repository();
    void render();
    void showRows();
    void removeByKey(const QString &actionKey);

    std::shared_ptr<AccountRepository> repository_;
    std::optional<QList<TrustedSender>> entries_;
    bool failed_ = false;
    QWidget *body_ = nullptr;
    QVBoxLayout *bodyLayout_ = nullptr;
    // One view for every entry, however many: rows are painted, not built.
    RowListView *list_ = nullptr;
};
