// Saving files the user asked for: names from outside made safe, a target replaced only by a
// complete file, a failed save leaving the old file as it was, saves to one path in turn.
#include "kit/safe_save.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

namespace {

// An unopenable file reads as the marker text, not as empty bytes, so a check against expected
// content fails with a telling value.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// QVERIFY returns from this helper only; the calling test runs on, already marked as failed. The
// file closes on return, so the bytes are on disk before the save under test starts.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Writes `bytes` to the temporary path in two halves with a pause between, or writes half
// and then fails.
QCoro::Task<> slowWriter(QString path, QByteArray bytes, bool fail, QStringList *log, QString name)
{
    // Path, bytes and name are taken by value so the coroutine frame keeps them across the wait.
    // The log is a bare pointer, so the caller's list must outlive the task.
    log->append(name + QStringLiteral(" start"));
    {
        // The inner scope closes the file before the wait, so the first half is really on disk
        // while the task is suspended. "new content" has 11 bytes: 11 / 2 = 5, so "new c" goes now
        // and "ontent" after the pause.
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes.left(bytes.size() / 2));
    }
    // The wait hands control to the event loop, which gives other saves the chance to start in
    // between; the turn-taking test depends on it.
    QTimer timer;
    timer.start(30);
    co_await timer;
    // Failing here leaves a half-written temporary file: "broken" has got as far as "bro".
    if (fail) {
        log->append(name + QStringLiteral(" fail"));
        throw std::runtime_error("connection lost");
    }
    QFile file(path);
    // Append continues after the first half; truncating again would lose it.
    file.open(QIODevice::Append);
    file.write(bytes.mid(bytes.size() / 2));
    log->append(name + QStringLiteral(" end"));
}

// Hidden files are listed too, so a leftover temporary file shows up even if its name starts with
// a dot. Sorting by name keeps the comparison stable.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// QTest finds the private slots by name: safeNames_data fills the rows, and safeNames then runs
// once for each of them.
class SafeSaveTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void safeNames_data();
    void safeNames();
    void replacesOnlyWhenComplete();
    void failedSaveKeepsExistingFile();
    void savesToOnePathRunInTurn();
    void overrideFolder();
};

void SafeSaveTest::safeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "rapport.pdf"
                           << "rapport.pdf";
    QTest::newRow("slash and backslash") << "a/b\\c.txt"
                                         << "a_b_c.txt";
    // The dots may stay: once the three slashes are underscores the whole is a single name, and
    // ".." inside it no longer means a parent folder.
    QTest::newRow("climbing out") << "../../etc/passwd"
                                  << ".._.._etc_passwd";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "_etc_passwd";
    // Each refused character gets its own underscore: NUL gives one, line feed and tab give two,
    // and 0x7F gives one.
    QTest::newRow("nul and controls")
        << QStringLiteral("a") + QChar(0) + QStringLiteral("b\n\tc\x7f.txt") << "a_b__c_.txt";
    QTest::newRow("c1 control") << QStringLiteral("x") + QChar(0x85) + QStringLiteral("y") << "x_y";
    QTest::newRow("empty") << ""
                           << "sans-nom";
    QTest::newRow("dot") << "."
                         << "sans-nom";
    QTest::newRow("dot dot") << ".."
                             << "sans-nom";
    // Only "." and ".." name folders; three dots are an ordinary file name.
    QTest::newRow("three dots kept") << "..."
                                     << "...";
    QTest::newRow("accents and spaces kept") << " Réunion été.docx "
                                             << " Réunion été.docx ";
    // Past the file systems' limit the stem is cut and the extension kept.
    QTest::newRow("long, extension kept")
        << QString(300, u'a') + QStringLiteral(".pdf") << QString(176, u'a') + QStringLiteral(".pdf");
    // 176 letters and the 4 bytes of ".pdf" make 180, which still fits, so nothing is cut.
    QTest::newRow("exactly at the limit")
        << QString(176, u'b') + QStringLiteral(".pdf") << QString(176, u'b') + QStringLiteral(".pdf");
    QTest::newRow("long, no extension") << QString(1000000, u'c') << QString(180, u'c');
    // The 41-byte tail after the d's is not treated as an extension to save: the cut simply keeps
    // the first 180 bytes, all of them d.
    QTest::newRow("long dotted tail is no extension")
        << QString(200, u'd') + u'.' + QString(40, u'e') << QString(180, u'd');
    // "é" takes two bytes: 90 of them fill 180 bytes, with no byte of a 91st.
    QTest::newRow("two-byte letters")
        << QString(120, u'é') + QStringLiteral(".txt") << QString(88, u'é') + QStringLiteral(".txt");
    // A letter outside the basic plane is two UTF-16 units and four bytes: never split.
    QTest::newRow("four-byte letters")
        << QString::fromUcs4(U"\U0001F600").repeated(60) + QStringLiteral(".png")
        << QString::fromUcs4(U"\U0001F600").repeated(44) + QStringLiteral(".png");
    // A letter and its combining accent stay together.
    QTest::newRow("combining accents") << QStringLiteral("e\u0301").repeated(100) + QStringLiteral(".txt")
                                       << QStringLiteral("e\u0301").repeated(58) + QStringLiteral(".txt");
}

void SafeSaveTest::safeNames()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(kit::safeFileName(name), expected);
    const QString folder = QStringLiteral("/tmp/target folder");
    const QString path = kit::safePathIn(folder, name);
    // The folder part is compared as well as the name, because a separator left in the name would
    // move the path into another folder. These are path computations only; the folder need not
    // exist.
    QCOMPARE(QFileInfo(path).dir().absolutePath(), QDir(folder).absolutePath());
    QCOMPARE(QFileInfo(path).fileName(), expected);
    // The limit counts UTF-8 bytes, not QString units. The combining-accent row stops at 58
    // letters of 3 bytes, 174 + 4 = 178, since a 59th would make 181.
    QVERIFY(expected.toUtf8().size() <= kit::kMaxFileNameBytes);
    // A file of that name can be made.
    QTemporaryDir dir;
    QFile file(kit::safePathIn(dir.path(), name));
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
}

void SafeSaveTest::replacesOnlyWhenComplete()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a.bin"));
    write(target, "old");
    QStringList log;
    // The callback gets a temporary path and writes there, not to the target. waitFor runs an
    // event loop until the task ends, which the writer's timer needs.
    QCoro::waitFor(kit::saveReplacing(target, [&log](QString temp) {
        return slowWriter(temp, "new content", false, &log, QStringLiteral("one"));
    }));
    QCOMPARE(read(target), QByteArray("new content"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("a.bin")});
}

void SafeSaveTest::failedSaveKeepsExistingFile()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a.bin"));
    write(target, "precious");
    QStringList log;
    const auto outcome = outcomeOf(kit::saveReplacing(target, [&log](QString temp) {
        return slowWriter(temp, "broken", true, &log, QStringLiteral("one"));
    }));
    // The writer's own exception reaches the caller with its type intact.
    QVERIFY(outcome.errorAs<std::runtime_error>());
    QCOMPARE(read(target), QByteArray("precious"));
    // No temporary file is left behind.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("a.bin")});
}

void SafeSaveTest::savesToOnePathRunInTurn()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("same.bin"));
    const QString other = dir.filePath(QStringLiteral("other.bin"));
    QStringList log;
    // The three saves are created before one is waited for, so they are in flight together and
    // their order comes from saveReplacing, not from the waitFor calls below.
    auto first = kit::saveReplacing(target, [&log](QString temp) {
        return slowWriter(temp, "first", false, &log, QStringLiteral("first"));
    });
    auto second = kit::saveReplacing(target, [&log](QString temp) {
        return slowWriter(temp, "second", false, &log, QStringLiteral("second"));
    });
    auto elsewhere = kit::saveReplacing(other, [&log](QString temp) {
        return slowWriter(temp, "other", false, &log, QStringLiteral("other"));
    });
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    QCoro::waitFor(std::move(elsewhere));
    // The second save to the same path starts only after the first ended; another path does
    // not wait.
    QVERIFY(log.indexOf(QStringLiteral("second start")) > log.indexOf(QStringLiteral("first end")));
    QVERIFY(log.indexOf(QStringLiteral("other start")) < log.indexOf(QStringLiteral("first end")));
    // Both saves to this path succeed in turn, so the later content is what remains.
    QCOMPARE(read(target), QByteArray("second"));
    QCOMPARE(read(other), QByteArray("other"));
}

void SafeSaveTest::overrideFolder()
{
    kit::setUserSaveFolderOverride(QStringLiteral("/tmp/somewhere"));
    QCOMPARE(kit::userSaveFolder().value_or(QString()), QStringLiteral("/tmp/somewhere"));
    // The override outlives this test unless it is cleared with nullopt.
    kit::setUserSaveFolderOverride(std::nullopt);
    // The fallback is the overridden path itself, so a missing folder fails this check just as a
    // stale override does.
    QVERIFY(kit::userSaveFolder().value_or(QStringLiteral("/tmp/somewhere"))
            != QStringLiteral("/tmp/somewhere"));
}

RZ_TEST_CLASS(SafeSaveTest)
#include "safe_save_test.moc"
