#include "features/messages/presentation/reading/attachments_strip.h"

#include "core/widgets/notice_host.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/wrap_layout.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/presentation/reading/reading_texts.h"
#include "kit/icons.h"
#include "kit/safe_html/untrusted_text.h"
#include "kit/safe_save.h"
#include "kit/start_detached.h"

#include <QAbstractButton>
#include <QDir>
#include <QLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

#include <stdexcept>

namespace {
Q_LOGGING_CATEGORY(lcAttachments, "RezadAzedAttachments")

constexpr int kGap = 8;
constexpr int kIcon = 16;
constexpr int kPadding = 10;
constexpr int kHeight = 32;

// Saves one attachment into `folder`; returns the path written. Takes everything by value:
// the strip may be gone before it ends.
QCoro::Task<QString> saveAttachment(std::shared_ptr<MessageRepository> repository, QString accountId,
                                    QString messageId, QString folder, AttachmentMeta attachment)
{
    const QString path = kit::safePathIn(folder, kit::withoutBidiControls(attachment.filename));
    // Named before the await: g++ 12 destroys a lambda temporary of a co_await expression twice.
    std::function<QCoro::Task<>(QString)> writer = [repository, accountId, messageId,
                                                    attachment](QString temp) {
        return repository->downloadAttachment(accountId, messageId, attachment.id, temp);
    };
    co_await kit::saveReplacing(path, std::move(writer));
    co_return path;
}

} // namespace

// One chip: an outlined rounded box with a 16 px icon (or a small progress ring while busy)
// and a label.
class AttachmentChip : public QAbstractButton {
public:
    AttachmentChip(const QString &glyph, const QString &label, QWidget *parent)
        : QAbstractButton(parent), glyph_(glyph), ring_(new ProgressRing(kIcon, 2, this))
    {
        setText(kit::withoutBidiControls(label));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        ring_->setGeometry(kPadding, (kHeight - kIcon) / 2, kIcon, kIcon);
        ring_->hide();
    }
    void setBusy(bool busy)
    {
        busy_ = busy;
        ring_->setVisible(busy);
        update();
    }
    bool isBusy() const { return busy_; }
    QSize sizeHint() const override
    {
        return {kPadding + kIcon + 8 + fontMetrics().horizontalAdvance(text()) + kPadding, kHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette pal = palette();
        const QColor primary = pal.color(QPalette::Link);
        QColor border = pal.color(QPalette::Mid);
        if (underMouse() && isEnabled())
            painter.setBrush(pal.color(QPalette::AlternateBase));
        painter.setPen(QPen(hasFocus() ? primary : border, 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        if (!busy_) {
            const QIcon icon = kit::Icons::icon(glyph_, isEnabled() ? primary : border, kIcon);
            icon.paint(&painter, QRect(kPadding, (height() - kIcon) / 2, kIcon, kIcon));
        }
        painter.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(QRect(kPadding + kIcon + 8, 0, width() - kPadding * 2 - kIcon - 8, height()),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    }
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    QString glyph_;
    ProgressRing *ring_;
    bool busy_ = false;
};

AttachmentsStrip::AttachmentsStrip(QList<AttachmentMeta> attachments, QString accountId, QString messageId,
                                   std::shared_ptr<MessageRepository> repository, QWidget *parent)
    : QWidget(parent), attachments_(std::move(attachments)), accountId_(std::move(accountId)),
      messageId_(std::move(messageId)), repository_(std::move(repository))
{
    setObjectName(QStringLiteral("attachmentsStrip"));
    const AppL10n texts = readingTexts(parent ? parent : this);
    auto *layout = new WrapLayout(this, kGap);
    if (attachments_.size() > 1) {
        allChip_ = new AttachmentChip(QStringLiteral("download"), texts.attachmentDownloadAll(), this);
        allChip_->setObjectName(QStringLiteral("downloadAllAttachments"));
        allChip_->setToolTip(texts.attachmentDownloadAllTooltip());
        connect(allChip_, &QAbstractButton::clicked, this,
                [this] { kit::startDetached(downloadAll(), lcAttachments()); });
        layout->addWidget(allChip_);
    }
    for (const AttachmentMeta &attachment : std::as_const(attachments_)) {
        const QString name = kit::withoutBidiControls(attachment.filename);
        auto *chip = new AttachmentChip(iconFor(attachment.contentType),
                                        name + QStringLiteral(" (") + attachment.humanSize() + u')', this);
        chip->setObjectName(QStringLiteral("attachment-") + attachment.id);
        chip->setToolTip(texts.attachmentDownloadTooltip(name));
        connect(chip, &QAbstractButton::clicked, this,
                [this, attachment] { kit::startDetached(download(attachment), lcAttachments()); });
        layout->addWidget(chip);
        chips_.append(chip);
    }
}

QString AttachmentsStrip::iconFor(const QString &contentType)
{
    const QString type = contentType.toLower();
    if (type.startsWith(u"image/"))
        return QStringLiteral("image");
    if (type.startsWith(u"audio/"))
        return QStringLiteral("audiotrack");
    if (type.startsWith(u"video/"))
        return QStringLiteral("movie");
    if (type.contains(u"pdf"))
        return QStringLiteral("description");
    if (type.contains(u"zip") || type.contains(u"compressed"))
        return QStringLiteral("folder_zip");
    if (type.contains(u"spreadsheet") || type.contains(u"excel"))
        return QStringLiteral("table_chart");
    if (type.contains(u"word") || type.contains(u"document"))
        return QStringLiteral("description");
    return QStringLiteral("insert_drive_file");
}

void AttachmentsStrip::refreshChips()
{
    if (allChip_) {
        allChip_->setBusy(savingAll_);
        allChip_->setEnabled(!savingAll_);
    }
    for (int i = 0; i < chips_.size(); ++i)
        chips_[i]->setBusy(saving_.contains(attachments_[i].id));
}

QCoro::Task<> AttachmentsStrip::download(AttachmentMeta attachment)
{
    if (saving_.contains(attachment.id))
        co_return;
    QPointer<AttachmentsStrip> self(this);
    QPointer<NoticeHost> host(NoticeHost::ofWindow(this));
    const AppL10n texts = readingTexts(this);
    saving_.insert(attachment.id);
    refreshChips();
    QString notice;
    try {
        const std::optional<QString> folder = kit::userSaveFolder();
        if (!folder)
            throw std::runtime_error("no folder to save into");
        const QString path = co_await saveAttachment(repository_, accountId_, messageId_, *folder, attachment);
        notice = texts.attachmentSavedTo(QDir::toNativeSeparators(path));
    } catch (...) {
        notice = texts.attachmentDownloadFailed(kit::withoutBidiControls(attachment.filename));
    }
    if (host)
        host->showNotice(textNotice(notice));
    if (self) {
        self->saving_.remove(attachment.id);
        self->refreshChips();
    }
}

QCoro::Task<> AttachmentsStrip::downloadAll()
{
    if (savingAll_)
        co_return;
    QPointer<AttachmentsStrip> self(this);
    QPointer<NoticeHost> host(NoticeHost::ofWindow(this));
    const AppL10n texts = readingTexts(this);
    savingAll_ = true;
    refreshChips();
    QString notice;
    const std::optional<QString> folder = kit::userSaveFolder();
    if (!folder) {
        notice = texts.attachmentsDownloadFailed();
    } else {
        // Taken now: the strip may go away while the files are being saved.
        const QList<AttachmentMeta> attachments = attachments_;
        const auto repository = repository_;
        const QString accountId = accountId_;
        const QString messageId = messageId_;
        int saved = 0;
        for (const AttachmentMeta &attachment : attachments) {
            try {
                co_await saveAttachment(repository, accountId, messageId, *folder, attachment);
                ++saved;
            } catch (...) {
                qCInfo(lcAttachments) << "one attachment could not be saved";
            }
        }
        const int total = int(attachments.size());
        notice = saved == total ? texts.attachmentDownloadedToDir(saved, QDir::toNativeSeparators(*folder))
                                : texts.attachmentDownloadSome(saved, total);
    }
    if (host)
        host->showNotice(textNotice(notice));
    if (self) {
        self->savingAll_ = false;
        self->refreshChips();
    }
}
