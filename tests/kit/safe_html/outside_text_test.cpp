// Outside text reaches a QString only through its shown forms and its one raw accessor: each
// form drops the bidirectional controls, keeps to one line where it says so, caps what it
// keeps and, for a menu, shows "&" as itself; an editable field gives the value back as it came
// while the person leaves it as shown, and what they typed once they change it.
#include "kit/safe_html/outside_text.h"
#include "kit/safe_html/outside_text_field.h"
#include "kit/safe_html/untrusted_text.h"
#include "support/test_group.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QtTest>

#include <type_traits>

using kit::OutsideText;

// The compiler refuses to show outside text raw: no way into or out of a QString by itself.
static_assert(!std::is_convertible_v<OutsideText, QString>);
static_assert(!std::is_convertible_v<QString, OutsideText>);
static_assert(!std::is_constructible_v<QString, OutsideText>);

namespace {

// A name that shows "Invexe.pdf" when its controls are kept, then a second line.
const QString kSpoofed = QStringLiteral("Inv\u202Efdp.exe\u202C \u2067ab cd\u2069\u202D\u200F\r\nL2");

bool holdsBidiControl(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), kit::isBidiControl);
}

} // namespace

class OutsideTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shownForms_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("oneLine");
        QTest::addColumn<QString>("lines");
        // The right-to-left mark U+200F is no control of order: it stays.
        QTest::newRow("spoofed name on two lines") << kSpoofed << QStringLiteral("Invfdp.exe ab cd\u200F L2")
                                                   << QStringLiteral("Invfdp.exe ab cd\u200F\nL2");
        QTest::newRow("plain") << QStringLiteral("Report") << QStringLiteral("Report")
                               << QStringLiteral("Report");
        QTest::newRow("lone CR, LF and tab")
            << QStringLiteral("a\rb\nc\td") << QStringLiteral("a b c d") << QStringLiteral("a\nb\nc\td");
        QTest::newRow("every embedding, override and isolate")
            << QStringLiteral("\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee\u2066f\u2067g\u2068h\u2069")
            << QStringLiteral("abcdefgh") << QStringLiteral("abcdefgh");
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a b c")
            << QStringLiteral("a\u2028b\u2029c");
        QTest::newRow("empty") << QString() << QString() << QString();
    }

    void shownForms()
    {
        QFETCH(QString, raw);
        const OutsideText text(raw);
        QTEST(text.oneLine(), "oneLine");
        QTEST(text.lines(), "lines");
        QCOMPARE(text.rawForWire(), raw);
        const QFontMetrics metrics(QFont{});
        QTEST(text.rowText(metrics, 100000), "oneLine");
        QFETCH(QString, oneLine);
        QCOMPARE(text.menuEntry(metrics, 100000), QString(oneLine).replace(u'&', QStringLiteral("&&")));
    }

    // A million characters cost no more than the cap of each form.
    void hugeValueIsCapped()
    {
        const OutsideText text(QStringLiteral("\u202E") + QString(1000000, u'w') + QStringLiteral("\r\nend"));
        QCOMPARE(text.oneLine().size(), OutsideText::kLineMaxChars);
        QCOMPARE(text.lines().size(), OutsideText::kLinesMaxChars);
        QCOMPARE(text.oneLine(5), QStringLiteral("wwwww"));
        const QFontMetrics metrics(QFont{});
        QVERIFY(metrics.horizontalAdvance(text.menuEntry(metrics)) <= OutsideText::kMenuEntryMaxWidth);
        QVERIFY(metrics.horizontalAdvance(text.rowText(metrics, 80)) <= 80);
    }

    void menuEntryShowsAmpersandAndOneLine()
    {
        QMenu menu;
        QAction *entry = kit::addOutsideEntry(&menu, OutsideText(QStringLiteral("R&D \u202Eteam\r\nL2")));
        QCOMPARE(entry->text(), QStringLiteral("R&&D team L2"));
        // Qt reads "&&" as one "&", with no shortcut.
        QCOMPARE(entry->iconText(), QStringLiteral("R&D team L2"));
        QVERIFY(entry->toolTip().isEmpty() || !holdsBidiControl(entry->toolTip()));
        QMenu longMenu;
        QAction *cut = kit::addOutsideEntry(&longMenu,
                                            OutsideText(QString(500, u'n') + QStringLiteral("\u202E")));
        QVERIFY(cut->text().contains(QChar(0x2026)));
        QVERIFY(!cut->toolTip().isEmpty() && !holdsBidiControl(cut->toolTip()));
    }

    void equality()
    {
        QCOMPARE(OutsideText(QStringLiteral("a\u202Eb")), OutsideText(QStringLiteral("a\u202Eb")));
        // Two values shown alike are still two values.
        QVERIFY(OutsideText(QStringLiteral("a\u202Eb")) != OutsideText(QStringLiteral("ab")));
        QVERIFY(OutsideText().isEmpty());
        QVERIFY(OutsideText(QStringLiteral(" \r\n")).isBlank());
    }

    // Each editable field, left as shown, gives back the stored value; changed, what it holds.
    void fieldGivesStoredValueBackUnchanged_data()
    {
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<QString>("typed");
        QTest::newRow("line edit, untouched") << false << QString();
        QTest::newRow("line edit, typed") << false << QStringLiteral("Mine \u2067kept\u2069");
        QTest::newRow("text edit, untouched") << true << QString();
        QTest::newRow("text edit, typed") << true << QStringLiteral("Mine\n\u202Ekept");
    }

    void fieldGivesStoredValueBackUnchanged()
    {
        QFETCH(bool, multiLine);
        QFETCH(QString, typed);
        const OutsideText stored(kSpoofed);
        QLineEdit line;
        QPlainTextEdit block;
        QString shown;
        if (multiLine) {
            kit::showStoredText(&block, stored);
            shown = block.toPlainText();
        } else {
            kit::showStoredText(&line, stored);
            shown = line.text();
        }
        QVERIFY(!holdsBidiControl(shown));
        QCOMPARE(shown, multiLine ? stored.lines() : stored.oneLine());
        if (!typed.isEmpty()) {
            if (multiLine)
                block.setPlainText(typed);
            else
                line.setText(typed);
        }
        const QString saved = multiLine ? kit::textToSave(&block) : kit::textToSave(&line);
        // What the person typed is theirs, controls included.
        QCOMPARE(saved, typed.isEmpty() ? kSpoofed : typed);
        QCOMPARE((multiLine ? kit::unchangedStoredText(&block) : kit::unchangedStoredText(&line)).has_value(),
                 typed.isEmpty());
    }

    // A field filled some other way gives what it holds.
    void fieldNotFilledThatWayGivesWhatItHolds()
    {
        QLineEdit line;
        line.setText(QStringLiteral("typed"));
        QVERIFY(!kit::unchangedStoredText(&line));
        QCOMPARE(kit::textToSave(&line), QStringLiteral("typed"));
    }
};

RZ_TEST_CLASS(OutsideTextTest)
#include "outside_text_test.moc"
