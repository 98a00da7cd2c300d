/*
 * Checks how UserSettings turns stored pairs of key and text into typed values: what an absent key
 * yields, how integers are clamped, which texts count as true and how a zoom name becomes a scale.
 * The tests build their own objects from a list of pairs and read them back through the getters,
 * so they share no state and need no order. A method ending in _data fills the table from which Qt
 * Test runs the method of the same name, once per row.
 */
#include "features/settings/application/user_settings.h"
#include "support/test_group.h"

#include <QtTest>

class UserSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaults()
    {
        // With no pairs stored, what the getters return here is purely their defaults.
        const UserSettings s;
        QCOMPARE(s.themeMode(), QStringLiteral("system"));
        QCOMPARE(s.displayLanguage(), QStringLiteral("system"));
        QCOMPARE(s.density(), QStringLiteral("default"));
        QCOMPARE(s.keyboardScheme(), QStringLiteral("outlook"));
        QCOMPARE(s.afterMoveOrDelete(), QStringLiteral("list"));
        QCOMPARE(s.readingPanePosition(), QStringLiteral("right"));
        QCOMPARE(s.messageZoom(), QStringLiteral("normal"));
        QCOMPARE(s.messageTextScale(), 1.0);
        QCOMPARE(s.previewLines(), 2);
        QCOMPARE(s.undoSendSeconds(), 5);
        // These five flags are true when their key is absent, whereas a stored text such as "yes"
        // reads as false; a missing key and an unrecognised text must not be treated alike.
        QVERIFY(s.focusedInbox() && s.senderFirst() && s.markReadOnOpen() && s.blockRemoteImages()
                && s.messageBodyLight());
    }

    void integers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        // previewLines is held to 0 to 3 and undoSendSeconds to 0 to 30: a number outside goes to
        // the nearer end, while text that is not an integer gives the default.
        QTest::newRow("preview 7 clamps to 3") << "previewLines"
                                               << "7" << 3;
        QTest::newRow("preview -1 clamps to 0") << "previewLines"
                                                << "-1" << 0;
        QTest::newRow("preview word gives default") << "previewLines"
                                                    << "two" << 2;
        QTest::newRow("preview spaces around") << "previewLines"
                                               << " 1 " << 1;
        QTest::newRow("preview plus sign") << "previewLines"
                                           << "+3" << 3;
        QTest::newRow("preview fraction is not an integer") << "previewLines"
                                                            << "1.0" << 2;
        QTest::newRow("preview null text") << "previewLines"
                                           << "null" << 2;
        // Too large for a 64-bit integer, yet it must clamp to 3 just as 7 does; a parser that
        // treated overflow as a plain failure would give the default 2.
        QTest::newRow("preview huge") << "previewLines"
                                      << "99999999999999999999999" << 3;
        QTest::newRow("undo 45 clamps to 30") << "undoSendSeconds"
                                              << "45" << 30;
        QTest::newRow("undo -5 clamps to 0") << "undoSendSeconds"
                                             << "-5" << 0;
        QTest::newRow("undo empty gives default") << "undoSendSeconds"
                                                  << "" << 5;
    }
    void integers()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(int, expected);
        const UserSettings s({{key, text}});
        // A key other than previewLines is read through undoSendSeconds, so rows for a third
        // integer setting need a branch here.
        QCOMPARE(key == QLatin1String("previewLines") ? s.previewLines() : s.undoSendSeconds(), expected);
    }

    void booleans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("TRUE") << "TRUE" << false;
        QTest::newRow("yes") << "yes" << false;
        QTest::newRow("1") << "1" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("null text") << "null" << false;
    }
    void booleans()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        // The flags default to true, so a false result proves that the stored text was read and
        // not passed over.
        for (const char *key :
             {"focusedInbox", "senderFirst", "markReadOnOpen", "blockRemoteImages", "messageBodyLight"}) {
            const UserSettings s({{QString::fromLatin1(key), text}});
            const bool value = QLatin1String(key) == QLatin1String("focusedInbox")     ? s.focusedInbox()
                               : QLatin1String(key) == QLatin1String("senderFirst")    ? s.senderFirst()
                               : QLatin1String(key) == QLatin1String("markReadOnOpen") ? s.markReadOnOpen()
                               : QLatin1String(key) == QLatin1String("blockRemoteImages")
                                   ? s.blockRemoteImages()
                                   : s.messageBodyLight();
            QCOMPARE(value, expected);
        }
    }

    void textScale_data()
    {
        QTest::addColumn<QString>("zoom");
        QTest::addColumn<double>("scale");
        QTest::newRow("large") << "large" << 1.2;
        QTest::newRow("xlarge") << "xlarge" << 1.4;
        QTest::newRow("XLARGE is case-sensitive") << "XLARGE" << 1.0;
        QTest::newRow("unknown") << "huge" << 1.0;
    }
    void textScale()
    {
        QFETCH(QString, zoom);
        QFETCH(double, scale);
        // QCOMPARE allows doubles a tiny relative difference, so 1.2 and 1.4 need not match to the
        // last bit.
        QCOMPARE(UserSettings({{QStringLiteral("messageZoom"), zoom}}).messageTextScale(), scale);
    }

    void textGettersReturnUnknownValuesAsTheyAre()
    {
        // Text getters do not check against a list of known values: "sepia" comes back as it is,
        // not as "system".
        const UserSettings s({{QStringLiteral("themeMode"), QStringLiteral("sepia")}});
        QCOMPARE(s.themeMode(), QStringLiteral("sepia"));
    }

    void withOverrideKeepsOrderAndLeavesOriginal()
    {
        const UserSettings s(
            {{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("2")}});
        // Overriding a present key replaces its value in place, so "a" stays first with "9"; a new
        // key goes to the end, giving a, b, c.
        const UserSettings changed = s.withOverride(QStringLiteral("a"), QStringLiteral("9"));
        const UserSettings added = changed.withOverride(QStringLiteral("c"), QStringLiteral("3"));
        QCOMPARE(s.value(QStringLiteral("a")), QStringLiteral("1"));
        QCOMPARE(changed.values().first().first, QStringLiteral("a"));
        QCOMPARE(changed.values().first().second, QStringLiteral("9"));
        QCOMPARE(added.values().last().first, QStringLiteral("c"));
        QVERIFY(!(s == changed));
    }
};

RZ_TEST_CLASS(UserSettingsTest)
#include "user_settings_test.moc"
