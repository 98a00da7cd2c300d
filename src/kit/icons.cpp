#include "kit/icons.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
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
    static bool tried = false;
    if (tried)
        return !loadedFamily().isEmpty();
    tried = true;
    const QStringList candidates{
        QStringLiteral(":/fonts/material-icons-outlined.woff2"),
        QGuiApplication::applicationDirPath() + QStringLiteral("/material-icons-outlined.woff2"),
        QStringLiteral(
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIconsOutlined-Regular.otf"),
        QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"),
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
    return QIcon(pixmap);
}

} // namespace kit
