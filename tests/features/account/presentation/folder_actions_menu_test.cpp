// The folder menu and its dialogs driven by their controls against the local suite server:
// which entries a row gets, the name dialog (a same-name rename ends in the failure notice,
// a blank name and a cancel do nothing) and the delete confirmation.
#include "features/account/application/account_selection_store.h"
#include "features/account/application/folder_actions.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/account/presentation/folder_actions_menu.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/dialogs/motion.h"
#include "l10n/app_l10n_lookup.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <algorithm>

class FolderActionsMenuTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<AccountRepository> repository_;
    // Used by actions_ through a plain pointer, so it has to outlive it.
    std::unique_ptr<FolderListCubit> folders_;
    std::unique_ptr<FolderActions> actions_;
    std::unique_ptr<QWidget> window_;
    // The notices the actions gave, in order, collected here instead of being shown. init()
    // empties it after its own loading.
    QStringList notices_;

    // Waits for a widget of this class and object name to be visible, looking it up again at each
    // turn because the dialogs are created on demand. After a timeout it gives whatever the last
    // lookup found, null when there was none.
    template<class W>
    W *waitFor(const QString &key)
    {
        W *found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = window_->findChild<W *>(key)) && found->isVisible(); });
        return found;
    }

    // Gives a copy of the folder as the list holds it now. An unknown id gives a default Folder
    // with an empty id, which is how a test sees that a folder is gone. The list must be loaded.
    Folder folder(const QString &id) const
    {
        for (const Folder &f : folders_->loaded()->folders)
            if (f.id == id)
                return f;
        return {};
    }

    // A request sent now and answered, with every request logged before it: one the code under
    // test had started earlier has left by then, so a count taken after holds.
    void settleRequests()
    {
        awaitResult(repository_->loadAccounts());
        // A logged request keeps status 0 until it is answered, so this waits until none is open.
        QTRY_VERIFY(std::ranges::all_of(suite_->requests(),
                                        [](const localsuite::LoggedRequest &r) { return r.status != 0; }));
    }

    // Counts the folder requests of one method since the log was last cleared. Each comparison
    // adds 0 or 1, and other paths, such as a reload of the accounts, do not count.
    int requests(const QString &method) const
    {
        int n = 0;
        for (const auto &r : suite_->requests())
            n += r.method == method && r.path.contains(QLatin1String("/folders"));
        return n;
    }

private Q_SLOTS:
    void initTestCase() { kit::Motion::setAnimationsEnabled(false); }
    void init()
    {
        suite_ = std::make_unique<LocalSuiteFixture>();
        repository_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
        folders_ = std::make_unique<FolderListCubit>(repository_, std::make_shared<AccountSelectionStore>(),
                                                     nullptr);
        awaitResult(folders_->load());
        // acc-3 is the account with the folders these tests work on: projects, receipts and inbox.
        folders_->selectAccount(QStringLiteral("acc-3"));
        FolderActions::Services services;
        services.notice = [this](const QString &text) { notices_ << text; };
        services.texts = [] { return lookupAppL10n(L10nLocale(QStringLiteral("en"))); };
        actions_ = std::make_unique<FolderActions>(folders_.get(), services);
        window_ = std::make_unique<QWidget>();
        window_->resize(800, 600);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // The start-up sync of the default account, when there is one, is done with.
        settleRequests();
        notices_.clear();
        suite_->clearRequests();
    }
    // Reverse order of use: the window with its dialogs goes before the actions they call, the
    // actions before the list they point to, and the server last.
    void cleanup()
    {
        window_.reset();
        actions_.reset();
        folders_.reset();
        suite_.reset();
    }

    void entriesInTheirOrder()
    {
        using E = FolderActionsMenu::Entry;
        // The caller frees the menu. As a local it is gone at the end of the test, before
        // cleanup() destroys the window it was built for.
        std::unique_ptr<QMenu> all(
            FolderActionsMenu::build(window_.get(), folder(QStringLiteral("acc-3-projects")),
                                     E::markRead | E::newSubfolder | E::rename | E::remove, actions_.get()));
        QStringList values;
        // The entries are told apart by their data, which does not change with the language. The
        // entry asked for as remove carries the value "delete".
        for (QAction *a : all->actions())
            values << a->data().toString();
        QCOMPARE(values, (QStringList{"markRead", "newSubfolder", "rename", "delete"}));
        // Only the entries asked for are built, so two flags give a menu of two.
        std::unique_ptr<QMenu> some(FolderActionsMenu::build(window_.get(),
                                                             folder(QStringLiteral("acc-3-inbox")),
                                                             E::markRead | E::newSubfolder, actions_.get()));
        QCOMPARE(some->actions().size(), 2);
        QCOMPARE(all->actions()[2]->text(), QStringLiteral("Renommer")); // the catalogue of the process locale
    }

    // Every row starts from the folder "Projects". The last column is the number of PATCH requests
    // expected, which separates a rename stopped in the program from one the server has seen.
    void renameDialog_data()
    {
        QTest::addColumn<QString>("typed"); // "<cancel>" cancels
        QTest::addColumn<QString>("name");  // shown afterwards
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<int>("patches");
        QTest::newRow("new name") << "Chantiers"
                                  << "Chantiers" << QStringList() << 1;
        // With its spaces taken off, the name is the one the folder already has. That is refused
        // with a notice and without asking the server, hence 0 requests.
        QTest::newRow("same name with spaces")
            << " Projects "
            << "Projects" << QStringList{QStringLiteral("Could not rename the folder (name already used?).")}
            << 0;
        // A blank name closes the dialog like a cancel does, with neither a notice nor a request.
        QTest::newRow("blank") << "   "
                               << "Projects" << QStringList() << 0;
        QTest::newRow("cancelled") << "<cancel>"
                                   << "Projects" << QStringList() << 0;
    }
    // One path for all rows: open the dialog from the menu, answer it, wait until it is gone, then
    // compare name, notices and requests.
    void renameDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QStringList, notices);
        QFETCH(int, patches);
        bool chosen = false;
        std::unique_ptr<QMenu> menu(FolderActionsMenu::build(window_.get(),
                                                             folder(QStringLiteral("acc-3-projects")),
                                                             FolderActionsMenu::Entry::rename, actions_.get(),
                                                             [&] { chosen = true; }));
        menu->actions().first()->trigger();
        // The callback handed to build() runs when an entry is chosen, before the dialog has been
        // answered.
        QVERIFY(chosen);
        QVERIFY(waitFor<QWidget>(QStringLiteral("renameFolderDialog")));
        auto *field = waitFor<QLineEdit>(QStringLiteral("renameFolderNameField"));
        // The field starts with the present name.
        QCOMPARE(field->text(), QStringLiteral("Projects"));
        if (typed == QLatin1String("<cancel>")) {
            kit::AppDialogRoute::of(field)->close();
        } else {
            field->setText(typed);
            // Clicked as a person does: the write the dialog holds comes from its input.
            QTest::mouseClick(waitFor<QPushButton>(QStringLiteral("renameFolderButton")), Qt::LeftButton);
        }
        if (!notices.isEmpty()) {
            // A refusal leaves the dialog holding the name as typed, until it is given up.
            QTRY_COMPARE(notices_, notices);
            QVERIFY(field->isVisible());
            QCOMPARE(field->text(), typed);
            kit::AppDialogRoute::of(field)->close();
        }
        // Holds for each row: renamed, blank, cancelled or refused and then closed, no dialog
        // route may remain in the window.
        QVERIFY(QTest::qWaitFor([&] { return !window_->findChild<kit::AppDialogRoute *>(); },
                                hang_guard::kLimitMs));
        // Needed before counting: an expected 0 would prove little while a request could still be
        // on its way.
        settleRequests();
        QTRY_COMPARE(folder(QStringLiteral("acc-3-projects")).name.rawForWire(), name);
        QCOMPARE(notices_, notices);
        QCOMPARE(requests(QStringLiteral("PATCH")), patches);
    }

    // Two rounds with the same menu. Closing the confirmation must send nothing; confirming it
    // must send one DELETE and take the folder out of the list without a notice.
    void deleteAsksFirst()
    {
        std::unique_ptr<QMenu> menu(
            FolderActionsMenu::build(window_.get(), folder(QStringLiteral("acc-3-receipts")),
                                     FolderActionsMenu::Entry::remove, actions_.get()));
        menu->actions().first()->trigger();
        QVERIFY(waitFor<QWidget>(QStringLiteral("deleteFolderDialog")));
        kit::AppDialogRoute::of(window_->findChild<QWidget *>(QStringLiteral("deleteFolderDialog")))->close();
        QVERIFY(QTest::qWaitFor([&] { return !window_->findChild<kit::AppDialogRoute *>(); },
                                hang_guard::kLimitMs));
        QCOMPARE(requests(QStringLiteral("DELETE")), 0);

        menu->actions().first()->trigger();
        QTest::mouseClick(waitFor<QPushButton>(QStringLiteral("confirmDeleteFolderButton")), Qt::LeftButton);
        // The request is seen first and the list follows after the answer, so the two are waited
        // for one after the other.
        QVERIFY(
            QTest::qWaitFor([&] { return requests(QStringLiteral("DELETE")) == 1; }, hang_guard::kLimitMs));
        // An empty id means that folder() no longer finds it.
        QVERIFY(QTest::qWaitFor([&] { return folder(QStringLiteral("acc-3-receipts")).id.isEmpty(); },
                                hang_guard::kLimitMs));
        QVERIFY(notices_.isEmpty());
    }

    // Calls newFolder() directly, without a menu entry, and keeps the task while the dialog is
    // being filled in.
    void newSubfolderNamesItsParent()
    {
        auto creating = FolderActionsMenu::newFolder(window_.get(), actions_.get(),
                                                     folder(QStringLiteral("acc-3-projects")));
        QVERIFY(waitFor<QWidget>(QStringLiteral("newFolderDialog")));
        waitFor<QLineEdit>(QStringLiteral("newFolderNameField"))->setText(QStringLiteral("Q3"));
        QTest::mouseClick(waitFor<QPushButton>(QStringLiteral("createFolderButton")), Qt::LeftButton);
        // The task ends once the folder is created and the list has it, so the list is read
        // without another wait. The new folder is expected at its end.
        awaitResult(std::move(creating));
        QCOMPARE(folders_->loaded()->folders.last().name.rawForWire(), QStringLiteral("Q3"));
        QCOMPARE(folders_->loaded()->folders.last().parentId,
                 std::optional<QString>(QStringLiteral("acc-3-projects")));
    }
};

RZ_TEST_CLASS(FolderActionsMenuTest)
#include "folder_actions_menu_test.moc"
