/*
 * Converts the pane state to and from JSON, refusing on reading what a drag could not have
 * produced.
 */
#include "core/layout/sidebar_layout.h"

#include <cmath>

SidebarLayout SidebarLayout::fromJson(const QJsonObject &json)
{
    SidebarLayout layout;
    const QJsonValue width = json.value(QStringLiteral("width"));
    // An absent or null member keeps the default set by the struct, so {"collapsed":true} reads as
    // a collapsed pane 360 wide.
    if (!width.isUndefined() && !width.isNull()) {
        if (!width.isDouble())
            throw SidebarLayoutFormatError("width is not a number");
        // A zero, negative or endless width cannot come from a drag: the text was damaged.
        if (!std::isfinite(width.toDouble()) || width.toDouble() <= 0)
            throw SidebarLayoutFormatError("width out of range");
        layout.width = width.toDouble();
    }
    const QJsonValue collapsed = json.value(QStringLiteral("collapsed"));
    if (!collapsed.isUndefined() && !collapsed.isNull()) {
        if (!collapsed.isBool())
            throw SidebarLayoutFormatError("collapsed is not a boolean");
        layout.collapsed = collapsed.toBool();
    }
    return layout;
}

QJsonObject SidebarLayout::toJson() const
{
    return QJsonObject{{QStringLiteral("width"), width}, {QStringLiteral("collapsed"), collapsed}};
}

QString SidebarLayout::toJsonText() const
{
    // 17 significant digits let a double read back as the same value. The 'g' format writes a
    // whole number without a fraction, so 360 becomes "360" and then "360.0"; an exponent form
    // such as "1e+20" is left as it is.
    QString number = QString::number(width, 'g', 17);
    if (!number.contains(u'.') && !number.contains(u'e'))
        number += QStringLiteral(".0");
    return QStringLiteral("{\"width\":%1,\"collapsed\":%2}")
        .arg(number, collapsed ? QStringLiteral("true") : QStringLiteral("false"));
}
