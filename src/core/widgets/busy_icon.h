// A progress ring turning in place of a button's icon while the button's work runs: the
// button keeps its text and its place, whatever its style or its text alignment.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QTimer;

class BusyIcon : public QObject {
    Q_OBJECT
public:
    BusyIcon(QAbstractButton *button, int size, QColor colour);

    // Starts the ring as the button's icon; `stop` leaves the icon to the caller to set again.
    void start();
    void stop();
    bool isRunning() const { return running_; }
    void setColour(const QColor &colour) { colour_ = colour; }

private:
    void drawFrame();

    QPointer<QAbstractButton> button_;
    int size_;
    QColor colour_;
    QTimer *timer_;
    int phase_ = 0;
    bool running_ = false;
};
