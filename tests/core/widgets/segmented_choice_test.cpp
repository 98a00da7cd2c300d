// A segmented choice by keyboard: one Tab stop, arrows that choose the neighbour and stop at
// the ends, mirrored right to left, past disabled segments; Return and a click on the chosen
// segment report nothing.
#include "core/widgets/segmented_choice.h"
#include "support/test_group.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Data-driven: each row of the table runs the one test body on a window of its own, so no focus or
// choice carries over from row to row.
class SegmentedChoiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "start" is set before the spy listens, "disabled" names one segment or none when empty, and
    // "reported" lists the signalled values in order, so a key that changes nothing adds no entry.
    void keysMoveTheChoice_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QString>("disabled");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("reported");

        const QList<int> right{Qt::Key_Right};
        QTest::newRow("right chooses the next") << "b" << right << false << ""
                                                << "c" << QStringList{"c"};
        // From a: Down gives b, Down gives c, Up gives b again, and each step is reported.
        QTest::newRow("down as right, up as left")
            << "a" << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << false << ""
            << "b" << QStringList{"b", "c", "b"};
        QTest::newRow("left at the start stays") << "a" << QList<int>{Qt::Key_Left} << false << ""
                                                 << "a" << QStringList{};
        QTest::newRow("right at the end stays") << "c" << right << false << ""
                                                << "c" << QStringList{};
        QTest::newRow("right to left, right is the previous") << "b" << right << true << ""
                                                              << "a" << QStringList{"a"};
        // From a with b disabled, one Right lands on c, and only c is reported, not the segment
        // passed over.
        QTest::newRow("a disabled segment is passed") << "a" << right << false << "b"
                                                      << "c" << QStringList{"c"};
        // No segment has the value "x", so selected() stays empty; Tab then lands on a, and Right
        // goes from there to b.
        QTest::newRow("none chosen: the first is the stop") << "x" << right << false << ""
                                                            << "b" << QStringList{"b"};
        QTest::newRow("return on the chosen one reports nothing")
            << "b" << QList<int>{Qt::Key_Return} << false << ""
            << "b" << QStringList{};
        QTest::newRow("space on the chosen one reports nothing")
            << "b" << QList<int>{Qt::Key_Space} << false << ""
            << "b" << QStringList{};
    }
    void keysMoveTheChoice()
    {
        QFETCH(QString, start);
        QFETCH(QList<int>, keys);
        QFETCH(bool, rightToLeft);
        QFETCH(QString, disabled);
        QFETCH(QString, selected);
        QFETCH(QStringList, reported);

        QWidget window;
        window.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        auto *before = new QPushButton(QStringLiteral("before"), &window);
        auto *choice = new SegmentedChoice(QStringLiteral("choice"), {{"a", "A"}, {"b", "B"}, {"c", "C"}},
                                           &window);
        choice->move(0, 40);
        choice->setSelected(start);
        if (!disabled.isEmpty())
            choice->segment(disabled)->setEnabled(false);
        // Made after setSelected(), so that the starting choice can't count as a report.
        QSignalSpy spy(choice, &SegmentedChoice::chosen);
        window.show();
        // Key focus needs an active window; without it focusWidget() could be null below.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // One Tab stop: the chosen segment, the first when none is.
        int stops = 0;
        for (const QString value : {"a", "b", "c"})
            stops += (choice->segment(value)->focusPolicy() & Qt::TabFocus) ? 1 : 0;
        QCOMPARE(stops, 1);
        // Focus starts on the button, made before the choice, so that one Tab has to enter the
        // choice from outside.
        before->setFocus();
        QTest::keyClick(&window, Qt::Key_Tab);
        const QString stop = choice->selected().isEmpty() ? QStringLiteral("a") : choice->selected();
        QCOMPARE(QApplication::focusWidget(), choice->segment(stop));

        // The focus widget is read again for each key because an arrow moves focus along with the
        // choice; the next key must go to the newly chosen segment.
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(choice->selected(), selected);
        QCOMPARE(QApplication::focusWidget(), choice->segment(selected));
        QStringList got;
        // The value is the signal's first argument; comparing whole lists checks the number of
        // reports as well as their order.
        for (const QList<QVariant> &call : spy)
            got << call.at(0).toString();
        QCOMPARE(got, reported);
        // The Tab stop has followed the choice to the segment where it ended.
        QVERIFY(choice->segment(selected)->focusPolicy() & Qt::TabFocus);
    }
};

RZ_TEST_CLASS(SegmentedChoiceTest)
#include "segmented_choice_test.moc"
