// Server writes and the dialogs they start from meet here. Every write the HTTP client sends
// (POST, PUT, PATCH, DELETE) asks, as it starts, which dialog holds it; that dialog then
// cannot be dismissed and shows itself busy until the write has its answer, and a failure is
// handed to the sink the program installs (it says the cause in the dialog while that is open,
// else on the window's notices).
//
// Which dialog: the one standing on top of the window the person works in. A dialog over the
// window takes all of its input, so a write that starts while it stands came from that input
// (a button, a key, a panel in it; at once or after the awaits of a coroutine started there),
// unless the writer is marked as background work: the outbox drain, offline changes, autosave,
// marks driven by the realtime channel. Looking the dialog up when the write starts, rather
// than carrying a scope from the input along the coroutines, cannot lose the scope across an
// await (QCoro resumes a task from whatever signal it waits on and has no context to carry).
//
// What the lookup cannot tell is a write that no input to the dialog started (a timer, the
// realtime channel, a list's refresh, background work not marked): the dialog standing would
// be kept and blamed for it. So a dialog notes the person's input it receives, and a write it
// holds before any is "unexplained": said in the log by the shipped program, fatal in the tests
// (REZADAZED_UNEXPLAINED_WRITES=fatal), so that such a writer is found and marked.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <utility>

namespace kit {

// What a dialog does for the writes it holds.
class WriteHolder {
public:
    virtual ~WriteHolder() = default;
    virtual void holdWrite() = 0;
    // `failed`: the write ended with an error.
    virtual void releaseWrite(bool failed) = 0;
    // Whether the person's input (a press, a release, a key) has reached it since it was shown.
    virtual bool tookInput() const = 0;
    // How the log and the tests name it.
    virtual QString holderName() const = 0;
};

class ServerWrites {
public:
    // The dialog (a QObject that is a WriteHolder) a write starting now belongs to, or null.
    using HolderFinder = std::function<QObject *()>;
    // Says a held write's failure: `holder` while it still stands (else null), `window` the
    // window it stood over.
    using FailureSink = std::function<void(QObject *holder, QWidget *window, std::exception_ptr error)>;

    // A held write that no input to its holder explains (see above), as it starts.
    using UnexplainedWrite
        = std::function<void(const QByteArray &method, const QString &path, QObject *holder)>;

    static void setHolderFinder(HolderFinder finder);
    static void setFailureSink(FailureSink sink);
    // Replaces what is done with an unexplained write (empty: the default, a log line, or the
    // end of the program when REZADAZED_UNEXPLAINED_WRITES is "fatal"); the previous one.
    static UnexplainedWrite setUnexplainedWrite(UnexplainedWrite handler);

    static bool isWrite(const QByteArray &method);
    // Whether writes started now are marked as background work.
    static bool inBackground();
    // The number of writes a dialog has held so far.
    static int heldCount();

    // One write, from its start to its answer (move-only; the answer is its destruction).
    class Write {
    public:
        Write() = default;
        Write(Write &&other) noexcept;
        Write &operator=(Write &&other) = delete;
        Write(const Write &) = delete;
        ~Write();
        // The answer was an error.
        void fail(std::exception_ptr error);

    private:
        friend class ServerWrites;
        QPointer<QObject> holder_;
        QPointer<QWidget> window_;
        bool held_ = false;
        bool failed_ = false;
    };
    // A write of `method` to `path` starting now: held by its dialog when the method writes,
    // the writer is not background work and a dialog stands.
    static Write begin(const QByteArray &method, const QString &path = {});
};

// Marks the writes started while it lives as background work. A write starts when its call
// is made (the tasks start at once), so the mark surrounds the call and never an await:
//   QCoro::Task<> task = kit::startInBackground([&] { return api->postJson(path, body); });
//   co_await std::move(task);
class BackgroundWork {
public:
    BackgroundWork();
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork &) = delete;
    BackgroundWork &operator=(const BackgroundWork &) = delete;

private:
    bool previous_;
};

template<class Start>
auto startInBackground(Start &&start)
{
    BackgroundWork mark;
    return std::forward<Start>(start)();
}

} // namespace kit
