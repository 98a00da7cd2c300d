/*
 * Holds the current mail inputs and shows them as lines of text in one label. The constructor and
 * setInputs() both store the inputs and then call render(), which writes the whole text again.
 */
#include "app/scaffold/mail_shell.h"

#include <QLabel>
#include <QVBoxLayout>

MailShell::MailShell(MailShellInputs inputs, QWidget *parent) : QWidget(parent), inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("mailShell"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 48, 24, 24);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("mailShellSummary"));
    // Folder names and search text are shown as they are, never read as markup.
    summary_->setTextFormat(Qt::PlainText);
    summary_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary_);
    render();
}

void MailShell::setInputs(const MailShellInputs &inputs)
{
    // Equal inputs stop here, so inputsChanged() tells of real changes only.
    if (inputs == inputs_)
        return;
    inputs_ = inputs;
    // The label is brought up to date before the signal, so a listener finds both inputs() and the
    // text already new.
    render();
    Q_EMIT inputsChanged();
}

// An absent optional shows as "-", whereas one that is present but empty leaves nothing after the
// colon.
void MailShell::render()
{
    // The mail window's panes come with the shell itself; until then it states its inputs.
    QStringList lines;
    lines << QStringLiteral("Courrier") << QString()
          << QStringLiteral("folder: %1").arg(inputs_.folder)
          << QStringLiteral("messageId: %1").arg(inputs_.messageId.value_or(QStringLiteral("-")))
          << QStringLiteral("q: %1").arg(inputs_.searchText.value_or(QStringLiteral("-")))
          << QStringLiteral("scope: %1").arg(inputs_.searchScope.value_or(QStringLiteral("-")))
          << QStringLiteral("parametres: %1").arg(inputs_.openSettings ? QStringLiteral("1") : QStringLiteral("0"))
          << QStringLiteral("ajouterCompte: %1").arg(inputs_.openAddAccount ? QStringLiteral("1") : QStringLiteral("0"));
    summary_->setText(lines.join(u'\n'));
}
