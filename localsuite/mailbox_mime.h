// The MIME side of the mailbox: reading the one file of an upload form, and writing a
// message's RFC 822 source.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace localsuite {

struct NewAttachment;

class MailboxMime {
public:
    struct FormFile {
        QString fileName;
        QByteArray bytes;
    };

    // The part named "file" of a multipart/form-data body; nothing when there is none.
    static std::optional<FormFile> formFile(const QByteArray &contentType, const QByteArray &body);
    // The type a file name's extension suggests (application/octet-stream when unknown).
    static QString contentTypeFor(const QString &fileName);

    // The message (its detail JSON) with its attachments, as RFC 822 text with CRLF lines.
    static QByteArray source(const QJsonObject &detail, const QList<NewAttachment> &attachments);
    // For Content-Disposition: filename*=UTF-8''<percent-encoded name>.
    static QByteArray dispositionFileName(const QString &fileName);
};

} // namespace localsuite
