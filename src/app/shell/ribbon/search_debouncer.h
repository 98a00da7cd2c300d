// What typing in the search field submits: nothing for one or two characters, the empty
// query at once (leaving search), longer texts after 350 ms without another keystroke. The
// wait runs on the injected clock, so tests move time themselves.
#pragma once

#include "kit/clock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class SearchDebouncer : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDelay{350};
    static constexpr int kMinLength = 3;

    SearchDebouncer(std::function<void(const QString &)> submit, std::shared_ptr<kit::Clock> clock = nullptr,
                    QObject *parent = nullptr);
    ~SearchDebouncer() override;

    // A change of the field's text.
    void textChanged(const QString &text);
    // Stops a pending submit (an immediate submit, or the field going away).
    void cancel();
    bool isPending() const { return pending_; }

private:
    QCoro::Task<> submitLater(QString text, quint64 generation);

    std::function<void(const QString &)> submit_;
    std::shared_ptr<kit::Clock> clock_;
    std::shared_ptr<bool> alive_;
    quint64 generation_ = 0;
    bool pending_ = false;
};
