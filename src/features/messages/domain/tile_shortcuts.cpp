/*
 * Builds the map from key to action for a keyboard scheme.
 */
#include "features/messages/domain/tile_shortcuts.h"

namespace {

// Leaving empty actions out means each action in the map can be called directly; calling an empty
// std::function throws.
void bind(QMap<Qt::Key, TileAction> &map, Qt::Key key, const TileAction &action)
{
    if (action)
        map.insert(key, action);
}

} // namespace

QMap<Qt::Key, TileAction> tileShortcutBindings(const QString &scheme, const TileAction &archive,
                                               const TileAction &flag, const TileAction &trash)
{
    QMap<Qt::Key, TileAction> map;
    if (scheme == QLatin1String("off"))
        return map;
    if (scheme == QLatin1String("gmail")) {
        bind(map, Qt::Key_Delete, trash);
        bind(map, Qt::Key_E, archive);
        bind(map, Qt::Key_S, flag);
    } else if (scheme == QLatin1String("yahoo")) {
        // This scheme has no flag key, so the flag action goes unused; Delete and Backspace both
        // trash.
        bind(map, Qt::Key_Delete, trash);
        bind(map, Qt::Key_E, archive);
        bind(map, Qt::Key_Backspace, trash);
    } else {
        bind(map, Qt::Key_Delete, trash);
        // Backspace archives here, unlike in the "yahoo" scheme, where it trashes.
        bind(map, Qt::Key_Backspace, archive);
        bind(map, Qt::Key_Insert, flag);
    }
    return map;
}
