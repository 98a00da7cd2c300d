#include "features/settings/presentation/trusted_senders_section.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/theme_roles.h"
#include "features/account/data/account_repository.h"
#include "kit/icons.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcTrustedSenders, "TrustedSendersSection")

QLabel *trustedLabel(const QString &text, QWidget *parent, int pixelSize)
{
    return sizedPlainLabel(text, parent, pixelSize);
}

} // namespace

TrustedSendersSection::TrustedSendersSection(QWidget *parent, std::shared_ptr<AccountRepository> repository)
    : QWidget(parent), repository_(std::move(repository))
{
    setObjectName(QStringLiteral("trustedSendersSection"));
    const AppL10n t = viewTexts(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    QLabel *title = trustedLabel(t.trustedSendersTitle(), this, 16);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    column->addWidget(title);
    column->addSpacing(4);
    QLabel *hint = trustedLabel(t.trustedSendersHint(), this, 12);
    hint->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(hint);
    column->addSpacing(12);
    body_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    bodyLayout_->setSpacing(0);
    column->addWidget(body_);
    column->addStretch(1);
    render();
    kit::startDetached(load(), lcTrustedSenders());
}

AccountRepository &TrustedSendersSection::repository()
{
    if (!repository_)
        repository_ = kit::di<AccountRepository>();
    return *repository_;
}

QCoro::Task<> TrustedSendersSection::load()
{
    QPointer<TrustedSendersSection> self(this);
    repository();
    auto held = repository_;
    try {
        const QList<QJsonObject> answer = co_await held->listTrustedSenders();
        QList<TrustedSender> list;
        for (const QJsonObject &json : answer)
            list << TrustedSender::fromJson(json);
        if (!self)
            co_return;
        entries_ = list;
        failed_ = false;
    } catch (...) {
        if (!self)
            co_return;
        failed_ = true;
    }
    render();
    Q_EMIT settled();
}

QCoro::Task<> TrustedSendersSection::remove(TrustedSender entry)
{
    QPointer<TrustedSendersSection> self(this);
    const AppL10n t = viewTexts(this);
    QPointer<NoticeHost> notices = NoticeHost::nearest(this);
    if (!notices)
        notices = NoticeHost::ofWindow(this);
    if (entries_)
        entries_->removeIf([&](const TrustedSender &e) { return e.id == entry.id; });
    render();
    repository();
    auto held = repository_;
    bool failed = false;
    try {
        co_await held->removeTrustedSender(entry.id);
    } catch (...) {
        failed = true;
    }
    if (failed) {
        if (notices)
            notices->showNotice(Notice{.text = t.trustedSendersRemoveFailed()});
        if (self)
            co_await self->load();
        co_return;
    }
    if (self)
        Q_EMIT settled();
}

void TrustedSendersSection::render()
{
    const AppL10n t = viewTexts(this);
    const ThemeRoles roles = ThemeRoles::of(palette());
    while (QLayoutItem *item = bodyLayout_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Hidden at once: a row whose button is being pressed is deleted only later.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (failed_) {
        auto *line = new QWidget(body_);
        line->setObjectName(QStringLiteral("trustedSendersError"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        QLabel *text = trustedLabel(t.trustedSendersUnavailable(), line, 12);
        QPalette errorPalette = text->palette();
        errorPalette.setColor(QPalette::WindowText, roles.error);
        text->setPalette(errorPalette);
        row->addWidget(text);
        auto *retry = new QPushButton(t.actionRetry(), line);
        retry->setObjectName(QStringLiteral("trustedSendersRetry"));
        retry->setProperty("variant", QStringLiteral("text"));
        connect(retry, &QPushButton::clicked, this,
                [this] { kit::startDetached(load(), lcTrustedSenders()); });
        row->addWidget(retry);
        row->addStretch(1);
        bodyLayout_->addWidget(line);
        return;
    }
    if (!entries_) {
        auto *ring = new ProgressRing(18, 2, body_);
        ring->setObjectName(QStringLiteral("trustedSendersLoading"));
        bodyLayout_->addWidget(ring);
        return;
    }
    if (entries_->isEmpty()) {
        QLabel *empty = trustedLabel(t.trustedSendersEmpty(), body_, 12);
        empty->setObjectName(QStringLiteral("trustedSendersEmpty"));
        empty->setForegroundRole(QPalette::PlaceholderText);
        bodyLayout_->addWidget(empty);
        return;
    }
    for (const TrustedSender &entry : *entries_) {
        auto *rowWidget = new QWidget(body_);
        rowWidget->setObjectName(QStringLiteral("trustedSender-") + entry.id);
        auto *row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(8);
        auto *icon = new QLabel(rowWidget);
        icon->setPixmap(kit::Icons::icon(entry.isDomain() ? QStringLiteral("dns") : QStringLiteral("person"),
                                         roles.onSurfaceVariant, 16)
                            .pixmap(16, 16));
        row->addWidget(icon);
        // One line that elides: a long address keeps the row's remove button in place.
        auto *text = new ElidedLabel(entry.isDomain() ? QStringLiteral("Tout le domaine ") + entry.value
                                                      : entry.value,
                                     rowWidget);
        QFont textFont = text->font();
        textFont.setPixelSize(13);
        text->setFont(textFont);
        text->setObjectName(QStringLiteral("trustedSenderText-") + entry.id);
        row->addWidget(text, 1);
        auto *removeButton = new QToolButton(rowWidget);
        removeButton->setObjectName(QStringLiteral("trustedSenderRemove-") + entry.id);
        removeButton->setIcon(kit::Icons::icon(QStringLiteral("close"), roles.onSurfaceVariant, 16));
        removeButton->setIconSize(QSize(16, 16));
        removeButton->setAutoRaise(true);
        removeButton->setToolTip(t.trustedSendersRemoveTooltip());
        removeButton->setAccessibleName(t.trustedSendersRemoveTooltip());
        connect(removeButton, &QToolButton::clicked, this,
                [this, entry] { kit::startDetached(remove(entry), lcTrustedSenders()); });
        row->addWidget(removeButton);
        bodyLayout_->addWidget(rowWidget);
    }
}
