// The contacts module as a person uses it: reached from the rail, a card created through the
// editor by mouse and by keyboard, a row's search and write actions, and the way back to mail.
#include "app/shell/module_page_frame.h"
#include "app/shell/module_rail.h"
#include "app/shell/title_bar.h"
#include "core/api/mail_api_client.h"
#include "core/widgets/sideways_band.h"
#include "features/account/presentation/contact_editor_dialog.h"
#include "features/account/presentation/contact_section_entry.h"
#include "features/account/presentation/contacts_list_view.h"
#include "features/account/presentation/contacts_screen.h"
#include "features/messages/presentation/compose/recipient_field.h"
#include "journeys/contacts/contacts_journey.h"
#include "kit/http/http_client.h"
#include "kit/service_registry.h"
#include "localsuite/database.h"
#include "support/file_dialog_input.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

namespace {

using J = JourneyHarness;

using contacts_journey::contactsList;
using contacts_journey::rowOfAddress;

// Row actions are clicked by position: the action's rectangle is asked from the list and its
// centre clicked in the viewport. Gives false when the list or the card is missing, so callers
// wrap it in QVERIFY.
bool clickRowAction(const QString &address, ContactRowAction action)
{
    ContactsListView *list = contactsList();
    const int row = rowOfAddress(address);
    if (!list || row < 0)
        return false;
    // Comes before `actionRect`, since scrolling changes where the row, and so its actions, lie in
    // the viewport.
    list->scrollTo(list->contactsModel()->index(row));
    return J::click(list->viewport(), {}, list->actionRect(row, action).center());
}

// Names the visible scroll bars anywhere below the band, as `findChildren` goes down through
// nested widgets. A bar without an object name still adds an entry, so an empty list does mean
// that none is shown.
QStringList contactsRibbonScrollBars(QWidget *band)
{
    QStringList shown;
    for (QScrollBar *bar : band->findChildren<QScrollBar *>())
        if (bar->isVisible())
            shown << bar->objectName();
    return shown;
}

} // namespace

// Each test, and each data row, runs on its own harness: sign in, open the contacts page, act
// through clicks and keys on widgets found by object name, then check the screen, the requests
// received or the database. Steps that take effect later are awaited with `waitFor`, never
// assumed. Tests needing another language, theme or window size replace the harness made by `init`
// before they sign in.
class ContactsJourneyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<JourneyHarness> journey_;

    // Waits for a known card and not just for the location, because the page can be reached before
    // its cards are. The account must therefore hold that card. A bool is returned since QVERIFY
    // cannot be used in a function that returns a value.
    bool openContacts()
    {
        if (!journey_->signIn() || !J::click(QStringLiteral("railContacts")))
            return false;
        return J::waitFor([this] {
            return journey_->location() == u"/contacts" && contactsList()
                   && rowOfAddress(QStringLiteral("leo.martin@example.test")) >= 0;
        });
    }

private Q_SLOTS:
    void init() { journey_ = std::make_unique<JourneyHarness>(); }
    void cleanup()
    {
        // The picture needs the window, so it is taken before the harness goes.
        J::saveScreenshotIfFailed();
        journey_.reset();
    }

    void railOpensContactsAndLeadsBackToMail()
    {
        QVERIFY(openContacts());
        auto *page = J::find<ModulePageFrame>(QStringLiteral("contactsPage"));
        QVERIFY(page);
        QVERIFY(page->titleBar()->isVisible());
        QVERIFY(page->rail()->isVisible());
        QCOMPARE(page->rail()->target(), ModuleRailTarget::contacts);
        QVERIFY(J::click(QStringLiteral("railMail")));
        // Compares the beginning, so anything the location carries after the folder does not
        // matter.
        QVERIFY(J::waitFor([this] { return journey_->location().startsWith(QStringLiteral("/mail/INBOX")); }));
    }

    // A trip to mail and back through the rail finds the list as it was left, the chosen card
    // still chosen, and a card added elsewhere meanwhile; the list stays on screen while it is
    // read again.
    void keptAcrossModulesAndReadAgain()
    {
        QVERIFY(openContacts());
        auto *screen = J::find<ContactsScreen>(QStringLiteral("contactsScreen"));
        QVERIFY(screen);
        ContactsListView *list = contactsList();
        const int row = rowOfAddress(QStringLiteral("leo.martin@example.test"));
        // The id is kept rather than the row, which may shift once another card is added.
        const QString leo = list->contactsModel()->contacts().at(row).id;
        list->scrollTo(list->contactsModel()->index(row));
        const QRect rect = list->visualRect(list->contactsModel()->index(row));
        // Clicks 60 pixels in from the row's left edge, at its mid-height: a row from x = 0 with
        // its middle at y = 90 is clicked at (60, 90).
        QVERIFY(J::click(list->viewport(), {}, QPoint(rect.left() + 60, rect.center().y())));
        QVERIFY(J::waitFor([&] { return screen->selectedId() == leo; }));

        QVERIFY(J::click(QStringLiteral("railMail")));
        QVERIFY(J::waitFor([this] { return journey_->location().startsWith(QStringLiteral("/mail/INBOX")); }));
        const QJsonObject card{{QStringLiteral("displayName"), QStringLiteral("Added Away")},
                               {QStringLiteral("emailAddress"), QStringLiteral("added.away@example.test")}};
        // Written to the database behind the application's back while mail is shown, so the card
        // can reach the list only if coming back reads it again.
        journey_->server()
            .server()
            .db()
            .exec(QStringLiteral(
                      "INSERT INTO contacts (id, account_id, email_lower, deleted, favorite, card, position) "
                      "VALUES ('ct-away', 'acc-1', 'added.away@example.test', 0, 0, ?, 99999)"),
                  {QString::fromUtf8(QJsonDocument(card).toJson(QJsonDocument::Compact))});

        bool loadingShown = false;
        QVERIFY(J::click(QStringLiteral("railContacts")));
        QVERIFY(J::waitFor([&] {
            auto *spinner = J::find<QWidget>(QStringLiteral("contactsLoading"));
            // The condition runs many times during the wait; once the spinner has been seen the
            // flag stays true, even if the spinner is gone by the time the new card appears.
            loadingShown = loadingShown || (spinner && spinner->isVisible());
            return rowOfAddress(QStringLiteral("added.away@example.test")) >= 0;
        }));
        QVERIFY(!loadingShown);
        // Same pointer as before the trip: the screen was kept, not built again. The chosen id is
        // then compared as an optional, so a lost choice fails as well.
        QCOMPARE(J::find<ContactsScreen>(QStringLiteral("contactsScreen")), screen);
        QCOMPARE(screen->selectedId(), std::optional<QString>(leo));
        // The ribbon has to follow the kept choice too, not just the screen's id.
        QVERIFY(J::find(QStringLiteral("ribbonEditContact"))->isEnabled());
    }

    // Types the first and last names in separate fields and expects the card's label to join them:
    // "Awa" and "Ndiaye" give "Awa Ndiaye".
    void newContactByMouse()
    {
        QVERIFY(openContacts());
        QVERIFY(J::click(QStringLiteral("addContactButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("contactEditorDialog")); }));
        QVERIFY(J::click(QStringLiteral("contactFirstNameField")));
        J::type(QStringLiteral("Awa"));
        QVERIFY(J::click(QStringLiteral("contactNameField")));
        J::type(QStringLiteral("Ndiaye"));
        QVERIFY(J::click(QStringLiteral("contactEmailField")));
        J::type(QStringLiteral("awa.ndiaye@x.test"));
        QVERIFY(J::click(QStringLiteral("saveContactButton")));
        QVERIFY(J::waitFor([] { return rowOfAddress(QStringLiteral("awa.ndiaye@x.test")) >= 0; }));
        const Contact card = contactsList()->contactsModel()->contacts().at(
            rowOfAddress(QStringLiteral("awa.ndiaye@x.test")));
        QCOMPARE(card.label().rawForWire(), QStringLiteral("Awa Ndiaye"));
    }

    // Uses the mouse as far as the address field; from there the walk to Save and the save itself
    // are done with keys. An address alone must be enough for the card to be stored.
    void newContactByKeyboard()
    {
        QVERIFY(openContacts());
        QVERIFY(J::click(QStringLiteral("addContactButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("contactEditorDialog")); }));
        QVERIFY(J::click(QStringLiteral("contactEmailField")));
        J::type(QStringLiteral("clavier@x.test"));
        // From the address field the Tab key walks to the phone field, on to Save.
        QVERIFY(J::waitFor(
            [] { return J::focusWidget() && J::focusWidget()->objectName() == u"contactEmailField"; }));
        // The focus is checked before each press, so the loop stops on Save without stepping past
        // it. No focused widget counts as not there yet, and 40 presses bound the walk if Save is
        // never reached.
        for (int i = 0;
             i < 40 && !(J::focusWidget() && J::focusWidget()->objectName() == u"saveContactButton"); ++i)
            J::press(Qt::Key_Tab);
        QCOMPARE(J::focusWidget()->objectName(), QStringLiteral("saveContactButton"));
        // Space presses the focused button, so Save is not touched by the mouse.
        J::press(Qt::Key_Space);
        QVERIFY(J::waitFor([] { return rowOfAddress(QStringLiteral("clavier@x.test")) >= 0; }));
    }

    // A save the server refuses or never answers: the editor comes back with the card as it
    // was typed and the notice says why; the next Save stores it once.
    void failedSaveKeepsTheTypedCard_data()
    {
        // `status` is read only when `timeOut` is false, which is why the time-out rows carry 0.
        // `said` is the whole notice expected.
        QTest::addColumn<bool>("editing");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("timeOut");
        QTest::addColumn<QString>("said");
        const QString server = QStringLiteral("Could not save the contact: Server error. Try again later.");
        const QString slow = QStringLiteral(
            "Could not save the contact: The server is taking too long to respond.");
        const QString taken = QStringLiteral(
            "Could not save the contact (invalid or already present address).");
        QTest::newRow("new, server fault") << false << 500 << false << server;
        QTest::newRow("new, time-out") << false << 0 << true << slow;
        // A refusal for a taken address has its own wording, without the "Server error" ending of
        // the 500 rows.
        QTest::newRow("new, address taken") << false << 409 << false << taken;
        QTest::newRow("edit, server fault") << true << 500 << false << server;
        QTest::newRow("edit, time-out") << true << 0 << true << slow;
    }
    void failedSaveKeepsTheTypedCard()
    {
        QFETCH(bool, editing);
        QFETCH(int, status);
        QFETCH(bool, timeOut);
        QFETCH(QString, said);
        QVERIFY(openContacts());
        // The edit rows use a card already listed; the new rows need an address that no card has
        // yet, or the row and count checks at the end would prove nothing.
        const QString address = editing ? QStringLiteral("leo.martin@example.test")
                                        : QStringLiteral("awa@x.test");
        if (editing) {
            ContactsListView *list = contactsList();
            const int row = rowOfAddress(address);
            // The ribbon's edit command works on the chosen card, so the row is clicked first. The
            // point lies 100 pixels left of the row's centre.
            QVERIFY(J::click(list->viewport(), {}, list->rowRect(row).center() - QPoint(100, 0)));
            QVERIFY(J::click(QStringLiteral("ribbonEditContact")));
        } else {
            QVERIFY(J::click(QStringLiteral("addContactButton")));
        }
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("contactEditorDialog")); }));
        QVERIFY(J::click(QStringLiteral("contactFirstNameField")));
        // An edited card already has text here, and End makes the typing add to it: a field
        // holding "Leo" would become "LeoAwa". In a new card the field is empty and the key
        // changes nothing.
        J::press(Qt::Key_End);
        J::type(QStringLiteral("Awa"));
        QVERIFY(J::click(QStringLiteral("contactPhoneField")));
        J::press(Qt::Key_End);
        J::type(QStringLiteral("+221 77"));
        // In an edit the address is left alone, so the card can still be found by it after the
        // save.
        if (!editing) {
            QVERIFY(J::click(QStringLiteral("contactEmailField")));
            J::type(address);
        }
        // Read back from the fields rather than written as constants, since in an edit they also
        // hold what the card had before.
        const QString typedFirst = J::find<QLineEdit>(QStringLiteral("contactFirstNameField"))->text();
        const QString typedPhone = J::find<QLineEdit>(QStringLiteral("contactPhoneField"))->text();

        localsuite::FaultRule fault;
        // A new card is sent with POST and an edited one with PUT. Naming the method leaves the
        // GETs that read the list unaffected, and one path pattern serves both cases.
        fault.method = editing ? QStringLiteral("PUT") : QStringLiteral("POST");
        fault.path = QStringLiteral("/api/v1/accounts/acc-1/contacts*");
        if (timeOut) {
            // A time-out: no answer while the journey runs, however slow the machine. The client
            // gives up on its own, and the server never stores the card it was sent.
            kit::di<MailApiClient>()->http()->setReceiveTimeout(std::chrono::milliseconds(400));
            fault.holdWhile = [] { return true; };
        } else {
            fault.status = status;
        }
        // Planted once the editor is filled, so the save is the request that meets it. The rule is
        // not removed before the second Save, so the test relies on it answering once.
        journey_->server().addFault(fault);
        QVERIFY(J::click(QStringLiteral("saveContactButton")));
        // On failure the message lists the notices that did appear, which tells a wrong wording
        // from no notice at all.
        QVERIFY2(J::waitFor([&] { return journey_->notices().saw(said); }),
                 qPrintable(journey_->notices().texts().join('|')));
        J::saveScreenshot(QStringLiteral("contacts-save-failed"));
        // The editor may be away while the save is under way, so the field is looked up at each
        // try and may be null. Waiting for the address in it shows that the editor is back and
        // filled.
        QVERIFY(J::waitFor([&] {
            auto *email = J::find<QLineEdit>(QStringLiteral("contactEmailField"));
            return email && email->text() == address;
        }));
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("contactFirstNameField"))->text(), typedFirst);
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("contactPhoneField"))->text(), typedPhone);
        // The second Save must have the normal time to be answered; with 400 ms it could fail on a
        // slow machine.
        if (timeOut)
            kit::di<MailApiClient>()->http()->setReceiveTimeout(kit::HttpClient::defaultReceiveTimeout());

        // The fault has passed: Save stores the card as typed, once.
        const int before = int(contactsList()->contactsModel()->contacts().size());
        QVERIFY(J::click(QStringLiteral("saveContactButton")));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("contactEditorDialog")); }));
        // In an edit the row was there all along, so its presence says nothing; the phone number
        // typed is what shows that the saved card has reached the list.
        QVERIFY(J::waitFor([&] {
            const int row = rowOfAddress(address);
            return row >= 0
                   && kit::rawForWire(contactsList()->contactsModel()->contacts().at(row).phoneWork)
                          == typedPhone;
        }));
        // With 12 cards before, an edit must leave 12 and a new card make 13; a card stored twice
        // would give 14.
        QCOMPARE(int(contactsList()->contactsModel()->contacts().size()), before + (editing ? 0 : 1));
        J::saveScreenshot(QStringLiteral("contacts-saved-after-failure"));
    }

    // A card whose texts hold bidi controls: the editor shows them without, and Save with
    // nothing changed stores every field back as it came, controls included.
    void untouchedCardIsStoredAsItCame()
    {
        // U+202E, the right-to-left override, makes the text after it display reversed. U+2067,
        // used in the last name below, opens a right-to-left isolate. Both are invisible
        // themselves.
        const QString rlo(QChar(0x202E));
        const QString address = QStringLiteral("crafted@example.test");
        // This object is both what goes into the database and what the stored card is compared
        // with at the end, so each field to be guarded has to be put in here.
        QJsonObject card{{QStringLiteral("emailAddress"), address},
                         {QStringLiteral("firstName"), QStringLiteral("Ann") + rlo + QStringLiteral("eiv")},
                         {QStringLiteral("lastName"),
                          QStringLiteral("Lee") + QChar(0x2067) + QStringLiteral("x")},
                         {QStringLiteral("addressType"), QStringLiteral("Bureau")},
                         {QStringLiteral("birthday"), QJsonValue::Null},
                         {QStringLiteral("anniversary"), QJsonValue::Null},
                         {QStringLiteral("favorite"), false}};
        // Built from the two names with their controls in place, so the stored display name must
        // keep them as well.
        card.insert(QStringLiteral("displayName"), card.value(QStringLiteral("firstName")).toString()
                                                       + QLatin1Char(' ')
                                                       + card.value(QStringLiteral("lastName")).toString());
        // Each field gets its own name, the override and a fixed ending, so a value saved under
        // the wrong key is noticed. `company` holds "company", U+202E, "fdp.exe", which the editor
        // must show as "companyfdp.exe".
        for (const char *key : {"phoneWork", "category", "company", "jobTitle", "department", "officeLocation",
                                "companyPhonetic", "addressStreet", "addressCity", "addressRegion",
                                "addressCountry", "addressPostcode", "partnerName", "website", "notes"})
            card.insert(QLatin1String(key), QLatin1String(key) + rlo + QStringLiteral("fdp.exe"));
        // Inserted before signing in, so the first reading of the list already finds it.
        journey_->server()
            .server()
            .db()
            .exec(QStringLiteral(
                      "INSERT INTO contacts (id, account_id, email_lower, deleted, favorite, card, position) "
                      "VALUES ('ct-crafted', 'acc-1', ?, 0, 0, ?, 99999)"),
                  {address, QString::fromUtf8(QJsonDocument(card).toJson(QJsonDocument::Compact))});

        QVERIFY(openContacts());
        // `openContacts` waits for another card, so this one gets a wait of its own.
        QVERIFY(J::waitFor([&] { return rowOfAddress(address) >= 0; }));
        ContactsListView *list = contactsList();
        const int row = rowOfAddress(address);
        list->scrollTo(list->contactsModel()->index(row));
        QVERIFY(J::click(list->viewport(), {}, list->rowRect(row).center() - QPoint(100, 0)));
        QVERIFY(J::click(QStringLiteral("ribbonEditContact")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("contactEditorDialog")); }));
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("contactFirstNameField"))->text(),
                 QStringLiteral("Anneiv"));
        // On a section not shown yet.
        QCOMPARE(J::find(QStringLiteral("contactEditorDialog"))
                     ->findChild<QLineEdit *>(QStringLiteral("contactCompanyField"))
                     ->text(),
                 QStringLiteral("companyfdp.exe"));
        // Leaves the save's own request as the PUT that the wait below can find.
        journey_->server().clearRequests();
        QVERIFY(J::click(QStringLiteral("saveContactButton")));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("contactEditorDialog")); }));
        // The dialog being closed does not prove that the server has stored the card; the database
        // is read only after a PUT was answered with 200.
        QVERIFY(J::waitFor([this] {
            for (const auto &r : journey_->server().requests())
                if (r.method == u"PUT" && r.status == 200)
                    return true;
            return false;
        }));
        const auto stored = journey_->server().server().db().one(
            QStringLiteral("SELECT card FROM contacts WHERE id = 'ct-crafted'"));
        QVERIFY(stored);
        const QJsonObject saved = QJsonDocument::fromJson(stored->value(QStringLiteral("card")).toByteArray())
                                      .object();
        // Goes through the keys put in, so further fields in the stored card do not matter. A
        // dropped key fails even where null was expected, as a missing value is undefined and not
        // equal to null.
        for (auto it = card.constBegin(); it != card.constEnd(); ++it)
            QVERIFY2(saved.value(it.key()) == it.value(), qPrintable(it.key()));
    }

    // The row's actions are buttons: the pointer shows them on its row with their names and
    // tooltips, and from the keyboard Tab walks from the list onto the current row's buttons.
    void rowActionsAreButtonsReachedByTab()
    {
        QVERIFY(openContacts());
        ContactsListView *list = contactsList();
        const int row = rowOfAddress(QStringLiteral("leo.martin@example.test"));
        // The buttons' object names end in the card's id, so it is needed to find those of this
        // row.
        const QString id = list->contactsModel()->contacts().at(row).id;
        // The pointer comes onto the row: its actions become buttons.
        const QPoint onText = list->rowRect(row).center() - QPoint(150, 0);
        // The buttons are looked for after the pointer is on the row, which is what brings them
        // up.
        QVERIFY(J::hover(list->viewport(), onText));
        QVERIFY(J::waitFor([&id] { return J::find(QStringLiteral("composeContact_") + id); }));
        auto *write = J::find<QAbstractButton>(QStringLiteral("composeContact_") + id);
        QCOMPARE(write->toolTip(), QStringLiteral("Write to this contact"));
        QCOMPARE(write->accessibleName(), QStringLiteral("Write to this contact"));
        // The search and delete buttons are used without a wait: once the write button is found,
        // the row's other buttons are expected with it.
        QCOMPARE(J::find(QStringLiteral("searchContact_") + id)->toolTip(),
                 QStringLiteral("Search this contact's messages"));
        QCOMPARE(J::find(QStringLiteral("deleteContact_") + id)->accessibleName(), QStringLiteral("Delete"));
        J::saveScreenshot(QStringLiteral("contacts-row-actions"));

        // Keyboard: a click on the row selects it and puts the keyboard in the list.
        QVERIFY(J::click(list->viewport(), {}, list->rowRect(row).center() - QPoint(150, 0)));
        // The click goes to the viewport, yet the list itself must hold the focus, or Tab would
        // start from elsewhere. The cast gives both sides of QCOMPARE the same type.
        QCOMPARE(J::focusWidget(), static_cast<QWidget *>(list));
        J::press(Qt::Key_Tab);
        QCOMPARE(J::focusWidget()->objectName(), QStringLiteral("composeContact_") + id);
        J::press(Qt::Key_Tab);
        QCOMPARE(J::focusWidget()->objectName(), QStringLiteral("searchContact_") + id);
        J::press(Qt::Key_Space);
        QVERIFY(J::waitFor(
            [this] { return journey_->location() == u"/mail/INBOX?q=from%3Aleo.martin%40example.test"; }));
    }

    // A card deleted from the keyboard (the Delete key in the list, or Space on the row's
    // delete button): the keys stay in the list, on the row that took its place.
    void deletedByKeyboardLeavesTheKeysOnTheNextRow_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("Delete key") << false;
        QTest::newRow("row's delete button") << true;
    }
    void deletedByKeyboardLeavesTheKeysOnTheNextRow()
    {
        QFETCH(bool, byButton);
        QVERIFY(openContacts());
        ContactsListView *list = contactsList();
        const int row = rowOfAddress(QStringLiteral("leo.martin@example.test"));
        // A copy of the cards as they stood, still usable for the neighbour's id after the model
        // has lost the card.
        const QList<Contact> before = list->contactsModel()->contacts();
        // At least two cards are needed: with one there would be no neighbour, and the index below
        // would be -1.
        QVERIFY(row >= 0 && before.size() > 1);
        const QString id = before.at(row).id;
        // The next card, or the previous one when the deleted card is last. Of five cards,
        // deleting row 2 expects the card from row 3; deleting row 4, the last, also expects the
        // one from row 3.
        const QString neighbour = before.at(row + 1 < before.size() ? row + 1 : row - 1).id;
        QVERIFY(J::click(list->viewport(), {}, list->rowRect(row).center() - QPoint(150, 0)));
        QCOMPARE(J::focusWidget(), static_cast<QWidget *>(list));
        if (byButton) {
            // Tab passes the row's write and search buttons before it gets to delete, so it takes
            // several presses.
            QVERIFY(J::pressTabUntil(QStringLiteral("deleteContact_") + id, 4));
            J::press(Qt::Key_Space);
        } else {
            J::press(Qt::Key_Delete);
        }
        // A list that is empty for a moment has no row for the id either; asking for at least one
        // row keeps that from passing as the deletion.
        QVERIFY(
            J::waitFor([list, &id] { return list->rowOf(id) < 0 && list->contactsModel()->rowCount() > 0; }));
        // The current row is recognised by its card's id, because the neighbour moves up by one
        // row when it followed the deleted card. The focus must be back on the list even when the
        // button that held it is gone.
        QVERIFY(J::waitFor([list, &neighbour] {
            return J::focusWidget() == list
                   && list->currentIndex().data(ContactsListModel::IdRole) == neighbour;
        }));
    }

    // Hidden on a wide window, the pane stays hidden through a narrow spell, and one press
    // brings it back with its divider; the next one hides it again.
    void sidebarToggleKeepsStepAcrossWidths()
    {
        QVERIFY(openContacts());
        auto *page = J::find<ModulePageFrame>(QStringLiteral("contactsPage"));
        QWidget *pane = J::find(QStringLiteral("contactsSidebar"));
        // The test needs the pane and its divider showing at the start, or the first press would
        // not be a hiding one.
        QVERIFY(pane && page->sideDivider()->isVisible());
        QCOMPARE(page->sideDivider()->width(), 1);
        QVERIFY(J::click(QStringLiteral("contactsSidebarToggle")));
        QVERIFY(J::waitFor([pane] { return !pane->isVisible(); }));
        QVERIFY(!page->sideDivider()->isVisible());
        // 800 pixels is narrow for the page and 1400 is wide. Each change of width is awaited
        // through `isNarrow`, so the checks do not run on the old layout.
        journey_->resize(QSize(800, 900));
        QVERIFY(J::waitFor([page] { return page->isNarrow(); }));
        journey_->resize(QSize(1400, 900));
        QVERIFY(J::waitFor([page] { return !page->isNarrow(); }));
        // Becoming wide again must not bring the pane back by itself.
        QVERIFY(!pane->isVisible());
        // A single press has to be enough. Had the toggle's state fallen out of step during the
        // narrow spell, this press would seem to do nothing.
        QVERIFY(J::click(QStringLiteral("contactsSidebarToggle")));
        QVERIFY(J::waitFor([pane] { return pane->isVisible(); }));
        QVERIFY(page->sideDivider()->isVisible());
        QVERIFY(J::click(QStringLiteral("contactsSidebarToggle")));
        QVERIFY(J::waitFor([pane] { return !pane->isVisible(); }));
    }

    // The editor follows the window while it is open: narrower, its sections become a strip
    // that scrolls sideways and its buttons stay inside it; wider again, the side column.
    void editorFollowsTheWindow()
    {
        QVERIFY(openContacts());
        QVERIFY(J::click(QStringLiteral("addContactButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("contactEditorDialog")); }));
        auto *editor = J::find<ContactEditorDialog>(QStringLiteral("contactEditorDialog"));
        // The default window is wide enough for the side column, so the later narrow state comes
        // from the resize.
        QVERIFY(!editor->isNarrow());
        QVERIFY(J::click(QStringLiteral("contactEmailField")));
        // Typed before the resizing and read again at the end, to show that changing the layout
        // does not lose what was entered.
        J::type(QStringLiteral("suit@x.test"));
        // The editor is expected to be 32 pixels narrower than the window, so a window 560 wide
        // gives an editor of 528. The check asks the window for its real width instead of assuming
        // that it took the size requested.
        journey_->resize(QSize(560, 800));
        QVERIFY(J::waitFor([editor] { return editor->isNarrow(); }));
        // As narrow as the window goes.
        QCOMPARE(editor->width(), journey_->window()->width() - 32);
        auto *strip = J::find<SidewaysBand>(QStringLiteral("contactSectionStrip"));
        QCOMPARE(strip->height(), 44);
        // The strip has to be wider than its room, otherwise the scroll arrow used next would have
        // no work to do.
        QVERIFY(strip->overflows());
        QWidget *last = J::find(QStringLiteral("contactSection_certificats"));
        // The last section is brought into sight with the arrow before it is clicked, as a person
        // would have to do.
        QVERIFY(J::clickUntil(QStringLiteral("contactSectionStripScrollRight"),
                              [&] { return strip->isInSight(last); }));
        QVERIFY(J::click(last));
        QCOMPARE(editor->section(), ContactSection::certificats);
        J::saveScreenshot(QStringLiteral("contacts-editor-narrow"));
        for (auto *entry : editor->findChildren<ContactSectionEntry *>())
            QVERIFY2(entry->showsWholeText(), qPrintable(entry->objectName()));
        QVERIFY(J::find(QStringLiteral("contactCertificatesBodyIcon")));
        QVERIFY(J::find(QStringLiteral("contactAddCertificateIcon")));
        // Each button's rectangle is moved into the editor's coordinates and must lie wholly
        // within it; a button partly over the edge fails. The button's name is the failure
        // message.
        for (const char *key : {"contactFavoriteToggle", "cancelContactButton", "saveContactButton"}) {
            QWidget *button = J::find(QString::fromLatin1(key));
            QVERIFY2(editor->rect().contains(QRect(button->mapTo(editor, QPoint(0, 0)), button->size())), key);
        }
        QStringList cuts = J::cutTexts(editor);
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        // Going back to the wide layout must keep the section chosen in the strip. The first
        // section is then opened again to reach the address typed earlier.
        journey_->resize(QSize(1400, 900));
        QVERIFY(J::waitFor([editor] { return !editor->isNarrow(); }));
        QCOMPARE(editor->section(), ContactSection::certificats);
        QVERIFY(J::click(QStringLiteral("contactSection_infos")));
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("contactEmailField"))->text(),
                 QStringLiteral("suit@x.test"));
    }

    // In French the first section's label shows whole in its column (on two lines where the
    // font is too wide for one).
    void frenchSectionLabelsWhole()
    {
        // The first harness is destroyed before the second is made. With the assignment alone, the
        // new one would be built while the old one still existed.
        journey_.reset();
        JourneyHarness::Options options;
        options.language = QStringLiteral("fr");
        journey_ = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey_->signIn() && J::click(QStringLiteral("railContacts")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("addContactButton")); }));
        QVERIFY(J::click(QStringLiteral("addContactButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("contactEditorDialog")); }));
        for (const char *key :
             {"contactSection_infos", "contactSection_travail", "contactSection_adresse",
              "contactSection_autre", "contactSection_notes", "contactSection_certificats"}) {
            auto *entry = J::find<ContactSectionEntry>(QString::fromLatin1(key));
            // Checked apart from the text, so a missing section is reported by name instead of
            // being used as a null pointer.
            QVERIFY2(entry, key);
            QVERIFY2(entry->showsWholeText(), key);
        }
        // Also proves that the editor is really in French; the checks on whole text would pass in
        // another language too.
        QCOMPARE(J::find<ContactSectionEntry>(QStringLiteral("contactSection_infos"))->text(),
                 QStringLiteral("Informations de contact"));
        J::saveScreenshot(QStringLiteral("contacts-editor-fr"));
    }

    // The same cards are written with both line endings, since folded lines have to be joined
    // correctly whichever one the file uses.
    void importThroughTheFileDialog_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CRLF") << QByteArray("\r\n");
    }
    // Three cards with accents and folded lines, chosen in the real file dialog by typing the
    // path: the server holds the three, the notice counts them and the list shows them.
    void importThroughTheFileDialog()
    {
        QFETCH(QByteArray, lineEnd);
        QVERIFY(openContacts());
        const QStringList lines = {"BEGIN:VCARD",
                                   "VERSION:3.0",
                                   "FN:Hélène Dupré",
                                   "N:Dupré;Hélène;;;",
                                   "EMAIL;TYPE=WORK:helene.dupre@import.test",
                                   "NOTE:Une note assez longue qui est pli",
                                   " ée sur deux lignes",
                                   "END:VCARD",
                                   "BEGIN:VCARD",
                                   "VERSION:3.0",
                                   "FN:Zoë Ångström",
                                   "EMAIL;TYPE=WORK:zoe.ang",
                                   " strom@import.test",
                                   "END:VCARD",
                                   "BEGIN:VCARD",
                                   "VERSION:3.0",
                                   "FN:Jérôme Façon",
                                   "ORG:Société",
                                   "  Générale",
                                   "EMAIL;TYPE=WORK:jerome.facon@import.test",
                                   "END:VCARD"};
        const QString path = J::home() + QStringLiteral("/carnet.vcf");
        QFile file(path);
        // Opened without the Text flag, so the line endings reach the file just as the data row
        // gives them.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString &line : lines)
            file.write(line.toUtf8() + lineEnd);
        // Closing writes out what is still buffered, so the import reads the whole file.
        file.close();
        journey_->server().clearRequests();

        QVERIFY(J::click(QStringLiteral("ribbonImportContacts")));
        QVERIFY(chooseInFileDialog(path));
        QVERIFY(
            J::waitFor([this] { return journey_->notices().saw(QStringLiteral("3 contact(s) imported.")); }));
        int posts = 0;
        // Counts the cards the server accepted: each must have been sent to the collection's own
        // path and answered with 201.
        for (const auto &r : journey_->server().requests())
            posts += r.method == u"POST" && r.path == u"/api/v1/accounts/acc-1/contacts" && r.status == 201;
        QCOMPARE(posts, 3);
        // The second address is the one folded in the file, so finding it whole in the database
        // shows that the lines were joined before the card was sent.
        for (const char *address :
             {"helene.dupre@import.test", "zoe.angstrom@import.test", "jerome.facon@import.test"}) {
            const auto stored = journey_->server().server().db().one(
                QStringLiteral("SELECT card FROM contacts WHERE email_lower = ? AND deleted = 0"),
                {QString::fromLatin1(address)});
            QVERIFY2(stored, address);
        }
        QVERIFY(J::waitFor([] { return rowOfAddress(QStringLiteral("zoe.angstrom@import.test")) >= 0; }));
        const Contact helene = contactsList()->contactsModel()->contacts().at(
            rowOfAddress(QStringLiteral("helene.dupre@import.test")));
        // The accents were written as UTF-8 and must come back unchanged through the import, the
        // server and the list.
        QCOMPARE(helene.label().rawForWire(), QStringLiteral("Hélène Dupré"));
        const Contact jerome = contactsList()->contactsModel()->contacts().at(
            rowOfAddress(QStringLiteral("jerome.facon@import.test")));
        // The company is optional; if it is missing, the comparison fails on an empty text instead
        // of reading a value that is not there.
        QCOMPARE(kit::rawForWire(jerome.company).value_or(QString()), QStringLiteral("Société Générale"));
        auto *page = J::find<ModulePageFrame>(QStringLiteral("contactsPage"));
        const QStringList cuts = J::cutTexts(page);
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }

    // Retry on the error view: the list comes, and the search field behind, which the focus
    // chain may hand the keyboard to when the button goes, opens no suggestions by itself.
    void retryLeavesTheSearchSuggestionsClosed()
    {
        // Signs in directly because `openContacts` would wait for a card that the failed load does
        // not bring.
        QVERIFY(journey_->signIn());
        localsuite::FaultRule failing;
        failing.method = QStringLiteral("GET");
        failing.path = QStringLiteral("/api/v1/accounts/acc-1/contacts");
        failing.status = 500;
        // Nothing takes the rule away before Retry is clicked, so the test relies on it failing
        // the first load and letting the next GET through.
        journey_->server().addFault(failing);
        QVERIFY(J::click(QStringLiteral("railContacts")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("contactsRetryButton")); }));
        QVERIFY(J::click(QStringLiteral("contactsRetryButton")));
        QVERIFY(J::waitFor([] { return rowOfAddress(QStringLiteral("leo.martin@example.test")) >= 0; }));
        // The check that follows is for something absent, which would pass too early if answers
        // were still on their way.
        QVERIFY(journey_->settleWithServer());
        QVERIFY(!J::find(QStringLiteral("searchSuggestionsPanel")));
        const QStringList cuts = J::cutTexts(J::find<ModulePageFrame>(QStringLiteral("contactsPage")));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }

    // The action is clicked by its place in the row, without first finding its button. The search
    // opened must be the same as the one reached from the keyboard.
    void rowSearchOpensTheMailSearch()
    {
        QVERIFY(openContacts());
        QVERIFY(clickRowAction(QStringLiteral("leo.martin@example.test"), ContactRowAction::search));
        QVERIFY(J::waitFor(
            [this] { return journey_->location() == u"/mail/INBOX?q=from%3Aleo.martin%40example.test"; }));
    }

    void writeToOpensComposeAddressedToTheCard()
    {
        QVERIFY(openContacts());
        QVERIFY(clickRowAction(QStringLiteral("leo.martin@example.test"), ContactRowAction::write));
        // Looks through all top-level widgets, so it does not matter whether the message is
        // written inside the main window or in one of its own. Hidden recipient fields are passed
        // over, and the address must stand as a chip.
        QVERIFY(J::waitFor([] {
            for (QWidget *top : QApplication::topLevelWidgets())
                for (RecipientField *field : top->findChildren<RecipientField *>())
                    if (field->isVisible()
                        && field->chips().contains(QStringLiteral("leo.martin@example.test")))
                        return true;
            return false;
        }));
        // Writing to a contact also leaves the contacts page for mail.
        QVERIFY(journey_->location().startsWith(QStringLiteral("/mail/INBOX")));
    }

    // Narrower than its commands, the ribbon keeps its height and shows no scroll bar: the
    // arrow at its edge, or the keyboard focus, brings the last command into sight.
    void narrowRibbonScrollsSideways_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("width");
        QTest::newRow("light 800") << QStringLiteral("light") << 800;
        QTest::newRow("dark 839") << QStringLiteral("dark") << 839;
    }
    void narrowRibbonScrollsSideways()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        // Theme and size are given when the harness is made, so the one from `init` is dropped
        // first and a new one built in its place.
        journey_.reset();
        JourneyHarness::Options options;
        options.theme = theme;
        options.size = QSize(width, 900);
        journey_ = std::make_unique<JourneyHarness>(options);
        QVERIFY(openContacts());
        auto *band = J::find<SidewaysBand>(QStringLiteral("contactsRibbon"));
        QVERIFY(band);
        // The message repeats the search, so a failure names the scroll bars that were visible.
        QVERIFY2(contactsRibbonScrollBars(band).isEmpty(),
                 qPrintable(contactsRibbonScrollBars(band).join(',')));
        QCOMPARE(band->height(), 60);
        J::saveScreenshot(QStringLiteral("contacts-ribbon-%1-%2").arg(theme).arg(width));

        // By mouse: the right arrow until the assistant shows, then the assistant itself.
        const QString last = QStringLiteral("ribbonVelboIqContacts");
        // The last command must begin out of sight, or bringing it into sight would prove nothing.
        QVERIFY(!band->isInSight(J::find(last)));
        QVERIFY(J::clickUntil(QStringLiteral("ribbonScrollRight"),
                              [&] { return band->isInSight(J::find(last)); }));
        // At the far end there is nothing more to the right, so that arrow goes; the left one is
        // there because the band has been scrolled.
        QVERIFY(!J::find(QStringLiteral("ribbonScrollRight")));
        QVERIFY(J::find(QStringLiteral("ribbonScrollLeft")));
        QVERIFY(J::click(last));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("velboIqDialog")); }));
        J::press(Qt::Key_Escape);
        // The keyboard part starts once the dialog is gone, so that its clicks and keys reach the
        // ribbon again.
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("appDialogRoute")); }));

        // By keyboard: back at the start, Tab walks onto the assistant and brings it into sight.
        for (int i = 0; i < 10 && J::find(QStringLiteral("ribbonScrollLeft")); ++i)
            QVERIFY(J::click(QStringLiteral("ribbonScrollLeft")));
        QVERIFY(!band->isInSight(J::find(last)));
        // Stops as soon as the command has the focus; 60 presses bound the walk, and the
        // comparison below then shows where the focus ended.
        for (int i = 0; i < 60 && !(J::focusWidget() && J::focusWidget()->objectName() == last); ++i)
            J::press(Qt::Key_Tab);
        QCOMPARE(J::focusWidget()->objectName(), last);
        // No arrow has been clicked since the band went back to its start, so it was the focus
        // that scrolled it.
        QVERIFY(band->isInSight(J::find(last)));
        J::press(Qt::Key_Space);
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("velboIqDialog")); }));
    }

    void noCutText_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Two themes by three sizes make six rows, named like "light 800x900". The sizes cover a
        // narrow window, a wide one, and one that is both narrow and short.
        for (const char *theme : {"light", "dark"})
            for (QSize size : {QSize(800, 900), QSize(1400, 900), QSize(800, 700)})
                QTest::addRow("%s %dx%d", theme, size.width(), size.height())
                    << QString::fromLatin1(theme) << size.width() << size.height();
    }
    // The page, its drawer, and the editor empty and with a card's words in it: in a short
    // window the editor scrolls rather than squeezing its fields over their text.
    void noCutText()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        QFETCH(int, height);
        journey_.reset();
        JourneyHarness::Options options;
        options.theme = theme;
        options.size = QSize(width, height);
        journey_ = std::make_unique<JourneyHarness>(options);
        QVERIFY(openContacts());
        auto *page = J::find<ModulePageFrame>(QStringLiteral("contactsPage"));
        QVERIFY(page);
        QStringList cuts = J::cutTexts(page);
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        // The drawer exists in the narrow layout, so its texts are measured there and it is closed
        // again before the editor is opened.
        if (page->isNarrow()) {
            QVERIFY(J::click(QStringLiteral("contactsSidebarToggle")));
            QVERIFY(J::waitFor([page] { return page->isDrawerOpen(); }));
            cuts = J::cutTexts(page);
            QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
            J::press(Qt::Key_Escape);
        }
        QVERIFY(J::click(QStringLiteral("addContactButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("contactEditorDialog")); }));
        cuts = J::cutTexts(J::find(QStringLiteral("contactEditorDialog")));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        J::saveScreenshot(QStringLiteral("contacts-editor-%1-%2x%3").arg(theme).arg(width).arg(height));
        // Nothing has been typed, so Escape is expected to close the editor with no question
        // asked. It must be gone before a row behind it can be clicked.
        J::press(Qt::Key_Escape);
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("contactEditorDialog")); }));

        const int row = rowOfAddress(QStringLiteral("leo.martin@example.test"));
        QVERIFY(row >= 0);
        QVERIFY(J::click(contactsList()->viewport(), {}, contactsList()->rowRect(row).center()));
        // The edit command becomes available once the card is chosen; clicked earlier, while
        // disabled, it would not open the editor.
        QVERIFY(J::waitFor([] { return J::find<QWidget>(QStringLiteral("ribbonEditContact"))->isEnabled(); }));
        QVERIFY(J::click(QStringLiteral("ribbonEditContact")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("contactEditorDialog")); }));
        // Measured a second time because a filled field has text of its own that can be cut, which
        // the empty editor could not show.
        cuts = J::cutTexts(J::find(QStringLiteral("contactEditorDialog")));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        J::saveScreenshot(QStringLiteral("contacts-editor-card-%1-%2x%3").arg(theme).arg(width).arg(height));
    }
};

RZ_TEST_CLASS(ContactsJourneyTest)
#include "contacts_journey_test.moc"
