// The main of a program made of several test classes (see support/test_group.h). Like
// QTEST_MAIN, it makes the application object the linked Qt modules allow.
#include "support/test_group.h"

#include <QtTest>

#if defined(QT_WIDGETS_LIB)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <QMetaMethod>

#include <cstdio>
#include <cstring>
#include <map>

namespace rz_test_group {

namespace {

std::map<QByteArray, Factory> &classes()
{
    static std::map<QByteArray, Factory> byName;
    return byName;
}

// The functions QtTest would run: private slots without parameters, less the data and
// set-up slots.
bool isTestFunction(const QMetaMethod &method)
{
    if (method.access() != QMetaMethod::Private || method.methodType() != QMetaMethod::Slot
        || method.parameterCount() != 0 || method.returnMetaType().id() != QMetaType::Void)
        return false;
    const QByteArray name = method.name();
    return !name.isEmpty() && !name.endsWith("_data") && name != "initTestCase" && name != "cleanupTestCase"
           && name != "init" && name != "cleanup";
}

// QtTest's own -functions ends the program after the first class; this lists every class's.
void printFunctions()
{
    for (const auto &[name, make] : classes()) {
        const std::unique_ptr<QObject> test = make();
        const QMetaObject *meta = test->metaObject();
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (isTestFunction(method))
                std::printf("%s::%s\n", name.constData(), method.methodSignature().constData());
        }
    }
}

} // namespace

bool add(const char *className, Factory factory)
{
    classes().emplace(className, std::move(factory));
    return true;
}

} // namespace rz_test_group

int main(int argc, char **argv)
{
    TestApplication app(argc, argv);
#if defined(QT_GUI_LIB)
    app.setAttribute(Qt::AA_Use96Dpi, true);
#endif
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-functions") == 0) {
            rz_test_group::printFunctions();
            return 0;
        }
    }
    int status = 0;
    for (const auto &[name, make] : rz_test_group::classes()) {
        const std::unique_ptr<QObject> test = make();
        status |= QTest::qExec(test.get(), argc, argv);
    }
    return status;
}
