// The decoy watch the canary tests rely on: it counts this program opening or reading a decoy,
// and nothing that only walks or lists the folder, whoever does it. A canary test that any
// `find /` on the machine could fail, or one that cannot see a read, proves nothing.
#include "support/folder_access_watch.h"
#include "support/test_group.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// Builds a small folder of decoy files, opens a watch on it, performs one kind of touch, and
// checks whether the watch's event count moved. Each data row pairs a callable that touches the
// folder with the verdict expected of the watch. The callable's own result is checked first, so a
// touch that failed cannot pass as one that went unnoticed. Order matters: the decoys are written
// before the watch exists, and the count must read 0 before the touch.
Q_DECLARE_METATYPE(std::function<bool(const QString &)>)

class FolderAccessWatchTest : public QObject {
    Q_OBJECT

private slots:
    void countsOnlyReadsOfTheDecoys_data()
    {
        using Touch = std::function<bool(const QString &folder)>;
        // The column holds a callable, which needs the metatype declared at the top. The rows are
        // built before any folder exists, so each callable takes the path as an argument.
        QTest::addColumn<Touch>("touch");
        QTest::addColumn<bool>("counted");
        const auto otherProcess = [](const QString &program, const QStringList &arguments) {
            return Touch([program, arguments](const QString &folder) {
                // On a machine without the program the row passes: nothing touches the folder, so
                // the expected count of 0 holds.
                if (QStandardPaths::findExecutable(program).isEmpty())
                    return true;
                QProcess process;
                // The captured list is const here and replaceInStrings edits in place, hence the
                // copy.
                process.start(program, QStringList(arguments).replaceInStrings(QStringLiteral("%F"), folder));
                return process.waitForFinished(10000) && process.exitCode() == 0;
            });
        };

        QTest::newRow("this program reads a decoy") << Touch([](const QString &folder) {
            QFile file(folder + QStringLiteral("/canary.png"));
            return file.open(QIODevice::ReadOnly) && !file.readAll().isEmpty();
        }) << true;
        // Opens without reading a byte, so the open alone has to be counted.
        QTest::newRow("this program only opens a decoy") << Touch([](const QString &folder) {
            const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/canary.css")).constData(),
                                  O_RDONLY | O_CLOEXEC);
            return fd >= 0 && ::close(fd) == 0;
        }) << true;
        // Sizes come from file metadata, which needs no open of the file. A total above 0 shows
        // that the entries were really visited.
        QTest::newRow("this program lists the folder and reads the sizes") << Touch([](const QString &folder) {
            qint64 total = 0;
            for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden); it.hasNext();)
                total += QFileInfo(it.next()).size();
            return total > 0;
        }) << false;
        QTest::newRow("another process walks the folder")
            << otherProcess(QStringLiteral("find"), {QStringLiteral("%F"), QStringLiteral("-ls")}) << false;
        QTest::newRow("another process lists the folder")
            << otherProcess(QStringLiteral("ls"), {QStringLiteral("-laR"), QStringLiteral("%F")}) << false;
    }
    void countsOnlyReadsOfTheDecoys()
    {
        using Touch = std::function<bool(const QString &folder)>;
        QFETCH(Touch, touch);
        QFETCH(bool, counted);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("inner")));
        // Each QFile closes at the end of its turn, so no write is left pending when the watch
        // starts.
        for (const char *name : {"canary.png", "canary.css", "inner/other.txt"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("decoy");
        }
        FolderAccessWatch watch(folder.path());
        if (!watch.works())
            QSKIP("inotify is not available");
        QCOMPARE(watch.events(), 0);
        QVERIFY(touch(folder.path()));
        if (counted)
            QVERIFY(watch.events() > 0);
        else
            QCOMPARE(watch.events(), 0);
    }

    // An empty folder has nothing to catch: the watch says it does not work rather than pass.
    void aFolderWithoutDecoysIsNoWatch()
    {
        QTemporaryDir folder;
        FolderAccessWatch watch(folder.path());
        QVERIFY(!watch.works());
    }
};

RZ_TEST_CLASS(FolderAccessWatchTest)
#include "folder_access_watch_test.moc"
