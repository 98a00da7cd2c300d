// What the ribbon's commands send to the server, read from the local suite's request log: a
// quick step runs message by message, Block posts its rule before moving, and the target
// pattern closes the reading pane only once the message really left.
#include "features/messages/application/mail_fixture.h"
#include "features/messages/domain/message_categories.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include "app/shell/ribbon/mail_ribbon.h"
#include "app/shell/ribbon/ribbon_actions.h"
#include "app/shell/ribbon/ribbon_controls.h"
#include "app/shell/ribbon/ribbon_texts.h"
#include "features/account/application/account_selection_store.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/messages/application/message_list_cubit.h"
#include "kit/dialogs/motion.h"
#include "kit/launcher/fake_launcher.h"
#include "localsuite/mailbox_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>
#include <memory>

using namespace ribbon;

// Each test, and each data row, gets a new server, list and commands from init(), so faults,
// selections and logs do not carry over from one to the next.
class RibbonActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void quickStepRunsMessageByMessage();
    void blockPostsTheRuleThenMoves();
    void chatGoesToTheSenderAsWritten();
    void refusedRuleLeavesTheMessage();
    void singleTargetClosesReadingOnlyOnSuccess_data();
    void singleTargetClosesReadingOnlyOnSuccess();
    void bulkTargetKeepsReadingOpen();
    void snoozeAsksThenActs_data();
    void snoozeAsksThenActs();
    void categorizeAsksThenActs_data();
    void categorizeAsksThenActs();
    void ribbonButtonsOpenTheDialogs();
    void sweepOpensTheDialogForTheSender();
    void ignoreOutlivesItsRibbon_data();
    void ignoreOutlivesItsRibbon();

private:
    RibbonContext contextFor(const QStringList &selected, std::optional<QString> open)
    {
        // The selection is toggled, not set: ids picked by an earlier call in the same test stay
        // selected, and naming one again would deselect it.
        for (const QString &id : selected)
            list_->toggleSelection(id);
        // Block needs the rules capability; the other capabilities keep their defaults, since
        // these tests call the commands directly instead of going through enabled buttons.
        RibbonCapabilities can;
        can.rules = true;
        // The view points straight into the cubit's state, and get_if gives null when the list is
        // not loaded, so the context has to be derived after load() has finished.
        return RibbonContext::derive(&folders_,
                                     ListHolderView{MailFixture::account, MailFixture::inbox,
                                                    std::get_if<MessageListLoaded>(&list_->state())},
                                     open, can);
    }
    // The server answers `status` to the account's call (path after the account prefix).
    void failAccountCall(const QString &method, const QString &path, int status)
    {
        // The rule matches one method and one exact path. The refused call still appears in the
        // request log, which is how the tests tell "tried and refused" from "never sent".
        localsuite::FaultRule fault;
        fault.method = method;
        fault.path = QStringLiteral("/api/v1/accounts/") + MailFixture::account + path;
        fault.status = status;
        fx_->suite.addFault(fault);
    }
    // Method and path of the writes, in order, with the account prefix cut.
    QStringList writes()
    {
        QStringList out;
        const QString prefix = QStringLiteral("/api/v1/accounts/") + MailFixture::account;
        // Reads are left out so that a list or folder load cannot disturb the comparison. With the
        // prefix cut, a move of m1 reads "POST /messages/m1/move".
        for (const auto &r : fx_->suite.requests())
            if (r.method != QLatin1String("GET"))
                out << r.method + QLatin1Char(' ') + QString(r.path).remove(prefix);
        return out;
    }

    // The fixture holds the local server, the HTTP client and the repository the other members
    // work through, so it is created first and released last.
    std::unique_ptr<MailFixture> fx_;
    std::unique_ptr<MessageListCubit> list_;
    std::unique_ptr<QWidget> view_;
    std::unique_ptr<RibbonActions> actions_;
    std::shared_ptr<AccountRepository> accounts_;
    // Kept as a member because derive() is given its address; it is filled once per test from the
    // account the fixture serves.
    FolderListLoaded folders_;
    // What the hooks were asked to do, in order: the locations navigated to and the texts of the
    // notices. An empty list means the command left the window as it was.
    QStringList navigations_;
    QStringList notices_;
    // What the location hook answers. It names m1 as the open message, so closing the reading pane
    // shows up as a navigation to "/mail/INBOX".
    QString location_;
    QString junk_;
};

void RibbonActionsTest::init()
{
    fx_ = std::make_unique<MailFixture>();
    // The messages are written straight into the server's store before the list loads, so no
    // request is needed to set them up.
    localsuite::MailboxStore store(fx_->server());
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 1; i <= 3; ++i) {
        localsuite::NewMessage m;
        m.id = QStringLiteral("m%1").arg(i);
        m.accountId = MailFixture::account;
        m.folderId = MailFixture::inbox;
        m.subject = QStringLiteral("Subject %1").arg(i);
        m.fromAddress = QStringLiteral("spammer@example.test");
        // Each message is a minute older than the one before, which makes m1 the newest and gives
        // the three a fixed order by date.
        m.receivedAt = base.addSecs(-60 * i);
        store.insert(m);
    }
    // Inserting directly goes past the usual paths, so the folder counts are brought in line by
    // hand.
    store.refreshCounts(MailFixture::account);

    accounts_ = std::make_shared<AccountRepository>(std::make_shared<MailApiClient>(fx_->http));
    const QList<MailAccount> accounts = await(accounts_->loadAccounts());
    for (const MailAccount &a : accounts)
        if (a.id == MailFixture::account)
            folders_ = FolderListLoaded::of(a, accounts);
    // The server calls this folder type SPAM. Block moves into it, and its id is part of the rule
    // body compared later.
    QVERIFY(folders_.folderByType(QStringLiteral("SPAM")));
    junk_ = folders_.folderByType(QStringLiteral("SPAM"))->id;

    list_ = std::make_unique<MessageListCubit>(fx_->repository, MailFixture::account, MailFixture::inbox);
    await(list_->load());
    QVERIFY(std::holds_alternative<MessageListLoaded>(list_->state()));

    view_ = std::make_unique<QWidget>();
    RibbonHooks hooks;
    location_ = QStringLiteral("/mail/INBOX/m1");
    // The hooks capture this and read or write the members, so a copy of them given to another
    // RibbonActions still records into the same lists.
    hooks.location = [this] { return location_; };
    hooks.navigate = [this](const QString &l) { navigations_ << l; };
    // Every question is answered yes at once, so a command that asks first runs through without a
    // dialog.
    hooks.confirm = [](QString, QString, QString) -> QCoro::Task<bool> { co_return true; };
    hooks.notify = [this](QString text, bool) { notices_ << text; };
    actions_ = std::make_unique<RibbonActions>(view_.get(), hooks, fx_->repository, accounts_);
    actions_->setListHolder(list_.get());
    // The account and list loads above are in the log by now. Clearing it leaves only what the
    // command under test sends.
    fx_->suite.clearRequests();
    navigations_.clear();
    notices_.clear();
}

void RibbonActionsTest::cleanup()
{
    // The commands go first, while the view and the list handed to them still exist. The list is
    // closed before it is destroyed, and the fixture with its server goes after everything that
    // uses it.
    actions_.reset();
    view_.reset();
    if (list_)
        list_->close();
    list_.reset();
    fx_.reset();
}

void RibbonActionsTest::quickStepRunsMessageByMessage()
{
    QuickStep step;
    step.id = QStringLiteral("qs-1");
    step.name = QStringLiteral("File");
    // Two actions on two messages tell the orders apart: by message gives flags, move, flags,
    // move; by action would give both flag changes first.
    step.actions = {{QStringLiteral("MARK_READ"), std::nullopt},
                    {QStringLiteral("MOVE"), MailFixture::archive}};
    // m1 is selected as well as open, so the step moves the open message away and the reading pane
    // has to close.
    const RibbonContext context = contextFor({QStringLiteral("m1"), QStringLiteral("m2")},
                                             QStringLiteral("m1"));
    // The command receives the menu key, "qs:" followed by the step's id, and looks the step up in
    // the list passed along with it.
    await(actions_->runQuickStep(context, QStringLiteral("qs:qs-1"), {step}));
    QCOMPARE(writes(), (QStringList{QStringLiteral("PATCH /messages/m1/flags"),
                                    QStringLiteral("POST /messages/m1/move"),
                                    QStringLiteral("PATCH /messages/m2/flags"),
                                    QStringLiteral("POST /messages/m2/move")}));
    // One navigation for the whole run, although two messages were moved.
    QCOMPARE(navigations_, QStringList{QStringLiteral("/mail/INBOX")});

    // An id no loaded step has does nothing.
    fx_->suite.clearRequests();
    await(actions_->runQuickStep(contextFor({QStringLiteral("m3")}, std::nullopt), QStringLiteral("qs:nope"),
                                 {step}));
    QCOMPARE(writes(), QStringList{});
}

void RibbonActionsTest::blockPostsTheRuleThenMoves()
{
    // With nothing selected the open message is the target, and Block takes the sender from that
    // single message.
    const RibbonContext context = contextFor({}, QStringLiteral("m1"));
    QVERIFY(context.single);
    await(actions_->block(context));
    // The order matters: the rule is stored before the message moves, so a refused rule can still
    // leave the message where it is.
    QCOMPARE(writes(),
             (QStringList{QStringLiteral("POST /rules"), QStringLiteral("POST /messages/m1/move")}));
    QByteArray ruleBody;
    for (const auto &r : fx_->suite.requests())
        if (r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("/rules")))
            ruleBody = r.body;
    // The body is compared byte by byte, so the order of the keys and the explicit false at the
    // end are part of what is checked, not just the values.
    const QByteArray expected = QByteArrayLiteral(
                                    "{\"name\":\"Bloquer spammer@example.test\",\"enabled\":true,"
                                    "\"conditionType\":\"FROM_CONTAINS\",\"conditionValue\":"
                                    "\"spammer@example.test\",\"actionType\":\"MOVE_TO_FOLDER\","
                                    "\"actionValue\":\"")
                                + junk_.toUtf8() + QByteArrayLiteral("\",\"stopProcessing\":false}");
    QCOMPARE(ruleBody, expected);
    // The builder called directly must give the same bytes as the request, which ties the static
    // function to what block() really sends.
    QCOMPARE(RibbonActions::blockRuleJson(kit::OutsideText(QStringLiteral("spammer@example.test")), junk_),
             expected);
    QCOMPARE(navigations_, QStringList{QStringLiteral("/mail/INBOX")});
}

// The chat opens with the sender as the server wrote the address: a shown form would drop
// characters and so name someone else.
void RibbonActionsTest::chatGoesToTheSenderAsWritten()
{
    // The launcher is a process-wide setting; the fake records the calls instead of opening
    // anything.
    auto launcher = std::make_shared<kit::FakeLauncher>();
    kit::Launcher::setCurrent(launcher);
    RibbonContext context = contextFor({}, QStringLiteral("m1"));
    QVERIFY(context.single);
    // A right-to-left override and a line break: characters that a form meant for display would
    // drop or replace.
    const QString written = QStringLiteral("ann\u202Efdp.exe\r\n@x.example");
    // The address is put into the derived context, past the server and the list, so the command
    // meets exactly these characters.
    context.single->fromAddress = kit::OutsideText(written);
    await(actions_->chat(context));
    // The global launcher is put back before the checks, because a failing QVERIFY returns from
    // the function at once. The local pointer keeps the recorded calls alive.
    kit::Launcher::setCurrent(nullptr);
    QVERIFY(!launcher->calls().isEmpty());
    // Full decoding undoes the percent-encoding of the URL, so the override and the line break are
    // compared as characters.
    QCOMPARE(QUrlQuery(launcher->calls().first().url).queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded),
             written);
}

void RibbonActionsTest::refusedRuleLeavesTheMessage()
{
    // Only the rule call fails; a move would have gone through, so its absence from the log shows
    // that block() stopped by itself.
    failAccountCall(QStringLiteral("POST"), QStringLiteral("/rules"), 500);
    await(actions_->block(contextFor({}, QStringLiteral("m1"))));
    QCOMPARE(writes(), QStringList{QStringLiteral("POST /rules")});
    QCOMPARE(navigations_, QStringList{});
    // One refusal gives one notice, and the reading pane stays open on the message.
    QCOMPARE(notices_.size(), 1);
}

void RibbonActionsTest::singleTargetClosesReadingOnlyOnSuccess_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("closes");
    // Status 0 means that no fault is set and the server handles the move normally.
    QTest::newRow("moved: the reading pane closes") << 0 << true;
    QTest::newRow("refused: it stays, with a notice") << 409 << false;
}

void RibbonActionsTest::singleTargetClosesReadingOnlyOnSuccess()
{
    QFETCH(int, status);
    QFETCH(bool, closes);
    if (status)
        failAccountCall(QStringLiteral("POST"), QStringLiteral("/messages/m1/move"), status);
    await(actions_->archive(contextFor({}, QStringLiteral("m1"))));
    // The request is the same in both rows; the answer alone decides what happens to the reading
    // pane.
    QCOMPARE(writes(), QStringList{QStringLiteral("POST /messages/m1/move")});
    QCOMPARE(navigations_, closes ? QStringList{QStringLiteral("/mail/INBOX")} : QStringList{});
    // A notice and a closed pane exclude each other: a move that succeeds says nothing, a refused
    // one speaks up and stays.
    QCOMPARE(notices_.isEmpty(), closes);
}

void RibbonActionsTest::bulkTargetKeepsReadingOpen()
{
    // The selection takes precedence over the open message, so m1 is not a target and its pane has
    // no reason to close. Both rows go in one bulk request.
    await(actions_->remove(contextFor({QStringLiteral("m2"), QStringLiteral("m3")}, QStringLiteral("m1"))));
    QCOMPARE(writes(), QStringList{QStringLiteral("POST /messages/trash")});
    QCOMPARE(navigations_, QStringList{});
}

void RibbonActionsTest::snoozeAsksThenActs_data()
{
    // "sent" holds the writes in sorted order, as the test sorts the log before comparing; "gone"
    // holds the expected navigations.
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("picked");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("gone");
    const QStringList closed{QStringLiteral("/mail/INBOX")};
    QTest::newRow("open message: snoozed, the reading pane closes")
        << QStringList{} << true << 0 << QStringList{QStringLiteral("PUT /messages/m1/snooze")} << closed;
    QTest::newRow("dismissed: nothing") << QStringList{} << false << 0 << QStringList{} << QStringList{};
    // The fault is set on m1's snooze call only, which suits this row because m1 is the open
    // message and the sole target.
    QTest::newRow("refused: the reading pane stays")
        << QStringList{} << true << 500 << QStringList{QStringLiteral("PUT /messages/m1/snooze")}
        << QStringList{};
    QTest::newRow("selection: each selected row, the reading pane stays")
        << QStringList{QStringLiteral("m2"), QStringLiteral("m3")} << true << 0
        << QStringList{QStringLiteral("PUT /messages/m2/snooze"), QStringLiteral("PUT /messages/m3/snooze")}
        << QStringList{};
}

void RibbonActionsTest::snoozeAsksThenActs()
{
    QFETCH(QStringList, selected);
    QFETCH(bool, picked);
    QFETCH(int, status);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, gone);
    if (status)
        failAccountCall(QStringLiteral("PUT"), QStringLiteral("/messages/m1/snooze"), status);
    const QDateTime until = QDateTime::currentDateTime().addDays(2);
    // A copy of the usual hooks with the date question replaced, so navigation and notices are
    // still recorded in the members.
    RibbonHooks hooks = actions_->hooks();
    int asked = 0;
    // An empty optional stands for a dismissed question. The coroutine refers to the test's
    // locals, which outlive it because snooze() is awaited to its end.
    hooks.pickSnooze = [&]() -> QCoro::Task<std::optional<QDateTime>> {
        ++asked;
        co_return picked ? std::optional<QDateTime>(until) : std::nullopt;
    };
    RibbonActions actions(view_.get(), hooks, fx_->repository, accounts_);
    actions.setListHolder(list_.get());
    await(actions.snooze(contextFor(selected, QStringLiteral("m1"))));
    // The date is asked for once per command, also when two rows are selected and two requests
    // follow.
    QCOMPARE(asked, 1);
    QStringList writesSorted = writes();
    // The test does not fix which of several rows is written first, so the log is sorted to match
    // the table.
    writesSorted.sort();
    QCOMPARE(writesSorted, sent);
    QCOMPARE(navigations_, gone);
    // Each request must carry the picked moment. The picked time is local and the sent one is read
    // back with its milliseconds, so both are compared as the same instant in UTC. The dismissed
    // row has no PUT and passes straight through.
    for (const auto &r : fx_->suite.requests())
        if (r.method == QLatin1String("PUT"))
            QCOMPARE(QDateTime::fromString(QJsonDocument::fromJson(r.body)["snoozedUntil"].toString(),
                                           Qt::ISODateWithMs),
                     until.toUTC());
}

void RibbonActionsTest::categorizeAsksThenActs_data()
{
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("sent");
    const QStringList put{QStringLiteral("PUT /messages/m1/categories")};
    QTest::newRow("saved") << true << QStringList{QStringLiteral("Work"), QStringLiteral("Urgent")} << put;
    // Saving an empty list still sends a request, since that is how the last category is taken
    // off; cancelling, with the same empty list, sends none.
    QTest::newRow("saved empty: no category") << true << QStringList{} << put;
    QTest::newRow("cancelled: nothing") << false << QStringList{} << QStringList{};
}

void RibbonActionsTest::categorizeAsksThenActs()
{
    QFETCH(bool, saved);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, sent);
    RibbonHooks hooks = actions_->hooks();
    // Stays empty until the hook is called, so the comparison below also fails if the command
    // never opened the editor.
    std::optional<QList<kit::OutsideText>> offered;
    hooks.editCategories =
        [&](QList<kit::OutsideText> current,
            RibbonHooks::CategoriesStore save) -> QCoro::Task<std::optional<QList<kit::OutsideText>>> {
        offered = current;
        if (!saved)
            co_return std::nullopt;
        // As the dialog does: the categories are stored before it closes with them.
        const std::optional<AppError> refused = co_await save(categoriesOf(chosen));
        // A refused store ends like a cancelled dialog, with no categories handed back. The write
        // itself goes through the save callback above, so the command must not send it a second
        // time.
        co_return refused ? std::nullopt : std::optional(categoriesOf(chosen));
    };
    RibbonActions actions(view_.get(), hooks, fx_->repository, accounts_);
    actions.setListHolder(list_.get());
    const RibbonContext context = contextFor({}, QStringLiteral("m1"));
    QVERIFY(context.single);
    await(actions.categorize(context));
    // The editor starts from the categories the message has now.
    QCOMPARE(offered, std::optional(context.single->categories));
    QCOMPARE(writes(), sent);
    if (saved) {
        QByteArray body;
        for (const auto &r : fx_->suite.requests())
            if (r.method == QLatin1String("PUT"))
                body = r.body;
        QJsonArray expected;
        for (const QString &c : chosen)
            expected.append(c);
        // Arrays compare in order, so the categories must arrive as chosen: Work before Urgent.
        // For an empty choice both sides are empty, and the request itself was checked above.
        QCOMPARE(QJsonDocument::fromJson(body)["categories"].toArray(), expected);
    }
    QCOMPARE(navigations_, QStringList{}); // the message stays open
}

// The real ribbon with the application's hooks: the two buttons are enabled on an open
// message and go through the message list's own dialogs.
void RibbonActionsTest::ribbonButtonsOpenTheDialogs()
{
    // Animations are a global switch; with them off, dialogs open and close without a transition
    // to wait for.
    kit::Motion::setAnimationsEnabled(false);
    QWidget window;
    new QVBoxLayout(&window);
    // The list is a child of the window and is not among the ribbon's sources, so the ribbon has
    // to pick it up from the window it sits in.
    auto *holder = new MessageListCubit(fx_->repository, MailFixture::account, MailFixture::inbox, {},
                                        &window);
    await(holder->load());
    MailRibbon::Sources sources;
    sources.messages = fx_->repository;
    auto *ribbon = new MailRibbon(sources, MailRibbon::defaultHooks(
                                               &window, [this](const QString &l) { navigations_ << l; },
                                               [] { return QStringLiteral("/mail/INBOX/m1"); }));
    window.layout()->addWidget(ribbon);
    ribbon->setMessageId(QStringLiteral("m1"));
    window.resize(1400, 700);
    window.show();
    auto *snooze = ribbon->findChild<RibbonButton *>(QStringLiteral("ribbonSnoozeButton"));
    auto *categorize = ribbon->findChild<RibbonButton *>(QStringLiteral("ribbonCategorizeButton"));
    QVERIFY(snooze && categorize);
    // The buttons get their actions some time after the message id is set, so the test lets the
    // event loop run until both have one.
    QTRY_VERIFY(snooze->hasAction() && categorize->hasAction());
    QVERIFY(snooze->isEnabled() && categorize->isEnabled());

    snooze->click();
    QPushButton *tomorrow = nullptr;
    // The assignment inside the retried condition looks for the button again on each pass, until
    // the dialog has been built. The extra parentheses mark the assignment as intended.
    QTRY_VERIFY((tomorrow = window.findChild<QPushButton *>(QStringLiteral("snoozeTomorrow"))));
    tomorrow->click();
    QTRY_COMPARE(writes(), QStringList{QStringLiteral("PUT /messages/m1/snooze")});
    // The pane closes only after the server has answered, which may be later than the moment the
    // request shows up in the log.
    QTRY_COMPARE(navigations_, QStringList{QStringLiteral("/mail/INBOX")});

    fx_->suite.clearRequests();
    ribbon->setMessageId(QStringLiteral("m2"));
    // Waiting for the context matters: a click before it has moved on to m2 would still act on m1.
    QTRY_VERIFY(ribbon->context().single && ribbon->context().single->id == QLatin1String("m2"));
    categorize->click();
    QLineEdit *field = nullptr;
    QTRY_VERIFY((field = window.findChild<QLineEdit *>(QStringLiteral("categoriesField"))));
    // A text with an empty entry and stray spaces between the commas, as it might be typed.
    field->setText(QStringLiteral("Work, , Urgent "));
    // Clicked as a person does: a write the dialog holds comes from its input.
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("saveCategoriesButton")), Qt::LeftButton);
    QTRY_COMPARE(writes(), QStringList{QStringLiteral("PUT /messages/m2/categories")});
    // The list is closed while the window that owns it still stands.
    holder->close();
    kit::Motion::setAnimationsEnabled(true);
}

// The collapsed ribbon's Sweep: the dialog for the open message's sender, in the list's folder
// (named as the folder list names it); the sender is read from the context of the click.
void RibbonActionsTest::sweepOpensTheDialogForTheSender()
{
    kit::Motion::setAnimationsEnabled(false);
    QWidget window;
    new QVBoxLayout(&window);
    auto *folders = new FolderListCubit(accounts_, std::make_shared<AccountSelectionStore>(), nullptr);
    folders->setParent(&window);
    await(folders->load());
    QVERIFY(folders->loaded() && folders->loaded()->accountId == MailFixture::account);
    QString inboxName;
    // The dialog names the folder by its one-line form, so the expected text is built from the
    // same form.
    for (const Folder &f : folders->loaded()->folders)
        if (f.id == MailFixture::inbox)
            inboxName = f.name.oneLine();
    QVERIFY(!inboxName.isEmpty());
    auto *holder = new MessageListCubit(fx_->repository, MailFixture::account, MailFixture::inbox, {},
                                        &window);
    await(holder->load());
    MailRibbon::Sources sources;
    sources.folders = folders;
    sources.messages = fx_->repository;
    auto *ribbon = new MailRibbon(sources, MailRibbon::defaultHooks(
                                               &window, [this](const QString &l) { navigations_ << l; },
                                               [] { return QStringLiteral("/mail/INBOX/m2"); }));
    window.layout()->addWidget(ribbon);
    // Collapsing switches to the simplified row, which has its own Sweep button under a different
    // object name.
    ribbon->setCollapsed(true);
    window.resize(1400, 700);
    window.show();
    auto *sweep = ribbon->findChild<RibbonButton *>(QStringLiteral("simplifiedSweepButton"));
    QVERIFY(sweep);
    // Without an open message there is nobody to sweep.
    QTRY_VERIFY(ribbon->context().hasListHolder);
    QVERIFY(!sweep->hasAction());

    ribbon->setMessageId(QStringLiteral("m2"));
    QTRY_VERIFY(sweep->hasAction());
    sweep->click();
    QLabel *from = nullptr;
    QTRY_VERIFY((from = window.findChild<QLabel *>(QStringLiteral("sweepFrom"))));
    QCOMPARE(from->text(), textsFor(&window).sweepFrom(QStringLiteral("spammer@example.test")));
    auto *now = window.findChild<QWidget *>(QStringLiteral("sweepOptionNow"));
    QVERIFY(now);
    const QList<QLabel *> nowTexts = now->findChildren<QLabel *>();
    QVERIFY(!nowTexts.isEmpty());
    // The option's title is its first label; it carries the folder's name, not its id.
    QCOMPARE(nowTexts.first()->text(), textsFor(&window).sweepOptionNow(inboxName));
    window.findChild<QAbstractButton *>(QStringLiteral("sweepCancel"))->click();
    // Waits until the dialog is really gone, since closing it may take a turn of the event loop.
    QTRY_VERIFY(!window.findChild<QLabel *>(QStringLiteral("sweepFrom")));
    // Cancelled: no message was touched.
    QCOMPARE(writes().filter(QStringLiteral("/messages")), QStringList{});
    holder->close();
    kit::Motion::setAnimationsEnabled(true);
}

void RibbonActionsTest::ignoreOutlivesItsRibbon_data()
{
    QTest::addColumn<bool>("viewGoesToo");
    QTest::newRow("the commands go, the window stays") << false;
    QTest::newRow("signed out: the window goes as well") << true;
}

// Signing out (or any change that drops the ribbon) while Ignore works through a long
// conversation: the rest of the conversation is still trashed, and nothing is told to a
// ribbon that is gone. Under the address sanitizer a read through the freed commands fails.
void RibbonActionsTest::ignoreOutlivesItsRibbon()
{
    QFETCH(bool, viewGoesToo);
    localsuite::MailboxStore store(fx_->server());
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-2);
    QStringList conversation;
    // Six messages share one thread id, so the work on the conversation is still under way when
    // the ribbon is taken down after the first write.
    for (int i = 1; i <= 6; ++i) {
        localsuite::NewMessage m;
        m.id = QStringLiteral("c%1").arg(i);
        m.accountId = MailFixture::account;
        m.folderId = MailFixture::inbox;
        m.threadId = QStringLiteral("t-long");
        m.subject = QStringLiteral("Long thread");
        m.fromAddress = QStringLiteral("chatty@example.test");
        m.receivedAt = base.addSecs(-60 * i);
        store.insert(m);
        conversation << m.id;
    }
    // The list was loaded in init(), before these messages existed; without a second load c1 would
    // have no summary and the context no thread.
    await(list_->load());
    const RibbonContext context = contextFor({}, QStringLiteral("c1"));
    QVERIFY(context.single && context.single->threadId);
    fx_->suite.clearRequests();
    // Every write of the account is kept back until the ribbon is gone, so it goes while the
    // work goes on.
    const auto held = std::make_shared<std::atomic<bool>>(true);
    // If a check fails before the release below, the function returns early; the guard then lets
    // the held requests go.
    const auto release = qScopeGuard([held] { held->store(false); });
    for (const char *method : {"POST", "PATCH", "PUT", "DELETE"}) {
        localsuite::FaultRule slow;
        slow.method = QString::fromLatin1(method);
        slow.path = QStringLiteral("/api/v1/accounts/") + MailFixture::account + QStringLiteral("/*");
        slow.count = -1;
        slow.holdWhile = [held] { return held->load(); };
        fx_->suite.addFault(slow);
    }

    // The task starts running at once and is kept, not awaited, so the commands can be destroyed
    // in the middle of it.
    QCoro::Task<> running = actions_->ignore(context);
    // The first write has reached the server and is being held there, so the coroutine is now
    // suspended inside its work.
    QTRY_VERIFY(!writes().isEmpty());
    actions_.reset();
    if (viewGoesToo)
        view_.reset();
    held->store(false);
    // The task must finish without the object that started it: what it needs for the remaining
    // messages has to belong to the task itself.
    await(std::move(running));

    const QString trash = localsuite::MailboxStore(fx_->server()).trashFolderId(MailFixture::account);
    // The server's own data is read, not the list, which shows that all six messages reached the
    // trash.
    for (const QString &id : conversation)
        QCOMPARE(store.requireMessage(MailFixture::account, id).value(QStringLiteral("folder_id")).toString(),
                 trash);
    QCOMPARE(navigations_, QStringList{});
    QCOMPARE(notices_, QStringList{});
}

RZ_TEST_CLASS(RibbonActionsTest)
#include "ribbon_actions_test.moc"
