// The compose tab bar: a tab's cross goes through the window's closing flow when the window
// installed one (its tab shown first), else ends the session; titles follow the subject.
#include "app/shell/compose_tabs_bar.h"
#include "features/messages/application/compose_session_controller.h"
#include "l10n/l10n.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// As the shell does: the bar is rebuilt on every notice of the controller.
struct TabsFixture {
    // The host owns the L10n, the layout and the bar through Qt parenting, so bar is a plain
    // pointer that nobody here deletes.
    QWidget host;
    std::shared_ptr<ComposeSessionController> controller = std::make_shared<ComposeSessionController>();
    ComposeTabsBar *bar = nullptr;

    TabsFixture()
    {
        auto *l10n = new L10n(&host);
        // English is fixed because titleFollowsTheSubject compares against the literal "(no
        // subject)".
        l10n->setDisplayLanguage(QStringLiteral("en"));
        new QVBoxLayout(&host);
        bar = new ComposeTabsBar(controller, {}, &host);
        host.layout()->addWidget(bar);
        // With bar as the context object, Qt drops the connection when the bar dies, so the lambda
        // cannot call rebuild on a dead one.
        QObject::connect(controller.get(), &kit::ChangeNotifier::notified, bar, [this] { bar->rebuild(); });
        host.resize(900, 60);
        host.show();
    }

    // The session opened last is the active one, so after two calls the first session is open but
    // not shown. Both tests with two sessions start from that state.
    std::shared_ptr<ComposeSession> open()
    {
        return controller->open(QStringLiteral("acc-1"), std::nullopt, std::nullopt, nullptr, nullptr);
    }

    // Looks the button up afresh on each call and gives null when the bar has no such child. The
    // closing test reads that null as "the tab is gone".
    QToolButton *button(const QString &name) const { return bar->findChild<QToolButton *>(name); }

    void clickClose(int id)
    {
        QToolButton *close = button(QStringLiteral("composeTabClose_%1").arg(id));
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
    }
};

} // namespace

class ComposeTabsBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closeGoesThroughTheWindowsFlow_data();
    void closeGoesThroughTheWindowsFlow();
    void tabTogglesItsSession();
    void titleFollowsTheSubject();
};

void ComposeTabsBarTest::closeGoesThroughTheWindowsFlow_data()
{
    QTest::addColumn<bool>("hook");
    QTest::addColumn<bool>("hookCloses"); // the flow ends the session (the user chose to close)
    QTest::addColumn<int>("sessionsAfter");
    // Two sessions are open at the start: one is left when the tab closes (2 - 1 = 1), and both
    // stay when the flow keeps it.
    QTest::newRow("no hook: the tab goes at once") << false << false << 1;
    QTest::newRow("hook keeps the tab (the user went back to the draft)") << true << false << 2;
    QTest::newRow("hook closes the tab") << true << true << 1;
}

void ComposeTabsBarTest::closeGoesThroughTheWindowsFlow()
{
    QFETCH(bool, hook);
    QFETCH(bool, hookCloses);
    QFETCH(int, sessionsAfter);
    TabsFixture f;
    const auto first = f.open();
    const auto second = f.open(); // the shown one
    // Stays empty if the hook never runs or finds no active session, so comparing it with the
    // first id below rules out both cases.
    std::optional<int> activeWhenRun;
    int runs = 0;
    if (hook) {
        ComposeSessionHooks hooks;
        // The locals are captured by reference, so the hook may run only while this test body
        // does; the id is copied because it is computed in the capture itself.
        hooks.close = [&, id = first->id()] {
            ++runs;
            activeWhenRun = f.controller->active() ? std::optional<int>(f.controller->active()->id())
                                                   : std::nullopt;
            if (hookCloses)
                f.controller->close(id);
        };
        first->setHooks(hooks);
    }
    // The clicked tab belongs to the session that is not shown. The hook can see it as active only
    // if the bar switched to it before running the flow.
    f.clickClose(first->id());
    // The click acts on the next turn of the event loop.
    QTRY_VERIFY(hook ? runs == 1 : f.controller->sessions().size() == 1);
    QCOMPARE(f.controller->sessions().size(), sessionsAfter);
    if (hook)
        QCOMPARE(activeWhenRun, std::optional<int>(first->id()));
    QCOMPARE(bool(f.button(QStringLiteral("composeTab_%1").arg(first->id()))), sessionsAfter == 2);
    QVERIFY(f.button(QStringLiteral("composeTab_%1").arg(second->id())));
}

void ComposeTabsBarTest::tabTogglesItsSession()
{
    TabsFixture f;
    const auto first = f.open();
    const auto second = f.open();
    // The button is looked up again before the second click, since a notice of the controller
    // rebuilds the bar in between. The first click shows the session, the second hides it, and
    // neither closes one.
    QTest::mouseClick(f.button(QStringLiteral("composeTab_%1").arg(first->id())), Qt::LeftButton);
    QTRY_COMPARE(f.controller->active(), first);
    QTest::mouseClick(f.button(QStringLiteral("composeTab_%1").arg(first->id())), Qt::LeftButton);
    QTRY_COMPARE(f.controller->active(), nullptr);
    QCOMPARE(f.controller->sessions().size(), 2);
    Q_UNUSED(second);
}

void ComposeTabsBarTest::titleFollowsTheSubject()
{
    TabsFixture f;
    const auto session = f.open();
    // The same button is kept through the subject changes below, and its text is compared without
    // waiting: the title must change in place and at once.
    QToolButton *tab = f.button(QStringLiteral("composeTab_%1").arg(session->id()));
    QCOMPARE(tab->text(), QStringLiteral("(no subject)"));
    session->subject().setValue(QStringLiteral("Budget"));
    QCOMPARE(tab->text(), QStringLiteral("Budget"));
    // A subject of blanks alone counts as empty.
    session->subject().setValue(QStringLiteral("   "));
    QCOMPARE(tab->text(), QStringLiteral("(no subject)"));
    // Twenty characters repeated ten times make 200, far too wide for a tab. The title must end in
    // an ellipsis (0x2026) and fit the limit with it, while the tooltip keeps the whole subject.
    const QString longSubject = QStringLiteral("A very long subject ").repeated(10);
    session->subject().setValue(longSubject);
    QVERIFY(tab->text().endsWith(QChar(0x2026)));
    QVERIFY(tab->fontMetrics().horizontalAdvance(tab->text()) <= ComposeTabsBar::kTitleMaxWidth);
    QCOMPARE(tab->toolTip(), longSubject);
}

RZ_TEST_CLASS(ComposeTabsBarTest)
#include "compose_tabs_bar_test.moc"
