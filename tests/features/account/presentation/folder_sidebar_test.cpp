// The folder pane against the local suite server's demo accounts: the rows and what they
// show, where a click leads, message drops on folder rows, and the account area (switcher,
// sync notices, storage gauge, error view).
#include "core/storage/local_database.h"
#include "core/storage/mail_desired_state_store.h"
#include "core/storage/mail_outbox_store.h"
#include "core/widgets/busy_icon.h"
#include "core/widgets/message_drag_data.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/row_list_view.h"
#include "features/account/application/account_disconnect_service.h"
#include "features/account/application/account_selection_store.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/account/presentation/account_switcher.h"
#include "features/account/presentation/folder_sidebar.h"
#include "features/account/presentation/folder_sidebar_error.h"
#include "features/account/presentation/folder_sidebar_model.h"
#include "features/account/presentation/folder_sidebar_view.h"
#include "features/account/presentation/storage_footer.h"
#include "features/account/presentation/unsynced_account_notice.h"
#include "l10n/app_l10n.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/notices_seen.h"
#include "support/outside_text_rows.h"
#include "support/system_language.h"
#include "support/test_group.h"

#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Builds a folder as the server would describe it. The defaults give a root folder with nothing in
// it that is not a favourite, so a row of the sample names only what matters to it.
Folder sidebarFolder(const QString &id, const QString &type, const QString &name, int unread = 0,
                     int total = 0, std::optional<QString> parent = std::nullopt, bool favorite = false,
                     int position = 0)
{
    Folder f;
    f.id = id;
    f.type = type;
    f.name = kit::OutsideText(name);
    f.unreadCount = unread;
    f.totalCount = total;
    f.parentId = std::move(parent);
    f.isFavorite = favorite;
    f.position = position;
    // Derived from the type: anything but CUSTOM is a system folder.
    f.isSystem = type != QLatin1String("CUSTOM");
    return f;
}

// One folder for each case of the model: an inbox above 99 unread that is also the one favourite,
// drafts with a total only, an empty archive, spam with both counts, and a custom folder with a
// child. The system names differ from the labels expected later, which shows that those labels
// come from the type and not from the name.
QList<Folder> sampleFolders()
{
    return {sidebarFolder("in", "INBOX", "Boîte", 150, 300, std::nullopt, true),
            sidebarFolder("dr", "DRAFTS", "Brouillons", 0, 7),
            sidebarFolder("ar", "ARCHIVE", "Archive"),
            sidebarFolder("sp", "SPAM", "Spam", 2, 3),
            sidebarFolder("c-1", "CUSTOM", "Clients/2024", 3, 10, std::nullopt, false, 1),
            sidebarFolder("c-2", "CUSTOM", "Clients/2024/Q1", 0, 0, QStringLiteral("c-1"))};
}

// The suite's demo user signed in, with the folder-list holder of the mail window.
struct Fixture {
    // The order of the members is part of the design. Members are destroyed from last to first, so
    // the window and the sidebar inside it go before the cubit the sidebar points to, and the
    // server outlives the repository.
    LocalSuiteFixture suite;
    std::shared_ptr<AccountRepository> repository = std::make_shared<AccountRepository>(apiClientFor(suite));
    std::shared_ptr<AccountSelectionStore> selection = std::make_shared<AccountSelectionStore>();
    // Holds the local database and is declared before the service using it, so the directory is
    // removed after that service is gone.
    QTemporaryDir dir;
    std::shared_ptr<AccountDisconnectService> disconnect;
    std::unique_ptr<FolderListCubit> cubit;
    QWidget window;
    // Owned by the window, its parent, so it is not deleted here.
    FolderSidebar *sidebar = nullptr;
    QList<QPair<QString, QString>> dropped; // message id, folder id
    // What the move handler reports for the next drop. moveError counts only while moveSucceeds is
    // false; left empty, it stands for a failure without a known cause.
    bool moveSucceeds = true;
    std::optional<AppError> moveError;
    QStringList locations;
    NoticesSeen notices;

    // Takes the token of the folder shown as open. It matters to the drop tests, because that
    // folder refuses messages.
    explicit Fixture(const QString &token = QStringLiteral("INBOX"))
    {
        const QString path = dir.path();
        auto db = LocalDatabase::open([path] { return path; });
        disconnect = std::make_shared<AccountDisconnectService>(repository, selection, nullptr,
                                                                std::make_shared<MailDesiredStateStore>(db),
                                                                std::make_shared<MailOutboxStore>(db));
        cubit = std::make_unique<FolderListCubit>(repository, selection, disconnect);
        sidebar = new FolderSidebar(
            cubit.get(), token,
            [this](QString messageId, Folder target) -> QCoro::Task<FolderChange> {
                dropped.append({messageId, target.id});
                co_return FolderChange{moveSucceeds, moveSucceeds ? std::nullopt : moveError};
            },
            &window);
        // Locations are recorded and not followed, so a click can be checked by the path it asks
        // for.
        sidebar->navigate = [this](const QString &location) { locations << location; };
        window.resize(360, 900);
        // No layout ties the sidebar to the window, so it is given the same size by hand.
        sidebar->resize(360, 900);
        window.show();
    }

    // Loads the accounts, then selects one and waits until the list really shows it, since the
    // selection may finish later. It gives false after the time limit.
    bool load(const QString &account = QStringLiteral("acc-1"))
    {
        QCoro::waitFor(cubit->load());
        cubit->selectAccount(account);
        return QTest::qWaitFor([&] { return cubit->loaded() && cubit->loaded()->accountId == account; },
                               hang_guard::kLimitMs);
    }
    FolderSidebarModel *model() const { return sidebar->model(); }
    // Gives -1 when no row has the key, for instance in a collapsed section.
    int row(const QString &key) const { return model()->rowOfKey(key); }
    // The last notice shown, even when its time on screen is over: a starved machine may take
    // longer than that to come back from the step that showed it.
    QString notice() const { return notices.last(); }
};

} // namespace

class FolderSidebarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test, since the expected texts are the English ones.
    void init() { useSystemLanguage("en"); }
    void rowsShowCountsAndSelection_data();
    void rowsShowCountsAndSelection();
    void collapsedSectionsKeepTheirHeaders();
    // The rows come from a shared helper and fill the columns raw and shown.
    void outsideNamesAreShownCleaned_data() { addOutsideTextRows(); }
    void outsideNamesAreShownCleaned();
    void clicksLeadToTheirFolder_data();
    void clicksLeadToTheirFolder();
    void dropOnFolderRow();
    void dragHighlightsOnlyAcceptableRows();
    void switcherAndRemoveButtons();
    void externalAccountWithoutFolders();
    void storageGauge_data();
    void storageGauge();
    void footerFollowsTheAccount();
    void errorTexts_data();
    void errorTexts();
};

// Each row names the selected token, the key of the row looked at and what that row must then
// show. The folders are those of sampleFolders().
void FolderSidebarTest::rowsShowCountsAndSelection_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("selected");
    // The token is written in lower case while the type is INBOX, and the row is still selected.
    // Its 150 unread messages are shown as "99+".
    QTest::newRow("inbox over 99, selected by its type in any case") << "inbox"
                                                                     << "folderDropTarget-in"
                                                                     << "Inbox"
                                                                     << "99+" << true << true;
    // A favourite has two rows, one in each section, and both show the same count and selection.
    QTest::newRow("favourite row of the inbox") << "INBOX"
                                                << "favoriteFolder-in"
                                                << "Inbox"
                                                << "99+" << true << true;
    // For drafts the number is the total, 7, in brackets. With nothing unread the row is not bold.
    QTest::newRow("drafts show the total in brackets") << "INBOX"
                                                       << "folderDropTarget-dr"
                                                       << "Drafts"
                                                       << "[7]" << false << false;
    // Text and weight come from different counts here: the brackets show the total of 3, the bold
    // type comes from the 2 unread.
    QTest::newRow("spam: total count, bold for its unread") << "INBOX"
                                                            << "folderDropTarget-sp"
                                                            << "Junk email"
                                                            << "[3]" << true << false;
    // Custom folders are selected by id. A root folder keeps its slash, since "Clients/2024" has
    // no parent that would show the first part.
    QTest::newRow("root custom folder: whole name") << "c-1"
                                                    << "folderDropTarget-c-1"
                                                    << "Clients/2024"
                                                    << "3" << true << true;
    // The stored name is the whole path "Clients/2024/Q1"; below its parent only the part after
    // the last slash is shown. A count of 0 gives an empty text and not "0".
    QTest::newRow("nested folder: last part") << "INBOX"
                                              << "folderDropTarget-c-2"
                                              << "Q1"
                                              << "" << false << false;
    // Placeholders are not among the sample folders: the model adds these rows itself, and this
    // one can be selected like a real folder.
    QTest::newRow("outbox placeholder selected in any case") << "OutBox"
                                                             << "placeholderFolder-1"
                                                             << "Outbox"
                                                             << "" << true << true;
    QTest::newRow("dimmed placeholder") << "INBOX"
                                        << "placeholderFolder-2"
                                        << "RSS feeds"
                                        << "" << false << false;
    QTest::newRow("snoozed link") << "snoozed"
                                  << "snoozedFolderTile"
                                  << "Snoozed"
                                  << "" << true << true;
}

void FolderSidebarTest::rowsShowCountsAndSelection()
{
    QFETCH(QString, token);
    QFETCH(QString, key);
    QFETCH(QString, label);
    QFETCH(QString, count);
    QFETCH(bool, bold);
    QFETCH(bool, selected);
    // The model alone, without server or pane: texts, folders and token are all it needs to build
    // its rows.
    FolderSidebarModel model;
    model.setTexts(AppL10nEn());
    model.setFolders(sampleFolders(), QStringLiteral("me@example.test"));
    model.setSelectedToken(token);
    const int row = model.rowOfKey(key);
    // Stops at a missing row and names its key. The reads below would otherwise return empty
    // values and fail with a less useful message.
    QVERIFY2(row >= 0, qPrintable(key));
    const QModelIndex index = model.index(row);
    QCOMPARE(index.data(Qt::DisplayRole).toString(), label);
    QCOMPARE(index.data(FolderSidebarModel::CountTextRole).toString(), count);
    QCOMPARE(index.data(FolderSidebarModel::BoldRole).toBool(), bold);
    QCOMPARE(index.data(FolderSidebarModel::SelectedRole).toBool(), selected);
    // The folders header carries the account's address.
    QCOMPARE(model.index(model.rowOfKey(QStringLiteral("foldersHeader"))).data().toString(),
             QStringLiteral("me@example.test"));
}

// A folder's name and the account's address, as the rows and the screen reader get them.
void FolderSidebarTest::outsideNamesAreShownCleaned()
{
    QFETCH(QString, raw);
    QFETCH(QString, shown);
    FolderSidebarModel model;
    model.setTexts(AppL10nEn());
    // The same raw text is used as folder name and as account address, so one data row covers the
    // folder's row, its favourite row and the header.
    model.setFolders({sidebarFolder("in", "INBOX", "Inbox", 0, 0, std::nullopt, true),
                      sidebarFolder("c-1", "CUSTOM", raw, 0, 0, std::nullopt, true)},
                     raw);
    for (const char *key : {"folderDropTarget-c-1", "favoriteFolder-c-1", "foldersHeader"}) {
        const QModelIndex index = model.index(model.rowOfKey(QLatin1String(key)));
        QVERIFY2(index.isValid(), key);
        QCOMPARE(index.data(Qt::DisplayRole).toString(), shown);
    }
    // The language changes the rows' texts; the names stay cleaned.
    model.setTexts(AppL10nFr());
    QCOMPARE(model.index(model.rowOfKey(QStringLiteral("folderDropTarget-c-1"))).data().toString(), shown);
}

// Collapsing a section takes away its rows but not its header, which is needed to open it again.
void FolderSidebarTest::collapsedSectionsKeepTheirHeaders()
{
    FolderSidebarModel model;
    model.setFolders(sampleFolders(), std::nullopt);
    const int all = model.rowCount();
    model.toggleFavoritesExpanded();
    // Exactly one row fewer, because the sample has a single favourite.
    QCOMPARE(model.rowCount(), all - 1);
    QVERIFY(model.rowOfKey(QStringLiteral("favoritesHeader")) >= 0);
    QCOMPARE(model.rowOfKey(QStringLiteral("favoriteFolder-in")), -1);
    model.toggleFoldersExpanded();
    QVERIFY(model.rowOfKey(QStringLiteral("foldersHeader")) >= 0);
    QCOMPARE(model.rowOfKey(QStringLiteral("folderDropTarget-in")), -1);
    // The snoozed link does not belong to the folders section and stays when that is collapsed.
    QVERIFY(model.rowOfKey(QStringLiteral("snoozedFolderTile")) >= 0);
    // Without an account address the header falls back to its general title.
    QCOMPARE(model.index(model.rowOfKey(QStringLiteral("foldersHeader"))).data().toString(),
             QStringLiteral("Folders"));
    // No folder at all: no row, the pane shows its empty text instead.
    model.setFolders({}, std::nullopt);
    QCOMPARE(model.rowCount(), 0);
}

// A row expects either a location or a created folder, and an empty text means that the other one
// must happen. The ids are those of the demo account acc-3.
void FolderSidebarTest::clicksLeadToTheirFolder_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("location"); // empty: no navigation
    QTest::addColumn<QString>("created");  // the folder a placeholder asks to create
    // System folders are addressed by their type, whereas the custom folder below is addressed by
    // its id.
    QTest::newRow("inbox") << "folderDropTarget-acc-3-inbox"
                           << "/mail/INBOX"
                           << "";
    QTest::newRow("custom folder by id") << "folderDropTarget-acc-3-clients"
                                         << "/mail/acc-3-clients"
                                         << "";
    QTest::newRow("favourite row") << "favoriteFolder-acc-3-y2026"
                                   << "/mail/acc-3-y2026"
                                   << "";
    QTest::newRow("outbox placeholder") << "placeholderFolder-1"
                                        << "/mail/outbox"
                                        << "";
    QTest::newRow("snoozed") << "snoozedFolderTile"
                             << "/mail/SNOOZED"
                             << "";
    // The row is labelled "RSS feeds" in English, but the folder it asks for has the French name,
    // whatever the language shown.
    QTest::newRow("placeholder creates its French name") << "placeholderFolder-2"
                                                         << ""
                                                         << "Flux RSS";
}

void FolderSidebarTest::clicksLeadToTheirFolder()
{
    QFETCH(QString, key);
    QFETCH(QString, location);
    QFETCH(QString, created);
    Fixture f;
    QStringList creations;
    // Only the creation handler is set, and it notes the name instead of creating anything.
    f.sidebar->setActions({.createNamedFolder = [&](const QString &name) { creations << name; }});
    QVERIFY(f.load(QStringLiteral("acc-3")));
    const int row = f.row(key);
    QVERIFY2(row >= 0, qPrintable(key));
    // Through the list view, as a click on the row's middle.
    FolderSidebarView *view = f.sidebar->listView();
    // The row is scrolled into view first: the rectangle of a row outside the visible part would
    // put the click beyond the viewport.
    view->scrollTo(f.model()->index(row));
    const QPoint middle = view->visualRect(f.model()->index(row)).center() - QPoint(40, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, middle);
    // Both lists are compared in each case, so a click that navigates must not create a folder as
    // well, and the other way round.
    QCOMPARE(f.locations, location.isEmpty() ? QStringList() : QStringList{location});
    QCOMPARE(creations, created.isEmpty() ? QStringList() : QStringList{created});
}

// Calls the drop handler directly and follows its result: the refusal, the move, the notice and
// the new counts. The drag events themselves are tested separately below.
void FolderSidebarTest::dropOnFolderRow()
{
    Fixture f(QStringLiteral("INBOX"));
    QVERIFY(f.load(QStringLiteral("acc-3")));
    const int inbox = f.row(QStringLiteral("folderDropTarget-acc-3-inbox"));
    const int archive = f.row(QStringLiteral("folderDropTarget-acc-3-archive"));
    // The shown folder refuses drops.
    QVERIFY(!QCoro::waitFor(f.sidebar->dropMessageOn(inbox, QStringLiteral("m-1"))));
    // The refusal comes before the move: the handler was not even called.
    QVERIFY(f.dropped.isEmpty());

    // Empties the log so that the loop below sees nothing but requests made after the drop.
    f.suite.clearRequests();
    QVERIFY(QCoro::waitFor(f.sidebar->dropMessageOn(archive, QStringLiteral("m-1"))));
    QCOMPARE(f.dropped, (QList<QPair<QString, QString>>{{"m-1", "acc-3-archive"}}));
    QCOMPARE(f.notice(), QStringLiteral("Message moved to “Archive”"));
    bool refreshed = false;
    for (const auto &r : f.suite.requests())
        refreshed = refreshed
                    || (r.method == QLatin1String("GET") && r.path.contains(QLatin1String("acc-3")));
    QVERIFY(refreshed); // the target's counts come again

    f.moveSucceeds = false;
    QVERIFY(!QCoro::waitFor(f.sidebar->dropMessageOn(archive, QStringLiteral("m-2"))));
    // Without a known cause the notice is the bare sentence. The next case adds the text of the
    // timeout, the same one the pane's error view uses.
    QTRY_COMPARE(f.notice(), QStringLiteral("Move failed."));
    // A move the server or the network stopped says what stopped it.
    f.moveError = AppError(AppErrorKind::timeout);
    QVERIFY(!QCoro::waitFor(f.sidebar->dropMessageOn(archive, QStringLiteral("m-3"))));
    QTRY_COMPARE(f.notice(), QStringLiteral("Move failed: The server is taking too long to respond."));
}

// Sends the drag events by hand to the list's viewport, which is where an item view receives them,
// and follows one drag from entering to dropping.
void FolderSidebarTest::dragHighlightsOnlyAcceptableRows()
{
    Fixture f(QStringLiteral("INBOX"));
    QVERIFY(f.load(QStringLiteral("acc-3")));
    FolderSidebarView *view = f.sidebar->listView();
    QSignalSpy drops(view, &FolderSidebarView::messageDropped);
    // The events keep only a pointer to this data, so it must live until the last of them has been
    // sent.
    auto mime = std::unique_ptr<QMimeData>(MessageDragData{QStringLiteral("m-9")}.toMimeData());
    // Scrolls the row into view and gives its centre in viewport coordinates. A later call may
    // scroll again, so a point belongs to the scroll position it was taken at.
    auto centerOf = [&](const QString &key) {
        const QModelIndex index = f.model()->index(f.row(key));
        view->scrollTo(index);
        return view->visualRect(index).center();
    };

    const QPoint sent = centerOf(QStringLiteral("folderDropTarget-acc-3-sent"));
    QDragEnterEvent enter(sent, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    // Besides accepting the event, the view marks the row as the target, which is what gets
    // highlighted.
    QVERIFY(f.model()
                ->index(f.row(QStringLiteral("folderDropTarget-acc-3-sent")))
                .data(FolderSidebarModel::DropTargetRole)
                .toBool());

    const QPoint inbox = centerOf(QStringLiteral("folderDropTarget-acc-3-inbox"));
    QDragMoveEvent overShown(inbox, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &overShown);
    // The inbox is the folder shown, so it refuses the message. The mark on the row left behind
    // has to go too, or two states would contradict each other on screen.
    QVERIFY(!overShown.isAccepted());
    QVERIFY(!f.model()
                 ->index(f.row(QStringLiteral("folderDropTarget-acc-3-sent")))
                 .data(FolderSidebarModel::DropTargetRole)
                 .toBool());

    // Something that is not a message row is refused everywhere.
    QMimeData text;
    // The same id as plain text, to show that the format decides and not the content.
    text.setText(QStringLiteral("m-9"));
    QDragEnterEvent other(sent, Qt::MoveAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &other);
    QVERIFY(!other.isAccepted());

    const QPoint trash = centerOf(QStringLiteral("folderDropTarget-acc-3-trash"));
    QDropEvent drop(trash, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &drop);
    QCOMPARE(drops.size(), 1);
    // The second argument of the signal is the message id.
    QCOMPARE(drops.first().at(1).toString(), QStringLiteral("m-9"));
    // The move runs as a task started by the signal, so its record is waited for.
    QTRY_COMPARE(f.dropped.size(), 1);
    QCOMPARE(f.dropped.first().second, QStringLiteral("acc-3-trash"));
}

// Follows the account menu through three steps: what the entries show, choosing one with a press,
// and choosing the next one with the keyboard.
void FolderSidebarTest::switcherAndRemoveButtons()
{
    Fixture f;
    QVERIFY(f.load(QStringLiteral("acc-1")));
    auto *switcher = f.sidebar->findChild<AccountSwitcher *>(QStringLiteral("accountSwitcher"));
    QVERIFY(switcher);
    // The menu's list is made when it first opens.
    QVERIFY(!switcher->accountList());
    QMenu *menu = switcher->accountMenu();
    menu->popup(switcher->mapToGlobal(QPoint(0, switcher->height())));
    QTRY_VERIFY(switcher->accountList() && switcher->accountList()->isVisible());
    const RowListModel *rows = switcher->accountList()->rowModel();
    // A copy, because the cubit's list changes when another account is chosen, while the last
    // check still needs the order seen here.
    const QList<MailAccount> accounts = f.cubit->loaded()->accounts;
    QCOMPARE(rows->rowCount(), accounts.size());
    for (int i = 0; i < accounts.size(); ++i) {
        const MailAccount &a = accounts.at(i);
        const RowEntry &entry = rows->entry(i);
        QCOMPARE(entry.key, AccountSwitcher::entryKey(a.id));
        QCOMPARE(entry.icon, a.id == QLatin1String("acc-1") ? QStringLiteral("radio_button_checked")
                                                            : QStringLiteral("radio_button_unchecked"));
        // An account is external unless its transport type is INTERNAL, in any case of letters.
        // External accounts have a second line.
        const bool external = a.transportType.toUpper() != QLatin1String("INTERNAL");
        QCOMPARE(entry.subtitle.isEmpty(), !external);
        // Only an external account that is not the default one can be removed, so the others carry
        // no button.
        QCOMPARE(entry.actions.size(), !a.isDefault && external ? 1 : 0);
        QCOMPARE(switcher->accountList()->rowRect(entry.key).height(), 48);
    }
    QVERIFY(rows->entry(rows->rowOf(AccountSwitcher::entryKey(QStringLiteral("acc-1")))).actions.isEmpty());

    // Choosing an entry closes the menu and shows that account.
    switcher->accountList()->press(rows->rowOf(AccountSwitcher::entryKey(QStringLiteral("acc-3"))), -1);
    QTRY_VERIFY(!menu->isVisible());
    QTRY_COMPARE(f.cubit->loaded()->accountId.value_or(QString()), QStringLiteral("acc-3"));
    // The update marks the entries again when the menu next opens, in the same list.
    RowListView *list = switcher->accountList();
    // Opened a second time, the menu must keep the same list object and change only its entries;
    // the saved pointer checks that.
    menu->popup(switcher->mapToGlobal(QPoint(0, switcher->height())));
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(switcher->accountList(), list);
    QCOMPARE(rows->entry(rows->rowOf(AccountSwitcher::entryKey(QStringLiteral("acc-3")))).icon,
             QStringLiteral("radio_button_checked"));
    // The keyboard starts on the shown account: the next one is a Down and an Enter away.
    QTRY_VERIFY(list->hasFocus());
    const int shown = rows->rowOf(AccountSwitcher::entryKey(QStringLiteral("acc-3")));
    QCOMPARE(list->currentIndex().row(), shown);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!menu->isVisible());
    // The rows follow the order of the accounts, as the loop above checked by key, so the next row
    // is the next account. This needs an account after acc-3 in that list.
    QTRY_COMPARE(f.cubit->loaded()->accountId.value_or(QString()), accounts.at(shown + 1).id);
}

void FolderSidebarTest::externalAccountWithoutFolders()
{
    // acc-2 waits for a new consent and has its system folders: the compact bar shows.
    Fixture f;
    QVERIFY(f.load(QStringLiteral("acc-2")));
    QVERIFY(f.sidebar->findChild<UnsyncedAccountNotice *>(QStringLiteral("accountSyncBar")));
    QVERIFY(!f.sidebar->findChild<UnsyncedAccountNotice *>(QStringLiteral("unsyncedAccountNotice")));

    // Sync refused as a business error: the not-configurable text and the credentials button.
    auto *bar = f.sidebar->findChild<UnsyncedAccountNotice *>(QStringLiteral("accountSyncBar"));
    // Makes the server refuse the sync of this one account with a 422, which the client turns into
    // a business error. The delay of 300 ms keeps the request open while the busy state is looked
    // at.
    localsuite::FaultRule rule;
    rule.method = QStringLiteral("POST");
    rule.path = QStringLiteral("/api/v1/accounts/acc-2/sync");
    rule.status = 422;
    rule.body = R"({"code":"NOT_CONFIGURABLE","error":"no credentials"})";
    rule.delayMs = 300;
    f.suite.addFault(rule);
    // Started but not awaited. The checks that follow run without returning to the event loop, so
    // the busy state has to be set before the task first suspends.
    auto sync = bar->sync();
    // While it runs: a ring turns in place of the sync icon, beside "Synchronising...".
    auto *button = bar->findChild<QPushButton *>(QStringLiteral("syncAccountButton"));
    QVERIFY(bar->isBusy());
    QCOMPARE(button->text(), AppL10nEn().accountSyncing());
    QVERIFY(!button->isEnabled());
    auto *ring = button->findChild<BusyIcon *>();
    QVERIFY(ring && ring->isRunning());
    QCOMPARE(button->iconSize(), QSize(14, 14));
    // Now the answer is let in. The same ring is looked at afterwards, so it is stopped and not
    // destroyed when the sync ends.
    QCoro::waitFor(sync);
    QVERIFY(!ring->isRunning());
    QCOMPARE(button->text(), AppL10nEn().accountSync());
    QVERIFY(bar->error());
    // Compares with the function that makes the text and not with a literal; errorTexts() checks
    // the wording itself.
    QCOMPARE(bar->findChild<QLabel *>(QStringLiteral("syncAccountError"))->text(),
             UnsyncedAccountNotice::errorMessage(AppL10nEn(), *bar->error()));
    QCOMPARE(bar->error()->kind(), AppErrorKind::business);
    // Asks for the button's own hidden flag, which does not depend on whether its parents are on
    // screen.
    QVERIFY(!bar->findChild<QWidget *>(QStringLiteral("enterCredentialsButton"))->isHidden());
    QVERIFY(!bar->isBusy());
}

// Used bytes and quota on one side, and everything derived from them on the other. The units are
// steps of 1024: 1048576 bytes are one Mo, 1073741824 one Go.
void FolderSidebarTest::storageGauge_data()
{
    QTest::addColumn<qint64>("used");
    QTest::addColumn<qint64>("quota");
    QTest::addColumn<QString>("usedOf");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("notice");
    // 943718400 bytes are 900 Mo; 900 / 1024 is 0.879, shown as 88 %.
    QTest::newRow("88 %: limited") << qint64(943718400) << qint64(1073741824) << "900 Mo of 1.0 Go"
                                   << "88 %" << int(StorageFooter::Level::limited) << "Space limited";
    // 1020 / 1024 is 0.996, which rounds to 100 % although the quota is not reached. The amount
    // stays in Mo because it is below one Go.
    QTest::newRow("1020 of 1024 MB: almost full")
        << qint64(1020) * 1048576 << qint64(1024) * 1048576 << "1020 Mo of 1.0 Go"
        << "100 %" << int(StorageFooter::Level::almostFull) << "Mailbox almost full";
    // The ratio would be 3, yet the percentage stops at 100. The text still gives the real amount,
    // 3.0 Go.
    QTest::newRow("above the quota is clamped")
        << qint64(3) * 1073741824 << qint64(1073741824) << "3.0 Go of 1.0 Go"
        << "100 %" << int(StorageFooter::Level::almostFull) << "Mailbox almost full";
    // 512 Ko of one Go is about 0.05 %, which rounds to 0, and at the normal level there is no
    // notice.
    QTest::newRow("small use in Ko") << qint64(512) * 1024 << qint64(1073741824) << "512 Ko of 1.0 Go"
                                     << "0 %" << int(StorageFooter::Level::normal) << "";
}

void FolderSidebarTest::storageGauge()
{
    QFETCH(qint64, used);
    QFETCH(qint64, quota);
    QFETCH(QString, usedOf);
    QFETCH(QString, percent);
    QFETCH(int, level);
    QFETCH(QString, notice);
    // Set before the footer exists. It applies to the whole process and stays set for the tests
    // that follow.
    qputenv("REZADAZED_AUTOMATED_TEST", "1");
    StorageFooter footer;
    // Needed for the notice check below: a label inside a parent that is not shown is never
    // visible.
    footer.show();
    footer.setUsage(used, quota);
    QCOMPARE(footer.findChild<QLabel *>(QStringLiteral("storageUsedOf"))->text(), usedOf);
    QCOMPARE(footer.findChild<QLabel *>(QStringLiteral("storagePercent"))->text(), percent);
    QCOMPARE(int(StorageFooter::level(StorageFooter::ratio(used, quota))), level);
    auto *noticeLabel = footer.findChild<QLabel *>(QStringLiteral("storageNotice"));
    // A hidden notice counts as an empty text, which lets the data rows expect "" at the normal
    // level whatever the label still holds.
    QCOMPARE(noticeLabel->isVisible() ? noticeLabel->text() : QString(), notice);
    // Read right after setUsage() with no wait, so the gauge must already stand at its final
    // value.
    QCOMPARE(footer.shownRatio(), StorageFooter::ratio(used, quota));
}

// The footer is shown only for an account with a quota above 0. The expectation is taken from the
// loaded account, so it holds for either case.
void FolderSidebarTest::footerFollowsTheAccount()
{
    Fixture f;
    QVERIFY(f.load(QStringLiteral("acc-1")));
    auto *footer = f.sidebar->findChild<StorageFooter *>(QStringLiteral("storageFooter"));
    QVERIFY(footer);
    QCOMPARE(footer->isVisible(), f.cubit->loaded()->quotaBytes > 0);
}

// The same error has two wordings: one for the folder pane, which could not load, and one for the
// sync notice, which speaks about the mail server.
void FolderSidebarTest::errorTexts_data()
{
    QTest::addColumn<AppErrorKind>("kind");
    QTest::addColumn<QString>("sidebar");
    QTest::addColumn<QString>("sync");
    QTest::newRow("network") << AppErrorKind::network << "Connection failed. Check your network."
                             << "Mail server unreachable. Check the host and port.";
    QTest::newRow("timeout") << AppErrorKind::timeout << "The server is taking too long to respond."
                             << "The mail server did not respond in time.";
    QTest::newRow("unauthorized") << AppErrorKind::unauthorized << "Session expired. Sign in again."
                                  << "Session expired. Sign in again.";
    // The pane has a text of its own for this kind, while the sync notice uses its general failure
    // sentence.
    QTest::newRow("forbidden") << AppErrorKind::forbidden << "Access denied to this mail account."
                               << "Synchronisation failed.";
    // Here it is the other way round: the pane gives its general sentence and the sync notice
    // points to the account's credentials.
    QTest::newRow("business")
        << AppErrorKind::business << "Could not load the folders."
        << "Account cannot be synchronised: credentials missing or refused. Review the account "
           "configuration.";
}

void FolderSidebarTest::errorTexts()
{
    QFETCH(AppErrorKind, kind);
    QFETCH(QString, sidebar);
    QFETCH(QString, sync);
    const AppError error(kind);
    // Both texts come from static functions of the language and the error, so no widget or server
    // is needed.
    QCOMPARE(FolderSidebarError::message(AppL10nEn(), error), sidebar);
    QCOMPARE(UnsyncedAccountNotice::errorMessage(AppL10nEn(), error), sync);
}

RZ_TEST_CLASS(FolderSidebarTest)
#include "folder_sidebar_test.moc"
