// The single-key shortcuts of a message row, by the user's keyboard scheme.
#pragma once

#include <QMap>
#include <QString>

#include <functional>

using TileAction = std::function<void()>;

// Keys without modifier, each bound to one of the given actions; an absent (empty) action
// gets no key. The row lets a held key repeat its action. "off" binds nothing; an unknown
// scheme is treated as "outlook".
QMap<Qt::Key, TileAction> tileShortcutBindings(const QString &scheme, const TileAction &archive,
                                               const TileAction &flag, const TileAction &trash);
