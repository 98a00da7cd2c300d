/*
 * Asks how to clear out one sender, then either moves their mail in the current folder to the
 * trash or opens the rule editor. showSweepDialog hands showEditorUntilSaved three closures: one
 * builds the page, one runs the sweep and one puts a failure text on the page. They run at
 * different times, so the page pointer and the trashed count live in shared pointers. Closing with
 * a value asks for the sweep; closing without one, as Cancel and the rule choice do, skips
 * everything after the dialog.
 */
#include "features/messages/presentation/reading/sweep_dialog.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/error/app_error.h"
#include "core/error/app_error_text.h"
#include "core/realtime/mail_refresh_bus.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/theme_roles.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/domain/message_sender.h"
#include "features/messages/presentation/reading/reading_texts.h"
#include "features/messages/presentation/reading/sender_trust.h"
#include "kit/dialogs/edit_until_saved.h"
#include "kit/service_registry.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace {
Q_LOGGING_CATEGORY(lcSweep, "RezadAzedSweep")

// A clickable row: a 16 px radio mark and a wrapped text.
class SweepOption : public QAbstractButton {
public:
    SweepOption(const QString &text, QWidget *parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        // Checking one option unchecks the other, because Qt groups auto-exclusive buttons that
        // share a parent. Both rows must therefore be direct children of the page.
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        // The left margin keeps the text clear of the painted mark, which ends near x = 20.
        row->setContentsMargins(28, 6, 4, 6);
        label_ = new QLabel(kit::withoutBidiControls(text), this);
        label_->setTextFormat(Qt::PlainText);
        label_->setWordWrap(true);
        // Without this the label would take the clicks on the text and the button would not
        // toggle.
        label_->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label_);
    }
    // QAbstractButton does not size itself from a layout, so both hints are passed on from the one
    // holding the label.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = palette().color(QPalette::Link);
        const QColor idle = palette().color(QPalette::PlaceholderText);
        // Centres the ring vertically: a row 40 high puts its top at (40 - 16) / 2 + 0.5 = 12.5.
        // The 15 px ellipse and its pen fill about 16 px.
        const QRectF mark(4.5, (height() - 16) / 2.0 + 0.5, 15, 15);
        painter.setPen(QPen(isChecked() ? primary : idle, 1.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(mark);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(primary);
            // Taking 3.5 off each side of the 15 px ring leaves a dot 8 px across.
            painter.drawEllipse(mark.adjusted(3.5, 3.5, -3.5, -3.5));
        }
    }

private:
    QLabel *label_;
};

// The dialog's page: it closes with the choice to sweep now, and stays (busy) until the sweep is
// done; a failure is said in it.
class SweepPage : public QWidget {
public:
    SweepPage(SweepRequest request, kit::AppDialogRoute &route, const AppL10n &texts)
        : request_(std::move(request)), route_(&route), texts_(texts)
    {
        setObjectName(QStringLiteral("sweepDialog"));
        setFixedWidth(420 + 48);
        QVBoxLayout *column = appDialogColumn(this, 10);
        column->addWidget(appDialogTitle(texts_.sweepTitle(), this));
        auto *from = new QLabel(texts_.sweepFrom(request_.senderAddress.oneLine()), this);
        from->setObjectName(QStringLiteral("sweepFrom"));
        from->setTextFormat(Qt::PlainText);
        from->setWordWrap(true);
        from->setForegroundRole(QPalette::PlaceholderText);
        QFont small = from->font();
        small.setPixelSize(12);
        from->setFont(small);
        column->addWidget(from);
        // A folder name that is absent or empty falls back to the wording for "this folder".
        const QString folder = request_.folderName && !request_.folderName->isEmpty()
                                   ? *request_.folderName
                                   : texts_.sweepThisFolder();
        now_ = new SweepOption(texts_.sweepOptionNow(folder), this);
        now_->setObjectName(QStringLiteral("sweepOptionNow"));
        now_->setChecked(true);
        column->addWidget(now_);
        always_ = new SweepOption(texts_.sweepOptionAlways(), this);
        always_->setObjectName(QStringLiteral("sweepOptionAlways"));
        column->addWidget(always_);
        error_ = new QLabel(this);
        error_->setObjectName(QStringLiteral("sweepError"));
        error_->setTextFormat(Qt::PlainText);
        error_->setWordWrap(true);
        error_->setFont(small);
        QPalette errorPalette = error_->palette();
        errorPalette.setColor(QPalette::WindowText, ThemeRoles::of(palette()).error);
        error_->setPalette(errorPalette);
        error_->hide();
        column->addWidget(error_);

        auto *row = new QHBoxLayout;
        row->addStretch(1);
        cancel_ = new QPushButton(texts_.actionCancel(), this);
        cancel_->setObjectName(QStringLiteral("sweepCancel"));
        cancel_->setProperty("variant", QStringLiteral("text"));
        confirm_ = new QPushButton(texts_.actionOk(), this);
        confirm_->setObjectName(QStringLiteral("sweepConfirm"));
        confirm_->setProperty("variant", QStringLiteral("filled"));
        // Keeps the button wide enough for the ring once setBusy has cleared its text.
        confirm_->setMinimumWidth(72);
        ring_ = new ProgressRing(16, 2, confirm_);
        ring_->hide();
        row->addWidget(cancel_);
        row->addWidget(confirm_);
        column->addLayout(row);
        connect(cancel_, &QPushButton::clicked, this, [this] {
            if (route_)
                route_->close();
        });
        connect(confirm_, &QPushButton::clicked, this, &SweepPage::confirm);
        // The route, not the page, decides when the sweep is running, so the busy look follows its
        // signal.
        connect(&route, &kit::AppDialogRoute::submittingChanged, this, &SweepPage::setBusy);
    }

    // An empty text hides the line, so the same call both shows a failure and clears the last one.
    void setError(const QString &text)
    {
        error_->setText(text);
        error_->setVisible(!text.isEmpty());
    }

private:
    void setBusy(bool busy)
    {
        busy_ = busy;
        now_->setEnabled(!busy);
        always_->setEnabled(!busy);
        cancel_->setEnabled(!busy);
        confirm_->setEnabled(!busy);
        confirm_->setText(busy ? QString() : texts_.actionOk());
        // Placed by hand because the ring is in no layout, and at each change because the button's
        // width may differ: 72 wide puts it at x = 28.
        ring_->move((confirm_->width() - 16) / 2, (confirm_->height() - 16) / 2);
        ring_->setVisible(busy);
    }

    // Takes one of two ways out: the rule choice closes without a value and navigates, the
    // immediate choice closes with "now" and lets the sweep run.
    void confirm()
    {
        if (busy_)
            return;
        if (always_->isChecked()) {
            // Both values are copied out before the close, so that nothing after it reads the
            // page's members.
            const auto navigate = request_.navigate;
            const QString location = senderRuleLocation(request_.senderAddress);
            if (route_)
                route_->close();
            if (navigate)
                navigate(location);
            return;
        }
        // Clears the failure of an earlier try before the next one starts.
        setError(QString());
        if (route_)
            route_->close(QStringLiteral("now"));
    }

    SweepRequest request_;
    QPointer<kit::AppDialogRoute> route_;
    AppL10n texts_;
    SweepOption *now_;
    SweepOption *always_;
    QLabel *error_;
    QPushButton *cancel_;
    QPushButton *confirm_;
    ProgressRing *ring_;
    bool busy_ = false;
};

} // namespace

QCoro::Task<> showSweepDialog(QWidget *context, SweepRequest request)
{
    const AppL10n texts = readingTexts(context);
    // The window may go away while the dialog is open, so the host is held weakly and tested
    // before the notice.
    QPointer<NoticeHost> host(NoticeHost::ofWindow(context));
    // Filled in by the builder and read by the failure sink; it is null before the page exists and
    // again after Qt has deleted it.
    auto page = std::make_shared<QPointer<SweepPage>>();
    kit::AppDialogBuilder builder = [request, texts, page](kit::AppDialogRoute &route) {
        auto *shown = new SweepPage(request, route, texts);
        *page = shown;
        return shown;
    };
    auto swept = std::make_shared<int>(0);
    // Returns nothing on success and the text to show on failure. The captures live in this
    // closure, not in the coroutine's frame, so the closure must stay alive until the task ends.
    kit::EditorSave sweep = [request, texts, swept](QVariant) -> QCoro::Task<std::optional<QString>> {
        try {
            const QList<MessageSummary> found
                = co_await request.repository->search(request.accountId, senderSearch(request.senderAddress),
                                                      request.folderId, kSweepPageSize);
            // The server's "from:" also matches addresses that merely contain this one; only
            // the sender's own mail goes.
            QStringList ids;
            for (const MessageSummary &message : found) {
                if (isFromSender(message, request.senderAddress))
                    ids.append(message.id);
            }
            // With no match nothing is sent and the count stays 0, which still counts as success.
            // Otherwise the count comes from the server's answer, not from the number of ids asked
            // for.
            if (!ids.isEmpty())
                *swept = int((co_await request.repository->bulkTrash(request.accountId, ids)).size());
        } catch (...) {
            const AppError failure = AppError::fromCurrent();
            qCWarning(lcSweep).noquote() << "Balayage en echec :" << failure.logSummary();
            // The cleanup's failure, with its cause.
            co_return appFailureText(texts.sweepFailed(), failure, texts);
        }
        co_return std::nullopt;
    };
    kit::SaveFailureSink said = [page](const QString &text) {
        if (*page)
            (*page)->setError(text);
    };
    const QVariant done = co_await kit::showEditorUntilSaved(context, std::move(builder), std::move(sweep),
                                                             std::move(said));
    // Cancel and the rule choice end here: no callback, no refresh and no notice.
    if (!done.isValid())
        co_return;
    if (request.done)
        request.done();
    // The swept rows leave every open list at once.
    if (*swept > 0)
        if (auto bus = kit::diOrNull<MailRefreshBus>())
            bus->notifyListeners();
    // A sweep that matched nothing still gets a notice, with its own wording.
    if (host)
        host->showNotice(textNotice(*swept > 0 ? texts.sweepDone(*swept) : texts.sweepNone()));
}
