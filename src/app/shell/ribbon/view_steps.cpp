/*
 * Works out, for one click on a display control, which setting to write and its next value. Each
 * function only reads the settings and returns a key and a value as text; saving is left to the
 * caller. With null settings each still answers with a fixed step.
 */
#include "app/shell/ribbon/view_steps.h"

#include "features/settings/application/user_settings.h"

#include <QStringList>

namespace ribbon::viewSteps {

namespace {

QString flipped(const UserSettings *settings, const QString &key, bool current)
{
    if (!settings)
        return QStringLiteral("true");
    Q_UNUSED(key)
    return current ? QStringLiteral("false") : QStringLiteral("true");
}

} // namespace

Change density(const UserSettings *s)
{
    const bool compact = s && s->density() == QLatin1String("compact");
    return {QStringLiteral("density"), compact ? QStringLiteral("default") : QStringLiteral("compact")};
}

Change readingPane(const UserSettings *s)
{
    static const QStringList positions{QStringLiteral("right"), QStringLiteral("bottom"),
                                       QStringLiteral("off")};
    const QString p = s ? s->readingPanePosition() : QStringLiteral("right");
    // An unknown position gives index -1, so the step lands on 0, "right"; "off" is index 2, and
    // (2 + 1) % 3 wraps to "right" too.
    const int i = int(positions.indexOf(p));
    return {QStringLiteral("readingPanePosition"), positions.at((i + 1) % 3)};
}

Change senderFirst(const UserSettings *s)
{
    return {QStringLiteral("senderFirst"), flipped(s, QStringLiteral("senderFirst"), s && s->senderFirst())};
}

Change bodyLight(const UserSettings *s)
{
    return {QStringLiteral("messageBodyLight"),
            flipped(s, QStringLiteral("messageBodyLight"), s && s->messageBodyLight())};
}

Change zoom(const UserSettings *s)
{
    const QString z = s ? s->messageZoom() : QString();
    // Also the step after "xlarge", and the one for an unrecognised or absent value.
    QString next = QStringLiteral("normal");
    if (z == QLatin1String("normal"))
        next = QStringLiteral("large");
    else if (z == QLatin1String("large"))
        next = QStringLiteral("xlarge");
    return {QStringLiteral("messageZoom"), next};
}

Change previewLines(const UserSettings *s)
{
    const int n = s ? s->previewLines() : 2;
    // The mask keeps the result within 0 to 3: 2 gives 3, then 3 gives 0.
    return {QStringLiteral("previewLines"), QString::number((n + 1) & 3)};
}

} // namespace ribbon::viewSteps
