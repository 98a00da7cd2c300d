// Keeps a widget's hand-set colours (style sheets, tinted icons, set palettes) in step with the
// theme: after a theme switch, however many palette changes it sends the widget, `restyle` runs
// once, on the next turn of the event loop, with the new colours in place.
//
//   new ThemeFollower(this, [this] { applyColours(); });   // owned by the widget
//
// A view that sets a colour by hand sets it through followTheme: the colour is then taken from
// the theme in force, at once and after every switch, whether the page is shown or kept.
// Colours painted in a paintEvent from the palette need nothing of this.
#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>

#include <functional>

class QWidget;
struct ThemeRoles;

// Calls `apply` now with the theme's roles, and again after each theme change. `apply` sets
// what the palette cannot carry by itself: a tinted icon, a set palette role, a style sheet's
// colours. The roles are read from the palette `widget` inherits (its parent's, else the
// application's): what `apply` sets on the widget itself never feeds back into them.
void followTheme(QWidget *widget, std::function<void(const ThemeRoles &)> apply);

// The colour of `role` in the palette `widget` inherits (its parent's, else the application's):
// the theme's, whatever the widget set on itself.
QColor inheritedColor(const QWidget *widget, QPalette::ColorRole role);

// The icon `glyph` of `size` px on a button (QAbstractButton, QToolButton...) or as a label's
// picture, in the theme's `role`, now and after every theme switch. Called again on the same
// widget, it replaces the glyph and the colour (a selected tile, a state that changed) and
// keeps following with them.
void setThemedIcon(QWidget *target, const QString &glyph, int size, QColor ThemeRoles::*role);
void setThemedIcon(QWidget *target, const QString &glyph, int size, QPalette::ColorRole role);

// The widget's text (WindowText and Text) in the theme's `role`, now and after every switch.
void setThemedTextColor(QWidget *widget, QColor ThemeRoles::*role);

class ThemeFollower : public QObject {
public:
    ThemeFollower(QWidget *widget, std::function<void()> restyle);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> restyle_;
    bool queued_ = false;
};
