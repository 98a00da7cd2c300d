// The program's one rule for showing the keyboard focus: when the focus arrives from the
// keyboard (Tab, the arrow keys of a choice, a shortcut, or any move while the person is on the
// keyboard), a ring in the theme's primary colour is drawn round the control that holds it, and
// it goes when the mouse is pressed. Controls that show their focus themselves (text fields and
// combo boxes through the style sheet's focus border, or any widget with the property
// "drawsOwnFocus" set to true) are left to do so. The ring is a sibling drawn above the control,
// so custom-painted controls need nothing of their own.
#pragma once

#include <QPointer>
#include <QWidget>

class FocusRing : public QWidget {
    Q_OBJECT
public:
    // Starts following the focus in the whole application (once; later calls do nothing).
    static void install();
    // The ring shown now, or null; for tests.
    static FocusRing *shown();
    QWidget *target() const { return target_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusRing();
    void follow(QWidget *target);
    void place();

    QPointer<QWidget> target_;
};
