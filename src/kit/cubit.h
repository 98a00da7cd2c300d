// State holders: a QObject that announces each new immutable state with changed().
#pragma once

#include <QObject>

#include <utility>

namespace kit {

class CubitBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isClosed() const { return closed_; }
    // After close(), emitted states are dropped. Subclasses cancel their timers here.
    virtual void close() { closed_ = true; }

Q_SIGNALS:
    void changed();

private:
    bool closed_ = false;
};

template<class State>
class Cubit : public CubitBase {
public:
    explicit Cubit(State initial, QObject *parent = nullptr) : CubitBase(parent), state_(std::move(initial))
    {}

    const State &state() const { return state_; }

protected:
    // Replaces the state and announces it; does nothing once closed.
    void emitState(State next)
    {
        if (isClosed())
            return;
        state_ = std::move(next);
        Q_EMIT changed();
    }

    // Like emitState, but a state equal to the current one is not announced again.
    void emitIfChanged(State next)
    {
        if (isClosed() || next == state_)
            return;
        state_ = std::move(next);
        Q_EMIT changed();
    }

private:
    State state_;
};

} // namespace kit
