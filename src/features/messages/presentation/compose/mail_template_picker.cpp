#include "features/messages/presentation/compose/mail_template_picker.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/provided.h"
#include "features/messages/data/mail_template_repository.h"
#include "features/messages/domain/compose_prefill.h"
#include "kit/dialogs/dialog_finished.h"
#include "kit/icons.h"
#include "kit/start_detached.h"
#include "l10n/l10n.h"

#include <QCoroSignal>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
Q_LOGGING_CATEGORY(lcTemplates, "RezadAzedTemplates")

AppL10n textsOf(const QWidget *w)
{
    if (const L10n *l10n = provided<L10n>(w))
        return l10n->current();
    return L10n().current();
}

// Names the dialog, titles its window and heads its column with the same title.
QVBoxLayout *headedColumn(QDialog *dialog, const QString &objectName, const QString &title)
{
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(appDialogTitle(title, dialog));
    return column;
}

// A flat button that Return does not press.
QPushButton *textButton(const QString &text, const QString &objectName, QWidget *parent)
{
    QPushButton *button = appDialogButton(text, QStringLiteral("text"), parent, objectName);
    button->setAutoDefault(false);
    return button;
}

} // namespace

MailTemplatePicker::MailTemplatePicker(std::shared_ptr<MailTemplateRepository> repository, QWidget *parent)
    : QDialog(parent), repository_(std::move(repository))
{
    const AppL10n t = textsOf(parent);
    QVBoxLayout *column = headedColumn(this, QStringLiteral("templatePickerDialog"), t.templatesTitle());

    content_ = new QStackedWidget(this);
    content_->setFixedSize(420, 360);
    auto *progress = new QProgressBar(content_);
    progress->setObjectName(QStringLiteral("templatesProgress"));
    progress->setRange(0, 0);
    progress->setMaximumWidth(120);
    auto *progressPage = new QWidget(content_);
    auto *pl = new QVBoxLayout(progressPage);
    pl->addWidget(progress, 0, Qt::AlignCenter);
    content_->addWidget(progressPage);
    message_ = new QLabel(content_);
    message_->setObjectName(QStringLiteral("templatesMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    content_->addWidget(message_);
    auto *scroll = new QScrollArea(content_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    list_ = new QWidget;
    list_->setObjectName(QStringLiteral("templatesList"));
    listColumn_ = new QVBoxLayout(list_);
    listColumn_->setContentsMargins(0, 0, 0, 0);
    listColumn_->setSpacing(2);
    scroll->setWidget(list_);
    content_->addWidget(scroll);
    column->addWidget(content_);

    auto *actions = new QHBoxLayout;
    QPushButton *create = textButton(t.templatesNew(), QStringLiteral("templateNewButton"), this);
    connect(create, &QPushButton::clicked, this,
            [this] { kit::startDetached(this->create(), lcTemplates()); });
    QPushButton *close = textButton(t.actionClose(), QStringLiteral("templateCloseButton"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    actions->addStretch(1);
    actions->addWidget(create);
    actions->addWidget(close);
    column->addLayout(actions);
    kit::startDetached(reload(), lcTemplates());
}

QCoro::Task<> MailTemplatePicker::reload()
{
    QPointer<MailTemplatePicker> self(this);
    const int generation = ++generation_;
    loading_ = true;
    content_->setCurrentIndex(0);
    const auto repository = repository_;
    std::optional<QList<MailTemplate>> templates;
    try {
        templates = co_await repository->list();
    } catch (...) {
        qCDebug(lcTemplates) << "templates not listed";
    }
    if (!self || generation != generation_)
        co_return;
    loading_ = false;
    const AppL10n t = textsOf(parentWidget());
    if (!templates)
        showMessage(t.templatesLoadFailed());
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
    while (QLayoutItem *item = listColumn_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AppL10n t = textsOf(parentWidget());
    for (const MailTemplate &m : templates) {
        auto *tile = new QPushButton(list_);
        tile->setObjectName(QStringLiteral("templateTile-") + m.id);
        tile->setFlat(true);
        tile->setAutoDefault(false);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setMinimumHeight(m.subject.isEmpty() ? 36 : 52);
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(8, 4, 4, 4);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *name = new ElidedLabel(m.name, tile);
        name->setMinimumWidth(40);
        name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        name->setObjectName(QStringLiteral("templateName"));
        texts->addWidget(name);
        if (!m.subject.isEmpty()) {
            auto *subject = new ElidedLabel(m.subject, tile);
            subject->setMinimumWidth(40);
            subject->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            subject->setObjectName(QStringLiteral("templateSubject"));
            subject->setForegroundRole(QPalette::PlaceholderText);
            texts->addWidget(subject);
        }
        row->addLayout(texts, 1);
        auto *remove = new QToolButton(tile);
        remove->setObjectName(QStringLiteral("templateDelete-") + m.id);
        remove->setAutoRaise(true);
        remove->setToolTip(t.templatesDeleteTooltip());
        remove->setIcon(kit::Icons::icon(QStringLiteral("delete"), palette().color(QPalette::WindowText), 16));
        connect(remove, &QToolButton::clicked, this,
                [this, m] { kit::startDetached(this->remove(m), lcTemplates()); });
        row->addWidget(remove);
        connect(tile, &QPushButton::clicked, this, [this, m] {
            chosen_ = m;
            accept();
        });
        listColumn_->addWidget(tile);
    }
    listColumn_->addStretch(1);
    content_->setCurrentIndex(2);
}

void MailTemplatePicker::notify(const QString &text)
{
    QWidget *anchor = parentWidget() ? parentWidget() : this;
    if (NoticeHost *host = NoticeHost::ofWindow(anchor)) {
        Notice notice;
        notice.text = text;
        host->showNotice(notice);
    }
}

QCoro::Task<> MailTemplatePicker::create()
{
    QPointer<MailTemplatePicker> self(this);
    QPointer<MailTemplateEditor> editor = new MailTemplateEditor(this);
    editor->open();
    co_await kit::dialogFinished(editor.data());
    if (!self || !editor)
        co_return;
    const std::optional<MailTemplate> made = editor->result();
    editor->deleteLater();
    if (!made)
        co_return;
    const auto repository = repository_;
    const AppL10n t = textsOf(parentWidget());
    bool saved = false;
    try {
        co_await repository->save(made->name, made->subject, made->body);
        saved = true;
    } catch (...) {
    }
    if (!self || !isVisible())
        co_return;
    if (saved)
        co_await reload();
    else
        notify(t.templatesSaveFailed());
}

QCoro::Task<> MailTemplatePicker::remove(MailTemplate mailTemplate)
{
    QPointer<MailTemplatePicker> self(this);
    const AppL10n t = textsOf(parentWidget());
    QPointer<QDialog> confirm = new QDialog(this);
    confirm->setObjectName(QStringLiteral("templateDeleteConfirm"));
    auto *column = new QVBoxLayout(confirm);
    auto *text = new QLabel(t.templatesDeleteConfirm(kit::withoutBidiControls(mailTemplate.name)), confirm);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    column->addWidget(text);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(t.actionCancel(), confirm);
    cancel->setObjectName(QStringLiteral("templateDeleteCancel"));
    auto *ok = new QPushButton(t.actionDelete(), confirm);
    ok->setObjectName(QStringLiteral("templateDeleteOk"));
    row->addWidget(cancel);
    row->addWidget(ok);
    column->addLayout(row);
    connect(cancel, &QPushButton::clicked, confirm, &QDialog::reject);
    connect(ok, &QPushButton::clicked, confirm, &QDialog::accept);
    confirm->open();
    const int answer = co_await kit::dialogFinished(confirm.data());
    if (confirm) {
        confirm->setObjectName(QString());
        confirm->deleteLater();
    }
    if (!self || answer != QDialog::Accepted)
        co_return;
    const auto repository = repository_;
    bool removed = false;
    try {
        co_await repository->remove(mailTemplate.id);
        removed = true;
    } catch (...) {
    }
    if (!self || !isVisible())
        co_return;
    if (removed)
        co_await reload();
    else
        notify(t.templatesDeleteFailed());
}

MailTemplateEditor::MailTemplateEditor(QWidget *parent) : QDialog(parent)
{
    const AppL10n t = textsOf(parent);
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
    body_->setMinimumHeight(3 * line + 12);
    body_->setMaximumHeight(8 * line + 12);
    fields->addWidget(body_);
    column->addWidget(form);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(t.actionCancel(), this);
    cancel->setAutoDefault(false);
    auto *save = new QPushButton(t.actionSave(), this);
    save->setObjectName(QStringLiteral("templateSaveButton"));
    save->setProperty("variant", QStringLiteral("filled"));
    row->addWidget(cancel);
    row->addWidget(save);
    column->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &MailTemplateEditor::save);
    name_->setFocus();
}

void MailTemplateEditor::save()
{
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        nameError_->show();
        return;
    }
    result_ = MailTemplate{QString(), name, subject_->text().trimmed(), body_->toPlainText()};
    accept();
}

QCoro::Task<std::optional<MailTemplate>> showMailTemplatePicker(
    QWidget *context, std::shared_ptr<MailTemplateRepository> repository)
{
    QPointer<MailTemplatePicker> picker = new MailTemplatePicker(std::move(repository),
                                                                 context ? context->window() : nullptr);
    picker->open();
    co_await kit::dialogFinished(picker.data());
    if (!picker)
        co_return std::nullopt;
    const std::optional<MailTemplate> chosen = picker->chosen();
    picker->deleteLater();
    co_return chosen;
}

ComposePrefill prefillFromTemplate(const MailTemplate &mailTemplate)
{
    ComposePrefill p;
    p.subject = mailTemplate.subject;
    p.body = mailTemplate.body;
    p.importance = QStringLiteral("NORMAL");
    return p;
}
