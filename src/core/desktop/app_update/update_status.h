// The outcome of an update check.
#pragma once

#include "core/desktop/app_update/release_manifest.h"

#include <QString>

#include <variant>

struct UpdateAvailable {
    ReleaseManifest manifest;
    QString downloadUrl;
};

struct UpdateUpToDate {};

struct UpdateCheckFailed {
    static constexpr const char *kMessage
        = "Impossible de vérifier les mises à jour. Vérifiez votre connexion et réessayez.";
    // The literal holds accented UTF-8 text, so it is decoded explicitly. A default-constructed
    // failure therefore already carries a message that can be shown as it is.
    QString message = QString::fromUtf8(kMessage);
};

using UpdateStatus = std::variant<UpdateAvailable, UpdateUpToDate, UpdateCheckFailed>;
