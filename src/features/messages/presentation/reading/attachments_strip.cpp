/*
 * Shows a message's attachments as clickable chips and saves them to the user's folder. The strip
 * fills a list model once; a list view wraps the chips and a delegate paints them, so no widget
 * exists per attachment. A click or key press reaches press, which turns the row into one download
 * or into all of them. Those coroutines mark what is being saved, and refreshChips copies that
 * state into the model and runs the timer behind the progress ring. As the strip can be destroyed
 * during a save, code after an await uses only copies and guarded pointers.
 */
#include "features/messages/presentation/reading/attachments_strip.h"

#include "core/widgets/notice_host.h"
#include "core/widgets/progress_ring.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/presentation/reading/reading_texts.h"
#include "kit/icons.h"
#include "kit/safe_save.h"
#include "kit/start_detached.h"

#include <QAbstractListModel>
#include <QDir>
#include <QKeyEvent>
#include <QListView>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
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
    // The name comes from the mail, so it is reduced to one line and the path is built by
    // safePathIn, not by joining strings.
    const QString path = kit::safePathIn(folder, attachment.filename.oneLine());
    // Named before the await: g++ 12 destroys a lambda temporary of a co_await expression twice.
    std::function<QCoro::Task<>(QString)> writer = [repository, accountId, messageId,
                                                    attachment](QString temp) {
        return repository->downloadAttachment(accountId, messageId, attachment.id, temp);
    };
    co_await kit::saveReplacing(path, std::move(writer));
    co_return path;
}

} // namespace

// The chips of the strip, "download all" first when there is one: what each shows and whether
// it is busy. Names are cleaned and capped as they enter, so that measuring and painting a chip
// costs the same whatever the mail says.
class AttachmentChipsModel : public QAbstractListModel {
public:
    enum Role { KeyRole = Qt::UserRole + 1, GlyphRole, BusyRole };
    struct Chip {
        QString key;
        QString glyph;
        QString label;
        QString tooltip;
        bool busy = false;
        bool enabled = true;
    };

    using QAbstractListModel::QAbstractListModel;

    void setChips(QList<Chip> chips)
    {
        beginResetModel();
        chips_ = std::move(chips);
        endResetModel();
    }
    const QList<Chip> &chips() const { return chips_; }
    // The row must exist, as it is not checked. Nothing is announced when both flags are
    // unchanged, so refreshChips can go over all rows and cause a repaint only for those that
    // changed.
    void setState(int row, bool busy, bool enabled)
    {
        Chip &chip = chips_[row];
        if (chip.busy == busy && chip.enabled == enabled)
            return;
        chip.busy = busy;
        chip.enabled = enabled;
        Q_EMIT dataChanged(index(row), index(row));
    }
    // Angle of the progress ring, shared by all busy chips. It is not reported through
    // dataChanged: the strip's timer changes it and repaints the viewport itself.
    int phase = 0;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(chips_.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= chips_.size())
            return {};
        const Chip &chip = chips_.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return chip.label;
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole:
            return chip.tooltip;
        case KeyRole:
            return chip.key;
        case GlyphRole:
            return chip.glyph;
        case BusyRole:
            return chip.busy;
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return {};
        return chips_.at(index.row()).enabled ? Qt::ItemIsEnabled : Qt::ItemFlags();
    }

private:
    QList<Chip> chips_;
};

namespace {

// One chip: an outlined rounded box with a 16 px icon (or a small progress ring while busy)
// and its label; each chip's place includes the gap after it and below it.
class AttachmentChipDelegate : public QStyledItemDelegate {
public:
    explicit AttachmentChipDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A label of 100 px needs 10 + 16 + 8 + 100 + 10 = 144 px, plus the gap: 152 by 40. In a
        // viewport 120 px wide the box is capped at 112, so the item takes exactly 120 and paint
        // elides the label. The lower bound of 44 keeps room for the icon when the viewport has no
        // real width yet.
        const int text = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
        const int widest = std::max(kPadding * 2 + kIcon + 8, view_->viewport()->width() - kGap);
        return {std::min(kPadding + kIcon + 8 + text + kPadding, widest) + kGap, kHeight + kGap};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect chip = option.rect.adjusted(0, 0, -kGap, -kGap);
        const bool enabled = option.state & QStyle::State_Enabled;
        const QPalette &pal = option.palette;
        const QColor primary = pal.color(QPalette::Link);
        const QColor border = pal.color(QPalette::Mid);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush((option.state & QStyle::State_MouseOver) && enabled
                              ? pal.color(QPalette::AlternateBase)
                              : QColor(Qt::transparent));
        painter->setPen(QPen((option.state & QStyle::State_HasFocus) ? primary : border, 1));
        // A 1 px pen is centred on its path, so the half-pixel inset puts the outline on whole
        // pixels and inside the box.
        painter->drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const QRect icon(chip.left() + kPadding, chip.top() + (chip.height() - kIcon) / 2, kIcon, kIcon);
        if (index.data(AttachmentChipsModel::BusyRole).toBool()) {
            // The cast holds only while the view uses AttachmentChipsModel directly; with a proxy
            // model in between, index.model() would be another type.
            const auto *model = static_cast<const AttachmentChipsModel *>(index.model());
            ProgressRing::paintArc(*painter, QRectF(icon), pal.color(QPalette::Highlight), 2, model->phase);
        } else {
            kit::Icons::icon(index.data(AttachmentChipsModel::GlyphRole).toString(),
                             enabled ? primary : border, kIcon)
                .paint(painter, icon);
        }
        painter->setPen(pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        // QRect::right() is left + width - 1, hence the + 1. In a 144 px box the icon spans 10 to
        // 26, the label starts at 34 and gets 144 - 10 - 34 = 100 px, the same width sizeHint
        // counted.
        const QRect text(icon.right() + 1 + 8, chip.top(),
                         chip.right() + 1 - kPadding - (icon.right() + 1 + 8), chip.height());
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                        Qt::ElideRight, text.width()));
        painter->restore();
    }

private:
    QAbstractItemView *view_;
};

} // namespace

// The chips in a wrapping flow that paints only those in sight. It is as tall as its lines and
// leaves the scrolling to the reading pane around it. A click, Enter or Space presses a chip; the
// arrows move between chips.
class AttachmentChipsView : public QListView {
public:
    explicit AttachmentChipsView(QWidget *parent) : QListView(parent)
    {
        setObjectName(QStringLiteral("attachmentChips"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        // Adjust lays the chips out again on a resize, so the wrapping and the width cap of
        // sizeHint follow the strip's width.
        setResizeMode(QListView::Adjust);
        setSpacing(0);
        setSelectionMode(QAbstractItemView::NoSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setAttribute(Qt::WA_Hover);
        viewport()->setCursor(Qt::PointingHandCursor);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setItemDelegate(new AttachmentChipDelegate(this));
    }

    std::function<void(int row)> pressed;

protected:
    void updateGeometries() override
    {
        QListView::updateGeometries();
        // As tall as its lines, less the gap under the last one.
        const int lines = model() && model()->rowCount() > 0 ? contentsSize().height() - kGap : 0;
        // Two lines of chips are 80 px high, or 72 without the last gap. Setting the height
        // resizes the view and brings Qt back here; the comparison ends that loop once the height
        // fits. The lower bound of 0 covers a layout still without height, where the result is -8.
        if (lines != height())
            setFixedHeight(std::max(0, lines));
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool press = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                           || event->key() == Qt::Key_Space || event->key() == Qt::Key_Select;
        if (press && event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
            if (pressed)
                pressed(currentIndex().row());
            event->accept();
            return;
        }
        QListView::keyPressEvent(event);
    }
};

AttachmentsStrip::AttachmentsStrip(QList<AttachmentMeta> attachments, QString accountId, QString messageId,
                                   std::shared_ptr<MessageRepository> repository, QWidget *parent)
    : QWidget(parent), attachments_(std::move(attachments)), accountId_(std::move(accountId)),
      messageId_(std::move(messageId)), repository_(std::move(repository)),
      model_(new AttachmentChipsModel(this)), view_(new AttachmentChipsView(this)), spin_(new QTimer(this))
{
    setObjectName(QStringLiteral("attachmentsStrip"));
    const AppL10n texts = readingTexts(parent ? parent : this);
    QList<AttachmentChipsModel::Chip> chips;
    chips.reserve(attachments_.size() + 1);
    // With two or more attachments row 0 is "download all" and attachment i sits at row i + 1; a
    // single attachment sits at row 0. press and refreshChips repeat this rule and must change
    // with it.
    if (attachments_.size() > 1)
        chips.append(AttachmentChipsModel::Chip{QStringLiteral("downloadAllAttachments"),
                                                QStringLiteral("download"), texts.attachmentDownloadAll(),
                                                texts.attachmentDownloadAllTooltip()});
    for (const AttachmentMeta &attachment : std::as_const(attachments_)) {
        const QString name = attachment.filename.oneLine();
        chips.append(AttachmentChipsModel::Chip{QStringLiteral("attachment-") + attachment.id,
                                                iconFor(attachment.contentType),
                                                name + QStringLiteral(" (") + attachment.humanSize() + u')',
                                                texts.attachmentDownloadTooltip(name)});
    }
    model_->setChips(std::move(chips));
    view_->setModel(model_);
    view_->pressed = [this](int row) { press(row); };
    connect(view_, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            press(index.row());
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view_);
    spin_->setInterval(40);
    connect(spin_, &QTimer::timeout, this, [this] {
        // 360 / 12 = 30 steps of 40 ms, so one turn takes about 1.2 s; the remainder brings 348 +
        // 12 back to 0.
        model_->phase = (model_->phase + 12) % 360;
        view_->viewport()->update();
    });
}

QAbstractItemView *AttachmentsStrip::chips() const
{
    return view_;
}

QStringList AttachmentsStrip::chipKeys() const
{
    QStringList keys;
    for (const AttachmentChipsModel::Chip &chip : model_->chips())
        keys << chip.key;
    return keys;
}

QRect AttachmentsStrip::chipRect(const QString &key) const
{
    const qsizetype row = chipKeys().indexOf(key);
    // An unknown key gives row -1 and an empty rectangle. visualRect includes the gap, which is
    // taken off to match what paint draws.
    return row < 0 ? QRect() : view_->visualRect(model_->index(int(row))).adjusted(0, 0, -kGap, -kGap);
}

void AttachmentsStrip::press(int row)
{
    const bool all = attachments_.size() > 1;
    if (all && row == 0) {
        // The key route does not look at whether the chip is enabled, so a running save of all is
        // also checked here.
        if (!savingAll_)
            kit::startDetached(downloadAll(), lcAttachments());
        return;
    }
    // With three attachments row 2 is attachment 1; with one attachment row 0 is attachment 0. A
    // row outside the list is ignored.
    const int at = row - (all ? 1 : 0);
    if (at >= 0 && at < attachments_.size())
        kit::startDetached(download(attachments_.at(at)), lcAttachments());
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
    // Must come before the document test:
    // application/vnd.openxmlformats-officedocument.spreadsheetml.sheet also contains "document"
    // and would otherwise get the text-document icon.
    if (type.contains(u"spreadsheet") || type.contains(u"excel"))
        return QStringLiteral("table_chart");
    if (type.contains(u"word") || type.contains(u"document"))
        return QStringLiteral("description");
    return QStringLiteral("insert_drive_file");
}

void AttachmentsStrip::refreshChips()
{
    const bool all = attachments_.size() > 1;
    if (all)
        model_->setState(0, savingAll_, !savingAll_);
    // Only the "download all" chip is disabled while busy; a chip being saved stays enabled, and
    // download ignores a second press on it. Saving all does not mark the single chips, since it
    // leaves saving_ alone.
    for (int i = 0; i < attachments_.size(); ++i)
        model_->setState(i + (all ? 1 : 0), saving_.contains(attachments_.at(i).id), true);
    const bool busy = savingAll_ || !saving_.isEmpty();
    // Starting a running timer would restart its interval, so it is started only when stopped.
    // With the environment variable set the ring stays still, but the busy state is still shown.
    if (busy && !spin_->isActive() && !qEnvironmentVariableIsSet("REZADAZED_AUTOMATED_TEST"))
        spin_->start();
    else if (!busy)
        spin_->stop();
}

QCoro::Task<> AttachmentsStrip::download(AttachmentMeta attachment)
{
    // One save at a time per attachment id; different attachments can be saved side by side.
    if (saving_.contains(attachment.id))
        co_return;
    // All that is needed after the await is taken now, while the strip is known to exist. The host
    // has a guard of its own, as the window can close before the save ends.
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
        notice = texts.attachmentDownloadFailed(attachment.filename.oneLine());
    }
    // The notice is shown even when the strip is gone, as long as the host remains; only the
    // bookkeeping below needs the strip.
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
        // Files are saved one after the other, each with its own try, so one failure does not stop
        // the rest. If 3 of 4 succeed, saved is 3, total is 4 and the notice gives both numbers.
        for (const AttachmentMeta &attachment : attachments) {
            try {
                co_await saveAttachment(repository, accountId, messageId, *folder, attachment);
                ++saved;
            } catch (...) {
                qCInfo(lcAttachments) << "Une piece jointe n a pas pu etre enregistree";
            }
        }
        const int total = int(attachments.size());
        notice = saved == total ? texts.attachmentDownloadedToDir(saved, QDir::toNativeSeparators(*folder))
                                : texts.attachmentDownloadSome(saved, total);
    }
    if (host)
        host->showNotice(textNotice(notice));
    // The path without a folder also ends here, so the "download all" chip is enabled again in
    // that case too.
    if (self) {
        self->savingAll_ = false;
        self->refreshChips();
    }
}
