/*
 * Turns picture bytes into data URI embeds at the caret of a rich-text editor, and turns such URIs
 * back into bytes. Both insert functions take the MIME type from the file name, check the size and
 * then share one helper that builds the embed; they return the text to show on a refusal and
 * nothing on success. In the other direction the size is judged from the length of the Base64
 * text, and only a source within the limit is decoded.
 */
#include "kit/richtext/inline_image.h"

#include "kit/richtext/rich_text_controller.h"

#include <QFile>
#include <QFileInfo>

namespace kit::richtext {

namespace {

QString unsupportedText()
{
    return QStringLiteral(
        "Format non pris en charge pour une image dans le corps (PNG, JPEG, GIF, WebP ou BMP).");
}

void insertAtCaret(RichTextController &controller, const QString &mime, const QByteArray &bytes)
{
    const TextSelection selection = controller.selection();
    // Without a valid selection the picture goes just before the closing line end, hence length()
    // - 1. With one it goes at baseOffset, and the selected text stays because the replaced length
    // is 0.
    const qsizetype position = selection.isValid() ? selection.baseOffset : controller.length() - 1;
    controller.replace(position, 0, DeltaEmbed{imageEmbedType, inlineImageDataUri(mime, bytes)});
}

} // namespace

QString inlineImageTooHeavyText()
{
    return QStringLiteral(
        "Image trop lourde pour le corps du message (1 Mo maximum) — utilisez plutôt « Joindre "
        "un fichier ».");
}

std::optional<QString> inlineImageMime(const QString &fileName)
{
    static const QList<QPair<QString, QString>> types{
        {QStringLiteral(".png"), QStringLiteral("image/png")},
        {QStringLiteral(".jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral(".jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral(".gif"), QStringLiteral("image/gif")},
        {QStringLiteral(".webp"), QStringLiteral("image/webp")},
        {QStringLiteral(".bmp"), QStringLiteral("image/bmp")},
    };
    // Only the ending counts, dot included: "A.PNG" gives image/png, while "mypng" gives nothing.
    const QString lower = fileName.toLower();
    for (const auto &type : types) {
        if (lower.endsWith(type.first))
            return type.second;
    }
    return std::nullopt;
}

QString inlineImageDataUri(const QString &mime, const QByteArray &bytes)
{
    return QStringLiteral("data:") + mime + QStringLiteral(";base64,")
           + QString::fromLatin1(bytes.toBase64());
}

bool inlineImageWithinLimit(const QString &source)
{
    if (!source.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return true;
    const qsizetype comma = source.indexOf(',');
    // Without a comma there is no payload to measure; inlineImageBytes() refuses such a source by
    // its own comma check.
    if (comma < 0)
        return true;
    // Four Base64 characters carry three bytes; padding and line breaks carry none.
    qint64 digits = 0;
    for (qsizetype i = comma + 1; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (c != QLatin1Char('=') && !c.isSpace())
            ++digits;
    }
    // Integer division gives the exact byte count: "QUI=" has 3 digits and 3 * 3 / 4 = 2 bytes. A
    // picture of exactly 1048576 bytes has 1398102 digits, which gives 1048576 and still passes.
    return digits * 3 / 4 <= inlineImageMaxBytes;
}

std::optional<QByteArray> inlineImageBytes(const QString &source)
{
    if (!source.startsWith(QLatin1String("data:image/")))
        return std::nullopt;
    const qsizetype comma = source.indexOf(',');
    if (comma < 0)
        return std::nullopt;
    // Decoding stays bounded: a source over the limit is not decoded at all.
    if (!inlineImageWithinLimit(source))
        return std::nullopt;
    // Strict decoding refuses the whole source for one character outside the Base64 alphabet,
    // instead of skipping it and giving damaged bytes.
    const auto decoded = QByteArray::fromBase64Encoding(source.mid(comma + 1).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

bool isInlineImageSource(const QString &source)
{
    return source.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive)
           || source.startsWith(QLatin1String("cid:"), Qt::CaseInsensitive);
}

std::optional<QString> insertInlineImage(RichTextController &controller, const QByteArray &bytes,
                                         const QString &fileName)
{
    const auto mime = inlineImageMime(fileName);
    if (!mime)
        return unsupportedText();
    if (bytes.size() > inlineImageMaxBytes)
        return inlineImageTooHeavyText();
    insertAtCaret(controller, *mime, bytes);
    return std::nullopt;
}

std::optional<QString> insertInlineImageFile(RichTextController &controller, const QString &path,
                                             const QString &unreadableText)
{
    const auto mime = inlineImageMime(QFileInfo(path).fileName());
    if (!mime)
        return unsupportedText();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadableText;
    // The size is asked of the open file, so the file read is the file measured.
    if (file.size() > inlineImageMaxBytes)
        return inlineImageTooHeavyText();
    // Asking for one byte over the limit reveals a file that grew after the size check, while the
    // read stays bounded.
    const QByteArray bytes = file.read(inlineImageMaxBytes + 1);
    if (bytes.size() > inlineImageMaxBytes)
        return inlineImageTooHeavyText();
    insertAtCaret(controller, *mime, bytes);
    return std::nullopt;
}

} // namespace kit::richtext
