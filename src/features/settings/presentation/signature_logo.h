// A signature's logo: the limits a picked file must meet, and its decoding, which keeps the
// image reader's allocation limit and refuses a bitmap larger than any logo needs before
// decoding it (a small file can claim a huge size).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace signature_logo {

inline constexpr qint64 kMaxBytes = 153600;
inline constexpr qint64 kMaxPixels = 4096LL * 4096;

// The bytes after the last "," of a data URI, Base64-decoded strictly; nothing on any fault.
std::optional<QByteArray> payloadOf(const QString &dataUri);
// The image, or a null image when the bytes do not decode or claim too many pixels.
QImage decode(const QByteArray &bytes);
// The MIME type a file's extension gives (PNG for anything unknown).
QString mimeTypeOf(const QString &fileName);
// Kilobytes rounded to the nearest, halves away from zero.
qint64 kilobytes(qint64 bytes);

// Decodes a logo once per change of its data URI, not on every repaint.
class Cache {
public:
    const QImage &imageOf(const std::optional<QString> &dataUri);

private:
    std::optional<QString> key_;
    QImage image_;
};

} // namespace signature_logo
