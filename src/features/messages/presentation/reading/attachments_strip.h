// The attachments of an opened message as a wrapping row of chips: a click saves one into
// the user's Downloads folder (else Documents) and says where it went; "Download all" saves
// every one and says how many made it. Saving never damages a file already there.
#pragma once

#include "features/messages/domain/attachment_meta.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>

#include <memory>

class AttachmentChipsModel;
class AttachmentChipsView;
class MessageRepository;
class QAbstractItemView;
class QTimer;

class AttachmentsStrip : public QWidget {
    Q_OBJECT
public:
    AttachmentsStrip(QList<AttachmentMeta> attachments, QString accountId, QString messageId,
                     std::shared_ptr<MessageRepository> repository, QWidget *parent = nullptr);

    // The icon of a content type (lower-cased first): image, audio, video, document,
    // archive, spreadsheet, else a plain file.
    static QString iconFor(const QString &contentType);

    // Each completes once its notice is shown.
    QCoro::Task<> download(AttachmentMeta attachment);
    QCoro::Task<> downloadAll();

    bool isSaving(const QString &attachmentId) const { return saving_.contains(attachmentId); }
    bool isSavingAll() const { return savingAll_; }

    // The chips, painted by one view (a mail chooses how many there are): "downloadAllAttachments"
    // first when there is more than one attachment, then "attachment-<id>" each.
    QAbstractItemView *chips() const;
    QStringList chipKeys() const;
    // Where the chip is, in the chips view's viewport; empty when there is none.
    QRect chipRect(const QString &key) const;

private:
    void refreshChips();
    void press(int row);

    QList<AttachmentMeta> attachments_;
    QString accountId_;
    QString messageId_;
    std::shared_ptr<MessageRepository> repository_;
    QSet<QString> saving_;
    bool savingAll_ = false;
    AttachmentChipsModel *model_;
    AttachmentChipsView *view_;
    QTimer *spin_;
};
