// Lists and values whose size the server decides, in the real window at a narrow width: ten
// thousand accounts (the folder pane's switcher and its menu), ten thousand categories on one
// message (the reading pane's chips, the last one reached by scrolling), an account address of a million characters (the
// Organisation page's banner, Settings > Accounts). Each view stays inside the window and the
// window keeps its width; what is shown of the value is one line or wraps, and only the shown
// part is made.
#include "../shell/shell_journey_support.h"
#include "core/widgets/row_list_view.h"
#include "core/widgets/wrap_anywhere_label.h"
#include "features/account/presentation/account_switcher.h"
#include "features/messages/presentation/reading/reading_category_chips.h"
#include "localsuite/local_suite_server.h"
#include "localsuite/mailbox_store.h"
#include "support/journey_harness.h"
#include "support/outside_text_walk.h"
#include "support/test_group.h"
#include "support/wheel_input.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

using J = JourneyHarness;

constexpr int kMany = 10000;
constexpr int kHuge = 1000000;
// Narrow: the folder pane still beside the list, the reading pane at its narrowest.
constexpr int kWidth = 900;
// The waits on the window with these sizes only guard against a hang: under the sanitizers on a
// loaded machine, ten thousand accounts take their time to sign in and to list.
constexpr int kHangGuardMs = 300000;

// An address that would show its end first, break onto a second line and run past any edge.
const QString kHostileAddress = QStringLiteral(
    "Sw1 Inv\u202Efdp.exe\u202C \u2067ab cd\u2069\r\nL2@example.test");

QString defaultAccount(localsuite::LocalSuiteServer &server)
{
    return server.db()
        .scalar(QStringLiteral("SELECT id FROM accounts WHERE is_default = 1 AND email_address = ?"),
                {QStringLiteral("demo@example.test")})
        .toString();
}

void setDefaultAddress(localsuite::LocalSuiteServer &server, const QString &address)
{
    server.db().exec(QStringLiteral("UPDATE accounts SET email_address = ? WHERE id = ?"),
                     {address, defaultAccount(server)});
}

void seedManyAccounts(localsuite::LocalSuiteServer &server)
{
    localsuite::Database &db = server.db();
    const QString userId = db.scalar(QStringLiteral("SELECT id FROM users WHERE email = 'demo@example.test'"))
                               .toString();
    db.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < kMany; ++i)
        db.exec(QStringLiteral("INSERT INTO accounts (id, user_id, account_type, transport_type, auth_type, "
                               "email_address, status, has_submission_server, has_credentials, quota_bytes, "
                               "used_bytes, position) VALUES (?, ?, 'IMAP', 'IMAP', 'PASSWORD', ?, "
                               "'CONNECTED', 1, 1, 0, 0, ?)"),
                {QStringLiteral("acc-many-%1").arg(i), userId,
                 QStringLiteral("mailbox%1\r\nx@many.test").arg(i), 100 + i});
    db.exec(QStringLiteral("COMMIT"));
    setDefaultAddress(server, kHostileAddress);
}

const QString kSortedMessage = QStringLiteral("m-sorted-many-ways");

// The newest message of the Inbox, sorted into ten thousand categories, one of them a million
// characters long.
void seedManyCategories(localsuite::LocalSuiteServer &server)
{
    const QString account = defaultAccount(server);
    localsuite::MailboxStore store(server);
    localsuite::NewMessage m;
    m.id = kSortedMessage;
    m.accountId = account;
    m.folderId = server.db()
                     .scalar(QStringLiteral("SELECT id FROM folders WHERE account_id = ? AND type = 'INBOX'"),
                             {account})
                     .toString();
    m.subject = QStringLiteral("Sorted many ways");
    m.fromAddress = QStringLiteral("sorter@example.test");
    m.bodyText = QStringLiteral("Body");
    m.category = QStringLiteral("DIRECT");
    m.receivedAt = server.now().addSecs(60);
    for (int i = 0; i < kMany; ++i)
        m.categories << QStringLiteral("Category number %1").arg(i);
    m.categories[1] = QString(kHuge, QLatin1Char('c'));
    store.insert(m);
    store.refreshCounts(account);
}

// Where `widget` ends against the right edge of `container` (a positive figure runs past it).
QString pastTheEdge(const char *what, QWidget *widget, QWidget *container)
{
    if (!widget || !container)
        return QStringLiteral("%1 not shown").arg(QLatin1String(what));
    const int right = widget->mapToGlobal(QPoint(widget->width(), 0)).x();
    const int edge = container->mapToGlobal(QPoint(container->width(), 0)).x();
    return right > edge
               ? QStringLiteral("%1 runs %2 px past its container").arg(QLatin1String(what)).arg(right - edge)
               : QString();
}

// Any painted run of `widget` that holds a bidi control or a line break.
QString paintedOnOneLineAndClean(const char *what, QWidget *widget)
{
    for (const outside_text::PaintedRun &run : outside_text::paintedRuns(widget))
        if (outside_text::hasBidiControl(run.text) || run.text.contains(u'\n') || run.text.contains(u'\r'))
            return QStringLiteral("%1 painted \"%2\"").arg(QLatin1String(what), run.text.left(80));
    return QString();
}

// Opens the switcher's menu by a click and runs `look` on it while it shows; the menu is then
// closed. The click is held by the menu's own loop until it closes: `look` runs from a timer.
QString lookAtTheAccountMenu(const std::function<QString(QMenu *)> &look)
{
    QString problem = QStringLiteral("the account menu did not open");
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        watch.stop();
        QCoreApplication::processEvents();
        problem = look(menu);
        menu->close();
    });
    watch.start();
    if (!J::click(QStringLiteral("accountSwitcher")))
        return QStringLiteral("no account switcher");
    J::waitFor([&watch] { return !watch.isActive() && !QApplication::activePopupWidget(); }, kHangGuardMs);
    return problem;
}

QString accountsCheck(JourneyHarness &journey)
{
    QWidget *window = journey.window();
    auto *switcher = J::find(QStringLiteral("accountSwitcher"));
    QString problem = pastTheEdge("the switcher", switcher, window);
    if (problem.isEmpty())
        problem = paintedOnOneLineAndClean("the switcher", switcher);
    if (!problem.isEmpty())
        return problem;
    return lookAtTheAccountMenu([window](QMenu *menu) -> QString {
        auto *list = menu->findChild<RowListView *>();
        const FolderListLoaded *loaded = shelljourney::folders();
        if (!list || !loaded || loaded->accounts.size() <= kMany
            || list->rowModel()->rowCount() != loaded->accounts.size())
            return QStringLiteral("the menu does not list every account");
        // One list for every entry: no widget per account.
        if (menu->findChildren<QWidget *>().size() > 20)
            return QStringLiteral("the menu holds %1 widgets").arg(menu->findChildren<QWidget *>().size());
        if (menu->width() > window->width())
            return QStringLiteral("the menu is %1 px wide in a %2 px window")
                .arg(menu->width())
                .arg(window->width());
        return paintedOnOneLineAndClean("the menu", list->viewport());
    });
}

QString categoriesCheck(JourneyHarness &journey)
{
    auto *chips = J::find<ReadingCategoryChips>(QStringLiteral("readingCategoryChips"));
    QString problem = pastTheEdge("the chip row", chips, J::find(QStringLiteral("messageDetailView")));
    if (problem.isEmpty())
        problem = pastTheEdge("the reading pane", J::find(QStringLiteral("messageDetailView")),
                              journey.window());
    if (!problem.isEmpty())
        return problem;
    // One chip per category, painted by one widget rather than made one widget each.
    if (chips->count() != kMany)
        return QStringLiteral("%1 chips for %2 categories").arg(chips->count()).arg(kMany);
    if (!chips->findChildren<QWidget *>().isEmpty())
        return QStringLiteral("the chips are %1 widgets").arg(chips->findChildren<QWidget *>().size());
    // The category a million characters long keeps to its line.
    if (chips->chipRect(1).width() > chips->width())
        return QStringLiteral("the long chip is %1 px wide in %2")
            .arg(chips->chipRect(1).width())
            .arg(chips->width());
    // The wheel brings the last chip into sight, as a person scrolls down the pane.
    auto *scroll = J::find<QScrollArea>(QStringLiteral("readingScroll"));
    if (!scroll)
        return QStringLiteral("no reading scroll");
    const QRect last = chips->chipRect(kMany - 1);
    for (int turn = 0; turn < 2000; ++turn) {
        const QRect shown(chips->mapTo(scroll->viewport(), last.topLeft()), last.size());
        if (scroll->viewport()->rect().contains(shown)) {
            const QString key = chips->keyAt(last.center());
            return key == ReadingCategoryChips::keyOf(QStringLiteral("Category number %1").arg(kMany - 1))
                       ? QString()
                       : QStringLiteral("the last chip in sight is %1").arg(key);
        }
        wheel_input::turn(scroll->viewport(), -1200);
    }
    return QStringLiteral("the last chip never came into sight");
}

QString organisationCheck(JourneyHarness &journey)
{
    QWidget *banner = J::find(QStringLiteral("orgChartUnavailableBanner"));
    const QString problem = pastTheEdge("the banner", banner, journey.window());
    if (!problem.isEmpty())
        return problem;
    auto *text = J::find<WrapAnywhereLabel>(QStringLiteral("orgBannerText"));
    if (!text)
        return QStringLiteral("no banner text");
    // The address cut, the sentence around it whole.
    if (text->text().size() > 2000 || !text->text().contains(QChar(0x2026))
        || !text->text().endsWith(QStringLiteral("human resources department.")))
        return QStringLiteral("the banner shows %1 characters ending \"%2\"")
            .arg(text->text().size())
            .arg(text->text().right(40));
    return pastTheEdge("the banner's text", text, banner);
}

QString settingsAccountsCheck(JourneyHarness &journey)
{
    const QString id = journey.server().onServer([](localsuite::LocalSuiteServer &server) {
        return server.db().scalar(QStringLiteral("SELECT id FROM accounts WHERE is_default = 1")).toString();
    });
    QWidget *dialog = J::find(QStringLiteral("settingsDialog"));
    const QString address = QStringLiteral("settingsAccountAddress-") + id;
    J::waitFor([&address] { return J::find(address) != nullptr; });
    QString problem = pastTheEdge("the address", J::find(address), dialog);
    if (problem.isEmpty())
        problem = pastTheEdge("the settings dialog", dialog, journey.window());
    return problem;
}

struct Case {
    const char *name;
    std::function<void(localsuite::LocalSuiteServer &)> seed;
    // A person's way to the view once signed in; false when it never showed.
    std::function<bool(JourneyHarness &)> open;
    // What is wrong with the view, empty when nothing is.
    std::function<QString(JourneyHarness &)> check;
};

const QList<Case> &cases()
{
    static const QList<Case> table{
        {"ten thousand accounts: the switcher and its menu", seedManyAccounts,
         [](JourneyHarness &) {
             return J::clickUntil(
                 QStringLiteral("ribbonSidebarToggle"),
                 [] { return J::find(QStringLiteral("accountSwitcher")) != nullptr; }, 3);
         },
         accountsCheck},
        {"ten thousand categories: the reading pane's chips", seedManyCategories,
         [](JourneyHarness &) {
             return J::waitFor([] {
                        auto *rows = J::find<MessageRowsView>(QStringLiteral("messageRows"));
                        return rows && shelljourney::rowOf(rows, kSortedMessage) >= 0;
                    })
                    && shelljourney::openMessageByClick(kSortedMessage) && J::waitFor([] {
                           auto *chips = J::find<ReadingCategoryChips>(
                               QStringLiteral("readingCategoryChips"));
                           return chips && chips->count() > 0;
                       });
         },
         categoriesCheck},
        {"a million-character address: the Organisation page",
         [](localsuite::LocalSuiteServer &server) {
             setDefaultAddress(server, QString(kHuge, QLatin1Char('w')) + QStringLiteral("@example.test"));
         },
         [](JourneyHarness &) {
             return J::click(QStringLiteral("railOrganisation"))
                    && J::waitFor([] { return J::find(QStringLiteral("orgBannerText")); });
         },
         organisationCheck},
        {"a million-character address: Settings > Accounts",
         [](localsuite::LocalSuiteServer &server) {
             setDefaultAddress(server, QString(kHuge, QLatin1Char('w')) + QStringLiteral("@example.test"));
         },
         [](JourneyHarness &) {
             const auto clickShown = [](const QString &key) {
                 return J::waitFor([&key] { return J::find(key); }) && J::click(key);
             };
             return clickShown(QStringLiteral("headerSettingsButton"))
                    && clickShown(QStringLiteral("settingsDialogCategory-0"))
                    && clickShown(QStringLiteral("settingsDialogSub-0"))
                    && J::waitFor([] { return J::find(QStringLiteral("settingsAddAccountTile")) != nullptr; });
         },
         settingsAccountsCheck},
    };
    return table;
}

} // namespace

class ServerSizedViewsJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    void viewStaysWithinTheWindow_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < cases().size(); ++i)
            QTest::newRow(cases().at(i).name) << i;
    }

    void viewStaysWithinTheWindow()
    {
        QFETCH(int, row);
        const Case &c = cases().at(row);
        JourneyHarness::Options options;
        options.size = QSize(kWidth, 700);
        options.signInWaitMs = kHangGuardMs;
        journey = std::make_unique<JourneyHarness>(options);
        if (c.seed)
            journey->server().onServer([&c](localsuite::LocalSuiteServer &server) { c.seed(server); });
        QVERIFY(journey->signIn());
        QVERIFY(c.open(*journey));
        // The view's answers read, then the layout passes queued behind its first frame.
        QVERIFY(journey->settleWithServer());
        QString problem;
        J::waitFor([&] { return (problem = c.check(*journey)).isEmpty(); });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(journey->window()->width(), kWidth);
    }
};

RZ_TEST_CLASS(ServerSizedViewsJourneyTest)
#include "server_sized_views_journey_test.moc"
