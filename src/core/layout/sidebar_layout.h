// The saved state of one resizable side pane: its width and whether it is collapsed.
#pragma once

#include <QJsonObject>

#include <stdexcept>

class SidebarLayoutFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SidebarLayout {
    static constexpr double kDefaultWidth = 360.0;

    double width = kDefaultWidth;
    bool collapsed = false;

    // Missing or null members take their defaults; a member of another type, or a width
    // that is not a finite positive number, throws SidebarLayoutFormatError.
    static SidebarLayout fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // {"width":360.0,"collapsed":false}: members in this order, the width always with a fraction.
    QString toJsonText() const;

    bool operator==(const SidebarLayout &) const = default;
};
