// The outline icon font: icons are drawn from its ligatures ("close", "minimize"...).
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

namespace kit {

class Icons {
public:
    // Loads the font once (embedded resource, the source tree's assets, or the system's
    // filled icon font as a fallback). Safe to call repeatedly.
    static bool ensureLoaded();
    static QString family();
    static QFont font(int pixelSize);
    // An icon of the glyph `name` in `color`, `size` logical pixels square.
    static QIcon icon(const QString &name, const QColor &color, int size = 16);
};

} // namespace kit
