// Where assistive technology finds the keyboard in a widget: the item the widget's accessible
// interface gives as its focus child (down to the deepest one), said as a screen reader says it,
// "role:name", with " (checked)" or " (not checked)" for a checkable item and " (not focused)"
// when the item does not carry the focused state. What a screen reader reads as it is told the
// focus moved; Qt tells it only while a platform bridge listens, which no offscreen test has.
#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>

namespace accessible_focus {

inline QString said(QAccessibleInterface *item)
{
    if (!item || !item->isValid())
        return QStringLiteral("(none)");
    QString role;
    switch (item->role()) {
    case QAccessible::CheckBox:
        role = QStringLiteral("check box");
        break;
    case QAccessible::Button:
        role = QStringLiteral("button");
        break;
    case QAccessible::ListItem:
        role = QStringLiteral("list item");
        break;
    default:
        role = QStringLiteral("role %1").arg(int(item->role()));
        break;
    }
    QString line = role + QLatin1Char(':') + item->text(QAccessible::Name);
    const QAccessible::State state = item->state();
    if (state.checkable)
        line += state.checked ? QStringLiteral(" (checked)") : QStringLiteral(" (not checked)");
    if (!state.focused)
        line += QStringLiteral(" (not focused)");
    return line;
}

// The focused item under `widget`, said; "(none)" when it gives none.
inline QString of(QWidget *widget)
{
    QAccessibleInterface *item = QAccessible::queryAccessibleInterface(widget);
    QAccessibleInterface *focused = item ? item->focusChild() : nullptr;
    for (int depth = 0; focused && depth < 8; ++depth) {
        QAccessibleInterface *deeper = focused->focusChild();
        if (!deeper)
            break;
        focused = deeper;
    }
    return said(focused);
}

} // namespace accessible_focus
