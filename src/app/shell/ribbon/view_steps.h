// One click of a View-tab control: the next value of a display setting, from the settings
// as they are now (none while no settings are loaded).
#pragma once

#include <QPair>
#include <QString>

#include <optional>

class UserSettings;

namespace ribbon::viewSteps {

using Change = QPair<QString, QString>; // key, value

Change density(const UserSettings *settings);
Change readingPane(const UserSettings *settings);
Change senderFirst(const UserSettings *settings);
Change bodyLight(const UserSettings *settings);
Change zoom(const UserSettings *settings);
Change previewLines(const UserSettings *settings);

} // namespace ribbon::viewSteps
