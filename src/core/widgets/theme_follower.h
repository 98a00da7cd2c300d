// Keeps a widget's hand-set colours (style sheets, tinted icons, set palettes) in step with the
// theme: after a theme switch, however many palette changes it sends the widget, `restyle` runs
// once, on the next turn of the event loop, with the new colours in place.
//
//   new ThemeFollower(this, [this] { applyColours(); });   // owned by the widget
#pragma once

#include <QObject>

#include <functional>

class QWidget;

class ThemeFollower : public QObject {
public:
    ThemeFollower(QWidget *widget, std::function<void()> restyle);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> restyle_;
    bool queued_ = false;
};
