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

#include <chrono>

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
