#include "core/widgets/row_list_view.h"
#include "support/accessible_focus.h"
#include "support/row_list_input.h"
#include "support/test_group.h"

#include <QAccessible>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

RowEntry row(const QString &key, const QString &title, QList<RowAction> actions, bool activates = true)
{
    RowEntry entry;
    entry.key = key;
    entry.icon = QStringLiteral("person");
    entry.title = title;
    entry.subtitle = title;
    entry.actions = std::move(actions);
    entry.activates = activates;
    return entry;
}

QList<RowAction> threeActions(const QString &key)
{
    return {RowAction{.key = key + QStringLiteral("-switch"), .kind = RowAction::Kind::switchOn, .text = key},
            RowAction{.key = key + QStringLiteral("-text"),
                      .kind = RowAction::Kind::text,
                      .text = QStringLiteral("Reconnect")},
            RowAction{.key = key + QStringLiteral("-remove"),
                      .icon = QStringLiteral("close"),
                      .text = QStringLiteral("Remove")}};
}

} // namespace

class RowListViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window_;
    RowListView *list_ = nullptr;

    void show(int width, QList<RowEntry> rows)
    {
        window_ = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window_.get());
        column->setContentsMargins(0, 0, 0, 0);
        RowListStyle style;
        style.twoLines = true;
        list_ = new RowListView(style, RowListView::Scrolling::itself, window_.get());
        list_->setRows(std::move(rows));
        column->addWidget(list_);
        window_->resize(width, 300);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

private Q_SLOTS:
    void cleanup() { window_.reset(); }

    // Whatever the title, at any width the actions stay inside the row, right-aligned in their
    // order, and the texts end before them; the title is kept one line, capped and without
    // bidi controls.
    void actionsStayInsideTheRow_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("width");
        QTest::newRow("short, wide") << QStringLiteral("anna@example.org") << 900;
        QTest::newRow("million characters, wide") << QString(1000000, QLatin1Char('w')) << 900;
        QTest::newRow("million characters, narrow") << QString(1000000, QLatin1Char('w')) << 260;
        QTest::newRow("lines and overrides") << QStringLiteral("a\nb\u202Ec\u2066d") << 400;
    }
    void actionsStayInsideTheRow()
    {
        QFETCH(QString, title);
        QFETCH(int, width);
        show(width, {row(QStringLiteral("r"), title, threeActions(QStringLiteral("r")))});
        const RowEntry &kept = list_->rowModel()->entry(0);
        QVERIFY(kept.title.size() <= RowListModel::kMaxChars);
        QVERIFY(!kept.title.contains(QLatin1Char('\n')));
        QVERIFY(!kept.title.contains(QChar(0x202E)) && !kept.title.contains(QChar(0x2066)));
        const QRect rowRect = list_->rowRect(QStringLiteral("r"));
        const RowListView::Geometry parts = list_->geometryOf(list_->visualRect(list_->rowModel()->index(0)),
                                                              kept);
        int right = rowRect.right() + 1;
        for (int i = int(kept.actions.size()) - 1; i >= 0; --i) {
            const QRect action = list_->actionRect(QStringLiteral("r"), kept.actions.at(i).key);
            QVERIFY2(rowRect.contains(action), qPrintable(kept.actions.at(i).key));
            QVERIFY(action.right() < right);
            right = action.left();
        }
        QVERIFY(parts.title.right() < parts.actions.first().left());
        QVERIFY(parts.subtitle.bottom() <= list_->visualRect(list_->rowModel()->index(0)).bottom());
        QCOMPARE(list_->horizontalScrollBar()->isVisible(), false);
    }

    // A click on an action triggers it; on the row, activates it (when the row does); a press
    // on one action released on another place triggers nothing.
    void mouseOnRowsAndActions()
    {
        show(600,
             {row(QStringLiteral("a"), QStringLiteral("First"), threeActions(QStringLiteral("a"))),
              row(QStringLiteral("b"), QStringLiteral("Second"), threeActions(QStringLiteral("b")), false)});
        QSignalSpy actions(list_, &RowListView::actionTriggered);
        QSignalSpy activated(list_, &RowListView::activated);
        QVERIFY(row_input::click(QStringLiteral("a"), QStringLiteral("a-remove"), window_.get()));
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.first().at(1).toString(), QStringLiteral("a-remove"));
        QVERIFY(row_input::click(QStringLiteral("a"), {}, window_.get()));
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.first().first().toString(), QStringLiteral("a"));
        QVERIFY(row_input::click(QStringLiteral("b"), {}, window_.get()));
        QCOMPARE(activated.size(), 1);
        // Pressed on the switch, released on the text button.
        QWindow *window = window_->windowHandle();
        const QPoint from
            = list_->mapTo(window_.get(),
                           list_->actionRect(QStringLiteral("b"), QStringLiteral("b-switch")).center());
        const QPoint to
            = list_->mapTo(window_.get(),
                           list_->actionRect(QStringLiteral("b"), QStringLiteral("b-text")).center());
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        QCOMPARE(actions.size(), 1);
    }

    // The rows read again between a press and its release (a refresh landing meanwhile): the
    // release still clicks the row or action pressed while it is listed, wherever it moved,
    // and nothing once it is gone.
    void rowsReadAgainMidClick_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("clicked");
        QTest::newRow("row, same rows")
            << QString() << QStringList{QStringLiteral("a"), QStringLiteral("b")} << QStringLiteral("b");
        QTest::newRow("action, same rows")
            << QStringLiteral("b-remove") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
            << QStringLiteral("b-remove");
        QTest::newRow("row, moved under the pointer")
            << QString() << QStringList{QStringLiteral("b"), QStringLiteral("a")} << QString();
        QTest::newRow("row, gone") << QString() << QStringList{QStringLiteral("a")} << QString();
    }
    void rowsReadAgainMidClick()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, after);
        QFETCH(QString, clicked);
        const auto rowsOf = [](const QStringList &keys) {
            QList<RowEntry> rows;
            for (const QString &key : keys)
                rows << row(key, key.toUpper(), threeActions(key));
            return rows;
        };
        show(600, rowsOf({QStringLiteral("a"), QStringLiteral("b")}));
        QSignalSpy actions(list_, &RowListView::actionTriggered);
        QSignalSpy activated(list_, &RowListView::activated);
        const QRect target = action.isEmpty() ? list_->rowRect(QStringLiteral("b"))
                                              : list_->actionRect(QStringLiteral("b"), action);
        const QPoint at = list_->mapTo(window_.get(), action.isEmpty()
                                                          ? QPoint(target.left() + 4, target.center().y())
                                                          : target.center());
        QWindow *window = window_->windowHandle();
        QTest::mouseMove(window, at);
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        list_->setRows(rowsOf(after));
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        QStringList seen;
        for (const QList<QVariant> &signal : std::as_const(activated))
            seen << signal.first().toString();
        for (const QList<QVariant> &signal : std::as_const(actions))
            seen << signal.at(1).toString();
        QCOMPARE(seen, clicked.isEmpty() ? QStringList() : QStringList{clicked});
    }

    // Down and Up between rows, Right and Left between a row's actions, Enter or Space on
    // what the keyboard is on.
    void keyboardReachesEveryAction()
    {
        show(600, {row(QStringLiteral("a"), QStringLiteral("First"), threeActions(QStringLiteral("a"))),
                   row(QStringLiteral("b"), QStringLiteral("Second"), threeActions(QStringLiteral("b")))});
        QSignalSpy actions(list_, &RowListView::actionTriggered);
        QSignalSpy activated(list_, &RowListView::activated);
        list_->setFocus(Qt::TabFocusReason);
        QWindow *window = window_->windowHandle();
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Down);
        QCOMPARE(list_->currentIndex().row(), 1);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.first().first().toString(), QStringLiteral("b"));
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(window, Qt::Key_Right);
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.last().at(1).toString(), QStringLiteral("b-remove"));
        QTest::keyClick(window, Qt::Key_Left);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(actions.last().at(1).toString(), QStringLiteral("b-text"));
        // Another row starts again on the row itself.
        QTest::keyClick(window, Qt::Key_Up);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(activated.size(), 2);
        QCOMPARE(activated.last().first().toString(), QStringLiteral("a"));
        QCOMPARE(actions.size(), 2);
    }

    // New rows (a list read again) keep the keyboard on the row and action it was on.
    void newRowsKeepTheKeyboardsPlace()
    {
        show(600, {row(QStringLiteral("a"), QStringLiteral("First"), threeActions(QStringLiteral("a"))),
                   row(QStringLiteral("b"), QStringLiteral("Second"), threeActions(QStringLiteral("b")))});
        list_->setFocus(Qt::TabFocusReason);
        QWindow *window = window_->windowHandle();
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Right);
        list_->setRows(
            {row(QStringLiteral("z"), QStringLiteral("New"), threeActions(QStringLiteral("z"))),
             row(QStringLiteral("b"), QStringLiteral("Second"), threeActions(QStringLiteral("b")))});
        QCOMPARE(list_->currentIndex().row(), 1);
        QCOMPARE(list_->keyboardAction(1), 0);
    }

    // Assistive technology sees the list's rows, and each row's actions as its children, with
    // the names, roles and states a widget of their kind has; a row read again is the same item,
    // and a row no longer listed is no longer valid.
    void assistiveTechnologySeesRowsAndActions()
    {
        RowEntry disabled = row(QStringLiteral("b"), QStringLiteral("Second"),
                                threeActions(QStringLiteral("b")));
        disabled.enabled = false;
        disabled.trailing = QStringLiteral("Pending");
        show(600, {row(QStringLiteral("a"), QStringLiteral("First\u202E"), threeActions(QStringLiteral("a"))),
                   disabled});
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(list_);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), 2);
        QAccessibleInterface *first = list->child(0);
        QCOMPARE(first->role(), QAccessible::ListItem);
        QCOMPARE(first->text(QAccessible::Name), QStringLiteral("First"));
        QCOMPARE(first->text(QAccessible::Description), QStringLiteral("First"));
        QCOMPARE(first->parent(), list);
        QCOMPARE(list->indexOfChild(first), 0);
        QCOMPARE(first->childCount(), 3);
        QCOMPARE(first->child(0)->role(), QAccessible::CheckBox);
        QCOMPARE(first->child(0)->text(QAccessible::Name), QStringLiteral("a"));
        QVERIFY(first->child(0)->state().checkable);
        QVERIFY(first->child(0)->state().checked);
        QCOMPARE(first->child(1)->role(), QAccessible::Button);
        QCOMPARE(first->child(1)->text(QAccessible::Name), QStringLiteral("Reconnect"));
        QCOMPARE(first->child(2)->role(), QAccessible::Button);
        QCOMPARE(first->child(2)->text(QAccessible::Name), QStringLiteral("Remove"));
        QVERIFY(!first->child(2)->state().checkable);
        QCOMPARE(first->child(2)->parent(), first);
        QCOMPARE(first->indexOfChild(first->child(2)), 2);
        // Where each is on the screen, as a pointer finds it.
        const QRect remove = first->child(2)->rect();
        QCOMPARE(remove.size(), list_->actionRect(QStringLiteral("a"), QStringLiteral("a-remove")).size());
        QCOMPARE(list->childAt(remove.center().x(), remove.center().y()), first);
        QCOMPARE(first->childAt(remove.center().x(), remove.center().y()), first->child(2));
        // A disabled row and its actions say so; its trailing word is part of its description.
        QAccessibleInterface *second = list->child(1);
        QVERIFY(second->state().disabled);
        QVERIFY(second->child(0)->state().disabled);
        QCOMPARE(second->text(QAccessible::Description), QStringLiteral("Second, Pending"));
        QVERIFY(second->actionInterface()->actionNames().isEmpty());
        const QAccessible::Id secondId = QAccessible::uniqueId(second);

        list_->setRows({row(QStringLiteral("z"), QStringLiteral("New"), {}),
                        row(QStringLiteral("a"), QStringLiteral("First"), threeActions(QStringLiteral("a")))});
        // The row that went is no item any more (an interface kept from before is not read).
        QAccessibleInterface *gone = QAccessible::accessibleInterface(secondId);
        QVERIFY(!gone || !gone->isValid());
        QCOMPARE(list->child(1), first);
        QCOMPARE(list->indexOfChild(first), 1);
        QCOMPARE(list->child(0)->childCount(), 0);
    }

    // The actions are pressed through assistive technology as by a click, and a switch turned
    // by its owner reads turned.
    void assistiveTechnologyPressesActions()
    {
        show(600, {row(QStringLiteral("a"), QStringLiteral("First"), threeActions(QStringLiteral("a"))),
                   row(QStringLiteral("b"), QStringLiteral("Second"), threeActions(QStringLiteral("b")))});
        QSignalSpy actions(list_, &RowListView::actionTriggered);
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(list_);
        QVERIFY(list->child(1)->child(0)->state().checked);
        QList<RowAction> turned = threeActions(QStringLiteral("b"));
        turned[0].kind = RowAction::Kind::switchOff;
        list_->setRows({row(QStringLiteral("a"), QStringLiteral("First"), threeActions(QStringLiteral("a"))),
                        row(QStringLiteral("b"), QStringLiteral("Second"), turned)});
        QVERIFY(!list->child(1)->child(0)->state().checked);
        list->child(1)->child(0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        list->child(0)->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0).at(1).toString(), QStringLiteral("b-switch"));
        QCOMPARE(actions.at(1).at(1).toString(), QStringLiteral("a-remove"));
    }

    // Each move of the keyboard puts assistive technology's focus on the item it reached, a row
    // or one of its actions, with its role, name and state; a switch turned from the keyboard
    // reads turned, the focus staying on it as the list is read again.
    void keyboardMovesAreFollowedByAssistiveTechnology()
    {
        show(600, {row(QStringLiteral("a"), QStringLiteral("First"), threeActions(QStringLiteral("a"))),
                   row(QStringLiteral("b"), QStringLiteral("Second"), threeActions(QStringLiteral("b")))});
        // The owner turns the switch as a server would answer: the rows are set again.
        connect(list_, &RowListView::actionTriggered, list_,
                [this](const QString &key, const QString &action) {
                    QList<RowEntry> rows = list_->rowModel()->rows();
                    RowAction &turned = rows[list_->rowModel()->rowOf(key)].actions[0];
                    if (action == turned.key)
                        turned.kind = turned.kind == RowAction::Kind::switchOn ? RowAction::Kind::switchOff
                                                                               : RowAction::Kind::switchOn;
                    list_->setRows(rows);
                });
        list_->setFocus(Qt::TabFocusReason);
        QWindow *window = window_->windowHandle();
        QTest::keyClick(window, Qt::Key_Home);
        QCOMPARE(accessible_focus::of(list_), QStringLiteral("list item:First"));
        const QList<std::pair<Qt::Key, QString>> steps{
            {Qt::Key_Down, QStringLiteral("list item:Second")},
            {Qt::Key_Right, QStringLiteral("check box:b (checked)")},
            {Qt::Key_Space, QStringLiteral("check box:b (not checked)")},
            {Qt::Key_Right, QStringLiteral("button:Reconnect")},
            {Qt::Key_Right, QStringLiteral("button:Remove")},
            {Qt::Key_Right, QStringLiteral("button:Remove")},
            {Qt::Key_Left, QStringLiteral("button:Reconnect")},
            {Qt::Key_Up, QStringLiteral("list item:First")},
            {Qt::Key_Right, QStringLiteral("check box:a (checked)")},
        };
        for (const auto &[key, expected] : steps) {
            QTest::keyClick(window, key);
            QCOMPARE(accessible_focus::of(list_), expected);
        }
        // Only the item the keyboard is on reads focused.
        QAccessibleInterface *second = QAccessible::queryAccessibleInterface(list_)->child(1);
        for (int i = 0; i < second->childCount(); ++i)
            QVERIFY(!second->child(i)->state().focused);
        QVERIFY(!second->state().focused);
        // The keyboard gone elsewhere, nothing in the list has it.
        list_->clearFocus();
        QCOMPARE(accessible_focus::of(list_), QStringLiteral("(none)"));
    }
};

RZ_TEST_CLASS(RowListViewTest)
#include "row_list_view_test.moc"
