// The rules page as a person uses it: reached from the rail's launcher, a rule written through
// the editor by keyboard, one edited by mouse, switched off and deleted, the sender link that
// opens the editor on an address, and the way back to mail.
#include "app/rezadazed_app.h"
#include "app/shell/module_page_frame.h"
#include "app/shell/module_rail.h"
#include "app/shell/title_bar.h"
#include "features/account/presentation/rules_screen.h"
#include "kit/router.h"
#include "support/journey_harness.h"
#include "support/row_list_input.h"
#include "support/test_group.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QtTest>

namespace {

using J = JourneyHarness;

const QString kRulesShots = QStringLiteral("/work/shots/rules");

RulesScreen *rulesScreen()
{
    return J::find<RulesScreen>(QStringLiteral("rulesScreen"));
}

// Empty when there is no screen, when its state is not RulesLoaded, and when no rule exists. The
// list is returned by value, so callers keep what they read even after the screen moves on.
QList<MailRule> shownRules()
{
    RulesScreen *screen = rulesScreen();
    if (!screen)
        return {};
    const auto *loaded = std::get_if<RulesLoaded>(&screen->cubit()->state());
    return loaded ? loaded->rules : QList<MailRule>();
}

// Names are compared in their raw form and the first match wins, so a test needs a name that is
// unique in the list. The result is a copy that later changes to the screen do not touch.
std::optional<MailRule> shownRule(const QString &name)
{
    for (const MailRule &rule : shownRules())
        if (rule.name.rawForWire() == name)
            return rule;
    return std::nullopt;
}

// The rows are painted by one list: a rule's row is found by its key, right before it is used.
QString ruleKey(const QString &name)
{
    // The key comes from the rule's id, not its name: a rule with id "r1" has the row
    // "ruleTile_r1". An empty key means the rule is not in the loaded state.
    const std::optional<MailRule> rule = shownRule(name);
    return rule ? QStringLiteral("ruleTile_") + rule->id : QString();
}

std::optional<RowEntry> ruleRow(const QString &name)
{
    const QString key = ruleKey(name);
    // A rule can be in the state without its row being found yet, so callers that need the row
    // test this result too.
    return key.isEmpty() ? std::nullopt : row_input::entry(key);
}

bool clickRule(const QString &name)
{
    const QString key = ruleKey(name);
    return !key.isEmpty() && row_input::click(key);
}

// `prefix` names the action: "ruleEnabledToggle_" or "deleteRule_".
bool clickRuleAction(const QString &name, const QString &prefix)
{
    const std::optional<MailRule> rule = shownRule(name);
    // Row and action are both keyed by the id: for "r1" and the prefix "deleteRule_", the action
    // "deleteRule_r1" is clicked in the row "ruleTile_r1".
    return rule && row_input::click(QStringLiteral("ruleTile_") + rule->id, prefix + rule->id);
}

// The row's switch as painted: on, and the row taking input again.
std::optional<bool> ruleSwitchOn(const QString &name)
{
    // No value means the row is missing, disabled or without actions. Comparing an empty optional
    // with true or false gives false, so a wait for "== false" ends only on a row that takes input
    // and shows its switch off, never on a missing row.
    const std::optional<RowEntry> row = ruleRow(name);
    if (!row || !row->enabled || row->actions.isEmpty())
        return std::nullopt;
    // The switch is read as the row's first action, so the order of the actions matters here.
    return row->actions.first().kind == RowAction::Kind::switchOn;
}

QJsonObject bodyOf(const localsuite::LoggedRequest &request)
{
    // A body that is not a JSON object gives an empty object, whose values read as empty strings
    // in the comparisons.
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

// The tests act on the page through rows and keys, then check three places: the state held by the
// cubit, the row as painted, and the requests the local server logged. The helpers above find the
// rule again at each call, since a row may be rebuilt after a change.
class RulesJourneyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<JourneyHarness> journey_;

    // Requests are kept in logged order, so first() and last() on the result are the oldest and
    // the newest. Refused requests count too if they were logged, which switchOffThenDelete relies
    // on.
    QList<localsuite::LoggedRequest> ruleRequests(const QString &method) const
    {
        QList<localsuite::LoggedRequest> found;
        for (const localsuite::LoggedRequest &r : journey_->server().requests())
            if (r.method == method && r.path.contains(QLatin1String("/rules")))
                found.append(r);
        return found;
    }

    bool openRules()
    {
        if (!journey_->signIn() || !J::openFromAppLauncher(QStringLiteral("navRulesItem")))
            return false;
        // Both the loaded state and the painted row are waited for, because the tests go on to
        // click rows. "Ancien projet" must be among the seeded rules for any test here to get past
        // this point.
        return J::waitFor([this] {
            return journey_->location() == u"/rules" && shownRule(QStringLiteral("Ancien projet"))
                   && ruleRow(QStringLiteral("Ancien projet"));
        });
    }

private Q_SLOTS:
    void init() { journey_ = std::make_unique<JourneyHarness>(); }
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey_.reset();
    }

    void launcherOpensRulesAndBackLeadsToMail()
    {
        QVERIFY(openRules());
        auto *page = J::find<ModulePageFrame>(QStringLiteral("rulesPage"));
        QVERIFY(page);
        QVERIFY(page->titleBar()->isVisible());
        QVERIFY(page->rail()->isVisible());
        QCOMPARE(page->rail()->target(), ModuleRailTarget::rules);
        // The title is compared with the number of loaded rules: with 5 rules it must end in
        // "(5)".
        const int count = int(shownRules().size());
        QVERIFY(J::waitFor([count] {
            auto *title = J::find<QLabel>(QStringLiteral("rulesTitle"));
            return title && title->text().endsWith(QStringLiteral("(%1)").arg(count));
        }));
        QVERIFY(J::click(QStringLiteral("rulesBackButton")));
        QVERIFY(J::waitFor([this] { return journey_->location().startsWith(QStringLiteral("/mail/INBOX")); }));
    }

    void newRuleByKeyboard()
    {
        QVERIFY(openRules());
        QVERIFY(J::click(QStringLiteral("addRuleButton")));
        // Typing waits until the name field has the focus, otherwise the first letters would go to
        // another widget.
        QVERIFY(J::waitFor(
            [] { return J::focusWidget() && J::focusWidget()->objectName() == u"ruleNameField"; }));
        J::type(QStringLiteral("Clavier"));
        // Name, condition type, then the value: Enter there saves.
        J::press(Qt::Key_Tab);
        J::press(Qt::Key_Tab);
        QCOMPARE(J::focusWidget()->objectName(), QStringLiteral("ruleConditionValue"));
        J::type(QStringLiteral("clavier@x.test"));
        J::press(Qt::Key_Return);
        // The rule showing in the list marks the end of the save, so the request log is read only
        // after it.
        QVERIFY(J::waitFor([] { return shownRule(QStringLiteral("Clavier")).has_value(); }));
        const QList<localsuite::LoggedRequest> posts = ruleRequests(QStringLiteral("POST"));
        QCOMPARE(posts.size(), 1);
        // The body is compared as text, so field order and the absence of an actionValue are part
        // of the check. The enabled flag, the condition type and the action are the editor's
        // defaults, as the test types only the name and the value.
        QCOMPARE(QString::fromUtf8(posts.first().body),
                 QStringLiteral(R"({"name":"Clavier","enabled":true,"conditionType":"FROM_CONTAINS",)"
                                R"("conditionValue":"clavier@x.test","actionType":"MARK_AS_READ",)"
                                R"("stopProcessing":false})"));
        QVERIFY(!J::find(QStringLiteral("ruleDialog")));
    }

    // The seeded rule whose folder is gone keeps its target through a rename.
    void editRuleByMouseKeepsAMissingFolder()
    {
        QVERIFY(openRules());
        QVERIFY(clickRule(QStringLiteral("Ancien projet")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("ruleDialog")); }));
        // With no folder to name, the box shows the stored target itself, and that same text must
        // go back in the PUT.
        auto *folder = J::find<QComboBox>(QStringLiteral("ruleFolderSelect"));
        QVERIFY(folder);
        QCOMPARE(folder->currentText(), QStringLiteral("acc-1-folder-gone"));
        QVERIFY(J::click(QStringLiteral("ruleNameField")));
        // Selecting all first makes the typed name replace the old one instead of being added to
        // it.
        J::press(Qt::Key_A, Qt::ControlModifier);
        J::type(QStringLiteral("Projet Orion"));
        QVERIFY(J::click(QStringLiteral("saveRuleButton")));
        QVERIFY(J::waitFor([] { return shownRule(QStringLiteral("Projet Orion")).has_value(); }));
        const QList<localsuite::LoggedRequest> puts = ruleRequests(QStringLiteral("PUT"));
        QCOMPARE(puts.size(), 1);
        QCOMPARE(bodyOf(puts.first()).value(QStringLiteral("actionValue")).toString(),
                 QStringLiteral("acc-1-folder-gone"));
        QCOMPARE(puts.first().status, 200);
    }

    void switchOffThenDelete()
    {
        QVERIFY(openRules());
        // This copy keeps the rule as it was before the clicks. Its name finds the row throughout,
        // and toBody(false) builds the body expected once the switch is off.
        const MailRule rule = *shownRule(QStringLiteral("Suivi direction"));
        // Refused first: the switch goes back on and the row stays.
        localsuite::FaultRule fault;
        fault.method = QStringLiteral("PUT");
        fault.path = QStringLiteral("*");
        fault.status = 500;
        // The fault is set after the page has loaded and matches PUT on any path. The second PUT
        // is expected to succeed without the fault being removed, so it must be spent by the
        // first.
        journey_->server().addFault(fault);
        QVERIFY(clickRuleAction(rule.name.rawForWire(), QStringLiteral("ruleEnabledToggle_")));
        QVERIFY(J::waitFor([this] { return ruleRequests(QStringLiteral("PUT")).size() == 1; }));
        // The second click waits for the row to take input again with its switch on; before that
        // ruleSwitchOn() has no value, or still shows the refused change.
        QVERIFY(J::waitFor([&rule] { return ruleSwitchOn(rule.name.rawForWire()) == true; }));
        QVERIFY(clickRuleAction(rule.name.rawForWire(), QStringLiteral("ruleEnabledToggle_")));
        QVERIFY(J::waitFor([this] { return ruleRequests(QStringLiteral("PUT")).size() == 2; }));
        QCOMPARE(ruleRequests(QStringLiteral("PUT")).last().body, rule.toBody(false).toJson());
        QVERIFY(J::waitFor([&rule] {
            const std::optional<MailRule> now = shownRule(rule.name.rawForWire());
            return now && !now->enabled;
        }));
        // The state and the painted switch are waited for separately, as the row may be repainted
        // after the state has changed.
        QVERIFY(J::waitFor([&rule] { return ruleSwitchOn(rule.name.rawForWire()) == false; }));
        QVERIFY(clickRuleAction(rule.name.rawForWire(), QStringLiteral("deleteRule_")));
        QVERIFY(J::waitFor([&rule] { return !shownRule(rule.name.rawForWire()); }));
        // One click deletes: the rule leaves the list after a single DELETE.
        QCOMPARE(ruleRequests(QStringLiteral("DELETE")).size(), 1);
        QVERIFY(!J::find(QStringLiteral("ruleDialog")));
    }

    // Everything a row offers, by keyboard: Tab to the list, Down to the rule, Right to its
    // switch and Space, Left back to the row and Enter for its editor.
    void rowsByKeyboard()
    {
        QVERIFY(openRules());
        const MailRule rule = *shownRule(QStringLiteral("Suivi direction"));
        QVERIFY(rule.enabled);
        // The key holds the id, so it stays valid while the rule's switch changes.
        const QString key = QStringLiteral("ruleTile_") + rule.id;
        RowListView *list = row_input::listOf(key);
        QVERIFY(list);
        // At most 30 presses, so a list that Tab cannot reach fails at the comparison below
        // instead of looping forever.
        for (int i = 0; i < 30 && J::focusWidget() != list; ++i)
            J::press(Qt::Key_Tab);
        QCOMPARE(J::focusWidget(), list);
        // The row number comes from the model, so the walk down does not depend on where the
        // seeded rule is placed. The loop presses nothing if that row is already current.
        const int row = list->rowModel()->rowOf(key);
        for (int i = 0; i < 50 && list->currentIndex().row() != row; ++i)
            J::press(Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), row);
        J::press(Qt::Key_Right);
        J::press(Qt::Key_Space);
        QVERIFY(J::waitFor([this] { return ruleRequests(QStringLiteral("PUT")).size() == 1; }));
        QCOMPARE(ruleRequests(QStringLiteral("PUT")).first().body, rule.toBody(false).toJson());
        // The row must take input again before Left and Enter are sent to it.
        QVERIFY(J::waitFor([&rule] { return ruleSwitchOn(rule.name.rawForWire()) == false; }));
        J::press(Qt::Key_Left);
        J::press(Qt::Key_Return);
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("ruleDialog")); }));
        // The field holds the one-line form of the name, whereas lookups by name use the raw form.
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("ruleNameField"))->text(), rule.name.oneLine());
        J::press(Qt::Key_Escape);
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("ruleDialog")); }));
        // Right and Space must have reached the switch and not the delete action beside it.
        QVERIFY(ruleRequests(QStringLiteral("DELETE")).isEmpty());
    }

    void senderLinkOpensTheEditorOnce()
    {
        QVERIFY(openRules());
        // The reading pane's create-rule link lands here.
        journey_->app()->router()->go(QStringLiteral("/rules?from=a%2Bb%40x.test"));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("ruleDialog")); }));
        // The address stays in the route after the editor has opened, which is why the page could
        // open it again when shown anew.
        QCOMPARE(journey_->location(), QStringLiteral("/rules?from=a%2Bb%40x.test"));
        auto *value = J::find<QLineEdit>(QStringLiteral("ruleConditionValue"));
        QVERIFY(value);
        // The address is decoded once: "%2B" becomes "+" and "%40" becomes "@". A decoder that
        // took the plus for a space would fail here.
        QCOMPARE(value->text(), QStringLiteral("a+b@x.test"));
        QVERIFY(J::find<QLineEdit>(QStringLiteral("ruleNameField"))->text().isEmpty());
        QVERIFY(J::click(QStringLiteral("cancelRuleButton")));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("ruleDialog")); }));
        // Hidden and shown again, the page does not reopen it.
        journey_->window()->hide();
        journey_->window()->show();
        // Absence is checked only after things have settled; checked at once, it would pass even
        // if the dialog were about to open.
        QVERIFY(journey_->settleWithServer());
        QVERIFY(!J::find(QStringLiteral("ruleDialog")));
        QVERIFY(ruleRequests(QStringLiteral("POST")).isEmpty());

        // A "from" with no address must show the plain list. The wait for loaded rules comes
        // first, so that the missing dialog is not just a page still loading.
        journey_->app()->router()->go(QStringLiteral("/rules?from="));
        QVERIFY(J::waitFor([] { return rulesScreen() && !shownRules().isEmpty(); }));
        QCOMPARE(journey_->location(), QStringLiteral("/rules?from="));
        QVERIFY(journey_->settleWithServer());
        QVERIFY(!J::find(QStringLiteral("ruleDialog")));
    }

    void noCutText_data()
    {
        JourneyHarness::addRowsAtWidths("theme", {QStringLiteral("light"), QStringLiteral("dark")});
    }
    void noCutText()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        // As the theme and the size are fixed when a harness is built, the one from init() is
        // dropped before its replacement is made.
        journey_.reset();
        JourneyHarness::Options options;
        options.theme = theme;
        options.size = QSize(width, 900);
        journey_ = std::make_unique<JourneyHarness>(options);
        QVERIFY(openRules());
        auto *page = J::find<ModulePageFrame>(QStringLiteral("rulesPage"));
        QVERIFY(page);
        // The whole page is searched, with its title bar and rail; the dialog gets its own search
        // below, once a rule has been opened.
        QStringList cuts = J::cutTexts(page);
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        J::saveScreenshot(QStringLiteral("rules-%1-%2").arg(theme).arg(width), kRulesShots);
        QVERIFY(clickRule(QStringLiteral("Pourriel connu")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("ruleDialog")); }));
        cuts = J::cutTexts(J::find(QStringLiteral("ruleDialog")));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        J::saveScreenshot(QStringLiteral("rule-dialog-%1-%2").arg(theme).arg(width), kRulesShots);
        // The editor is closed without saving, and its closing is part of what each theme and
        // width must pass.
        J::press(Qt::Key_Escape);
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("ruleDialog")); }));
    }
};

RZ_TEST_CLASS(RulesJourneyTest)
#include "rules_journey_test.moc"
