#include "kit/dialogs/dialog_finished.h"

#include "kit/server_writes.h"

#include <QCoroSignal>
#include <QDialog>
#include <QPointer>

#include <memory>

namespace kit {

namespace {

// Passes on the first result only, so that at most one queued call ever reaches the waiting
// coroutine; the relay goes with the coroutine's frame, and a call still queued with it.
class DialogResultRelay : public QObject {
    Q_OBJECT
public:
    void pass(int result)
    {
        if (passed_)
            return;
        passed_ = true;
        Q_EMIT decided(result);
    }
Q_SIGNALS:
    void decided(int result);

private:
    bool passed_ = false;
};

} // namespace

QCoro::Task<int> dialogFinished(QDialog *dialog)
{
    if (!dialog)
        co_return QDialog::Rejected;
    const auto relay = std::make_unique<DialogResultRelay>();
    DialogResultRelay *target = relay.get();
    auto decided = qCoro(target, &DialogResultRelay::decided);
    QObject::connect(dialog, &QDialog::finished, target, &DialogResultRelay::pass);
    QObject::connect(dialog, &QObject::destroyed, target, [target] { target->pass(QDialog::Rejected); });
    co_return co_await carried(std::move(decided));
}

} // namespace kit

#include "dialog_finished.moc"
