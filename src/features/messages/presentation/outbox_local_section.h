// The messages that wait on this device in the local outbox, shown above the OUTBOX folder's
// list: each with its recipients and subject, waiting or refused (with the reason), and
// buttons to send it now, retry or delete it. Showing the section starts a delivery pass.
#pragma once

#include "core/storage/outbox_message.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <memory>

class MailOutboxService;
class QLabel;
class QVBoxLayout;

class OutboxLocalSection : public QWidget {
    Q_OBJECT
public:
    OutboxLocalSection(QString accountId, std::shared_ptr<MailOutboxService> outboxService,
                       QWidget *parent = nullptr);
    ~OutboxLocalSection() override;

    const QList<OutboxMessage> &messages() const { return messages_; }

Q_SIGNALS:
    // After each reload has been applied.
    void reloaded();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> reload();
    void rebuild();
    QWidget *tile(const OutboxMessage &message);

    QString accountId_;
    std::shared_ptr<MailOutboxService> service_;
    QList<OutboxMessage> messages_;
    bool started_ = false;
    quint64 generation_ = 0;
    QWidget *body_;
    QLabel *header_;
    QVBoxLayout *tiles_;
};
