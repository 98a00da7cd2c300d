// One entry of an account's catalogue of suite apps, and the surfaces it offers itself on.
#pragma once

#include "kit/safe_html/outside_text.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

struct MailApp {
    QString id;
    kit::OutsideText name;
    kit::OutsideText description;
    QString iconKey; // "talk", "calendar", "files" or another value
    QStringList surfaces;

    // Throws std::runtime_error when "id" is missing or not a text, when "name",
    // "description" or "iconKey" is present but not a text, or "surfaces" is not an array.
    static MailApp fromJson(const QJsonObject &json);

    // Exact, case-sensitive comparisons.
    bool offersReading() const { return surfaces.contains(QStringLiteral("READING")); }
    bool offersCompose() const { return surfaces.contains(QStringLiteral("COMPOSE")); }

    bool operator==(const MailApp &) const = default;
};
