/*
 * Shows the user's mail domains in a panel and lets them claim another through a dialog. A load
 * marks the section as loading, renders, waits for the repository, then stores a list or an error
 * and renders again. Rendering rebuilds the whole content from those stored fields, so they must
 * be set before it is called. A successful claim ends in a fresh load, which brings the new domain
 * into the list.
 */
#include "features/organisation/presentation/mail_domains_section.h"

#include "core/error/app_error.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/row_list_view.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/organisation/data/mail_domain_repository.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/dialogs/edit_until_saved.h"
#include "kit/icons.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace {

Q_LOGGING_CATEGORY(lcMailDomains, "MailDomainsSection")

QLabel *mailDomainsLabel(const QString &text, QWidget *parent, int pixelSize,
                         QFont::Weight weight = QFont::Normal)
{
    return sizedPlainLabel(text, parent, pixelSize, weight);
}

// Changes only the palette role a label draws its text with; the other colours stay as they were.
void mailDomainsColor(QWidget *widget, const QColor &color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    widget->setPalette(p);
}

} // namespace

// The reload comes last: the load runs at once up to its first wait and already renders into the
// column layout, which must exist by then.
MailDomainsSection::MailDomainsSection(QWidget *parent, Services services)
    : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("mailDomainsSection"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    reload();
}

// A repository handed in through the services wins; otherwise it is looked up on first use and
// kept. The load calls this inside its try, so a throw from the lookup becomes the section's error
// text.
std::shared_ptr<MailDomainRepository> MailDomainsSection::repository()
{
    if (!services_.repository)
        services_.repository = kit::di<MailDomainRepository>();
    return services_.repository;
}

// A null result is not remembered: the next call looks again. The claim dialog's save step tests
// for null and reports it in the dialog.
std::shared_ptr<MailDomainRepository> MailDomainsSection::repositoryOrNull()
{
    if (!services_.repository)
        services_.repository = kit::diOrNull<MailDomainRepository>();
    return services_.repository;
}

// The match is exact, and an unknown status is shown as the server sent it.
QString MailDomainsSection::statusText(const QString &status, const AppL10n &t)
{
    if (status == u"VERIFIED")
        return t.mailDomainStatusVerified();
    if (status == u"PENDING")
        return t.mailDomainStatusPending();
    return status;
}

// Nobody waits for this load, so several may overlap; the generation counter in load() decides
// which one counts.
void MailDomainsSection::reload()
{
    kit::startDetached(load(), lcMailDomains());
}

QCoro::Task<> MailDomainsSection::load()
{
    QPointer<MailDomainsSection> self(this);
    // Each load takes its own number. If load 1 is still waiting when load 2 starts, the counter
    // stands at 2, so the late answer of load 1 is dropped and load 2 alone ends the loading
    // state.
    const int generation = ++generation_;
    loading_ = true;
    error_.reset();
    render();
    std::optional<QList<MailDomain>> loaded;
    std::optional<AppError> failure;
    try {
        auto repo = repository();
        loaded = co_await repo->list();
    } catch (...) {
        failure = AppError::fromCurrent();
    }
    // The guard is tested first, because the counter cannot be read once the section is gone.
    if (!self || generation != generation_)
        co_return;
    // A failure leaves the earlier list in its field, but render() looks at the error first and so
    // shows that instead.
    if (failure)
        error_ = mailErrorMessage(*failure);
    else
        domains_ = *loaded;
    loading_ = false;
    render();
    // Emitted after the final render, and not by a load that a newer one has overtaken.
    Q_EMIT settled();
}

// Hands three parts to the editor helper: a builder for the page, a save step and a sink for the
// refusal text. It then waits until the dialog ends.
QCoro::Task<> MailDomainsSection::claim()
{
    QPointer<MailDomainsSection> self(this);
    const AppL10n t = viewTexts(this);
    // The error label exists only once the builder has run, yet the sink is made out here. The
    // shared slot carries the label between them, and its QPointer turns null when the label is
    // deleted.
    auto failure = std::make_shared<QPointer<QLabel>>();
    kit::AppDialogBuilder buildClaimDialog = [t, failure](kit::AppDialogRoute &route) {
        QWidget *page = appDialogPage(QStringLiteral("domainClaimDialog"), 400);
        auto *column = static_cast<QVBoxLayout *>(page->layout());
        column->addWidget(appDialogTitle(t.organisateurDomaineRevendiquer(), page));
        QLabel *caption = mailDomainsLabel(t.organisateurDomaineChampDomaine(), page, 12);
        column->addWidget(caption);
        auto *field = new QLineEdit(page);
        field->setObjectName(QStringLiteral("domainClaimField"));
        field->setPlaceholderText(t.organisateurDomaineExemple());
        caption->setBuddy(field);
        column->addWidget(field);
        *failure = appDialogErrorLine(page, QStringLiteral("domainClaimError"));
        QHBoxLayout *actions = appDialogActions(page);
        QPushButton *cancel = appDialogButton(t.actionCancel(), QStringLiteral("text"), page,
                                              QStringLiteral("domainClaimCancel"));
        QPushButton *ok = appDialogButton(t.organisateurDomaineRevendiquerAction(), QStringLiteral("filled"),
                                          page, QStringLiteral("domainClaimSubmit"));
        // Enter in the field does not claim: only the button does.
        cancel->setAutoDefault(false);
        ok->setAutoDefault(false);
        actions->addWidget(cancel);
        actions->addWidget(ok);
        disableWhileSaving(route, ok);
        // The route is also the context object of this connection, so the lambda is not called
        // after the route it refers to is gone.
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(); });
        QPointer<QLabel> error(*failure);
        QObject::connect(ok, &QPushButton::clicked, &route, [&route, field, error] {
            // A blank name claims nothing and says nothing.
            const QString name = field->text().trimmed();
            if (name.isEmpty()) {
                route.close();
                return;
            }
            // Clears the refusal of the previous attempt before the name is submitted again.
            setAppDialogError(error, QString());
            route.close(name);
        });
        page->setFocusProxy(field);
        // The zero timer moves the focus call to the next turn of the event loop, after the page
        // has been returned to the route. With the field as context, the call is dropped if the
        // field is deleted first.
        QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
        return page;
    };
    // The dialog stays, holding the name, until the domain is claimed or the person gives it
    // up; a refusal is said in it.
    auto repo = repositoryOrNull();
    // Returns nothing on success and the message to show on failure. It holds the repository
    // itself, not the section.
    kit::EditorSave save = [repo](QVariant name) -> QCoro::Task<std::optional<QString>> {
        try {
            // Thrown inside the try, so a missing repository takes the same way to a message as a
            // refused request.
            if (!repo)
                throw std::runtime_error("no mail domain service");
            co_await repo->claim(name.toString());
        } catch (...) {
            co_return mailErrorMessage(AppError::fromCurrent());
        }
        co_return std::nullopt;
    };
    kit::SaveFailureSink said = [failure](const QString &text) { setAppDialogError(*failure, text); };
    const QVariant claimed = co_await kit::showEditorUntilSaved(this, std::move(buildClaimDialog),
                                                                std::move(save), std::move(said));
    // An invalid value means the dialog was given up without a claim, so the list need not be
    // loaded again.
    if (!self || !claimed.isValid())
        co_return;
    co_await load();
}

// Replaces the content widget on every call. Loading is checked first, then the error, and each
// returns early, so the list appears only when neither is set.
void MailDomainsSection::render()
{
    // Deleted later, not at once: a click on the retry button leads straight back here, while that
    // button, a child of the old content, is still emitting its signal.
    if (content_)
        content_->deleteLater();
    content_ = new QWidget(this);
    column_->addWidget(content_);
    const AppL10n t = viewTexts(this);
    const ThemeRoles roles = ThemeRoles::of(palette());
    auto *column = new QVBoxLayout(content_);
    if (loading_) {
        column->setContentsMargins(24, 24, 24, 24);
        auto *bar = new QProgressBar(content_);
        bar->setObjectName(QStringLiteral("mailDomainsLoading"));
        // A range from 0 to 0 makes the bar a busy indicator without a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedWidth(160);
        column->addWidget(bar, 0, Qt::AlignCenter);
        return;
    }
    if (error_) {
        column->setContentsMargins(24, 24, 24, 24);
        QLabel *text = mailDomainsLabel(*error_, content_, 14);
        text->setObjectName(QStringLiteral("mailDomainsError"));
        mailDomainsColor(text, roles.error);
        column->addWidget(text);
        column->addSpacing(12);
        QPushButton *retry = appDialogButton(t.actionRetry(), QStringLiteral("outlined"), content_,
                                             QStringLiteral("mailDomainsRetry"));
        retry->setIcon(kit::Icons::icon(QStringLiteral("refresh"), roles.primary, 16));
        connect(retry, &QPushButton::clicked, this, &MailDomainsSection::reload);
        column->addWidget(retry, 0, Qt::AlignLeft);
        return;
    }
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    QLabel *title = mailDomainsLabel(t.organisateurDomaineTitre(), content_, 16, QFont::DemiBold);
    head->addWidget(title, 1);
    QPushButton *claimButton = appDialogButton(t.organisateurDomaineRevendiquer(), QStringLiteral("filled"),
                                               content_, QStringLiteral("domainClaimButton"));
    setThemedIcon(claimButton, QStringLiteral("add"), 16, &ThemeRoles::onPrimary);
    connect(claimButton, &QPushButton::clicked, this,
            [this] { kit::startDetached(claim(), lcMailDomains()); });
    head->addWidget(claimButton);
    column->addLayout(head);
    column->addSpacing(12);
    // The heading and the claim button are already in place, so a first domain can be claimed from
    // the empty list.
    if (domains_.isEmpty()) {
        QLabel *none = mailDomainsLabel(t.organisateurDomaineAucun(), content_, 14);
        none->setObjectName(QStringLiteral("mailDomainsEmpty"));
        mailDomainsColor(none, roles.onSurfaceVariant);
        column->addWidget(none);
    }
    if (domains_.isEmpty())
        return;
    // One view for every domain, however many: rows are painted, not built; a long name
    // elides and keeps its status beside it.
    auto *list = new RowListView(RowListStyle{.titlePixels = 14,
                                              .titleWeight = QFont::Medium,
                                              .padding = QMargins(0, 6, 0, 6),
                                              .actionButton = 0},
                                 RowListView::Scrolling::byPanel, content_);
    list->setObjectName(QStringLiteral("mailDomainsList"));
    list->setAccessibleName(t.organisateurDomaineTitre());
    QList<RowEntry> rows;
    rows.reserve(domains_.size());
    for (const MailDomain &domain : domains_) {
        RowEntry row;
        // The key is built from the id, so a domain keeps it across reloads: id "7" gives
        // "mailDomain_7".
        row.key = QStringLiteral("mailDomain_") + domain.id;
        row.title = domain.domain.oneLine();
        row.trailing = statusText(domain.status, t);
        // Only a verified domain stands out; pending and unknown statuses are both muted.
        row.trailingTone = domain.status == u"VERIFIED" ? RowTone::primary : RowTone::muted;
        rows << std::move(row);
    }
    list->setRows(std::move(rows));
    column->addWidget(list);
}
