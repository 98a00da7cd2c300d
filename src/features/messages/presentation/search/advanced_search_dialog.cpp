/*
 * Composes a search query from a form and hands it back through a coroutine. Each edit, toggle or
 * date change runs refresh, which builds the query afresh from the widgets and the two held dates,
 * shows it in the preview and enables the submit button only when it is not empty. Submitting
 * emits the query, showAdvancedSearchDialog closes its route with it, and the awaiting caller
 * receives it; cancelling closes the route without a value, which becomes nullopt. Dates are
 * picked in a second dialog, opened through the replaceable pickDate.
 */
#include "features/messages/presentation/search/advanced_search_dialog.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/theme_roles.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/icons.h"
#include "kit/start_detached.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcAdvancedSearch, "AdvancedSearchDialog")

namespace {

constexpr int kWidth = 460;
constexpr int kLongPressMs = 500;

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont f = label->font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
}

QPushButton *actionButton(const QString &text, const QString &variant, const QString &key, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(key);
    b->setProperty("variant", variant);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Resolves to the chosen day, or to nullopt when the route closes without a valid date. OK returns
// the calendar's current selection, while activating a day (a double click or Enter) returns that
// day at once.
QCoro::Task<std::optional<QDate>> pickDateInDialog(QWidget *context, std::optional<QDate> initial)
{
    const AppL10n l10n = viewTexts(context);
    const QDate today = QDate::currentDate();
    // Captures by copy, because the builder is moved away into showAppDialog and must carry its
    // own texts and dates for whenever it is called.
    kit::AppDialogBuilder buildDialog = [=](kit::AppDialogRoute &route) {
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("advSearchDatePicker"));
        w->setAutoFillBackground(true);
        w->setBackgroundRole(QPalette::Base);
        auto *column = new QVBoxLayout(w);
        column->setContentsMargins(16, 16, 16, 12);
        auto *calendar = new QCalendarWidget(w);
        calendar->setObjectName(QStringLiteral("advSearchCalendar"));
        // The range moves with the current year: during 2025 it runs from 1 January 2005 to 1
        // January 2026, so only the first day of the next year can be chosen.
        calendar->setMinimumDate(QDate(today.year() - 20, 1, 1));
        calendar->setMaximumDate(QDate(today.year() + 1, 1, 1));
        calendar->setSelectedDate(initial.value_or(today));
        column->addWidget(calendar);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *cancel = actionButton(l10n.actionCancel(), QStringLiteral("text"),
                                    QStringLiteral("advSearchDateCancel"), w);
        auto *ok = actionButton(QStringLiteral("OK"), QStringLiteral("filled"),
                                QStringLiteral("advSearchDateOk"), w);
        row->addWidget(cancel);
        row->addWidget(ok);
        column->addLayout(row);
        // The route is also the context object of these connections, so they end with it and the
        // captured reference is not used after its destruction.
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(); });
        QObject::connect(ok, &QPushButton::clicked, &route,
                         [&route, calendar] { route.close(calendar->selectedDate()); });
        QObject::connect(calendar, &QCalendarWidget::activated, &route,
                         [&route](QDate date) { route.close(date); });
        return w;
    };
    const QVariant picked = co_await kit::showAppDialog(context, std::move(buildDialog));
    // An invalid QVariant stands for a dialog closed without a choice; the second test also turns
    // a value that holds no real date into nullopt.
    if (!picked.isValid() || !picked.toDate().isValid())
        co_return std::nullopt;
    co_return picked.toDate();
}

} // namespace

QCoro::Task<std::optional<QString>> showAdvancedSearchDialog(QWidget *context, QString initialText)
{
    const AppL10n l10n = viewTexts(context);
    kit::AppDialogBuilder buildDialog = [=](kit::AppDialogRoute &route) {
        auto *dialog = new AdvancedSearchDialog(initialText, l10n);
        QObject::connect(dialog, &AdvancedSearchDialog::cancelled, &route, [&route] { route.close(); });
        QObject::connect(dialog, &AdvancedSearchDialog::submitted, &route,
                         [&route](const QString &query) { route.close(query); });
        return dialog;
    };
    const QVariant result = co_await kit::showAppDialog(context, std::move(buildDialog));
    // Keeps a dismissed dialog apart from a query: the caller gets nullopt here, and an empty
    // string is not something the submit button can send.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}

AdvancedSearchDialog::AdvancedSearchDialog(const QString &initialText, const AppL10n &l10n, QWidget *parent)
    : QWidget(parent), pickDate(pickDateInDialog), l10n_(l10n)
{
    setObjectName(QStringLiteral("advancedSearchDialog"));
    // 460 + 48 fixes the dialog at 508 pixels, so a long hint or a long query cannot widen it; the
    // preview wraps instead.
    setFixedWidth(kWidth + 48);
    QVBoxLayout *outer = appDialogColumn(this);

    QLabel *title = appDialogTitle(l10n_.advancedSearchTitle(), this);
    title->setObjectName(QStringLiteral("advSearchTitle"));
    outer->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(6);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    column->addLayout(form);

    // Takes the member pointer by reference because the line edit is created in here. The edit
    // starts as a child of the dialog, and adding it to the form moves it under the scrolled
    // content.
    const auto addField = [&](QLineEdit *&target, const QString &key, const QString &label,
                              const QString &hint, const QString &text) {
        target = field(key, label, hint, text);
        auto *name = new QLabel(label, content);
        name->setTextFormat(Qt::PlainText);
        name->setBuddy(target);
        form->addRow(name, target);
    };
    // The initial text goes whole into the keywords field; it is not taken apart into the other
    // criteria.
    addField(text_, QStringLiteral("advSearchText"), l10n_.advancedSearchKeywords(),
             l10n_.advancedSearchKeywordsHint(), initialText);
    addField(from_, QStringLiteral("advSearchFrom"), l10n_.columnFrom(), l10n_.advancedSearchFromHint(), {});
    addField(to_, QStringLiteral("advSearchTo"), l10n_.columnTo(), l10n_.advancedSearchToHint(), {});
    addField(cc_, QStringLiteral("advSearchCc"), l10n_.advancedSearchCc(), l10n_.advancedSearchCcHint(), {});
    addField(subject_, QStringLiteral("advSearchSubject"), l10n_.fieldSubject(),
             l10n_.advancedSearchSubjectHint(), {});
    addField(body_, QStringLiteral("advSearchBody"), l10n_.advancedSearchBody(),
             l10n_.advancedSearchBodyHint(), {});
    addField(filename_, QStringLiteral("advSearchFilename"), l10n_.advancedSearchAttachment(),
             l10n_.advancedSearchAttachmentHint(), {});

    column->addSpacing(4);
    column->addWidget(caption(l10n_.advancedSearchReceivedBetween(), content));
    auto *dates = new QHBoxLayout;
    dates->setSpacing(8);
    afterButton_ = dateButton(QStringLiteral("advSearchAfter"));
    beforeButton_ = dateButton(QStringLiteral("advSearchBefore"));
    dates->addWidget(afterButton_, 1);
    dates->addWidget(beforeButton_, 1);
    column->addLayout(dates);
    // The flag says which date a button stands for: true is the start of the period (after_),
    // false its end (before_). The same flag is passed on to choose.
    watchLongPress(afterButton_, true);
    watchLongPress(beforeButton_, false);

    unread_ = checkBox(QStringLiteral("advSearchUnread"), l10n_.advancedSearchUnreadOnly());
    flagged_ = checkBox(QStringLiteral("advSearchFlagged"), l10n_.advancedSearchFlaggedOnly());
    attachment_ = checkBox(QStringLiteral("advSearchAttachment"), l10n_.advancedSearchWithAttachment());
    for (QCheckBox *box : {unread_, flagged_, attachment_})
        column->addWidget(box);

    auto *line = new QFrame(content);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Midlight);
    column->addWidget(line);
    column->addWidget(caption(l10n_.advancedSearchComposedQuery(), content));
    preview_ = new QLabel(content);
    preview_->setObjectName(QStringLiteral("advSearchPreview"));
    preview_->setTextFormat(Qt::PlainText);
    preview_->setWordWrap(true);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    preview_->setContentsMargins(10, 8, 10, 8);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    preview_->setFont(mono);
    preview_->setAutoFillBackground(true);
    // Window is the role the label fills its background with, so the colour is changed on a copy
    // of its palette and only this label takes it.
    QPalette previewPalette = preview_->palette();
    previewPalette.setColor(QPalette::Window, ThemeRoles::of(palette()).surfaceContainerHighest);
    preview_->setPalette(previewPalette);
    column->addWidget(preview_);
    column->addStretch(1);
    // The content must be complete by now, because its size hint is read next for the minimum
    // height: a form 480 pixels tall gives 480, one of 700 is held to 560 and scrolls.
    scroll->setWidget(content);
    // The whole form shows where the window is tall enough; below that it scrolls.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), 560));
    outer->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto *cancel = actionButton(l10n_.actionCancel(), QStringLiteral("text"),
                                QStringLiteral("advSearchCancel"), this);
    submit_ = actionButton(l10n_.searchAction(), QStringLiteral("filled"), QStringLiteral("advSearchSubmit"),
                           this);
    actions->addWidget(cancel);
    actions->addWidget(submit_);
    outer->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &AdvancedSearchDialog::cancelled);
    connect(submit_, &QPushButton::clicked, this, [this] {
        // Composed again at the click instead of read from the preview, which shows a message in
        // place of an empty query. The test keeps an empty query from being emitted whatever the
        // button's state.
        const QString query = composedQuery();
        if (!query.isEmpty())
            Q_EMIT submitted(query);
    });
    // Until this first call the date buttons have no text and the preview is blank. It also
    // enables the submit button straight away when the initial text alone gives a query.
    refresh();
    text_->setFocus();
}

QLineEdit *AdvancedSearchDialog::field(const QString &key, const QString &label, const QString &hint,
                                       const QString &text)
{
    // The text is set by the constructor, before textChanged is connected, so filling in the
    // initial text does not call refresh while the form is half built.
    auto *edit = new QLineEdit(text, this);
    edit->setObjectName(key);
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(label);
    edit->setClearButtonEnabled(false);
    connect(edit, &QLineEdit::textChanged, this, &AdvancedSearchDialog::refresh);
    // Enter goes through click(), which does nothing on a disabled button, so the keyboard follows
    // the same rule as the mouse. submit_ is still null when the fields are created and is read
    // only when the key is pressed.
    connect(edit, &QLineEdit::returnPressed, this, [this] { submit_->click(); });
    return edit;
}

QPushButton *AdvancedSearchDialog::dateButton(const QString &key)
{
    auto *button = new QPushButton(this);
    button->setObjectName(key);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(38);
    button->setIcon(
        kit::Icons::icon(QStringLiteral("calendar_today"), palette().color(QPalette::ButtonText), 16));
    button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 10px;"));
    QFont f = button->font();
    f.setPixelSize(12);
    button->setFont(f);
    return button;
}

QCheckBox *AdvancedSearchDialog::checkBox(const QString &key, const QString &label)
{
    auto *box = new QCheckBox(label, this);
    box->setObjectName(key);
    connect(box, &QCheckBox::toggled, this, &AdvancedSearchDialog::refresh);
    return box;
}

// A press held for a while clears the date of a button that holds one; the release then
// does not open the picker.
void AdvancedSearchDialog::watchLongPress(QPushButton *button, bool after)
{
    // The timer starts on the press and is stopped by the release, so it fires only for a press of
    // at least 500 ms. A press of 300 ms stops it and goes on to clicked; one of 700 ms clears the
    // date at 500 ms and sets longPressed_, and the click that follows the release is then
    // swallowed.
    auto *timer = new QTimer(button);
    timer->setSingleShot(true);
    timer->setInterval(kLongPressMs);
    connect(button, &QPushButton::pressed, timer, qOverload<>(&QTimer::start));
    connect(button, &QPushButton::released, timer, &QTimer::stop);
    connect(timer, &QTimer::timeout, this, [this, after] {
        // With no date held there is nothing to clear, and longPressed_ stays unset, so even a
        // long press opens the picker on release.
        if (!(after ? after_ : before_))
            return;
        longPressed_ = true;
        if (after)
            setReceivedAfter(std::nullopt);
        else
            setReceivedBefore(std::nullopt);
    });
    connect(button, &QPushButton::clicked, this, [this, after] {
        // The flag is used up by the click it blocks, so the next one opens the picker again.
        if (longPressed_) {
            longPressed_ = false;
            return;
        }
        kit::startDetached(choose(after), lcAdvancedSearch());
    });
}

QCoro::Task<> AdvancedSearchDialog::choose(bool after)
{
    // The dialog can be destroyed while the picker is open. The QPointer is then null, and it is
    // tested after the await before any member is touched.
    QPointer<AdvancedSearchDialog> self(this);
    const std::optional<QDate> held = after ? after_ : before_;
    const std::optional<QDate> picked = co_await pickDate(this, held);
    // A missing date means that the picker was dismissed, not that the date should go, so the one
    // already held stays.
    if (!self || !picked)
        co_return;
    if (after)
        setReceivedAfter(picked);
    else
        setReceivedBefore(picked);
}

// Passing nullopt removes the bound, and refresh puts the button back to its text for no date.
void AdvancedSearchDialog::setReceivedAfter(std::optional<QDate> date)
{
    after_ = std::move(date);
    refresh();
}

void AdvancedSearchDialog::setReceivedBefore(std::optional<QDate> date)
{
    before_ = std::move(date);
    refresh();
}

QString AdvancedSearchDialog::dateLabel(const QDate &date)
{
    // 5 March 2024 gives 05/03/2024. The order is fixed and does not follow the locale; the year
    // is written without padding.
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

// Reads the widgets as they stand at the call, with the texts exactly as typed. The two dates come
// from members, since their buttons carry only a label.
AdvancedSearchCriteria AdvancedSearchDialog::criteria() const
{
    AdvancedSearchCriteria c;
    c.text = text_->text();
    c.from = from_->text();
    c.to = to_->text();
    c.cc = cc_->text();
    c.subject = subject_->text();
    c.body = body_->text();
    c.filename = filename_->text();
    c.receivedAfter = after_;
    c.receivedBefore = before_;
    c.unread = unread_->isChecked();
    c.flagged = flagged_->isChecked();
    c.hasAttachment = attachment_->isChecked();
    return c;
}

void AdvancedSearchDialog::refresh()
{
    // Covers a change that arrives before the form is complete. These two are created after the
    // fields, the date buttons and the check boxes, so once both are set everything used below
    // exists.
    if (!preview_ || !submit_)
        return;
    afterButton_->setText(after_ ? dateLabel(*after_) : l10n_.advancedSearchSince());
    beforeButton_->setText(before_ ? dateLabel(*before_) : l10n_.advancedSearchUntil());
    // One composed string serves both the preview and the button, so what is shown is what a click
    // would submit as long as nothing changes in between.
    const QString query = composedQuery();
    preview_->setText(query.isEmpty() ? l10n_.advancedSearchNoCriteria() : query);
    submit_->setEnabled(!query.isEmpty());
}
