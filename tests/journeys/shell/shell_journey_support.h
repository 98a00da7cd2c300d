// Steps of a person's way around the mail window, shared by the shell's journeys and the
// random-input soak: find the shell, click a folder or a message row, read the shown lists.
#pragma once

#include "support/journey_harness.h"

#include "app/shell/mail_shell.h"
#include "app/shell/shell_folder_list.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/presentation/folder_sidebar_model.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "localsuite/mailbox_store.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>

namespace shelljourney {

inline MailShell *shell()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = w->findChild<MailShell *>(); s && s->isVisible())
            return s;
    return nullptr;
}

inline const FolderListLoaded *folders()
{
    MailShell *s = shell();
    return s && s->folderList() && s->folderList()->cubit() ? s->folderList()->cubit()->loaded() : nullptr;
}

inline MessageListCubit *openList()
{
    MailShell *s = shell();
    return s && s->listProvider() ? s->listProvider()->current() : nullptr;
}

inline const MessageListLoaded *shownList()
{
    MessageListCubit *list = openList();
    return list ? std::get_if<MessageListLoaded>(&list->state()) : nullptr;
}

// A click on the folder pane's row of that folder (its place in the tree, not a favourite).
inline bool clickFolder(const QString &folderId)
{
    auto *view = JourneyHarness::find<QListView>(QStringLiteral("folderSidebarList"));
    if (!view || !view->model())
        return false;
    QModelIndex found;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        if (index.data(FolderSidebarModel::FolderIdRole).toString() == folderId)
            found = index;
    }
    if (!found.isValid())
        return false;
    view->scrollTo(found);
    const QRect rect = view->visualRect(found);
    return JourneyHarness::click(view->viewport(), {}, rect.center());
}

// Picks the account in the switcher, as a person does, and waits until its folders are listed.
inline bool pickAccount(const QString &accountId)
{
    return JourneyHarness::pickFromButtonMenu(QStringLiteral("accountSwitcher"),
                                              QStringLiteral("accountEntry-") + accountId)
           && JourneyHarness::waitFor([&accountId] {
                  const FolderListLoaded *loaded = folders();
                  return loaded && loaded->accountId == accountId;
              });
}

// The shown row of the message, or -1.
inline int rowOf(MessageRowsView *rows, const QString &messageId)
{
    for (int row = 0; row < rows->model()->rowCount(); ++row)
        if (rows->model()->index(row, 0).data(MessageListModel::MessageIdRole).toString() == messageId)
            return row;
    return -1;
}

inline bool clickMessage(const QString &messageId, Qt::KeyboardModifiers modifiers = {})
{
    auto *rows = JourneyHarness::find<MessageRowsView>(QStringLiteral("messageRows"));
    if (!rows)
        return false;
    const int row = rowOf(rows, messageId);
    if (row < 0)
        return false;
    rows->scrollTo(rows->model()->index(row, 0));
    // Left of the row's hover actions, on its text.
    const QRect rect = rows->rowRect(row);
    return JourneyHarness::click(rows->viewport(), modifiers,
                                 QPoint(rect.left() + rect.width() / 3, rect.center().y()));
}

// Opens the message by a click on its row, as a person does. On a loaded machine the press's own
// work can outlast the list's long press, which selects the row instead of opening it, or the
// click can come while the list is still busy: the selection is then left by its close button
// and the row clicked again, as a person would.
inline bool openMessageByClick(const QString &messageId)
{
    const auto selecting = [] {
        return JourneyHarness::findVisible(QStringLiteral("selectionBar")) != nullptr;
    };
    const auto opened = [] {
        return JourneyHarness::findVisible(QStringLiteral("messageDetailView")) != nullptr;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!JourneyHarness::waitFor([&messageId] { return clickMessage(messageId); }))
            return false;
        JourneyHarness::waitFor([&] { return selecting() || opened(); });
        if (opened() && !selecting())
            return true;
        qWarning("journey: the row's click opened nothing (attempt %d); clicked again", attempt + 1);
        if (selecting()
            && (!JourneyHarness::click(QStringLiteral("selectionCloseButton"))
                || !JourneyHarness::waitFor([&selecting] { return !selecting(); })))
            return false;
    }
    return false;
}

// One message put straight into the signed-in account's Archive on the server, with the look
// `fill` gives it, and the Archive opened by a click on its folder row until the list shows it.
// The message's id, or an empty string when the account has no Archive or the row never came.
inline QString putInArchiveAndShowIt(JourneyHarness &journey,
                                     const std::function<void(localsuite::NewMessage &)> &fill)
{
    const FolderListLoaded *loaded = folders();
    if (!loaded || !loaded->accountId)
        return {};
    const std::optional<Folder> archive = loaded->folderByType(QStringLiteral("ARCHIVE"));
    if (!archive)
        return {};
    localsuite::MailboxStore store(journey.server().server());
    localsuite::NewMessage m;
    m.accountId = *loaded->accountId;
    m.folderId = archive->id;
    m.receivedAt = QDateTime::currentDateTimeUtc();
    fill(m);
    const QString id = store.insert(m);
    store.refreshCounts(m.accountId);
    if (!clickFolder(archive->id))
        return {};
    const bool shown = JourneyHarness::waitFor([&id] {
        const MessageListLoaded *list = shownList();
        return list
               && std::any_of(list->messages.cbegin(), list->messages.cend(),
                              [&id](const MessageSummary &s) { return s.id == id; });
    });
    return shown ? id : QString();
}

// The date in the open message's body: a click on it, where the body's browser draws it.
inline bool clickDateIn(const QString &text)
{
    QWidget *body = JourneyHarness::find(QStringLiteral("messageBody"));
    auto *browser = body ? body->findChild<QTextBrowser *>() : nullptr;
    if (!browser || !browser->isVisible())
        return false;
    const QTextCursor found = browser->document()->find(text);
    if (found.isNull())
        return false;
    QTextCursor inside(browser->document());
    inside.setPosition(found.selectionStart() + 2);
    return JourneyHarness::click(browser->viewport(), {}, browser->cursorRect(inside).center());
}

} // namespace shelljourney
