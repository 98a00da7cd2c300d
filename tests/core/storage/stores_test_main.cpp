// Runs the three store test classes in one program.
#include <QCoreApplication>
#include <QtTest>

// One application object serves three store test runs in turn; their results are OR-ed, so a
// failure in one neither stops nor hides the others.
int runMailCacheStoreTest(int argc, char **argv);
int runMailOutboxStoreTest(int argc, char **argv);
int runMailDesiredStateStoreTest(int argc, char **argv);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    status |= runMailCacheStoreTest(argc, argv);
    status |= runMailOutboxStoreTest(argc, argv);
    status |= runMailDesiredStateStoreTest(argc, argv);
    return status;
}
