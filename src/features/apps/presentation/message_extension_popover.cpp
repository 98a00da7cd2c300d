/*
 * Opens an app in a dialog over the compose window and puts the file picked there into the message
 * as a link. showMessageExtension() builds a MessageExtensionHost inside the dialog and waits for
 * the result. The host draws the header and the app, and knows neither the dialog nor the editor:
 * it reports through two callbacks, one for a pick and one for closing. The caller gets true after
 * a pick and false otherwise.
 */
#include "features/apps/presentation/message_extension_popover.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/provided.h"
#include "features/apps/presentation/app_view_parts.h"
#include "features/apps/presentation/file_link.h"
#include "features/apps/presentation/files_insert_extension.h"
#include "features/files/data/files_repository.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/richtext/editor/rich_text_edit.h"
#include "kit/service_registry.h"
#include "l10n/l10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Stands in the app's place when it cannot run. The text is shown as plain text, so markup in it
// is not interpreted.
QLabel *explication(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setObjectName(QStringLiteral("messageExtensionUnsupported"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setContentsMargins(16, 16, 16, 16);
    return label;
}

} // namespace

MessageExtensionHost::MessageExtensionHost(const MailApp &app, std::shared_ptr<FilesRepository> repository,
                                           std::function<void(FileLink)> onPick,
                                           std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("messageExtensionPopover"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    const AppL10n t = viewTexts(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 4, 4);
    header->setSpacing(8);
    header->addWidget(app_parts::appIcon(app, this));
    header->addWidget(app_parts::appTitle(app, QStringLiteral("messageExtensionTitle"), this), 1);
    auto *close = app_parts::closeButton(QStringLiteral("messageExtensionClose"), t.readingClose(), this);
    connect(close, &QToolButton::clicked, this, [onClose] {
        if (onClose)
            onClose();
    });
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(app_parts::headerDivider(this));
    QWidget *content = nullptr;
    // The picker needs both this id and a repository; without the repository a text says it is
    // unavailable, and any other id gets the unsupported text. The cast gives both arms of the
    // conditional the common type QWidget.
    if (app.id == QLatin1String("files-insert"))
        content = repository
                      ? static_cast<QWidget *>(new FilesInsertExtension(repository, std::move(onPick), this))
                      : explication(t.messageExtensionVelbofilesIndisponible(), this);
    else
        content = explication(t.messageExtensionNonPriseEnCharge(), this);
    column->addWidget(content, 1);
}

QCoro::Task<bool> showMessageExtension(QWidget *context, MailApp app,
                                       QPointer<kit::richtext::RichTextEdit> editor)
{
    // May be null, in which case the host shows its explanation instead of the picker.
    const std::shared_ptr<FilesRepository> repository = kit::diOrNull<FilesRepository>();
    kit::AppDialogBuilder buildDialog = [app, repository, editor](kit::AppDialogRoute &route) {
        // The callbacks run later, on a click, when the dialog or the editor may already be gone;
        // the QPointers turn null then and are tested before use.
        QPointer<kit::AppDialogRoute> r(&route);
        return new MessageExtensionHost(
            app, repository,
            [r, editor](FileLink link) {
                // The link goes in before the dialog closes, so the text is in place when the
                // awaiting caller resumes.
                if (editor)
                    insertFileLink(*editor, link);
                if (r)
                    r->close(true);
            },
            [r] {
                if (r)
                    r->close(false);
            },
            &route); // under the window from the start, so its texts follow the window's language
    };
    const QVariant result = co_await kit::showAppDialogAtTop(context, buildDialog);
    // A result without a value counts as no pick.
    co_return result.isValid() && result.toBool();
}
