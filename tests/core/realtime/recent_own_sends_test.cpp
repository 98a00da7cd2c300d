// Which realtime deposits are the user's own sends coming back: same sending address, same
// subject, within the window.
#include "core/realtime/recent_own_sends.h"
#include "support/test_group.h"

#include <QtTest>

namespace {

// A null `from` or `subject` leaves its key out of the body, while an empty but non-null string
// would still be inserted as a value. An omitted `type` gives a deposit event.
MailRealtimeEvent deposit(const QString &from, const QString &subject, const QString &type = {})
{
    // The receiving account is acc-2 while the rows record sends from acc-1, so an expected match
    // has to come from the address, not from equal account ids.
    QJsonObject body{{QStringLiteral("accountId"), QStringLiteral("acc-2")}};
    if (!from.isNull())
        body.insert(QStringLiteral("fromAddress"), from);
    if (!subject.isNull())
        body.insert(QStringLiteral("subject"), subject);
    return MailRealtimeEvent{type.isEmpty() ? QStringLiteral("v1.mail.deposited") : type, body};
}

// Stands in for the account lookup handed to `matches()`. Only acc-1 resolves; any other id gives
// nullopt, as for an account that is not loaded.
std::optional<QString> addressOf(const QString &accountId)
{
    if (accountId == QLatin1String("acc-1"))
        return QStringLiteral("moi@example.test");
    return std::nullopt;
}

} // namespace

class RecentOwnSendsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matches_data()
    {
        QTest::addColumn<QString>("sentFrom"); // account id of the recorded send
        QTest::addColumn<QString>("sentSubject");
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<MailRealtimeEvent>("event");
        QTest::addColumn<bool>("own");
        const QString subject = QStringLiteral("Compte rendu");
        const QString me = QStringLiteral("moi@example.test");
        // Qt Test stores a streamed string literal as a QString, which fits the `sentFrom` column.
        QTest::newRow("the copy of the send") << "acc-1" << subject << 1 << deposit(me, subject) << true;
        QTest::newRow("address in another case")
            << "acc-1" << subject << 1 << deposit(QStringLiteral("Moi@Example.TEST"), subject) << true;
        // The send is recorded with a null subject and the event has no subject key; the two must
        // count as equal.
        QTest::newRow("no subject either way") << "acc-1" << QString() << 1 << deposit(me, QString()) << true;
        QTest::newRow("another subject")
            << "acc-1" << subject << 1 << deposit(me, QStringLiteral("Autre")) << false;
        QTest::newRow("someone else, same subject")
            << "acc-1" << subject << 1 << deposit(QStringLiteral("anne@example.org"), subject) << false;
        QTest::newRow("no sender in the event")
            << "acc-1" << subject << 1 << deposit(QString(), subject) << false;
        // Address and subject would fit, but acc-9 resolves to no address, so there is nothing to
        // compare the sender with.
        QTest::newRow("sending account not loaded")
            << "acc-9" << subject << 1 << deposit(me, subject) << false;
        // 121 seconds must fall outside the window and 1 second inside; the exact limit between
        // them is not pinned here.
        QTest::newRow("after the window") << "acc-1" << subject << 121 << deposit(me, subject) << false;
        QTest::newRow("not a deposit")
            << "acc-1" << subject << 1 << deposit(me, subject, QStringLiteral("v1.mail.account_connected"))
            << false;
    }

    void matches()
    {
        QFETCH(QString, sentFrom);
        QFETCH(QString, sentSubject);
        QFETCH(int, secondsLater);
        QFETCH(MailRealtimeEvent, event);
        QFETCH(bool, own);
        // The clock is shared with `sends`, so advancing it after `record()` ages the send without
        // real waiting.
        auto clock = std::make_shared<kit::FakeClock>();
        RecentOwnSends sends(clock);
        sends.record(sentFrom, sentSubject);
        clock->advance(std::chrono::seconds(secondsLater));
        QCOMPARE(sends.matches(event, &addressOf), own);
        // Several events may come back for one send (one per own account it reached).
        QCOMPARE(sends.matches(event, &addressOf), own);
    }
};

RZ_TEST_CLASS(RecentOwnSendsTest)
#include "recent_own_sends_test.moc"
