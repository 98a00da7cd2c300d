// The contacts ribbon's changes that the server refuses: the category prompt stays holding the
// name typed until it is stored, and every refusal is said with its cause.
#include "core/api/mail_api_client.h"
#include "core/widgets/notice_host.h"
#include "features/account/presentation/contacts_list_view.h"
#include "features/account/presentation/contacts_screen.h"
#include "journeys/contacts/contacts_journey.h"
#include "kit/http/http_client.h"
#include "kit/service_registry.h"
#include "localsuite/database.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QtTest>

namespace {

using J = JourneyHarness;

using contacts_journey::contactsList;
using contacts_journey::rowOfAddress;

// Looks the card up afresh in the list's model and returns a copy, so a caller that wants the
// state after a change must call again.
std::optional<Contact> listed(const QString &address)
{
    const int row = rowOfAddress(address);
    // -1 also stands for "no contacts list in the window", so this return keeps the line below
    // from using a null list.
    if (row < 0)
        return std::nullopt;
    return contactsList()->contactsModel()->contacts().at(row);
}

// `openContacts` takes this card's row as the sign that the list has loaded, so the account must
// hold it from the start.
const QString kLeo = QStringLiteral("leo.martin@example.test");

} // namespace

// Each test signs in, brings a card or a dialog to the point of being sent, plants one fault on
// the local server, acts, and reads the outcome from the notices and the list's model. The tests
// that save again do not remove the fault first, so they count on a rule being spent by a single
// request.
class ContactFailuresJourneyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<JourneyHarness> journey_;

    // Answers with a bool because QVERIFY returns without a value and cannot stand in such a
    // function; the caller wraps the call instead.
    bool openContacts()
    {
        if (!journey_->signIn() || !J::click(QStringLiteral("railContacts")))
            return false;
        return J::waitFor([this] {
            return journey_->location() == u"/contacts" && contactsList() && rowOfAddress(kLeo) >= 0;
        });
    }

    bool selectRow(const QString &address)
    {
        auto *screen = J::find<ContactsScreen>(QStringLiteral("contactsScreen"));
        // The id to wait for is taken before the click, so the wait compares against a fixed card
        // even if the rows move.
        const std::optional<Contact> card = listed(address);
        if (!screen || !card)
            return false;
        ContactsListView *list = contactsList();
        const int row = rowOfAddress(address);
        // Scrolling moves the row's rectangle, so it comes before `rowRect` is asked for.
        list->scrollTo(list->contactsModel()->index(row));
        if (!J::click(list->viewport(), {}, list->rowRect(row).center() - QPoint(100, 0)))
            return false;
        return J::waitFor([&] { return screen->selectedId() == card->id; });
    }

    // With `timeOut` set, `status` is ignored. The shortened receive time-out belongs to the
    // client and outlasts the fault, so it has to be put back before a request that should
    // succeed.
    void failNext(const QString &method, const QString &path, int status, bool timeOut = false)
    {
        localsuite::FaultRule fault;
        fault.method = method;
        fault.path = path;
        if (timeOut) {
            // No answer while the journey runs, however slow the machine: the client gives up
            // on its own time-out, and the server never stores what it was sent.
            kit::di<MailApiClient>()->http()->setReceiveTimeout(std::chrono::milliseconds(400));
            fault.holdWhile = [] { return true; };
        } else {
            fault.status = status;
        }
        // A matching request sent between this call and the tested action would take the fault, so
        // call it just before the action.
        journey_->server().addFault(fault);
    }

private Q_SLOTS:
    void init() { journey_ = std::make_unique<JourneyHarness>(); }
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        // A failed QVERIFY leaves the test before its own restoring line, so the default is set
        // here too. It comes before the reset, while the harness is still there.
        kit::di<MailApiClient>()->http()->setReceiveTimeout(kit::HttpClient::defaultReceiveTimeout());
        journey_.reset();
    }

    // The list failed to load (Retry shown); the server answers again: a new card typed and
    // saved is stored at once, with one request, and the list shows it.
    void newContactAfterAFailedListLoad()
    {
        // `openContacts` will not do here: it waits for a card's row, which a failed load never
        // brings.
        QVERIFY(journey_->signIn());
        // The rule names GET, so the POST that saves the new card to this same path goes through.
        failNext(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts/acc-1/contacts"), 500);
        QVERIFY(J::click(QStringLiteral("railContacts")));
        QVERIFY(J::waitFor([] {
            QWidget *retry = J::find(QStringLiteral("contactsRetryButton"));
            return retry && retry->isVisible();
        }));
        QVERIFY(J::click(QStringLiteral("addContactButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("contactEditorDialog")); }));
        QVERIFY(J::click(QStringLiteral("contactFirstNameField")));
        J::type(QStringLiteral("Awa"));
        QVERIFY(J::click(QStringLiteral("contactEmailField")));
        J::type(QStringLiteral("awa.ndiaye@x.test"));
        // Drops the requests made so far, so the count below covers the save alone.
        journey_->server().clearRequests();
        QVERIFY(J::click(QStringLiteral("saveContactButton")));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("contactEditorDialog")); }));
        QVERIFY(J::waitFor(
            [] { return contactsList() && rowOfAddress(QStringLiteral("awa.ndiaye@x.test")) >= 0; }));
        int posts = 0;
        // Each comparison adds 1 or 0 whatever the answer's status, so a save sent twice gives 2
        // and fails.
        for (const auto &r : journey_->server().requests())
            posts += r.method == u"POST" && r.path.endsWith(u"/contacts");
        QCOMPARE(posts, 1);
    }

    // A category the server does not store: the prompt stays holding the name typed, the notice
    // names the cause, and the next Save files the card under it.
    void failedCategorySaveKeepsTheTypedName_data()
    {
        QTest::addColumn<bool>("timeOut");
        QTest::addColumn<QString>("said");
        QTest::newRow("server fault")
            << false << QStringLiteral("Could not save the category: Server error. Try again later.");
        QTest::newRow("time-out")
            << true
            << QStringLiteral("Could not save the category: The server is taking too long to respond.");
    }
    void failedCategorySaveKeepsTheTypedName()
    {
        QFETCH(bool, timeOut);
        QFETCH(QString, said);
        QVERIFY(openContacts());
        QVERIFY(selectRow(kLeo));
        QVERIFY(J::click(QStringLiteral("ribbonCategoryContact")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("categoryNameField")); }));
        QVERIFY(J::click(QStringLiteral("categoryNameField")));
        // The field may open with text in it; End makes the typing append to it. That is why the
        // whole text is read back below and checked by its ending.
        J::press(Qt::Key_End);
        J::type(QStringLiteral("Chantier Nord"));
        const QString typed = J::find<QLineEdit>(QStringLiteral("categoryNameField"))->text();
        QVERIFY(typed.endsWith(QStringLiteral("Chantier Nord")));

        failNext(QStringLiteral("PUT"), QStringLiteral("/api/v1/accounts/acc-1/contacts*"), 500, timeOut);
        // Without this, a notice from an earlier step could satisfy the wait.
        journey_->notices().clear();
        QVERIFY(J::click(QStringLiteral("saveCategoryButton")));
        QVERIFY2(J::waitFor([&] { return journey_->notices().saw(said); }),
                 qPrintable(journey_->notices().texts().join('|')));
        QVERIFY(J::find(QStringLiteral("contactCategoryDialog")));
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("categoryNameField"))->text(), typed);
        // The refused category must not linger in the list's model either. This needs the card to
        // start with no category.
        QVERIFY(!listed(kLeo)->category);
        // Left at 400 ms, the second Save could time out on a slow machine.
        kit::di<MailApiClient>()->http()->setReceiveTimeout(kit::HttpClient::defaultReceiveTimeout());

        // The fault has passed: Save stores the name as typed.
        QVERIFY(J::click(QStringLiteral("saveCategoryButton")));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("contactCategoryDialog")); }));
        // The row may be missing while the list is read again, hence the test before the value is
        // used. The stored name is compared without the spaces around it.
        QVERIFY(J::waitFor(
            [&] { return listed(kLeo) && kit::rawForWire(listed(kLeo)->category) == typed.trimmed(); }));
    }

    // Restore and favourite refused by the server: the notice names what went wrong. The
    // server's refusal of an address another card holds keeps its own text.
    void refusedRibbonChangesNameTheCause_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("favourite, server fault")
            << false << 500
            << QStringLiteral("Could not change the favorite: Server error. Try again later.");
        QTest::newRow("restore, server fault")
            << true << 500 << QStringLiteral("Could not restore the contact: Server error. Try again later.");
        QTest::newRow("restore, address taken")
            << true << 409 << QStringLiteral("Restore not possible: a card already has this address.");
    }
    void refusedRibbonChangesNameTheCause()
    {
        QFETCH(bool, restore);
        QFETCH(int, status);
        QFETCH(QString, said);
        const QString address = restore ? QStringLiteral("gone.away@example.test") : kLeo;
        QVERIFY(openContacts());
        if (restore) {
            const QJsonObject card{{QStringLiteral("displayName"), QStringLiteral("Gone Away")},
                                   {QStringLiteral("emailAddress"), address}};
            // The card goes straight into the database, already marked deleted. `email_lower`
            // takes the address unchanged because it is written in lower case.
            journey_->server().server().db().exec(
                QStringLiteral("INSERT INTO contacts (id, account_id, email_lower, deleted, favorite, card, "
                               "position) VALUES ('ct-gone', 'acc-1', ?, 1, 0, ?, 99999)"),
                {address, QString::fromUtf8(QJsonDocument(card).toJson(QJsonDocument::Compact))});
            QVERIFY(J::click(QStringLiteral("contactsScope_deleted")));
            // The deleted card being there is half the proof; the other card being gone shows that
            // the scope has really changed.
            QVERIFY(J::waitFor([&] { return rowOfAddress(address) >= 0 && rowOfAddress(kLeo) < 0; }));
        }
        QVERIFY(selectRow(address));
        const QString command = restore ? QStringLiteral("ribbonRestoreContact")
                                        : QStringLiteral("ribbonFavoriteContact");
        // `selectRow` has just found this card, so the optional holds a value here.
        const bool wasFavourite = listed(address)->favorite;
        failNext(restore ? QStringLiteral("POST") : QStringLiteral("PUT"),
                 QStringLiteral("/api/v1/accounts/acc-1/contacts/*"), status);
        journey_->notices().clear();
        QVERIFY(J::click(command));
        QVERIFY2(J::waitFor([&] { return journey_->notices().saw(said); }),
                 qPrintable(journey_->notices().texts().join('|')));
        // A refused change must leave the star as it was, whichever way it stood before the click.
        if (!restore)
            QCOMPARE(listed(address)->favorite, wasFavourite);
    }
};

RZ_TEST_CLASS(ContactFailuresJourneyTest)
#include "contact_failures_journey_test.moc"
