/*
 * Sends a mail file picked by the user to one of their accounts and shows how it went.
 * loadAccounts() fetches the accounts and settles on a target; pickAndImport() asks for a file,
 * imports it into that target and keeps the outcome as an error, a success text or a report. Both
 * change members first and then call render(), which works out from them what is visible and
 * enabled. One busy flag covers both kinds of import, and settled() is emitted when the account
 * load or an import has ended with the section still there.
 */
#include "features/settings/presentation/mail_import_section.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/realtime/mail_refresh_bus.h"
#include "core/widgets/wrap_anywhere_label.h"
#include "core/widgets/wrap_layout.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/account/application/account_selection_store.h"
#include "features/account/data/account_repository.h"
#include "kit/dialogs/file_picker.h"
#include "kit/icons.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

Q_LOGGING_CATEGORY(lcMailImport, "MailImportSection")

constexpr int kListedErrors = 10;

// Counts beyond the range of int stop at its limit instead of wrapping: 5,000,000,000 reads as
// 2,147,483,647.
int importAsInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The section's text: 12 px, and in the placeholder's colour when `dimmed`.
template<typename Label>
Label *importText(Label *label, bool dimmed)
{
    // Works on the label it is given and returns it with its own type, so outsideLabel() can hand
    // on a WrapAnywhereLabel without a cast.
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    if (dimmed)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// For the section's own sentences, which may break between words; text that comes from elsewhere
// goes through outsideLabel().
QLabel *importLabel(const QString &text, QWidget *parent, bool dimmed = false)
{
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return importText(label, dimmed);
}

// Outside text (an address, a path, the server's word on a file): it wraps anywhere inside
// the panel, however long its words.
WrapAnywhereLabel *outsideLabel(const QString &text, QWidget *parent, bool dimmed = false)
{
    return importText(new WrapAnywhereLabel(text, parent), dimmed);
}

QPushButton *tonalButton(const QString &text, const QString &icon, const QString &key, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(key);
    button->setProperty("variant", QStringLiteral("tonal"));
    setThemedIcon(button, icon, 18, &ThemeRoles::onSecondaryContainer);
    return button;
}

} // namespace

// The widgets are made once here and later shown, hidden or filled by render(). Only the lines of
// the report are built anew each time, by renderReport().
MailImportSection::MailImportSection(QWidget *parent, Services services)
    : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("mailImportSection"));
    const AppL10n t = viewTexts(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(12);
    column->addWidget(importLabel(t.mailImportIntro(), this, true));

    // The target line takes its room before the accounts answer: the buttons below it must not
    // move under a pointer about to click them when the answer arrives.
    auto *targetRow = new QWidget(this);
    auto *targetColumn = new QVBoxLayout(targetRow);
    targetColumn->setContentsMargins(0, 0, 0, 0);
    targetColumn->setSpacing(0);
    targetLabel_ = outsideLabel(QString(), targetRow);
    targetLabel_->setObjectName(QStringLiteral("mailImportTargetLabel"));
    targetColumn->addWidget(targetLabel_);

    targetChoice_ = new QWidget(targetRow);
    auto *choiceRow = new QHBoxLayout(targetChoice_);
    choiceRow->setContentsMargins(0, 0, 0, 0);
    choiceRow->setSpacing(8);
    // The prefix is the one put before an address in running text; here the row's spacing
    // separates the two, so its outer blanks are cut.
    choiceRow->addWidget(importLabel(t.mailImportTargetPrefix().trimmed(), targetChoice_));
    targetCombo_ = new QComboBox(targetChoice_);
    targetCombo_->setObjectName(QStringLiteral("mailImportTargetAccount"));
    targetCombo_->setAccessibleName(t.mailImportTargetPrefix().trimmed());
    // A long address shortens in the box rather than widening the panel.
    targetCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    targetCombo_->setMinimumContentsLength(12);
    choiceRow->addWidget(targetCombo_, 1);
    targetColumn->addWidget(targetChoice_);
    // Measured once the label and the box are inside, since before that the hint would be that of
    // an empty widget. The row keeps this height with no account, one or several.
    targetRow->setMinimumHeight(targetChoice_->sizeHint().height());
    column->addWidget(targetRow);
    // activated comes only from the user's choice, not from the setCurrentIndex() call in render()
    // or from filling the box. The index is also the position in accounts_, because loadAccounts()
    // adds the items in that order.
    connect(targetCombo_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < accounts_.size())
            target_ = accounts_.at(index).id;
    });

    // The two buttons wrap onto a second line in a narrow panel.
    auto *buttonsRow = new QWidget(this);
    auto *buttons = new WrapLayout(buttonsRow, 12);
    emlButton_ = tonalButton(t.mailImportEml(), QStringLiteral("mail_outline"),
                             QStringLiteral("mailImportEmlButton"), this);
    pstButton_ = tonalButton(t.mailImportPst(), QStringLiteral("archive"),
                             QStringLiteral("mailImportPstButton"), this);
    buttons->addWidget(emlButton_);
    buttons->addWidget(pstButton_);
    column->addWidget(buttonsRow);
    // The flag tells pickAndImport() which kind to ask for: false for a single message (eml), true
    // for an archive (pst).
    connect(emlButton_, &QPushButton::clicked, this,
            [this] { kit::startDetached(pickAndImport(false), lcMailImport()); });
    connect(pstButton_, &QPushButton::clicked, this,
            [this] { kit::startDetached(pickAndImport(true), lcMailImport()); });

    progress_ = new QWidget(this);
    auto *progressRow = new QHBoxLayout(progress_);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(10);
    auto *ring = new ProgressRing(16, 2, progress_);
    progressRow->addWidget(ring);
    progressRow->addWidget(importLabel(t.mailImportBusy(), progress_), 1);
    column->addWidget(progress_);

    errorLabel_ = importLabel(QString(), this);
    errorLabel_->setObjectName(QStringLiteral("mailImportError"));
    setThemedTextColor(errorLabel_, &ThemeRoles::error);
    column->addWidget(errorLabel_);

    successLabel_ = importLabel(QString(), this);
    successLabel_->setObjectName(QStringLiteral("mailImportSuccess"));
    column->addWidget(successLabel_);

    report_view_ = new QWidget(this);
    report_view_->setObjectName(QStringLiteral("mailImportReport"));
    reportLayout_ = new QVBoxLayout(report_view_);
    reportLayout_->setContentsMargins(0, 0, 0, 0);
    reportLayout_->setSpacing(6);
    column->addWidget(report_view_);
    column->addStretch(1);

    // Hides what has nothing to show yet: the progress line, the error, the success text and the
    // report. The account load starts only after this, when every widget that it will update
    // exists.
    render();
    kit::startDetached(loadAccounts(), lcMailImport());
}

QCoro::Task<> MailImportSection::loadAccounts()
{
    QPointer<MailImportSection> self(this);
    if (!services_.repository)
        services_.repository = kit::di<AccountRepository>();
    // The store may be missing, unlike the repository. Without it no account counts as selected,
    // and the default one is taken below.
    if (!services_.selection)
        services_.selection = kit::diOrNull<AccountSelectionStore>();
    auto repository = services_.repository;
    QList<MailAccount> accounts;
    try {
        accounts = co_await repository->loadAccounts();
    } catch (...) {
        accounts.clear(); // no target: the imports go to the server's default account
    }
    if (!self)
        co_return;
    accounts_ = accounts;
    // The target is the account selected in the app, else the default one, else the first. With A,
    // B (default) and C, a selected C gives C; a selected id that is not in the list gives B; and
    // if B were not the default either, A. An empty list leaves no target.
    target_.reset();
    const std::optional<QString> chosen = services_.selection ? services_.selection->selectedAccountId()
                                                              : std::nullopt;
    for (const MailAccount &a : accounts_)
        if (chosen && a.id == *chosen)
            target_ = a.id;
    // The test of target_ inside the loop makes the first default win and keeps a selected account
    // from being replaced.
    for (const MailAccount &a : accounts_)
        if (!target_ && a.isDefault)
            target_ = a.id;
    if (!target_ && !accounts_.isEmpty())
        target_ = accounts_.constFirst().id;
    // Emptied first so that the box never holds items of an earlier list; its order must stay that
    // of accounts_, which the choice handler indexes.
    targetCombo_->clear();
    for (const MailAccount &a : accounts_)
        targetCombo_->addItem(a.emailAddress.oneLine(), a.id);
    // Set after a failed load as well: it says that the answer is in, not that there are accounts.
    accountsLoaded_ = true;
    render();
    Q_EMIT settled();
}

QCoro::Task<> MailImportSection::pickAndImport(bool archive)
{
    QPointer<MailImportSection> self(this);
    if (busy_)
        co_return; // one import at a time
    if (!services_.picker)
        services_.picker = kit::FilePicker::current();
    if (!services_.repository)
        services_.repository = kit::di<AccountRepository>();
    // Held locally so that the picker and the repository outlive the waits even if the section is
    // closed meanwhile.
    auto picker = services_.picker;
    auto repository = services_.repository;
    const AppL10n t = viewTexts(this);
    const std::optional<kit::PickedFile> file = co_await picker->pickFile(this,
                                                                          {archive ? QStringLiteral("pst")
                                                                                   : QStringLiteral("eml")});
    if (!self || !file)
        co_return;
    // The last outcome is cleared only now that a file is chosen, so closing the picker without
    // one leaves the earlier report on screen.
    busy_ = true;
    error_.reset();
    success_.reset();
    report_.reset();
    render();
    // A copy, because target_ can change while the import runs, for instance when the account load
    // answers late; it also stays valid if the section goes away.
    const std::optional<QString> target = target_;
    try {
        if (archive) {
            const QJsonObject data = co_await repository->importPst(target, file->path);
            const MailImportReport report = MailImportReport::fromJson(data);
            // The section may be closed while the file is sent. Only its own members need this
            // check: the notice to the mail lists below goes out either way, since the mail has
            // arrived.
            if (self)
                report_ = report;
        } else {
            // A single message brings no report, so success is a fixed sentence.
            co_await repository->importEml(target, file->path, file->name);
            if (self)
                success_ = t.mailImportEmlDone();
        }
        // The lists holding what came in read again, in the mail window shown or kept.
        if (auto bus = kit::diOrNull<MailRefreshBus>())
            bus->notifyMailboxesChanged();
    } catch (...) {
        // The server's own words are not shown: the fixed advice is what the user can act on.
        if (self)
            error_ = t.mailImportFailed();
    }
    if (!self)
        co_return;
    // Must come before render(), which enables the buttons and the box from this flag.
    busy_ = false;
    render();
    Q_EMIT settled();
}

// Can be called at any time and in any state, as it reads only members. With no account neither
// form of the target shows; with one, its address as text; from two on, the box.
void MailImportSection::render()
{
    const AppL10n t = viewTexts(this);
    const bool one = accounts_.size() == 1;
    targetLabel_->setVisible(one);
    if (one)
        targetLabel_->setText(t.mailImportTarget(accounts_.constFirst().emailAddress.oneLine()));
    targetChoice_->setVisible(accounts_.size() >= 2);
    // Brings the box in line with target_, which loadAccounts() sets without the user's hand. With
    // no target the box is left as it is.
    for (int i = 0; i < accounts_.size(); ++i)
        if (target_ && accounts_.at(i).id == *target_)
            targetCombo_->setCurrentIndex(i);
    // Locked during an import, so that the account shown stays the one that the file is going to.
    targetCombo_->setEnabled(!busy_);
    emlButton_->setEnabled(!busy_);
    pstButton_->setEnabled(!busy_);
    progress_->setVisible(busy_);
    errorLabel_->setVisible(error_.has_value());
    errorLabel_->setText(kit::withoutBidiControls(error_.value_or(QString())));
    successLabel_->setVisible(success_.has_value());
    successLabel_->setText(kit::withoutBidiControls(success_.value_or(QString())));
    renderReport();
}

// Runs at every render(), so the old lines are removed first, or they would pile up. Deleting the
// layout item does not delete its widget, hence the two steps.
void MailImportSection::renderReport()
{
    while (QLayoutItem *item = reportLayout_->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Without a report the empty view is hidden and the rest skipped, because report_ is
    // dereferenced below.
    report_view_->setVisible(report_.has_value());
    if (!report_)
        return;
    const AppL10n t = viewTexts(this);
    const MailImportReport &r = *report_;
    auto *done = new WrapAnywhereLabel(t.mailImportDone(r.basePath.oneLine()), report_view_);
    QFont titleFont = done->font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::DemiBold);
    done->setFont(titleFont);
    reportLayout_->addWidget(done);
    reportLayout_->addWidget(
        importLabel(t.mailImportReport(importAsInt(r.messagesCreated), importAsInt(r.messagesOverwritten),
                                       importAsInt(r.messagesSkipped), importAsInt(r.messagesFailed)),
                    report_view_));
    // Four counts alone could pass for a success, so a sentence is added when nothing came in.
    if (r.broughtNothing()) {
        auto *empty = importLabel(t.mailImportEmpty(), report_view_, true);
        empty->setObjectName(QStringLiteral("mailImportEmpty"));
        reportLayout_->addWidget(empty);
    }
    if (r.errors.isEmpty())
        return;
    auto *heading = importLabel(t.mailImportErrorsTitle(), report_view_);
    heading->setObjectName(QStringLiteral("mailImportErrorsTitle"));
    QFont headingFont = heading->font();
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    reportLayout_->addWidget(heading);
    // A large archive can fail on very many entries; only the first ten get a line, which bounds
    // the number of widgets made.
    for (int i = 0; i < r.errors.size() && i < kListedErrors; ++i) {
        auto *line = outsideLabel(t.mailImportErrorEntry(r.errors.at(i).path.oneLine(),
                                                         r.errors.at(i).message.oneLine()),
                                  report_view_, true);
        line->setObjectName(QStringLiteral("mailImportErrorLine"));
        reportLayout_->addWidget(line);
    }
    // With 25 errors, ten are listed and this line counts the other 15; with exactly ten, it is
    // left out.
    if (r.errors.size() > kListedErrors) {
        auto *more = importLabel(t.mailImportMoreErrors(int(r.errors.size()) - kListedErrors), report_view_,
                                 true);
        more->setObjectName(QStringLiteral("mailImportMoreErrors"));
        reportLayout_->addWidget(more);
    }
}
