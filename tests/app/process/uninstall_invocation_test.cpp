// The real program started with the clean-up word: it cleans up and exits with 0,
// without a window, and leaves the device-wide credential file of the suite's other apps.
#include "support/test_group.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the built executable as a child process whose data, config and local folders all lie in a
// temporary directory, then inspects what is left on disk.
class UninstallInvocationTest : public QObject {
    Q_OBJECT

    static QString program() { return QStringLiteral(REZADAZED_PROGRAM); }

private Q_SLOTS:
    // The second run finds the folders already cleaned and must still end with 0.
    void cleansUpAndExitsZeroTwice()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString data = home.path() + QStringLiteral("/data");
        const QString config = home.path() + QStringLiteral("/config");
        const QString support = data + QStringLiteral("/Corvane/RezadAzed");
        const QString credentials = home.path()
                                    + QStringLiteral("/local/Corvane/VelboID/device_credentials.json");
        QVERIFY(QDir().mkpath(support));
        QVERIFY(QDir().mkpath(config + QStringLiteral("/Corvane/RezadAzed")));
        QVERIFY(QDir().mkpath(QFileInfo(credentials).path()));
        // Also fails on a partial write. The file is closed when the lambda returns, so the child
        // process sees the full content.
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        QVERIFY(write(support + QStringLiteral("/rezadazed_cache.sqlite"), "x"));
        // One stored key, so that an empty key list at the end shows the preferences were really
        // cleared.
        QVERIFY(write(config + QStringLiteral("/Corvane/RezadAzed/preferences.ini"),
                      "[General]\napp_update.last_check_at=1\n"));
        QVERIFY(write(credentials, R"({"app_token":"c2hhcmVk"})"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("LOCALAPPDATA"), home.path() + QStringLiteral("/local"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        // Asks for the debug messages of the "uninstall" category, which the log check below
        // needs.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("uninstall.debug=true"));
        for (int run = 0; run < 2; ++run) {
            QProcess process;
            process.setProcessEnvironment(env);
            process.start(program(), {QStringLiteral("--uninstall-cleanup")});
            // Also returns false when the program could not be started.
            QVERIFY(process.waitForFinished(60000));
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(process.exitCode(), 0);
            // Only the first run has a support folder to remove, so only its log must report the
            // removal.
            if (run == 0) {
                const QByteArray log = process.readAllStandardError() + process.readAllStandardOutput();
                QVERIFY2(log.contains("repertoire support supprime"), log.constData());
            }
        }
        QVERIFY(!QFileInfo::exists(support));
        QSettings prefs(config + QStringLiteral("/Corvane/RezadAzed/preferences.ini"), QSettings::IniFormat);
        // Holds both for an emptied file and for a deleted one: QSettings reports no keys for a
        // missing file.
        QVERIFY(prefs.allKeys().isEmpty());
        QFile shared(credentials);
        QVERIFY(shared.open(QIODevice::ReadOnly));
        // Compared byte for byte: the shared file must be neither removed nor rewritten.
        QCOMPARE(shared.readAll(), QByteArray(R"({"app_token":"c2hhcmVk"})"));
    }
};

RZ_TEST_CLASS(UninstallInvocationTest)
#include "uninstall_invocation_test.moc"
