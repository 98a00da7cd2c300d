// The catalogue generator refuses inconsistent data, so such a change breaks the build.
#include "support/test_group.h"

#include <QtTest/QtTest>

// Runs the Python catalogue generator on a private copy of the data files, with one small edit per
// row, and checks that it refuses the result with the expected message and writes no output. A row
// names a file, a fragment to find, its replacement and the error; rejectsInconsistentData copies
// the four files, makes the edit, then starts the generator. The "unchanged" row makes no edit and
// must succeed, which shows that the other rows fail because of their edits. The fragments quote
// the real data files, so rewording those files can mean updating the rows.
class L10nGeneratorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rejectsInconsistentData_data();
    void rejectsInconsistentData();
};

void L10nGeneratorTest::rejectsInconsistentData_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("error"); // empty: the data is accepted

    QTest::newRow("unchanged") << "keys.json"
                               << ""
                               << ""
                               << "";
    QTest::newRow("placeholder renamed in one language")
        << "app_fr.json"
        << "\"{count} message deplace vers {folder}.\""
        << "\"{count} message deplace vers {dossier}.\""
        << "messageListBulkMoved: fr placeholder {dossier} is not a parameter";
    QTest::newRow("parameter renamed") << "keys.json"
                                       << "{\"key\": \"ribbonBlockTitle\", \"params\": [{\"name\": \"sender\""
                                       << "{\"key\": \"ribbonBlockTitle\", \"params\": [{\"name\": \"from\""
                                       << "ribbonBlockTitle: en placeholder {sender} is not a parameter";
    QTest::newRow("parameter unused") << "app_en.json"
                                      << "\"Block {sender}?\""
                                      << "\"Block?\""
                                      << "ribbonBlockTitle: en text does not use parameter sender";
    QTest::newRow("missing text") << "app_en.json"
                                  << "\"ribbonHome\": \"Home\",\n"
                                  << ""
                                  << "ribbonHome: no en text";
    QTest::newRow("text of an undeclared key") << "own_texts.json"
                                               << "\"en\": {\n"
                                               << "\"en\": {\n\"ribbonGhost\": \"Ghost\",\n"
                                               << "en: texts for undeclared keys: ribbonGhost";
    QTest::newRow("text given twice") << "own_texts.json"
                                      << "\"fr\": {\n"
                                      << "\"fr\": {\n\"ribbonHome\": \"Accueil\",\n"
                                      << "fr: text given twice (data and own texts): ribbonHome";
    QTest::newRow("key declared twice") << "keys.json"
                                        << "{\"key\": \"appTitle\"}"
                                        << "{\"key\": \"appTitle\"},\n{\"key\": \"appTitle\"}"
                                        << "appTitle: key declared twice";
    // The cut takes out the "one" form together with its comma, so the file stays valid JSON and
    // the generator meets an incomplete plural text instead of a syntax error.
    QTest::newRow("plural form missing")
        << "app_en.json"
        << "\"searchResultCount\": {\"one\": \"{count} result\", "
        << "\"searchResultCount\": {"
        << "searchResultCount: en plural text needs exactly \"one\" and \"other\" strings";
    QTest::newRow("empty text") << "app_fr.json"
                                << "\"ribbonHome\": \"Accueil\""
                                << "\"ribbonHome\": \"\""
                                << "ribbonHome: fr text is empty";
    QTest::newRow("key that is a keyword") << "keys.json"
                                           << "{\"key\": \"appTitle\"}"
                                           << "{\"key\": \"delete\"}"
                                           << "invalid key name \"delete\"";
}

void L10nGeneratorTest::rejectsInconsistentData()
{
    QFETCH(QString, file);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"keys.json", "app_en.json", "app_fr.json", "own_texts.json"})
        QVERIFY(QFile::copy(QStringLiteral(RZ_L10N_DATA_DIR "/") + QLatin1String(name),
                            dir.filePath(QLatin1String(name))));
    if (!from.isEmpty()) {
        QFile f(dir.filePath(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString content = QString::fromUtf8(f.readAll());
        f.close();
        // The fragment must occur exactly once. With none the edit would change nothing, and with
        // two it would touch a second place, so the row would no longer test what its name says.
        QCOMPARE(content.count(from), 1);
        content.replace(from, to);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file object goes out of scope at the end of this block, which closes it and flushes
        // the edit before the generator process reads the file.
        f.write(content.toUtf8());
    }

    QProcess generator;
    generator.start(QStringLiteral(RZ_PYTHON),
                    {QStringLiteral(RZ_L10N_GENERATOR), QStringLiteral("--data"), dir.path(),
                     QStringLiteral("--out"), dir.filePath(QStringLiteral("out"))});
    // waitForFinished() also returns false when the process could not be started, so a wrong
    // RZ_PYTHON path stops the test here, as does a run longer than 60 seconds.
    QVERIFY(generator.waitForFinished(60000));
    const QString stderrText = QString::fromUtf8(generator.readAllStandardError());
    if (error.isEmpty()) {
        QVERIFY2(generator.exitCode() == 0, qPrintable(stderrText));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("out/app_l10n.cpp"))));
    } else {
        QCOMPARE(generator.exitCode(), 1);
        // An uncaught Python exception exits with 1 too, so the exit code alone cannot tell a
        // refusal from a crash; the exact message can.
        QCOMPARE(stderrText.trimmed(), QStringLiteral("catalogue error: ") + error);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out"))));
    }
}

RZ_TEST_CLASS(L10nGeneratorTest)
#include "l10n_generator_test.moc"
