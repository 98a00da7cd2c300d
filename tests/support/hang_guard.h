// How long a test waits for what it checks. The limit only stops a test that hangs: a wait
// ends as soon as its condition holds, so a generous figure costs nothing when the code is
// right. It must hold on a machine twice as busy as the test run makes it (three programs per
// core under ASan and UBSan, a busy loop per core beside them), where one step of the window
// against the local server can take tens of times what it takes on a quiet machine.
//
// Including this header also makes the QTRY_* checks without a limit of their own wait this
// long instead of QtTest's 5 s, and drops QtTest's second wait after a failed QTRY_* (it waits
// twice the limit again only to say whether a longer limit would have passed), so that a real
// failure still ends within the program's CTest limit with its own message.
#pragma once

#include <QtTest/QtTest>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace hang_guard {

// 60 s for a run of three programs per core; stretched as the program's own limit is, when
// scripts/test.sh says the run's cores are more crowded than that (RZ_TEST_CROWDING).
inline int limitMs()
{
    bool ok = false;
    const double crowding = qEnvironmentVariable("RZ_TEST_CROWDING").toDouble(&ok);
    return int(60000 * (ok && crowding > 1 ? crowding : 1.0));
}

inline const int kLimitMs = limitMs();
inline const std::chrono::milliseconds kLimit{kLimitMs};

// How crowded the cores are now, as scripts/lib/test-limit.sh reads it: the kernel's count of
// tasks ready to run against three per core this process may use, never under the run's figure.
inline double crowdingNow()
{
    static const double floor = kLimitMs / 60000.0;
    cpu_set_t cpus;
    const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    int ready = 0;
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%*s %*s %*s %d", &ready) != 1)
            ready = 0;
        std::fclose(f);
    }
    return std::max(floor, double(ready - 1) / (3.0 * std::max(cores, 1)));
}

// A wait's limit counted in the time the crowded cores give: each stretch of the wall's time
// counts as much as the share they gave, so that work started beside the tests after they began
// stretches it as it comes. Eight times the figure of the wall's time ends it all the same.
class Deadline {
public:
    explicit Deadline(int limitMs = kLimitMs) : limitMs_(limitMs) { wall_.start(); }
    bool hasExpired()
    {
        const qint64 now = wall_.elapsed();
        if (now - countedTo_ >= 250) {
            spentMs_ += double(now - countedTo_) * (kLimitMs / 60000.0) / crowdingNow();
            countedTo_ = now;
        }
        return spentMs_ >= limitMs_ || now >= 8 * qint64(limitMs_);
    }

private:
    qint64 limitMs_;
    QElapsedTimer wall_;
    qint64 countedTo_ = 0;
    double spentMs_ = 0;
};

} // namespace hang_guard

#undef QTRY_TIMEOUT_DEBUG_IMPL
#define QTRY_TIMEOUT_DEBUG_IMPL(expr, timeoutValue, step)

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, hang_guard::kLimitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, hang_guard::kLimitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, hang_guard::kLimitMs)
#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, hang_guard::kLimitMs)
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, hang_guard::kLimitMs)
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, hang_guard::kLimitMs)
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, hang_guard::kLimitMs)
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, hang_guard::kLimitMs)
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, hang_guard::kLimitMs)
