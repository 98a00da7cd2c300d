/*
 * Checks how change signals reach their listeners: when a value change is announced, how long a
 * subscription handle keeps its connection, and how a coroutine waits for one notification. Each
 * test builds its own notifier, so no state passes between them. Listeners are plain counters or a
 * signal spy, read right after the calls because delivery is direct; only the coroutine test needs
 * the event loop to run.
 */
#include "kit/change_notifier.h"
#include "kit/next_notification.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QtTest>

class ChangeNotifierTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valueNotifier_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("notifications");
        QTest::addColumn<QString>("last");

        QTest::newRow("same as initial") << QStringList{"a"} << 0 << "a";
        QTest::newRow("new value") << QStringList{"b"} << 1 << "b";
        QTest::newRow("repeat of a new value") << QStringList{"b", "b"} << 1 << "b";
        // Each value is compared with the current one, not the initial one: a to b, b to a and a
        // to b are three changes.
        QTest::newRow("back and forth") << QStringList{"b", "a", "b"} << 3 << "b";
    }

    void valueNotifier()
    {
        QFETCH(QStringList, values);
        QFETCH(int, notifications);
        QFETCH(QString, last);

        kit::ValueNotifier<QString> notifier(QStringLiteral("a"));
        QSignalSpy spy(&notifier, &kit::ChangeNotifier::notified);
        for (const QString &v : values)
            notifier.setValue(v);
        QCOMPARE(spy.count(), notifications);
        QCOMPARE(notifier.value(), last);
    }

    void subscriptionEndsWithItsOwner()
    {
        kit::ChangeNotifier notifier;
        int calls = 0;
        {
            // The inner scope ends the handle while the notifier lives on, so the second
            // notification must leave the count at 1.
            kit::Subscription sub(
                QObject::connect(&notifier, &kit::ChangeNotifier::notified, [&] { ++calls; }));
            QVERIFY(sub.isActive());
            notifier.notifyListeners();
        }
        notifier.notifyListeners();
        QCOMPARE(calls, 1);
    }

    void subscriptionCancel()
    {
        kit::ChangeNotifier notifier;
        int calls = 0;
        kit::Subscription sub(QObject::connect(&notifier, &kit::ChangeNotifier::notified, [&] { ++calls; }));
        sub.cancel();
        QVERIFY(!sub.isActive());
        sub.cancel(); // twice is harmless
        notifier.notifyListeners();
        QCOMPARE(calls, 0);
    }

    void subscriptionMoves()
    {
        kit::ChangeNotifier notifier;
        int first = 0;
        int second = 0;
        kit::Subscription a(QObject::connect(&notifier, &kit::ChangeNotifier::notified, [&] { ++first; }));
        kit::Subscription moved(std::move(a));
        QVERIFY(!a.isActive()); // NOLINT(bugprone-use-after-move): the moved-from state is what is checked
        QVERIFY(moved.isActive());
        // Must not disturb the connection that moved now holds; the count of 1 below shows it was
        // neither dropped nor doubled.
        a = kit::Subscription(); // a moved-from handle can be reused
        notifier.notifyListeners();
        QCOMPARE(first, 1);

        // Assigning over a live handle ends its old connection.
        moved = kit::Subscription(
            QObject::connect(&notifier, &kit::ChangeNotifier::notified, [&] { ++second; }));
        notifier.notifyListeners();
        QCOMPARE(first, 1);
        QCOMPARE(second, 1);
    }

    // Two notifications before the event loop runs resume a waiting coroutine once; the
    // second is for nobody (it used to reach the ended wait, on freed memory).
    void nextNotificationResumesOnce()
    {
        kit::ChangeNotifier notifier;
        int resumed = 0;
        // The capture lives in the lambda object, not in the coroutine frame, so wait must outlive
        // the task.
        auto wait = [&resumed](kit::ChangeNotifier *n) -> QCoro::Task<> {
            co_await kit::nextNotification(n);
            ++resumed;
        };
        // The task runs at once up to its co_await, so it is already waiting when the first
        // notification comes.
        auto task = wait(&notifier);
        notifier.notifyListeners();
        notifier.notifyListeners();
        QTRY_COMPARE(resumed, 1);
        // Leaves time for a wrongly queued second resume to show, since the check above stops at
        // the first.
        QTest::qWait(20);
        QCOMPARE(resumed, 1);
    }
};

RZ_TEST_CLASS(ChangeNotifierTest)
#include "change_notifier_test.moc"
