#include "kit/server_writes.h"

#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>

namespace kit {

namespace {

Q_LOGGING_CATEGORY(lcServerWrites, "RezadAzedServerWrites")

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

ServerWrites::UnexplainedWrite &unexplainedWrite()
{
    static ServerWrites::UnexplainedWrite handler;
    return handler;
}

void sayUnexplained(const QByteArray &method, const QString &path, QObject *holder)
{
    const auto *holding = dynamic_cast<const WriteHolder *>(holder);
    const QString name = holding ? holding->holderName() : QString();
    static const bool fatal = qEnvironmentVariable("REZADAZED_UNEXPLAINED_WRITES") == u"fatal";
    if (fatal) {
        // At once and plainly: an abort would go through the test framework's signal handlers.
        std::fprintf(stderr,
                     "Ecriture %s %s tenue par %s, qui n'a recu aucune saisie depuis son affichage : "
                     "marquer l'ecrivain comme travail de fond (kit::startInBackground) ou donner la "
                     "saisie qui la declenche\n",
                     method.constData(), qPrintable(path), qPrintable(name));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    qCWarning(lcServerWrites, "Ecriture %s %s tenue par %s sans saisie de la personne", method.constData(),
              qPrintable(path), qPrintable(name));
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

ServerWrites::UnexplainedWrite ServerWrites::setUnexplainedWrite(UnexplainedWrite handler)
{
    return std::exchange(unexplainedWrite(), std::move(handler));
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

ServerWrites::Write ServerWrites::begin(const QByteArray &method, const QString &path)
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
    if (!holding->tookInput()) {
        if (const UnexplainedWrite &handler = unexplainedWrite())
            handler(method, path, holder);
        else
            sayUnexplained(method, path, holder);
    }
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
