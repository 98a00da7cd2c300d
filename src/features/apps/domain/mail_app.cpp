/*
 * Converts one catalogue entry from JSON, strictly: a wrongly typed field throws, while a missing
 * optional one stays empty.
 */
#include "features/apps/domain/mail_app.h"

#include <QJsonArray>

#include <stdexcept>

namespace {

QString optionalText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    // Only a missing key gives the empty text. An explicit null is not undefined, so it goes on to
    // the type test and throws.
    if (value.isUndefined())
        return QString();
    if (!value.isString())
        throw std::runtime_error("app catalogue: a text field is not a text");
    return value.toString();
}

} // namespace

MailApp MailApp::fromJson(const QJsonObject &json)
{
    const QJsonValue id = json.value(QStringLiteral("id"));
    if (!id.isString())
        throw std::runtime_error("app catalogue: an entry has no text id");
    MailApp app;
    app.id = id.toString();
    app.name = kit::OutsideText(optionalText(json, QStringLiteral("name")));
    app.description = kit::OutsideText(optionalText(json, QStringLiteral("description")));
    app.iconKey = optionalText(json, QStringLiteral("iconKey"));
    const QJsonValue surfaces = json.value(QStringLiteral("surfaces"));
    if (!surfaces.isUndefined()) {
        if (!surfaces.isArray())
            throw std::runtime_error("app catalogue: surfaces is not a list");
        // The elements are treated more leniently than the field itself: one that is not a text is
        // converted, so true becomes "true", and nothing is thrown.
        for (const QJsonValue &s : surfaces.toArray())
            app.surfaces << (s.isString() ? s.toString() : s.toVariant().toString());
    }
    return app;
}
