// A multipart form kept as plain values, so a request that carries one can be copied and
// sent again (a replay after a renewal sends the same parts).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kit {

struct MultipartPart {
    QString name;
    QByteArray bytes;
    std::optional<QString> fileName;
    std::optional<QString> contentType; // absent: no Content-Type field for the part

    bool operator==(const MultipartPart &) const = default;
};

struct MultipartForm {
    QList<MultipartPart> parts;

    bool operator==(const MultipartForm &) const = default;
};

// Whether `text` is a media type "type/subtype" with optional parameters.
bool isValidMediaType(const QString &text);

} // namespace kit
