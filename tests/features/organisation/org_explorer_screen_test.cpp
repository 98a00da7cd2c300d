// The organisation explorer's own views against the local server: the error text by kind with
// Retry loading again (a dropped connection, a server error, the client giving up waiting), the
// suggestions merged one card per address, and a user without any mailbox.
#include "core/widgets/wrap_anywhere_label.h"
#include "features/account/data/account_repository.h"
#include "features/messages/data/message_repository.h"
#include "features/organisation/presentation/org_explorer_screen.h"
#include "features/organisation/presentation/org_people_row.h"
#include "features/settings/presentation/panel_window.h"
#include "kit/http/http_client.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QPointer>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <memory>

class OrgExplorerScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<MailApiClient> api_;
    std::shared_ptr<MailApiClient> suggestApi_; // the correspondents' requests
    std::unique_ptr<PanelWindow> window_;
    std::shared_ptr<OrgExplorerCubit> cubit_;
    QPointer<OrgExplorerScreen> screen_;
    QStringList written_;

    // The card of `address` is listed in the row of cards on screen.
    bool showsCard(const QString &address) const
    {
        OrgPeopleRow *row = screen_ ? screen_->peopleRow() : nullptr;
        return row && row->isVisible() && !row->cardRect(address).isEmpty();
    }

    // Suggestions answered by the server in place of its own: `count` people.
    void answerSuggestions(int count)
    {
        QByteArray body("{\"data\":[");
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                body += ',';
            body += QStringLiteral("{\"address\":\"p%1@x.test\",\"displayName\":\"Person %1\"}")
                        .arg(i, 5, 10, QLatin1Char('0'))
                        .toUtf8();
        }
        body += "]}";
        localsuite::FaultRule fault;
        fault.method = QStringLiteral("GET");
        fault.path = QStringLiteral("/api/v1/accounts/acc-1/recipients/suggest");
        fault.status = 200;
        fault.body = body;
        suite_->addFault(fault);
    }

    QString bannerText() const
    {
        auto *text = window_->find<WrapAnywhereLabel>(QStringLiteral("orgBannerText"));
        return text ? text->text() : QString();
    }

    OrgExplorerScreen *openScreen(std::chrono::milliseconds receiveTimeout = {})
    {
        api_ = apiClientFor(*suite_);
        suggestApi_ = api_;
        if (receiveTimeout.count() > 0) {
            // Only the correspondents' request waits that little: the accounts looked up before
            // it get their answer however slow the machine.
            suggestApi_ = apiClientFor(*suite_);
            suggestApi_->http()->setReceiveTimeout(receiveTimeout);
        }
        cubit_ = std::make_shared<OrgExplorerCubit>(std::make_shared<AccountRepository>(api_),
                                                    std::make_shared<MessageRepository>(suggestApi_));
        OrgExplorerScreen::Hooks hooks;
        hooks.composeTo = [this](QString, QString address) { written_ << address; };
        screen_ = window_->host(new OrgExplorerScreen(cubit_, hooks));
        return screen_;
    }

private Q_SLOTS:
    void initTestCase() { PanelWindow::applyTheme(); }
    void init()
    {
        suite_ = std::make_unique<LocalSuiteFixture>();
        window_ = std::make_unique<PanelWindow>();
    }
    void cleanup()
    {
        window_.reset();
        cubit_.reset();
        suggestApi_.reset();
        api_.reset();
        written_.clear();
        suite_.reset();
    }

    void errorTextByKind_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("drop");
        // When held, the correspondents' request waits 2 s for an answer.
        QTest::addColumn<bool>("held"); // the answer is kept back until the client gave up
        QTest::addColumn<QString>("text");
        QTest::newRow("server error") << 500 << false << false << "Could not load the org chart.";
        QTest::newRow("no answer") << 0 << true << false << "Connection failed. Check your network.";
        // A time-out is not a network failure: the general text.
        QTest::newRow("client time-out") << 0 << false << true << "Could not load the org chart.";
    }
    void errorTextByKind()
    {
        QFETCH(int, status);
        QFETCH(bool, drop);
        QFETCH(bool, held);
        QFETCH(QString, text);
        localsuite::FaultRule fault;
        fault.method = QStringLiteral("GET");
        fault.path = QStringLiteral("/api/v1/accounts/acc-1/recipients/suggest");
        fault.status = status;
        fault.drop = drop;
        fault.count = -1;
        const auto hold = std::make_shared<std::atomic<bool>>(held);
        const auto release = qScopeGuard([hold] { hold->store(false); });
        fault.holdWhile = [hold] { return hold->load(); };
        suite_->addFault(fault);
        openScreen(held ? std::chrono::milliseconds(2000) : std::chrono::milliseconds(0));
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<OrgExplorerError>(cubit_->state()),
                                 hang_guard::kLimitMs);
        hold->store(false);
        if (held)
            QCOMPARE(std::get<OrgExplorerError>(cubit_->state()).error.kind(), AppErrorKind::timeout);
        QTRY_COMPARE(window_->find<QLabel>(QStringLiteral("orgErrorText"))->text(), text);
        // The mailbox found before the failure stays known.
        QVERIFY(cubit_->accountId());
        suite_->server().clearFaults();
        // The retry's requests get their answers, however slow the machine.
        api_->http()->setReceiveTimeout(hang_guard::kLimit);
        suggestApi_->http()->setReceiveTimeout(hang_guard::kLimit);
        QVERIFY(window_->click(QStringLiteral("orgRetryButton")));
        QTRY_VERIFY(std::holds_alternative<OrgExplorerLoaded>(cubit_->state()));
    }

    void suggestionsMergedIntoCards()
    {
        localsuite::FaultRule fault;
        fault.method = QStringLiteral("GET");
        fault.path = QStringLiteral("/api/v1/accounts/acc-1/recipients/suggest");
        fault.status = 200;
        fault.body = QByteArray("{\"data\":[{\"address\":\"Ana@X.test\",\"displayName\":null},"
                                "{\"address\":\"\\\"Bob B\\\" <bob@x.test>\",\"displayName\":\" \"},"
                                "{\"address\":\"ana@x.test\",\"displayName\":\"Ana A\"},"
                                "{\"address\":\"  \",\"displayName\":\"Nobody\"}]}");
        suite_->addFault(fault);
        openScreen();
        QTRY_VERIFY(std::holds_alternative<OrgExplorerLoaded>(cubit_->state()));
        const QList<Correspondent> people = std::get<OrgExplorerLoaded>(cubit_->state()).people;
        QCOMPARE(people.size(), 2);
        QCOMPARE(people.at(0).label().rawForWire(), QStringLiteral("Ana A"));
        QCOMPARE(people.at(1).label().rawForWire(), QStringLiteral("Bob B"));
        QTRY_VERIFY(showsCard(QStringLiteral("ana@x.test")));
        QVERIFY(showsCard(QStringLiteral("bob@x.test")));
        QTRY_VERIFY(bannerText().contains(cubit_->accountEmail()->oneLine()));
    }

    // The server's own seed writes the same two people several ways (other capitals, a quoted
    // name before the address in brackets, the address alone in brackets): one card each.
    void seededAddressFormsMergedIntoOneCardEach()
    {
        suite_->server().reset(QStringLiteral("suggestions"));
        openScreen();
        QTRY_VERIFY(std::holds_alternative<OrgExplorerLoaded>(cubit_->state()));
        const QList<Correspondent> people = std::get<OrgExplorerLoaded>(cubit_->state()).people;
        QStringList addresses;
        for (const Correspondent &person : people) {
            const QString &address = person.addressToWrite();
            QVERIFY2(!address.contains(u'<') && !address.contains(u'"') && address == address.toLower(),
                     qPrintable(address));
            addresses << address;
        }
        QCOMPARE(addresses.count(QStringLiteral("ines.martel@atelier-nord.example")), 1);
        QCOMPARE(addresses.count(QStringLiteral("bob.girard@x.example")), 1);
        QCOMPARE(addresses.removeDuplicates(), 0);
        const auto labelOf = [&people](const QString &address) {
            for (const Correspondent &person : people)
                if (person.addressToWrite() == address)
                    return person.label().rawForWire();
            return QString();
        };
        QCOMPARE(labelOf(QStringLiteral("ines.martel@atelier-nord.example")), QStringLiteral("Inès Martel"));
        QCOMPARE(labelOf(QStringLiteral("bob.girard@x.example")), QStringLiteral("Bob Girard"));
        QTRY_VERIFY(showsCard(QStringLiteral("ines.martel@atelier-nord.example")));
        QVERIFY(showsCard(QStringLiteral("bob.girard@x.example")));
        QCOMPARE(screen_->peopleRow()->peopleModel()->rowCount(), people.size());
    }

    // The banner names the default mailbox's address on one line, bidi-free, and cuts a value
    // far longer than any address; the sentence around it stays whole, and the banner stays
    // inside a narrow window.
    void bannerShowsTheAddressWithinTheWindow_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("an address") << QStringLiteral("demo@example.test")
                                    << QStringLiteral("demo@example.test");
        QTest::newRow("bidi controls and a line break")
            << QStringLiteral("Inv\u202Efdp.exe\u202C \u2067ab\u2069\r\nL2@example.test")
            << QStringLiteral("Invfdp.exe ab L2@example.test");
        QTest::newRow("a million characters")
            << QString(1000000, QLatin1Char('w')) << QString(320, QLatin1Char('w')) + QChar(0x2026);
    }
    void bannerShowsTheAddressWithinTheWindow()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        suite_->server().db().exec(QStringLiteral("UPDATE accounts SET email_address = ? WHERE id = 'acc-1'"),
                                   {address});
        window_->window()->resize(480, 600);
        openScreen();
        QTRY_VERIFY(std::holds_alternative<OrgExplorerLoaded>(cubit_->state()));
        QTRY_VERIFY(bannerText().endsWith(u"human resources department."));
        QVERIFY2(bannerText().contains(QStringLiteral("org chart for ") + shown + QStringLiteral(". ")),
                 qPrintable(bannerText().left(400)));
        QWidget *banner = window_->find(QStringLiteral("orgChartUnavailableBanner"));
        QTRY_VERIFY(banner && banner->isVisible());
        QVERIFY(banner->mapTo(window_->window(), QPoint(banner->width(), 0)).x()
                <= window_->window()->width());
        QCOMPARE(window_->window()->width(), 480);
    }

    // Without any mailbox: no suggestions asked, no cards, and the banner names "this account".
    void noMailboxShowsNoOne()
    {
        localsuite::FaultRule fault;
        fault.method = QStringLiteral("GET");
        fault.path = QStringLiteral("/api/v1/accounts");
        fault.status = 200;
        fault.body = R"({"data":[]})";
        fault.count = -1;
        suite_->addFault(fault);
        openScreen();
        QTRY_VERIFY(std::holds_alternative<OrgExplorerLoaded>(cubit_->state()));
        QVERIFY(std::get<OrgExplorerLoaded>(cubit_->state()).people.isEmpty());
        QVERIFY(!cubit_->accountId());
        QVERIFY(!cubit_->accountEmail());
        QTRY_VERIFY(window_->shows(QStringLiteral("orgNoPeople")));
        QVERIFY(bannerText().contains(u"for this account."));
        QVERIFY(!screen_->peopleRow());
        for (const auto &r : suite_->requests())
            QVERIFY2(!r.path.endsWith(QLatin1String("/recipients/suggest")), qPrintable(r.path));
    }

    // Ten thousand people: one view paints the cards in sight, no widget per person, and the
    // last card is reached by the arrow keys and written to with Enter.
    void tenThousandPeopleInOneView()
    {
        answerSuggestions(10000);
        openScreen();
        QTRY_VERIFY(std::holds_alternative<OrgExplorerLoaded>(cubit_->state()));
        QTRY_VERIFY(showsCard(QStringLiteral("p00000@x.test")));
        OrgPeopleRow *row = screen_->peopleRow();
        QCOMPARE(row->peopleModel()->rowCount(), 10000);
        QVERIFY(screen_->findChildren<QWidget *>().size() < 100);
        QVERIFY(!row->isInSight(QStringLiteral("p09999@x.test")));
        row->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row, Qt::Key_End);
        QTRY_VERIFY(row->isInSight(QStringLiteral("p09999@x.test")));
        QTest::keyClick(row, Qt::Key_Return);
        QCOMPARE(written_, QStringList{QStringLiteral("p09999@x.test")});
    }

    // A card is a control: a click writes to its person, the keyboard reaches the others, and
    // the edge arrow brings hidden cards into sight.
    void cardsByMouseAndKeyboard()
    {
        answerSuggestions(30);
        window_->resize(900, 700);
        openScreen();
        QTRY_VERIFY(showsCard(QStringLiteral("p00001@x.test")));
        OrgPeopleRow *row = screen_->peopleRow();
        QTest::mouseClick(row->viewport(), Qt::LeftButton, {},
                          row->cardRect(QStringLiteral("p00001@x.test")).center());
        QCOMPARE(written_, QStringList{QStringLiteral("p00001@x.test")});
        row->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row, Qt::Key_Home);
        QTest::keyClick(row, Qt::Key_Right);
        QTest::keyClick(row, Qt::Key_Right);
        QTest::keyClick(row, Qt::Key_Space);
        QCOMPARE(written_.last(), QStringLiteral("p00002@x.test"));
        const QString far = QStringLiteral("p00029@x.test");
        QVERIFY(!row->isInSight(far));
        auto *right = row->findChild<QAbstractButton *>(QStringLiteral("orgPeopleRowScrollRight"));
        QVERIFY(right && right->isVisible());
        for (int i = 0; i < 40 && !row->isInSight(far); ++i)
            QTest::mouseClick(right, Qt::LeftButton);
        QVERIFY(row->isInSight(far));
        QVERIFY(!right->isVisible());
    }
};

RZ_TEST_CLASS(OrgExplorerScreenTest)
#include "org_explorer_screen_test.moc"
