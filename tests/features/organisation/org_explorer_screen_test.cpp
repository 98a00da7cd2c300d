// The organisation explorer's own views against the local server: the error text by kind with
// Retry loading again, and the suggestions merged one card per address.
#include "features/account/data/account_repository.h"
#include "features/messages/data/message_repository.h"
#include "features/organisation/presentation/org_explorer_screen.h"
#include "features/settings/presentation/panel_window.h"
#include "support/api_client_for.h"
#include "support/test_group.h"

#include <QtTest>

class OrgExplorerScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::unique_ptr<PanelWindow> window_;
    std::shared_ptr<OrgExplorerCubit> cubit_;

    OrgExplorerScreen *openScreen()
    {
        auto api = apiClientFor(*suite_);
        cubit_ = std::make_shared<OrgExplorerCubit>(std::make_shared<AccountRepository>(api),
                                                    std::make_shared<MessageRepository>(api));
        return window_->host(new OrgExplorerScreen(cubit_, {}));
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
        suite_.reset();
    }

    void errorTextByKind_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("text");
        QTest::newRow("server error") << 500 << false << "Could not load the org chart.";
        QTest::newRow("no answer") << 0 << true << "Connection failed. Check your network.";
    }
    void errorTextByKind()
    {
        QFETCH(int, status);
        QFETCH(bool, drop);
        QFETCH(QString, text);
        localsuite::FaultRule fault;
        fault.method = QStringLiteral("GET");
        fault.path = QStringLiteral("/api/v1/accounts/acc-1/recipients/suggest");
        fault.status = status;
        fault.drop = drop;
        fault.count = -1;
        suite_->addFault(fault);
        openScreen();
        QTRY_VERIFY(std::holds_alternative<OrgExplorerError>(cubit_->state()));
        QTRY_COMPARE(window_->find<QLabel>(QStringLiteral("orgErrorText"))->text(), text);
        // The mailbox found before the failure stays known.
        QVERIFY(cubit_->accountId());
        suite_->server().clearFaults();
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
        QCOMPARE(people.at(0).label(), QStringLiteral("Ana A"));
        QCOMPARE(people.at(1).label(), QStringLiteral("Bob B"));
        QTRY_VERIFY(window_->shows(QStringLiteral("orgPerson_ana@x.test")));
        QVERIFY(window_->shows(QStringLiteral("orgPerson_bob@x.test")));
        QVERIFY(window_->textsOf(QStringLiteral("orgChartUnavailableBanner"))
                    .join(u' ')
                    .contains(*cubit_->accountEmail()));
    }
};

RZ_TEST_CLASS(OrgExplorerScreenTest)
#include "org_explorer_screen_test.moc"
