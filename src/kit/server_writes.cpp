/*
 * Ties server writes to the dialog whose input started them, through a per-thread current origin
 * that OriginScope swaps in and puts back. ServerWrites::begin reads that origin and returns a
 * Write token, which holds the dialog until the token is destroyed. An error has to reach fail
 * before then, because the destructor passes the outcome on to the dialog. BackgroundWork sets a
 * flag and an empty origin, either of which makes begin return a token that does nothing.
 */
#include "kit/server_writes.h"

#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>

namespace kit {

namespace {

Q_LOGGING_CATEGORY(lcServerWrites, "RezadAzedServerWrites")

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
    // Read once, at the first unexplained write: changing the variable later in the run has no
    // effect.
    static const bool fatal = qEnvironmentVariable("REZADAZED_UNEXPLAINED_WRITES") == u"fatal";
    if (fatal) {
        // At once and plainly: an abort would go through the test framework's signal handlers.
        std::fprintf(stderr,
                     "Ecriture %s %s tenue par %s, dont l'origine n'est pas une saisie recue par ce "
                     "dialogue : l'origine a ete posee ou gardee hors de la saisie qui l'a lancee\n",
                     method.constData(), qPrintable(path), qPrintable(name));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    qCWarning(lcServerWrites, "Ecriture %s %s tenue par %s sans saisie de ce dialogue a son origine",
              method.constData(), qPrintable(path), qPrintable(name));
}

thread_local bool backgroundMark = false;
thread_local WriteOrigin currentOrigin;
quint64 lastInput = 0;
int heldWrites = 0;

} // namespace

WriteOrigin WriteOrigin::current()
{
    return currentOrigin;
}

quint64 WriteOrigin::nextInput()
{
    // Incremented before it is returned, so the first input gets 1 and 0 stays free to mean "no
    // dialog", which is what fromDialog tests.
    return ++lastInput;
}

// The outer origin is kept in previous_, so scopes must end in the reverse order of their
// creation; set leaves previous_ alone, and the outer origin still comes back.
OriginScope::OriginScope(WriteOrigin origin) : previous_(std::exchange(currentOrigin, std::move(origin))) {}

OriginScope::~OriginScope()
{
    currentOrigin = std::move(previous_);
}

void OriginScope::set(WriteOrigin origin)
{
    currentOrigin = std::move(origin);
}

void resumeIn(const WriteOrigin &origin, std::coroutine_handle<> waiting)
{
    // Lasts until the coroutine suspends again or ends; the caller then gets its own origin back.
    OriginScope scope(origin);
    waiting.resume();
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

ServerWrites::Write ServerWrites::begin(const QByteArray &method, const QString &path, bool lasting)
{
    Write write;
    const WriteOrigin &origin = currentOrigin;
    if (!isWrite(method) || backgroundMark || !origin.fromDialog())
        return write;
    // From a dialog: its failure is said, in the dialog while it stands, else on the window.
    write.said_ = true;
    // Filled in before the standing check, so a write whose dialog is already closing holds
    // nothing but can still report its failure on the window.
    write.window_ = origin.window;
    QObject *holder = origin.dialog.data();
    auto *holding = dynamic_cast<WriteHolder *>(holder);
    if (!holding || !holding->standing())
        return write;
    // A lasting write keeps the holder too: fail can then name the dialog while it stands, though
    // the destructor releases nothing because held_ stays false.
    write.holder_ = holder;
    if (lasting)
        return write;
    write.held_ = true;
    // A running total: releasing a write does not lower it.
    ++heldWrites;
    if (!holding->tookInput(origin.input)) {
        if (const UnexplainedWrite &handler = unexplainedWrite())
            handler(method, path, holder);
        else
            sayUnexplained(method, path, holder);
    }
    // Reached for an unexplained write too, once its handler returns, so the release in the
    // destructor stays paired with a hold.
    holding->holdWrite();
    return write;
}

// Clearing held_ in the source leaves one token to call releaseWrite, however often the write is
// moved.
ServerWrites::Write::Write(Write &&other) noexcept
    : holder_(std::move(other.holder_)), window_(std::move(other.window_)),
      held_(std::exchange(other.held_, false)), said_(std::exchange(other.said_, false)),
      failed_(other.failed_)
{}

void ServerWrites::Write::fail(std::exception_ptr error)
{
    // A second failure of the same write is dropped, so the sink hears of it once.
    if (!said_ || failed_)
        return;
    failed_ = true;
    // The dialog may have closed meanwhile: then the window says it.
    auto *holding = dynamic_cast<WriteHolder *>(holder_.data());
    QObject *standing = holding && holding->standing() ? holder_.data() : nullptr;
    if (const FailureSink &sink = failureSink())
        sink(standing, window_.data(), std::move(error));
}

ServerWrites::Write::~Write()
{
    if (!held_)
        return;
    // The QPointer is null once the dialog is destroyed, and the cast then gives null, so there is
    // nothing to release.
    if (auto *holding = dynamic_cast<WriteHolder *>(holder_.data()))
        holding->releaseWrite(failed_);
}

// Nested marks work: an inner one saves true and restores true, and only the outermost puts false
// back.
BackgroundWork::BackgroundWork() : previous_(std::exchange(backgroundMark, true)), noOrigin_(WriteOrigin{}) {}

BackgroundWork::~BackgroundWork()
{
    backgroundMark = previous_;
}

} // namespace kit
