/*
 * Lists the stored mail templates in a dialog and hands back the one the user picks. The entry
 * function builds the picker as a page of a dialog route, waits for the route to close, then reads
 * the choice from the page. The list comes from the repository through coroutines, and creating or
 * deleting a template opens a second dialog and lists again afterwards. Since widgets can be
 * destroyed while a coroutine waits, the code after each such wait tests a QPointer before
 * touching them, and the callbacks that talk to the repository hold their own shared pointer to
 * it.
 */
#include "features/messages/presentation/compose/mail_template_picker.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/error/app_error.h"
#include "core/error/app_error_text.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/held_write_failures.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/provided.h"
#include "core/widgets/row_list_view.h"
#include "features/messages/data/mail_template_repository.h"
#include "features/messages/domain/compose_prefill.h"
#include "kit/dialogs/edit_until_saved.h"
#include "kit/icons.h"
#include "kit/safe_html/outside_text_field.h"
#include "kit/start_detached.h"
#include "l10n/l10n.h"

#include <QCoroSignal>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
Q_LOGGING_CATEGORY(lcTemplates, "RezadAzedTemplates")

AppL10n textsOf(const QWidget *w)
{
    if (const L10n *l10n = provided<L10n>(w))
        return l10n->current();
    // Without an L10n provided for the widget, a default-constructed one supplies the texts, so
    // callers get a catalogue either way.
    return L10n().current();
}

// Names the page and heads its column with its title.
QVBoxLayout *headedColumn(QWidget *page, const QString &objectName, const QString &title)
{
    page->setObjectName(objectName);
    QVBoxLayout *column = appDialogColumn(page);
    column->addWidget(appDialogTitle(title, page));
    return column;
}

// Does nothing for a page that is in no route. The default value is an invalid QVariant, which
// converts to false; showMailTemplatePicker() reads that as closed without a choice.
void closeRouteOf(QWidget *page, const QVariant &value = {})
{
    if (kit::AppDialogRoute *route = kit::AppDialogRoute::of(page))
        route->close(value);
}

// A flat button that Return does not press.
QPushButton *textButton(const QString &text, const QString &objectName, QWidget *parent)
{
    QPushButton *button = appDialogButton(text, QStringLiteral("text"), parent, objectName);
    button->setAutoDefault(false);
    return button;
}

} // namespace

MailTemplatePicker::MailTemplatePicker(std::shared_ptr<MailTemplateRepository> repository, QWidget *context)
    : QWidget(context), repository_(std::move(repository)), context_(context)
{
    const AppL10n t = textsOf(context);
    QVBoxLayout *column = headedColumn(this, QStringLiteral("templatePickerDialog"), t.templatesTitle());

    content_ = new QStackedWidget(this);
    content_->setFixedSize(420, 360);
    auto *progress = new QProgressBar(content_);
    progress->setObjectName(QStringLiteral("templatesProgress"));
    // A range of 0 to 0 makes QProgressBar show a busy indicator, as the length of the request is
    // not known.
    progress->setRange(0, 0);
    progress->setMaximumWidth(120);
    auto *progressPage = new QWidget(content_);
    auto *pl = new QVBoxLayout(progressPage);
    pl->addWidget(progress, 0, Qt::AlignCenter);
    // This page has to be added first: reload() selects it by index 0, while the message and the
    // list are selected by widget.
    content_->addWidget(progressPage);
    message_ = new QLabel(content_);
    message_->setObjectName(QStringLiteral("templatesMessage"));
    // The text can include the cause of a failure, so it is shown as plain text and markup in it
    // stays literal.
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    content_->addWidget(message_);
    RowListStyle look;
    look.twoLines = true;
    look.padding = QMargins(8, 4, 4, 4);
    list_ = new RowListView(look, RowListView::Scrolling::itself, content_);
    list_->setObjectName(QStringLiteral("templatesList"));
    connect(list_, &RowListView::activated, this, [this](const QString &key) {
        if (const MailTemplate *m = templateOfKey(key))
            choose(*m);
    });
    // The action's own key is ignored, because a row has just the one action, delete. remove()
    // takes its template by value: a reload may replace templates_ while the question is still
    // open, and a reference into the list would then dangle.
    connect(list_, &RowListView::actionTriggered, this, [this](const QString &key, const QString &) {
        if (const MailTemplate *m = templateOfKey(key))
            kit::startDetached(this->remove(*m), lcTemplates());
    });
    content_->addWidget(list_);
    column->addWidget(content_);

    auto *actions = new QHBoxLayout;
    QPushButton *create = textButton(t.templatesNew(), QStringLiteral("templateNewButton"), this);
    connect(create, &QPushButton::clicked, this,
            [this] { kit::startDetached(this->create(), lcTemplates()); });
    QPushButton *close = textButton(t.actionClose(), QStringLiteral("templateCloseButton"), this);
    connect(close, &QPushButton::clicked, this, [this] { closeRouteOf(this); });
    actions->addStretch(1);
    actions->addWidget(create);
    actions->addWidget(close);
    column->addLayout(actions);
    // Comes last because reload() runs at once up to its first wait, and in that stretch it
    // already switches content_ to the progress page.
    kit::startDetached(reload(), lcTemplates());
}

// Fetches the templates and shows the list, the empty text or the failure. Calls may overlap, and
// the latest one decides what is shown.
QCoro::Task<> MailTemplatePicker::reload()
{
    QPointer<MailTemplatePicker> self(this);
    // Numbers this request. If a first call takes 1 and a second takes 2 before the first is
    // answered, the first finds 1 != 2 and leaves, so loading_ stays true until the second ends.
    const int generation = ++generation_;
    loading_ = true;
    content_->setCurrentIndex(0);
    // A copy held by the coroutine keeps the repository alive during the wait even if the picker
    // is destroyed.
    const auto repository = repository_;
    // Unset means the request failed, which must stay distinct from a list that arrived empty: the
    // two show different messages.
    std::optional<QList<MailTemplate>> templates;
    std::optional<AppError> failure;
    try {
        templates = co_await repository->list();
    } catch (...) {
        failure = AppError::fromCurrent();
        qCDebug(lcTemplates) << "Modeles non listes :" << failure->logSummary();
    }
    // self is tested first: with the picker gone, reading generation_ would touch a deleted
    // object.
    if (!self || generation != generation_)
        co_return;
    loading_ = false;
    const AppL10n t = textsOf(context());
    if (!templates)
        showMessage(failure ? t.templatesLoadFailedBecause(appErrorText(*failure, t))
                            : t.templatesLoadFailed());
    else if (templates->isEmpty())
        showMessage(t.templatesEmpty());
    else
        showList(*templates);
}

void MailTemplatePicker::showMessage(const QString &text)
{
    message_->setText(text);
    content_->setCurrentWidget(message_);
}

void MailTemplatePicker::showList(const QList<MailTemplate> &templates)
{
    // Kept because a row carries just a key and display text; templateOfKey() needs the full
    // template, body included, once a row is clicked.
    templates_ = templates;
    const AppL10n t = textsOf(context());
    QList<RowEntry> rows;
    rows.reserve(templates.size());
    for (const MailTemplate &m : templates) {
        RowEntry row;
        // templateOfKey() rebuilds this same string to find the template, so the prefix must match
        // there. Id 7 gives templateTile-7.
        row.key = QStringLiteral("templateTile-") + m.id;
        row.title = m.name.oneLine();
        row.subtitle = m.subject.oneLine();
        row.actions = {RowAction{.key = QStringLiteral("templateDelete-") + m.id,
                                 .icon = QStringLiteral("delete"),
                                 .text = t.templatesDeleteTooltip(),
                                 .tone = RowTone::normal}};
        row.activates = true;
        rows << std::move(row);
    }
    list_->setRows(std::move(rows));
    content_->setCurrentWidget(list_);
}

// Searches the current list and returns null for an unknown key. The pointer refers into
// templates_ and is valid until showList() replaces that list, so callers copy the template or use
// it at once.
const MailTemplate *MailTemplatePicker::templateOfKey(const QString &rowKey) const
{
    for (const MailTemplate &m : templates_)
        if (QStringLiteral("templateTile-") + m.id == rowKey)
            return &m;
    return nullptr;
}

// Falls back to the parent when no context was given or it has since been destroyed. The result
// can still be null if there is no parent either.
QWidget *MailTemplatePicker::context() const
{
    return context_ ? context_.data() : parentWidget();
}

void MailTemplatePicker::choose(const MailTemplate &mailTemplate)
{
    // Set before closing, since the code waiting on the route reads chosen() as soon as it gets
    // the value true.
    chosen_ = mailTemplate;
    closeRouteOf(this, true);
}

void MailTemplatePicker::notify(const QString &text)
{
    QWidget *anchor = context() ? context() : this;
    if (NoticeHost *host = NoticeHost::ofWindow(anchor)) {
        Notice notice;
        notice.text = text;
        host->showNotice(notice);
    }
}

// Opens the editor over the picker and lists again once a template was stored. The page, the save
// and the failure report are three callbacks given to the dialog helper.
QCoro::Task<> MailTemplatePicker::create()
{
    QPointer<MailTemplatePicker> self(this);
    const auto repository = repository_;
    const AppL10n t = textsOf(context());
    // The builder holds the context weakly, so it passes null to the editor if the context has
    // been destroyed by the time it runs.
    QPointer<QWidget> where(context());
    kit::AppDialogBuilder buildEditor = [where](kit::AppDialogRoute &route) {
        auto *editor = new MailTemplateEditor(where);
        // The context is needed while the constructor runs, for its texts. The page is then handed
        // to the route without a parent.
        editor->setParent(nullptr);
        connect(editor, &MailTemplateEditor::saved, &route,
                [&route](const MailTemplateDraft &made) { route.close(MailTemplateEditor::toValue(made)); });
        connect(editor, &MailTemplateEditor::cancelled, &route, [&route] { route.close(); });
        return editor;
    };
    // Returns nothing on success and the text to show on failure. It captures the repository and
    // the texts rather than the picker, so it does not depend on the picker still being there.
    kit::EditorSave save = [repository, t](QVariant value) -> QCoro::Task<std::optional<QString>> {
        const MailTemplateDraft made = MailTemplateEditor::fromValue(value);
        try {
            co_await repository->save(made.name, made.subject, made.body);
        } catch (...) {
            co_return t.templatesSaveFailedBecause(appErrorText(AppError::fromCurrent(), t));
        }
        co_return std::nullopt;
    };
    kit::SaveFailureSink said = [self](const QString &text) {
        if (self)
            self->notify(text);
    };
    const QVariant saved = co_await kit::showEditorUntilSaved(this, std::move(buildEditor), std::move(save),
                                                              std::move(said));
    // Closing without a value gives an invalid QVariant, while a packed draft is a valid one even
    // with empty fields. self has to be tested before isVisible(), which is a call on the picker.
    if (saved.isValid() && self && isVisible())
        co_await reload();
}

QCoro::Task<> MailTemplatePicker::remove(MailTemplate mailTemplate)
{
    QPointer<MailTemplatePicker> self(this);
    const AppL10n t = textsOf(context());
    // The question, for its failure to be said over it rather than behind it.
    auto asked = std::make_shared<QPointer<QWidget>>();
    // The builder stores the page in asked and the failure callback reads it later, so both share
    // one pointer. The QPointer inside turns null when the page is deleted.
    kit::AppDialogBuilder buildConfirm = [t, mailTemplate, asked](kit::AppDialogRoute &route) {
        auto *confirm = new QWidget;
        *asked = confirm;
        confirm->setObjectName(QStringLiteral("templateDeleteConfirm"));
        QVBoxLayout *column = appDialogColumn(confirm);
        auto *text = new QLabel(t.templatesDeleteConfirm(mailTemplate.name.oneLine()), confirm);
        // The question contains the template's name, which must not be read as markup.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        column->addWidget(text);
        QHBoxLayout *row = appDialogActions(confirm);
        QPushButton *cancel = appDialogButton(t.actionCancel(), QStringLiteral("text"), confirm,
                                              QStringLiteral("templateDeleteCancel"));
        QPushButton *ok = appDialogButton(t.actionDelete(), QStringLiteral("filled"), confirm,
                                          QStringLiteral("templateDeleteOk"));
        row->addWidget(cancel);
        row->addWidget(ok);
        connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(); });
        connect(ok, &QPushButton::clicked, &route, [&route] { route.close(true); });
        return confirm;
    };
    // The question stays until the template is deleted, so that the answer is not lost when
    // the picker is left meanwhile; a failure is said with its cause.
    const auto repository = repository_;
    kit::EditorSave deleteIt = [repository, id = mailTemplate.id,
                                t](QVariant) -> QCoro::Task<std::optional<QString>> {
        try {
            co_await repository->remove(id);
        } catch (...) {
            co_return t.templatesDeleteFailedBecause(appErrorText(AppError::fromCurrent(), t));
        }
        co_return std::nullopt;
    };
    // The failure goes to the question while it exists, otherwise to the picker's window; with
    // both gone it is dropped.
    kit::SaveFailureSink said = [self, asked](const QString &text) {
        if (*asked)
            HeldWriteFailures::sayWhereSeen(*asked, text);
        else if (self)
            self->notify(text);
    };
    const QVariant deleted = co_await kit::showEditorUntilSaved(this, std::move(buildConfirm),
                                                                std::move(deleteIt), std::move(said));
    // Delete closes the question with true and Cancel without a value, which converts to false, so
    // a cancelled question causes no new request.
    if (deleted.toBool() && self && isVisible())
        co_await reload();
}

MailTemplateEditor::MailTemplateEditor(QWidget *context) : QWidget(context)
{
    const AppL10n t = textsOf(context);
    QVBoxLayout *column = headedColumn(this, QStringLiteral("templateEditorDialog"),
                                       t.templatesEditorNewTitle());
    auto *form = new QWidget(this);
    form->setFixedWidth(420);
    auto *fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    const auto label = [form, fields](const QString &text) {
        auto *l = new QLabel(kit::withoutBidiControls(text), form);
        l->setTextFormat(Qt::PlainText);
        fields->addWidget(l);
    };
    label(t.templatesName());
    name_ = new QLineEdit(form);
    name_->setObjectName(QStringLiteral("templateNameField"));
    fields->addWidget(name_);
    // Built hidden beneath the name field; save() shows it when the name is empty and hides it
    // again once the name is valid.
    nameError_ = new QLabel(t.templatesNameRequired(), form);
    nameError_->setObjectName(QStringLiteral("templateNameError"));
    nameError_->setTextFormat(Qt::PlainText);
    nameError_->setStyleSheet(QStringLiteral("color: palette(bright-text);"));
    nameError_->hide();
    fields->addWidget(nameError_);
    label(t.templatesSubject());
    subject_ = new QLineEdit(form);
    subject_->setObjectName(QStringLiteral("templateSubjectField"));
    fields->addWidget(subject_);
    label(t.templatesBody());
    body_ = new QPlainTextEdit(form);
    body_->setObjectName(QStringLiteral("templateBodyField"));
    const int line = body_->fontMetrics().lineSpacing();
    // Keeps the body between about three and eight lines of the current font, plus 12 pixels. With
    // a line spacing of 16 that is 60 to 140 pixels.
    body_->setMinimumHeight(3 * line + 12);
    body_->setMaximumHeight(8 * line + 12);
    fields->addWidget(body_);
    column->addWidget(form);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(t.actionCancel(), this);
    // Keeps Return in a field from pressing Cancel, which would discard what was typed.
    cancel->setAutoDefault(false);
    auto *save = new QPushButton(t.actionSave(), this);
    save->setObjectName(QStringLiteral("templateSaveButton"));
    save->setProperty("variant", QStringLiteral("filled"));
    row->addWidget(cancel);
    row->addWidget(save);
    column->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &MailTemplateEditor::cancelled);
    connect(save, &QPushButton::clicked, this, &MailTemplateEditor::save);
    name_->setFocus();
}

// Only the name is required. It is trimmed before the test, so a name of spaces counts as empty:
// the error appears, nothing is emitted and the form stays open.
void MailTemplateEditor::save()
{
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        nameError_->show();
        return;
    }
    nameError_->hide();
    // The body is taken as typed, because its leading spaces and line ends belong to the text; the
    // name and subject lose theirs.
    result_ = MailTemplateDraft{name, subject_->text().trimmed(), body_->toPlainText()};
    Q_EMIT saved(*result_);
}

// A QStringList fits in a QVariant without registering a type of its own. The order name, subject,
// body must match fromValue().
QVariant MailTemplateEditor::toValue(const MailTemplateDraft &draft)
{
    return QStringList{draft.name, draft.subject, draft.body};
}

MailTemplateDraft MailTemplateEditor::fromValue(const QVariant &value)
{
    const QStringList parts = value.toStringList();
    // value() gives an empty string for an index past the end, so an invalid or shorter value
    // yields empty fields instead of an out-of-range access.
    return MailTemplateDraft{parts.value(0), parts.value(1), parts.value(2)};
}

QCoro::Task<std::optional<MailTemplate>> showMailTemplatePicker(
    QWidget *context, std::shared_ptr<MailTemplateRepository> repository)
{
    // Filled in by the builder and read after the wait. It is shared because the builder is moved
    // into the dialog call, and weak inside because the page may be destroyed with its route.
    auto shown = std::make_shared<QPointer<MailTemplatePicker>>();
    QPointer<QWidget> where(context);
    kit::AppDialogBuilder buildPicker = [where, repository, shown](kit::AppDialogRoute &) {
        auto *picker = new MailTemplatePicker(repository, where);
        picker->setParent(nullptr);
        *shown = picker;
        return picker;
    };
    // The route hands its value over as it closes, its page still there: the picker says then
    // which template was chosen. (A slot of the page on the route's decision would run only
    // after the waiting code went on without it.)
    const QVariant decided = co_await kit::showAppDialog(context, std::move(buildPicker));
    if (!decided.toBool() || !*shown)
        co_return std::nullopt;
    co_return (*shown)->chosen();
}

// Fills the shown and the stored form from the same template, so they start out as two views of
// one text. Changing one source here without the other would let them differ.
ComposePrefill prefillFromTemplate(const MailTemplate &mailTemplate)
{
    ComposePrefill p;
    p.subject = mailTemplate.subject.oneLine();
    p.storedSubject = mailTemplate.subject;
    p.body = kit::storedTextLines(mailTemplate.body);
    p.storedBody = mailTemplate.body;
    // A fixed starting value; nothing in the template affects it.
    p.importance = QStringLiteral("NORMAL");
    return p;
}
