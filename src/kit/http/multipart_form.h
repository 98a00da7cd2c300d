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
    // When set, the part's content is this file, read piece by piece while the request goes
    // out (`bytes` is then ignored): a large file is never held in memory. The file is opened
    // again for a replay.
    std::optional<QString> sourceFile = std::nullopt;

    bool operator==(const MultipartPart &) const = default;
};

struct MultipartForm {
    QList<MultipartPart> parts;

    bool operator==(const MultipartForm &) const = default;
};

// Whether `text` is a media type "type/subtype" with optional parameters.
bool isValidMediaType(const QString &text);

} // namespace kit
