/*
 * Checks when a cubit announces a state and when it keeps quiet, using a small cubit whose state
 * is a variant of three structs. The table test makes a single emit per row, optionally after
 * closing, and compares the signal count, the stored state and the closed flag. The second test
 * sends a run of states through emitIfChanged to show that equality covers the contents.
 */
#include "kit/cubit.h"
#include "support/test_group.h"

#include <QSignalSpy>
#include <QtTest>

#include <variant>

namespace {
struct Loading {
    bool operator==(const Loading &) const = default;
};
struct Loaded {
    QStringList items;
    bool operator==(const Loaded &) const = default;
};
struct Failed {
    QString message;
    bool operator==(const Failed &) const = default;
};
using ListState = std::variant<Loading, Loaded, Failed>;

// Starts in Loading and re-exports the two emit functions as public so the tests can call them
// directly.
class ListCubit : public kit::Cubit<ListState> {
public:
    ListCubit() : Cubit(Loading{}) {}
    using Cubit::emitIfChanged;
    using Cubit::emitState;
};
} // namespace

class CubitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emits_data()
    {
        QTest::addColumn<bool>("ifChanged");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QStringList>("items"); // empty: emit Loading again
        QTest::addColumn<bool>("announced");

        QTest::newRow("new state") << false << false << QStringList{"a"} << true;
        QTest::newRow("equal state announced again") << false << false << QStringList() << true;
        QTest::newRow("if changed: new state") << true << false << QStringList{"a"} << true;
        QTest::newRow("if changed: equal state skipped") << true << false << QStringList() << false;
        QTest::newRow("after close") << false << true << QStringList{"a"} << false;
        QTest::newRow("if changed after close") << true << true << QStringList{"a"} << false;
    }

    void emits()
    {
        QFETCH(bool, ifChanged);
        QFETCH(bool, closed);
        QFETCH(QStringList, items);
        QFETCH(bool, announced);

        ListCubit cubit;
        QSignalSpy changed(&cubit, &kit::CubitBase::changed);
        if (closed)
            cubit.close();
        // With no items, next equals the initial state, which is how the equal-state rows are
        // made.
        const ListState next = items.isEmpty() ? ListState(Loading{}) : ListState(Loaded{items});
        if (ifChanged)
            cubit.emitIfChanged(next);
        else
            cubit.emitState(next);

        QCOMPARE(changed.count(), announced ? 1 : 0);
        // An unannounced emit leaves Loading in place, so the state matches next only if next is
        // Loading too. After close with item a, both sides are false; for the skipped equal state,
        // both are true.
        QCOMPARE(cubit.state() == next, announced || next == ListState(Loading{}));
        QCOMPARE(cubit.isClosed(), closed);
    }

    void equalityLooksInsideTheState()
    {
        ListCubit cubit;
        QSignalSpy changed(&cubit, &kit::CubitBase::changed);
        cubit.emitIfChanged(Loaded{{"a"}});
        cubit.emitIfChanged(Loaded{{"a"}});
        cubit.emitIfChanged(Loaded{{"a", "b"}});
        cubit.emitIfChanged(Failed{QStringLiteral("x")});
        cubit.emitIfChanged(Failed{QStringLiteral("x")});
        // Announced are the list a, the list a and b, and the failure x; the two repeats are
        // skipped.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(std::get<Failed>(cubit.state()).message, QStringLiteral("x"));
    }
};

RZ_TEST_CLASS(CubitTest)
#include "cubit_test.moc"
