// The "image" block embed: a picture carried inside the mail HTML as a data URI (or, when read
// from another client's HTML, a "cid:" reference).
#pragma once

#include "kit/richtext/delta_embed.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kit::richtext {

class RichTextController;

inline const QString imageEmbedType = QStringLiteral("image");
inline constexpr qint64 inlineImageMaxBytes = 1024 * 1024;

// The MIME type for a picture file's name (by its ending, in any case), or nothing.
std::optional<QString> inlineImageMime(const QString &fileName);
QString inlineImageDataUri(const QString &mime, const QByteArray &bytes);
// The bytes of a "data:image/...;base64," source; nothing for any other source or bad Base64.
std::optional<QByteArray> inlineImageBytes(const QString &source);
// True for the sources an image embed may hold: "data:image/" or "cid:", in any case.
bool isInlineImageSource(const QString &source);
// False for a data source whose picture would be over the size limit, judged from the length
// of its Base64 text without decoding it; true for every other source.
bool inlineImageWithinLimit(const QString &source);
// The refusal shown when a picture over the limit is inserted, pasted or reopened.
QString inlineImageTooHeavyText();

// Puts the picture at the caret (or before the last line end without a selection). Returns the
// refusal to show, or nothing when it was inserted.
std::optional<QString> insertInlineImage(RichTextController &controller, const QByteArray &bytes,
                                         const QString &fileName);
// The same from a file: its type and size are checked before a byte is read, so a file over the
// limit never reaches memory. An unreadable file is refused with `unreadableText`.
std::optional<QString> insertInlineImageFile(RichTextController &controller, const QString &path,
                                             const QString &unreadableText);

} // namespace kit::richtext
