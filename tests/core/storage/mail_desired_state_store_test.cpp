// The offline-change queue: one row per message and kind, replay order, unknown kinds.
#include "core/storage/desired_states_companion.h"
#include "core/storage/mail_desired_state_store.h"
#include "support/storage_test_support.h"
#include "support/test_group.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// DesiredState takes the message before the account, while the store's record() takes the account
// first. All of these are strings, so a swap would compile; this helper and the member record()
// keep the two orders apart from the tests.
DesiredState change(const QString &messageId, DesiredKind kind, const QString &value,
                    const QString &account = QStringLiteral("acc-1"))
{
    return DesiredState{messageId, account, kind, value};
}

} // namespace

// Before each test, init() builds a database in a fresh temporary folder, a clock that stands
// still and a store over both. The tests write through the store and read back through it, or
// through db_ where the columns matter that DesiredState does not carry, such as attempts and the
// time.
class MailDesiredStateStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void wireTexts_data();
    void wireTexts();
    void laterChangeOfAKindReplacesEarlier();
    void replayOrderFollowsRecording();
    void unknownKindsAreLeftOut();
    void removeIncrementAndClear();
    void unopenableDatabase();

private:
    // Not a coroutine itself: it calls the store at once and hands its task on. The temporary
    // passed in by the tests lives until awaitResult has finished, as both stand in one
    // expression.
    QCoro::Task<> record(const DesiredState &s)
    {
        return store_->record(s.accountId, s.messageId, s.kind, s.value);
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<LocalDatabase> db_;
    // Time stands still unless a test moves it: ties in time must keep recording order.
    std::shared_ptr<kit::FakeClock> clock_;
    std::unique_ptr<MailDesiredStateStore> store_;
};

void MailDesiredStateStoreTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    const QString folder = dir_->path();
    // The folder is captured by value because the callback runs at the first statement, when this
    // function has long returned.
    db_ = LocalDatabase::open([folder] { return folder; });
    clock_ = std::make_shared<kit::FakeClock>();
    store_ = std::make_unique<MailDesiredStateStore>(db_, clock_);
}

void MailDesiredStateStoreTest::cleanup()
{
    // The store shares ownership of the database, so both have to let go before the folder is
    // deleted. An open file could otherwise keep the folder from being removed, on Windows above
    // all.
    store_.reset();
    db_.reset();
    dir_.reset();
}

void MailDesiredStateStoreTest::wireTexts_data()
{
    QTest::addColumn<QString>("wire");
    QTest::addColumn<int>("kind"); // -1: not a kind
    QTest::addColumn<QString>("name");
    QTest::newRow("READ") << "READ" << int(DesiredKind::read) << "DesiredKind.read";
    QTest::newRow("FLAGGED") << "FLAGGED" << int(DesiredKind::flagged) << "DesiredKind.flagged";
    QTest::newRow("FOLDER") << "FOLDER" << int(DesiredKind::folder) << "DesiredKind.folder";
    QTest::newRow("TRASH") << "TRASH" << int(DesiredKind::trash) << "DesiredKind.trash";
    // The text has to match exactly: another case, a blank in front or an empty text is no kind,
    // and nothing is trimmed or converted.
    QTest::newRow("lower case") << "read" << -1 << "";
    QTest::newRow("blank around") << " READ" << -1 << "";
    QTest::newRow("empty") << "" << -1 << "";
}

void MailDesiredStateStoreTest::wireTexts()
{
    QFETCH(QString, wire);
    QFETCH(int, kind);
    QFETCH(QString, name);
    const std::optional<DesiredKind> parsed = parseDesiredKind(wire);
    // Returns before the lines below dereference parsed, which is empty for these rows.
    if (kind < 0) {
        QCOMPARE(parsed, std::nullopt);
        return;
    }
    QCOMPARE(parsed, std::optional<DesiredKind>(DesiredKind(kind)));
    QCOMPARE(desiredKindWire(*parsed), wire);
    QCOMPARE(desiredKindName(*parsed), name);
}

void MailDesiredStateStoreTest::laterChangeOfAKindReplacesEarlier()
{
    awaitResult(record(change(QStringLiteral("m-1"), DesiredKind::read, QStringLiteral("true"))));
    awaitResult(record(change(QStringLiteral("m-1"), DesiredKind::flagged, QStringLiteral("true"))));
    // Raises the count to 1, so that the 0 checked below proves that recording the kind again
    // starts the count afresh.
    awaitResult(store_->incrementAttempts(QStringLiteral("m-1"), DesiredKind::read));
    // Moves the time on, so the check of updatedAtMs can tell the second recording from the first.
    clock_->advance(std::chrono::seconds(1));
    awaitResult(record(change(QStringLiteral("m-1"), DesiredKind::read, QStringLiteral("false"))));

    const QList<DesiredStateRow> rows = awaitResult(
        db_->select<DesiredStateRow>(SqlQuery{QStringLiteral("kind = ?"), {QStringLiteral("READ")}, {}, -1}));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value, QStringLiteral("false"));
    QCOMPARE(rows.first().attempts, 0);
    QCOMPARE(rows.first().updatedAtMs, clock_->now().toMSecsSinceEpoch());
    // Read was recorded first but now comes after flagged: a change that replaces an earlier one
    // goes to the end of the queue and does not keep the old place.
    QCOMPARE(awaitResult(store_->pending()),
             (QList<DesiredState>{change(QStringLiteral("m-1"), DesiredKind::flagged, QStringLiteral("true")),
                                  change(QStringLiteral("m-1"), DesiredKind::read, QStringLiteral("false"))}));
}

void MailDesiredStateStoreTest::replayOrderFollowsRecording()
{
    // All in the same millisecond: order of recording decides.
    awaitResult(record(change(QStringLiteral("m-1"), DesiredKind::folder, QStringLiteral("A"))));
    awaitResult(record(change(QStringLiteral("m-2"), DesiredKind::read, QStringLiteral("true"))));
    awaitResult(record(change(QStringLiteral("m-1"), DesiredKind::trash, QString())));
    // Replaces folder A and goes to the end. From folder A, read, trash, folder B the queue keeps
    // read, trash, folder B, although all four have the same time.
    awaitResult(record(change(QStringLiteral("m-1"), DesiredKind::folder, QStringLiteral("B"))));
    QCOMPARE(awaitResult(store_->pending()),
             (QList<DesiredState>{change(QStringLiteral("m-2"), DesiredKind::read, QStringLiteral("true")),
                                  change(QStringLiteral("m-1"), DesiredKind::trash, QString()),
                                  change(QStringLiteral("m-1"), DesiredKind::folder, QStringLiteral("B"))}));
}

void MailDesiredStateStoreTest::unknownKindsAreLeftOut()
{
    awaitResult(record(change(QStringLiteral("m-1"), DesiredKind::read, QStringLiteral("true"))));
    // Written straight to the table, because record() takes a DesiredKind and cannot express such
    // texts.
    for (const QString &kind : {QStringLiteral("read"), QStringLiteral("ARCHIVE")})
        awaitResult(
            db_->insert(DesiredStatesCompanion::insert(QStringLiteral("m-2"), kind, QStringLiteral("acc-1"),
                                                       QStringLiteral("true"), 1)));
    const QList<DesiredState> expected{
        change(QStringLiteral("m-1"), DesiredKind::read, QStringLiteral("true"))};
    QCOMPARE(awaitResult(store_->pending()), expected);
    QCOMPARE(awaitResult(store_->forAccount(QStringLiteral("acc-1"))), expected);
    QVERIFY(awaitResult(store_->forAccount(QStringLiteral("acc-9"))).isEmpty());
    // Unknown kinds are skipped in reading and not deleted: the one known row and the two unknown
    // ones are all still there.
    QCOMPARE(awaitResult(db_->getAll<DesiredStateRow>()).size(), 3);
}

void MailDesiredStateStoreTest::removeIncrementAndClear()
{
    awaitResult(record(change(QStringLiteral("m-1"), DesiredKind::read, QStringLiteral("true"))));
    awaitResult(record(change(QStringLiteral("m-1"), DesiredKind::flagged, QStringLiteral("true"))));
    awaitResult(record(
        change(QStringLiteral("m-2"), DesiredKind::read, QStringLiteral("true"), QStringLiteral("acc-2"))));

    awaitResult(store_->incrementAttempts(QStringLiteral("m-1"), DesiredKind::flagged));
    const auto flagged = awaitResult(
        db_->getSingleOrNull<DesiredStateRow>(SqlQuery{QStringLiteral("message_id = ? AND kind = ?"),
                                                       {QStringLiteral("m-1"), QStringLiteral("FLAGGED")},
                                                       {},
                                                       -1}));
    QCOMPARE(flagged->attempts, 1);

    // Message and kind together name a row, so the flagged change of the same message has to stay.
    awaitResult(store_->remove(QStringLiteral("m-1"), DesiredKind::read));
    QCOMPARE(awaitResult(store_->forAccount(QStringLiteral("acc-1"))),
             (QList<DesiredState>{
                 change(QStringLiteral("m-1"), DesiredKind::flagged, QStringLiteral("true"))}));
    // Only the change of acc-2 is left after this, which makes the count below 1.
    awaitResult(store_->clearAccount(QStringLiteral("acc-1")));
    QCOMPARE(awaitResult(store_->pending()).size(), 1);
    awaitResult(store_->clearAll());
    QVERIFY(awaitResult(store_->pending()).isEmpty());
}

void MailDesiredStateStoreTest::unopenableDatabase()
{
    QFile blocker(dir_->filePath(QStringLiteral("plain-file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = dir_->filePath(QStringLiteral("plain-file/support"));
    MailDesiredStateStore store(LocalDatabase::open([folder] { return folder; }), clock_);

    // Recording is the one operation here that passes its failure on to the caller. The others log
    // it and finish normally, with an empty list where they return one.
    QVERIFY(!failureOf(store.record(QStringLiteral("acc-1"), QStringLiteral("m-1"), DesiredKind::read,
                                    QStringLiteral("true")))
                 .isEmpty());
    const struct {
        const char *pattern;
        QtMsgType type;
    } expected[] = {
        {"^Lecture etats desires echouee : ", QtWarningMsg},
        {"^Lecture etats desires compte acc-1 echouee : ", QtWarningMsg},
        {"^Retrait etat desire m-1/DesiredKind.read echoue : ", QtWarningMsg},
        {"^Comptage tentative m-1/DesiredKind.flagged echoue : ", QtDebugMsg},
        {"^Purge etats desires du compte acc-1 echouee : ", QtWarningMsg},
        {"^Purge etats desires echouee : ", QtWarningMsg},
    };
    // The messages must be announced before the calls that cause them. Qt Test also fails the test
    // if an announced message never comes, so each entry checks that its operation logs, with the
    // right text and level; the count of attempts logs at debug level only.
    for (const auto &e : expected)
        QTest::ignoreMessage(e.type, QRegularExpression(QString::fromLatin1(e.pattern)));
    QVERIFY(awaitResult(store.pending()).isEmpty());
    QVERIFY(awaitResult(store.forAccount(QStringLiteral("acc-1"))).isEmpty());
    awaitResult(store.remove(QStringLiteral("m-1"), DesiredKind::read));
    awaitResult(store.incrementAttempts(QStringLiteral("m-1"), DesiredKind::flagged));
    awaitResult(store.clearAccount(QStringLiteral("acc-1")));
    awaitResult(store.clearAll());
}

RZ_TEST_CLASS(MailDesiredStateStoreTest)

#include "mail_desired_state_store_test.moc"
