/*
 * Builds the dialogs for disconnecting an account and for entering its password, as coroutines
 * that resume once the dialog is over. DialogPage lays out a page, a builder handed to the dialog
 * kit fills it, and the buttons end the dialog by closing its route, with a value where an answer
 * is needed. sharedMailboxesCarriedBy finds the mailboxes that depend on an account, which the
 * blocking dialog lists. The password dialog leaves the storing to the caller's function and has a
 * line of its own for error texts.
 */
#include "features/account/presentation/account_dialogs.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/dialog_page.h"
#include "kit/dialogs/edit_until_saved.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/icons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// The text may come from outside. Bidi controls are removed so that it cannot reorder the words
// around it, and PlainText keeps QLabel from guessing that it is rich text and rendering markup.
QLabel *textLabel(const QString &text, QWidget *parent, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

// A dialog page: a title, the content, then the actions aligned right.
struct DialogPage {
    // Nothing here is owned by this helper: the layouts belong to the page, which is created
    // without a parent and returned by the builder, so it outlives the DialogPage on the stack.
    QWidget *page;
    QVBoxLayout *content;
    QHBoxLayout *actions;

    DialogPage(const QString &key, const QString &title)
    {
        page = new QWidget;
        page->setObjectName(key);
        page->setMinimumWidth(360);
        page->setMaximumWidth(480);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(24, 20, 24, 16);
        column->setSpacing(12);
        column->addWidget(textLabel(title, page, 18, QFont::DemiBold));
        content = new QVBoxLayout;
        content->setSpacing(8);
        column->addLayout(content);
        actions = new QHBoxLayout;
        // The stretch has to come before the buttons: it takes the spare width and pushes them
        // right, in the order of the button() calls.
        actions->addStretch(1);
        column->addLayout(actions);
    }

    QPushButton *button(const QString &text, const QString &variant, const QString &key = {})
    {
        auto *b = new QPushButton(text, page);
        b->setProperty("variant", variant);
        if (!key.isEmpty())
            b->setObjectName(key);
        actions->addWidget(b);
        return b;
    }
};

} // namespace

QList<MailAccount> sharedMailboxesCarriedBy(const MailAccount &account, const QList<MailAccount> &accounts)
{
    QList<MailAccount> shared;
    // The optional is tested before it is read, so a mailbox without a parent cannot match. One
    // level is searched: mailboxes reached through a shared one are not followed.
    for (const MailAccount &a : accounts)
        if (a.delegatedParentId && *a.delegatedParentId == account.id)
            shared.append(a);
    return shared;
}

// The account and the list are taken by value because the coroutine suspends while the dialog is
// open, when a caller's temporaries may be gone.
QCoro::Task<> showSharedMailboxesBlockDialog(QWidget *context, MailAccount account,
                                             QList<MailAccount> sharedMailboxes)
{
    const AppL10n texts = viewTexts(context);
    QStringList addresses;
    for (const MailAccount &a : sharedMailboxes)
        addresses << a.emailAddress.oneLine();
    // Captures by reference: the locals live in the coroutine frame until the awaited dialog ends,
    // so the builder must not be run after that.
    kit::AppDialogBuilder buildDialog = [&](kit::AppDialogRoute &route) {
        DialogPage d(QStringLiteral("accountRemoveBlockedDialog"), texts.accountDisconnectBlockedTitle());
        d.content->addWidget(
            textLabel(texts.accountDisconnectBlockedBody(account.emailAddress.oneLine(), int(addresses.size()),
                                                         addresses.join(QStringLiteral(", "))),
                      d.page, 13));
        // The route is also the connection's context object, so the handler is disconnected when
        // the route it refers to is destroyed.
        QObject::connect(d.button(texts.actionUnderstood(), QStringLiteral("text")), &QPushButton::clicked,
                         &route, [&route] { route.close(true); });
        return d.page;
    };
    co_await kit::showAppDialog(context, std::move(buildDialog));
}

QCoro::Task<bool> confirmAccountDisconnect(QWidget *context, QString emailAddress)
{
    const AppL10n texts = viewTexts(context);
    kit::AppDialogBuilder buildDialog = [&](kit::AppDialogRoute &route) {
        DialogPage d(QStringLiteral("accountRemoveDialog"), texts.accountRemoveTitle());
        d.content->addWidget(textLabel(texts.accountRemoveBody(emailAddress), d.page, 13));
        QObject::connect(d.button(texts.actionCancel(), QStringLiteral("text")), &QPushButton::clicked,
                         &route, [&route] { route.close(false); });
        QObject::connect(d.button(texts.actionDisconnect(), QStringLiteral("filled"),
                                  QStringLiteral("accountRemoveConfirm")),
                         &QPushButton::clicked, &route, [&route] { route.close(true); });
        return d.page;
    };
    const QVariant answer = co_await kit::showAppDialog(context, std::move(buildDialog));
    // Disconnecting takes an explicit true. A dialog closed without a value gives an invalid
    // answer, which counts as no, like Cancel.
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<bool> askAccountCredentials(QWidget *context, CredentialsSave save)
{
    const AppL10n texts = viewTexts(context);
    // Shared by the builder, which creates the error line, and the failure sink, which writes to
    // it later. The QPointer turns null when the label is destroyed, so a late message does not
    // follow a dangling pointer.
    auto failure = std::make_shared<QPointer<QLabel>>();
    kit::AppDialogBuilder buildDialog = [texts, failure](kit::AppDialogRoute &route) {
        DialogPage d(QStringLiteral("credentialsDialog"), texts.accountCredentialsTitle());
        d.content->addWidget(textLabel(texts.accountCredentialsBody(), d.page, 12));
        d.content->addWidget(textLabel(texts.commonPassword(), d.page, 12, QFont::Medium));
        auto *field = new QLineEdit(d.page);
        field->setObjectName(QStringLiteral("credentialsPasswordField"));
        field->setEchoMode(QLineEdit::Password);
        field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        const QColor muted = field->palette().color(QPalette::PlaceholderText);
        QAction *reveal = field->addAction(kit::Icons::icon(QStringLiteral("visibility"), muted, 18),
                                           QLineEdit::TrailingPosition);
        reveal->setObjectName(QStringLiteral("credentialsReveal"));
        QObject::connect(reveal, &QAction::triggered, field, [field, reveal, muted] {
            // Read before the mode changes: if the password was hidden, it becomes readable and
            // the icon switches to visibility_off, which stands for the next click.
            const bool hidden = field->echoMode() == QLineEdit::Password;
            field->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
            reveal->setIcon(
                kit::Icons::icon(hidden ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                 muted, 18));
        });
        d.content->addWidget(field);
        auto *helper = textLabel(texts.accountCredentialsHelper(), d.page, 11);
        helper->setForegroundRole(QPalette::PlaceholderText);
        d.content->addWidget(helper);
        // Said under the field, above the buttons.
        *failure = appDialogErrorLine(d.page, QStringLiteral("credentialsError"));
        // removeWidget takes the label out of the page's outer layout without deleting it, so it
        // can be added to the content, where it lands below the helper text.
        d.page->layout()->removeWidget(*failure);
        d.content->addWidget(*failure);
        // Closes without a value on purpose: close(false) would give a valid answer, and the
        // result below is judged by validity alone.
        QObject::connect(d.button(texts.actionCancel(), QStringLiteral("text")), &QPushButton::clicked,
                         &route, [&route] { route.close(); });
        QPushButton *confirm = d.button(texts.accountSaveAndSync(), QStringLiteral("filled"),
                                        QStringLiteral("credentialsSubmit"));
        disableWhileSaving(route, confirm);
        closeWithTypedSecret(route, confirm, field, *failure);
        return d.page;
    };
    // Adapts the caller's function, which takes the password as text, to the kit's QVariant form
    // and passes its result through. The lambda is a coroutine that reads `save` from the lambda
    // object, so that object must stay alive until the call has finished.
    kit::EditorSave store = [save = std::move(save)](QVariant value) -> QCoro::Task<std::optional<QString>> {
        co_return co_await save(value.toString());
    };
    kit::SaveFailureSink said = [failure](const QString &text) { setAppDialogError(*failure, text); };
    const QVariant stored = co_await kit::showEditorUntilSaved(context, std::move(buildDialog),
                                                               std::move(store), std::move(said));
    // The password itself is not returned; the caller learns just whether the editor ended with a
    // value.
    co_return stored.isValid();
}
