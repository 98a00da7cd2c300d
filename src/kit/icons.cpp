#include "kit/icons.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace kit {

namespace {
QString &loadedFamily()
{
    static QString family;
    return family;
}
} // namespace

bool Icons::ensureLoaded()
{
    // Loaded once per process by whichever thread asks first (the start asks on a worker thread
    // while the window is prepared: the font is decompressed as it is added); a thread asking
    // meanwhile waits for that load.
    static const bool loaded = [] {
        const QStringList candidates{
            QStringLiteral(":/fonts/material-icons-outlined.ttf"),
            QStringLiteral(":/fonts/material-icons-outlined.woff2"),
            QGuiApplication::applicationDirPath() + QStringLiteral("/material-icons-outlined.woff2"),
            QStringLiteral(
                "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIconsOutlined-Regular.otf"),
            QStringLiteral(
                "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"),
        };
        for (const QString &path : candidates) {
            if (!QFile::exists(path))
                continue;
            const int id = QFontDatabase::addApplicationFont(path);
            if (id < 0)
                continue;
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) {
                loadedFamily() = families.first();
                return true;
            }
        }
        return false;
    }();
    return loaded;
}

QString Icons::family()
{
    ensureLoaded();
    return loadedFamily();
}

QFont Icons::font(int pixelSize)
{
    QFont f(family());
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QIcon Icons::icon(const QString &name, const QColor &color, int size)
{
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    // One icon per glyph, colour, size and ratio for the whole process. Besides sparing the
    // drawing, this keeps memory flat as views are rebuilt: the pixmaps an icon derives as it
    // is painted (scaled, disabled, active) are cached under the icon's own identity, so a
    // fresh icon per view would leave new entries each time until the pixmap cache is full.
    // The glyphs, colours and sizes in use are few; the bound only guards against a caller
    // that would make them up. Never destroyed: no pixmap outlives the application that way.
    static auto &made = *new QHash<QString, QIcon>;
    constexpr qsizetype kMadeBound = 2048;
    const QString key = name + QLatin1Char('|') + QString::number(color.rgba(), 16) + QLatin1Char('|')
                        + QString::number(size) + QLatin1Char('|') + QString::number(dpr);
    if (const auto it = made.constFind(key); it != made.constEnd())
        return *it;
    if (made.size() >= kMadeBound)
        made.clear();
    QPixmap pixmap(int(size * dpr), int(size * dpr));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    if (ensureLoaded()) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(color);
        painter.setFont(font(size));
        painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, name);
    }
    const QIcon icon(pixmap);
    made.insert(key, icon);
    return icon;
}

} // namespace kit
