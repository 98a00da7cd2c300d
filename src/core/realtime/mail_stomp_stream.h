// The broadcast stream of one destination's frames. Listeners connect to frame(); when
// the last one has gone, the stream tells its client (which then unsubscribes).
#pragma once

#include "core/realtime/mail_stomp_frame.h"

#include <QObject>

class MailStompStream : public QObject {
    Q_OBJECT
public:
    MailStompStream(QString destination, QObject *parent);

    const QString &destination() const { return destination_; }
    bool isClosed() const { return closed_; }
    void add(const MailStompFrame &frame);
    void close();

Q_SIGNALS:
    void frame(const MailStompFrame &frame);
    void closed();
    void lastListenerLeft();

protected:
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    QString destination_;
    bool closed_ = false;
};
