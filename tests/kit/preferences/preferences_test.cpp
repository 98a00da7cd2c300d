/*
 * Checks that two stores behind the same preferences interface, one backed by an ini file and one
 * by memory, give back what was put in. One set of assertions runs against both through a factory
 * column, so a difference between them shows up as a failing row. A second test, for the ini store
 * alone, writes through one object and reads through another. Both use one temporary directory but
 * different file names, so neither sees the other's keys.
 */
#include "kit/preferences/memory_preferences.h"
#include "kit/preferences/settings_preferences.h"
#include "support/test_group.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using MakePreferences = std::function<std::unique_ptr<kit::Preferences>(const QString &path)>;
// Qt's test tables hold column values by meta-type, so the factory type is declared to it for
// addColumn and QFETCH.
Q_DECLARE_METATYPE(MakePreferences)

class PreferencesTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;

private Q_SLOTS:
    void roundTripsTextsAndLists_data()
    {
        QTest::addColumn<MakePreferences>("make");
        QTest::newRow("ini file") << MakePreferences(
            [](const QString &path) { return std::make_unique<kit::SettingsPreferences>(path); });
        QTest::newRow("memory") << MakePreferences(
            [](const QString &) { return std::make_unique<kit::MemoryPreferences>(); });
    }
    void roundTripsTextsAndLists()
    {
        QFETCH(MakePreferences, make);
        const auto prefs = make(dir.filePath(QStringLiteral("a.ini")));
        prefs->clear();

        // Each text strains an ini writer in its own way: a comma separates list items, an empty
        // value could be taken for a missing key, a leading @ marks special values in QSettings
        // and a semicolon starts a comment.
        const QStringList texts{QStringLiteral("2026-12-13T15:50:34.123456"), QStringLiteral("a, b"),
                                QString(), QStringLiteral("@special \"quoted\" ; é"),
                                QStringLiteral("{\"w\":240}")};
        for (int i = 0; i < texts.size(); ++i)
            prefs->setText(QStringLiteral("text.%1").arg(i), texts[i]);
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(prefs->text(QStringLiteral("text.%1").arg(i)), texts[i]);

        // An empty list has to come back as a list with no items, not as std::nullopt.
        const QList<QStringList> lists{{},
                                       {QStringLiteral("one")},
                                       {QStringLiteral("a,b"), QString(), QStringLiteral("c")}};
        for (int i = 0; i < lists.size(); ++i)
            prefs->setTextList(QStringLiteral("list.%1").arg(i), lists[i]);
        for (int i = 0; i < lists.size(); ++i)
            QCOMPARE(prefs->textList(QStringLiteral("list.%1").arg(i)), lists[i]);

        // A key holds one kind of value; asking for the other kind gives nothing.
        QCOMPARE(prefs->textList(QStringLiteral("text.0")), std::nullopt);
        QCOMPARE(prefs->text(QStringLiteral("list.1")), std::nullopt);
        prefs->setText(QStringLiteral("list.1"), QStringLiteral("now text"));
        QCOMPARE(prefs->textList(QStringLiteral("list.1")), std::nullopt);
        QCOMPARE(prefs->text(QStringLiteral("list.1")), QStringLiteral("now text"));

        QVERIFY(prefs->contains(QStringLiteral("list.0")));
        prefs->remove(QStringLiteral("list.0"));
        QVERIFY(!prefs->contains(QStringLiteral("list.0")));
        QCOMPARE(prefs->text(QStringLiteral("missing")), std::nullopt);
        // Five texts and three lists were written, list.0 was removed and list.1 only changed its
        // kind, so 5 + 3 - 1 = 7 keys are left.
        QCOMPARE(prefs->keys().size(), texts.size() + lists.size() - 1);
        QVERIFY(prefs->keys().contains(QStringLiteral("list.2")));
    }

    void theIniFileKeepsValuesAcrossInstances()
    {
        const QString path = dir.filePath(QStringLiteral("b.ini"));
        {
            // The block ends this object's life before the file is opened again, so what it wrote
            // has to outlast it.
            kit::SettingsPreferences prefs(path);
            prefs.setText(QStringLiteral("app_update.last_check_at"),
                          QStringLiteral("2026-12-13T15:50:34.123000"));
            prefs.setTextList(QStringLiteral("search.history"), {QStringLiteral("x")});
            prefs.setText(QStringLiteral("odd/key\\name"), QStringLiteral("v"));
        }
        kit::SettingsPreferences again(path);
        QCOMPARE(again.text(QStringLiteral("app_update.last_check_at")),
                 QStringLiteral("2026-12-13T15:50:34.123000"));
        QCOMPARE(again.textList(QStringLiteral("search.history")), QStringList{QStringLiteral("x")});
        QCOMPARE(again.text(QStringLiteral("odd/key\\name")), QStringLiteral("v"));
        QVERIFY(again.keys().contains(QStringLiteral("odd/key\\name")));

        // The key is written as named in the file.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("app_update.last_check_at="));
    }
};

RZ_TEST_CLASS(PreferencesTest)
#include "preferences_test.moc"
