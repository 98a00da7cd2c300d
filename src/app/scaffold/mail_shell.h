// The mail window: one instance lives across navigations between mail locations and
// receives each new set of inputs.
#pragma once

#include "app/scaffold/mail_shell_inputs.h"

#include <QWidget>

class QLabel;

class MailShell : public QWidget {
    Q_OBJECT
public:
    explicit MailShell(MailShellInputs inputs, QWidget *parent = nullptr);

    const MailShellInputs &inputs() const { return inputs_; }
    void setInputs(const MailShellInputs &inputs);

Q_SIGNALS:
    void inputsChanged();

private:
    void render();

    MailShellInputs inputs_;
    QLabel *summary_;
};
