// The ribbon's commands that open other parts of the program: the Applications group follows
// the app catalogue and opens the chosen app in the side pane; the Help tab pushes the
// report pages with their kinds and copies the diagnostic.
#include "features/messages/application/mail_fixture.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include "app/shell/ribbon/home_tab.h"
#include "app/shell/ribbon/mail_ribbon.h"
#include "app/shell/ribbon/ribbon_controls.h"
#include "app/shell/ribbon/ribbon_texts.h"
#include "core/api/package_info.h"
#include "features/account/data/account_repository.h"
#include "features/apps/application/app_pane_controller.h"
#include "features/support/domain/diagnostics.h"
#include "features/support/presentation/bug_report_page.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QVBoxLayout>
#include <QWidget>

using namespace ribbon;

// Drives the ribbon through its controls, found by object name, and checks what they open, show or
// copy. Qt Test calls init() and cleanup() around every test function and around each data row, so
// no window or fixture passes from one to the next. mount() puts a new ribbon into window_, and
// the notices it raises gather in notices_.
class RibbonHelpAppsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void appsGroupFollowsTheCatalogue();
    void reportPagesCarryTheirKind_data();
    void reportPagesCarryTheirKind();
    void diagnosticIsCopied();
    void diagnosticText();

private:
    // Needs init() to have run, since the sources take the fixture's repository. The returned
    // ribbon belongs to window_ and lives until cleanup() or the next mount(). Without an appPane
    // the ribbon gets a null pane controller.
    MailRibbon *mount(AppPaneController *appPane = nullptr)
    {
        window_ = std::make_unique<QWidget>();
        // A layout built with a widget as its parent installs itself there, which is why
        // window_->layout() below is not null.
        new QVBoxLayout(window_.get());
        MailRibbon::Sources sources;
        sources.messages = fx_->repository;
        sources.appPane = appPane;
        // The default hooks get a callback that ignores its text and one that answers a fixed
        // place, /mail/INBOX.
        RibbonHooks hooks = MailRibbon::defaultHooks(
            window_.get(), [](const QString &) {}, [] { return QStringLiteral("/mail/INBOX"); });
        // Replaced before the ribbon is built, because the hooks are handed over in its
        // constructor. The bool is dropped; the texts are kept in order.
        hooks.notify = [this](QString text, bool) { notices_ << text; };
        auto *ribbon = new MailRibbon(sources, hooks);
        window_->layout()->addWidget(ribbon);
        window_->resize(1400, 700);
        // Shown for real: the report page's isVisible() is true only when its ancestors are shown
        // too.
        window_->show();
        return ribbon;
    }

    // accounts_ talks through the fixture's http client, so the fixture is made first and released
    // last.
    std::unique_ptr<MailFixture> fx_;
    std::shared_ptr<AccountRepository> accounts_;
    std::unique_ptr<QWidget> window_;
    QStringList notices_;
};

void RibbonHelpAppsTest::init()
{
    fx_ = std::make_unique<MailFixture>();
    accounts_ = std::make_shared<AccountRepository>(std::make_shared<MailApiClient>(fx_->http));
    notices_.clear();
}

void RibbonHelpAppsTest::cleanup()
{
    // The window goes first, since its ribbon was given the fixture's repository; the fixture that
    // the others draw on goes last.
    window_.reset();
    accounts_.reset();
    fx_.reset();
}

void RibbonHelpAppsTest::appsGroupFollowsTheCatalogue()
{
    AppPaneController controller(accounts_);
    MailRibbon *ribbon = mount(&controller);
    QWidget *group = ribbon->findChild<QWidget *>(QStringLiteral("ribbonAppsGroup"));
    QVERIFY(group);
    // isVisibleTo() tells whether the group would show if the ribbon did, so the answer does not
    // depend on the window system.
    QVERIFY(!group->isVisibleTo(ribbon)); // no catalogue yet

    // The group is checked right after this without retrying, so it has to follow by the time the
    // load has ended.
    await(controller.loadCatalog(MailFixture::account));
    QVERIFY(group->isVisibleTo(ribbon));
    auto *button = ribbon->findChild<RibbonButton *>(QStringLiteral("ribbonAppsButton"));
    QVERIFY(button && button->hasAction());
    // Built with a null parent, the menu has no Qt owner; the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(ribbon->findChild<HomeTab *>()->buildAppsMenu(nullptr));
    auto *list = menu->findChild<QListView *>(QStringLiteral("ribbonAppsList"));
    QVERIFY(list);
    QStringList keys;
    // The whole list is compared, so an extra app or another order fails as well as a missing one.
    for (int row = 0; row < list->model()->rowCount(); ++row)
        keys << list->model()->index(row, 0).data(Qt::UserRole + 1).toString();
    QCOMPARE(keys, QStringList{QStringLiteral("ribbonApp-talk-share")}); // the reading apps only
    // popup() returns at once, where exec() would block the test in the menu's own loop.
    menu->popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
    const QRect first = list->visualRect(list->model()->index(0, 0));
    QCOMPARE(first.height(), 48);
    // visualRect() gives viewport coordinates and item views take their mouse input there, so the
    // click goes to the viewport.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    // The pane may open a moment after the click. Its id is the entry's key without the prefix:
    // ribbonApp-talk-share opens talk-share.
    QTRY_VERIFY(controller.openedApp());
    QCOMPARE(controller.openedApp()->id, QStringLiteral("talk-share"));

    // Another account whose catalogue cannot be read: the group goes away.
    localsuite::FaultRule fault;
    fault.method = QStringLiteral("GET");
    fault.path = QStringLiteral("/api/v1/accounts/other/apps");
    fault.status = 500;
    // The rule names one method and one path, so only the other account's catalogue request fails.
    fx_->suite.addFault(fault);
    await(controller.loadCatalog(QStringLiteral("other")));
    // The apps loaded for the first account must not stay on show after the failed load.
    QVERIFY(!group->isVisibleTo(ribbon));
}

void RibbonHelpAppsTest::reportPagesCarryTheirKind_data()
{
    // The kind travels as an int and is turned back into a BugReportKind where the title is
    // chosen.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("kind");
    QTest::newRow("support") << QStringLiteral("helpSupportButton") << int(BugReportKind::problem);
    QTest::newRow("feedback") << QStringLiteral("helpFeedbackButton") << int(BugReportKind::feedback);
}

void RibbonHelpAppsTest::reportPagesCarryTheirKind()
{
    QFETCH(QString, button);
    QFETCH(int, kind);
    MailRibbon *ribbon = mount();
    ribbon->setTab(MailRibbon::help);
    auto *control = ribbon->findChild<RibbonButton *>(button);
    // Tested before the click, so a missing or disabled button fails here and not as a page that
    // never opened.
    QVERIFY(control && control->isEnabled());
    control->click();
    // Looked up under the window and without waiting: the click itself has to create the page.
    auto *page = window_->findChild<BugReportPage *>();
    QVERIFY(page);
    QVERIFY(page->isVisible());
    QCOMPARE(int(page->kind()), kind);
    // The geometry is in the parent's coordinates, so equality with the window's rect means the
    // page covers the window from its top left corner.
    QCOMPARE(page->geometry(), window_->rect());
    const AppL10n t = textsFor(window_.get());
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("bugReportTitle"))->text(),
             BugReportKind(kind) == BugReportKind::problem ? t.bugReportTitreProbleme()
                                                           : t.bugReportTitreCommentaire());
    // findChild() also finds hidden widgets, so the page must be destroyed and not just hidden;
    // the retry leaves room for a deferred deletion.
    QTest::keyClick(page, Qt::Key_Escape);
    QTRY_VERIFY(!window_->findChild<BugReportPage *>());
}

void RibbonHelpAppsTest::diagnosticIsCopied()
{
    // Emptied first, so that text left by an earlier copy cannot satisfy the checks below.
    QGuiApplication::clipboard()->clear();
    MailRibbon *ribbon = mount();
    ribbon->setTab(MailRibbon::help);
    auto *control = ribbon->findChild<RibbonButton *>(QStringLiteral("helpDiagnosticsButton"));
    QVERIFY(control && control->isEnabled());
    control->click();
    // The notice is the sign that the copy is done, so the clipboard is read after it. Comparing
    // the whole list also proves there was one notice.
    QTRY_COMPARE(notices_, QStringList{textsFor(window_.get()).ribbonDiagnosticsCopied()});
    const PackageInfo info = QCoro::waitFor(PackageInfo::read());
    const QString copied = QGuiApplication::clipboard()->text();
    // The line feeds on both sides pin the full line, version+build with nothing after it. On
    // failure the copied text is printed.
    QVERIFY2(copied.contains(QStringLiteral("\nVersion : ") + info.version + QLatin1Char('+')
                             + info.buildNumber + QLatin1Char('\n')),
             qPrintable(copied));
    QVERIFY(copied.startsWith(QStringLiteral("--- Diagnostic (collecté automatiquement) ---\n")));
}

void RibbonHelpAppsTest::diagnosticText()
{
    // One-digit month, day, hour, minute and second show the zero padding, and 250 ms shows that
    // milliseconds are written.
    const QDateTime at(QDate(2026, 3, 5), QTime(9, 7, 1, 250));
    const QStringList lines = construireDiagnostic(QStringLiteral("1.4.2+37"), at).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 7); // six lines, each ended by a line feed
    QCOMPARE(lines.at(1), QStringLiteral("Application : RezadAzed desktop"));
    QCOMPARE(lines.at(2), QStringLiteral("Version : 1.4.2+37"));
    // The system and the locale depend on the machine running the test, so only their labels are
    // compared.
    QVERIFY(lines.at(3).startsWith(QStringLiteral("Système : ")));
    QVERIFY(lines.at(4).startsWith(QStringLiteral("Locale : ")));
    QCOMPARE(lines.at(5), QStringLiteral("Horodatage : 2026-03-05T09:07:01.250"));
    QCOMPARE(lines.at(6), QString());

    // A package that cannot be read leaves the version out.
    const QString without = QCoro::waitFor(collecterDiagnostic([]() -> QCoro::Task<PackageInfo> {
        // The co_return below is never reached, but it makes the lambda a coroutine: the exception
        // is then kept in the task and rises where the task is awaited, not at the call.
        throw std::runtime_error("no package");
        co_return PackageInfo{};
    }));
    // The version line itself stays, with a placeholder as its value, so the layout of the text
    // does not change.
    QVERIFY(without.contains(QStringLiteral("\nVersion : (indisponible)\n")));
}

RZ_TEST_CLASS(RibbonHelpAppsTest)
#include "ribbon_help_apps_test.moc"
