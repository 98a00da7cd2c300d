// Editors whose save fails: the rule editor and the mail template editor stay on screen
// holding what was typed, the notice names the cause, and the next Save stores exactly one. The
// same for the event dialog, the date sheet of a message, the shared mailbox, the domain claim,
// the password prompts (reconnection, an unsynchronised account's credentials), a message's
// categories, a new contact, an event's Delete and a sender's sweep, also when a click beside
// them comes while the server is slow to refuse.
// The template picker and its confirmation answer Escape and a click beside them as dialogs do.
#include "core/api/mail_api_client.h"
#include "core/error/app_error.h"
#include "core/error/app_error_text.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/wrap_anywhere_label.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/presentation/folder_sidebar.h"
#include "features/account/presentation/folder_sidebar_delegate.h"
#include "features/account/presentation/folder_sidebar_model.h"
#include "features/account/presentation/folder_sidebar_view.h"
#include "features/account/presentation/rules_screen.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/presentation/calendar_screen.h"
#include "features/calendar/presentation/month_grid_view.h"
#include "features/messages/presentation/compose/compose_window.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "features/messages/presentation/reading/reading_category_chips.h"
#include "journeys/contacts/contacts_journey.h"
#include "journeys/dialogs/stored_editors_journey.h"
#include "journeys/shell/shell_journey_support.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/http/http_client.h"
#include "kit/service_registry.h"
#include "localsuite/database.h"
#include "support/journey_harness.h"
#include "support/row_list_input.h"
#include "support/swept_dialogs.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

using J = JourneyHarness;

// Returns null while no rules screen is on show, so a caller has to test the result before
// reaching the cubit, as rulesNamed does.
RulesScreen *rulesScreen()
{
    return J::find<RulesScreen>(QStringLiteral("rulesScreen"));
}

// Counts the loaded rules whose wire name equals `name` exactly. It returns -1 while there is no
// screen or no loaded state, so a wait for 0 or 1 also waits for the list: "not loaded yet" cannot
// pass for "no such rule".
int rulesNamed(const QString &name)
{
    RulesScreen *screen = rulesScreen();
    // get_if yields null when the state holds another alternative than RulesLoaded, which joins
    // the missing-screen case in the single test below.
    const auto *loaded = screen ? std::get_if<RulesLoaded>(&screen->cubit()->state()) : nullptr;
    if (!loaded)
        return -1;
    // The count runs on past the first match, so a rule stored twice gives 2 and fails a check for
    // 1.
    int count = 0;
    for (const MailRule &rule : loaded->rules)
        count += rule.name.rawForWire() == name ? 1 : 0;
    return count;
}

QString fieldText(const QString &name)
{
    if (auto *line = J::find<QLineEdit>(name))
        return line->text();
    if (auto *plain = J::find<QPlainTextEdit>(name))
        return plain->toPlainText();
    return QStringLiteral("<none>");
}

// Works as rulesNamed does, with -1 until the calendar has loaded. Called with an empty name it
// serves as a plain test for loading: the count of unnamed calendars is 0 or more once there is a
// list, so callers wait for `>= 0`.
int calendarsNamed(const QString &name)
{
    auto *screen = J::find<CalendarScreen>(QStringLiteral("calendarScreen"));
    const CalendarLoaded *loaded = screen ? screen->cubit()->loaded() : nullptr;
    if (!loaded)
        return -1;
    int count = 0;
    for (const CalendarRef &calendar : loaded->calendars)
        count += calendar.name.rawForWire() == name ? 1 : 0;
    return count;
}

int foldersNamed(const QString &name)
{
    auto *sidebar = J::find<FolderSidebar>(QStringLiteral("folderSidebar"));
    // The sidebar can be there before it has a cubit, so both are tested before loaded() is asked.
    // A null at either step ends as -1.
    const FolderListLoaded *loaded = sidebar && sidebar->cubit() ? sidebar->cubit()->loaded() : nullptr;
    if (!loaded)
        return -1;
    int count = 0;
    for (const Folder &folder : loaded->folders)
        count += folder.name.rawForWire() == name ? 1 : 0;
    return count;
}

// A click on the folders header's add button.
bool clickNewFolder()
{
    // The row is chosen by its kind and not by its position, so rows added or removed above the
    // folders header do not change what is clicked.
    return stored_editors::clickFolderPanePart(
        [](const FolderPaneRow &pane) { return pane.kind == FolderPaneRow::FoldersHeader; },
        FolderSidebarDelegate::Part::add, false);
}

// An editor that stores on the server, as a person reaches and fills it.
struct SavingEditor {
    // The same key finds the page again after each step and leads to its route through
    // AppDialogRoute::of. A null result from the search is how the tests see that the dialog has
    // closed.
    QString dialog;     // the page's key
    QString saveButton; // the key of its Save
    // Method and path serve twice: they aim the fault at the write, and stored() compares them for
    // equality with the server's log. A path given here therefore has to be the full one, ids
    // included.
    QString method;     // the write it makes
    QString path;
    // Typed into it: field key -> text.
    QList<std::pair<QString, QString>> typed;
    // The line in it that says why a save failed, and what it says of a server fault.
    QString failureLine;
    // A function instead of a ready text, because the sentence depends on the language of the
    // window, which is known once the dialog is open. The sweep calls it with viewTexts(window)
    // just before it looks for the failure.
    std::function<QString(const AppL10n &)> serverFault;
    // A panel of a dialog that stays once saved (the settings) rather than an editor that closes.
    bool closesOnSave = true;
    // The button of the question asked before the write (a delete's), or "" when none is asked.
    QString confirmButton{};
};

// The page of the dialog each row of the sweep below has driven through a refusal.
QHash<QString, QString> &sweptDialogs()
{
    // A function-local static outlives the test functions, which lets refusedSaveKeepsWhatWasTyped
    // fill it row by row and everyDialogThatWroteWasSwept read it at the end. The key is the sweep
    // row's name, the value the object name of the page it drove.
    static QHash<QString, QString> swept;
    return swept;
}

// The month grid's first chip in sight, of an event of the loaded month.
QWidget *shownEventChip()
{
    // Null covers three cases that callers treat alike: no calendar screen, no loaded month, and
    // no chip on show yet. The "event delete" row polls this function until it gives a chip.
    auto *screen = J::find<CalendarScreen>(QStringLiteral("calendarScreen"));
    const CalendarLoaded *loaded = screen ? screen->cubit()->loaded() : nullptr;
    if (!loaded)
        return nullptr;
    // Goes from the loaded occurrences to the widgets, by the object name built from the event's
    // id. One event can have several chips or hidden ones, so each candidate must be visible and
    // have some height before it is taken as something that can be clicked.
    for (const QDate &day : loaded->byDay.days())
        for (const CalendarOccurrence &o : loaded->byDay.at(day))
            for (QWidget *chip :
                 screen->monthGrid()->findChildren<QWidget *>(QStringLiteral("calendarEvent-") + o.eventId))
                if (chip->isVisible() && chip->height() > 0)
                    return chip;
    return nullptr;
}

// A click on the message's row in the list.
bool clickMessageRow(const QString &id)
{
    // Returns false while the list is missing or does not hold the message, which makes it fit for
    // waitFor: a deposited message may reach the list some time after sign-in.
    auto *view = J::find<MessageRowsView>(QStringLiteral("messageRows"));
    const int row = view ? view->listModel()->rowOfMessage(id) : -1;
    if (row < 0)
        return false;
    // Scrolling comes before rowRect, because the rectangle is in viewport coordinates and changes
    // with the scroll position. Read earlier, it could point at another row or outside the view.
    view->scrollTo(view->listModel()->index(row));
    const QRect r = view->rowRect(row);
    // The point is taken from the row's left and bottom edges. For a row at left 0, top 100 and
    // height 60, bottom() is 159, so the click lands at (120, 151).
    return J::click(view->viewport(), {}, QPoint(r.left() + 120, r.bottom() - 8));
}

// The row of the message in the list shown (a folder's or the search's): a right click on it,
// then "Categorize" in the row's menu (of that name).
bool categorizeFromRowMenu(const QString &id, const QString &menuName)
{
    // The message may be shown in a folder's list or in the search results, so the visible lists
    // of the top-level windows are searched for one that holds it. A later match replaces an
    // earlier one, and the check on the menu's name then tells whether it was the list wanted.
    MessageRowsView *view = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        for (auto *rows : top->findChildren<MessageRowsView *>())
            if (rows->isVisible() && rows->listModel()->rowOfMessage(id) >= 0)
                view = rows;
    if (!view)
        return false;
    const int row = view->listModel()->rowOfMessage(id);
    view->scrollTo(view->listModel()->index(row));
    const QRect r = view->rowRect(row);
    if (!J::click(view->viewport(), {}, QPoint(r.left() + 120, r.bottom() - 8), Qt::RightButton))
        return false;
    // The menu opens after the click has been handled, so it is waited for. activePopupWidget() is
    // null until then, and its objectName could not be read.
    if (!J::waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }))
        return false;
    // A menu of another name belongs to another list. It is closed before giving up, since callers
    // poll this function and a popup left open would catch the next attempt's click.
    if (QApplication::activePopupWidget()->objectName() != menuName) {
        QApplication::activePopupWidget()->close();
        return false;
    }
    // The entry is found by its translated text, taken from the list's own view so that the
    // language matches the menu's.
    return J::clickMenuEntry(viewTexts(view).categorize());
}

} // namespace

// Every test function, and every data row of one, gets its own harness from init(). Some tests
// walk one editor by hand and arm the fault with failNext(); refusedSaveKeepsWhatWasTyped is
// driven by rows and leaves opening to openSavingEditor(). The last slot checks what those rows
// recorded in sweptDialogs(), so it has to stay last: Qt Test runs the slots in the order of their
// declaration.
class EditorsJourneyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<JourneyHarness> journey_;
    // The answer failNext() keeps back for a time-out, until the client has given up on it.
    std::shared_ptr<std::atomic<bool>> held_ = std::make_shared<std::atomic<bool>>(false);

    // The held request let go once the client has said it timed out: the server drops it
    // without storing it.
    void releaseHeld() { held_->store(false); }

    // Counts logged requests by method, a part of the path and one exact status. Because the path
    // is matched by containment, "/rules" finds "/api/v1/accounts/acc-1/rules". A refused attempt,
    // logged with 500, does not enter a count of 200 or 201.
    int answered(const QString &method, const QString &pathPart, int status) const
    {
        int n = 0;
        for (const localsuite::LoggedRequest &r : journey_->server().requests())
            if (r.method == method && r.path.contains(pathPart) && r.status == status)
                ++n;
        return n;
    }

    bool openRules()
    {
        if (!journey_->signIn() || !J::openFromAppLauncher(QStringLiteral("navRulesItem")))
            return false;
        // Waits for a rule known to be in the account, not just for the screen. From here on
        // rulesNamed gives real counts, so a later 0 means the rule was not stored.
        return J::waitFor([] { return rulesNamed(QStringLiteral("Ancien projet")) == 1; });
    }

    // The ribbon's New menu, its template entry: the picker over the window. While a message
    // is being written the ribbon shows its Message tab: New is on another one.
    bool openTemplates() { return journey_->signIn() && openTemplatesSignedIn(); }
    static bool openTemplatesSignedIn()
    {
        // The ribbon's button is looked for first, and a tab is switched only when it is not
        // found. The split button's arrow is then found inside it, since the arrow's key alone
        // does not say which split button it belongs to.
        QWidget *newButton = J::find(QStringLiteral("ribbonComposeButton"));
        if (!newButton)
            newButton = J::openRibbonTabHolding(QStringLiteral("ribbonComposeButton"));
        auto *chevron = newButton
                            ? newButton->findChild<QAbstractButton *>(QStringLiteral("ribbonSplitChevron"))
                            : nullptr;
        // The arrow can be present but still disabled. A click on a disabled button does nothing,
        // and the wait for the menu below would then run to its end.
        if (!chevron || !J::waitFor([chevron] { return chevron->isEnabled(); }) || !J::click(chevron))
            return false;
        if (!J::waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }))
            return false;
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QAction *entry = menu->findChild<QAction *>(QStringLiteral("nouveauMenu-modele"));
        // The entry is found by its object name, so the language plays no part. QAction::data() is
        // invalid until something has been set on it, so the click waits for the entry to be
        // filled. It goes to the entry's rectangle inside the menu, as a QAction is not a widget.
        if (!entry || !J::waitFor([entry] { return entry->data().isValid(); })
            || !J::click(menu, {}, menu->actionGeometry(entry).center()))
            return false;
        // The picker counts as open once it sits in a dialog route and shows either its message or
        // its list. Callers can then act on a settled picker instead of one that is still loading.
        return J::waitFor([] {
            QWidget *picker = J::find(QStringLiteral("templatePickerDialog"));
            return picker && kit::AppDialogRoute::of(picker)
                   && (J::find(QStringLiteral("templatesMessage"))
                       || J::find(QStringLiteral("templatesList")));
        });
    }

    // The templates picker opened, a template "Merci" made in it and saved: the key of its tile
    // in the picker's list, or "" when a step failed.
    QString templateSavedInThePicker()
    {
        // The click on the name field comes after the wait for it and gives it the keyboard focus,
        // so that type() below writes the name there.
        if (!openTemplates() || !J::click(QStringLiteral("templateNewButton"))
            || !J::waitFor([] { return J::find(QStringLiteral("templateNameField")); })
            || !J::click(QStringLiteral("templateNameField")))
            return {};
        J::type(QStringLiteral("Merci"));
        if (!J::click(QStringLiteral("templateSaveButton")))
            return {};
        // The result of the wait is not tested: on a time-out `tile` is still empty, which is the
        // failure value callers check. Entry 0 is taken as the new template, which holds because
        // the account starts without templates. Callers cut the prefix off the key, so
        // "templateTile-42" gives the id "42".
        QString tile;
        J::waitFor([&tile] {
            auto *list = J::find<RowListView>(QStringLiteral("templatesList"));
            tile = list && list->rowModel()->rowCount() > 0 ? list->rowModel()->entry(0).key : QString();
            return !tile.isEmpty();
        });
        return tile;
    }

    // A fault on the next matching request: a server fault, or no answer until the test lets
    // it go, however slow the machine (a time-out: the client gives up on its own first, and
    // the server, let go, drops the request unstored).
    void failNext(const QString &method, const QString &path, bool timeOut)
    {
        // Call this once the editor is open and filled, just before Save, so that the save is the
        // next request to match. With `timeOut` it also changes the client's receive timeout,
        // which has to be put back before the next Save.
        localsuite::FaultRule fault;
        fault.method = method;
        fault.path = path;
        if (timeOut) {
            // The shorter timeout applies to the whole client, not just to this request. The tests
            // restore the default after the failure, and cleanup() does so again for a test that
            // stopped before that point.
            kit::di<MailApiClient>()->http()->setReceiveTimeout(std::chrono::milliseconds(400));
            // The flag is raised before the rule is added. Were it still false when the request
            // arrived, holdWhile would let the request go at once and the client would not time
            // out.
            held_->store(true);
            // The lambda keeps its own shared pointer to the flag, so the server can go on reading
            // it for as long as the rule lives, whatever happens to the test object.
            fault.holdWhile = [held = held_] { return held->load(); };
            fault.drop = true;
        } else {
            // A 500 is what the expected texts call a server fault: causeOf(false, t) gives
            // errorServer().
            fault.status = 500;
        }
        journey_->server().addFault(fault);
    }

    // The column's name and type must match QFETCH(bool, timeOut) in the tests that use these
    // rows; Qt Test looks the value up by that name while running.
    static void addFailureRows()
    {
        QTest::addColumn<bool>("timeOut");
        QTest::newRow("server fault") << false;
        QTest::newRow("time-out") << true;
    }

    // Pairs with failNext(): the same flag chooses the fault and the cause the notice has to name,
    // so the two cannot drift apart within a row.
    static QString causeOf(bool timeOut, const AppL10n &t)
    {
        return timeOut ? t.errorTimeout() : t.errorServer();
    }

    // Signs in and opens the editor `name` the way a person does; its fields, keys and texts.
    bool openSavingEditor(const QString &name, SavingEditor &editor)
    {
        // Each branch fills `editor` as soon as the path of its write is known, then walks to the
        // dialog. Where that path holds an id, signing in or depositing a message comes first.
        // After a false return `editor` may still be empty, so callers check the result before
        // using it.
        if (name == u"new event") {
            editor = {QStringLiteral("newEventDialog"),
                      QStringLiteral("newEventSave"),
                      QStringLiteral("POST"),
                      QStringLiteral("/api/v1/calendar/events"),
                      {{QStringLiteral("newEventTitle"), QStringLiteral("Atelier vélo")},
                       {QStringLiteral("newEventDescription"), QStringLiteral("Apporter les outils")}},
                      QStringLiteral("newEventError"),
                      [](const AppL10n &t) { return t.calendarCreationFailedBecause(t.errorServer()); }};
            // All day: today at the dialog's 09:00 may already be past.
            return journey_->signIn() && J::click(QStringLiteral("railCalendar"))
                   && J::waitFor([] { return calendarsNamed(QString()) >= 0; })
                   && J::click(QStringLiteral("calendarNewEvent"))
                   && J::waitFor([] { return J::find(QStringLiteral("newEventAllDay")); })
                   && J::click(QStringLiteral("newEventAllDay"));
        }
        if (name == u"date sheet") {
            editor = {QStringLiteral("dateEventSheet"),
                      QStringLiteral("dateEventSheetCreate"),
                      QStringLiteral("POST"),
                      QStringLiteral("/api/v1/calendar/events"),
                      {{QStringLiteral("dateEventSheetTitle"), QStringLiteral("Visite du chantier")}},
                      QStringLiteral("dateEventSheetError"),
                      [](const AppL10n &t) { return t.calendarCreationFailedBecause(t.errorServer()); }};
            // The message is deposited before signing in, so it is already on the server when the
            // list first loads. The date in its body is the very text clicked below; changing one
            // means changing the other.
            const QString id = journey_->deposit(
                {{QStringLiteral("accountId"), QStringLiteral("acc-1")},
                 {QStringLiteral("fromAddress"), QStringLiteral("chef@chantier.example")},
                 {QStringLiteral("subject"), QStringLiteral("Visite")},
                 {QStringLiteral("bodyText"),
                  QStringLiteral("Rendez-vous le 12 mars 2030 à 14h30 sur place.")}});
            // Each step depends on what the one before brings up: the row, then the date in the
            // opened message, then the sheet and its title field. The first three are polled,
            // because each appears some time after the click that causes it.
            if (id.isEmpty() || !journey_->signIn() || !J::waitFor([&id] { return clickMessageRow(id); })
                || !J::waitFor([] { return shelljourney::clickDateIn(QStringLiteral("12 mars 2030")); })
                || !J::waitFor([] { return J::find(QStringLiteral("dateEventSheetTitle")); })
                || !J::click(QStringLiteral("dateEventSheetTitle")))
                return false;
            // The suggested title goes: the person types their own.
            J::press(Qt::Key_A, Qt::ControlModifier);
            // Without emptying the field, the typed title would be joined to the suggested one,
            // and the later comparison of the field with the typed text would fail.
            J::press(Qt::Key_Delete);
            return true;
        }
        if (name == u"shared mailbox") {
            editor = {QStringLiteral("sharedMailboxDialog"),
                      QStringLiteral("sharedMailboxSubmit"),
                      QStringLiteral("POST"),
                      QStringLiteral("/api/v1/accounts/acc-2/shared-mailboxes"),
                      {{QStringLiteral("sharedMailboxAddress"), QStringLiteral("accueil@gmail.test")},
                       {QStringLiteral("sharedMailboxLabel"), QStringLiteral("Accueil")}},
                      QStringLiteral("sharedMailboxError"),
                      [](const AppL10n &t) { return t.sharedMailboxAddRefused(t.accountServerRefused()); }};
            if (!journey_->signIn() || !J::click(QStringLiteral("headerSettingsButton")))
                return false;
            // The accounts list may be built again as its checks come back, taking the row a
            // click went to: the click is given again, to the new row, while no dialog shows.
            for (int attempt = 0; attempt < 5 && !J::find(editor.dialog); ++attempt) {
                // The button is looked up afresh in each round, since the row found in the
                // previous one may have been replaced.
                if (!J::waitFor([] { return J::find(QStringLiteral("settingsAccountAddShared-acc-2")); }))
                    return false;
                // QPointer turns null when the widget is destroyed. A plain pointer would dangle
                // if the list were rebuilt between the click and the test of isVisible() below.
                const QPointer<QWidget> add = J::findVisible(
                    QStringLiteral("settingsAccountAddShared-acc-2"));
                // After the click, the wait ends on either outcome: the dialog is up, or the row
                // that took the click is gone. In the second case the loop condition finds no
                // dialog and another round begins, up to five.
                if (J::click(add))
                    J::waitFor(
                        [&editor, &add] { return J::find(editor.dialog) || !add || !add->isVisible(); });
            }
            // The loop also ends when its five rounds are used up, so the dialog is looked for
            // once more to tell success from that.
            return J::find(editor.dialog) != nullptr;
        }
        if (name == u"reconnect") {
            // This row and "credentials" write to the same kind of path but for different
            // accounts, acc-3 here and acc-5 there, and through different dialogs. The account in
            // the path has to stay the one whose button is clicked.
            editor = {QStringLiteral("accountReconnectDialog"),
                      QStringLiteral("accountReconnectConfirm"),
                      QStringLiteral("POST"),
                      QStringLiteral("/api/v1/accounts/acc-3/credentials"),
                      {{QStringLiteral("accountReconnectPasswordField"), QStringLiteral("pass word")}},
                      QStringLiteral("accountReconnectError"),
                      [](const AppL10n &t) { return t.accountReconnectFailedBecause(t.errorServer()); }};
            // The switch to the detected server asks for the password again.
            return journey_->signIn() && J::click(QStringLiteral("headerSettingsButton"))
                   && J::waitFor([] { return J::find(QStringLiteral("settingsAccountAdopt-acc-3")); })
                   && J::click(QStringLiteral("settingsAccountAdopt-acc-3"))
                   && J::waitFor([&editor] { return J::find(editor.dialog); });
        }
        if (name == u"credentials") {
            // The failure line of this dialog is expected to hold the cause alone, while the
            // reconnection's wraps it in a sentence of its own.
            editor = {QStringLiteral("credentialsDialog"),
                      QStringLiteral("credentialsSubmit"),
                      QStringLiteral("POST"),
                      QStringLiteral("/api/v1/accounts/acc-5/credentials"),
                      {{QStringLiteral("credentialsPasswordField"), QStringLiteral("pass word")}},
                      QStringLiteral("credentialsError"),
                      [](const AppL10n &t) { return t.errorServer(); }};
            // An account without credentials: its synchronisation is refused, and the notice
            // offers to type them.
            return journey_->signIn()
                   && J::pickFromButtonMenu(QStringLiteral("accountSwitcher"),
                                            QStringLiteral("accountEntry-acc-5"))
                   && J::waitFor([] { return J::find(QStringLiteral("syncAccountButton")); })
                   && J::click(QStringLiteral("syncAccountButton")) && J::waitFor([] {
                          // The button follows from the refused synchronisation, so it arrives
                          // some time after the click. Waiting until it is visible and enabled
                          // makes sure the next click has an effect.
                          QWidget *button = J::find(QStringLiteral("enterCredentialsButton"));
                          return button && button->isVisible() && button->isEnabled();
                      })
                   && J::click(QStringLiteral("enterCredentialsButton"))
                   && J::waitFor([&editor] { return J::find(editor.dialog); });
        }
        if (name == u"signature panel") {
            // The final false is closesOnSave: the settings stay open after a successful save, so
            // the sweep skips its wait for the dialog to go and relies on the server's log. The
            // failure is said in a notice, which "noticeText" selects.
            editor = {QStringLiteral("settingsDialog"),
                      QStringLiteral("signatureSaveButton"),
                      QStringLiteral("PUT"),
                      QStringLiteral("/api/v1/accounts/acc-1/signature"),
                      {{QStringLiteral("signatureName"), QStringLiteral("Anna Berg")},
                       {QStringLiteral("signatureJob"), QStringLiteral("Buyer")}},
                      QStringLiteral("noticeText"),
                      [](const AppL10n &) { return mailErrorMessage(AppError(AppErrorKind::server)); },
                      false};
            return journey_->signIn() && J::click(QStringLiteral("headerSettingsButton"))
                   && J::waitFor([] { return J::find(QStringLiteral("settingsDialogCategory-1")); })
                   && J::click(QStringLiteral("settingsDialogCategory-1"))
                   && J::waitFor([] { return J::find(QStringLiteral("settingsDialogSub-0")); })
                   && J::click(QStringLiteral("settingsDialogSub-0"))
                   && J::waitFor([] { return J::find<QLineEdit>(QStringLiteral("signatureName")); });
        }
        if (name == u"automatic replies") {
            // Another panel of the settings dialog, so it shares the page key with the signature
            // row. What sets the two apart is the save button, the path and the field typed into.
            editor = {QStringLiteral("settingsDialog"),
                      QStringLiteral("autoReplySaveButton"),
                      QStringLiteral("PUT"),
                      QStringLiteral("/api/v1/accounts/acc-1/auto-reply"),
                      {{QStringLiteral("autoReplyMessageField"), QStringLiteral("Away until Monday")}},
                      QStringLiteral("noticeText"),
                      [](const AppL10n &) { return mailErrorMessage(AppError(AppErrorKind::server)); },
                      false};
            return journey_->signIn() && J::click(QStringLiteral("headerSettingsButton"))
                   && J::waitFor([] { return J::find(QStringLiteral("settingsDialogCategory-1")); })
                   && J::click(QStringLiteral("settingsDialogCategory-1"))
                   && J::waitFor([] { return J::find(QStringLiteral("settingsDialogSub-1")); })
                   && J::click(QStringLiteral("settingsDialogSub-1"))
                   && J::waitFor([] { return J::find(QStringLiteral("autoReplyToggle")); })
                   && J::click(QStringLiteral("autoReplyToggle")) && J::waitFor([] {
                          // The message field takes text once the toggle has switched the replies
                          // on. Typing while it is disabled would be lost, so the editor is not
                          // reported as open before then.
                          auto *field = J::find<QPlainTextEdit>(QStringLiteral("autoReplyMessageField"));
                          return field && field->isEnabled();
                      });
        }
        if (name == u"new contact") {
            editor = {QStringLiteral("contactEditorDialog"),
                      QStringLiteral("saveContactButton"),
                      QStringLiteral("POST"),
                      QStringLiteral("/api/v1/accounts/acc-1/contacts"),
                      {{QStringLiteral("contactFirstNameField"), QStringLiteral("Awa")},
                       {QStringLiteral("contactEmailField"), QStringLiteral("awa.ndiaye@x.test")}},
                      QStringLiteral("noticeText"),
                      [](const AppL10n &t) {
                          return t.contactsSaveFailedBecause(appErrorText(AppError(AppErrorKind::server), t));
                      }};
            // The add button is clicked after the list has contacts in it, which shows that the
            // contacts have loaded and the screen is past its first state.
            return journey_->signIn() && J::click(QStringLiteral("railContacts")) && J::waitFor([] {
                       ContactsListView *list = contacts_journey::contactsList();
                       return list && !list->contactsModel()->contacts().isEmpty();
                   })
                   && J::click(QStringLiteral("addContactButton"))
                   && J::waitFor([&editor] { return J::find(editor.dialog); });
        }
        if (name == u"contact category") {
            // The contact has to exist already, because the category is saved on that contact. Its
            // id ends the path of the write, so `editor` can be filled only after the list has
            // loaded.
            const QString leo = QStringLiteral("leo.martin@example.test");
            if (!journey_->signIn() || !J::click(QStringLiteral("railContacts"))
                || !J::waitFor([&leo] { return contacts_journey::rowOfAddress(leo) >= 0; }))
                return false;
            ContactsListView *list = contacts_journey::contactsList();
            // The wait above reported just that the row exists, so its number is read here. It is
            // an index into contacts(), used for the id and again for the click.
            const int row = contacts_journey::rowOfAddress(leo);
            const QString id = list->contactsModel()->contacts().at(row).id;
            editor = {QStringLiteral("contactCategoryDialog"),
                      QStringLiteral("saveCategoryButton"),
                      QStringLiteral("PUT"),
                      QStringLiteral("/api/v1/accounts/acc-1/contacts/") + id,
                      {{QStringLiteral("categoryNameField"), QStringLiteral("Chantier Nord")}},
                      QStringLiteral("noticeText"),
                      [](const AppL10n &t) {
                          return t.contactsCategorySaveFailedBecause(
                              appErrorText(AppError(AppErrorKind::server), t));
                      }};
            list->scrollTo(list->contactsModel()->index(row));
            // The click selects the contact that the ribbon command then works on. It lands 100
            // pixels left of the row's centre: for a row 400 wide starting at 0, center().x() is
            // 199, which gives 99. The row is scrolled into view first, for the rectangle to be
            // valid.
            return J::click(list->viewport(), {}, list->rowRect(row).center() - QPoint(100, 0))
                   && J::click(QStringLiteral("ribbonCategoryContact"))
                   && J::waitFor([&editor] { return J::find(editor.dialog); });
        }
        if (name == u"event delete") {
            if (!journey_->signIn() || !J::click(QStringLiteral("railCalendar"))
                || !J::waitFor([] { return shownEventChip() != nullptr; }))
                return false;
            QWidget *chip = shownEventChip();
            // The id is what follows the prefix in the chip's object name: "calendarEvent-ev7"
            // gives "ev7". It completes the path of the DELETE that is to be refused.
            const QString id = chip->objectName().mid(QStringLiteral("calendarEvent-").size());
            // The values are matched to the fields of SavingEditor by position. closesOnSave is
            // therefore written out as true although that is its default, since confirmButton
            // comes after it. The typed list is empty, so the sweep's loops over fields do nothing
            // for this row.
            editor = {QStringLiteral("calendarEventDialog"),
                      QStringLiteral("calendarEventDelete"),
                      QStringLiteral("DELETE"),
                      QStringLiteral("/api/v1/calendar/events/") + id,
                      {},
                      QStringLiteral("noticeText"),
                      [](const AppL10n &t) { return t.calendarSuppressionEchouee() + u' ' + t.errorServer(); },
                      true,
                      QStringLiteral("calendarDeleteConfirmButton")};
            return J::click(chip) && J::waitFor([&editor] { return J::find(editor.dialog); });
        }
        if (name == u"sweep") {
            // A window wide enough for the collapsed ribbon to show its Sweep.
            JourneyHarness::Options wide;
            wide.size = QSize(1920, 1000);
            // Replaces the harness that init() made. It has to come before the deposit, because
            // the message must reach the server of the harness that signs in.
            journey_ = std::make_unique<JourneyHarness>(wide);
            // The only message of its sender: the sweep moves it to the trash.
            const QString id = journey_->deposit(
                {{QStringLiteral("accountId"), QStringLiteral("acc-1")},
                 {QStringLiteral("fromAddress"), QStringLiteral("promo@balayage.example")},
                 {QStringLiteral("subject"), QStringLiteral("Soldes")},
                 {QStringLiteral("bodyText"), QStringLiteral("Tout doit partir.")}});
            // Nothing is typed in this dialog. The write is the move to the trash, and its refusal
            // is read from a line of the dialog, not from a notice.
            editor = {QStringLiteral("sweepDialog"),
                      QStringLiteral("sweepConfirm"),
                      QStringLiteral("POST"),
                      QStringLiteral("/api/v1/accounts/acc-1/messages/trash"),
                      {},
                      QStringLiteral("sweepError"),
                      [](const AppL10n &t) {
                          return appFailureText(t.sweepFailed(), AppError(AppErrorKind::server), t);
                      }};
            if (id.isEmpty() || !journey_->signIn()) {
                // The caller learns just that opening failed. These warnings name the step, which
                // helps on a path with this many of them.
                qWarning("sweep: sign in");
                return false;
            }
            if (!J::waitFor([&id] { return clickMessageRow(id); })) {
                qWarning("sweep: row");
                return false;
            }
            // The sweep sits in the collapsed ribbon.
            if (!J::find(QStringLiteral("simplifiedSweepButton"))
                && !J::click(QStringLiteral("ribbonCollapseButton"))) {
                qWarning("sweep: collapse");
                return false;
            }
            // The button can be on show before it can be used, so it is waited for until enabled.
            // On failure the warning prints 1 when the button exists but stayed disabled, and 0
            // when it was not found.
            if (!J::waitFor([] {
                    QWidget *button = J::find(QStringLiteral("simplifiedSweepButton"));
                    return button && button->isEnabled();
                })) {
                qWarning("sweep: button %d", J::find(QStringLiteral("simplifiedSweepButton")) != nullptr);
                return false;
            }
            if (!J::click(QStringLiteral("simplifiedSweepButton"))) {
                qWarning("sweep: click");
                return false;
            }
            return J::waitFor([&editor] { return J::find(editor.dialog); });
        }
        // One branch for several row names, told apart by their endings: "ribbon" goes through the
        // open message, "search" through the search results, and another ending through the
        // folder's list. The tests below that pass such a name themselves depend on these endings.
        if (name.startsWith(u"categories")) {
            const QString id = journey_->deposit(
                {{QStringLiteral("accountId"), QStringLiteral("acc-1")},
                 {QStringLiteral("fromAddress"), QStringLiteral("gerance@immeuble.example")},
                 {QStringLiteral("subject"), QStringLiteral("Quittance zorbatex")},
                 {QStringLiteral("bodyText"), QStringLiteral("Ci-joint.")}});
            // The path carries the id given by the deposit. categorizeAfterTheMessageMovedAway
            // cuts the id back out of it, so the order of its segments matters there too.
            editor = {QStringLiteral("categoriesDialog"),
                      QStringLiteral("saveCategoriesButton"),
                      QStringLiteral("PUT"),
                      QStringLiteral("/api/v1/accounts/acc-1/messages/") + id + QStringLiteral("/categories"),
                      {{QStringLiteral("categoriesField"), QStringLiteral("Logement, Factures")}},
                      QStringLiteral("categoriesError"),
                      [](const AppL10n &t) { return t.errorServer(); }};
            if (id.isEmpty() || !journey_->signIn())
                return false;
            // The open message, from the ribbon's button.
            if (name.endsWith(u"ribbon"))
                return J::waitFor([&id] { return clickMessageRow(id); })
                       && J::openRibbonTabHolding(QStringLiteral("ribbonCategorizeButton")) && J::waitFor([] {
                              QWidget *button = J::find(QStringLiteral("ribbonCategorizeButton"));
                              return button && button->isEnabled();
                          })
                       && J::click(QStringLiteral("ribbonCategorizeButton"))
                       && J::waitFor([&editor] { return J::find(editor.dialog); });
            const bool search = name.endsWith(u"search");
            if (search) {
                if (!J::click(QStringLiteral("mailSearchField")))
                    return false;
                // The word stands in the subject of the message deposited above, so the search has
                // that message to find.
                J::type(QStringLiteral("zorbatex"));
                J::press(Qt::Key_Return);
                if (!J::waitFor([] { return J::find(QStringLiteral("searchResults")); }))
                    return false;
            }
            // The two lists have context menus of different names. Asking for the right one makes
            // sure that the row clicked was in the list this sweep row is about.
            const QString menu = search ? QStringLiteral("searchRowMenu")
                                        : QStringLiteral("messageRowContextMenu");
            // categorizeFromRowMenu is repeated until it succeeds: the row may not have arrived
            // yet, and a wrong menu is closed and tried again.
            return J::waitFor([&id, &menu] { return categorizeFromRowMenu(id, menu); })
                   && J::waitFor([&editor] { return J::find(editor.dialog); });
        }
        // A name no branch above recognises also ends here. If a new row of the shared list lacks
        // its branch, this dialog's page is recorded for it, and everyDialogThatWroteWasSwept
        // fails on the difference.
        editor = {QStringLiteral("domainClaimDialog"),
                  QStringLiteral("domainClaimSubmit"),
                  QStringLiteral("POST"),
                  QStringLiteral("/api/v1/mail-domains"),
                  {{QStringLiteral("domainClaimField"), QStringLiteral("atelier-nord.example")}},
                  QStringLiteral("domainClaimError"),
                  [](const AppL10n &) { return mailErrorMessage(AppError(AppErrorKind::server)); }};
        return journey_->signIn() && J::click(QStringLiteral("headerSettingsButton"))
               && J::waitFor([] { return J::find(QStringLiteral("settingsDialogCategory-2")); })
               && J::click(QStringLiteral("settingsDialogCategory-2"))
               && J::waitFor([] { return J::find(QStringLiteral("settingsDialogSub-0")); })
               && J::click(QStringLiteral("settingsDialogSub-0"))
               && J::waitFor([] { return J::find(QStringLiteral("domainClaimButton")); })
               && J::click(QStringLiteral("domainClaimButton"));
    }

    // The question asked before the write, answered yes.
    static bool confirmIfAsked(const SavingEditor &editor)
    {
        // Editors that ask nothing pass straight through, so the sweep can call this after both of
        // its clicks on Save without telling the rows apart.
        if (editor.confirmButton.isEmpty())
            return true;
        return J::waitFor([&editor] { return J::find(editor.confirmButton); })
               && J::click(editor.confirmButton);
    }

    // Counts the writes of this editor that the server accepted. The path must be equal, unlike in
    // answered(), and integer division takes the whole 2xx range: 201 / 100 and 204 / 100 are 2,
    // while 500 / 100 is 5.
    int stored(const SavingEditor &editor) const
    {
        int n = 0;
        for (const localsuite::LoggedRequest &r : journey_->server().requests())
            n += r.method == editor.method && r.path == editor.path && r.status / 100 == 2;
        return n;
    }

private Q_SLOTS:
    // A new harness for each run also means a new request log, so the counts of stored writes
    // start from 0.
    void init() { journey_ = std::make_unique<JourneyHarness>(); }
    void cleanup()
    {
        // The order matters: the screenshot needs the windows still there, and a request that is
        // still held has to be let go before the harness is torn down.
        J::saveScreenshotIfFailed();
        releaseHeld();
        // The client may not be registered when a test stopped early, hence the lookup that can
        // give null. Restoring the timeout here keeps a failed time-out row from shortening the
        // requests of later tests.
        if (auto api = kit::diOrNull<MailApiClient>())
            api->http()->setReceiveTimeout(kit::HttpClient::defaultReceiveTimeout());
        journey_.reset();
    }

    void failedRuleSaveKeepsTheTypedRule_data() { addFailureRows(); }
    void failedRuleSaveKeepsTheTypedRule()
    {
        QFETCH(bool, timeOut);
        QVERIFY(openRules());
        QVERIFY(J::click(QStringLiteral("addRuleButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("ruleDialog")); }));
        QVERIFY(J::click(QStringLiteral("ruleNameField")));
        J::type(QStringLiteral("Relevés"));
        QVERIFY(J::click(QStringLiteral("ruleConditionValue")));
        J::type(QStringLiteral("banque@x.test"));
        // Armed after the fields are filled, so the save is the POST that meets it. The held
        // variant also shortens the client's timeout from this moment.
        failNext(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-1/rules*"), timeOut);

        QVERIFY(J::click(QStringLiteral("saveRuleButton")));
        if (timeOut) {
            // While the save runs, Escape leaves the editor where it is.
            J::press(Qt::Key_Escape);
            // Tested on the held row alone, because there the request is known to be waiting. An
            // immediate 500 might already be back when the key is pressed, and Escape would then
            // meet an idle editor.
            QVERIFY(J::find(QStringLiteral("ruleDialog")));
        }
        const AppL10n t = viewTexts(J::find(QStringLiteral("ruleDialog")));
        const QString said = t.rulesSaveFailedBecause(causeOf(timeOut, t));
        // saw() asks what has been shown, so a notice that has already left the screen still
        // counts. On failure the texts that did come are printed.
        QVERIFY2(J::waitFor([&] { return journey_->notices().saw(said); }),
                 qPrintable(journey_->notices().texts().join('|')));
        QVERIFY(J::find(QStringLiteral("ruleDialog")));
        QCOMPARE(fieldText(QStringLiteral("ruleNameField")), QStringLiteral("Relevés"));
        QCOMPARE(fieldText(QStringLiteral("ruleConditionValue")), QStringLiteral("banque@x.test"));
        // 0 and not -1: the list is loaded and the refused rule was not left in it.
        QCOMPARE(rulesNamed(QStringLiteral("Relevés")), 0);
        // The held request is let go first and dropped by the server, then the client gets its
        // normal timeout back. With the short one still set, the second Save could time out on a
        // slow machine.
        releaseHeld();
        kit::di<MailApiClient>()->http()->setReceiveTimeout(kit::HttpClient::defaultReceiveTimeout());

        // The fault has passed: Save stores the rule once and the editor goes.
        QVERIFY(J::click(QStringLiteral("saveRuleButton")));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("ruleDialog")); }));
        QVERIFY(J::waitFor([] { return rulesNamed(QStringLiteral("Relevés")) == 1; }));
        // The server's log is counted as well as the list. Two accepted POSTs would give 2 here
        // even if the screen showed one rule. Either 200 or 201 is accepted as the answer to a
        // creation, so both counts are added.
        QCOMPARE(answered(QStringLiteral("POST"), QStringLiteral("/rules"), 201)
                     + answered(QStringLiteral("POST"), QStringLiteral("/rules"), 200),
                 1);
    }

    void failedTemplateSaveKeepsTheTypedTemplate_data() { addFailureRows(); }
    void failedTemplateSaveKeepsTheTypedTemplate()
    {
        QFETCH(bool, timeOut);
        QVERIFY(openTemplates());
        QVERIFY(J::click(QStringLiteral("templateNewButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("templateNameField")); }));
        QVERIFY(J::click(QStringLiteral("templateNameField")));
        J::type(QStringLiteral("Relance"));
        QVERIFY(J::click(QStringLiteral("templateSubjectField")));
        J::type(QStringLiteral("Suivi"));
        QVERIFY(J::click(QStringLiteral("templateBodyField")));
        J::type(QStringLiteral("Bonjour,"));
        // As in the rule test, the fault is armed once the three fields are filled, so opening the
        // picker and its editor has already gone through undisturbed.
        failNext(QStringLiteral("POST"), QStringLiteral("/api/v1/mail-templates"), timeOut);

        QVERIFY(J::click(QStringLiteral("templateSaveButton")));
        const AppL10n t = viewTexts(J::find(QStringLiteral("templateEditorDialog")));
        const QString said = t.templatesSaveFailedBecause(causeOf(timeOut, t));
        // Once this notice has come, the client has given up on the request, even in the time-out
        // row. That is the condition for letting the held request go below.
        QVERIFY2(J::waitFor([&] { return journey_->notices().saw(said); }),
                 qPrintable(journey_->notices().texts().join('|')));
        QVERIFY(J::find(QStringLiteral("templateEditorDialog")));
        QCOMPARE(fieldText(QStringLiteral("templateNameField")), QStringLiteral("Relance"));
        QCOMPARE(fieldText(QStringLiteral("templateSubjectField")), QStringLiteral("Suivi"));
        QCOMPARE(fieldText(QStringLiteral("templateBodyField")), QStringLiteral("Bonjour,"));
        releaseHeld();
        kit::di<MailApiClient>()->http()->setReceiveTimeout(kit::HttpClient::defaultReceiveTimeout());

        QVERIFY(J::click(QStringLiteral("templateSaveButton")));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("templateEditorDialog")); }));
        // Back in the picker, which lists the one template stored.
        QVERIFY(J::waitFor([] {
            // One row is the right number because the account had no template before. A first
            // attempt stored in spite of its failure would make it two.
            auto *list = J::find<RowListView>(QStringLiteral("templatesList"));
            return list && list->rowModel()->rowCount() == 1;
        }));
        QCOMPARE(answered(QStringLiteral("POST"), QStringLiteral("/api/v1/mail-templates"), 201)
                     + answered(QStringLiteral("POST"), QStringLiteral("/api/v1/mail-templates"), 200),
                 1);
    }

    // The new-folder prompt: a refused creation says its cause above the prompt, which keeps
    // the name; the next Create makes one folder.
    void failedFolderCreationKeepsTheName()
    {
        QVERIFY(journey_->signIn());
        // Waiting for 0 does two things: foldersNamed gives -1 until the folders have loaded, and
        // 0 then shows that the name is still free. The final count of 1 can therefore come only
        // from this test.
        QVERIFY(J::waitFor([] { return foldersNamed(QStringLiteral("Chantier Nord")) == 0; }));
        QVERIFY(clickNewFolder());
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("newFolderNameField")); }));
        QVERIFY(J::click(QStringLiteral("newFolderNameField")));
        J::type(QStringLiteral("Chantier Nord"));
        // No time-out variant here, so the client's timeout is left alone and there is nothing to
        // release before the second Create.
        failNext(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-1/folders"), false);
        QVERIFY(J::click(QStringLiteral("createFolderButton")));
        const AppL10n t = viewTexts(J::find(QStringLiteral("newFolderDialog")));
        const QString said = t.folderCreateFailedBecause(t.errorServer());
        QVERIFY2(J::waitFor([&] { return journey_->notices().saw(said); }),
                 qPrintable(journey_->notices().texts().join('|')));
        QVERIFY(J::find(QStringLiteral("newFolderDialog")));
        QCOMPARE(fieldText(QStringLiteral("newFolderNameField")), QStringLiteral("Chantier Nord"));
        QCOMPARE(foldersNamed(QStringLiteral("Chantier Nord")), 0);

        // The fault was spent on the first request, so the same button with the same name now goes
        // through.
        QVERIFY(J::click(QStringLiteral("createFolderButton")));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("newFolderDialog")); }));
        QVERIFY(J::waitFor([] { return foldersNamed(QStringLiteral("Chantier Nord")) == 1; }));
    }

    // Add a calendar says its failure in its own line, with the cause, and keeps the name.
    void failedCalendarCreationKeepsTheName()
    {
        QVERIFY(journey_->signIn());
        QVERIFY(J::click(QStringLiteral("railCalendar")));
        // As with the folders, 0 means that the calendars are loaded and the name is not taken.
        QVERIFY(J::waitFor([] { return calendarsNamed(QStringLiteral("Jardin")) == 0; }));
        QVERIFY(J::click(QStringLiteral("calendarAddCalendar")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("addCalendarName")); }));
        QVERIFY(J::click(QStringLiteral("addCalendarName")));
        J::type(QStringLiteral("Jardin"));
        failNext(QStringLiteral("POST"), QStringLiteral("/api/v1/calendar/calendars"), false);
        QVERIFY(J::click(QStringLiteral("addCalendarSave")));
        const AppL10n t = viewTexts(J::find(QStringLiteral("addCalendarDialog")));
        // The whole sentence is compared, not just the cause, and it is read from the dialog's own
        // label, where the other hand-written tests look at the notices.
        QVERIFY(J::waitFor([&t] {
            auto *error = J::find<QLabel>(QStringLiteral("addCalendarError"));
            return error && error->text() == t.calendarCreationFailedBecause(t.errorServer());
        }));
        QCOMPARE(fieldText(QStringLiteral("addCalendarName")), QStringLiteral("Jardin"));
        // The button has to be usable again after the refusal; a click on a disabled one would
        // send nothing, and the dialog would stay open.
        QVERIFY(J::find<QAbstractButton>(QStringLiteral("addCalendarSave"))->isEnabled());

        QVERIFY(J::click(QStringLiteral("addCalendarSave")));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("addCalendarDialog")); }));
        QVERIFY(J::waitFor([] { return calendarsNamed(QStringLiteral("Jardin")) == 1; }));
    }

    // Each editor that stores on the server stays over the window until the server answers: a
    // click beside it while a slow server works leaves it in place, a refusal is said in it
    // with its cause while what was typed stays, and the next Save stores exactly one.
    void refusedSaveKeepsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("slow");
        // One row for each dialog the shared list sends here.
        for (const swept_dialogs::Entry &entry : swept_dialogs::kEntries) {
            // An entry without a sweep row has a journey of its own, which
            // everyDialogThatWroteWasSwept checks, so it gets no row here.
            const char *editor = entry.sweepRow;
            if (!editor)
                continue;
            // Two rows for each editor: "reconnect" becomes "reconnect, server fault" and
            // "reconnect, slow fault, click beside". The `editor` column keeps the bare name,
            // which openSavingEditor compares with its branches.
            QTest::addRow("%s, server fault", editor) << QString::fromLatin1(editor) << false;
            QTest::addRow("%s, slow fault, click beside", editor) << QString::fromLatin1(editor) << true;
        }
    }
    void refusedSaveKeepsWhatWasTyped()
    {
        QFETCH(QString, editor);
        QFETCH(bool, slow);
        SavingEditor e;
        QVERIFY(openSavingEditor(editor, e));
        // A progress of 1.0 means that the opening has run to its end. Before that the dialog may
        // still be moving, and a click aimed at a field could miss it.
        QVERIFY(J::waitFor([&e] {
            QWidget *page = J::find(e.dialog);
            return page && kit::AppDialogRoute::of(page) && kit::AppDialogRoute::of(page)->progress() == 1.0;
        }));
        for (const auto &[field, text] : std::as_const(e.typed)) {
            QVERIFY2(J::click(field), qPrintable(field));
            J::type(text);
        }
        // A slow refusal is held back until the editor has been seen staying while it waits.
        auto held = std::make_shared<std::atomic<bool>>(true);
        // Both rows answer 500. The slow one merely delays that answer with holdWhile and, unlike
        // failNext(), leaves the client's timeout alone, so the cause expected stays the server
        // fault.
        localsuite::FaultRule fault;
        fault.method = e.method;
        fault.path = e.path;
        fault.status = 500;
        if (slow)
            fault.holdWhile = [held] { return held->load(); };
        journey_->server().addFault(fault);

        // Recorded from the route's own page, not from e.dialog, so the last test compares the
        // dialog that was really driven. It is done before Save, while the page is sure to be
        // there.
        sweptDialogs().insert(editor, kit::AppDialogRoute::of(J::find(e.dialog))->page()->objectName());
        QVERIFY(J::clickInSight(e.saveButton));
        QVERIFY(confirmIfAsked(e));
        // The window is kept because it outlives the dialog. It takes the click beside the dialog
        // and gives the language of the expected text.
        QWidget *window = J::find(e.dialog)->window();
        if (slow) {
            // The click beside has to come while the write is running. Before the route is busy it
            // could count as an ordinary dismissal, and its refusal would prove nothing about a
            // save in progress.
            QVERIFY(J::waitFor([&e] {
                QWidget *page = J::find(e.dialog);
                return page && kit::AppDialogRoute::of(page)->isBusy();
            }));
            // Four pixels from the left edge at half height: (4, 400) in a window 800 high.
            const QPoint beside(4, window->height() / 2);
            // Makes sure that the point really is outside the page, by converting it to the page's
            // own coordinates. With the page's left edge at 300, x = 4 becomes -296, which its
            // rectangle does not contain. A page reaching that far would make the click below
            // meaningless.
            QVERIFY(!J::find(e.dialog)->rect().contains(J::find(e.dialog)->mapFrom(window, beside)));
            QVERIFY(J::click(window, {}, beside));
            QVERIFY(J::find(e.dialog));
            // Escape is tried as well as the click, and the route must still be busy after both:
            // neither may close the dialog or end the wait for the server.
            J::press(Qt::Key_Escape);
            QVERIFY(J::find(e.dialog));
            QVERIFY(kit::AppDialogRoute::of(J::find(e.dialog))->isBusy());
            QVERIFY(J::find(QStringLiteral("appDialogBusy"))->isVisible());
            // Lets the server send its refusal. Until here there was no answer, so the failure
            // text could not have come earlier.
            held->store(false);
        }
        const QString said = e.serverFault(viewTexts(window));
        // A line saying the server's own reason wraps anywhere; the others are labels.
        const auto lineText = [&e]() -> std::optional<QString> {
            // The line is looked up again at each poll, as it may appear only with the failure.
            // nullopt stands for a line that is absent, which differs from one that is there but
            // empty.
            if (auto *line = J::find<QLabel>(e.failureLine))
                return line->text();
            if (auto *line = J::find<WrapAnywhereLabel>(e.failureLine))
                return line->text();
            return std::nullopt;
        };
        // A notice is read as it came on screen, a line of the editor as it stands.
        const bool inANotice = e.failureLine == u"noticeText";
        // An empty optional compares unequal to the text, so an absent line simply keeps the wait
        // going. On failure the message shows the notices seen, the line's text, or the line's key
        // when it was not found.
        QVERIFY2(J::waitFor([&] { return inANotice ? journey_->notices().saw(said) : lineText() == said; }),
                 qPrintable(inANotice ? journey_->notices().texts().join('|')
                                      : lineText().value_or(e.failureLine)));
        QVERIFY(J::find(e.dialog));
        for (const auto &[field, text] : std::as_const(e.typed))
            QCOMPARE(fieldText(field), text);
        // The refused request is in the log with status 500, which stored() does not count. A 1
        // here would mean that the write got through despite the refusal.
        QCOMPARE(stored(e), 0);
        // The button may come back slightly after the failure text, so this is waited for before
        // the second click.
        QVERIFY(J::waitFor([&e] { return J::find<QAbstractButton>(e.saveButton)->isEnabled(); }));

        QVERIFY(J::clickInSight(e.saveButton));
        QVERIFY(confirmIfAsked(e));
        if (e.closesOnSave)
            QVERIFY(J::waitFor([&e] { return !J::find(e.dialog); }));
        // The log is polled because a panel that stays open gives no other sign that its save has
        // ended. The comparison after it reads the log again, so a second accepted write seen by
        // then fails the test.
        QVERIFY(J::waitFor([this, &e] { return stored(e) == 1; }));
        QCOMPARE(stored(e), 1);
    }

    // Categorize from the list, and meanwhile the message is moved away on another device and
    // the list reloads without it: the Save still stores the categories on the server (one
    // request), instead of closing as if done with nothing sent.
    void categorizeAfterTheMessageMovedAway()
    {
        SavingEditor e;
        QVERIFY(openSavingEditor(QStringLiteral("categories in the list"), e));
        // Takes the second segment from the end: "/api/v1/accounts/acc-1/messages/m9/categories"
        // gives "m9".
        const QString id = e.path.section(QLatin1Char('/'), -2, -2);
        // The row is changed straight in the server's database, as another device's move would
        // leave it, so this client does not learn of it from an action of its own. The inner query
        // picks another folder of the same account.
        journey_->server().onServer([&id](localsuite::LocalSuiteServer &server) {
            server.db().exec(QStringLiteral(
                                 "UPDATE messages SET folder_id = (SELECT f.id FROM folders f WHERE "
                                 "f.account_id = 'acc-1' AND f.id <> messages.folder_id LIMIT 1) "
                                 "WHERE id = ?"),
                             {id});
        });
        // New mail reloads the list, which no longer holds the message.
        QVERIFY(!journey_
                     ->deposit({{QStringLiteral("accountId"), QStringLiteral("acc-1")},
                                {QStringLiteral("fromAddress"), QStringLiteral("autre@example.test")},
                                {QStringLiteral("subject"), QStringLiteral("Nouvelles")}})
                     .isEmpty());
        // The save must start after the message has left the list. Without this wait the list
        // might still hold it, and the test would pass without trying the case it is for.
        QVERIFY(J::waitFor([&id] {
            auto *view = J::find<MessageRowsView>(QStringLiteral("messageRows"));
            return view && view->listModel()->rowOfMessage(id) < 0;
        }));
        QVERIFY(J::find(e.dialog));
        QVERIFY(J::click(QStringLiteral("categoriesField")));
        J::type(QStringLiteral("Logement"));
        QVERIFY(J::click(e.saveButton));
        QVERIFY(J::waitFor([&e] { return !J::find(e.dialog); }));
        QVERIFY(J::waitFor([this, &e] { return stored(e) == 1; }));
        // Reads the stored value itself, since an accepted request alone does not show that the
        // categories reached the moved message. The query runs through onServer, as the change
        // above did.
        const auto categories = journey_->server().onServer([&id](localsuite::LocalSuiteServer &server) {
            return server.db().one(QStringLiteral("SELECT categories FROM messages WHERE id = ?"), {id});
        });
        QVERIFY(categories);
        QVERIFY(
            categories->value(QStringLiteral("categories")).toString().contains(QLatin1String("Logement")));
    }

    // Categorize from the ribbon on the open message: its chips show the new categories at
    // once, as its list row does, without opening it again.
    void categorizedOpenMessageShowsItsChips()
    {
        SavingEditor e;
        QVERIFY(openSavingEditor(QStringLiteral("categories from the ribbon"), e));
        for (const auto &[field, text] : std::as_const(e.typed)) {
            QVERIFY(J::click(field));
            J::type(text);
        }
        QVERIFY(J::click(e.saveButton));
        QVERIFY(J::waitFor([&e] { return !J::find(e.dialog); }));
        QVERIFY(J::waitFor([] {
            // A chip that is not laid out has a null rectangle, so the two tests ask for both
            // chips on show. The field was given one text, "Logement, Factures", which has to come
            // out as two categories.
            auto *chips = J::find<ReadingCategoryChips>(QStringLiteral("readingCategoryChips"));
            return chips && !chips->chipRect(ReadingCategoryChips::keyOf(QStringLiteral("Logement"))).isNull()
                   && !chips->chipRect(ReadingCategoryChips::keyOf(QStringLiteral("Factures"))).isNull();
        }));
    }

    // A compose opened as a dialog asks its page before a click beside it drops anything: the
    // close question comes, Cancel keeps the message, Discard closes it.
    void composeDialogAsksBeforeADismissal()
    {
        QVERIFY(journey_->signIn());
        QVERIFY(J::click(QStringLiteral("railCalendar")));
        // The calendar loaded (-1 until then).
        QVERIFY(J::waitFor([] { return calendarsNamed(QString()) >= 0; }));
        QVERIFY(J::click(QStringLiteral("calendarNewEventCaret")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("calendarNewMenu")); }));
        QVERIFY(J::clickMenuEntry(QStringLiteral("Mail")));
        // As in the sweep, the clicks wait until the dialog has finished opening, since the point
        // beside it is checked against its final place.
        QVERIFY(J::waitFor([] {
            QWidget *compose = J::find(QStringLiteral("composeDialog"));
            return compose && kit::AppDialogRoute::of(compose)
                   && kit::AppDialogRoute::of(compose)->progress() == 1.0;
        }));
        QVERIFY(J::click(QStringLiteral("composeSubjectField")));
        J::type(QStringLiteral("Ordre du jour"));
        QWidget *window = J::find(QStringLiteral("composeDialog"))->window();
        const QPoint beside(4, window->height() / 2);
        // Guards the test's own premise: if the dialog covered this point, the click would be one
        // on the message and no question would be due.
        QVERIFY(!J::find(QStringLiteral("composeDialog"))->geometry().contains(beside));

        // The dialog is not busy here, so the click does count as a dismissal, but the page holds
        // typed text and must ask first.
        QVERIFY(J::click(window, {}, beside));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("discardComposeDialog")); }));
        const AppL10n t = viewTexts(window);
        QVERIFY(J::clickText(t.actionCancel()));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("discardComposeDialog")); }));
        QVERIFY(J::find(QStringLiteral("composeDialog")));
        QCOMPARE(fieldText(QStringLiteral("composeSubjectField")), QStringLiteral("Ordre du jour"));

        // The same click once more: answering Cancel must leave the dialog able to ask again, and
        // this time the answer closes it.
        QVERIFY(J::click(window, {}, beside));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("discardComposeButton")); }));
        QVERIFY(J::click(QStringLiteral("discardComposeButton")));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("composeDialog")); }));
    }

    // A delete the server refuses: the question stays, and the refusal with its cause shows
    // above it, where it can be read, not behind its barrier.
    void templateDeleteFailureIsSaidOverTheQuestion()
    {
        const QString tile = templateSavedInThePicker();
        QVERIFY(!tile.isEmpty());
        const QString id = tile.mid(QStringLiteral("templateTile-").size());
        // The path ends with the id of the template just made, so the fault meets this deletion
        // and not some other request.
        failNext(QStringLiteral("DELETE"), QStringLiteral("/api/v1/mail-templates/") + id, false);
        // The second key names a part inside the tile's row: its delete control. A click on the
        // tile alone chooses the template, as chosenTemplateStartsAMessage does.
        QVERIFY(row_input::click(tile, QStringLiteral("templateDelete-") + id));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("templateDeleteOk")); }));
        QVERIFY(J::click(QStringLiteral("templateDeleteOk")));
        QWidget *question = J::find(QStringLiteral("templateDeleteConfirm"));
        QVERIFY(question);
        kit::AppDialogRoute *route = kit::AppDialogRoute::of(question);
        QWidget *window = question->window();
        const AppL10n t = viewTexts(window);
        QWidget *shown = nullptr;
        // Keeps the bar itself and not just its text, because the check below is about where it
        // lies. Matching on the cause alone leaves the rest of the sentence free.
        QVERIFY(J::waitFor([&] {
            shown = journey_->notices().barThatShowed(
                [&t](const QString &text) { return text.contains(t.errorServer()); });
            return shown != nullptr;
        }));
        QVERIFY(J::find(QStringLiteral("templateDeleteConfirm")));
        // Above the question: laid later over the window than its route, or inside its page.
        const QObjectList &layers = window->children();
        // Sibling widgets are stacked in the order of their parent's children, the last on top.
        // With the route at index 3, a bar at index 5 lies above it, and one at index 2 would be
        // hidden behind its barrier.
        QVERIFY(question->isAncestorOf(shown)
                || (shown->parentWidget() == window && layers.indexOf(shown) > layers.indexOf(route)));
    }

    // A click on a template in the picker opened from New's arrow starts a message with it: no
    // recipient, the template's subject and body shown without their controls, and sent as
    // stored, whether a message is being written already or not. One made in the picker's own
    // editor starts one too.
    void chosenTemplateStartsAMessage_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("composing");
        QTest::newRow("stored on the server") << true << false;
        QTest::newRow("stored, while a message is being written") << true << true;
        QTest::newRow("made in the picker") << false << false;
    }
    void chosenTemplateStartsAMessage()
    {
        QFETCH(bool, stored);
        QFETCH(bool, composing);
        // The subject carries a right-to-left override, its closing mark and a line break. On
        // screen it has to read "Facturefdp.exe L2": the marks are left out and the CR LF pair
        // becomes one space. The draft must still hold the text exactly as written here.
        const QString subject = QStringLiteral("Facture\u202Efdp.exe\u202C\r\nL2");
        // The body mixes directional marks with two kinds of line break, CR LF and a lone CR. The
        // editor is expected to show it without the marks and with both breaks as new lines, so
        // three lines in all.
        const QString body = QStringLiteral("\u202B\u0633\u0644\u0627\u0645\u202C \u2067ab\u2069\r\nL2\rL3");
        localsuite::Database &db = journey_->server().server().db();
        if (stored) {
            // The template belongs to a user, so the id of the account that signs in is looked up
            // first. The insert comes before signing in, and the picker then finds the template on
            // the server.
            const QString userId = db.scalar(QStringLiteral(
                                                 "SELECT id FROM users WHERE email = 'demo@example.test'"))
                                       .toString();
            db.exec(QStringLiteral("INSERT INTO mail_templates (id, user_id, name, subject, body, position) "
                                   "VALUES ('tpl-chosen', ?, 'Relance', ?, ?, 1)"),
                    {userId, subject, body});
        }
        // Counts the visible compose windows across the top-level windows. It serves to make sure
        // that the first message is really open before the picker is used.
        const auto shownComposes = [] {
            int n = 0;
            for (QWidget *top : QApplication::topLevelWidgets())
                for (ComposeWindow *w : top->findChildren<ComposeWindow *>())
                    n += w->isVisible();
            return n;
        };
        const auto subjectShown = [](const QString &text) {
            auto *field = J::find<QLineEdit>(QStringLiteral("composeSubjectField"));
            return field && field->text() == text;
        };
        QString tile = QStringLiteral("templateTile-tpl-chosen");
        if (stored) {
            QVERIFY(journey_->signIn());
            if (composing) {
                QVERIFY(J::click(QStringLiteral("ribbonComposeButton")));
                QVERIFY(J::waitFor([&] { return shownComposes() == 1; }));
            }
            // The helper that does not sign in is used, because sign-in is already done and a
            // message may be open. It switches the ribbon's tab when New is not on the current
            // one.
            QVERIFY(openTemplatesSignedIn());
        } else {
            tile = templateSavedInThePicker();
            QVERIFY(!tile.isEmpty());
        }
        QVERIFY(J::waitFor([&tile] { return row_input::shows(tile); }));
        // Empties the log before the template is chosen, so the draft looked for at the end cannot
        // be one saved earlier for the message already being written.
        journey_->server().clearRequests();
        QVERIFY(row_input::click(tile));

        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("templatePickerDialog")); }));
        // The template made in the picker was given a name but no subject, so its message has to
        // start with an empty one.
        const QString shownSubject = stored ? QStringLiteral("Facturefdp.exe L2") : QString();
        QVERIFY(
            J::waitFor([&] { return subjectShown(shownSubject) && J::find(QStringLiteral("composeBody")); },
                       30000));
        // Climbs from the subject field to the compose window that holds it. The checks that
        // follow search inside that window, so a second message being written cannot answer for
        // this one.
        QWidget *compose = J::find(QStringLiteral("composeSubjectField"))->parentWidget();
        while (compose && !qobject_cast<ComposeWindow *>(compose))
            compose = compose->parentWidget();
        QVERIFY(compose);
        // No recipient: no chip, nothing typed in To, Cc or Bcc.
        QVERIFY(compose->findChildren<QWidget *>(QStringLiteral("recipientChip")).isEmpty());
        // A field that is not there, such as a Cc not yet shown, passes: it cannot hold a
        // recipient.
        for (const char *key : {"composeToField", "composeCcField", "composeBccField"})
            if (auto *field = compose->findChild<QLineEdit *>(QLatin1String(key)))
                QCOMPARE(field->text(), QString());
        // The rest compares the subject and body inserted into the database, which the template
        // made in the picker does not have.
        if (!stored)
            return;
        auto *editor = compose->findChild<QTextEdit *>(QStringLiteral("composeBody"));
        QVERIFY(editor);
        // The marks are gone and both kinds of line break read as new lines. toPlainText()
        // separates paragraphs with \n, so this is the form to compare with.
        QVERIFY2(editor->toPlainText().contains(QStringLiteral("\u0633\u0644\u0627\u0645 ab\nL2\nL3")),
                 qPrintable(editor->toPlainText()));
        const QStringList cut = J::cutTexts(compose);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));

        // Saved as it stands: the subject and the body go as the server gave them.
        QVERIFY(J::click(compose->findChild<QWidget *>(QStringLiteral("composeSaveDraftButton"))));
        // Collects the draft POSTs, leaving out those logged with status 0. The wait below
        // therefore ends on a request that carries a status.
        const auto draftPosts = [this] {
            QList<localsuite::LoggedRequest> found;
            for (const localsuite::LoggedRequest &r : journey_->server().requests())
                if (r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("/drafts"))
                    && r.status != 0)
                    found << r;
            return found;
        };
        QVERIFY(J::waitFor([&] { return !draftPosts().isEmpty(); }, 30000));
        const QJsonObject sent = QJsonDocument::fromJson(draftPosts().first().body).object();
        // Compared with the raw subject, marks and line break included: what was cleaned for the
        // screen must not have changed what is sent.
        QCOMPARE(sent.value(QStringLiteral("subject")).toString(), subject);
        // The end of the text is compared, which allows something to stand before the template's
        // body but nothing after it.
        QVERIFY2(sent.value(QStringLiteral("bodyText")).toString().endsWith(body),
                 qPrintable(sent.value(QStringLiteral("bodyText")).toString()));
        // The key itself must be missing from the draft; an empty list of recipients would fail
        // here.
        QVERIFY(!sent.contains(QStringLiteral("to")));
    }

    // The picker and its confirmation are dialogs of the window: a click beside the
    // confirmation gives it up like Cancel, Escape closes the picker.
    void templatePickerDismissals()
    {
        const QString tile = templateSavedInThePicker();
        QVERIFY(!tile.isEmpty());
        const QString id = tile.mid(QStringLiteral("templateTile-").size());

        QVERIFY(row_input::click(tile, QStringLiteral("templateDelete-") + id));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("templateDeleteConfirm")); }));
        QWidget *confirm = J::find(QStringLiteral("templateDeleteConfirm"));
        QVERIFY(kit::AppDialogRoute::of(confirm));
        QWidget *window = confirm->window();
        // A point near the window's lower left corner, away from the confirmation. For a window
        // 800 high it is (10, 790).
        QVERIFY(J::click(window, {}, QPoint(10, window->height() - 10)));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("templateDeleteConfirm")); }));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("templatePickerDialog")); }));
        // Both usual success codes of a DELETE are counted, and their sum must be 0: giving up the
        // question may not have deleted anything.
        QCOMPARE(answered(QStringLiteral("DELETE"), QStringLiteral("/api/v1/mail-templates/"), 200)
                     + answered(QStringLiteral("DELETE"), QStringLiteral("/api/v1/mail-templates/"), 204),
                 0);

        // The same tile is used again, which also shows that the template is still listed after
        // the dismissal.
        QVERIFY(row_input::click(tile, QStringLiteral("templateDelete-") + id));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("templateDeleteOk")); }));
        QVERIFY(J::click(QStringLiteral("templateDeleteOk")));
        // The deleted template was the only one, so the picker replaces its list with the message.
        // Seeing it shows that the deletion has ended before Escape is pressed.
        QVERIFY(J::waitFor([] {
            auto *message = J::find<QLabel>(QStringLiteral("templatesMessage"));
            return message && message->isVisible();
        }));

        J::press(Qt::Key_Escape);
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("templatePickerDialog")); }));
        // The picker's route must go too, not just its page: a route left over the window could
        // still stand in the way of clicks.
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("appDialogRoute")); }));
    }

    // Last: the shared list of the dialogs that write holds, for each, a row of the sweep above
    // that drove that very dialog, or a journey of its own here; and every dialog that held a
    // server write in this program's journeys is on it (every journey program checks the same
    // at its end).
    void everyDialogThatWroteWasSwept()
    {
        // Gathers the page of each entry, swept or not, for the comparison at the end with the
        // pages that held a write.
        QSet<QString> listed;
        for (const swept_dialogs::Entry &entry : swept_dialogs::kEntries) {
            const QString page = QString::fromLatin1(entry.page);
            listed << page;
            if (entry.sweepRow) {
                // The recorded page is compared with the one the list names, so a row that opened
                // the wrong dialog fails here even though its own checks passed.
                const QString row = QString::fromLatin1(entry.sweepRow);
                // A row that did not run (a single function asked for) proves nothing either way.
                if (sweptDialogs().contains(row))
                    QVERIFY2(sweptDialogs().value(row) == page,
                             qPrintable(QStringLiteral("%1 drove %2, not %3")
                                            .arg(row, sweptDialogs().value(row), page)));
            } else if (!QByteArray(entry.journey).contains("::")) {
                // A journey name without "::" has to be a slot of this class; "foo" is looked up
                // as "foo()", and indexOfSlot gives -1 when there is none. A null name makes an
                // empty QByteArray, so it reaches this check and fails on it. Names with "::" are
                // not checked here.
                QVERIFY2(entry.journey
                             && metaObject()->indexOfSlot(QByteArray(entry.journey).append("()").constData())
                                    >= 0,
                         qPrintable(page + QStringLiteral(" names no journey of this program")));
            }
        }
        // What remains are pages that held a write in this run but are missing from the shared
        // list. A new dialog that writes shows up here by its page name until it gets an entry.
        const QSet<QString> unswept = kit::AppDialogRoute::pagesThatWrote() - listed;
        QVERIFY2(unswept.isEmpty(), qPrintable(QStringList(unswept.cbegin(), unswept.cend()).join(u", ")));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included below, after
// the definition it refers to.
RZ_TEST_CLASS(EditorsJourneyTest)
#include "editors_journey_test.moc"
