/*
 * Shows how far a mailbox's history import has come and lets the user start, cancel or restart it.
 * load() asks the repository for the state, and showState() then replaces the row's content with
 * one of four views: a start button, a progress line, a done line or a failure. The buttons run
 * start() or cancel(), which both end in reload() if the row still exists, so the next view comes
 * from a fresh answer and is never assumed. A generation counter drops the answer of a load that a
 * newer one has overtaken.
 */
#include "features/settings/presentation/history_import_row.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/actions_under_when_narrow.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/snack_bar_sink.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "core/widgets/wrap_anywhere_label.h"
#include "features/account/data/account_repository.h"
#include "kit/icons.h"
#include "kit/safe_html/untrusted_text.h"
#include "kit/start_detached.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <limits>

namespace {

Q_LOGGING_CATEGORY(lcHistoryImport, "HistoryImportRow")

constexpr int kSmallText = 12;
// The most of a server's failure text the row shows: enough for any real cause, and a huge one
// costs no more to lay out than this.
constexpr int kMaxErrorChars = 300;

// The texts take an int, so a larger count stops at the limit instead of wrapping to a negative
// one: 3,000,000,000 reads as 2,147,483,647.
int asInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QLabel *smallLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(kSmallText);
    label->setFont(font);
    return label;
}

// The server's cause, wrapping inside a long word too so that it never widens the panel.
QWidget *causeLabel(const QString &text, QWidget *parent)
{
    // Asking for one character more than the limit tells a text that just fits from one that is
    // too long. A cause of 300 characters stays whole; one of 5,000 comes back as 301, is cut to
    // 300 and gets an ellipsis.
    QString kept = kit::withoutBidiControlsCapped(text, kMaxErrorChars + 1);
    if (kept.size() > kMaxErrorChars)
        kept = kept.left(kMaxErrorChars) + QChar(0x2026);
    auto *label = new WrapAnywhereLabel(kept, parent);
    QFont font = label->font();
    font.setPixelSize(kSmallText);
    label->setFont(font);
    return label;
}

QLabel *iconLabel(const QString &name, QColor ThemeRoles::*role, QWidget *parent)
{
    auto *label = new QLabel(parent);
    setThemedIcon(label, name, 16, role);
    label->setFixedSize(16, 16);
    return label;
}

} // namespace

HistoryImportRow::HistoryImportRow(QString accountId, std::shared_ptr<AccountRepository> repository,
                                   QWidget *parent)
    : QWidget(parent), accountId_(std::move(accountId)), repository_(std::move(repository))
{
    // The account's id is part of this name and of the names of the parts inside, so the rows of
    // several accounts in one panel can be told apart.
    setObjectName(QStringLiteral("settingsHistoryImport-") + accountId_);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(16, 0, 16, 0);
    row_->setSpacing(0);
    // Comes last because load() starts by emptying row_, which must exist by then.
    reload();
}

// A megabyte is 1024 * 1024 bytes here, and the limit is ten of them. 1572864 gives "1.5" and
// 10485760 gives "10". The choice is made on the bytes before rounding, so one byte under the
// limit gives "10.0".
QString HistoryImportRow::megabytes(qint64 bytes)
{
    const double mb = double(bytes) / 1048576.0;
    return bytes < 10485760 ? QString::number(mb, 'f', 1) : QString::number(mb, 'f', 0);
}

// The budget part is left empty when there is no daily budget of at least one byte. With 52428800
// bytes used of 524288000, it is made from "50" and "500". A paused import names its budget and
// count but not the folders left.
QString HistoryImportRow::progressText(const HistoryImport &import, const AppL10n &texts)
{
    const QString budget = import.dailyBudgetBytes >= 1
                               ? texts.historyImportBudgetToday(megabytes(import.usedBytesToday),
                                                                megabytes(import.dailyBudgetBytes))
                               : QString();
    if (import.isPausedForBudget())
        return texts.historyImportPaused(budget, asInt(import.importedCount));
    return texts.historyImportProgress(asInt(import.importedCount), asInt(import.foldersRemaining), budget);
}

void HistoryImportRow::reload()
{
    kit::startDetached(load(), lcHistoryImport());
}

QCoro::Task<> HistoryImportRow::load()
{
    // Each load takes the next number. If a second reload() comes while load 1 waits, generation_
    // becomes 2, and the answer to load 1 no longer matches and is dropped, whichever arrives
    // first.
    const int generation = ++generation_;
    loading_ = true;
    // The old view goes before the wait, so that its button cannot act on a state that is being
    // read again.
    clear();
    QPointer<HistoryImportRow> self(this);
    // A share of its own keeps the repository alive through the wait even if the row, and
    // repository_ with it, is destroyed.
    auto repository = repository_;
    std::optional<HistoryImport> import;
    try {
        import = co_await repository->historyImportProgress(accountId_);
    } catch (...) {
        import.reset(); // a failed load offers to start, as when there is none
    }
    // `self` is tested first because generation_ is a member and cannot be read once the row is
    // gone. An overtaken load leaves loading_ true, for the newer one to clear.
    if (!self || generation != generation_)
        co_return;
    loading_ = false;
    showState(import);
    Q_EMIT loaded();
}

QCoro::Task<> HistoryImportRow::start()
{
    QPointer<HistoryImportRow> self(this);
    const SnackBarSink notices = SnackBarSink::of(this);
    const AppL10n texts = viewTexts(this);
    auto repository = repository_;
    bool failed = false;
    try {
        co_await repository->startHistoryImport(accountId_);
    } catch (...) {
        // Only noted here: both outcomes must first pass the check below that the row still
        // exists.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        notices.show(texts.historyImportStartFailed());
    // Runs after a failure too, so the row shows the state as the repository reports it, not as
    // the click intended it.
    reload();
}

// Unlike start(), a failure brings no notice; the user sees it only through the state that the
// reload shows.
QCoro::Task<> HistoryImportRow::cancel()
{
    QPointer<HistoryImportRow> self(this);
    auto repository = repository_;
    try {
        co_await repository->cancelHistoryImport(accountId_);
    } catch (...) {
        // Whatever happened, the reload shows what the server now knows.
    }
    if (self)
        reload();
}

void HistoryImportRow::clear()
{
    // The layout item and its widget are freed apart: deleting the item leaves the widget alive,
    // and a stretch or spacing has no widget at all. deleteLater() is needed because the widget
    // may be the button whose click is still being handled further up the stack.
    while (QLayoutItem *item = row_->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Each view sets its own bottom margin, 4 or 8; this undoes the last one, so an empty row
    // takes no height from it.
    row_->setContentsMargins(16, 0, 16, 0);
}

// The order matters for the last case: any status that no earlier test accepts ends in the failure
// view, which offers a restart.
void HistoryImportRow::showState(const std::optional<HistoryImport> &import)
{
    clear();
    const AppL10n texts = viewTexts(this);
    if (!import)
        showStartButton(texts.historyImportFetchAll());
    else if (import->status == QLatin1String("CANCELLED"))
        showStartButton(texts.historyImportCancelledRetry());
    else if (import->isActive())
        showActive(*import);
    else if (import->status == QLatin1String("DONE"))
        showDone(*import);
    else
        showFailed(*import);
}

// Serves both a mailbox with no import and a cancelled one. Only the label differs, and both
// clicks run start().
void HistoryImportRow::showStartButton(const QString &label)
{
    row_->setContentsMargins(16, 0, 16, 4);
    auto *button = new QPushButton(label, this);
    button->setObjectName(QStringLiteral("historyImportStart-") + accountId_);
    button->setProperty("variant", QStringLiteral("text"));
    button->setProperty("density", QStringLiteral("compact"));
    setThemedIcon(button, QStringLiteral("history"), 16, &ThemeRoles::primary);
    QFont font = button->font();
    font.setPixelSize(kSmallText);
    button->setFont(font);
    connect(button, &QPushButton::clicked, this, [this] { kit::startDetached(start(), lcHistoryImport()); });
    row_->addWidget(button);
    row_->addStretch(1);
}

void HistoryImportRow::showActive(const HistoryImport &import)
{
    const AppL10n texts = viewTexts(this);
    row_->setContentsMargins(16, 0, 16, 8);
    auto *line = new QWidget(this);
    line->setObjectName(QStringLiteral("historyImportProgress-") + accountId_);
    // 14 is the ring's width and 10 the gap after it, here and in the place() call below; a ring
    // of another size needs both sums changed.
    const ActionsUnderWhenNarrow::Lines lines = ActionsUnderWhenNarrow::linesOf(line, QMargins(), 10, 14 + 10);
    QHBoxLayout *layout = lines.beside;
    layout->addWidget(new ProgressRing(14, 2, line));
    layout->addWidget(smallLabel(progressText(import, texts), line), 1);
    auto *cancelButton = new QPushButton(texts.actionCancel(), line);
    cancelButton->setObjectName(QStringLiteral("historyImportCancel-") + accountId_);
    cancelButton->setProperty("variant", QStringLiteral("text"));
    cancelButton->setProperty("density", QStringLiteral("compact"));
    connect(cancelButton, &QPushButton::clicked, this,
            [this] { kit::startDetached(cancel(), lcHistoryImport()); });
    ActionsUnderWhenNarrow::place(line, lines, cancelButton, 14 + 10 + 120, false);
    row_->addWidget(line, 1);
}

// The one view without a button: a finished import offers nothing more to do.
void HistoryImportRow::showDone(const HistoryImport &import)
{
    const AppL10n texts = viewTexts(this);
    row_->setContentsMargins(16, 0, 16, 8);
    row_->addWidget(iconLabel(QStringLiteral("check_circle"), &ThemeRoles::tertiary, this));
    row_->addSpacing(8);
    row_->addWidget(smallLabel(texts.historyImportDone(asInt(import.importedCount),
                                                       megabytes(import.importedBytes)),
                               this),
                    1);
}

void HistoryImportRow::showFailed(const HistoryImport &import)
{
    const AppL10n texts = viewTexts(this);
    row_->setContentsMargins(16, 0, 16, 8);
    auto *line = new QWidget(this);
    const ActionsUnderWhenNarrow::Lines lines = ActionsUnderWhenNarrow::linesOf(line, QMargins(), 8, 16 + 8);
    lines.beside->addWidget(iconLabel(QStringLiteral("error_outline"), &ThemeRoles::error, line));
    // The limit is applied twice: to the server's text as it is read, then by causeLabel() to the
    // whole sentence, so the words around the cause count towards the 300 characters too.
    QWidget *cause = causeLabel(texts.historyImportFailed(import.lastError
                                                              ? import.lastError->lines(kMaxErrorChars + 1)
                                                              : texts.historyImportUnknownCause()),
                                line);
    cause->setObjectName(QStringLiteral("historyImportError-") + accountId_);
    lines.beside->addWidget(cause, 1);
    // Restarting is the same call as starting; the repository is not told that an earlier import
    // failed.
    auto *retry = new QPushButton(texts.actionRestart(), line);
    retry->setObjectName(QStringLiteral("historyImportRetry-") + accountId_);
    retry->setProperty("variant", QStringLiteral("text"));
    retry->setProperty("density", QStringLiteral("compact"));
    connect(retry, &QPushButton::clicked, this, [this] { kit::startDetached(start(), lcHistoryImport()); });
    ActionsUnderWhenNarrow::place(line, lines, retry, 16 + 8 + 120, false);
    row_->addWidget(line, 1);
}
