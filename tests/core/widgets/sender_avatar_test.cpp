/*
 * Pins down how an avatar turns a sender's text into initials and a background colour, then checks
 * that the painted widget agrees. The first two tests are tables run against static functions, so
 * they need no widget. The last one builds real avatars and compares a painted pixel with what the
 * colour function returns. Initials and colour read the same text differently: blanks and
 * separators are dropped for the initials but count for the colour.
 */
#include "core/widgets/sender_avatar.h"
#include "support/test_group.h"

#include <QtTest>

class SenderAvatarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initials_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two words") << "Alice Martin"
                                   << "AM";
        // The text is cut at the @, leaving "alice.martin", and the dot splits that into two
        // words: A and M.
        QTest::newRow("address, same two words") << "alice.martin@example.com"
                                                 << "AM";
        QTest::newRow("three words: first and last") << "Jean Paul Sartre"
                                                     << "JS";
        QTest::newRow("single word: two letters") << "bob"
                                                  << "BO";
        QTest::newRow("one letter") << "x"
                                    << "X";
        QTest::newRow("surrounding blanks") << "  zoe  "
                                            << "ZO";
        QTest::newRow("byte order mark trimmed") << QString(QChar(0xFEFF)) + "eve"
                                                 << "EV";
        // An @ in first place would leave nothing before the cut, so it stays as an ordinary
        // character of the single word.
        QTest::newRow("leading @ is not a cut") << "@alice"
                                                << "@A";
        // The words are "@bob@example" and "com"; their first characters give @ and C.
        QTest::newRow("@ first: nothing cut, the domain's dot splits") << "@bob@example.com"
                                                                       << "@C";
        QTest::newRow("only spaces") << "   "
                                     << "?";
        QTest::newRow("only separators") << " ._- "
                                         << "?";
        QTest::newRow("empty") << ""
                               << "?";
        // Once cut, "._" holds no word, and the domain isn't used in its place.
        QTest::newRow("local part of separators only") << "._@example.com"
                                                       << "?";
        QTest::newRow("hyphenated first name") << "Jean-Pierre Dupont"
                                               << "JD";
        QTest::newRow("underscores") << "marie_claire"
                                     << "MC";
        // The E and its combining accent are two code units but one initial, so the expected text
        // is three units long.
        QTest::newRow("decomposed accent is one character")
            << QString("E") + QChar(0x0301) + "lodie Durand" << QString("E") + QChar(0x0301) + "D";
        QTest::newRow("precomposed accent upper-cased") << "élodie"
                                                        << "ÉL";
        QTest::newRow("emoji pair counts as one character")
            << QString::fromUtf8("\xF0\x9F\x98\x80x") << QString::fromUtf8("\xF0\x9F\x98\x80X");
        // Three words, "anna", "b" and "karenina"; the middle one is skipped.
        QTest::newRow("tab and newline separate") << "anna\tb\nkarenina"
                                                  << "AK";
    }
    void initials()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(SenderAvatar::initialsFrom(text), expected);
    }

    // The expected colours are literals, so a change to the hash or to the colours it picks from
    // shows up here. Different texts may share a colour, as "ab" and " Bob " do.
    void colors_data()
    {
        QTest::addColumn<QString>("text");
        // The column's type has to match the streamed values exactly, hence the u suffix on each
        // literal; with full alpha they wouldn't fit a signed int.
        QTest::addColumn<uint>("expected");
        QTest::newRow("empty: the light accent") << "" << 0xFF2564CBu;
        QTest::newRow("a") << "a" << 0xFF6366F1u;
        QTest::newRow("ab") << "ab" << 0xFFD97706u;
        QTest::newRow("name") << "Alice Martin" << 0xFF0891B2u;
        // Case isn't folded: the three spellings of this name give three different colours.
        QTest::newRow("same name, lower case") << "alice martin" << 0xFF6366F1u;
        QTest::newRow("same name, upper case") << "ALICE MARTIN" << 0xFFD97706u;
        QTest::newRow("address") << "alice.martin@example.com" << 0xFF7C3AEDu;
        // The surrounding blanks are part of what is hashed, though initials() ignores them.
        QTest::newRow("not trimmed") << " Bob " << 0xFFD97706u;
        QTest::newRow("accent") << "Élodie" << 0xFF059669u;
        QTest::newRow("surrogate pair by code units")
            << QString::fromUtf8("\xF0\x9F\x98\x80 Emoji") << 0xFFD97706u;
        QTest::newRow("long text keeps 31 bits")
            << QString::fromUtf8("Zoé Dupont-Lefèvre long name to overflow the hash") << 0xFF2563EBu;
    }
    void colors()
    {
        QFETCH(QString, text);
        QFETCH(uint, expected);
        QCOMPARE(SenderAvatar::colorFor(text).rgba(), QRgb(expected));
    }

    // The colour depends on the text only: every size paints the same one, with a label
    // that names the person for screen readers.
    void paintsTheSameColourAtEverySize()
    {
        const QString text = QStringLiteral("Alice Martin");
        // The sampled point scales with the diameter: 28 gives x 14, y 4 (3.36 rounded, plus 1),
        // and 48 gives x 24, y 7.
        for (int diameter : {28, 32, 40, 48}) {
            SenderAvatar avatar(text, diameter);
            QCOMPARE(avatar.size(), QSize(diameter, diameter));
            QCOMPARE(avatar.accessibleName(), QStringLiteral("Avatar de Alice Martin"));
            const QImage image = avatar.grab().toImage();
            // Above the initials, clear of the circle's smoothed edge.
            const QColor sample = image.pixelColor(diameter / 2, qRound(diameter * 0.12) + 1);
            // Taken from colorFor() rather than a literal: colors() checks the values, this test
            // only that painting uses them.
            const QColor expected = SenderAvatar::colorFor(text);
            // The grab goes through the backing store's format: allow rounding.
            QVERIFY2(qAbs(sample.red() - expected.red()) <= 3 && qAbs(sample.green() - expected.green()) <= 3
                         && qAbs(sample.blue() - expected.blue()) <= 3,
                     qPrintable(sample.name() + " vs " + expected.name()));
        }
    }
};

RZ_TEST_CLASS(SenderAvatarTest)
#include "sender_avatar_test.moc"
