// The real program started normally, brought to its window and closed through the window's
// close button: it ends with code 0, and under the sanitizers without a report, which needs
// every service gone before the application object.
#include "support/test_group.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class CloseButtonExitTest : public QObject {
    Q_OBJECT

    static QString program() { return QStringLiteral(REZADAZED_PROGRAM); }

private Q_SLOTS:
    void closeButtonEndsTheProgramCleanly()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The window chrome, close button included, is left out in automated runs.
        env.remove(QStringLiteral("REZADAZED_AUTOMATED_TEST"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
        env.insert(QStringLiteral("LOCALAPPDATA"), home.path() + QStringLiteral("/local"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        // Nothing listens there: the program starts signed out and stays on its sign-in page.
        env.insert(QStringLiteral("REZADAZED_API_ORIGIN"), QStringLiteral("http://127.0.0.1:9"));
        env.insert(QStringLiteral("REZADAZED_HUB_ORIGIN"), QStringLiteral("http://127.0.0.1:9"));
        env.insert(QStringLiteral("REZADAZED_MANIFEST_URL"),
                   QStringLiteral("http://127.0.0.1:9/releases.json"));
        env.insert(QStringLiteral("REZADAZED_TEST_CLOSE_AFTER_MS"), QStringLiteral("4000"));

        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program(), {});
        QVERIFY(process.waitForStarted(30000));
        QVERIFY2(process.waitForFinished(90000),
                 "the program did not end after its close button was pressed");
        const QByteArray log = process.readAllStandardError() + process.readAllStandardOutput();
        QVERIFY2(!log.contains("no close button"), log.constData());
        QVERIFY2(!log.contains("AddressSanitizer") && !log.contains("runtime error:"), log.constData());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }
};

RZ_TEST_CLASS(CloseButtonExitTest)
#include "close_button_exit_test.moc"
