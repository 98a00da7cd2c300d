// Lets a caller abandon a request in flight; the call then fails with a cancel (never
// with a time-out).
#pragma once

#include <QObject>

namespace kit {

class CancelToken : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void cancel()
    {
        if (cancelled_)
            return;
        cancelled_ = true;
        Q_EMIT cancelled();
    }
    bool isCancelled() const { return cancelled_; }

Q_SIGNALS:
    void cancelled();

private:
    bool cancelled_ = false;
};

} // namespace kit
