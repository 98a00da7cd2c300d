// The unpadded base64url text that tokens are made of.
#pragma once

#include <QByteArray>
#include <QString>

inline QString b64url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
