// The ways a person opens the editors that fill their fields from the server, shared by the
// journeys that open them on crafted values.
#pragma once

#include "core/widgets/dialog_page.h"
#include "features/account/presentation/contacts_list_view.h"
#include "features/account/presentation/folder_sidebar.h"
#include "features/account/presentation/folder_sidebar_delegate.h"
#include "features/account/presentation/folder_sidebar_model.h"
#include "features/account/presentation/folder_sidebar_view.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/presentation/calendar_screen.h"
#include "features/calendar/presentation/month_grid_view.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "l10n/app_l10n.h"
#include "support/journey_harness.h"

#include <QApplication>
#include <QMenu>

#include <functional>

namespace stored_editors {

using J = JourneyHarness;

inline bool closeDialogs()
{
    return J::waitFor([] {
        // The settings, and the editors a save left open.
        QWidget *open = QApplication::activePopupWidget();
        for (const char *name :
             {"settingsDialog", "renameFolderDialog", "categoriesDialog", "ruleDialog",
              "contactCategoryDialog", "contactEditorDialog", "newEventDialog", "calendarEventDialog"})
            if (!open)
                open = J::find(QLatin1String(name));
        if (!open)
            return true;
        J::press(Qt::Key_Escape);
        return false;
    });
}

inline bool settingsSection(int category, int sub, const QString &panel)
{
    const auto clickShown = [](const QString &key) {
        return J::waitFor([&key] { return J::find(key) != nullptr; }) && J::click(key);
    };
    return closeDialogs() && J::click(QStringLiteral("headerSettingsButton"))
           && clickShown(QStringLiteral("settingsDialogCategory-%1").arg(category))
           && clickShown(QStringLiteral("settingsDialogSub-%1").arg(sub))
           && J::waitFor([&panel] { return J::find(panel) != nullptr; });
}

// A click on `part` of the first folder-pane row `wanted` takes, where the row's delegate draws
// it; `hoverFirst` for a part drawn only under the pointer.
inline bool clickFolderPanePart(const std::function<bool(const FolderPaneRow &)> &wanted,
                                FolderSidebarDelegate::Part part, bool hoverFirst)
{
    auto *sidebar = J::find<FolderSidebar>(QStringLiteral("folderSidebar"));
    if (!sidebar)
        return false;
    FolderSidebarView *view = sidebar->listView();
    auto *delegate = qobject_cast<FolderSidebarDelegate *>(view->itemDelegate());
    for (int row = 0; delegate && row < sidebar->model()->rowCount(); ++row) {
        if (!wanted(sidebar->model()->paneRow(row)))
            continue;
        const QModelIndex index = sidebar->model()->index(row, 0);
        view->scrollTo(index);
        const QRect rect = view->visualRect(index);
        if (hoverFirst && !J::hover(view->viewport(), rect.center()))
            return false;
        for (int x = rect.right(); x > rect.left(); --x) {
            const QPoint at(x, rect.center().y());
            if (delegate->partAt(rect, index, at, true) == part)
                return J::click(view->viewport(), {}, at);
        }
    }
    return false;
}

// The folder's row in the folder pane: its menu button.
inline bool openFolderMenu(const QString &folderId)
{
    return clickFolderPanePart(
        [&folderId](const FolderPaneRow &pane) {
            return pane.kind == FolderPaneRow::FolderTile && pane.folder && pane.folder->id == folderId;
        },
        FolderSidebarDelegate::Part::menu, true);
}

// The message's row in the list: a right click, then "Categorize" in its menu.
inline bool categorizeFromRow(const QString &id)
{
    auto *view = J::find<MessageRowsView>(QStringLiteral("messageRows"));
    const int row = view ? view->listModel()->rowOfMessage(id) : -1;
    if (row < 0)
        return false;
    view->scrollTo(view->listModel()->index(row));
    const QRect r = view->rowRect(row);
    if (!J::click(view->viewport(), {}, QPoint(r.left() + 120, r.bottom() - 8), Qt::RightButton)
        || !J::waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }))
        return false;
    return J::clickMenuEntry(viewTexts(view).categorize());
}

// The contact's row in the contacts list, selected, then the ribbon's `command`, which opens
// `dialog`.
inline bool onContact(const QString &address, const QString &command, const QString &dialog)
{
    if (J::find(dialog))
        return true; // a slow machine showed it after an earlier try's wait
    auto *list = J::find<ContactsListView>(QStringLiteral("contactsList"));
    if (!list)
        return false;
    const QList<Contact> &cards = list->contactsModel()->contacts();
    int row = -1;
    for (int i = 0; i < cards.size(); ++i)
        if (cards.at(i).addressToWrite() == address)
            row = i;
    if (row < 0)
        return false;
    list->scrollTo(list->contactsModel()->index(row));
    // The ribbon's command turns on once the selection has reached it; a click before that is
    // lost, so the caller's wait tries again until the dialog shows.
    return J::click(list->viewport(), {}, list->rowRect(row).center() - QPoint(100, 0))
           && J::waitFor([&command] {
                  QWidget *button = J::find(command);
                  return button && button->isEnabled();
              })
           && J::click(command) && J::waitFor([&dialog] { return J::find(dialog) != nullptr; });
}

inline bool editContact(const QString &address)
{
    return onContact(address, QStringLiteral("ribbonEditContact"), QStringLiteral("contactEditorDialog"));
}

// The chip of a one-off timed event in the month shown.
inline QWidget *eventChip()
{
    auto *screen = J::find<CalendarScreen>(QStringLiteral("calendarScreen"));
    const CalendarLoaded *loaded = screen ? screen->cubit()->loaded() : nullptr;
    if (!loaded)
        return nullptr;
    QHash<QString, int> seen;
    for (const QDate &day : loaded->byDay.days())
        for (const CalendarOccurrence &o : loaded->byDay.at(day))
            ++seen[o.eventId];
    for (const QDate &day : loaded->byDay.days())
        for (const CalendarOccurrence &o : loaded->byDay.at(day)) {
            if (o.allDay || o.isCancelled() || seen.value(o.eventId) != 1)
                continue;
            for (QWidget *chip :
                 screen->monthGrid()->findChildren<QWidget *>(QStringLiteral("calendarEvent-") + o.eventId))
                if (chip->isVisible() && chip->height() > 0)
                    return chip;
        }
    return nullptr;
}

} // namespace stored_editors
