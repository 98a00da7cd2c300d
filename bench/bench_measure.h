// What the timing benchmarks share: medians of runs, noting a widget's paint, the longest pause
// of the event loop, and a server on a thread of its own.
#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace bench {

// The time zone as a user's session has it, whatever the shell that started the benchmark: TZ
// unset, so that the C library finds the zone through the system's zone file, which it checks
// again at each conversion of a date to local time (with TZ set it never does, and a path that
// converts dates one by one looks faster than a user sees it). First thing in main.
inline void zoneAsAUserHasIt()
{
    qunsetenv("TZ");
}

inline double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

inline double median(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The median time of `runs` calls, in ms.
template<typename Call>
double medianMs(int runs, Call call)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        call();
        ms.push_back(elapsedMs(t));
    }
    return median(std::move(ms));
}

// Notes when the watched object (a widget or its viewport) paints.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// A tick every few ms: the longest gap between two ticks is how long the event loop stood still.
class PauseWatch {
public:
    explicit PauseWatch(int intervalMs = 5)
    {
        ticks_.setInterval(intervalMs);
        QObject::connect(&ticks_, &QTimer::timeout, &ticks_, [this] {
            longest_ = std::max(longest_, elapsedMs(sinceTick_));
            sinceTick_.restart();
        });
    }

    void start()
    {
        sinceTick_.start();
        ticks_.start();
    }
    void stop() { ticks_.stop(); }
    double longest() const { return longest_; }
    // With the gap still open since the last tick.
    double longestUpToNow() const { return std::max(longest_, elapsedMs(sinceTick_)); }

private:
    QTimer ticks_;
    QElapsedTimer sinceTick_;
    double longest_ = 0;
};

} // namespace bench
