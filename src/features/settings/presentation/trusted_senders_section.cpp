/*
 * Lists the stored trusted senders and lets each be removed. load() fetches the list and remove()
 * drops one entry; both update the held state and call render(), which draws exactly one of error,
 * loading, empty or rows. A press on a row's button reaches remove() through removeByKey(), which
 * finds the entry by the id inside the action key. Both coroutines keep their own hold on the
 * repository and check a QPointer to the section after waiting, as the page may close meanwhile.
 */
#include "features/settings/presentation/trusted_senders_section.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/row_list_view.h"
#include "core/widgets/theme_follower.h"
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
    // Holds the error, loading or empty line, rebuilt by each render(); the list is a separate
    // widget that lives on and is only shown or hidden.
    body_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    bodyLayout_->setSpacing(0);
    column->addWidget(body_);
    list_ = new RowListView(RowListStyle{.actionButton = 24}, RowListView::Scrolling::byPanel, this);
    list_->setObjectName(QStringLiteral("trustedSendersList"));
    list_->setAccessibleName(t.trustedSendersTitle());
    list_->hide();
    connect(list_, &RowListView::actionTriggered, this,
            [this](const QString &, const QString &actionKey) { removeByKey(actionKey); });
    column->addWidget(list_);
    column->addStretch(1);
    // Shows the loading ring first, as no entries are held until load() has an answer.
    render();
    kit::startDetached(load(), lcTrustedSenders());
}

// Looks the repository up on first use when the constructor was given none, then keeps it in
// repository_.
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
        // Entries are gathered in a local list and taken over only when all have been read, so a
        // failure halfway leaves entries_ as it was.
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

// Takes the entry by value: the caller's reference points into entries_, from which the entry is
// erased before the request is sent. The row thus disappears at once, and after a failed request
// load() fetches the stored list again.
QCoro::Task<> TrustedSendersSection::remove(TrustedSender entry)
{
    QPointer<TrustedSendersSection> self(this);
    const AppL10n t = viewTexts(this);
    // Found before waiting, as the host cannot be looked up from a section that is gone; the
    // failure can then still be reported.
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
        // Only noted here, because co_await is not allowed inside a catch block and the recovery
        // below needs it.
        failed = true;
    }
    if (failed) {
        if (notices)
            notices->showNotice(Notice{.text = t.trustedSendersRemoveFailed()});
        if (self)
            co_await self->load();
        // No settled() here, as load() emits it itself.
        co_return;
    }
    if (self)
        Q_EMIT settled();
}

void TrustedSendersSection::render()
{
    const AppL10n t = viewTexts(this);
    while (QLayoutItem *item = bodyLayout_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Hidden at once: a row whose button is being pressed is deleted only later.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (failed_ || !entries_ || entries_->isEmpty())
        list_->hide();
    // Failure is tested before the entries: after a failed reload older entries may still be held,
    // and they must not hide the error.
    if (failed_) {
        auto *line = new QWidget(body_);
        line->setObjectName(QStringLiteral("trustedSendersError"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        QLabel *text = trustedLabel(t.trustedSendersUnavailable(), line, 12);
        setThemedTextColor(text, &ThemeRoles::error);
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
    showRows();
}

void TrustedSendersSection::showRows()
{
    const AppL10n t = viewTexts(this);
    QList<RowEntry> rows;
    rows.reserve(entries_->size());
    for (const TrustedSender &entry : *entries_) {
        RowEntry row;
        row.key = QStringLiteral("trustedSender-") + entry.id;
        row.icon = entry.isDomain() ? QStringLiteral("dns") : QStringLiteral("person");
        // Capped before the prefix goes on: a huge value costs no more than a long one.
        const QString value = entry.value.oneLine(RowListModel::kMaxChars);
        row.title = entry.isDomain() ? QStringLiteral("Tout le domaine ") + value : value;
        // removeByKey() cuts this same prefix off again, so both strings must change together.
        row.actions = {RowAction{.key = QStringLiteral("trustedSenderRemove-") + entry.id,
                                 .icon = QStringLiteral("close"),
                                 .text = t.trustedSendersRemoveTooltip()}};
        rows << std::move(row);
    }
    list_->setRows(std::move(rows));
    list_->show();
}

void TrustedSendersSection::removeByKey(const QString &actionKey)
{
    if (!entries_)
        return;
    // The action key is the prefix followed by the id: trustedSenderRemove-42 gives 42.
    const QString id = actionKey.mid(QStringLiteral("trustedSenderRemove-").size());
    for (const TrustedSender &entry : *entries_) {
        if (entry.id == id) {
            // The loop must end right after this call: remove() takes the entry out of the very
            // list being walked.
            kit::startDetached(remove(entry), lcTrustedSenders());
            return;
        }
    }
}
