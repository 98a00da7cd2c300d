// A menu holding a catalogue's apps, one 48 px row each (icon, name, a one-line description).
// A catalogue may hold thousands of apps, so the menu shows them in one list view that paints
// only the rows in sight, at most eight of them, the rest scrolling inside the menu. Each row's
// key is `keyPrefix` followed by the app's id. Used by the Home tab's Applications button and by
// the Insert tab's apps beyond those it shows as buttons.
#pragma once

#include "features/apps/domain/mail_app.h"

#include <QList>
#include <QString>

#include <functional>

class QMenu;
class QWidget;

namespace ribbon {

struct AppsListMenuKeys {
    QString menu;      // the menu's object name
    QString list;      // its list view's
    QString entries;   // the widget action's holding the list
    QString keyPrefix; // before each app's id, for the row's key
};

// A click or Enter on a row closes the menu, then calls `open` with that app.
QMenu *appsListMenu(QWidget *parent, QList<MailApp> apps, const AppsListMenuKeys &keys,
                    std::function<void(const MailApp &)> open);

} // namespace ribbon
