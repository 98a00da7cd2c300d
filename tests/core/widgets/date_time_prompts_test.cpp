#include "core/widgets/date_time_prompts.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/dialogs/motion.h"
#include "support/test_group.h"

#include <QCalendarWidget>
#include <QCoroTask>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest>

// The day and time pickers answer what the user leaves in them on OK, and nothing on Cancel.
class DateTimePromptsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        kit::Motion::setAnimationsEnabled(false);
        window_ = std::make_unique<QWidget>();
        window_->resize(800, 600);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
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
        const QDate first(2026, 3, 1);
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
        QCOMPARE(calendar->selectedDate(), first.addDays(30));
        finish(QStringLiteral("dateOk"), confirm);
        const std::optional<QDate> picked = QCoro::waitFor(task);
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
        edit->setTime(QTime(17, 45));
        finish(QStringLiteral("timeOk"), confirm);
        const std::optional<QTime> picked = QCoro::waitFor(task);
        QCOMPARE(picked, confirm ? std::optional<QTime>(QTime(17, 45)) : std::nullopt);
    }

private:
    // OK, or the other button of the page's foot (Cancel).
    void finish(const QString &okKey, bool confirm)
    {
        auto *ok = window_->findChild<QPushButton *>(okKey);
        QVERIFY(ok);
        QPushButton *button = ok;
        if (!confirm) {
            for (QPushButton *other : ok->parentWidget()->findChildren<QPushButton *>())
                if (other != ok && other->text() == QLatin1String("Cancel"))
                    button = other;
            QVERIFY(button != ok);
        }
        QTest::mouseClick(button, Qt::LeftButton);
    }

    std::unique_ptr<QWidget> window_;
};

RZ_TEST_CLASS(DateTimePromptsTest)
#include "date_time_prompts_test.moc"
