// QtTest checks usable inside coroutines: QVERIFY/QCOMPARE `return;`, which a coroutine
// cannot do. These `co_return` instead. Drive the coroutine with QCoro::waitFor(task) and
// check QTest::currentTestFailed() afterwards if later steps depend on it.
#pragma once

#include <QtTest/QTest>

#define CO_VERIFY(statement) \
    do { \
        if (!QTest::qVerify(static_cast<bool>(statement), #statement, "", __FILE__, __LINE__)) \
            co_return; \
    } while (false)

#define CO_VERIFY2(statement, description) \
    do { \
        if (!QTest::qVerify(static_cast<bool>(statement), #statement, (description), __FILE__, __LINE__)) \
            co_return; \
    } while (false)

#define CO_COMPARE(actual, expected) \
    do { \
        if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__)) \
            co_return; \
    } while (false)

// For coroutines returning a value: co_return that value on failure.
#define CO_VERIFY_OR(statement, value) \
    do { \
        if (!QTest::qVerify(static_cast<bool>(statement), #statement, "", __FILE__, __LINE__)) \
            co_return value; \
    } while (false)

#define CO_COMPARE_OR(actual, expected, value) \
    do { \
        if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__)) \
            co_return value; \
    } while (false)
