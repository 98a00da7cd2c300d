/*
 * Shows the mail rules and lets the user add, edit, switch and delete them. RulesCubit holds the
 * state: RulesBody redraws on each change of it, and row clicks go back to the cubit as detached
 * tasks. Adding and editing both pass through rules_view::openEditor, which shows a RuleDialog,
 * turns its form into a MailRuleBody and has the cubit save it. RulesSection (in the settings) and
 * RulesScreen (a page) wrap the same body; each starts the load after the body has subscribed and
 * closes the cubit when destroyed.
 */
#include "features/account/presentation/rules_screen.h"
#include "kit/safe_html/outside_text_field.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/error/app_error.h"
#include "core/error/app_error_text.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/row_list_view.h"
#include "core/widgets/snack_bar_sink.h"
#include "core/widgets/state_page.h"
#include "core/widgets/switch_box.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/account/presentation/rule_summary.h"
#include "kit/dialogs/edit_until_saved.h"
#include "kit/icons.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcRulesScreen, "RulesScreen")

const QString kRulesMoveToFolder = QStringLiteral("MOVE_TO_FOLDER");
const QString kRulesApplyCategory = QStringLiteral("APPLY_CATEGORY");
// The least width; build() lets the dialog grow by 80 more, so it stays between 460 and 540.
constexpr int kRuleDialogWidth = 460;

QLabel *rulesPlainLabel(const QString &text, QWidget *parent, int pixelSize = 13,
                        QFont::Weight weight = QFont::Normal)
{
    return sizedPlainLabel(text, parent, pixelSize, weight, PlainLabelWrap::none);
}

// Gives `widget`'s text the theme's `role`, now and after every theme change.
void rulesTextColor(QWidget *widget, QColor ThemeRoles::*role)
{
    // Starts from the widget's current palette, so its other colours survive. Both roles are set
    // because labels draw with WindowText and input fields with Text.
    followTheme(widget, [widget, role](const ThemeRoles &roles) {
        QPalette p = widget->palette();
        p.setColor(QPalette::WindowText, roles.*role);
        p.setColor(QPalette::Text, roles.*role);
        widget->setPalette(p);
    });
}

// What a field sends: the stored value, as it came, while it shows untouched; else what was
// typed, trimmed.
std::optional<QString> rulesTrimmed(const QLineEdit *field)
{
    // A stored value comes back with its outer spaces, so saving an untouched field does not alter
    // it. A stored value of spaces only falls through and ends as no value.
    if (std::optional<QString> kept = kit::unchangedStoredText(field); kept && !kept->trimmed().isEmpty())
        return kept;
    const QString text = field->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A scroll area as tall as what it holds, so the dialog grows to its content and scrolls only
// when the window is too short for it.
class RuleDialogScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        QSize hint = QScrollArea::sizeHint();
        // The frame counts twice, above and below the content. This is a hint and not a minimum,
        // so the layout may still make the area shorter and let it scroll.
        if (widget())
            hint.setHeight(widget()->sizeHint().height() + 2 * frameWidth());
        return hint;
    }
};

QString rulesErrorText(const AppError &error, const AppL10n &t)
{
    switch (error.kind()) {
    case AppErrorKind::network:
        return t.rulesErrorNetwork();
    case AppErrorKind::unauthorized:
        return t.rulesErrorSession();
    default:
        return t.rulesErrorLoad();
    }
}

} // namespace

// ---- the editor

RuleDialog::RuleDialog(std::optional<MailRule> existing, QList<Folder> folders,
                       std::optional<QString> seedConditionValue, QWidget *parent)
    : QWidget(parent), existing_(std::move(existing)), folders_(std::move(folders)),
      seed_(std::move(seedConditionValue))
{
    setObjectName(QStringLiteral("ruleDialog"));
    build();
}

// Decides which folder the picker starts on. A value that matches a listed folder is taken
// whatever the action is. An unmatched one is kept only for a move, so a move to an unlisted
// folder is not lost, while a category name is not mistaken for a folder id.
std::optional<QString> RuleDialog::initialFolderId(const std::optional<MailRule> &existing,
                                                   const QList<Folder> &folders)
{
    if (!existing || !existing->actionValue)
        return std::nullopt;
    for (const Folder &folder : folders)
        if (folder.id == *existing->actionValue)
            return folder.id;
    if (existing->actionType == kRulesMoveToFolder)
        return existing->actionValue;
    return std::nullopt;
}

// Fills a combo box whose labels are localized but whose item data is the raw type value;
// pickedValue reads only the data. `conditions` chooses which label function names the entries.
QComboBox *RuleDialog::typePicker(const QString &key, const QStringList &known,
                                  const std::optional<QString> &current, bool withNone, bool conditions)
{
    // The dialog is built under its opener and detached later, so at this point the parent gives
    // the texts.
    const AppL10n t = viewTexts(parentWidget() ? parentWidget() : this);
    auto *box = new QComboBox(this);
    box->setObjectName(key);
    // The entry for no choice has an invalid variant as its data, which pickedValue turns into no
    // value.
    if (withNone)
        box->addItem(t.commonNoneFem(), QVariant());
    for (const QString &value : known)
        box->addItem(conditions ? rule_summary::conditionLabel(value, t) : rule_summary::actionLabel(value, t),
                     value);
    // A stored value outside the lists stays as it is, shown by its raw text.
    if (current && !known.contains(*current))
        box->addItem(kit::OutsideText(*current).oneLine(), *current);
    // findData succeeds for any current value, since an unknown one was added just above. Without
    // a current value the box starts on the none entry at 0, or on nothing (-1) if it has no such
    // entry.
    const int at = current ? box->findData(*current) : (withNone ? 0 : -1);
    box->setCurrentIndex(at);
    return box;
}

// Stored text goes in through showStoredText, the counterpart of unchangedStoredText in
// rulesTrimmed, which needs it to recognise an untouched field. An empty value leaves a plain
// empty field.
QLineEdit *RuleDialog::textField(const QString &key, const kit::OutsideText &stored)
{
    auto *field = new QLineEdit(this);
    field->setObjectName(key);
    if (!stored.isEmpty())
        kit::showStoredText(field, stored);
    return field;
}

// No selection, the none entry and empty data all come back as no value, so callers have one case
// to test.
std::optional<QString> RuleDialog::pickedValue(const QComboBox *box)
{
    const QVariant data = box->currentData();
    if (box->currentIndex() < 0 || !data.isValid() || data.toString().isEmpty())
        return std::nullopt;
    return data.toString();
}

// Builds the form in a fixed order: the controls first, then their captioned rows, then the
// signals, and last refreshVisibility, which needs the controls and the rows they are mapped to.
void RuleDialog::build()
{
    const AppL10n t = viewTexts(parentWidget() ? parentWidget() : this);
    const std::optional<MailRule> &e = existing_;
    setMinimumWidth(kRuleDialogWidth);
    setMaximumWidth(kRuleDialogWidth + 80);
    QVBoxLayout *outer = appDialogColumn(this, 12);
    auto *title = appDialogTitle(e ? t.rulesEditTitle() : t.rulesNew(), this);
    title->setObjectName(QStringLiteral("ruleDialogTitle"));
    outer->addWidget(title);

    auto *scroll = new RuleDialogScroll(this);
    // The dialog host gives the focus to the first control that takes it: that must be the
    // name field, not the scroll area around the fields.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("ruleDialogContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    name_ = textField(QStringLiteral("ruleNameField"), e ? e->name : kit::OutsideText());
    conditionType_ = typePicker(QStringLiteral("ruleConditionType"), MailRule::conditionTypes(),
                                e ? e->conditionType : QStringLiteral("FROM_CONTAINS"), false, true);
    // The seed fills this field for a new rule only; when a rule is edited, its own value is shown
    // and the seed is ignored.
    conditionValue_ = textField(QStringLiteral("ruleConditionValue"),
                                e ? e->conditionValue : kit::OutsideText(seed_.value_or(QString())));
    condition2Type_ = typePicker(QStringLiteral("ruleCondition2Type"), MailRule::conditionTypes(),
                                 e ? e->condition2Type : std::nullopt, true, true);
    condition2Value_ = textField(QStringLiteral("ruleCondition2Value"),
                                 e ? e->condition2Value.value_or(kit::OutsideText()) : kit::OutsideText());
    actionType_ = typePicker(QStringLiteral("ruleActionType"), MailRule::actionTypes(),
                             e ? e->actionType : QStringLiteral("MARK_AS_READ"), false, false);
    folder_ = new QComboBox(this);
    folder_->setObjectName(QStringLiteral("ruleFolderSelect"));
    for (const Folder &f : folders_)
        folder_->addItem(f.name.oneLine(), f.id);
    const std::optional<QString> folderId = initialFolderId(existing_, folders_);
    // A move target missing from the list gets an entry of its own, showing the id. Without it the
    // box would have no selection and saving would drop the target.
    if (folderId && folder_->findData(*folderId) < 0)
        folder_->addItem(kit::OutsideText(*folderId).oneLine(), *folderId);
    // A combo box selects its first item by itself once filled; -1 undoes that, so no folder looks
    // chosen when none was.
    folder_->setCurrentIndex(folderId ? folder_->findData(*folderId) : -1);
    // Takes the stored action value whatever the action is; the row is visible only for a category
    // action, and submit() reads it only then.
    actionValue_ = textField(QStringLiteral("ruleActionValue"),
                             kit::OutsideText(e ? e->actionValue.value_or(QString()) : QString()));
    exceptionType_ = typePicker(QStringLiteral("ruleExceptionType"), MailRule::conditionTypes(),
                                e ? e->exceptionType : std::nullopt, true, true);
    exceptionValue_ = textField(QStringLiteral("ruleExceptionValue"),
                                e ? e->exceptionValue.value_or(kit::OutsideText()) : kit::OutsideText());

    // Wraps a control and its caption in one row widget and remembers the row under the control.
    // Hiding the row then removes the caption and its spacing as well, which hiding the control
    // alone would not.
    const auto addCaptioned = [&](const QString &caption, QWidget *control) {
        auto *row = new QWidget(content);
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(4);
        QLabel *label = rulesPlainLabel(caption, row, 12);
        rulesTextColor(label, &ThemeRoles::onSurfaceVariant);
        label->setBuddy(control);
        rowColumn->addWidget(label);
        // The controls were created as children of the dialog; here they move into the row inside
        // the scroll area.
        control->setParent(row);
        rowColumn->addWidget(control);
        column->addWidget(row);
        rows_.insert(control, row);
    };
    addCaptioned(t.fieldName(), name_);
    addCaptioned(t.rulesCondition(), conditionType_);
    addCaptioned(t.rulesConditionValue(), conditionValue_);
    addCaptioned(t.rulesCondition2(), condition2Type_);
    addCaptioned(t.rulesCondition2Value(), condition2Value_);
    addCaptioned(t.rulesAction(), actionType_);
    addCaptioned(t.rulesTargetFolder(), folder_);
    addCaptioned(t.commonCategory(), actionValue_);
    addCaptioned(t.rulesException(), exceptionType_);
    addCaptioned(t.rulesExceptionValue(), exceptionValue_);
    column->addSpacing(4);
    enabled_ = new SwitchBox(t.rulesEnabled(), content);
    enabled_->setObjectName(QStringLiteral("ruleEnabledSwitch"));
    // A new rule starts enabled and lets later rules run.
    enabled_->setChecked(e ? e->enabled : true);
    column->addWidget(enabled_);
    stop_ = new SwitchBox(t.rulesStopProcessing(), content);
    stop_->setObjectName(QStringLiteral("ruleStopSwitch"));
    stop_->setChecked(e ? e->stopProcessing : false);
    column->addWidget(stop_);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    QHBoxLayout *actions = appDialogActions(this);
    QPushButton *cancel = appDialogButton(t.actionCancel(), QStringLiteral("text"), this,
                                          QStringLiteral("cancelRuleButton"));
    QPushButton *save = appDialogButton(t.actionSave(), QStringLiteral("filled"), this,
                                        QStringLiteral("saveRuleButton"));
    actions->addWidget(cancel);
    actions->addWidget(save);
    connect(cancel, &QPushButton::clicked, this, &RuleDialog::cancelled);
    // An incomplete form gives no body, so nothing is emitted and the dialog stays open with its
    // contents.
    connect(save, &QPushButton::clicked, this, [this] {
        if (const std::optional<MailRuleBody> body = submit())
            Q_EMIT saved(*body);
    });
    // Enter in a field saves like the button (and does nothing while the form is incomplete).
    for (QLineEdit *field : {name_, conditionValue_, condition2Value_, actionValue_, exceptionValue_})
        connect(field, &QLineEdit::returnPressed, save, &QPushButton::click);
    // Only these three boxes decide which other rows are shown. The first condition's value is
    // always needed, so its type box is left out.
    for (QComboBox *box : {condition2Type_, actionType_, exceptionType_})
        connect(box, &QComboBox::currentIndexChanged, this, &RuleDialog::refreshVisibility);
    // The boxes got their starting values before the signals were connected, so the first update
    // is made by hand.
    refreshVisibility();
    // Focus given to the dialog as a whole goes to the name field; builder() relies on this.
    setFocusProxy(name_);
}

// Shows just the rows that the chosen types call for. Hidden fields keep their text, so switching
// a type away and back loses nothing; for that reason submit() must look at the types and not at
// what the fields hold.
void RuleDialog::refreshVisibility()
{
    const std::optional<QString> action = pickedValue(actionType_);
    rows_.value(condition2Value_)->setVisible(pickedValue(condition2Type_).has_value());
    rows_.value(exceptionValue_)->setVisible(pickedValue(exceptionType_).has_value());
    // An empty optional is unequal to any string, so without a chosen action both rows are hidden.
    rows_.value(folder_)->setVisible(action == kRulesMoveToFolder);
    rows_.value(actionValue_)->setVisible(action == kRulesApplyCategory);
}

// Collects the form into a body, or returns nothing if the name, the first condition's type or
// value, or the action type is missing. The optional parts never block a save.
std::optional<MailRuleBody> RuleDialog::submit() const
{
    const std::optional<QString> name = rulesTrimmed(name_);
    const std::optional<QString> value = rulesTrimmed(conditionValue_);
    const std::optional<QString> conditionType = pickedValue(conditionType_);
    const std::optional<QString> actionType = pickedValue(actionType_);
    if (!name || !value || !conditionType || !actionType)
        return std::nullopt;
    MailRuleBody body;
    body.name = *name;
    body.enabled = enabled_->isChecked();
    body.conditionType = *conditionType;
    body.conditionValue = *value;
    const std::optional<QString> condition2Type = pickedValue(condition2Type_);
    const std::optional<QString> condition2Value = rulesTrimmed(condition2Value_);
    // Type and value go together or not at all: a second condition chosen with a blank value is
    // left out of the body.
    if (condition2Type && condition2Value) {
        body.condition2Type = condition2Type;
        body.condition2Value = condition2Value;
    }
    body.actionType = *actionType;
    // The value's source depends on the action: the folder's id for a move, the typed text for a
    // category. Known actions such as MARK_AS_READ get no value, even if a hidden field still
    // holds one.
    if (*actionType == kRulesMoveToFolder)
        body.actionValue = pickedValue(folder_);
    else if (*actionType == kRulesApplyCategory)
        body.actionValue = rulesTrimmed(actionValue_);
    else if (existing_ && *actionType == existing_->actionType
             && !MailRule::actionTypes().contains(*actionType))
        // An action this client does not know keeps what the server gave it.
        body.actionValue = existing_->actionValue;
    // The exception follows the same rule as the second condition: both halves or neither.
    const std::optional<QString> exceptionType = pickedValue(exceptionType_);
    const std::optional<QString> exceptionValue = rulesTrimmed(exceptionValue_);
    if (exceptionType && exceptionValue) {
        body.exceptionType = exceptionType;
        body.exceptionValue = exceptionValue;
    }
    body.stopProcessing = stop_->isChecked();
    return body;
}

// Returns a function that makes the dialog when the route asks for it. It captures the rule,
// folders and seed by value, so it can run after the caller's own copies are gone.
kit::AppDialogBuilder RuleDialog::builder(QWidget *context, std::optional<MailRule> existing,
                                          QList<Folder> folders, std::optional<QString> seedConditionValue)
{
    // The opener may be destroyed before the builder runs; the guarded pointer is then null and
    // the dialog is built without a parent.
    QPointer<QWidget> where(context);
    return [where, existing, folders, seedConditionValue](kit::AppDialogRoute &route) {
        // Built under the opener so it reads the opener's catalogue, then handed to the route.
        auto *dialog = new RuleDialog(existing, folders, seedConditionValue, where);
        dialog->setParent(nullptr);
        // Saving closes the route with the body and cancelling with an invalid variant, which is
        // how the two results differ. The route is the connection's context, so the captured
        // reference is not used after the route is gone.
        QObject::connect(dialog, &RuleDialog::saved, &route,
                         [&route](const MailRuleBody &body) { route.close(QVariant::fromValue(body)); });
        QObject::connect(dialog, &RuleDialog::cancelled, &route, [&route] { route.close(QVariant()); });
        // Waits one turn of the event loop so that the route can place the dialog first. It takes
        // the focus only if no control inside the dialog already has it.
        QTimer::singleShot(0, dialog, [dialog] {
            if (!dialog->isAncestorOf(QApplication::focusWidget()))
                dialog->setFocus(Qt::OtherFocusReason);
        });
        return dialog;
    };
}

// Runs one editing session from opening to saved or cancelled. The cubit is passed by value, so
// the coroutine keeps it alive while the editor is open.
QCoro::Task<> rules_view::openEditor(QWidget *context, std::shared_ptr<RulesCubit> cubit,
                                     std::optional<MailRule> existing,
                                     std::optional<QString> seedConditionValue)
{
    if (!cubit)
        co_return;
    // Taken before waiting: the place may go while the editor is open. The nearest notice
    // area (the settings dialog's own), else the window's.
    const SnackBarSink notices = SnackBarSink::of(context);
    const AppL10n t = viewTexts(context);
    // The folders are those known at opening. If the rules are not loaded, the list is empty, and
    // an existing move shows its folder by id.
    QList<Folder> folders;
    if (const auto *loaded = std::get_if<RulesLoaded>(&cubit->state()))
        folders = loaded->folders;
    // Read before `existing` is moved into the builder below. No id means that a new rule is being
    // saved.
    std::optional<QString> ruleId;
    if (existing)
        ruleId = existing->id;
    // The save step answers with nothing on success and with the text to show on failure. It
    // captures the id, texts and cubit by value because it runs long after this line, possibly
    // more than once.
    kit::EditorSave save = [cubit, ruleId, t](QVariant value) -> QCoro::Task<std::optional<QString>> {
        const RulesChange change = co_await cubit->save(ruleId, value.value<MailRuleBody>().toJson());
        if (change.ok)
            co_return std::nullopt;
        // The cause is added to the message only when the cubit reports one.
        co_return change.error ? t.rulesSaveFailedBecause(appErrorText(*change.error, t))
                               : t.rulesSaveFailed();
    };
    kit::SaveFailureSink said = [notices](const QString &text) { notices.show(text); };
    kit::AppDialogBuilder editor = RuleDialog::builder(context, std::move(existing), std::move(folders),
                                                       std::move(seedConditionValue));
    co_await kit::showEditorUntilSaved(context, std::move(editor), std::move(save), std::move(said));
}

// ---- the list

RulesBody::RulesBody(std::shared_ptr<RulesCubit> cubit, bool embedded, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), embedded_(embedded)
{
    setObjectName(QStringLiteral("rulesBody"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The pages have fixed places: loading 0, empty 1, error 2, list 3. retranslate() inserts by
    // these numbers, so a change of order here must be made there too.
    stack_ = new QStackedWidget(this);
    column->addWidget(stack_);

    loading_ = new QWidget(stack_);
    auto *loadingColumn = new QVBoxLayout(loading_);
    auto *bar = new QProgressBar(loading_);
    bar->setObjectName(QStringLiteral("rulesLoading"));
    // A range of 0 to 0 makes the bar a busy indicator without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(160);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(bar, 0, Qt::AlignCenter);
    loadingColumn->addStretch(1);
    stack_->addWidget(loading_);
    empty_ = buildEmpty();
    stack_->addWidget(empty_);
    error_ = buildError();
    stack_->addWidget(error_);

    listPage_ = new QWidget(stack_);
    auto *listColumn = new QVBoxLayout(listPage_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    RowListStyle style;
    style.iconPixels = 24;
    style.titlePixels = 14;
    style.titleWeight = QFont::Medium;
    style.subtitlePixels = 13;
    style.twoLines = true;
    style.padding = QMargins(16, 8, 8, 8);
    style.gap = 16;
    style.actionIcon = 20;
    style.actionButton = 36;
    style.dividers = true;
    // In the settings the surrounding panel scrolls, so the list must not scroll by itself; on the
    // page it does.
    list_ = new RowListView(style,
                            embedded_ ? RowListView::Scrolling::byPanel : RowListView::Scrolling::itself,
                            listPage_);
    list_->setObjectName(QStringLiteral("rulesList"));
    connect(list_, &RowListView::activated, this, &RulesBody::openRule);
    connect(list_, &RowListView::actionTriggered, this, &RulesBody::ruleAction);
    listColumn->addWidget(list_);
    stack_->addWidget(listPage_);

    // The signal reports later changes only, so the current state is shown by a direct call. By
    // then all four pages must exist.
    connect(cubit_.get(), &kit::CubitBase::changed, this, &RulesBody::followState);
    followState();
}

QWidget *RulesBody::buildEmpty()
{
    const AppL10n t = viewTexts(this);
    QLabel *text = rulesPlainLabel(t.rulesEmpty(), nullptr, 14);
    text->setObjectName(QStringLiteral("rulesEmptyText"));
    rulesTextColor(text, &ThemeRoles::onSurfaceVariant);
    // The icon colour is read from the palette once, when the page is built; the label follows the
    // theme by itself.
    return makeStatePage(stack_, {.key = QStringLiteral("rulesEmpty"),
                                  .iconName = QStringLiteral("rule"),
                                  .iconColor = ThemeRoles::of(palette()).outline,
                                  .text = text,
                                  .margin = 24,
                                  .centredUpright = !embedded_});
}

QWidget *RulesBody::buildError()
{
    const AppL10n t = viewTexts(this);
    // Replaces the pointer that followState() writes to. The new label is empty, so after a
    // rebuild followState() must run to put the message back.
    errorText_ = rulesPlainLabel(QString(), nullptr, 14);
    errorText_->setObjectName(QStringLiteral("rulesErrorText"));
    QPushButton *retry = appDialogButton(t.actionRetry(), QStringLiteral("tonal"), nullptr,
                                         QStringLiteral("rulesRetryButton"));
    connect(retry, &QPushButton::clicked, this,
            [this] { kit::startDetached(cubit_->load(), lcRulesScreen()); });
    return makeStatePage(stack_, {.key = QStringLiteral("rulesError"),
                                  .iconName = QStringLiteral("error_outline"),
                                  .iconColor = ThemeRoles::of(palette()).error,
                                  .text = errorText_,
                                  .action = retry,
                                  .margin = 24,
                                  .centredUpright = !embedded_});
}

// The empty and error pages read their texts when made: made again in the new language, and
// the list made again from the state.
void RulesBody::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void RulesBody::retranslate()
{
    // The old pages may still be handling an event, so they are hidden and deleted later and not
    // on the spot.
    for (QWidget *old : {empty_, error_}) {
        stack_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    empty_ = buildEmpty();
    // With both pages removed, loading is at 0 and the list at 1. Inserting at 1 and then at 2
    // pushes the list back to 3.
    stack_->insertWidget(1, empty_);
    error_ = buildError();
    stack_->insertWidget(2, error_);
    // Removing the page on show made the stack switch to another one; this selects the right page
    // again and refills the texts.
    followState();
}

// Maps the cubit's state to one page. Loaded rules with an empty list count as the empty page, so
// the list page is shown only with at least one row.
void RulesBody::followState()
{
    const RulesState &state = cubit_->state();
    if (std::holds_alternative<RulesLoading>(state)) {
        stack_->setCurrentWidget(loading_);
    } else if (const auto *error = std::get_if<RulesError>(&state)) {
        errorText_->setText(rulesErrorText(error->error, viewTexts(this)));
        stack_->setCurrentWidget(error_);
    } else if (const auto *loaded = std::get_if<RulesLoaded>(&state)) {
        if (loaded->rules.isEmpty()) {
            stack_->setCurrentWidget(empty_);
        } else {
            showRules(*loaded);
            stack_->setCurrentWidget(listPage_);
        }
    }
    // A stack asks for the height of its tallest page. Inside the settings panel it is fixed to
    // the page on show, so a short list leaves no blank space; this must come after the page and
    // its rows are set.
    if (embedded_)
        stack_->setFixedHeight(stack_->currentWidget()->sizeHint().height());
}

void RulesBody::showRules(const RulesLoaded &loaded)
{
    const AppL10n t = viewTexts(this);
    QList<RowEntry> rows;
    rows.reserve(loaded.rules.size());
    for (const MailRule &rule : loaded.rules) {
        RowEntry row;
        // The key is a prefix plus the rule's id. ruleOfKey() builds the same string to find the
        // rule again, so the two must change together.
        row.key = QStringLiteral("ruleTile_") + rule.id;
        row.icon = rule.enabled ? QStringLiteral("rule") : QStringLiteral("rule_folder");
        row.iconTone = rule.enabled ? RowTone::primary : RowTone::outline;
        row.title = rule.name.oneLine();
        row.subtitle = rule_summary::summary(rule, loaded.folders, t);
        // The switch shows the present state, and the key's prefix tells ruleAction() which action
        // was used.
        row.actions = {
            RowAction{.key = QStringLiteral("ruleEnabledToggle_") + rule.id,
                      .kind = rule.enabled ? RowAction::Kind::switchOn : RowAction::Kind::switchOff,
                      .text = t.rulesActivate(rule.name.oneLine())},
            RowAction{.key = QStringLiteral("deleteRule_") + rule.id,
                      .icon = QStringLiteral("delete"),
                      .text = t.actionDelete()},
        };
        row.activates = true;
        // While the cubit is busy the rows are disabled, so a second change can't be started from
        // them.
        row.enabled = !loaded.busy;
        rows << std::move(row);
    }
    list_->setRows(std::move(rows));
}

// Looks the rule up in the current state, not in what the rows were made from. It finds nothing if
// the state is no longer loaded or the rule has gone, and the callers then do nothing. The result
// is a copy, so it outlives a state change.
std::optional<MailRule> RulesBody::ruleOfKey(const QString &rowKey) const
{
    const auto *loaded = std::get_if<RulesLoaded>(&cubit_->state());
    if (!loaded)
        return std::nullopt;
    for (const MailRule &rule : loaded->rules)
        if (QStringLiteral("ruleTile_") + rule.id == rowKey)
            return rule;
    return std::nullopt;
}

void RulesBody::openRule(const QString &rowKey)
{
    if (const std::optional<MailRule> rule = ruleOfKey(rowKey))
        kit::startDetached(rules_view::openEditor(this, cubit_, *rule, std::nullopt), lcRulesScreen());
}

void RulesBody::ruleAction(const QString &rowKey, const QString &actionKey)
{
    const std::optional<MailRule> rule = ruleOfKey(rowKey);
    if (!rule)
        return;
    if (actionKey.startsWith(QStringLiteral("ruleEnabledToggle_"))) {
        // The lambda has no captures on purpose: it is a temporary and is gone while the coroutine
        // waits. Its parameters are copied into the coroutine's frame, so the cubit and the id
        // stay valid until the update ends.
        kit::startDetached(
            [](std::shared_ptr<RulesCubit> c, QString id, kit::OrderedJson body) -> QCoro::Task<> {
                // The body was made from the rule with its enabled flag reversed, before the task
                // started.
                co_await c->update(id, std::move(body));
            }(cubit_, rule->id, rule->toBody(!rule->enabled)),
            lcRulesScreen());
    } else if (actionKey.startsWith(QStringLiteral("deleteRule_"))) {
        // Passes the cubit and id as parameters for the same reason as the update above.
        kit::startDetached([](std::shared_ptr<RulesCubit> c,
                              QString i) -> QCoro::Task<> { co_await c->remove(i); }(cubit_, rule->id),
                           lcRulesScreen());
    }
}

// ---- the settings section

RulesSection::RulesSection(QWidget *parent, Services services)
    : QWidget(parent), cubit_(services.cubit ? std::move(services.cubit) : kit::di<RulesCubit>())
{
    // The cubit comes from the services if given, else from the registry. Either way this section
    // closes it in its destructor.
    setObjectName(QStringLiteral("rulesSection"));
    const AppL10n t = viewTexts(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QPushButton *add = appDialogButton(t.rulesNew(), QStringLiteral("filled"), this,
                                       QStringLiteral("settingsAddRuleButton"));
    // The icon is a coloured image, so it has to be made again for each theme.
    followTheme(add, [add](const ThemeRoles &roles) {
        add->setIcon(kit::Icons::icon(QStringLiteral("add"), roles.onPrimary, 18));
    });
    connect(add, &QPushButton::clicked, this, [this] {
        kit::startDetached(rules_view::openEditor(this, cubit_, std::nullopt, std::nullopt), lcRulesScreen());
    });
    column->addWidget(add, 0, Qt::AlignLeft);
    // Embedded: the body takes the height of its contents and leaves the scrolling to the panel.
    column->addWidget(new RulesBody(cubit_, true, this));
    column->addStretch(1);
    // Started after the body has connected, so no state change of the load is missed.
    kit::startDetached(cubit_->load(), lcRulesScreen());
}

RulesSection::~RulesSection()
{
    // The body is a child and is destroyed after this destructor has run; its own share of the
    // cubit keeps the object alive until then, though closed.
    cubit_->close();
}

// ---- the page

RulesScreen::RulesScreen(std::shared_ptr<RulesCubit> cubit, std::optional<QString> from, Hooks hooks,
                         QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), from_(std::move(from)), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("rulesScreen"));
    const AppL10n t = viewTexts(parent ? parent : this);

    // Made without a parent, since it is meant to be placed by a frame outside this widget. The
    // destructor deletes it if that never happened.
    topBar_ = new QWidget;
    topBar_->setObjectName(QStringLiteral("rulesTopBar"));
    auto *bar = new QHBoxLayout(topBar_);
    bar->setContentsMargins(8, 4, 16, 4);
    bar->setSpacing(8);
    auto *back = new QToolButton(topBar_);
    back->setObjectName(QStringLiteral("rulesBackButton"));
    followTheme(back, [back](const ThemeRoles &roles) {
        back->setIcon(kit::Icons::icon(QStringLiteral("arrow_back"), roles.onSurface, 20));
    });
    back->setIconSize(QSize(20, 20));
    back->setAutoRaise(true);
    back->setToolTip(t.addAccountBack());
    back->setAccessibleName(t.addAccountBack());
    connect(back, &QToolButton::clicked, this, [this] {
        // The back hook returns true when it has handled the step. If it is missing or returns
        // false, the page goes to the inbox, provided there is a hook for that.
        if (hooks_.back && hooks_.back())
            return;
        if (hooks_.go)
            hooks_.go(QStringLiteral("/mail/INBOX"));
    });
    bar->addWidget(back);
    title_ = rulesPlainLabel(t.rulesTitle(), topBar_, 18, QFont::DemiBold);
    title_->setObjectName(QStringLiteral("rulesTitle"));
    bar->addWidget(title_, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    body_ = new RulesBody(cubit_, false, this);
    column->addWidget(body_);

    // Floats over the list and belongs to no layout, so placeAddButton() has to position it at
    // each show and resize.
    add_ = new QToolButton(this);
    add_->setObjectName(QStringLiteral("addRuleButton"));
    add_->setIconSize(QSize(24, 24));
    add_->setFixedSize(56, 56);
    add_->setToolTip(t.rulesNew());
    add_->setAccessibleName(t.rulesNew());
    add_->setProperty("variant", QStringLiteral("fab"));
    followTheme(add_, [add = add_](const ThemeRoles &roles) {
        add->setIcon(kit::Icons::icon(QStringLiteral("add"), roles.onPrimary, 24));
        add->setStyleSheet(
            QStringLiteral("QToolButton#addRuleButton { background: %1; border-radius: 16px; }")
                .arg(roles.primary.name()));
    });
    add_->setCursor(Qt::PointingHandCursor);
    connect(add_, &QToolButton::clicked, this, [this] {
        kit::startDetached(rules_view::openEditor(this, cubit_, std::nullopt, std::nullopt), lcRulesScreen());
    });
    add_->raise();

    // The title depends on the number of rules, so it follows the cubit as the body does;
    // connected before the load starts.
    connect(cubit_.get(), &kit::CubitBase::changed, this, &RulesScreen::refreshTitle);
    kit::startDetached(cubit_->load(), lcRulesScreen());
}

RulesScreen::~RulesScreen()
{
    // Stops the cubit first; the body still holds a share of it until the child widgets are
    // destroyed.
    cubit_->close();
    // A top bar no frame took goes with the screen.
    if (topBar_ && !topBar_->parent())
        delete topBar_;
}

void RulesScreen::refreshTitle()
{
    const AppL10n t = viewTexts(this);
    const auto *loaded = std::get_if<RulesLoaded>(&cubit_->state());
    // With three rules loaded the title carries the count 3; while loading, after an error or with
    // no rules it is the plain title.
    title_->setText(loaded && !loaded->rules.isEmpty() ? t.rulesTitleCount(loaded->rules.size())
                                                       : t.rulesTitle());
}

void RulesScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // At the first show the body is told directly as well, because no language event announces
    // that the page now stands in its window.
    if (!shownOnce_) {
        retranslate();
        body_->retranslate();
    }
    refreshTitle();
    placeAddButton();
    // The page's own action takes the keyboard rather than the title bar's search, whose
    // suggestions would cover the page.
    if (!shownOnce_)
        add_->setFocus(Qt::OtherFocusReason);
    // Set only here, after both first-show steps above have tested it.
    shownOnce_ = true;
    // The editor opens by itself only if the page was given a non-empty `from_`, which becomes the
    // first condition's value.
    if (prefillDone_ || !from_ || from_->isEmpty())
        return;
    // Set before the timer fires, so that hiding and showing the page again does not open a second
    // editor.
    prefillDone_ = true;
    // After the first frame, and only while the page is still shown.
    QPointer<RulesScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            kit::startDetached(rules_view::openEditor(self, self->cubit_, std::nullopt, self->from_),
                               lcRulesScreen());
    });
}

void RulesScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The body gets the language event on its own, so only the page's texts are renewed here.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// The page is made before it stands in the window, so its texts are read again once it does
// (at its first show) and at each change of language.
void RulesScreen::retranslate()
{
    const AppL10n t = viewTexts(this);
    refreshTitle();
    // Searched from the top bar and not from the page, as the bar may by now belong to another
    // parent.
    if (auto *back = topBar_->findChild<QToolButton *>(QStringLiteral("rulesBackButton"))) {
        back->setToolTip(t.addAccountBack());
        back->setAccessibleName(t.addAccountBack());
    }
    add_->setToolTip(t.rulesNew());
    add_->setAccessibleName(t.rulesNew());
}

void RulesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAddButton();
}

void RulesScreen::placeAddButton()
{
    // Keeps 24 pixels to the right and bottom edges: on a page of 800 by 600 the 56-pixel button
    // goes to 720, 520.
    add_->move(width() - add_->width() - 24, height() - add_->height() - 24);
    // Raised each time so the body, which fills the page, doesn't cover it.
    add_->raise();
}
