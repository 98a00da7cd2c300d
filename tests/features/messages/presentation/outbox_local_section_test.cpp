// The local outbox section over the real outbox service and the local suite server: what a
// waiting or refused message shows, that an empty outbox takes no space, that opening it
// while offline leaves the messages waiting, and the send-now, retry and delete buttons.
#include "../application/mail_fixture.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include "features/messages/application/mail_outbox_service.h"
#include "features/messages/presentation/outbox_local_section.h"
#include "support/system_language.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// Drives the outbox section widget against a real service and a local server, then compares the
// tiles it shows with the messages kept in the fixture's outbox. A test first enqueues its
// messages and sets the server's faults, and only then calls open(), because showing the section
// starts a send pass at once. Widgets are found by object names made of a prefix and the message
// id, so the ids made by queued() tie the stored messages to their tiles and buttons. The fixture,
// service and section are rebuilt for each test and each table row, so nothing carries over
// between them.
const QString kSendPath = QStringLiteral("/api/v1/accounts/acc-1/messages");

// The id comes from the key: "k1" gives "outbox-k1", whose tile is then named
// "outboxLocal-outbox-k1". Two messages in one test therefore need different keys. The creation
// time decides the order in the section, so pass distinct times where the order is checked.
OutboxMessage queued(const QString &key, QStringList to, std::optional<QString> subject, qint64 createdAtMs)
{
    OutboxMessage m;
    m.id = QStringLiteral("outbox-") + key;
    m.accountId = MailFixture::account;
    m.idempotencyKey = key;
    m.to = std::move(to);
    m.subject = std::move(subject);
    m.bodyText = QStringLiteral("Body");
    m.createdAt = QDateTime::fromMSecsSinceEpoch(createdAtMs, Qt::UTC);
    return m;
}

// Every send answered as by a server that is unavailable: the pass stops at once and the
// message keeps waiting.
void sendsUnavailable(MailFixture &fx)
{
    localsuite::FaultRule rule;
    rule.method = QStringLiteral("POST");
    rule.path = kSendPath;
    rule.status = 503;
    rule.body = R"({"code":"UNAVAILABLE","error":"down"})";
    // -1 keeps the rule in force for repeated sends, where sendNowOnceTheServiceIsBack() uses 1 to
    // refuse a single one.
    rule.count = -1;
    fx.suite.addFault(rule);
}

} // namespace

class OutboxLocalSectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void tileShowsRecipientsAndStatus_data();
    void tileShowsRecipientsAndStatus();
    void emptyOutboxTakesNoSpace();
    void sendNowOnceTheServiceIsBack();
    void retryAndDelete();

private:
    // Builds and shows the section, then waits for its first load. Returns null when no reload is
    // signalled within the limit, so callers wrap it in QVERIFY, which ends the test before the
    // tiles are read.
    OutboxLocalSection *open()
    {
        section_ = std::make_unique<OutboxLocalSection>(MailFixture::account, service_);
        section_->resize(600, 200);
        // The spy is attached before show(), so a reload signalled while the widget is being shown
        // is still counted.
        QSignalSpy reloaded(section_.get(), &OutboxLocalSection::reloaded);
        section_->show();
        if (!QTest::qWaitFor([&] { return !reloaded.isEmpty(); }, hang_guard::kLimitMs))
            return nullptr;
        return section_.get();
    }
    QString textOf(const QString &tileId, const char *child)
    {
        auto *tile = section_->findChild<QWidget *>(QStringLiteral("outboxLocal-") + tileId);
        auto *label = tile ? tile->findChild<QLabel *>(QString::fromLatin1(child)) : nullptr;
        // The title is cut to the tile's width; its whole text is its accessible name.
        if (label && !label->accessibleName().isEmpty())
            return label->accessibleName();
        return label ? label->text() : QStringLiteral("<none>");
    }

    // Declared in order of dependence: the service is built from parts of the fixture, and the
    // section from the service. Members are destroyed in reverse, the same order cleanup() uses.
    std::unique_ptr<MailFixture> fx_;
    std::shared_ptr<MailOutboxService> service_;
    std::unique_ptr<OutboxLocalSection> section_;
};

// Qt Test runs this before each test function and before each data row, which is why every row of
// tileShowsRecipientsAndStatus() can reuse the key "k1".
void OutboxLocalSectionTest::init()
{
    fx_ = std::make_unique<MailFixture>();
    service_ = std::make_shared<MailOutboxService>(fx_->outbox, fx_->repository, fx_->bus);
}

void OutboxLocalSectionTest::cleanup()
{
    // The widget goes first, while the service and the fixture behind it still exist. Qt Test
    // calls cleanup() after a failed check too.
    section_.reset();
    service_.reset();
    fx_.reset();
}

void OutboxLocalSectionTest::tileShowsRecipientsAndStatus_data()
{
    QTest::addColumn<QStringList>("to");
    QTest::addColumn<QString>("subject"); // "-": none
    QTest::addColumn<QString>("failure"); // empty: waiting; "-": refused without a reason
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("status");
    // Only the start of the button's object name; the test appends the message id.
    QTest::addColumn<QString>("button");
    QTest::newRow("waiting, no subject, two addresses")
        << QStringList{"a@example.test", "b@example.test"} << "-"
        << ""
        << "To: a@example.test, b@example.test"
        << "Offline — will leave when the network returns."
        << "outboxSendNow-";
    // Here the subject is present but empty, unlike the "-" rows where it is nullopt. Both must
    // give a title without the dash and subject part.
    QTest::newRow("empty subject counts as none") << QStringList{"a@example.test"} << ""
                                                  << ""
                                                  << "To: a@example.test"
                                                  << "Offline — will leave when the network returns."
                                                  << "outboxSendNow-";
    QTest::newRow("waiting with subject") << QStringList{"a@example.test"} << "Lunch"
                                          << ""
                                          << "To: a@example.test — Lunch"
                                          << "Offline — will leave when the network returns."
                                          << "outboxSendNow-";
    QTest::newRow("refused with reason") << QStringList{"a@example.test"} << "Big"
                                         << "Message trop volumineux."
                                         << "To: a@example.test — Big"
                                         << "Failed: Message trop volumineux."
                                         << "outboxRetry-";
    // The "-" in the failure column becomes an empty reason for markFailed(), and the tile then
    // shows "unknown cause" in its place.
    QTest::newRow("refused without reason") << QStringList{"a@example.test"} << "-"
                                            << "-"
                                            << "To: a@example.test"
                                            << "Failed: unknown cause"
                                            << "outboxRetry-";
}

void OutboxLocalSectionTest::tileShowsRecipientsAndStatus()
{
    QFETCH(QStringList, to);
    QFETCH(QString, subject);
    QFETCH(QString, failure);
    QFETCH(QString, title);
    QFETCH(QString, status);
    QFETCH(QString, button);
    // Set before open() builds the section, since the expected status texts are English.
    useSystemLanguage("en");
    // Must be in place before open(): otherwise the pass could deliver the message and its tile
    // would go away.
    sendsUnavailable(*fx_);
    OutboxMessage m = queued(QStringLiteral("k1"), to,
                             subject == QLatin1String("-") ? std::nullopt : std::optional<QString>(subject),
                             1000);
    await(fx_->outbox->enqueue(m));
    if (!failure.isEmpty()) // an empty reason stands for none
        await(fx_->outbox->markFailed(m.id, failure == QLatin1String("-") ? QString() : failure));
    QVERIFY(open());
    QCOMPARE(section_->messages().size(), 1);
    QCOMPARE(textOf(m.id, "outboxLocalTitle"), title);
    QCOMPARE(textOf(m.id, "outboxLocalStatus"), status);
    QVERIFY(section_->findChild<QPushButton *>(button + m.id));
    // Opening the section started a pass; offline, the message stays.
    QTRY_VERIFY_WITH_TIMEOUT(fx_->requestCount(QStringLiteral("POST"), kSendPath)
                                 >= (failure.isEmpty() ? 1 : 0),
                             hang_guard::kLimitMs);
    // A waiting row has had at least one POST counted by now. A refused row asks for 0, which
    // holds at once, so only the stored message is checked there.
    QCOMPARE(await(fx_->outbox->forAccount(MailFixture::account)).size(), 1);
}

void OutboxLocalSectionTest::emptyOutboxTakesNoSpace()
{
    QVERIFY(open());
    QVERIFY(section_->messages().isEmpty());
    QCOMPARE(section_->sizeHint().height(), 0);
    // The label is looked up and used directly, so it has to exist in an empty section as well:
    // hidden, not left out.
    QVERIFY(!section_->findChild<QLabel *>(QStringLiteral("outboxPendingSection"))->isVisible());
}

// The single fault is used up by the pass that opening starts, so the first POST gets a 503 and
// the message stays. The click then causes a second POST, which the rule no longer catches, and
// the tile disappears.
void OutboxLocalSectionTest::sendNowOnceTheServiceIsBack()
{
    localsuite::FaultRule rule;
    rule.method = QStringLiteral("POST");
    rule.path = kSendPath;
    rule.status = 503;
    rule.body = R"({"code":"UNAVAILABLE","error":"down"})";
    rule.count = 1; // the pass that opening starts finds the server away
    fx_->suite.addFault(rule);
    const OutboxMessage m = queued(QStringLiteral("k2"), {QStringLiteral("a@example.test")},
                                   QStringLiteral("Hi"), 1000);
    await(fx_->outbox->enqueue(m));
    QVERIFY(open());
    QTRY_COMPARE_WITH_TIMEOUT(fx_->requestCount(QStringLiteral("POST"), kSendPath), 1, hang_guard::kLimitMs);
    // The count above only shows that the request arrived. Waiting for the end of the drain keeps
    // the click from falling into a pass that is still running.
    QTRY_VERIFY_WITH_TIMEOUT(!service_->isDraining(), hang_guard::kLimitMs); // the refused pass is over
    QVERIFY(section_->findChild<QWidget *>(QStringLiteral("outboxLocal-") + m.id));

    section_->findChild<QPushButton *>(QStringLiteral("outboxSendNow-") + m.id)->click();
    QTRY_VERIFY_WITH_TIMEOUT(section_->messages().isEmpty(), hang_guard::kLimitMs);
    QVERIFY(!section_->findChild<QWidget *>(QStringLiteral("outboxLocal-") + m.id));
    QCOMPARE(section_->sizeHint().height(), 0);
}

void OutboxLocalSectionTest::retryAndDelete()
{
    // Sends keep failing for the whole test, so the retried message goes back to waiting and stays
    // there instead of being delivered.
    sendsUnavailable(*fx_);
    const OutboxMessage refused = queued(QStringLiteral("k3"), {QStringLiteral("a@example.test")},
                                         std::nullopt, 1000);
    const OutboxMessage waiting = queued(QStringLiteral("k4"), {QStringLiteral("b@example.test")},
                                         std::nullopt, 2000);
    await(fx_->outbox->enqueue(refused));
    await(fx_->outbox->enqueue(waiting));
    await(fx_->outbox->markFailed(refused.id, QStringLiteral("Adresse refusee.")));
    QVERIFY(open());
    QCOMPARE(section_->messages().size(), 2);
    QCOMPARE(section_->messages().first().id, waiting.id); // newest first

    // Retry has worked once the same message shows a send-now button, the one that belongs to a
    // waiting message.
    section_->findChild<QPushButton *>(QStringLiteral("outboxRetry-") + refused.id)->click();
    QTRY_VERIFY_WITH_TIMEOUT(section_->findChild<QPushButton *>(QStringLiteral("outboxSendNow-") + refused.id),
                             hang_guard::kLimitMs);

    section_->findChild<QToolButton *>(QStringLiteral("outboxDelete-") + waiting.id)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!section_->findChild<QWidget *>(QStringLiteral("outboxLocal-") + waiting.id),
                             hang_guard::kLimitMs);
    // The message left is the retried one: deleting one tile must not touch the other.
    QCOMPARE(section_->messages().size(), 1);
}

RZ_TEST_CLASS(OutboxLocalSectionTest)
#include "outbox_local_section_test.moc"
