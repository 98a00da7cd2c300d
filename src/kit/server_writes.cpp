#include "kit/server_writes.h"

namespace kit {

namespace {

ServerWrites::HolderFinder &holderFinder()
{
    static ServerWrites::HolderFinder finder;
    return finder;
}

ServerWrites::FailureSink &failureSink()
{
    static ServerWrites::FailureSink sink;
    return sink;
}

thread_local bool backgroundMark = false;
int heldWrites = 0;

} // namespace

void ServerWrites::setHolderFinder(HolderFinder finder)
{
    holderFinder() = std::move(finder);
}

void ServerWrites::setFailureSink(FailureSink sink)
{
    failureSink() = std::move(sink);
}

bool ServerWrites::isWrite(const QByteArray &method)
{
    const QByteArray m = method.toUpper();
    return m == "POST" || m == "PUT" || m == "PATCH" || m == "DELETE";
}

bool ServerWrites::inBackground()
{
    return backgroundMark;
}

int ServerWrites::heldCount()
{
    return heldWrites;
}

ServerWrites::Write ServerWrites::begin(const QByteArray &method)
{
    Write write;
    if (!isWrite(method) || backgroundMark || !holderFinder())
        return write;
    QObject *holder = holderFinder()();
    auto *holding = dynamic_cast<WriteHolder *>(holder);
    if (!holding)
        return write;
    write.holder_ = holder;
    write.window_ = holder->isWidgetType() ? static_cast<QWidget *>(holder)->window() : nullptr;
    write.held_ = true;
    ++heldWrites;
    holding->holdWrite();
    return write;
}

ServerWrites::Write::Write(Write &&other) noexcept
    : holder_(std::move(other.holder_)), window_(std::move(other.window_)),
      held_(std::exchange(other.held_, false)), failed_(other.failed_)
{}

void ServerWrites::Write::fail(std::exception_ptr error)
{
    if (!held_ || failed_)
        return;
    failed_ = true;
    if (const FailureSink &sink = failureSink())
        sink(holder_.data(), window_.data(), std::move(error));
}

ServerWrites::Write::~Write()
{
    if (!held_)
        return;
    if (auto *holding = dynamic_cast<WriteHolder *>(holder_.data()))
        holding->releaseWrite(failed_);
}

BackgroundWork::BackgroundWork() : previous_(std::exchange(backgroundMark, true)) {}

BackgroundWork::~BackgroundWork()
{
    backgroundMark = previous_;
}

} // namespace kit
