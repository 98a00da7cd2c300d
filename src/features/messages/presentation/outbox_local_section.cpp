/*
 * Lists one account's queued outgoing messages from the shared outbox service and lets the user
 * act on them. The first show subscribes to the service, reads the queue and starts a delivery
 * pass; from then on each announced change leads to a new read, which replaces the stored messages
 * and rebuilds the whole tile list. The buttons only ask the service for work and never edit the
 * tiles, so the screen follows the service's answers. Overlapping reads are told apart by a
 * counter, and the content hides itself when the queue is empty.
 */
#include "features/messages/presentation/outbox_local_section.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/theme_roles.h"
#include "features/messages/application/mail_outbox_service.h"
#include "kit/icons.h"
#include "kit/start_detached.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcSection, "OutboxLocalSection")

constexpr int kIconSize = 16;

// Plain text is forced because QLabel otherwise guesses the format, and an error text with tags in
// it would be rendered as rich text.
QLabel *plainLabel(QWidget *parent, int pixelSize)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

OutboxLocalSection::OutboxLocalSection(QString accountId, std::shared_ptr<MailOutboxService> outboxService,
                                       QWidget *parent)
    : QWidget(parent), accountId_(std::move(accountId)), service_(std::move(outboxService))
{
    setObjectName(QStringLiteral("outboxLocalSection"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Hiding is done on this inner widget and not on the section: a hidden section would get no
    // show event, and showEvent is what starts the loading.
    body_ = new QWidget(this);
    outer->addWidget(body_);
    auto *column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = plainLabel(body_, 11);
    header_->setObjectName(QStringLiteral("outboxPendingSection"));
    QFont font = header_->font();
    font.setWeight(QFont::DemiBold);
    header_->setFont(font);
    header_->setForegroundRole(QPalette::PlaceholderText);
    header_->setContentsMargins(12, 8, 12, 4);
    column->addWidget(header_);
    tiles_ = new QVBoxLayout;
    tiles_->setContentsMargins(0, 0, 0, 0);
    tiles_->setSpacing(0);
    column->addLayout(tiles_);
    auto *divider = new QFrame(body_);
    divider->setFrameShape(QFrame::NoFrame);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    divider->setBackgroundRole(QPalette::Midlight);
    column->addWidget(divider);
    // Nothing queued: the section takes no space.
    body_->hide();
}

OutboxLocalSection::~OutboxLocalSection() = default;

void OutboxLocalSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the section reappears; started_ keeps the connection and the
    // first delivery pass to one. Without a service nothing starts, and started_ stays false.
    if (started_ || !service_)
        return;
    started_ = true;
    // Every change the service announces (queued, sent, refused, retried, removed) reloads;
    // the connection ends with the section.
    connect(service_.get(), &kit::ChangeNotifier::notified, this,
            [this] { kit::startDetached(reload(), lcSection()); });
    kit::startDetached(reload(), lcSection());
    kit::startDetached(service_->drain(), lcSection());
}

QCoro::Task<> OutboxLocalSection::reload()
{
    // The coroutine may outlive the section: the guarded pointer tells whether it is still there
    // after the await, and the local shared pointer keeps the service alive until its answer has
    // come.
    QPointer<OutboxLocalSection> self(this);
    auto service = service_;
    // Two changes in a row may start reads 1 and 2, so generation_ is 2. If read 1 answers last, 1
    // != 2 and its older list is dropped; read 2 is applied whichever order they end in.
    const quint64 generation = ++generation_;
    QList<OutboxMessage> messages = co_await service->forAccount(accountId_);
    // A later reload already asked: its answer is the fresher one.
    if (!self || generation != self->generation_)
        co_return;
    self->messages_ = std::move(messages);
    self->rebuild();
    Q_EMIT self->reloaded();
}

void OutboxLocalSection::rebuild()
{
    // Deleting a layout item does not delete the widget it holds, so each tile is deleted first,
    // then its item.
    while (QLayoutItem *item = tiles_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AppL10n texts = viewTexts(this);
    header_->setText(texts.outboxPendingSection());
    for (const OutboxMessage &message : messages_)
        tiles_->addWidget(tile(message));
    body_->setVisible(!messages_.isEmpty());
}

QWidget *OutboxLocalSection::tile(const OutboxMessage &message)
{
    const AppL10n texts = viewTexts(this);
    const ThemeRoles roles = ThemeRoles::of(palette());
    const QColor muted = palette().color(QPalette::PlaceholderText);
    const bool failed = message.isFailed();

    auto *row = new QWidget(body_);
    row->setObjectName(QStringLiteral("outboxLocal-") + message.id);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 8, 6);
    line->setSpacing(10);

    auto *icon = new QLabel(row);
    icon->setPixmap(
        kit::Icons::icon(failed ? QStringLiteral("error_outline") : QStringLiteral("schedule_send"),
                         failed ? roles.error : muted, kIconSize)
            .pixmap(kIconSize, kIconSize));
    line->addWidget(icon, 0, Qt::AlignTop);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    const QString recipients = message.toSummary();
    const QString first = message.subject && !message.subject->isEmpty()
                              ? texts.outboxToSubject(recipients, *message.subject)
                              : texts.outboxTo(recipients);
    auto *title = new ElidedLabel(first, row);
    title->setMinimumWidth(40);
    // Ignored lets the title shrink below its full text width, down to the 40 px minimum, so a
    // long subject is cut short and does not widen the section.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setObjectName(QStringLiteral("outboxLocalTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(13);
    title->setFont(titleFont);
    text->addWidget(title);
    auto *status = plainLabel(row, 11);
    status->setObjectName(QStringLiteral("outboxLocalStatus"));
    status->setWordWrap(true);
    if (failed) {
        const bool reason = message.lastError && !message.lastError->isEmpty();
        status->setText(texts.outboxFailed(reason ? *message.lastError : texts.outboxUnknownCause()));
        setTextColor(status, roles.error);
    } else {
        status->setText(texts.outboxOffline());
        setTextColor(status, muted);
    }
    text->addWidget(status);
    line->addLayout(text, 1);

    auto *action = new QPushButton(row);
    action->setProperty("variant", QStringLiteral("text"));
    // The handlers run long after this call, and message refers into messages_, which the next
    // reload replaces; they therefore hold a copy of the id.
    const QString id = message.id;
    QPointer<OutboxLocalSection> self(this);
    if (failed) {
        action->setObjectName(QStringLiteral("outboxRetry-") + id);
        action->setText(texts.actionRetry());
        connect(action, &QPushButton::clicked, this, [self, id] {
            if (self)
                kit::startDetached(self->service_->retry(id), lcSection());
        });
    } else {
        action->setObjectName(QStringLiteral("outboxSendNow-") + id);
        action->setText(texts.outboxSendNow());
        // drain takes no id: the button on one waiting tile starts the same pass as the first
        // show, not a send of that message alone.
        connect(action, &QPushButton::clicked, this, [self] {
            if (self)
                kit::startDetached(self->service_->drain(), lcSection());
        });
    }
    line->addWidget(action, 0, Qt::AlignVCenter);

    auto *remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("outboxDelete-") + id);
    remove->setAutoRaise(true);
    remove->setIcon(kit::Icons::icon(QStringLiteral("delete"), muted, kIconSize));
    remove->setIconSize(QSize(kIconSize, kIconSize));
    remove->setToolTip(texts.actionDelete());
    // No confirmation: the tile goes when the service announces the removal.
    connect(remove, &QToolButton::clicked, this, [self, id] {
        if (self)
            kit::startDetached(self->service_->remove(id), lcSection());
    });
    line->addWidget(remove, 0, Qt::AlignVCenter);
    return row;
}

// Tiles fix their texts, colours and icons when built, so a new language or palette means building
// them again from messages_, without asking the service. Before the first show there is nothing to
// redo.
void OutboxLocalSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        if (started_)
            rebuild();
}
