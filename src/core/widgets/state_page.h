// A page that tells the state of a list (empty, failed to load) in its middle: an icon over a
// centred, wrapped text, and an action below them when there is one.
#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

struct StatePageParts {
    QString key;      // the page's object name
    QString iconName; // drawn at 40 pixels in `iconColor`
    QColor iconColor;
    QLabel *text = nullptr;     // taken by the page
    QWidget *action = nullptr;  // taken by the page; none when null
    int margin = -1;            // the page's margins; -1: the style's
    bool centredUpright = true; // off: at the top (a page placed in a column of its own)
};

QWidget *makeStatePage(QWidget *parent, const StatePageParts &parts);
