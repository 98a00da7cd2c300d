/*
 * Checks how the desktop launcher decides whether some application handles a URL scheme, and how a
 * scripted fake can take its place. The table-driven test writes small XDG trees into a temporary
 * directory and hands those directories straight to the lookup. The next test goes through the
 * environment variables instead and waits for the launcher's coroutines to finish. The last one
 * works on the process-wide current launcher, so it must end by clearing it.
 */
#include "kit/launcher/desktop_launcher.h"
#include "kit/launcher/fake_launcher.h"
#include "support/test_group.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates the parent folders first, because opening a QFile for writing doesn't make them. The
// file is flushed and closed when f goes out of scope, so its content is on disk once this
// returns. The return type has to be void, since a failing QVERIFY expands to a plain return.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class LauncherTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What counts as a registered handler of a URL scheme in the XDG files.
    void readsSchemeHandlersFromXdgFiles_data()
    {
        QTest::addColumn<QString>("layout"); // file=content entries separated by "||"
        QTest::addColumn<bool>("declared");
        const QString app = "data/applications/chat.desktop=[Desktop Entry]\nName=Chat\nExec=chat %u\n";
        QTest::newRow("nothing") << QString() << false;
        // The scheme comes second in the semicolon-separated list, so the lookup has to consider
        // each entry, not just the first.
        QTest::newRow("desktop file declares it") << app + "MimeType=text/plain;x-scheme-handler/rerurovur;\n"
                                                  << true;
        QTest::newRow("other scheme only") << app + "MimeType=x-scheme-handler/other;\n" << false;
        // Hidden=true makes a desktop entry count as deleted, so its MimeType line no longer
        // declares anything.
        QTest::newRow("hidden entry") << app + "MimeType=x-scheme-handler/rerurovur;\nHidden=true\n" << false;
        // Here chat.desktop has no MimeType line; the default in mimeapps.list is enough because
        // the file it names exists.
        QTest::newRow("mimeapps default with its file")
            << app + "||config/mimeapps.list=[Default Applications]\nx-scheme-handler/rerurovur=chat.desktop\n"
            << true;
        QTest::newRow("mimeapps default without its file")
            << "config/mimeapps.list=[Default Applications]\nx-scheme-handler/rerurovur=gone.desktop\n"
            << false;
        // A removed association wins over the MimeType line of the desktop file itself.
        QTest::newRow("removed association")
            << app
                   + "MimeType=x-scheme-handler/rerurovur;\n||config/mimeapps.list=[Removed "
                     "Associations]\nx-scheme-handler/rerurovur=chat.desktop\n"
            << false;
        QTest::newRow("vendor folder")
            << "data/applications/corp/chat.desktop=[Desktop Entry]\nMimeType=x-scheme-handler/rerurovur;\n"
            << true;
    }
    void readsSchemeHandlersFromXdgFiles()
    {
        QFETCH(QString, layout);
        QFETCH(bool, declared);
        QTemporaryDir root;
        for (const QString &entry : layout.split(QStringLiteral("||"), Qt::SkipEmptyParts)) {
            // The split is at the first '=' because the content has its own. For
            // "config/mimeapps.list=[Default Applications]..." eq is 20: the 20 characters before
            // it are the path, and the content starts at 21.
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            writeFile(root.filePath(entry.left(eq)), entry.mid(eq + 1).toUtf8());
        }
        QCOMPARE(kit::DesktopLauncher::declaredInXdgFiles(QStringLiteral("rerurovur"),
                                                          {root.filePath(QStringLiteral("config"))},
                                                          {root.filePath(QStringLiteral("data"))}),
                 declared);
    }

    void anUnhandledCustomSchemeIsNotOpened()
    {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
        // All four variables point at subfolders that are not created. The two _DIRS variables are
        // set as well because, left unset, they fall back to system folders where a real handler
        // could be found.
        QTemporaryDir root;
        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("c")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", root.filePath(QStringLiteral("c2")).toUtf8());
        qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("d")).toUtf8());
        qputenv("XDG_DATA_DIRS", root.filePath(QStringLiteral("d2")).toUtf8());
        qputenv("PATH", root.path().toUtf8()); // no xdg-mime either
        kit::DesktopLauncher launcher;
        QCOMPARE(QCoro::waitFor(launcher.openUrl(QUrl(QStringLiteral("rerurovur://chat?to=a%40b.test")))),
                 false);
        QCOMPARE(QCoro::waitFor(kit::DesktopLauncher::hasSchemeHandler(QStringLiteral("dozozadove"))), false);
#else
        QSKIP("the check is for Linux desktops");
#endif
    }

    void theFakeAnswersAsScriptedAndRecords()
    {
        auto fake = std::make_shared<kit::FakeLauncher>();
        fake->answer(QStringLiteral("rerurovur"), kit::FakeLauncher::Answer::notOpened);
        fake->answer(QStringLiteral("dozozadove"), kit::FakeLauncher::Answer::fails);
        kit::Launcher::setCurrent(fake);
        const auto launcher = kit::Launcher::current();
        QCOMPARE(QCoro::waitFor(launcher->openUrl(QUrl(QStringLiteral("rerurovur://chat")))), false);
        QCOMPARE(QCoro::waitFor(launcher->openUrl(QUrl(QStringLiteral("https://hub.test/talk")))), true);
        QCOMPARE(QCoro::waitFor(launcher->openFile(QStringLiteral("/tmp/x.html"))), true);
        QCOMPARE(fake->calls().size(), 3);
        // A file path is recorded as its file URL, so one list holds both kinds of call in the
        // order they were made.
        QCOMPARE(fake->calls()[2].url, QUrl::fromLocalFile(QStringLiteral("/tmp/x.html")));
        QCOMPARE(fake->calls()[2].mode, kit::LaunchMode::platformDefault);
        QCOMPARE(fake->calls()[1].mode, kit::LaunchMode::externalApplication);
        // Setting null takes the fake out again, and current() then gives a DesktopLauncher, as
        // the cast checks.
        kit::Launcher::setCurrent(nullptr);
        QVERIFY(dynamic_cast<kit::DesktopLauncher *>(kit::Launcher::current().get()));
    }
};

RZ_TEST_CLASS(LauncherTest)
#include "launcher_test.moc"
