// The small kit helpers the models and services share: blank text, JSON builders, the
// injected clock, detached tasks, the vCard/iCalendar text escape and the icon-font icons.
#include "kit/blank_text.h"
#include "kit/content_text_escape.h"
#include "kit/icons.h"
#include "kit/injected_clock.h"
#include "kit/json/json_values.h"
#include "kit/start_detached.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QLoggingCategory>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

// startDetached takes a logging category, so the detached task tests pass it this one.
Q_LOGGING_CATEGORY(lcSmallHelpersTest, "SmallHelpersTest")

class SmallHelpersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The current clock is shared by the whole process; clearing it here keeps a fake set by one
    // test out of the next.
    void cleanup() { kit::Clock::setCurrent(nullptr); }

    void blankText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blank");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("spaces, tab, line breaks") << QStringLiteral(" \t\r\n") << true;
        // Unicode counts the no-break space as white space, so it is blank like an ordinary space.
        QTest::newRow("no-break space") << QStringLiteral("\u00A0") << true;
        // U+FEFF is a format character, not white space, so a plain white-space test would miss
        // it; it has to be treated as blank on its own account.
        QTest::newRow("byte order mark alone") << QStringLiteral("\uFEFF") << true;
        QTest::newRow("byte order mark and spaces") << QStringLiteral(" \uFEFF ") << true;
        QTest::newRow("a letter among blanks") << QStringLiteral("\uFEFF a ") << false;
        // Being invisible is not enough: U+200B is a format character as well, yet it counts as
        // content.
        QTest::newRow("zero-width space is not blank") << QStringLiteral("\u200B") << false;
    }
    void blankText()
    {
        QFETCH(QString, text);
        QFETCH(bool, blank);
        QCOMPARE(kit::isBlank(text), blank);
    }

    // The read-back column is separate because line ends do not survive unchanged: CR LF and a
    // lone CR both come back as LF.
    void contentTextEscape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("plain") << QStringLiteral("Camille") << QStringLiteral("Camille")
                               << QStringLiteral("Camille");
        QTest::newRow("separators") << QStringLiteral("a;b,c") << QStringLiteral("a\\;b\\,c")
                                    << QStringLiteral("a;b,c");
        // The backslash has to be doubled before the semicolon gets its own. The other way round,
        // the backslash just added would be doubled too, giving four in a row instead of three.
        QTest::newRow("backslash first")
            << QStringLiteral("a\\;") << QStringLiteral("a\\\\\\;") << QStringLiteral("a\\;");
        QTest::newRow("line feed") << QStringLiteral("l1\nl2") << QStringLiteral("l1\\nl2")
                                   << QStringLiteral("l1\nl2");
        // A CR would end the property where the file is read: CR LF and a lone CR are line ends.
        QTest::newRow("CR LF") << QStringLiteral("l1\r\nl2") << QStringLiteral("l1\\nl2")
                               << QStringLiteral("l1\nl2");
        QTest::newRow("lone CR") << QStringLiteral("l1\rl2") << QStringLiteral("l1\\nl2")
                                 << QStringLiteral("l1\nl2");
        // A colon needs no escape here, unlike the semicolon and the comma.
        QTest::newRow("colon and accents")
            << QStringLiteral("é:ü") << QStringLiteral("é:ü") << QStringLiteral("é:ü");
    }
    void contentTextEscape()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QFETCH(QString, readBack);
        QCOMPARE(kit::escapeContentText(text), escaped);
        // The reader is fed the expected text, not the writer's output, so a mistake in one
        // direction cannot hide a matching one in the other.
        QCOMPARE(kit::unescapeContentText(escaped), readBack);
    }

    // Escapes the writer never makes pass through, each decoded once.
    void contentTextUnescapeOddPairs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        // Only a lower-case n stands for a line feed; with the capital, both characters are kept.
        QTest::newRow("upper-case N") << QStringLiteral("a\\Nb") << QStringLiteral("a\\Nb");
        // A backslash at the very end has nothing to escape and is kept as it is.
        QTest::newRow("trailing backslash") << QStringLiteral("a\\") << QStringLiteral("a\\");
        // The first two characters are one pair and give a single backslash; the n after it is
        // then plain text. Decoding in separate passes could turn that result into a line feed.
        QTest::newRow("escaped backslash then n") << QStringLiteral("\\\\n") << QStringLiteral("\\n");
    }
    void contentTextUnescapeOddPairs()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QCOMPARE(kit::unescapeContentText(text), plain);
    }

    void jsonBuilders()
    {
        // An absent value becomes null, while a string that is present but empty, as on the next
        // line, becomes an empty JSON string.
        QCOMPARE(kit::orNull(std::nullopt).toJson(), QByteArray("null"));
        QCOMPARE(kit::orNull(QString()).toJson(), QByteArray("\"\""));
        QCOMPARE(kit::orNull(QStringLiteral("é")).toJson(), QStringLiteral("\"é\"").toUtf8());
        QCOMPARE(kit::stringArray({}).toJson(), QByteArray("[]"));
        // Order and duplicates are kept: the array is neither sorted nor reduced to distinct
        // values.
        QCOMPARE(kit::stringArray({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}).toJson(),
                 QByteArray(R"(["b","a","b"])"));
    }

    // The process clock is read when asked, so a clock set later is still followed.
    void injectedClockOrTheProcessOne()
    {
        auto injected = std::make_shared<kit::FakeClock>();
        // An injected clock wins and comes back as the same object; only a null one falls through
        // to the process clock.
        QVERIFY(kit::injectedOrCurrent(injected) == injected);
        auto later = std::make_shared<kit::FakeClock>();
        kit::Clock::setCurrent(later);
        QVERIFY(kit::injectedOrCurrent(nullptr) == later);
    }

    void detachedTaskFailureIsLogged()
    {
        bool ran = false;
        // The flag is passed as a parameter because parameters are copied into the coroutine
        // frame, while captures would stay in the lambda object.
        auto failing = [](bool *ran) -> QCoro::Task<> {
            // The short wait makes the task fail from the event loop, after it has suspended, not
            // during its first run.
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(1);
            co_await timer;
            *ran = true;
            throw std::runtime_error("disk full");
        };
        // The expectation must be set before the task runs. QTest also fails the test if this
        // exact message does not come, so the line checks that the exception's text is logged.
        QTest::ignoreMessage(QtWarningMsg, "Tache detachee en echec : disk full");
        kit::startDetached(failing(&ran), lcSmallHelpersTest());
        // Runs the event loop until the flag is set; the throw follows the flag with no further
        // wait between them.
        QTRY_VERIFY(ran);
    }

    void detachedTaskSuccessLogsNothing()
    {
        // The pattern matches one character, so a warning with text in it fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        bool ran = false;
        // There is no wait inside, so the task is done before startDetached returns and the flag
        // can be checked without an event loop.
        auto succeeding = [](bool *ran) -> QCoro::Task<> {
            *ran = true;
            co_return;
        };
        kit::startDetached(succeeding(&ran), lcSmallHelpersTest());
        QVERIFY(ran);
    }

    // An icon asked for again is the same icon (the pixmaps derived from it as it is painted
    // are cached under its identity); any change of glyph, colour or size gives another.
    void iconsAskedAgainAreTheSame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("same");
        // Repeats the reference icon of the test below; the other rows each change one property of
        // it.
        QTest::newRow("same glyph, colour and size") << "close" << QColor(Qt::black) << 16 << true;
        QTest::newRow("another glyph") << "menu" << QColor(Qt::black) << 16 << false;
        QTest::newRow("another colour") << "close" << QColor(Qt::red) << 16 << false;
        QTest::newRow("another size") << "close" << QColor(Qt::black) << 20 << false;
        // The red, green and blue parts equal those of black, so the identity of an icon must take
        // alpha into account.
        QTest::newRow("colour differing only in alpha") << "close" << QColor(0, 0, 0, 128) << 16 << false;
    }
    void iconsAskedAgainAreTheSame()
    {
        QFETCH(QString, name);
        QFETCH(QColor, color);
        QFETCH(int, size);
        QFETCH(bool, same);
        const QIcon first = kit::Icons::icon(QStringLiteral("close"), Qt::black, 16);
        const QIcon other = kit::Icons::icon(name, color, size);
        QCOMPARE(other.cacheKey() == first.cacheKey(), same);
        // Asked for 64 by 64, the icon still reports its own size, 16 or 20: it is not scaled up.
        QCOMPARE(other.actualSize(QSize(64, 64)), QSize(size, size));
    }
};

RZ_TEST_CLASS(SmallHelpersTest)

#include "small_helpers_test.moc"
