// The contacts screen on the demo data of the local suite server.
#include "core/widgets/dialog_page.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/theme_roles.h"
#include "features/account/data/account_repository.h"
#include "features/account/presentation/contact_editor_dialog.h"
#include "features/account/presentation/contacts_list_view.h"
#include "features/account/presentation/contacts_rail_header.h"
#include "features/account/presentation/contacts_scope_tile.h"
#include "features/account/presentation/contacts_screen.h"
#include "kit/dialogs/fake_file_picker.h"
#include "kit/launcher/fake_launcher.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/notices_seen.h"
#include "support/system_language.h"
#include "support/test_group.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// A file that cannot be opened gives the same empty result as an empty file, so a caller has to
// make sure by other means that the file is there.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The four cards cover three outcomes: the first and last are new, the second has an address the
// demo data already holds, and the third has no address and is not counted as read. An import
// therefore reports 3 read and 2 imported.
const QByteArray kFourCards = "BEGIN:VCARD\r\nFN:Un\r\nEMAIL:un@import.test\r\nEND:VCARD\r\n"
                              "BEGIN:VCARD\r\nFN:Deux\r\nEMAIL:leo.martin@example.test\r\nEND:VCARD\r\n"
                              "BEGIN:VCARD\r\nFN:Sans adresse\r\nTEL:1\r\nEND:VCARD\r\n"
                              "BEGIN:VCARD\r\nFN:Trois\r\nEMAIL:trois@import.test\r\nEND:VCARD\r\n";

} // namespace

// Drives the whole screen through real mouse and key events against a local server, with the file
// picker and the launcher replaced by fakes. init() builds a new server, window and screen for
// each test and clears the request log, so tests count only the requests they cause themselves.
// Results are read from the widgets, the notices, the logged requests, the fakes and the places
// collected in went_. The temporary home is the one thing kept on disk from test to test.
class ContactsScreenTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // Each test gets its own server, so cards created or deleted in one test do not show up in the
    // next.
    std::unique_ptr<LocalSuiteFixture> suite_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<NoticesSeen> notices_;
    // Not owned here: the layouts make it a child of window_, so it is valid from init() until
    // cleanup() resets the window.
    ContactsScreen *screen_ = nullptr;
    // Collects the locations the screen asks to open through its go hook; nothing is really
    // opened.
    QStringList went_;
    std::shared_ptr<kit::FakeFilePicker> picker_;
    std::shared_ptr<kit::FakeLauncher> launcher_;

    // The next import picks a file holding `bytes`.
    void pickCards(const QByteArray &bytes)
    {
        // The same file is overwritten each time, and its name matters: the notice about a file
        // that is too large quotes it.
        const QString path = home_.path() + QStringLiteral("/import.vcf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closing writes out what QFile still buffers, so the import reads the complete file.
        file.close();
        picker_->queue(path);
    }

    template<class T = QWidget>
    T *find(const QString &key) const
    {
        // The search starts at the window, so it reaches the top bar and the sidebar as well as
        // the screen. It gives null when no child has that name and type.
        return window_->findChild<T *>(key);
    }
    // The last notice shown since the test began, or "".
    QString noticeText() const { return notices_->last(); }
    // Counts since the log was last cleared, which init() does after the first load. The path is
    // compared without its query, so a list request counts whatever its scope.
    int requests(const QString &method, const QString &path) const
    {
        int n = 0;
        for (const auto &r : suite_->requests())
            n += r.method == method && r.path == path;
        return n;
    }
    void clickRow(const QString &email)
    {
        // The row is looked up by address, so tests do not depend on the order of the demo data.
        // There is no scrolling here: the row has to be in view already for the click to reach it.
        ContactsListView *list = screen_->list();
        int row = -1;
        for (int i = 0; i < list->contactsModel()->contacts().size(); ++i)
            if (list->contactsModel()->contacts().at(i).addressToWrite() == email)
                row = i;
        // A failed check leaves only this helper: the test is marked as failed, but its next lines
        // still run.
        QVERIFY2(row >= 0, qPrintable(email));
        // rowRect is used in viewport coordinates, so the click goes to the viewport and not to
        // the list itself. It is moved 100 pixels left of the row's centre.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(row).center() - QPoint(100, 0));
    }
    // Keeps the event loop running until the list has arrived. It also passes at once if an
    // earlier list is still the current state, so after starting a new load wait for its request
    // first.
    void waitLoaded() { QTRY_VERIFY(std::holds_alternative<ContactsLoaded>(screen_->cubit()->state())); }

private Q_SLOTS:
    void initTestCase()
    {
        useSystemLanguage("en");
        // Saved cards go to Downloads under HOME, so both HOME and the settings folder are moved
        // into the temporary directory before any screen exists. The real home is left alone.
        qputenv("HOME", home_.path().toUtf8());
        QDir(home_.path()).mkpath(QStringLiteral("Downloads"));
        qputenv("XDG_CONFIG_HOME", (home_.path() + QStringLiteral("/.config")).toUtf8());
    }

    void init()
    {
        suite_ = std::make_unique<LocalSuiteFixture>();
        auto repository = std::make_shared<AccountRepository>(apiClientFor(*suite_));
        launcher_ = std::make_shared<kit::FakeLauncher>();
        kit::Launcher::setCurrent(launcher_);
        picker_ = std::make_shared<kit::FakeFilePicker>();
        kit::FilePicker::setCurrent(picker_);
        went_.clear();
        // Listening starts before the screen is built, so a notice shown during the first load is
        // caught too.
        notices_ = std::make_unique<NoticesSeen>();
        ContactsScreen::Hooks hooks;
        hooks.go = [this](const QString &location) { went_ << location; };
        window_ = std::make_unique<QWidget>();
        window_->resize(1200, 800);
        screen_ = new ContactsScreen(std::make_shared<ContactsCubit>(repository), hooks);
        auto *column = new QVBoxLayout(window_.get());
        column->addWidget(screen_->topBar());
        auto *row = new QHBoxLayout;
        row->addWidget(screen_->sidebar());
        row->addWidget(screen_, 1);
        // Adding the row to the window's column also hands its widgets to the window, which then
        // owns the sidebar and the screen.
        column->addLayout(row, 1);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        waitLoaded();
        // The first load has already sent its list request. Clearing the log here lets a test
        // expect 0 for "no reload" and 1 for a single one.
        suite_->clearRequests();
    }
    void cleanup()
    {
        // The window goes first, so that the screen is destroyed while the server and the fakes it
        // works with are still there.
        window_.reset();
        notices_.reset();
        kit::Launcher::setCurrent(nullptr);
        kit::FilePicker::setCurrent(nullptr);
        suite_.reset();
    }

    // With nothing selected, the commands that act on one card are off and their tooltip says what
    // to do, while those that need no card stay on.
    void withoutSelectionCommandsAreGreyed()
    {
        const QStringList selectionCommands = {"ribbonEditContact",     "ribbonDeleteContact",
                                               "ribbonMailContact",     "ribbonChatContact",
                                               "ribbonCallContact",     "ribbonVCardContact",
                                               "ribbonFavoriteContact", "ribbonCategoryContact"};
        for (const QString &key : selectionCommands) {
            auto *command = find<QToolButton>(key);
            QVERIFY2(command, qPrintable(key));
            QVERIFY2(!command->isEnabled(), qPrintable(key));
            QCOMPARE(command->toolTip(), QStringLiteral("Select a contact"));
        }
        for (const char *key : {"addContactButton", "ribbonImportContacts", "ribbonExportContacts",
                                "ribbonOverflowContacts", "ribbonVelboIqContacts"})
            QVERIFY2(find<QToolButton>(QString::fromLatin1(key))->isEnabled(), key);
        clickRow(QStringLiteral("camille.durand@example.test"));
        QVERIFY(find<QToolButton>(QStringLiteral("ribbonEditContact"))->isEnabled());
        // The wording follows the selected card: this one is a favourite in the demo data, so the
        // command offers to remove it.
        QCOMPARE(find<QToolButton>(QStringLiteral("ribbonFavoriteContact"))->text(),
                 QStringLiteral("Remove from favorites"));
    }

    void shareAsVCardWritesTheCard()
    {
        clickRow(QStringLiteral("camille.durand@example.test"));
        QTest::mouseClick(find<QToolButton>(QStringLiteral("ribbonVCardContact")), Qt::LeftButton);
        // The file name comes from the card's display name, with the space turned into an
        // underscore.
        const QString path = home_.path() + QStringLiteral("/Downloads/Camille_Durand.vcf");
        // Waiting for the file also makes the comparison below meaningful, as fileBytes would give
        // empty bytes for a missing one.
        QTRY_VERIFY(QFile::exists(path));
        QCOMPARE(fileBytes(path), fileBytes(QStringLiteral(RZ_GOLDEN_DIR "/Camille_Durand.vcf")));
        // Only the start of the notice is compared, as the file lies in a temporary folder whose
        // path changes from run to run.
        QVERIFY2(noticeText().startsWith(QStringLiteral("“Camille_Durand.vcf” was saved")),
                 qPrintable(noticeText()));
    }

    void importReportsConflictsAsAlreadyThere()
    {
        pickCards(kFourCards);
        QTest::mouseClick(find<QToolButton>(QStringLiteral("ribbonImportContacts")), Qt::LeftButton);
        // Of the three cards with an address, the server refuses one because it knows the address.
        // That one is reported as already existing and not as a failure.
        QTRY_COMPARE(noticeText(),
                     QStringLiteral("2 contact(s) imported out of 3 read (the others already existed)."));
        // Three sends for four cards: the card without an address never reaches the server. The
        // single list request shows one reload for the whole import, not one per card.
        QCOMPARE(requests(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-1/contacts")), 3);
        QCOMPARE(requests(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts/acc-1/contacts")), 1);
    }

    void importReportsOtherFailuresApart()
    {
        // The known address is swapped for a new one, so no card conflicts and the dropped request
        // is the only cause of failure left.
        pickCards(QByteArray(kFourCards).replace("leo.martin@example.test", "deux@import.test"));
        localsuite::FaultRule drop;
        drop.method = QStringLiteral("POST");
        drop.path = QStringLiteral("/api/v1/accounts/acc-1/contacts");
        // The server drops the connection instead of answering. One of the three sends is lost
        // this way and the other two go through, hence 2 out of 3.
        drop.drop = true;
        suite_->addFault(drop);
        QTest::mouseClick(find<QToolButton>(QStringLiteral("ribbonImportContacts")), Qt::LeftButton);
        QTRY_VERIFY(!noticeText().isEmpty());
        // The text in the bracket is the cause given for the lost connection; it is not part of
        // this check.
        QVERIFY2(noticeText().startsWith(
                     QStringLiteral("2 contact(s) imported out of 3 read; 1 could not be sent (")),
                 qPrintable(noticeText()));
    }

    // A file cut short: its last card, begun and never ended, is named among the failures.
    void importCountsAnUnclosedCardAsAFailure()
    {
        // The second card has an address but no END line. It counts as read, giving 2, yet it is
        // not sent, which is why a single POST is expected.
        pickCards("BEGIN:VCARD\r\nFN:Un\r\nEMAIL:un@import.test\r\nEND:VCARD\r\n"
                  "BEGIN:VCARD\r\nFN:Cinq\r\nEMAIL:cinq@import.test\r\n");
        QTest::mouseClick(find<QToolButton>(QStringLiteral("ribbonImportContacts")), Qt::LeftButton);
        QTRY_COMPARE(noticeText(), QStringLiteral("1 contact(s) imported out of 2 read; 1 could not be sent "
                                                  "(a card of the file is not complete)."));
        QCOMPARE(requests(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-1/contacts")), 1);
    }

    // The file is read before anything is sent: one over the size limit is refused with its
    // name, and an empty or cancelled pick says nothing and sends nothing.
    void importRefusesWhatItCannotRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("notice");
        QTest::newRow("too large") << "large"
                                   << "“import.vcf” is too large to import (more than 8 MB).";
        QTest::newRow("empty file") << "empty"
                                    << "";
        QTest::newRow("cancelled") << "cancel"
                                   << "";
    }
    void importRefusesWhatItCannotRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, notice);
        // One byte over the limit is enough to be refused, and the content does not matter.
        if (kind == QLatin1String("large"))
            pickCards(QByteArray(contact_actions::kMaxImportBytes + 1, 'x'));
        else if (kind == QLatin1String("empty"))
            pickCards(QByteArray());
        else
            picker_->queueCancel();
        QTest::mouseClick(find<QToolButton>(QStringLiteral("ribbonImportContacts")), Qt::LeftButton);
        // isImporting() is also false before the import has begun, so the wait for the picker
        // comes first. Without it the next wait could pass before anything had happened.
        QTRY_COMPARE(picker_->asked.size(), 1);
        QCOMPARE(picker_->asked.constFirst(), (QStringList{QStringLiteral("vcf"), QStringLiteral("vcard")}));
        QTRY_VERIFY(!screen_->isImporting());
        // A plain comparison is enough because the import is over by now. For the two silent rows
        // the empty text means that no notice was shown at all.
        QCOMPARE(noticeText(), notice);
        QCOMPARE(requests(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-1/contacts")), 0);
    }

    // While the cards of a file are sent the command is off and the progress turns; a second
    // import cannot start.
    void importShowsProgressAndRunsOnce()
    {
        localsuite::FaultRule slow;
        slow.method = QStringLiteral("POST");
        slow.path = QStringLiteral("/api/v1/accounts/acc-1/contacts");
        slow.count = -1;
        // The cards' answers are kept back until the second click was tried.
        const auto held = std::make_shared<std::atomic<bool>>(true);
        // If a check below fails, the method returns early; the guard then lets the held answers
        // go, so the server is not left waiting when cleanup() takes it down.
        const auto release = qScopeGuard([held] { held->store(false); });
        // The rule keeps its own share of the flag, because it stays with the server after this
        // method has returned. The flag is atomic so that it may be read from another thread.
        slow.holdWhile = [held] { return held->load(); };
        suite_->addFault(slow);
        pickCards(kFourCards);
        auto *import = find<QToolButton>(QStringLiteral("ribbonImportContacts"));
        QTest::mouseClick(import, Qt::LeftButton);
        // The answers are still held back at this point, so the import cannot finish before the
        // progress and the disabled command have been looked at.
        QTRY_VERIFY(find(QStringLiteral("contactsImportProgress"))->isVisible());
        QVERIFY(!import->isEnabled());
        QVERIFY(screen_->isImporting());
        // A disabled button ignores the click. The proof comes at the end: the picker was asked
        // once and three cards were sent, not six.
        QTest::mouseClick(import, Qt::LeftButton);
        held->store(false);
        QTRY_VERIFY(!noticeText().isEmpty());
        QVERIFY(!find(QStringLiteral("contactsImportProgress"))->isVisible());
        QVERIFY(import->isEnabled());
        QCOMPARE(picker_->asked.size(), 1);
        QCOMPARE(requests(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-1/contacts")), 3);
    }

    void editorSavesAnAddressOnlyCard()
    {
        QTest::mouseClick(find<QToolButton>(QStringLiteral("addContactButton")), Qt::LeftButton);
        QTRY_VERIFY(find<ContactEditorDialog>(QStringLiteral("contactEditorDialog")));
        auto *dialog = find<ContactEditorDialog>(QStringLiteral("contactEditorDialog"));
        // Saving starts from another section so that the refusal can be seen: without an address
        // the dialog stays open and goes back to infos, where the address field is.
        dialog->setSection(ContactSection::notes);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("saveContactButton")),
                          Qt::LeftButton);
        QCOMPARE(dialog->section(), ContactSection::infos);
        QVERIFY(find<ContactEditorDialog>(QStringLiteral("contactEditorDialog")));
        auto *email = dialog->findChild<QLineEdit *>(QStringLiteral("contactEmailField"));
        email->setFocus();
        // The address is typed key by key into the focused field, as a person would do it, and not
        // set from code.
        QTest::keyClicks(email, QStringLiteral("solo@x.test"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("saveContactButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(requests(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-1/contacts")), 1);
        QByteArray body;
        for (const auto &r : suite_->requests())
            if (r.method == u"POST")
                body = r.body;
        QVERIFY2(body.contains(R"("addressType":"Accueil")"), body.constData());
        // Fields without a value are sent as null and not left out. The count changes when a field
        // is added to the body, and this number has to follow.
        QCOMPARE(body.count("null"), 20);
        QTRY_VERIFY(screen_->list()->rowOf(QString()) < 0);
        // The macro evaluates its expression again on each try, so the lambda goes through the
        // current list each time until the new address turns up.
        QTRY_VERIFY([this] {
            for (const Contact &c : screen_->list()->contactsModel()->contacts())
                if (c.addressToWrite() == u"solo@x.test")
                    return true;
            return false;
        }());
    }

    void deletedScopeOffersRestore()
    {
        QTest::mouseClick(find<QAbstractButton>(QStringLiteral("contactsScope_deleted")), Qt::LeftButton);
        // The list from init() still counts as loaded, so the request of the new scope is awaited
        // first; waitLoaded() alone could pass on the old list.
        QTRY_COMPARE(requests(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts/acc-1/contacts")), 1);
        waitLoaded();
        // isVisibleTo asks whether the button is hidden relative to the window, which tells the
        // commands swapped by the scope apart.
        QVERIFY(find<QToolButton>(QStringLiteral("ribbonRestoreContact"))->isVisibleTo(window_.get()));
        QVERIFY(!find<QToolButton>(QStringLiteral("ribbonEditContact"))->isVisibleTo(window_.get()));
        QCOMPARE(find<QToolButton>(QStringLiteral("ribbonDeleteContact"))->text(),
                 QStringLiteral("Delete permanently"));
        QString listQuery;
        for (const auto &r : suite_->requests())
            if (r.path == QLatin1String("/api/v1/accounts/acc-1/contacts"))
                listQuery = r.query;
        // The scope is sent to the server as the query, so the deleted cards come from a request
        // of their own and not from filtering the loaded list.
        QCOMPARE(listQuery, QStringLiteral("scope=deleted"));
    }

    void callDialsTheDigits()
    {
        // The fake is told beforehand to report "tel" links as opened, so the notice below is the
        // one for a call that went through.
        launcher_->answer(QStringLiteral("tel"), kit::FakeLauncher::Answer::opened);
        clickRow(QStringLiteral("camille.durand@example.test"));
        QTest::mouseClick(find<QToolButton>(QStringLiteral("ribbonCallContact")), Qt::LeftButton);
        QTRY_COMPARE(launcher_->urls().size(), 1);
        // The link holds only the plus and the digits, while the notice below shows the number
        // with its spaces and brackets.
        QCOMPARE(launcher_->urls().first(), QUrl(QStringLiteral("tel:+330123456789")));
        QTRY_COMPARE(noticeText(), QStringLiteral("Calling Camille Durand — +33 (0)1 23 45 67 89"));
    }

    void rowSearchEncodesThePlus()
    {
        auto repository = std::make_shared<AccountRepository>(apiClientFor(*suite_));
        // The card is created through a second repository, behind the screen's back, so the screen
        // has to load again before its list can show it.
        QCoro::waitFor(repository->createContact(QStringLiteral("acc-1"), QStringLiteral("a+b@x.test")));
        QCoro::waitFor(screen_->cubit()->load());
        ContactsListView *list = screen_->list();
        int row = -1;
        for (int i = 0; i < list->contactsModel()->contacts().size(); ++i)
            if (list->contactsModel()->contacts().at(i).addressToWrite() == u"a+b@x.test")
                row = i;
        QVERIFY(row >= 0);
        // The click position is taken from the viewport, so the new row must be scrolled into view
        // before its button can be hit.
        list->scrollTo(list->contactsModel()->index(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->actionRect(row, ContactRowAction::search).center());
        QCOMPARE(went_, QStringList{QStringLiteral("/mail/INBOX?q=from%3Aa%2Bb%40x.test")});
    }

    void rowDeleteTakesTheCardOut()
    {
        const int before = screen_->list()->contactsModel()->rowCount();
        QTest::mouseClick(screen_->list()->viewport(), Qt::LeftButton, {},
                          screen_->list()->actionRect(0, ContactRowAction::remove).center());
        // The row count falls by one and no list request is sent: the card is taken out of the
        // list already shown, without a reload.
        QTRY_COMPARE(screen_->list()->contactsModel()->rowCount(), before - 1);
        QCOMPARE(requests(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts/acc-1/contacts")), 0);
    }

    // A failed save names its cause; only the server's conflict answer blames the address.
    void saveFailureSaysTheCause_data()
    {
        // The error kind travels as a plain int and is cast back in the test. In the refused row
        // it is 0 and not looked at, because no error object is made there.
        QTest::addColumn<int>("outcome"); // 0 refused before any call, 1 failed
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("conflict") << 1 << int(AppErrorKind::conflict)
                                  << "Could not save the contact (invalid or already present address).";
        QTest::newRow("server") << 1 << int(AppErrorKind::server)
                                << "Could not save the contact: Server error. Try again later.";
        QTest::newRow("timeout") << 1 << int(AppErrorKind::timeout)
                                 << "Could not save the contact: The server is taking too long to respond.";
        QTest::newRow("session") << 1 << int(AppErrorKind::unauthorized)
                                 << "Could not save the contact: Session expired. Sign in again.";
        QTest::newRow("network") << 1 << int(AppErrorKind::network)
                                 << "Could not save the contact: Connection failed. Check your network.";
        QTest::newRow("another change running")
            << 0 << 0 << "Another change to the address book is still being saved. Try again in a moment.";
    }
    void saveFailureSaysTheCause()
    {
        QFETCH(int, outcome);
        QFETCH(int, kind);
        QFETCH(QString, text);
        const ContactsChange change = outcome == 0 ? ContactsChange::refused()
                                                   : ContactsChange::failed(AppError(AppErrorKind(kind)));
        // The text is worked out from the change alone, so each cause can be checked without
        // making the server fail. The screen serves only to supply the texts.
        QCOMPARE(ContactsScreen::saveFailureText(change, viewTexts(screen_)), text);
    }

    // The sidebar's parts by mouse and keyboard: headers that toggle their sections, the tag
    // icon of the categories header, the tint of the selected scope in both themes, and its
    // selected state named from the catalogue.
    void sidebarHeadersAndScopes()
    {
        auto *categories = find<ContactsRailHeader>(QStringLiteral("contactsCategoriesHeader"));
        QCOMPARE(categories->icon(), QStringLiteral("sell"));
        QVERIFY(find<ContactsRailHeader>(QStringLiteral("contactsAccountHeader"))->icon().isEmpty());
        QWidget *hint = find<QWidget>(QStringLiteral("contactsCategoriesHint"));
        QVERIFY(hint->isVisible());
        // The click folds the section and the Space key opens it again, so both ways of using the
        // header are covered and the hint ends as it began.
        QTest::mouseClick(categories, Qt::LeftButton);
        QVERIFY(!hint->isVisible());
        categories->setFocus(Qt::TabFocusReason);
        QTest::keyClick(categories, Qt::Key_Space);
        QVERIFY(hint->isVisible());

        auto *all = find<ContactsScopeTile>(QStringLiteral("contactsScope_all"));
        auto *favorites = find<ContactsScopeTile>(QStringLiteral("contactsScope_favorites"));
        // The window has the light theme here, and the scope of all contacts is the one selected
        // when the screen opens.
        QCOMPARE(all->background(), ContactsScopeTile::kLightSelected);
        QCOMPARE(all->accessibleDescription(), QStringLiteral("selected"));
        QTest::mouseClick(favorites, Qt::LeftButton);
        QCOMPARE(screen_->scope(), ContactsRailScope::favorites);
        QCOMPARE(favorites->background(), ContactsScopeTile::kLightSelected);
        // An unselected tile is fully transparent and has no description; the tint and the word
        // "selected" move together to the new scope.
        QCOMPARE(all->background().alpha(), 0);
        QVERIFY(all->accessibleDescription().isEmpty());
        all->setFocus(Qt::TabFocusReason);
        QTest::keyClick(all, Qt::Key_Space);
        QCOMPARE(screen_->scope(), ContactsRailScope::all);

        // A dark theme tints with its primary container, or its primary colour without one.
        QPalette dark;
        dark.setColor(QPalette::Base, QColor(0x12, 0x12, 0x14));
        dark.setColor(QPalette::Highlight, QColor(0x8a, 0xb4, 0xf8));
        // The palette is handed straight to backgroundFor and never set on the application, so the
        // other tests keep their theme.
        const ThemeRoles roles = ThemeRoles::of(dark);
        const QColor expected = roles.primaryContainer.isValid() ? roles.primaryContainer : roles.primary;
        QCOMPARE(ContactsScopeTile::backgroundFor(true, dark), expected);
        // Guards against the light tint being used whatever the palette, which the comparison
        // above would miss if the two colours happened to match.
        QVERIFY(ContactsScopeTile::backgroundFor(true, dark) != ContactsScopeTile::kLightSelected);
    }
};

RZ_TEST_CLASS(ContactsScreenTest)
#include "contacts_screen_test.moc"
