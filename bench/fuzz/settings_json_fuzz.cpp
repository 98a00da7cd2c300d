// The user's settings map as the server sends it (any JSON value per key, kept in its text
// form), read through every typed getter.
#include "features/settings/application/user_settings.h"
#include "kit/ordered_json.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

// Parses the input into a JSON object, turns each member into a key and text pair, and runs every
// getter on one UserSettings built from them. Results are discarded and no exception is caught, so
// one that escapes a getter ends the run like a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Bytes that are not valid JSON, or whose top level is an array, give an empty object, so the
    // getters then run with no values at all.
    const QJsonObject json = QJsonDocument::fromJson(
                                 QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                         qsizetype(size)))
                                 .object();
    UserSettings::Values values;
    // A string goes in bare, since serialising it would add quotes: "dark" is stored as dark.
    for (auto it = json.begin(); it != json.end(); ++it)
        values.append({it.key(), it.value().isString()
                                     ? it.value().toString()
                                     : QString::fromUtf8(kit::OrderedJson::fromQJson(it.value()).toJson())});
    const UserSettings settings(values);
    (void)settings.themeMode();
    (void)settings.displayLanguage();
    (void)settings.density();
    (void)settings.readingPanePosition();
    (void)settings.afterMoveOrDelete();
    (void)settings.messageZoom();
    (void)settings.keyboardScheme();
    (void)settings.focusedInbox();
    (void)settings.senderFirst();
    (void)settings.markReadOnOpen();
    (void)settings.blockRemoteImages();
    (void)settings.messageBodyLight();
    (void)settings.previewLines();
    (void)settings.undoSendSeconds();
    (void)settings.messageTextScale();
    (void)settings.withOverride(QStringLiteral("themeMode"), QStringLiteral("dark"));
    return 0;
}
