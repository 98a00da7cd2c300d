/*
 * Opens the date and time prompts over a real window, drives them as a user would and compares the
 * answer each task gives. Two tests run without animations: they look up the page's widgets by
 * key, change the value and press a button through a shared helper. The third turns animations on
 * and types at the window while the prompt is still opening. In each test the task is started
 * first, the input comes next and the result is awaited last, since waiting blocks until the
 * prompt has been answered.
 */
#include "core/widgets/date_time_prompts.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/dialogs/motion.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QCalendarWidget>
#include <QCoroTask>
#include <QPushButton>
#include <QTimeEdit>
#include <QWindow>
#include <QtTest>

// The day and time pickers answer what the user leaves in them on OK, and nothing on Cancel.
class DateTimePromptsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Animations are a setting shared by the whole process, so they are switched off before a
        // test opens anything.
        kit::Motion::setAnimationsEnabled(false);
        window_ = std::make_unique<QWidget>();
        window_->resize(800, 600);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    // Runs after each data row, so no prompt or window carries over to the next one, and
    // animations are on again for whatever runs later in this process.
    void cleanup()
    {
        window_.reset();
        kit::Motion::setAnimationsEnabled(true);
    }

    void date_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }
    void date()
    {
        QFETCH(bool, confirm);
        // The range runs from 1 to 31 March with 2 March selected, so the opening date differs
        // from both ends and a mix-up of first, initial and last would show.
        const QDate first(2026, 3, 1);
        // The prompt starts running at this call, before anything waits on the task; the task is
        // kept so that its answer can be read after the button press.
        auto task = promptDate(window_.get(), {.pageKey = QStringLiteral("datePage"),
                                               .okKey = QStringLiteral("dateOk"),
                                               .calendarKey = QStringLiteral("dateCalendar"),
                                               .first = first,
                                               .initial = first.addDays(1),
                                               .last = first.addDays(30),
                                               .cancelText = QStringLiteral("Cancel"),
                                               .okText = QStringLiteral("Done")});
        QTRY_VERIFY(window_->findChild<QWidget *>(QStringLiteral("datePage")));
        auto *calendar = window_->findChild<QCalendarWidget *>(QStringLiteral("dateCalendar"));
        QVERIFY(calendar);
        QCOMPARE(calendar->selectedDate(), first.addDays(1));
        QCOMPARE(calendar->minimumDate(), first);
        QCOMPARE(calendar->maximumDate(), first.addDays(30));
        // Outside the range the calendar keeps to its last day.
        calendar->setSelectedDate(first.addDays(40));
        // Day 40 would be 10 April, which the calendar brings back to 31 March.
        QCOMPARE(calendar->selectedDate(), first.addDays(30));
        finish(QStringLiteral("dateOk"), confirm);
        const std::optional<QDate> picked = QCoro::waitFor(task);
        // The Cancel row has moved the calendar too, so an empty answer shows that a changed
        // choice is dropped, not just an untouched one.
        QCOMPARE(picked, confirm ? std::optional<QDate>(first.addDays(30)) : std::nullopt);
    }

    void time_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }
    void time()
    {
        QFETCH(bool, confirm);
        auto task = promptTime(window_.get(), {.pageKey = QStringLiteral("timePage"),
                                               .okKey = QStringLiteral("timeOk"),
                                               .editKey = QStringLiteral("timeEdit"),
                                               .initial = QTime(8, 0),
                                               .cancelText = QStringLiteral("Cancel"),
                                               .okText = QStringLiteral("Done")});
        QTRY_VERIFY(window_->findChild<QWidget *>(QStringLiteral("timePage")));
        auto *edit = window_->findChild<QTimeEdit *>(QStringLiteral("timeEdit"));
        QVERIFY(edit);
        QCOMPARE(edit->time(), QTime(8, 0));
        QCOMPARE(edit->displayFormat(), QStringLiteral("HH:mm"));
        // Differs from the initial 08:00 in both hours and minutes, so an OK that returned the
        // initial time would fail.
        edit->setTime(QTime(17, 45));
        finish(QStringLiteral("timeOk"), confirm);
        const std::optional<QTime> picked = QCoro::waitFor(task);
        QCOMPARE(picked, confirm ? std::optional<QTime>(QTime(17, 45)) : std::nullopt);
    }

    // Keys given as the prompt opens, while it is still coming in (animations on), reach it
    // once it stands: digits fill the hours then the minutes, Return takes the value shown,
    // Escape dismisses at once; a Return on the focused Cancel is a Cancel.
    void keysFromTheOpening_data()
    {
        QTest::addColumn<bool>("dateKind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QVariant>("answer");
        const QDate day(2026, 3, 2);
        // Four digits with no separator: 17 goes to the hours and 45 to the minutes, giving 17:45
        // in place of 08:00.
        QTest::newRow("time: digits, Return")
            << false << QStringLiteral("1745") << QList<int>{Qt::Key_Return} << QVariant(QTime(17, 45));
        // Nothing is typed, so the initial 08:00 is the answer; the key sent is Enter, the
        // keypad's counterpart of Return.
        QTest::newRow("time: Return alone")
            << false << QString() << QList<int>{Qt::Key_Enter} << QVariant(QTime(8, 0));
        // The digits typed before Escape must not leak into the answer: an invalid QVariant stands
        // for no answer.
        QTest::newRow("time: Escape")
            << false << QStringLiteral("17") << QList<int>{Qt::Key_Escape} << QVariant();
        // Two steps back through the focus order reach Cancel, where Return must press that button
        // and not confirm the time.
        QTest::newRow("time: Return on Cancel")
            << false << QString() << QList<int>{Qt::Key_Backtab, Qt::Key_Backtab, Qt::Key_Return}
            << QVariant();
        // Right moves the selection one day on, from 2 to 3 March.
        QTest::newRow("date: Right, Return")
            << true << QString() << QList<int>{Qt::Key_Right, Qt::Key_Return} << QVariant(day.addDays(1));
        QTest::newRow("date: Escape")
            << true << QString() << QList<int>{Qt::Key_Right, Qt::Key_Escape} << QVariant();
    }
    void keysFromTheOpening()
    {
        QFETCH(bool, dateKind);
        QFETCH(QString, typed);
        QFETCH(QList<int>, keys);
        QFETCH(QVariant, answer);
        // Undoes what init() set, as this test needs an opening that takes time; cleanup() leaves
        // animations on anyway.
        kit::Motion::setAnimationsEnabled(true);
        window_->activateWindow();
        // Keys sent to the window go to its focused widget, so it has to be active before the
        // prompt opens.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // Just one of the two is filled, by the row's kind; both are declared out here so the
        // started task outlives the branch that creates it.
        std::optional<QCoro::Task<std::optional<QDate>>> date;
        std::optional<QCoro::Task<std::optional<QTime>>> time;
        if (dateKind)
            date = promptDate(window_.get(), {.pageKey = QStringLiteral("datePage"),
                                              .okKey = QStringLiteral("dateOk"),
                                              .first = QDate(2026, 3, 1),
                                              .initial = QDate(2026, 3, 2),
                                              .last = QDate(2026, 3, 31),
                                              .cancelText = QStringLiteral("Cancel"),
                                              .okText = QStringLiteral("Done")});
        else
            time = promptTime(window_.get(), {.pageKey = QStringLiteral("timePage"),
                                              .okKey = QStringLiteral("timeOk"),
                                              .initial = QTime(8, 0),
                                              .cancelText = QStringLiteral("Cancel"),
                                              .okText = QStringLiteral("Done")});
        auto *route = window_->findChild<kit::AppDialogRoute *>();
        // Proves the opening is still under way before the first key is sent; with a finished
        // opening the rows would pass without testing early keys.
        QVERIFY(route && route->progress() < 1.0);
        // Keys go to the native window, not to a chosen widget, so they take the route of real
        // typing and test where the prompt sends them.
        QWindow *input = window_->windowHandle();
        for (const QChar c : typed)
            QTest::keyClick(input, c.toLatin1());
        // Backtab is sent with Shift held, as a keyboard produces it; the other keys carry no
        // modifier.
        for (int key : keys)
            QTest::keyClick(input, Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        // Bounded: a prompt that never closes fails here instead of holding the test.
        QTRY_VERIFY(date ? date->isReady() : time->isReady());
        if (date) {
            const std::optional<QDate> picked = QCoro::waitFor(*date);
            // An empty optional becomes an invalid QVariant, which matches the rows that expect no
            // answer.
            QCOMPARE(picked ? QVariant(*picked) : QVariant(), answer);
        } else {
            const std::optional<QTime> picked = QCoro::waitFor(*time);
            QCOMPARE(picked ? QVariant(*picked) : QVariant(), answer);
        }
    }

private:
    // OK, or the other button of the page's foot (Cancel).
    void finish(const QString &okKey, bool confirm)
    {
        auto *ok = window_->findChild<QPushButton *>(okKey);
        QVERIFY(ok);
        QPushButton *button = ok;
        // Cancel has no key of its own, so it is found among the buttons under OK's parent by its
        // text, which must match the cancelText given to the prompts.
        if (!confirm) {
            for (QPushButton *other : ok->parentWidget()->findChildren<QPushButton *>())
                if (other != ok && other->text() == QLatin1String("Cancel"))
                    button = other;
            // Without this check a Cancel that was not found would leave OK selected, and the
            // click would confirm.
            QVERIFY(button != ok);
        }
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Rebuilt for each data row; the prompts open inside it, which is why their widgets are
    // searched for from here.
    std::unique_ptr<QWidget> window_;
};

RZ_TEST_CLASS(DateTimePromptsTest)
#include "date_time_prompts_test.moc"
