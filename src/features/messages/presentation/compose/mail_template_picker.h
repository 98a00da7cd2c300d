// The mail template picker (list, create, delete, choose) and its small editor, both in the
// toolkit's standard modal dialog. Choosing a template only returns it: the caller starts
// the message.
#pragma once

#include "features/messages/domain/mail_template.h"

#include <QCoroTask>
#include <QDialog>

#include <memory>
#include <optional>

class MailTemplateRepository;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;

class MailTemplatePicker : public QDialog {
    Q_OBJECT
public:
    MailTemplatePicker(std::shared_ptr<MailTemplateRepository> repository, QWidget *parent = nullptr);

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

    std::shared_ptr<MailTemplateRepository> repository_;
    std::optional<MailTemplate> chosen_;
    QStackedWidget *content_ = nullptr;
    QLabel *message_ = nullptr;
    QWidget *list_ = nullptr;
    QVBoxLayout *listColumn_ = nullptr;
    int generation_ = 0;
    bool loading_ = false;
};

class MailTemplateEditor : public QDialog {
    Q_OBJECT
public:
    explicit MailTemplateEditor(QWidget *parent = nullptr);

    // The template to save (id ""), set when the form was valid on save.
    std::optional<MailTemplate> result() const { return result_; }

private:
    void save();

    QLineEdit *name_;
    QLabel *nameError_;
    QLineEdit *subject_;
    QPlainTextEdit *body_;
    std::optional<MailTemplate> result_;
};

// The chosen template, or nothing when the picker closed without a choice.
QCoro::Task<std::optional<MailTemplate>> showMailTemplatePicker(
    QWidget *context, std::shared_ptr<MailTemplateRepository> repository);
// The prefill of a message started from a template.
struct ComposePrefill;
ComposePrefill prefillFromTemplate(const MailTemplate &mailTemplate);
