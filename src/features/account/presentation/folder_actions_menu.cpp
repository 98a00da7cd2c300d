/*
 * Builds the menu of a folder row and runs the dialogs behind its entries. The page builders in
 * the anonymous namespace lay out a dialog, and their buttons close its route with a QVariant,
 * which the awaiting coroutine reads as the answer. Creating and renaming share editFolderName,
 * which differs only in the texts and the save function it is given, while deleting waits for a
 * yes or no first. The changes themselves are made by FolderActions, and a coroutine that resumes
 * after a dialog checks that its context widget still exists before calling it.
 */
#include "features/account/presentation/folder_actions_menu.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/plain_label.h"
#include "kit/dialogs/edit_until_saved.h"
#include "kit/icons.h"
#include "kit/safe_html/outside_text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace FolderActionsMenu {

namespace {

// The page is made without a parent and handed back to the builder's caller. `body` is an out
// parameter: it is set to the page's own layout with the heading already in it, so what a caller
// adds next lands below the title. `key` becomes the page's object name.
QWidget *dialogPage(const QString &key, const QString &title, QVBoxLayout *&body)
{
    auto *page = new QWidget;
    page->setObjectName(key);
    page->setMinimumWidth(360);
    page->setMaximumWidth(480);
    body = new QVBoxLayout(page);
    body->setContentsMargins(24, 24, 24, 16);
    body->setSpacing(14);
    QLabel *heading = wrappedPlainLabel(title, page);
    QFont f = heading->font();
    f.setPixelSize(20);
    f.setWeight(QFont::DemiBold);
    heading->setFont(f);
    body->addWidget(heading);
    return page;
}

// An empty `key` leaves the button without an object name, as for the Cancel buttons. The variant
// is set as a dynamic property, not as a style here.
QPushButton *action(const QString &text, const char *variant, QWidget *parent, const QString &key = {})
{
    auto *b = new QPushButton(text, parent);
    b->setProperty("variant", QString::fromLatin1(variant));
    if (!key.isEmpty())
        b->setObjectName(key);
    return b;
}

// Completes with true only for the Delete button. Cancel closes with false, and a dialog that ends
// without a value gives an invalid QVariant, which counts as false too.
QCoro::Task<bool> confirmDelete(QWidget *context, Folder folder)
{
    const AppL10n t = viewTexts(context);
    // Named first: g++ 12 destroys a lambda temporary of a co_await operand twice.
    const kit::AppDialogBuilder builder = [t, folder](kit::AppDialogRoute &route) {
        // Filled in by dialogPage, so it must not be used before that call.
        QVBoxLayout *body = nullptr;
        QWidget *page = dialogPage(QStringLiteral("deleteFolderDialog"), t.folderDeleteTitle(), body);
        body->addWidget(wrappedPlainLabel(t.folderDeleteBody(folder.name.oneLine()), page));
        auto *cancel = action(t.actionCancel(), "text", page);
        auto *confirm = action(t.actionDelete(), "filled", page, QStringLiteral("confirmDeleteFolderButton"));
        confirm->setProperty("tone", QStringLiteral("error"));
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(false); });
        QObject::connect(confirm, &QPushButton::clicked, &route, [&route] { route.close(true); });
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(cancel);
        row->addWidget(confirm);
        body->addLayout(row);
        return page;
    };
    const QVariant answer = co_await kit::showAppDialog(context, builder);
    co_return answer.isValid() && answer.toBool();
}

} // namespace

namespace {

// The name dialog's page: its route closes with the name as typed (even empty) on the submit
// button or Enter, with nothing on Cancel.
kit::AppDialogBuilder nameDialogBuilder(const AppL10n &t, const NameDialog &d)
{
    // The texts and the dialog description are captured by value, because the builder is returned
    // and runs after the references it was made from may be gone.
    return [t, d](kit::AppDialogRoute &route) {
        QVBoxLayout *body = nullptr;
        QWidget *page = dialogPage(d.dialogKey, d.title, body);
        body->addWidget(wrappedPlainLabel(t.folderNameLabel(), page));
        auto *name = new QLineEdit(page);
        name->setObjectName(d.fieldKey);
        // A new folder comes with no initial name, so its field is left untouched and shows the
        // placeholder. Only a rename puts the stored name in.
        if (!d.initialName.isEmpty())
            kit::showStoredText(name, d.initialName);
        name->setPlaceholderText(QStringLiteral("Projets"));
        body->addWidget(name);
        auto *cancel = action(t.actionCancel(), "text", page);
        auto *submit = action(d.submitLabel, "filled", page, d.submitKey);
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(); });
        // As typed, even empty: the caller decides what an empty name means. Left as shown,
        // the stored name as it came.
        const auto send = [&route, name] { route.close(QVariant(kit::textToSave(name))); };
        QObject::connect(submit, &QPushButton::clicked, &route, send);
        QObject::connect(name, &QLineEdit::returnPressed, &route, send);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(cancel);
        row->addWidget(submit);
        body->addLayout(row);
        // Focus given to the page as a whole is passed on to the field, so the name can be typed
        // without a click.
        page->setFocusProxy(name);
        name->setFocus();
        return page;
    };
}

using NameSave = std::function<QCoro::Task<std::optional<QString>>(FolderActions *actions, QString name)>;

// The name dialog until `save` makes the change (or the person leaves it): a refusal is said
// with its cause above the dialog, which keeps the name as typed.
QCoro::Task<> editFolderName(QWidget *context, FolderActions *actions, NameDialog d, NameSave save)
{
    QPointer<QWidget> guard(context);
    // An empty optional ends the editing, and a text is the cause of a refusal. The context is
    // tested on each submit, since the dialog may stay open for a long time between attempts.
    kit::EditorSave saveName = [guard, actions, save](QVariant value) -> QCoro::Task<std::optional<QString>> {
        // A blank name does nothing, and the dialog goes.
        if (!guard || !actions || value.toString().trimmed().isEmpty())
            co_return std::nullopt;
        // Only the blank test trims. A name typed as "  Work " passes it and reaches `save` with
        // its spaces.
        co_return co_await save(actions, value.toString());
    };
    // The cause goes out through the actions' own notice, and is dropped when the context widget
    // has gone.
    kit::SaveFailureSink said = [guard, actions](const QString &text) {
        if (guard && actions)
            actions->notify(text);
    };
    co_await kit::showEditorUntilSaved(context, nameDialogBuilder(viewTexts(context), d), std::move(saveName),
                                       std::move(said));
}

} // namespace

QCoro::Task<std::optional<QString>> askFolderName(QWidget *context, NameDialog d)
{
    const kit::AppDialogBuilder builder = nameDialogBuilder(viewTexts(context), d);
    // Validity, not emptiness, separates the two outcomes: a submitted empty field is a valid
    // QVariant holding "" and yields an empty string, while Cancel closes with no value and yields
    // an empty optional.
    const QVariant answer = co_await kit::showAppDialog(context, builder);
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}

// With a parent the title names it in its one-line form and the folder is created under it;
// without one the plain new-folder title is used and tryCreateFolder receives an empty optional.
QCoro::Task<> newFolder(QWidget *context, FolderActions *actions, std::optional<Folder> parent)
{
    const AppL10n t = viewTexts(context);
    NameDialog d{parent ? t.folderNewSubfolderTitle(parent->name.oneLine()) : t.folderNew(),
                 t.folderCreate(),
                 kit::OutsideText(),
                 QStringLiteral("newFolderNameField"),
                 QStringLiteral("createFolderButton"),
                 QStringLiteral("newFolderDialog")};
    // The parent is copied into the function, so a second attempt after a refusal is made under
    // the same folder as the first.
    NameSave save = [parent](FolderActions *a, QString name) {
        return a->tryCreateFolder(std::move(name), parent);
    };
    co_await editFolderName(context, actions, d, std::move(save));
}

// The field starts from the stored name, and the folder as it was when the dialog opened is what
// identifies the target on each attempt.
QCoro::Task<> renameFolder(QWidget *context, FolderActions *actions, Folder folder)
{
    const AppL10n t = viewTexts(context);
    NameDialog d{t.folderRenameTitle(),
                 t.actionRename(),
                 folder.name,
                 QStringLiteral("renameFolderNameField"),
                 QStringLiteral("renameFolderButton"),
                 QStringLiteral("renameFolderDialog")};
    NameSave save = [folder](FolderActions *a, QString name) {
        return a->tryRenameFolder(folder, std::move(name));
    };
    co_await editFolderName(context, actions, d, std::move(save));
}

// The context is guarded before the wait: the confirmation can outlast the widget that opened it,
// and in that case nothing is deleted even after a yes.
QCoro::Task<> deleteFolder(QWidget *context, FolderActions *actions, Folder folder)
{
    QPointer<QWidget> guard(context);
    const bool confirmed = co_await confirmDelete(context, folder);
    if (confirmed && guard && actions)
        co_await actions->deleteFolder(folder);
}

QCoro::Task<> showGroupsNote(QWidget *context)
{
    const AppL10n t = viewTexts(context);
    const kit::AppDialogBuilder builder = [t](kit::AppDialogRoute &route) {
        QVBoxLayout *body = nullptr;
        QWidget *page = dialogPage(QStringLiteral("newGroupDialog"), t.folderGroupsTitle(), body);
        QLabel *text = wrappedPlainLabel(t.folderGroupsBody(), page);
        QFont f = text->font();
        f.setPixelSize(13);
        text->setFont(f);
        body->addWidget(text);
        auto *close = action(t.actionUnderstood(), "filled", page, QStringLiteral("newGroupDialogClose"));
        // The value only closes the route; the answer is not read below.
        QObject::connect(close, &QPushButton::clicked, &route, [&route] { route.close(true); });
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(close);
        body->addLayout(row);
        return page;
    };
    co_await kit::showAppDialog(context, builder);
}

// Each entry is offered to `add` in turn, and the flags decide which ones appear. For example,
// markRead | remove has the value 9 and gives a menu of two entries, in the order of the calls
// below.
QMenu *build(QWidget *parent, const Folder &folder, Entries entries, FolderActions *actions,
             std::function<void()> onChosen)
{
    const AppL10n t = viewTexts(parent);
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("folderMenu_") + folder.id);
    // Without a parent there is no palette to take the icon colour from, so black is used.
    const QColor colour = parent ? parent->palette().color(QPalette::WindowText) : QColor(Qt::black);
    QPointer<QWidget> context(parent);
    // Captures by reference, which holds because it is called only while build is running.
    const auto add = [&](Entry entry, const char *value, const char *icon, const QString &text,
                         std::function<void()> run) {
        if (!entries.testFlag(entry))
            return;
        QAction *a = menu->addAction(kit::Icons::icon(QString::fromLatin1(icon), colour, 18), text);
        a->setObjectName(QString::fromLatin1(value));
        a->setData(QString::fromLatin1(value));
        // Copies both functions, since the entry is triggered after build has returned. The menu
        // is the connection's context, so the connection ends with it.
        QObject::connect(a, &QAction::triggered, menu, [onChosen, run] {
            if (onChosen)
                onChosen();
            run();
        });
    };
    add(Entry::markRead, "markRead", "done_all", t.folderMarkAllRead(), [actions, folder] {
        if (actions)
            actions->markRead(folder);
    });
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped, so the dialog outlives this handler.
    add(Entry::newSubfolder, "newSubfolder", "create_new_folder", t.folderNewSubfolder(),
        [context, actions, folder] { newFolder(context, actions, folder); });
    add(Entry::rename, "rename", "drive_file_rename_outline", t.actionRename(),
        [context, actions, folder] { renameFolder(context, actions, folder); });
    add(Entry::remove, "delete", "delete", t.actionDelete(),
        [context, actions, folder] { deleteFolder(context, actions, folder); });
    return menu;
}

} // namespace FolderActionsMenu
