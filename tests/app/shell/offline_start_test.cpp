// A start without the service: the folders and the last-seen list come from the local cache,
// and once the service answers again everything goes live by itself.
#include "features/messages/application/mail_fixture.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include "app/shell/service_recovery.h"
#include "app/shell/shell_folder_list.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/messages/application/message_list_cubit.h"
#include "localsuite/mailbox_store.h"

#include <QSignalSpy>

namespace {

const MessageListLoaded *listed(const MessageListCubit &list)
{
    return std::get_if<MessageListLoaded>(&list.state());
}

struct OfflineFixture {
    MailFixture fx;
    std::shared_ptr<AccountRepository> accounts;
    qsizetype keptRows = 0;

    OfflineFixture()
    {
        accounts = std::make_shared<AccountRepository>(std::make_shared<MailApiClient>(fx.http));
        accounts->setOfflineCache(fx.cache);
        localsuite::MailboxStore store(fx.server());
        for (int i = 1; i <= 2; ++i) {
            localsuite::NewMessage m;
            m.id = QStringLiteral("kept-%1").arg(i);
            m.accountId = MailFixture::account;
            m.folderId = MailFixture::inbox;
            m.subject = QStringLiteral("Kept %1").arg(i);
            m.fromAddress = QStringLiteral("alice@example.test");
            m.receivedAt = QDateTime::currentDateTimeUtc().addSecs(-600 * i);
            store.insert(m);
        }
        store.refreshCounts(MailFixture::account);
    }

    std::shared_ptr<FolderListCubit> folders()
    {
        return std::make_shared<FolderListCubit>(accounts, nullptr, nullptr);
    }

    std::unique_ptr<MessageListCubit> inbox()
    {
        MessageListOptions options;
        options.cacheStore = fx.cache;
        options.refreshBus = fx.bus;
        return std::make_unique<MessageListCubit>(fx.repository, MailFixture::account, MailFixture::inbox,
                                                  options);
    }

    // An earlier signed-in run: the account list and the inbox's first page are kept.
    void earlierRun()
    {
        auto cubit = folders();
        await(cubit->load());
        QVERIFY(cubit->loaded() && !cubit->loaded()->fromCache);
        auto list = inbox();
        await(list->load());
        QVERIFY(listed(*list) && !listed(*list)->fromCache);
        keptRows = listed(*list)->messages.size();
        QVERIFY(keptRows >= 2);
        list->close();
        cubit->close();
    }
};

} // namespace

class OfflineStartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void foldersWithoutTheService_data();
    void foldersWithoutTheService();
    void comesBackLiveWithoutAClick();
    void accountsDoNotWaitForTheirCopy();
};

void OfflineStartTest::foldersWithoutTheService_data()
{
    QTest::addColumn<bool>("earlierRun");
    QTest::addColumn<int>("status"); // 0: the service cannot be reached at all
    QTest::addColumn<bool>("fromCache");
    QTest::addColumn<QString>("errorKind");
    QTest::newRow("unreachable, with a kept list") << true << 0 << true << "";
    QTest::newRow("unreachable, nothing kept yet") << false << 0 << false << "network";
    // Only an unreachable service falls back: an answer, even a failing one, is the truth.
    QTest::newRow("the service fails, with a kept list") << true << 500 << false << "server";
}

void OfflineStartTest::foldersWithoutTheService()
{
    QFETCH(bool, earlierRun);
    QFETCH(int, status);
    QFETCH(bool, fromCache);
    QFETCH(QString, errorKind);
    OfflineFixture f;
    if (earlierRun)
        f.earlierRun();
    if (status) {
        localsuite::FaultRule fault;
        fault.method = QStringLiteral("GET");
        fault.path = QStringLiteral("/api/v1/accounts");
        fault.status = status;
        fault.count = -1;
        f.fx.suite.addFault(fault);
    } else {
        f.fx.suite.stop();
    }

    auto cubit = f.folders();
    await(cubit->load());
    if (fromCache) {
        QVERIFY(cubit->loaded());
        QVERIFY(cubit->loaded()->fromCache);
        QCOMPARE(cubit->loaded()->accountId, std::optional<QString>(MailFixture::account));
        QVERIFY(cubit->loaded()->folderByType(QStringLiteral("INBOX")));
        // The inbox's last-seen rows come with it.
        auto list = f.inbox();
        await(list->load());
        QVERIFY(listed(*list) && listed(*list)->fromCache);
        QCOMPARE(listed(*list)->messages.size(), f.keptRows);
        list->close();
    } else {
        const auto *error = std::get_if<FolderListError>(&cubit->state());
        QVERIFY(error);
        QCOMPARE(appErrorKindName(error->error.kind()), errorKind);
    }
    cubit->close();
}

// Started offline from the cache; the service comes back: within a few seconds, without a
// click, the folders and the open list are live again.
void OfflineStartTest::comesBackLiveWithoutAClick()
{
    OfflineFixture f;
    f.earlierRun();
    f.fx.suite.stop();

    ShellFolderList shellFolders(f.folders());
    ServiceRecovery recovery(&shellFolders, f.fx.bus);
    QSignalSpy recovered(&recovery, &ServiceRecovery::recovered);
    shellFolders.load();
    QTRY_VERIFY(shellFolders.cubit()->loaded());
    QVERIFY(shellFolders.cubit()->loaded()->fromCache);
    auto list = f.inbox();
    recovery.setListHolder(list.get());
    await(list->load());
    QVERIFY(listed(*list) && listed(*list)->fromCache);
    QVERIFY(recovery.foldersOffline());
    QTRY_VERIFY(recovery.isRetrying());

    // Still away for a while: the tries go on, a little further apart each time (the first try
    // waited for, not a guess of when it comes).
    QTRY_VERIFY(recovery.retryIntervalMs() > ServiceRecovery::kFirstRetryMs);
    QVERIFY(recovery.isRetrying());
    QVERIFY(recovery.retryIntervalMs() > ServiceRecovery::kFirstRetryMs);
    QCOMPARE(recovered.count(), 0);

    f.fx.suite.clearRequests();
    QVERIFY(f.fx.server().resumeListening());
    // A try comes every kLongestRetryMs at most; the wait is a hang's, so that a loaded machine's
    // slow try still ends it, while tries that stopped never do.
    QTRY_VERIFY(!shellFolders.cubit()->loaded()->fromCache);
    QTRY_VERIFY(listed(*list) && !listed(*list)->fromCache);
    QCOMPARE(recovered.count(), 1);
    QVERIFY(!recovery.isRetrying());
    QVERIFY(f.fx.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts")) >= 1);
    QVERIFY(f.fx.requestCount(QStringLiteral("GET"), QStringLiteral(".*/folders/.*/messages")) >= 1);
    list->close();
}

// The accounts answer reaches its callers (the welcome check on the way to the first window)
// without waiting for the local copy, which lands behind what the database was doing.
void OfflineStartTest::accountsDoNotWaitForTheirCopy()
{
    OfflineFixture f;
    // Shared with the statement's task, which may outlive a failed check.
    const auto busyEnded = std::make_shared<bool>(false);
    const auto busy = [](std::shared_ptr<LocalDatabase> db, std::shared_ptr<bool> ended) -> QCoro::Task<> {
        co_await db->customStatement(QStringLiteral(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000000) "
            "SELECT count(*) FROM n"));
        *ended = true;
    };
    auto held = busy(f.fx.db, busyEnded);
    const QList<MailAccount> accounts = await(f.accounts->loadAccounts());
    QVERIFY(!accounts.isEmpty());
    QVERIFY2(!*busyEnded, "the list waited for the database");
    QVERIFY(!await(f.fx.cache->cachedAccounts()).value_or(QString()).isEmpty());
    QVERIFY(*busyEnded);
}

RZ_TEST_CLASS(OfflineStartTest)
#include "offline_start_test.moc"
