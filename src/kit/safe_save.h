// Saving a file the user asked for (an attachment, a message source) without ever leaving a
// broken or half-written file behind: the bytes go to a temporary file beside the target,
// which replaces the target only once it is complete. File names that come from outside
// are made safe first, so that they can only name a file inside the chosen folder.
#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace kit {

// The name with "/", "\", NUL and every other control character replaced by "_"; "", "."
// and ".." give "sans-nom"; a name too long for a file system is cut (cappedFileName).
QString safeFileName(const QString &name);

// File systems refuse a name longer than 255 bytes (and some paths as a whole): a name from
// outside is kept well under that, in its UTF-8 form.
inline constexpr int kMaxFileNameBytes = 180;

// `name` when its UTF-8 form fits in `maxBytes`; otherwise its stem cut between two
// characters (never inside one) so that, with its extension kept, it fits.
QString cappedFileName(const QString &name, int maxBytes = kMaxFileNameBytes);

// `folder` + "/" + the safe form of `name`: always a file directly inside `folder`.
QString safePathIn(const QString &folder, const QString &name);

// Where saved files go: the user's Downloads folder, else the application documents folder;
// none when the platform gives neither. A test may put a folder of its own in their place.
std::optional<QString> userSaveFolder();
void setUserSaveFolderOverride(std::optional<QString> folder);

// Fills a temporary file in the target's folder with `write` (given its path), then puts it
// in the target's place in one step. When `write` throws, or the temporary file cannot be
// made or moved, the target is left as it was and the failure passes through. Saves to the
// same target run one after the other.
QCoro::Task<> saveReplacing(QString target, std::function<QCoro::Task<>(QString tempPath)> write);

} // namespace kit
