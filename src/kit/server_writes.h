// Server writes and the dialogs they start from meet here. A write (POST, PUT, PATCH, DELETE)
// belongs to the input that started it: the person's press, key or shortcut in a dialog marks the
// work it starts with that dialog (its origin), and the mark goes along with that work across
// its awaits, so the write holds that dialog and no other. The dialog then cannot be dismissed
// and shows itself busy until the answer; a failure is handed to the sink the program installs
// (it says the cause in the dialog while that stands, else on the window's notices).
//
// Work started by anything else (input to the window itself, a timer, the realtime channel, the
// outbox, offline changes, autosave) has no dialog origin: its writes hold nothing, whatever
// stands over the window when they start. Looking up the dialog on top when a write starts
// would blame a dialog for a mark-read begun before it opened, or for a send its undo timer
// fires under it.
//
// How the mark travels: the dialogs' input filter sets the current origin while it delivers the
// person's input; every awaitable of the kit (the HTTP reply, the clock's timers, storage calls,
// a dialog's outcome, a shared result) takes the current origin as it suspends and gives it back
// while it resumes its coroutine (resumeIn). QCoro keeps no context of its own: a coroutine that
// waits on a raw Qt signal or future resumes with no origin, unless the await goes through
// carried().
//
// A long write (an upload, a request allowed minutes to answer) never holds its dialog: its page
// may be left while it runs, and its failure is still said, on the window once the dialog is gone.
#pragma once

#include <QByteArray>
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroFuture>
#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace kit {

// Where a piece of work comes from: the dialog the person's input went to, and which input.
// Empty for work no input to a dialog started.
struct WriteOrigin {
    QPointer<QObject> dialog; // a WriteHolder
    QPointer<QWidget> window; // the window the dialog stands over
    quint64 input = 0;        // numbers the person's input, from 1

    bool fromDialog() const { return input != 0; }
    // The origin of the work running now.
    static WriteOrigin current();
    // A new number for the person's input about to be delivered.
    static quint64 nextInput();
};

// Makes `origin` the current one while it lives; the previous one comes back after.
class OriginScope {
public:
    explicit OriginScope(WriteOrigin origin);
    ~OriginScope();
    OriginScope(const OriginScope &) = delete;
    OriginScope &operator=(const OriginScope &) = delete;
    // Replaces the origin in force inside this scope (the input's dialog is known once the
    // input reaches a widget).
    void set(WriteOrigin origin);

private:
    WriteOrigin previous_;
};

// Resumes `waiting` with `origin` current: how a kit awaitable gives the mark back.
void resumeIn(const WriteOrigin &origin, std::coroutine_handle<> waiting);

// Awaits `awaitable` (what a QCoro task can await: a task, a future, a signal) and resumes
// the awaiting coroutine with the origin it had when it suspended.
template<class T>
class Carried {
    struct State {
        std::coroutine_handle<> waiting;
        WriteOrigin origin;
        bool suspended = false;
        bool done = false;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr failure;
    };

public:
    template<class Awaitable>
    explicit Carried(Awaitable awaitable)
        : state_(std::make_shared<State>()),
          start_([held = std::make_shared<Awaitable>(std::move(awaitable))](std::shared_ptr<State> state) {
              run<Awaitable>(std::move(*held), std::move(state));
          })
    {}

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> waiting)
    {
        state_->waiting = waiting;
        state_->origin = WriteOrigin::current();
        start_(state_);
        if (state_->done)
            return false;
        state_->suspended = true;
        return true;
    }
    T await_resume()
    {
        if (state_->failure)
            std::rethrow_exception(state_->failure);
        if constexpr (!std::is_void_v<T>)
            return std::move(*state_->value);
    }

private:
    // Runs on its own (nobody awaits it): it ends by resuming the awaiting coroutine itself,
    // inside the origin's scope, rather than by handing over to it.
    template<class Awaitable>
    static QCoro::Task<> run(Awaitable awaitable, std::shared_ptr<State> state)
    {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(awaitable);
            else
                state->value.emplace(co_await std::move(awaitable));
        } catch (...) {
            state->failure = std::current_exception();
        }
        state->done = true;
        if (state->suspended)
            resumeIn(state->origin, state->waiting);
    }

    std::shared_ptr<State> state_;
    std::function<void(std::shared_ptr<State>)> start_;
};

template<class T>
Carried<T> carried(QCoro::Task<T> task)
{
    return Carried<T>(std::move(task));
}

template<class T>
Carried<T> carried(QFuture<T> future)
{
    return Carried<T>(std::move(future));
}

// What a dialog does for the writes it holds.
class WriteHolder {
public:
    virtual ~WriteHolder() = default;
    virtual void holdWrite() = 0;
    // `failed`: the write ended with an error.
    virtual void releaseWrite(bool failed) = 0;
    // Whether the person's input numbered `input` (see WriteOrigin) reached it.
    virtual bool tookInput(quint64 input) const = 0;
    // Whether it still stands (not closing): a write whose origin it is may hold it.
    virtual bool standing() const = 0;
    // How the log and the tests name it.
    virtual QString holderName() const = 0;
};

class ServerWrites {
public:
    // Says a held write's failure: `holder` while it still stands (else null), `window` the
    // window it stood over.
    using FailureSink = std::function<void(QObject *holder, QWidget *window, std::exception_ptr error)>;

    // A write held by a dialog whose origin is not input that dialog received, as it starts:
    // the origin was set or kept where it should not have been.
    using UnexplainedWrite
        = std::function<void(const QByteArray &method, const QString &path, QObject *holder)>;

    static void setFailureSink(FailureSink sink);
    // Replaces what is done with an unexplained write (empty: the default, a log line, or the
    // end of the program when REZADAZED_UNEXPLAINED_WRITES is "fatal"); the previous one.
    static UnexplainedWrite setUnexplainedWrite(UnexplainedWrite handler);

    static bool isWrite(const QByteArray &method);
    // Whether writes started now are marked as background work (they have no origin).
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
        // Its failure is said: it came from a dialog.
        bool said_ = false;
        bool failed_ = false;
    };
    // A write of `method` to `path` starting now: held by the dialog of the current origin when
    // the method writes and that dialog stands. A `long` write (an upload, minutes allowed to
    // answer) holds nothing; its failure is said all the same.
    static Write begin(const QByteArray &method, const QString &path = {}, bool lasting = false);
};

// Marks the work started while it lives as background work, with no dialog origin whatever
// input is being delivered. The tasks start at once and their awaits keep the empty origin, so
// the mark surrounds the call and never an await:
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
    OriginScope noOrigin_;
};

template<class Start>
auto startInBackground(Start &&start)
{
    BackgroundWork mark;
    return std::forward<Start>(start)();
}

} // namespace kit
