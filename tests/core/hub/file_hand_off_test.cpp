/*
 * Hands text files and HTML pages to the desktop on a real file system and checks the names,
 * folders, bytes and launched addresses that result. Text files land under a temporary home, which
 * has to be in the environment before the first hand-off looks for its folder. Pages are written
 * to the system's temporary folder instead, so their folders are collected during the run and
 * removed at the end. A fake launcher records what would have been opened. Refusals are
 * FileHandOffException: thrown directly by the text functions, carried by the task for pages and
 * read there through outcomeOf.
 */
#include "core/hub/file_hand_off.h"
#include "core/hub/file_hand_off_exception.h"
#include "kit/launcher/fake_launcher.h"
#include "support/file_bytes.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class FileHandOffTest : public QObject {
    Q_OBJECT

private:
    // Deletes its whole tree when the test object goes, so the text files need no removal of their
    // own.
    QTemporaryDir home;
    // Folders of pages written outside home, which the temporary home does not clean up.
    QStringList pagesToRemove;

private Q_SLOTS:
    void initTestCase()
    {
        // A home of our own: the hand-off folder is found through it.
        qputenv("HOME", home.path().toUtf8());
        // Set as well because an inherited value takes precedence over .config under HOME and
        // could lead the folder lookup back to the real user's settings.
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
    }
    void cleanupTestCase()
    {
        for (const QString &folder : pagesToRemove)
            QDir(folder).removeRecursively();
        kit::Launcher::setCurrent(nullptr);
    }

    void textGoesToDownloadsElseDocuments()
    {
        const QString downloads = home.filePath(QStringLiteral("Downloads"));
        const QString documents = home.filePath(QStringLiteral("Documents"));
        // With no Downloads folder the hand-off has to choose Documents. The test does not create
        // that one either, so remettreTexte must make it before writing.
        QDir(downloads).removeRecursively();

        QString path = remettreTexte(QStringLiteral("BEGIN:VCARD\nFN:Léa\nEND:VCARD\n"),
                                     QStringLiteral("lea.vcf"));
        QCOMPARE(path, QDir::toNativeSeparators(documents + QStringLiteral("/lea.vcf")));
        // The bytes are compared, not the decoded text: "é" must be stored as UTF-8 and the line
        // breaks must stay single "\n" characters.
        QCOMPARE(readFile(path), QStringLiteral("BEGIN:VCARD\nFN:Léa\nEND:VCARD\n").toUtf8());
        QCOMPARE(dossierDeRemiseAffichable(), QDir::toNativeSeparators(documents));

        // Once Downloads exists, the next call has to prefer it. The folder is therefore looked up
        // again for each hand-off, and the displayed folder follows in the same way.
        QVERIFY(QDir().mkpath(downloads));
        path = remettreTexte(QStringLiteral("v1"), QStringLiteral("agenda.ics"));
        QCOMPARE(path, QDir::toNativeSeparators(downloads + QStringLiteral("/agenda.ics")));
        // The same name is handed off twice. The path returned the second time must hold "v2", not
        // the text left by the first call.
        path = remettreTexte(QStringLiteral("v2"), QStringLiteral("agenda.ics"));
        QCOMPARE(readFile(path), QByteArray("v2"));
        QCOMPARE(dossierDeRemiseAffichable(), QDir::toNativeSeparators(downloads));
    }

    void onlyTheBaseNameIsUsed_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("name"); // empty: refused
        QTest::newRow("plain") << "carte.vcf"
                               << "carte.vcf";
        QTest::newRow("climbing out") << "../../etc/passwd"
                                      << "passwd";
        QTest::newRow("absolute") << "/tmp/x.txt"
                                  << "x.txt";
        // Backslashes count as separators on every platform, including those where Qt would take
        // them as ordinary characters of a name.
        QTest::newRow("windows separators") << "..\\..\\boot.ini"
                                            << "boot.ini";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("dot") << "."
                             << "";
        QTest::newRow("dot dot") << ".."
                                 << "";
        // The part after the last separator is empty, and the name is refused rather than falling
        // back to "folder".
        QTest::newRow("ends with a separator") << "folder/"
                                               << "";
        QTest::newRow("ends with dot dot") << "a/.."
                                           << "";
    }
    void onlyTheBaseNameIsUsed()
    {
        QFETCH(QString, given);
        QFETCH(QString, name);
        // Refusal is checked on the name function and on the function that writes, so neither can
        // accept a name that the other rejects.
        if (name.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(FileHandOffException, handOffFileName(given));
            QVERIFY_THROWS_EXCEPTION(FileHandOffException, remettreTexte(QStringLiteral("x"), given));
        } else {
            QCOMPARE(handOffFileName(given), name);
            QCOMPARE(QFileInfo(remettreTexte(QStringLiteral("x"), given)).fileName(), name);
        }
    }

    void pagesGetARestrictivePolicyFirst_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("prefix"); // what comes before the policy
        QTest::newRow("bare body") << "<p>Bonjour</p>"
                                   << "";
        // The doctype stays in front because a browser that meets a tag before it switches to
        // quirks mode.
        QTest::newRow("doctype kept first")
            << "<!DOCTYPE html><html><head><script>alert(1)</script></head></html>"
            << "<!DOCTYPE html>";
        // The doctype is recognised in any case and after leading white space. That space belongs
        // to the prefix, while the line break after the doctype belongs to the rest.
        QTest::newRow("spaced lower-case doctype") << "\n  <!doctype html>\n<body></body>"
                                                   << "\n  <!doctype html>";
        // A policy in a meta tag does not apply to scripts that come before it, so it has to
        // precede this one even though the page's head comes later.
        QTest::newRow("script before head") << "<script>steal()</script><head></head>"
                                            << "";
    }
    void pagesGetARestrictivePolicyFirst()
    {
        QFETCH(QString, html);
        QFETCH(QString, prefix);
        const QString page = withRestrictivePolicy(html);
        QVERIFY(page.startsWith(
            prefix
            + QStringLiteral("<meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
                             "content=\"default-src 'none';")));
        QVERIFY(page.contains(QStringLiteral("img-src data:; style-src 'unsafe-inline'")));
        // With no script-src, scripts fall under default-src 'none' and are blocked. Adding that
        // directive would replace the default for them.
        QVERIFY(!page.contains(QStringLiteral("script-src")));
        // The page itself is left unchanged, scripts included. In the doctype row the prefix is 15
        // characters long, so the result must end with everything from "<html>" on.
        QVERIFY(page.endsWith(html.mid(prefix.size())));
    }

    void eachPageGetsItsOwnFolderAndIsOpened()
    {
        auto launcher = std::make_shared<kit::FakeLauncher>();
        kit::Launcher::setCurrent(launcher);
        QVERIFY(outcomeOf(ouvrirDocumentHtml(QStringLiteral("<h1>Été</h1>"), QStringLiteral("message.html")))
                    .ok());
        // This name reduces to the same "message.html", so only separate folders keep the second
        // page from overwriting the first.
        QVERIFY(outcomeOf(ouvrirDocumentHtml(QStringLiteral("<h1>2</h1>"), QStringLiteral("../message.html")))
                    .ok());
        QCOMPARE(launcher->calls().size(), 2);
        const QString first = launcher->calls()[0].url.toLocalFile();
        const QString second = launcher->calls()[1].url.toLocalFile();
        // Recorded before the comparisons below, since a failing check returns at once and would
        // leave the folders behind.
        pagesToRemove << QFileInfo(first).path() << QFileInfo(second).path();
        QVERIFY(QFileInfo(first).path() != QFileInfo(second).path());
        for (const QString &page : {first, second}) {
            QCOMPARE(QFileInfo(page).fileName(), QStringLiteral("message.html"));
            QVERIFY(QFileInfo(page).dir().dirName().startsWith(QStringLiteral("rezadazed_")));
            // The page's folder sits directly in the temporary folder, so the "../" in the second
            // name did not move it.
            QCOMPARE(QFileInfo(QFileInfo(page).path()).path(), QDir::tempPath());
        }
        QCOMPARE(readFile(first), withRestrictivePolicy(QStringLiteral("<h1>Été</h1>")).toUtf8());
        QCOMPARE(launcher->calls()[0].mode, kit::LaunchMode::platformDefault);

        const auto refused = outcomeOf(ouvrirDocumentHtml(QStringLiteral("x"), QStringLiteral("..")));
        QVERIFY(refused.errorAs<FileHandOffException>());
        // Still two calls: the bad name is refused before anything reaches the launcher.
        QCOMPARE(launcher->calls().size(), 2);

        // No program to show the page: the caller hears of it instead of a silent success.
        launcher->answerOthers(kit::FakeLauncher::Answer::notOpened);
        const auto unopened = outcomeOf(
            ouvrirDocumentHtml(QStringLiteral("<p>3</p>"), QStringLiteral("m.html")));
        QVERIFY(unopened.errorAs<FileHandOffException>());
        // The third call shows that the error came from the refused launch and not from an earlier
        // step. It also makes index 2 valid below.
        QCOMPARE(launcher->calls().size(), 3);
        pagesToRemove << QFileInfo(launcher->calls()[2].url.toLocalFile()).path();
    }
};

RZ_TEST_CLASS(FileHandOffTest)
#include "file_hand_off_test.moc"
