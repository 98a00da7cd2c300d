// The trusted-sender entry read from the server, and the address forms the reading pane
// trusts (the bare address, the whole domain).
#include "features/settings/domain/trusted_sender.h"
#include "kit/json/json_type_error.h"
#include "support/test_group.h"

#include <QJsonDocument>
#include <QtTest>

// Checks, by tables of rows, how a written address is reduced to its bare form and its domain, and
// how a TrustedSender is read from a JSON object. A slot ending in _data fills the table and Qt
// runs the slot of the same name once per row, so column names and types must agree between the
// two. No state passes from one row to the next.
class TrustedSenderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addressForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bare");
        QTest::addColumn<QString>("domain"); // empty: none
        // Spaces go both outside and inside the brackets, and the whole address is lower-cased,
        // not just its host.
        QTest::newRow("display name and brackets")
            << QStringLiteral("  Anna Berg < Anna.Berg@Example.ORG >  ")
            << QStringLiteral("anna.berg@example.org") << QStringLiteral("example.org");
        // The last > stands at index 2 and the last < at index 6, so they enclose nothing: the
        // whole text is trimmed and lower-cased, brackets kept. The domain is still what follows
        // the @.
        QTest::newRow("last > before last <")
            << QStringLiteral(" A> b <C@d.e ") << QStringLiteral("a> b <c@d.e") << QStringLiteral("d.e");
        QTest::newRow("empty brackets") << QStringLiteral("<>") << QString() << QString();
        // A host without a dot gives no domain.
        QTest::newRow("bare host") << QStringLiteral("root@localhost") << QStringLiteral("root@localhost")
                                   << QString();
        QTest::newRow("ends with @") << QStringLiteral("someone@") << QStringLiteral("someone@") << QString();
        QTest::newRow("no @") << QStringLiteral("Example.org") << QStringLiteral("example.org") << QString();
        QTest::newRow("two @, the last counts")
            << QStringLiteral("a@b@Mail.Example.com") << QStringLiteral("a@b@mail.example.com")
            << QStringLiteral("mail.example.com");
        // QString::trimmed alone would leave the byte-order mark, which Qt does not class as a
        // space.
        QTest::newRow("byte-order mark and no-break space trimmed")
            << QStringLiteral("\uFEFF\u00A0x@y.z\u3000") << QStringLiteral("x@y.z") << QStringLiteral("y.z");
    }
    void addressForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, bare);
        QFETCH(QString, domain);
        QCOMPARE(bareAddress(text), bare);
        // An empty cell stands for std::nullopt, so an empty domain returned for "someone@" would
        // fail here.
        QCOMPARE(domainOf(text), domain.isEmpty() ? std::nullopt : std::optional<QString>(domain));
    }

    void reader_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("domain");
        QTest::newRow("full") << QByteArray(R"({"id":"1","kind":"DOMAIN","value":"a.b"})") << true
                              << QStringLiteral("DOMAIN") << QStringLiteral("a.b") << true;
        QTest::newRow("kind in lower case")
            << QByteArray(R"({"id":"1","kind":"domain","value":"a.b"})") << true << QStringLiteral("domain")
            << QStringLiteral("a.b") << true;
        QTest::newRow("no kind is an address")
            << QByteArray(R"({"id":"1","value":"x@a.b"})") << true << QStringLiteral("ADDRESS")
            << QStringLiteral("x@a.b") << false;
        // The kind is kept as sent; only a missing or null one is filled in as ADDRESS.
        QTest::newRow("unknown kind is an address")
            << QByteArray(R"({"id":"1","kind":"HOST","value":"h"})") << true << QStringLiteral("HOST")
            << QStringLiteral("h") << false;
        QTest::newRow("null value is empty") << QByteArray(R"({"id":"1","kind":null,"value":null})") << true
                                             << QStringLiteral("ADDRESS") << QString() << false;
        QTest::newRow("no id") << QByteArray(R"({"kind":"DOMAIN"})") << false << QString() << QString()
                               << false;
        QTest::newRow("numeric id") << QByteArray(R"({"id":7})") << false << QString() << QString() << false;
        QTest::newRow("value not text")
            << QByteArray(R"({"id":"1","value":3})") << false << QString() << QString() << false;
    }
    void reader()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        // Text that does not parse gives an empty object here, which has no id, so the JSON of a
        // row must be well formed to test what its name says.
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, TrustedSender::fromJson(object));
            return;
        }
        const TrustedSender sender = TrustedSender::fromJson(object);
        QCOMPARE(sender.id, QStringLiteral("1"));
        QTEST(sender.kind, "kind");
        QTEST(sender.value.rawForWire(), "value");
        QTEST(sender.isDomain(), "domain");
    }
};

RZ_TEST_CLASS(TrustedSenderTest)
#include "trusted_sender_test.moc"
