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

#include <map>

namespace rz_test_group {

namespace {

std::map<QByteArray, Factory> &classes()
{
    static std::map<QByteArray, Factory> byName;
    return byName;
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
    int status = 0;
    for (const auto &[name, make] : rz_test_group::classes()) {
        const std::unique_ptr<QObject> test = make();
        status |= QTest::qExec(test.get(), argc, argv);
    }
    return status;
}
