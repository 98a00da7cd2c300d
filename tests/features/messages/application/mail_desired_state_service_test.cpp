// The replay of offline changes against the local suite server: what each kind does on the
// server, refusals dropped, passes that stop when the service is unreachable, and changes
// recorded again while their older value was on its way.
#include "mail_fixture.h"
#include "support/test_group.h"

#include "core/storage/desired_state_row.h"
#include "features/messages/application/mail_desired_state_service.h"
#include "localsuite/mailbox_store.h"

#include <QScopeGuard>
#include <QSignalSpy>

#include <atomic>
#include <memory>

using localsuite::FaultRule;

namespace {

// The account is fixed to acc-1, the same as `MailFixture::account`; fault rules use this path to
// hit one message only.
QString messagePath(const QString &id)
{
    return QStringLiteral("/api/v1/accounts/acc-1/messages/") + id;
}

} // namespace

// Each test records changes through the service, runs a pass with `drain()`, then looks at both
// ends: `column()` reads what the server now holds, `rows()` what is still waiting in the local
// database. A change that went through shows on the server and has left the local rows.
class MailDesiredStateServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void replaysEachKind_data();
    void replaysEachKind();
    void recordWaitsForNextPass();
    void refusedChangeIsDropped();
    void unreachableServiceKeepsChanges();
    void changeRecordedDuringItsReplayIsKept();
    void repeatedServerFailuresDropChange();

private:
    // Writes through the server's own store instead of the REST client, so the client sends
    // nothing for it. Messages start in the inbox, which makes a later move to archive or trash
    // visible.
    QString addMessage(bool read = false)
    {
        localsuite::NewMessage m;
        m.accountId = MailFixture::account;
        m.folderId = MailFixture::inbox;
        m.subject = QStringLiteral("Offline");
        m.isRead = read;
        m.receivedAt = QDateTime::currentDateTimeUtc();
        return localsuite::MailboxStore(fx_->server()).insert(m);
    }
    // The column name is put into the SQL text because a placeholder can stand only for a value;
    // the id is bound.
    QVariant column(const QString &id, const QString &name)
    {
        // `name` is one of this test's own column names, never outside input.
        return fx_->serverDb().scalar(QStringLiteral("SELECT %1 FROM messages WHERE id = ?").arg(name), {id});
    }
    QList<DesiredStateRow> rows() { return await(fx_->db->getAll<DesiredStateRow>()); }

    // Shared with the fixture's stores, so advancing it here changes the time they read for the
    // next recording.
    std::shared_ptr<kit::FakeClock> clock_;
    std::unique_ptr<MailFixture> fx_;
    // Declared after `fx_` so that it is also destroyed first.
    std::unique_ptr<MailDesiredStateService> service_;
};

// Runs before every data row too, so each row has its own server, database and clock.
void MailDesiredStateServiceTest::init()
{
    clock_ = std::make_shared<kit::FakeClock>();
    fx_ = std::make_unique<MailFixture>(clock_);
    service_ = std::make_unique<MailDesiredStateService>(fx_->desired, fx_->repository, fx_->bus);
}

void MailDesiredStateServiceTest::cleanup()
{
    // The service goes before the fixture, whose server and temporary folder it works with.
    service_.reset();
    fx_.reset();
}

void MailDesiredStateServiceTest::replaysEachKind_data()
{
    QTest::addColumn<DesiredKind>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("serverColumn");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("read") << DesiredKind::read << QStringLiteral("true") << QStringLiteral("is_read")
                          << QVariant(1);
    // Only the exact text "true" means true; the upper-case spelling is replayed as false.
    QTest::newRow("read, any other text is false")
        << DesiredKind::read << QStringLiteral("TRUE") << QStringLiteral("is_read") << QVariant(0);
    QTest::newRow("flagged") << DesiredKind::flagged << QStringLiteral("true") << QStringLiteral("is_flagged")
                             << QVariant(1);
    QTest::newRow("folder") << DesiredKind::folder << MailFixture::archive << QStringLiteral("folder_id")
                            << QVariant(MailFixture::archive);
    // Trash needs no value: the kind alone decides the target, which is checked through the folder
    // column.
    QTest::newRow("trash") << DesiredKind::trash << QString() << QStringLiteral("folder_id")
                           << QVariant(MailFixture::trash);
}

void MailDesiredStateServiceTest::replaysEachKind()
{
    QFETCH(DesiredKind, kind);
    QFETCH(QString, value);
    QFETCH(QString, serverColumn);
    QFETCH(QVariant, expected);
    // The "TRUE" row expects 0, which a new message has anyway. It therefore starts as read, so
    // that only a real replay can bring it to 0.
    const QString id = addMessage(kind == DesiredKind::read && value != QLatin1String("true"));
    if (kind == DesiredKind::read && value != QLatin1String("true"))
        QCOMPARE(column(id, QStringLiteral("is_read")).toInt(), 1);
    await(service_->record(MailFixture::account, id, kind, value));
    // Attached after the recording, so the single refresh expected below belongs to the pass.
    QSignalSpy refreshes(fx_->bus.get(), &kit::ChangeNotifier::notified);

    await(service_->drain());

    // Compared as text, so the integer type the database returns need not match that of the
    // expected value.
    QCOMPARE(column(id, serverColumn).toString(), expected.toString());
    QVERIFY(rows().isEmpty());
    QCOMPARE(refreshes.count(), 1);
}

void MailDesiredStateServiceTest::recordWaitsForNextPass()
{
    const QString id = addMessage();
    fx_->suite.clearRequests();
    await(service_->record(MailFixture::account, id, DesiredKind::flagged, QStringLiteral("true")));
    // Waiting for the timer also runs the event loop, which gives a request sent too early the
    // chance to show up in the next check.
    QVERIFY(spinUntil([&] { return service_->isRetryArmed(); }));
    QVERIFY(fx_->suite.requests().isEmpty());
    QCOMPARE(await(service_->forAccount(MailFixture::account)).size(), 1);
    QVERIFY(await(service_->hasPending()));
}

void MailDesiredStateServiceTest::refusedChangeIsDropped()
{
    const QString a = addMessage();
    const QString b = addMessage();
    await(service_->record(MailFixture::account, a, DesiredKind::folder, QStringLiteral("no-such-folder")));
    // Makes a's change the older one, so the refusal comes up before b's change and the pass has
    // to go on after it.
    clock_->advance(std::chrono::milliseconds(10));
    await(service_->record(MailFixture::account, b, DesiredKind::read, QStringLiteral("true")));

    // Has to be set before the pass. QtTest also fails the test if the message never comes, so
    // this checks the log line and the error kind in it.
    QTest::ignoreMessage(QtInfoMsg,
                         qPrintable(QStringLiteral("Etat desire FOLDER de ") + a
                                    + QStringLiteral(" caduc (AppErrorKind.notFound) : abandonne.")));
    await(service_->drain());

    QCOMPARE(column(a, QStringLiteral("folder_id")).toString(), MailFixture::inbox);
    QCOMPARE(column(b, QStringLiteral("is_read")).toInt(), 1);
    QVERIFY(rows().isEmpty());
}

void MailDesiredStateServiceTest::unreachableServiceKeepsChanges()
{
    const QString a = addMessage();
    const QString b = addMessage();
    await(service_->record(MailFixture::account, a, DesiredKind::trash, QString()));
    clock_->advance(std::chrono::milliseconds(10));
    await(service_->record(MailFixture::account, b, DesiredKind::read, QStringLiteral("true")));
    // Recording arms the timer. Waiting for that and then cancelling means the armed timer seen
    // after the pass was set by the pass, and no timed pass adds to the attempts.
    QVERIFY(spinUntil([&] { return service_->isRetryArmed(); }));
    service_->cancelRetryTimer();
    fx_->suite.stop();
    QSignalSpy refreshes(fx_->bus.get(), &kit::ChangeNotifier::notified);

    await(service_->drain());

    const QList<DesiredStateRow> left = rows();
    QCOMPARE(left.size(), 2);
    // The pass stops at its first unreachable answer: a was tried once and has 1 attempt, b was
    // not reached and stays at 0.
    for (const DesiredStateRow &r : left)
        QCOMPARE(r.attempts, r.messageId == a ? qint64(1) : qint64(0));
    QVERIFY(service_->isRetryArmed());
    // Nothing was applied, so nobody is told to refresh. The same spy reads 1 after the next pass,
    // which sends both changes but notifies once.
    QCOMPARE(refreshes.count(), 0);

    QVERIFY(fx_->server().resumeListening());
    await(service_->drain());
    QVERIFY(rows().isEmpty());
    QCOMPARE(column(a, QStringLiteral("folder_id")).toString(), MailFixture::trash);
    QCOMPARE(refreshes.count(), 1);
}

void MailDesiredStateServiceTest::changeRecordedDuringItsReplayIsKept()
{
    const QString id = addMessage();
    await(service_->record(MailFixture::account, id, DesiredKind::read, QStringLiteral("true")));
    FaultRule slow;
    slow.method = QStringLiteral("PATCH");
    slow.path = messagePath(id) + QStringLiteral("/flags");
    // The replay's answer is kept back until the new change was recorded.
    const auto held = std::make_shared<std::atomic<bool>>(true);
    // A failed check returns early from this function; the guard then still lets the held answer
    // go. The flag is shared because the fault rule keeps using it too.
    const auto release = qScopeGuard([held] { held->store(false); });
    slow.holdWhile = [held] { return held->load(); };
    fx_->suite.addFault(slow);

    // Not awaited yet, so that the test can act while the pass is under way; the event loop run by
    // `spinUntil` moves it forward.
    QCoro::Task<> pass = service_->drain();
    // Once the request has reached the server, the old value "true" is on its way and can no
    // longer be replaced.
    QVERIFY(spinUntil([&] { return fx_->suite.requests().size() == 1; }));
    // Same clock reading as the first recording: only the row itself tells them apart.
    await(service_->record(MailFixture::account, id, DesiredKind::read, QStringLiteral("false")));
    held->store(false);
    await(std::move(pass));

    // The server took the old value, but finishing that replay must not delete the row, which by
    // now holds "false". Deleting by message and kind alone would lose the newer change.
    QCOMPARE(column(id, QStringLiteral("is_read")).toInt(), 1);
    const QList<DesiredStateRow> left = rows();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().value, QStringLiteral("false"));

    // The flag is false by now, so the fault rule no longer holds the answer and the newer value
    // goes through.
    await(service_->drain());
    QCOMPARE(column(id, QStringLiteral("is_read")).toInt(), 0);
    QVERIFY(rows().isEmpty());
}

void MailDesiredStateServiceTest::repeatedServerFailuresDropChange()
{
    const QString id = addMessage();
    await(service_->record(MailFixture::account, id, DesiredKind::trash, QString()));
    // Trash is replayed as a DELETE on the message itself. The rule has to answer every pass
    // below, or an early success would remove the row.
    FaultRule broken;
    broken.method = QStringLiteral("DELETE");
    broken.path = messagePath(id);
    broken.status = 500;
    broken.count = -1;
    fx_->suite.addFault(broken);
    // Runs one pass fewer than the limit: with a limit of 3, passes 1 and 2 keep the row and the
    // third, below, drops it. A server error is thus retried, unlike the not-found refusal, which
    // drops the change at once.
    for (int i = 1; i < MailDesiredStateService::maxServerFailures; ++i)
        await(service_->drain());
    QCOMPARE(rows().size(), 1);

    QTest::ignoreMessage(QtInfoMsg,
                         qPrintable(QStringLiteral("Etat desire TRASH de ") + id
                                    + QStringLiteral(" caduc (AppErrorKind.server) : abandonne.")));
    // Without this, a timer left from an earlier pass could make the last check fail although the
    // final pass armed none.
    service_->cancelRetryTimer(); // armed by the earlier passes
    await(service_->drain());
    QVERIFY(rows().isEmpty());
    QVERIFY(!service_->isRetryArmed());
}

RZ_TEST_CLASS(MailDesiredStateServiceTest)
#include "mail_desired_state_service_test.moc"
