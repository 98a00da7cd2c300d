// Change notifiers: an object that tells its listeners "something changed", and a
// notifier holding one value.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace kit {

class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void notifyListeners() { Q_EMIT notified(); }

Q_SIGNALS:
    void notified();
};

template<class T>
class ValueNotifier : public ChangeNotifier {
public:
    explicit ValueNotifier(T initial = T{}, QObject *parent = nullptr)
        : ChangeNotifier(parent), value_(std::move(initial))
    {}

    const T &value() const { return value_; }

    // Announces only a value that differs from the current one.
    void setValue(T next)
    {
        if (next == value_)
            return;
        value_ = std::move(next);
        notifyListeners();
    }

private:
    T value_;
};

// A connection that ends with its owner; movable, not copyable.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(QMetaObject::Connection c) : connection_(std::move(c)) {}
    Subscription(Subscription &&other) noexcept : connection_(std::exchange(other.connection_, {})) {}
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            connection_ = std::exchange(other.connection_, {});
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { cancel(); }

    void cancel()
    {
        if (connection_)
            QObject::disconnect(connection_);
        connection_ = {};
    }
    bool isActive() const { return bool(connection_); }

private:
    QMetaObject::Connection connection_;
};

} // namespace kit
