// Lets the QtTest classes of one folder share one program, so that the folder's tests link
// once. A test file ends with RZ_TEST_CLASS(MyTest) instead of QTEST_MAIN(MyTest), and its
// program is declared with rz_test(... GROUP ...): the program runs every class so declared,
// in name order, and fails when one of them fails.
#pragma once

// Metatypes the tests of a program share come with this header, which every grouped test file
// includes: in a unit compiled from all of a program's files they are then declared before any
// file's code asks for them (a declaration after that use is an error).
#include "support/optional_metatypes.h"

#include <QObject>

#include <functional>
#include <memory>

namespace rz_test_group {

using Factory = std::function<std::unique_ptr<QObject>()>;
bool add(const char *className, Factory factory);

} // namespace rz_test_group

#define RZ_TEST_CLASS(Class) \
    namespace { \
    const bool rzTestClassAdded##Class = rz_test_group::add(#Class, [] { \
        return std::unique_ptr<QObject>(std::make_unique<Class>()); \
    }); \
    }
