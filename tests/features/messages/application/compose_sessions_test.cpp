// Compose tabs: one per reopened draft, which tab is shown, what closing does to a tab's
// notifiers and hooks, and where a new message is written (tab or dialog).
#include "features/messages/application/compose_session_controller.h"
#include "features/messages/application/compose_surface.h"
#include "support/test_group.h"

#include "kit/service_registry.h"
#include "support/task_outcome.h"

#include <QSignalSpy>
#include <QtTest>

// Exercises the compose controller directly, then the function that sends one compose request to a
// tab or to a dialog. Most tests open sessions, act on them by id and count signals with a spy, so
// the expected totals depend on where the spy is attached. The surface test instead reaches its
// controller through the process-wide service registry, which is shared state between rows. The
// metatype declared here serves the optional seconds column of the undo delay table.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Yields the optional itself, so the result can be passed as a draft id and compared with
// `draftId()` without a conversion.
std::optional<QString> draft(const char *id)
{
    return QString::fromLatin1(id);
}

} // namespace

// QtTest pairs a slot ending in `_data` with the slot of the same name and runs the latter once
// per row. As the class has Q_OBJECT in a .cpp file, the .moc include at the end is required.
class ComposeSessionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function and every data row. Without it, the controller registered by
    // one surface row would still be found by the "no controller" rows.
    void cleanup() { kit::ServiceRegistry::instance().reset(); }
    void sameDraftReusesItsTab();
    void newMessagesOpenNewTabs();
    void activateToggleMinimize();
    void closeEndsSession();
    void hooksNotifyRibbon();
    void surfaceChoosesTabOrDialog_data();
    void surfaceChoosesTabOrDialog();
    void undoDelayFromSetting_data();
    void undoDelayFromSetting();
};

void ComposeSessionsTest::sameDraftReusesItsTab()
{
    ComposeSessionController c;
    QSignalSpy notified(&c, &kit::ChangeNotifier::notified);
    const auto first = c.open(QStringLiteral("acc-1"), draft("d1"), std::nullopt, nullptr, nullptr);
    // A second tab takes over as the active one, so reopening d1 later has to find its tab among
    // several.
    c.open(QStringLiteral("acc-1"), std::nullopt, std::nullopt, nullptr, nullptr);
    c.minimize();
    QCOMPARE(c.active(), nullptr);

    ComposePrefill other;
    other.subject = QStringLiteral("ignored");
    // Account and prefill differ on purpose: the draft id alone decides the match, and the
    // existing tab keeps acc-1 and its missing prefill.
    const auto again = c.open(QStringLiteral("acc-2"), draft("d1"), other, nullptr, nullptr);
    QCOMPARE(again, first);
    QCOMPARE(c.active(), first);
    QCOMPARE(again->accountId(), QStringLiteral("acc-1"));
    QCOMPARE(again->prefill(), std::nullopt);
    QCOMPARE(c.sessions().size(), 2);
    // Two opens, one minimize and the reopening: 1 + 1 + 1 + 1 = 4. Reusing a tab notifies as
    // well.
    QCOMPARE(notified.size(), 4);
}

void ComposeSessionsTest::newMessagesOpenNewTabs()
{
    ComposeSessionController c;
    const auto a = c.open(QStringLiteral("acc-1"), std::nullopt, std::nullopt, nullptr, nullptr);
    const auto b = c.open(QStringLiteral("acc-1"), std::nullopt, std::nullopt, nullptr, nullptr);
    // Ids count up from 0 within one controller, and the panel key is built from the id.
    QCOMPARE(a->id(), 0);
    QCOMPARE(b->id(), 1);
    QCOMPARE(c.active(), b);
    QCOMPARE(b->panelKey(), QStringLiteral("composePanel_1"));
    QCOMPARE(b->subject().value(), QString());
    QCOMPARE(b->ccBccVisible().value(), false);
    QVERIFY(!b->hooks().saveDraft);
    // Ids are never given twice, even after a close.
    c.close(1);
    // One session is left after the close, so an id taken from the list size would be 1 again; the
    // expected 2 shows a running counter.
    QCOMPARE(c.open(QStringLiteral("acc-1"), std::nullopt, std::nullopt, nullptr, nullptr)->id(), 2);
}

void ComposeSessionsTest::activateToggleMinimize()
{
    ComposeSessionController c;
    const auto a = c.open(QStringLiteral("acc-1"), std::nullopt, std::nullopt, nullptr, nullptr);
    const auto b = c.open(QStringLiteral("acc-1"), std::nullopt, std::nullopt, nullptr, nullptr);
    // Attached after both opens, so the totals below count only what follows.
    QSignalSpy notified(&c, &kit::ChangeNotifier::notified);
    // An id that no tab has changes nothing and notifies nobody.
    c.activate(42);
    QCOMPARE(notified.size(), 0);
    QCOMPARE(c.active(), b);
    // b was opened last and is active, so toggling it minimizes; toggling a, which is not active,
    // shows it.
    c.toggle(b->id());
    QCOMPARE(c.active(), nullptr);
    c.toggle(a->id());
    QCOMPARE(c.active(), a);
    c.minimize();
    c.minimize(); // nothing active: still notifies
    // Two toggles and two minimizes make 4.
    QCOMPARE(notified.size(), 4);
    // The first pair of parentheses fetches the callable, the second runs it.
    c.minimizeAction()();
    QCOMPARE(notified.size(), 5);
}

void ComposeSessionsTest::closeEndsSession()
{
    ComposeSessionController c;
    const auto a = c.open(QStringLiteral("acc-1"), std::nullopt, std::nullopt, nullptr, nullptr);
    // Opened last so that b is the active tab when it is closed; otherwise the null check on
    // `active()` would not hold.
    const auto b = c.open(QStringLiteral("acc-1"), draft("d2"), std::nullopt, nullptr, nullptr);
    int saves = 0;
    // Counts saves up to the end of the test: closing a tab must not run its save hook.
    b->setHooks({.saveDraft = [&] { ++saves; }});
    // Attached before the close, so the zero expected below covers the close itself as well as the
    // late write. The local `b` keeps the session alive after the controller drops it.
    QSignalSpy subject(&b->subject(), &kit::ChangeNotifier::notified);
    QSignalSpy notified(&c, &kit::ChangeNotifier::notified);

    c.close(99);
    QCOMPARE(notified.size(), 0);

    c.close(b->id());
    QCOMPARE(notified.size(), 1);
    QVERIFY(b->isClosed());
    QCOMPARE(c.sessions(), QList<std::shared_ptr<ComposeSession>>{a});
    // The active tab is gone: the mail view shows, although a tab remains.
    QCOMPARE(c.active(), nullptr);
    QVERIFY(c.hasSessions());
    QVERIFY(!b->hooks().saveDraft);
    // A window that goes away late cannot touch what the closed tab left.
    b->subject().setValue(QStringLiteral("late"));
    QCOMPARE(subject.size(), 0);
    b->setHooks({.saveDraft = [&] { ++saves; }});
    QVERIFY(!b->hooks().saveDraft);
    // Reopening that draft now opens a new tab.
    QVERIFY(c.open(QStringLiteral("acc-1"), draft("d2"), std::nullopt, nullptr, nullptr) != b);
    QCOMPARE(saves, 0);
}

void ComposeSessionsTest::hooksNotifyRibbon()
{
    ComposeSessionController c;
    const auto s = c.open(QStringLiteral("acc-1"), std::nullopt, std::nullopt, nullptr, nullptr);
    // Hooks have a notifier of their own, apart from the controller's; setting and clearing them
    // each notify once.
    QSignalSpy hooks(&s->hooksChanged(), &kit::ChangeNotifier::notified);
    QString importance;
    s->setHooks({.setImportance = [&](const QString &level) { importance = level; }});
    QCOMPARE(hooks.size(), 1);
    QVERIFY(s->hooks().setImportance);
    // Hooks not named in the initializer stay empty, so callers have to test one before calling
    // it.
    QVERIFY(!s->hooks().attach);
    s->hooks().setImportance(QStringLiteral("HIGH"));
    QCOMPARE(importance, QStringLiteral("HIGH"));
    s->clearHooks();
    QCOMPARE(hooks.size(), 2);
    QVERIFY(!s->hooks().setImportance);
}

void ComposeSessionsTest::surfaceChoosesTabOrDialog_data()
{
    QTest::addColumn<bool>("registered");
    QTest::addColumn<bool>("outsideShell");
    QTest::addColumn<bool>("dialogSends");
    QTest::addColumn<bool>("tabOpened");
    QTest::addColumn<QStringList>("notices");
    const QStringList none;
    const QStringList sent{QStringLiteral("Message sent.")};
    // A tab needs both a registered controller and a request from inside the shell. The second row
    // shows that `outsideShell` wins even with a controller registered, and the last that a notice
    // appears only when the dialog reports a send.
    QTest::newRow("controller: a tab") << true << false << true << true << none;
    QTest::newRow("outside the shell: dialog, sent") << true << true << true << false << sent;
    QTest::newRow("no controller: dialog, sent") << false << false << true << false << sent;
    QTest::newRow("no controller: dialog, closed unsent") << false << false << false << false << none;
}

void ComposeSessionsTest::surfaceChoosesTabOrDialog()
{
    QFETCH(bool, registered);
    QFETCH(bool, outsideShell);
    QFETCH(bool, dialogSends);
    QFETCH(bool, tabOpened);
    QFETCH(QStringList, notices);
    // Created in every row, registered or not, so the rows without registration can also check
    // that no session was opened.
    const auto controller = std::make_shared<ComposeSessionController>();
    if (registered)
        kit::ServiceRegistry::instance().registerSingleton(controller);
    ComposePrefill prefill;
    prefill.to = QStringLiteral("bob@example.test");
    QStringList shown;
    std::optional<ComposeRequest> dialogRequest;
    ComposeDialogHost host;
    host.sentText = QStringLiteral("Message sent.");
    host.showNotice = [&](const QString &text) { shown.append(text); };
    // A coroutine that captures by reference: the locals and `host`, which stores the lambda, must
    // outlive the task. They do, as `awaitResult` returns only once the task has finished.
    host.showDialog = [&](ComposeRequest request) -> QCoro::Task<bool> {
        dialogRequest = request;
        co_return dialogSends;
    };
    awaitResult(openComposeSurface({.accountId = QStringLiteral("acc-1"),
                                    .draftId = draft("d9"),
                                    .outsideShell = outsideShell,
                                    .prefill = prefill},
                                   host));
    QCOMPARE(controller->hasSessions(), tabOpened);
    // Exactly one of the two surfaces gets the request. QCOMPARE leaves the function on failure,
    // so the dereferences below rely on these two checks.
    QCOMPARE(dialogRequest.has_value(), !tabOpened);
    if (tabOpened) {
        QCOMPARE(controller->active()->draftId(), draft("d9"));
        QCOMPARE(controller->active()->prefill()->to, QStringLiteral("bob@example.test"));
    } else {
        QCOMPARE(dialogRequest->draftId, draft("d9"));
        QCOMPARE(dialogRequest->prefill, std::optional(prefill));
    }
    QCOMPARE(shown, notices);
}

void ComposeSessionsTest::undoDelayFromSetting_data()
{
    QTest::addColumn<std::optional<int>>("seconds");
    QTest::addColumn<int>("expectedMs");
    // No setting and zero are different cases: absent gives 5 seconds, while 0 means no delay.
    // Other values are held within 0 to 30 seconds, so 99 gives 30000 ms and -3 gives 0.
    QTest::newRow("absent") << std::optional<int>() << 5000;
    QTest::newRow("zero") << std::optional<int>(0) << 0;
    QTest::newRow("thirty") << std::optional<int>(30) << 30000;
    QTest::newRow("above") << std::optional<int>(99) << 30000;
    QTest::newRow("below") << std::optional<int>(-3) << 0;
}

void ComposeSessionsTest::undoDelayFromSetting()
{
    QFETCH(std::optional<int>, seconds);
    QFETCH(int, expectedMs);
    // The cast matches the type of the `expectedMs` column, since QCOMPARE wants the same type on
    // both sides.
    QCOMPARE(int(composeUndoDelay(seconds).count()), expectedMs);
}

RZ_TEST_CLASS(ComposeSessionsTest)
#include "compose_sessions_test.moc"
