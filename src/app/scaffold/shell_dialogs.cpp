/*
 * Opens small dialogs that carry only a title and a Close button, each under its own object name,
 * with texts from the L10n provided around `context` or from a default one.
 */
#include "app/scaffold/shell_dialogs.h"

#include "core/widgets/provided.h"
#include "l10n/l10n.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

void showNamedDialog(QWidget *context, const QString &key, const QString &title)
{
    // On the heap and without an owner to delete it, since open() returns at once:
    // WA_DeleteOnClose ends it. A null context gives a dialog without a parent.
    auto *dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(key);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    auto *label = new QLabel(title, dialog);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    // Close has the reject role, so the box reports it as rejected().
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->open();
}

AppL10n textsFor(QWidget *context)
{
    if (L10n *l10n = provided<L10n>(context))
        return l10n->current();
    return L10n().current();
}

} // namespace

void showSettingsDialog(QWidget *context)
{
    showNamedDialog(context, QStringLiteral("settingsDialog"), textsFor(context).navSettings());
}

void showAddAccountDialog(QWidget *context)
{
    showNamedDialog(context, QStringLiteral("addAccountDialog"), textsFor(context).accountAddTitle());
}
