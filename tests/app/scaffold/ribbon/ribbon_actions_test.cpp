// What the ribbon's commands send to the server, read from the local suite's request log: a
// quick step runs message by message, Block posts its rule before moving, and the target
// pattern closes the reading pane only once the message really left.
#include "features/messages/application/mail_fixture.h"

#include "app/scaffold/ribbon/ribbon_actions.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/messages/application/message_list_cubit.h"
#include "localsuite/mailbox_store.h"

#include <QJsonDocument>
#include <QWidget>

using namespace ribbon;

// Each test starts with a new local server holding messages m1 to m3 in the inbox. It builds a
// context, awaits one command, then compares the requests sent, the navigations and the notices.
// Network and navigation are observed from outside, so the order of the requests is part of what
// is checked.
class RibbonActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void quickStepRunsMessageByMessage();
    void blockPostsTheRuleThenMoves();
    void refusedRuleLeavesTheMessage();
    void singleTargetClosesReadingOnlyOnSuccess_data();
    void singleTargetClosesReadingOnlyOnSuccess();
    void bulkTargetKeepsReadingOpen();

private:
    // Selects the given messages in the real list and derives the context from the list and the
    // folders. Selection is a toggle, so naming an id that is already selected would take it out
    // again. The list must be loaded, as init() checks; otherwise get_if passes null.
    RibbonContext contextFor(const QStringList &selected, std::optional<QString> open)
    {
        for (const QString &id : selected)
            list_->toggleSelection(id);
        RibbonCapabilities can;
        can.rules = true;
        return RibbonContext::derive(&folders_,
                                     ListHolderView{MailFixture::account, MailFixture::inbox,
                                                    std::get_if<MessageListLoaded>(&list_->state())},
                                     open, can);
    }
    // Method and path of the writes, in order, with the account prefix cut.
    QStringList writes()
    {
        QStringList out;
        const QString prefix = QStringLiteral("/api/v1/accounts/") + MailFixture::account;
        // Reads are left out, so a reload does not disturb the comparison. A POST to the account's
        // /messages/m1/move comes out as "POST /messages/m1/move". The path is copied first
        // because remove() changes its string in place.
        for (const auto &r : fx_->suite.requests())
            if (r.method != QLatin1String("GET"))
                out << r.method + QLatin1Char(' ') + QString(r.path).remove(prefix);
        return out;
    }

    std::unique_ptr<MailFixture> fx_;
    std::unique_ptr<MessageListCubit> list_;
    std::unique_ptr<QWidget> view_;
    std::unique_ptr<RibbonActions> actions_;
    std::shared_ptr<AccountRepository> accounts_;
    FolderListLoaded folders_;
    QStringList navigations_;
    QStringList notices_;
    QString location_;
    QString junk_;
};

// The mailbox is filled before anything is loaded, and the records are cleared last, so a test
// sees only what its own command caused.
void RibbonActionsTest::init()
{
    fx_ = std::make_unique<MailFixture>();
    localsuite::MailboxStore store(fx_->server());
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 1; i <= 3; ++i) {
        localsuite::NewMessage m;
        m.id = QStringLiteral("m%1").arg(i);
        m.accountId = MailFixture::account;
        m.folderId = MailFixture::inbox;
        m.subject = QStringLiteral("Subject %1").arg(i);
        m.fromAddress = QStringLiteral("spammer@example.test");
        // m1 is the newest: the messages lie 60, 120 and 180 seconds before the base time, which
        // is one day ago.
        m.receivedAt = base.addSecs(-60 * i);
        store.insert(m);
    }
    store.refreshCounts(MailFixture::account);

    accounts_ = std::make_shared<AccountRepository>(std::make_shared<MailApiClient>(fx_->http));
    const QList<MailAccount> accounts = await(accounts_->loadAccounts());
    // If no account matches, folders_ stays empty and the check below stops the set-up.
    for (const MailAccount &a : accounts)
        if (a.id == MailFixture::account)
            folders_ = FolderListLoaded::of(a, accounts);
    // Comes before the next line because that one dereferences the result.
    QVERIFY(folders_.folderByType(QStringLiteral("SPAM")));
    junk_ = folders_.folderByType(QStringLiteral("SPAM"))->id;

    list_ = std::make_unique<MessageListCubit>(fx_->repository, MailFixture::account, MailFixture::inbox);
    await(list_->load());
    QVERIFY(std::holds_alternative<MessageListLoaded>(list_->state()));

    view_ = std::make_unique<QWidget>();
    RibbonHooks hooks;
    // m1 is open in the reading pane. Closing the pane shows up in these tests as a navigation to
    // /mail/INBOX.
    location_ = QStringLiteral("/mail/INBOX/m1");
    // Reads the member at the time of the call, so the hook follows a later change of location_.
    hooks.location = [this] { return location_; };
    hooks.navigate = [this](const QString &l) { navigations_ << l; };
    // Answers yes at once, so a command that asks for confirmation does not wait for a dialog.
    hooks.confirm = [](QString, QString, QString) -> QCoro::Task<bool> { co_return true; };
    hooks.notify = [this](QString text, bool) { notices_ << text; };
    actions_ = std::make_unique<RibbonActions>(view_.get(), hooks, fx_->repository, accounts_);
    actions_->setListHolder(list_.get());
    // Loading the accounts and the list has already sent requests; they must not count as the
    // command's own.
    fx_->suite.clearRequests();
    navigations_.clear();
    notices_.clear();
}

// Takes things down in the reverse order of init(): the actions hold a pointer to the list, and
// both work with the fixture's repository.
void RibbonActionsTest::cleanup()
{
    actions_.reset();
    view_.reset();
    // The list is null when init() stopped at the folder check, before building it.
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
    step.actions = {{QStringLiteral("MARK_READ"), std::nullopt},
                    {QStringLiteral("MOVE"), MailFixture::archive}};
    const RibbonContext context = contextFor({QStringLiteral("m1"), QStringLiteral("m2")},
                                             QStringLiteral("m1"));
    await(actions_->runQuickStep(context, QStringLiteral("qs:qs-1"), {step}));
    // Both actions are finished for m1 before m2 is touched. Marking both as read first and moving
    // them afterwards would fail here.
    QCOMPARE(writes(), (QStringList{QStringLiteral("PATCH /messages/m1/flags"),
                                    QStringLiteral("POST /messages/m1/move"),
                                    QStringLiteral("PATCH /messages/m2/flags"),
                                    QStringLiteral("POST /messages/m2/move")}));
    // Two messages moved, but there is one navigation: m1 was the one open.
    QCOMPARE(navigations_, QStringList{QStringLiteral("/mail/INBOX")});

    // An id no loaded step has does nothing.
    fx_->suite.clearRequests();
    // m3 is selected, so the empty result comes from the unknown id and not from an empty
    // selection.
    await(actions_->runQuickStep(contextFor({QStringLiteral("m3")}, std::nullopt), QStringLiteral("qs:nope"),
                                 {step}));
    QCOMPARE(writes(), QStringList{});
}

void RibbonActionsTest::blockPostsTheRuleThenMoves()
{
    // With nothing selected the command works on the open message, which makes the context a
    // single one.
    const RibbonContext context = contextFor({}, QStringLiteral("m1"));
    QVERIFY(context.single);
    await(actions_->block(context));
    // The order matters: the rule is accepted before the message is moved, which
    // refusedRuleLeavesTheMessage checks from the other side.
    QCOMPARE(writes(),
             (QStringList{QStringLiteral("POST /rules"), QStringLiteral("POST /messages/m1/move")}));
    QByteArray ruleBody;
    for (const auto &r : fx_->suite.requests())
        if (r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("/rules")))
            ruleBody = r.body;
    // The body is compared as bytes, so the order of the keys and the spacing count too. The
    // sender appears in both the rule's name and its condition, and the target is the id of the
    // SPAM folder found in init().
    const QByteArray expected = QByteArrayLiteral(
                                    "{\"name\":\"Bloquer spammer@example.test\",\"enabled\":true,"
                                    "\"conditionType\":\"FROM_CONTAINS\",\"conditionValue\":"
                                    "\"spammer@example.test\",\"actionType\":\"MOVE_TO_FOLDER\","
                                    "\"actionValue\":\"")
                                + junk_.toUtf8() + QByteArrayLiteral("\",\"stopProcessing\":false}");
    QCOMPARE(ruleBody, expected);
    // Ties the static builder to what was really sent: both must give the same bytes.
    QCOMPARE(RibbonActions::blockRuleJson(QStringLiteral("spammer@example.test"), junk_), expected);
    QCOMPARE(navigations_, QStringList{QStringLiteral("/mail/INBOX")});
}

// When the server answers the rule with 500, no move may follow: the message stays, the pane stays
// open and one notice appears.
void RibbonActionsTest::refusedRuleLeavesTheMessage()
{
    localsuite::FaultRule fault;
    fault.method = QStringLiteral("POST");
    // The fault is given with the full path, account prefix included, unlike the shortened paths
    // that writes() returns.
    fault.path = QStringLiteral("/api/v1/accounts/acc-1/rules");
    fault.status = 500;
    fx_->suite.addFault(fault);
    await(actions_->block(contextFor({}, QStringLiteral("m1"))));
    QCOMPARE(writes(), QStringList{QStringLiteral("POST /rules")});
    QCOMPARE(navigations_, QStringList{});
    QCOMPARE(notices_.size(), 1);
}

void RibbonActionsTest::singleTargetClosesReadingOnlyOnSuccess_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("closes");
    // Status 0 means that no fault is installed, so the server handles the move normally.
    QTest::newRow("moved: the reading pane closes") << 0 << true;
    QTest::newRow("refused: it stays, with a notice") << 409 << false;
}

void RibbonActionsTest::singleTargetClosesReadingOnlyOnSuccess()
{
    QFETCH(int, status);
    QFETCH(bool, closes);
    if (status) {
        localsuite::FaultRule fault;
        fault.method = QStringLiteral("POST");
        fault.path = QStringLiteral("/api/v1/accounts/acc-1/messages/m1/move");
        fault.status = status;
        fx_->suite.addFault(fault);
    }
    await(actions_->archive(contextFor({}, QStringLiteral("m1"))));
    // The same request is expected on both rows, because a refused write is in the server's log
    // too.
    QCOMPARE(writes(), QStringList{QStringLiteral("POST /messages/m1/move")});
    QCOMPARE(navigations_, closes ? QStringList{QStringLiteral("/mail/INBOX")} : QStringList{});
    // A notice appears exactly when the pane stays open: none for the successful move, at least
    // one after the 409.
    QCOMPARE(notices_.isEmpty(), closes);
}

// Two selected messages go to the trash in one request, unlike the quick step, which sends its
// requests message by message. The open message m1 is not among them, and no navigation may
// happen.
void RibbonActionsTest::bulkTargetKeepsReadingOpen()
{
    await(actions_->remove(contextFor({QStringLiteral("m2"), QStringLiteral("m3")}, QStringLiteral("m1"))));
    QCOMPARE(writes(), QStringList{QStringLiteral("POST /messages/trash")});
    QCOMPARE(navigations_, QStringList{});
}

QTEST_MAIN(RibbonActionsTest)
#include "ribbon_actions_test.moc"
