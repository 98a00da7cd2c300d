// The mail template picker (list, create, delete, choose) and its small editor, both pages of
// the application's dialog route. Choosing a template only returns it: the caller starts the
// message. The editor stays until its template is stored or given up.
#pragma once

#include "features/messages/domain/mail_template.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class MailTemplateRepository;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class RowListView;
class QStackedWidget;
class QVBoxLayout;

namespace kit {
class AppDialogRoute;
}

class MailTemplatePicker : public QWidget {
    Q_OBJECT
public:
    // `context`: the view it is opened from (its catalogue and notices); the route it is shown
    // in, when there is one, closes as a template is chosen.
    MailTemplatePicker(std::shared_ptr<MailTemplateRepository> repository, QWidget *context = nullptr);

    std::optional<MailTemplate> chosen() const { return chosen_; }
    // True while a list request runs.
    bool isLoading() const { return loading_; }

private:
    QCoro::Task<> reload();
    QCoro::Task<> create();
    QCoro::Task<> remove(MailTemplate mailTemplate);
    void showList(const QList<MailTemplate> &templates);
    void showMessage(const QString &text);
    void notify(const QString &text);
    void choose(const MailTemplate &mailTemplate);
    const MailTemplate *templateOfKey(const QString &rowKey) const;
    QWidget *context() const;

    std::shared_ptr<MailTemplateRepository> repository_;
    QPointer<QWidget> context_;
    std::optional<MailTemplate> chosen_;
    QStackedWidget *content_ = nullptr;
    QLabel *message_ = nullptr;
    RowListView *list_ = nullptr;
    QList<MailTemplate> templates_;
    int generation_ = 0;
    bool loading_ = false;
};

class MailTemplateEditor : public QWidget {
    Q_OBJECT
public:
    // Reads the catalogue of `context`.
    explicit MailTemplateEditor(QWidget *context = nullptr);

    // The template to save, set when the form was valid on save.
    std::optional<MailTemplateDraft> result() const { return result_; }
    // The template as a dialog value, and back.
    static QVariant toValue(const MailTemplateDraft &draft);
    static MailTemplateDraft fromValue(const QVariant &value);

Q_SIGNALS:
    // A valid form on Save; the route closes with it.
    void saved(const MailTemplateDraft &draft);
    void cancelled();

private:
    void save();

    QLineEdit *name_;
    QLabel *nameError_;
    QLineEdit *subject_;
    QPlainTextEdit *body_;
    std::optional<MailTemplateDraft> result_;
};

// The chosen template, or nothing when the picker closed without a choice.
QCoro::Task<std::optional<MailTemplate>> showMailTemplatePicker(
    QWidget *context, std::shared_ptr<MailTemplateRepository> repository);
// The prefill of a message started from a template: its subject and body as stored. The
// compose window shows their shown forms (the subject on one line, the body with its line
// breaks, both without bidi controls) and sends them as stored while the person leaves them.
struct ComposePrefill;
ComposePrefill prefillFromTemplate(const MailTemplate &mailTemplate);
