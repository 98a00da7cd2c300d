// The painted lists (RowListView) as a person meets them: a row found by its key among the
// visible lists, scrolled into sight with the wheel over the panel around it, and a click on the
// row or one of its actions entering through the window-system queue.
#pragma once

#include "core/widgets/row_list_view.h"
#include "support/wheel_input.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QWheelEvent>
#include <QtTest>

#include <optional>

namespace row_input {

// The visible list under `root` (every visible top-level window when null) that lists `key`.
inline RowListView *listOf(const QString &key, QWidget *root = nullptr)
{
    const QList<QWidget *> tops = root ? QList<QWidget *>{root} : QApplication::topLevelWidgets();
    for (QWidget *top : tops) {
        if (!top->isVisible())
            continue;
        QList<RowListView *> lists = top->findChildren<RowListView *>();
        if (auto *self = qobject_cast<RowListView *>(top))
            lists << self;
        for (RowListView *list : lists)
            if (list->isVisible() && list->rowModel()->rowOf(key) >= 0)
                return list;
    }
    return nullptr;
}

inline bool shows(const QString &key, QWidget *root = nullptr)
{
    QCoreApplication::processEvents();
    return listOf(key, root) != nullptr;
}

inline std::optional<RowEntry> entry(const QString &key, QWidget *root = nullptr)
{
    RowListView *list = listOf(key, root);
    if (!list)
        return std::nullopt;
    return list->rowModel()->entry(list->rowModel()->rowOf(key));
}

// Turns the wheel over the scroll area around `list` until `rect` (in the list's coordinates)
// is in sight; true once it is, or when nothing scrolls around the list.
inline bool scrollIntoSight(RowListView *list, const QRect &rect)
{
    QScrollArea *area = nullptr;
    for (QWidget *up = list->parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea *>(up);
    QWidget *viewport = area ? area->viewport() : list->viewport();
    for (int turn = 0; turn < 400; ++turn) {
        const QRect shown(list->mapTo(viewport->window(), rect.topLeft())
                              - viewport->mapTo(viewport->window(), QPoint(0, 0)),
                          rect.size());
        if (viewport->rect().contains(shown))
            return true;
        wheel_input::turn(viewport, shown.top() < 0 ? 120 : -120);
    }
    return false;
}

// A click on the row `key` (its action `actionKey` when given): the pointer moves there, then
// presses and releases. False when the row or action is not listed or cannot be brought in sight.
inline bool click(const QString &key, const QString &actionKey = {}, QWidget *root = nullptr)
{
    RowListView *list = listOf(key, root);
    if (!list)
        return false;
    QRect rect = actionKey.isEmpty() ? list->rowRect(key) : list->actionRect(key, actionKey);
    if (rect.isEmpty() || !scrollIntoSight(list, rect))
        return false;
    // On the row: at its left, where no action lies.
    const auto aim = [&] {
        const QRect r = actionKey.isEmpty() ? list->rowRect(key) : list->actionRect(key, actionKey);
        return list->mapTo(list->window(),
                           actionKey.isEmpty() ? QPoint(r.left() + 4, r.center().y()) : r.center());
    };
    const QPointer<RowListView> alive(list);
    QWidget *top = list->window();
    QPoint at = aim();
    QTest::mouseMove(top->windowHandle(), at);
    QCoreApplication::processEvents();
    if (!alive)
        return false;
    // The list may have been laid out again while the loop ran (a delayed layout, a scroll to
    // its current row): the press goes where the row is now, as a person aiming at it would.
    if (const QPoint now = aim(); now != at) {
        at = now;
        QTest::mouseMove(top->windowHandle(), at);
    }
    QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    return true;
}

} // namespace row_input
