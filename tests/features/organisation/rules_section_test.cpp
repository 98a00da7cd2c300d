// The rules section as the settings dialog hosts it: its own holder, the embedded list (no
// scrolling of its own), and a refused save said inside the panel's window.
#include "features/account/data/account_repository.h"
#include "features/account/presentation/rules_screen.h"
#include "features/settings/presentation/panel_window.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/row_list_input.h"
#include "support/test_group.h"

#include <QScrollArea>
#include <QtTest>

// The one test runs in a fixed sequence on a single hosted section: wait for the loaded list,
// measure its rows, then have a save refused. The later steps need the list from the earlier ones,
// both as rows to look at and as the count to compare with.
class RulesSectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    // Declared after the suite, and also reset before it in cleanup(), so the window is gone
    // before the server that the section's cubit talks to.
    std::unique_ptr<PanelWindow> window_;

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
        suite_.reset();
    }

    void refusedCreateIsSaidInThePanel()
    {
        auto cubit = std::make_shared<RulesCubit>(std::make_shared<AccountRepository>(apiClientFor(*suite_)));
        auto *section = window_->host(new RulesSection(nullptr, {cubit}));
        QTRY_VERIFY(std::holds_alternative<RulesLoaded>(cubit->state()));
        // Kept as a copy, because the count from before the refused save is compared with the
        // state after it.
        const QList<MailRule> rules = std::get<RulesLoaded>(cubit->state()).rules;
        QVERIFY(!rules.isEmpty());
        const QString key = QStringLiteral("ruleTile_") + rules.first().id;
        QTRY_VERIFY(row_input::shows(key, window_->window()));
        // Both lines of each row (the name, then the summary of its conditions) lie inside it.
        RowListView *list = row_input::listOf(key);
        for (const MailRule &rule : rules) {
            const QString ruleKey = QStringLiteral("ruleTile_") + rule.id;
            const QRect row = list->rowRect(ruleKey);
            const RowListView::Geometry parts = list->geometryOf(row, *row_input::entry(ruleKey));
            QVERIFY(!row_input::entry(ruleKey)->subtitle.isEmpty());
            // QRect::contains() with a rectangle wants the whole of it inside, so a line that
            // sticks out by one pixel fails, and the message names the rule.
            QVERIFY2(row.contains(parts.title) && row.contains(parts.subtitle),
                     qPrintable(rule.name.rawForWire()));
            QVERIFY(parts.subtitle.height() >= QFontMetrics(list->subtitleFont()).height());
            // QRect::bottom() is top + height - 1: a title of height 20 starting at 0 has its
            // bottom at 19, so a subtitle that starts at 20 passes.
            QVERIFY(parts.subtitle.top() >= parts.title.bottom());
        }
        QVERIFY(section->findChildren<QScrollArea *>().isEmpty());
        window_->shoot(QStringLiteral("rules-section"));
        QVERIFY2(window_->cutTexts().isEmpty(), qPrintable(window_->cutTexts().join(u'\n')));

        // Added after the list has loaded and for POST alone, so the failure hits the create and
        // not the requests that filled the list.
        localsuite::FaultRule fault;
        fault.method = QStringLiteral("POST");
        fault.path = QStringLiteral("*");
        fault.status = 500;
        suite_->addFault(fault);
        QVERIFY(window_->click(QStringLiteral("settingsAddRuleButton")));
        QTRY_VERIFY(window_->shows(QStringLiteral("ruleNameField")));
        window_->type(QStringLiteral("ruleNameField"), QStringLiteral("Refusée"));
        window_->type(QStringLiteral("ruleConditionValue"), QStringLiteral("x@y.test"));
        QVERIFY(window_->click(QStringLiteral("saveRuleButton")));
        QTRY_VERIFY(
            window_->noticed(QStringLiteral("Could not save the rule: Server error. Try again later.")));
        // The refusal must leave the holder in RulesLoaded with as many rules as before. The kind
        // of state is awaited first, since std::get throws on any other alternative.
        QTRY_VERIFY(std::holds_alternative<RulesLoaded>(cubit->state()));
        QCOMPARE(std::get<RulesLoaded>(cubit->state()).rules.size(), rules.size());
        // The editor stays with what was typed.
        QVERIFY(window_->shows(QStringLiteral("ruleNameField")));
        QCOMPARE(window_->find<QLineEdit>(QStringLiteral("ruleNameField"))->text(),
                 QStringLiteral("Refusée"));
    }
};

RZ_TEST_CLASS(RulesSectionTest)
#include "rules_section_test.moc"
