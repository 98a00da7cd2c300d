/*
 * Turns the field's text changes into submits: each change voids the wait before it, then submits
 * at once, starts a new wait or does nothing.
 */
#include "app/shell/ribbon/search_debouncer.h"

#include "kit/injected_clock.h"

SearchDebouncer::SearchDebouncer(std::function<void(const QString &)> submit,
                                 std::shared_ptr<kit::Clock> clock, QObject *parent)
    : QObject(parent), submit_(std::move(submit)), clock_(kit::injectedOrCurrent(clock)),
      alive_(std::make_shared<bool>(true))
{}

SearchDebouncer::~SearchDebouncer()
{
    *alive_ = false;
}

void SearchDebouncer::cancel()
{
    // Typing "abc" then "abcd" makes generations 1 and 2; the wait started with 1 finds 2 and
    // submits nothing.
    ++generation_;
    pending_ = false;
}

void SearchDebouncer::textChanged(const QString &text)
{
    cancel();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        if (submit_)
            submit_(QString());
        return;
    }
    if (trimmed.size() < kMinLength)
        return;
    pending_ = true;
    submitLater(trimmed, generation_);
}

QCoro::Task<> SearchDebouncer::submitLater(QString text, quint64 generation)
{
    // The object may be destroyed during the wait, so the coroutine holds its own flag and clock;
    // the flag must be tested before a member is read.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<kit::Clock> clock = clock_;
    co_await clock->sleep(kDelay);
    // A later keystroke, a cancel or the field's end each make this wait void.
    if (!*alive || generation != generation_)
        co_return;
    pending_ = false;
    if (submit_)
        submit_(text);
}
