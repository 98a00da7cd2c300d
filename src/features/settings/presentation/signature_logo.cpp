/*
 * Turns a logo's data URI into an image in two steps, first strict Base64 decoding and then image
 * decoding with a pixel limit. The cache runs both and keeps the last result, while the MIME type
 * and kilobyte helpers stand apart and hold no state.
 */
#include "features/settings/presentation/signature_logo.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

namespace signature_logo {

std::optional<QByteArray> payloadOf(const QString &dataUri)
{
    const qsizetype comma = dataUri.lastIndexOf(u',');
    if (comma < 0)
        return std::nullopt;
    const QByteArray encoded = dataUri.mid(comma + 1).toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::Base64Encoding
                                                               | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

QImage decode(const QByteArray &bytes)
{
    // QBuffer takes a pointer to a non-const array, hence the local copy, which must outlive the
    // reader.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize claimed = reader.size();
    // The product is computed in 64 bits so that huge claimed sides cannot overflow an int.
    if (claimed.isValid() && qint64(claimed.width()) * claimed.height() > kMaxPixels)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    // Some formats give no size before decoding, so the decoded image is measured too.
    if (qint64(image.width()) * image.height() > kMaxPixels)
        return {};
    return image;
}

QString mimeTypeOf(const QString &fileName)
{
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (extension == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/png");
}

qint64 kilobytes(qint64 bytes)
{
    // Adding half of 1024 rounds to nearest: 1535 bytes give 1, 1536 give 2.
    return (bytes + 512) / 1024;
}

const QImage &Cache::imageOf(const std::optional<QString> &dataUri)
{
    // The key is stored before decoding, so a URI that fails is not retried on each call. The
    // returned reference shows the new image after a later call with another URI.
    if (key_ != dataUri) {
        key_ = dataUri;
        image_ = QImage();
        if (dataUri && !dataUri->isEmpty())
            if (const std::optional<QByteArray> bytes = payloadOf(*dataUri))
                image_ = decode(*bytes);
    }
    return image_;
}

} // namespace signature_logo
