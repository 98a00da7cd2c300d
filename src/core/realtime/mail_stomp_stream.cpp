#include "core/realtime/mail_stomp_stream.h"

#include <QMetaMethod>
#include <QPointer>
#include <QTimer>

MailStompStream::MailStompStream(QString destination, QObject *parent)
    : QObject(parent), destination_(std::move(destination))
{}

void MailStompStream::add(const MailStompFrame &f)
{
    if (!closed_)
        Q_EMIT frame(f);
}

void MailStompStream::close()
{
    if (closed_)
        return;
    closed_ = true;
    Q_EMIT closed();
}

void MailStompStream::disconnectNotify(const QMetaMethod &signal)
{
    if (signal != QMetaMethod::fromSignal(&MailStompStream::frame))
        return;
    // Checked once the disconnection (possibly a receiver's destruction) is over, and only
    // if nobody has started listening again meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (!closed_ && !isSignalConnected(QMetaMethod::fromSignal(&MailStompStream::frame)))
            Q_EMIT lastListenerLeft();
    });
}
