// The files page against the local server: the home's filters, the error view, restoring
// from the trash, the narrow layout and the date texts.
#include "core/widgets/notice_host.h"
#include "features/files/data/files_repository.h"
#include "features/files/presentation/files_item_table.h"
#include "features/files/presentation/files_screen.h"
#include "features/files/presentation/files_sidebar.h"
#include "features/files/presentation/files_views.h"
#include "kit/http/http_client.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/notices_seen.h"
#include "support/test_group.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <memory>

// Shows the files page in a real window, drives it with clicks and keys on widgets found by object
// name, and reads back texts, rows, painted images or the server's log. show() builds a new
// window, cubit and screen over the client made in init(), and waitForView() then runs the event
// loop until the loaded view is visible. Fault rules are added before show() when the first load
// must meet them, and after it when only a later click should. Texts, dates and grouping are
// tested directly on the functions that compute them, without a window.
class FilesScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void homeFiltersWithoutRequests();
    void errorTextByKind_data();
    void errorTextByKind();
    void timeoutShowsTheLoadText();
    void restoresFromTheTrash();
    void narrowWindowUsesADrawer();
    void sidebarGroupCollapses();
    void everyNewSidebarStartsExpanded();
    void selectedTileFadesIn();
    void dateCourte_data();
    void dateCourte();
    void dateLongue();
    void sharedCardsAndPeople();
    void paintedNamesLoseBidiControls_data();
    void paintedNamesLoseBidiControls();
    void driveIdsStayOutOfStyleSheets_data();
    void driveIdsStayOutOfStyleSheets();
    void answersBeyondTheLimitsAreLeftOut();

private:
    // Opens a section after the home has loaded, the server answering `path` with `body`.
    void openWithAnswer(const QString &section, const QString &path, const QByteArray &body);
    // The default width gives the wide layout with its fixed sidebar; the page turns compact below
    // 840.
    FilesScreen *show(int width = 1200);
    template<class View>
    View *waitForView(const QString &name);
    QStringList tableNames() const;

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<MailApiClient> api_;
    std::unique_ptr<QWidget> window_;
    // Owned by window_ as its child, so it is valid only until the next show() or cleanup().
    FilesScreen *screen_ = nullptr;
};

void FilesScreenTest::init()
{
    suite_ = std::make_unique<LocalSuiteFixture>();
    api_ = apiClientFor(*suite_);
}

void FilesScreenTest::cleanup()
{
    // The window goes first and takes the screen with it, while the client and the server its
    // requests may use still exist.
    window_.reset();
    screen_ = nullptr;
    api_.reset();
    suite_.reset();
}

// May be called more than once in a test: assigning window_ destroys the earlier window and its
// screen.
FilesScreen *FilesScreenTest::show(int width)
{
    window_ = std::make_unique<QWidget>();
    window_->resize(width, 800);
    auto *layout = new QVBoxLayout(window_.get());
    // Without margins the screen is exactly as wide as the window, so the tests at 839 and 840 hit
    // the layout limit precisely.
    layout->setContentsMargins(0, 0, 0, 0);
    auto cubit = std::make_shared<FilesCubit>(std::make_shared<FilesRepository>(api_));
    screen_ = new FilesScreen(cubit, {}, window_.get());
    layout->addWidget(screen_);
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get()))
        qWarning("the window was not exposed");
    return screen_;
}

// Looks the view up again in each round, because it may not be created until the answers arrive.
// qWait() runs the event loop, which lets those answers in. After the time limit it warns and
// gives null.
template<class View>
View *FilesScreenTest::waitForView(const QString &name)
{
    View *view = nullptr;
    QDeadlineTimer deadline(hang_guard::kLimitMs);
    while (!deadline.hasExpired()) {
        view = screen_->findChild<View *>(name);
        if (view && view->isVisible())
            return view;
        QTest::qWait(10);
    }
    qWarning("no visible view %s", qPrintable(name));
    return nullptr;
}

// A missing or hidden table gives an empty list, just as a table without rows does. A test waiting
// for a row to vanish must therefore also ask for a list that is not empty.
QStringList FilesScreenTest::tableNames() const
{
    QStringList names;
    auto *table = screen_->findChild<FilesTable *>(QStringLiteral("filesTable"));
    if (!table || !table->isVisible())
        return names;
    for (const FilesTableRow &row : table->tableModel()->rows())
        names << row.item.name.rawForWire();
    return names;
}

// The log is cleared once the home is loaded and must still be empty at the end, so the chips and
// the text field work on the rows already there.
void FilesScreenTest::homeFiltersWithoutRequests()
{
    show();
    auto *home = waitForView<FilesHomeView>(QStringLiteral("filesHome"));
    const QStringList all = tableNames();
    QVERIFY(all.contains(QStringLiteral("EXPORT VENTES.XLSX")));
    QVERIFY(all.contains(QStringLiteral("Projets"))); // folders are listed too
    suite_->clearRequests();

    auto *excel = home->findChild<QPushButton *>(QStringLiteral("filesFilter_Excel"));
    QTest::mouseClick(excel, Qt::LeftButton);
    QCOMPARE(home->family(), QStringLiteral("Excel"));
    QVERIFY(excel->isChecked());
    QVERIFY(tableNames().contains(QStringLiteral("EXPORT VENTES.XLSX"))); // upper-case suffix
    // ".xls" is looked for in the lower-cased name, so it covers .xls and .xlsx in any case.
    for (const QString &name : tableNames())
        QVERIFY2(name.toLower().contains(QLatin1String(".xls")), qPrintable(name));
    // Choosing the selected chip keeps it.
    QTest::mouseClick(excel, Qt::LeftButton);
    QVERIFY(excel->isChecked());

    QTest::mouseClick(home->findChild<QPushButton *>(QStringLiteral("filesFilter_Autres")), Qt::LeftButton);
    QVERIFY(tableNames().contains(QStringLiteral("Projets"))); // a folder with a plain name

    // Back to the full list first, so that only the text decides which rows remain.
    QTest::mouseClick(home->findChild<QPushButton *>(QStringLiteral("filesFilter_Tout")), Qt::LeftButton);
    auto *field = home->findChild<QLineEdit *>(QStringLiteral("filesNameFilter"));
    field->setFocus();
    // The spaces around the word and its case must not count: "  BUDGET " still finds "Budget
    // 2025.xlsx" and nothing else.
    QTest::keyClicks(field, QStringLiteral("  BUDGET "));
    QCOMPARE(tableNames(), QStringList{QStringLiteral("Budget 2025.xlsx")});
    field->clear();
    QTest::keyClicks(field, QStringLiteral("zzz"));
    QVERIFY(tableNames().isEmpty());
    bool said = false;
    // Several labels may carry this name, so it is enough that one of them is visible with the
    // right text.
    for (QLabel *label : home->findChildren<QLabel *>(QStringLiteral("filesEmpty")))
        said = said
               || (label->isVisible()
                   && label->text() == QStringLiteral("Aucun fichier ne correspond à ce filtre."));
    QVERIFY(said);
    QVERIFY(suite_->requests().isEmpty());
}

// Only a lost connection and an expired session have a text of their own; a timeout and a server
// error share the general one.
void FilesScreenTest::errorTextByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("network") << int(AppErrorKind::network)
                             << QStringLiteral("Connexion impossible. Vérifiez votre réseau.");
    QTest::newRow("session") << int(AppErrorKind::unauthorized)
                             << QStringLiteral("Session expirée. Reconnectez-vous.");
    QTest::newRow("timeout") << int(AppErrorKind::timeout)
                             << QStringLiteral("Impossible de charger vos fichiers.");
    QTest::newRow("server") << int(AppErrorKind::server)
                            << QStringLiteral("Impossible de charger vos fichiers.");
}

void FilesScreenTest::errorTextByKind()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QCOMPARE(files_views::errorText(AppError(AppErrorKind(kind))), text);
}

void FilesScreenTest::timeoutShowsTheLoadText()
{
    // Set before show(), because showing the page starts the load that has to time out.
    api_->http()->setReceiveTimeout(std::chrono::milliseconds(300));
    localsuite::FaultRule slow;
    slow.method = QStringLiteral("GET");
    slow.path = QStringLiteral("/api/v1/drives/shared-with-me");
    // Kept back until the client gave up waiting.
    const auto held = std::make_shared<std::atomic<bool>>(true);
    const auto release = qScopeGuard([held] { held->store(false); });
    slow.holdWhile = [held] { return held->load(); };
    suite_->addFault(slow);
    show();
    auto *text = waitForView<QLabel>(QStringLiteral("filesErrorText"));
    // Released only once the error is on screen; earlier, the answer could still arrive in time.
    held->store(false);
    QCOMPARE(text->text(), QStringLiteral("Impossible de charger vos fichiers."));
    // Retrying reloads the home; its requests get their answers, however slow the machine.
    api_->http()->setReceiveTimeout(hang_guard::kLimit);
    // The rule's flag is down by now, so the same path is no longer held back for this second
    // load.
    QTest::mouseClick(screen_->findChild<QPushButton *>(QStringLiteral("filesRetry")), Qt::LeftButton);
    waitForView<FilesHomeView>(QStringLiteral("filesHome"));
}

void FilesScreenTest::restoresFromTheTrash()
{
    show();
    waitForView<FilesHomeView>(QStringLiteral("filesHome"));
    QTest::mouseClick(screen_->findChild<QWidget *>(QStringLiteral("filesSection_corbeille")), Qt::LeftButton);
    waitForView<QWidget>(QStringLiteral("filesTrash"));
    FilesTable *table = nullptr;
    // The table is looked up again on each try, as it may appear only after the trash view itself.
    QTRY_VERIFY((table = screen_->findChild<FilesTable *>(QStringLiteral("filesTable")))
                && table->isVisible());
    QVERIFY(tableNames().contains(QStringLiteral("Ancien devis.pdf")));
    suite_->clearRequests();
    // The restore button is painted inside the table rather than being a widget, so the test asks
    // for its rectangle and clicks the viewport there.
    const QRect button = table->restoreRect(QStringLiteral("itm-devis"));
    // An empty rectangle would mean no button for this id, and the click would land somewhere
    // else.
    QVERIFY(!button.isEmpty());
    // Created before the click, so that the notice cannot appear unseen.
    NoticesSeen seen;
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, button.center());
    QTRY_VERIFY2(seen.saw(QStringLiteral("Ancien devis.pdf restauré.")), qPrintable(seen.texts().join('|')));
    // Asking for remaining rows keeps a moment without a visible table, during the reload, from
    // passing as success.
    QTRY_VERIFY(!tableNames().isEmpty() && !tableNames().contains(QStringLiteral("Ancien devis.pdf")));
    const auto requests = suite_->requests();
    QVERIFY(!requests.isEmpty());
    // Only the first request is compared, since the reload of the trash follows it.
    QCOMPARE(requests.first().method, QStringLiteral("POST"));
    QCOMPARE(requests.first().path, QStringLiteral("/api/v1/drives/drv-perso/trash/itm-devis/restore"));
    QCOMPARE(requests.first().body, QByteArray("{}"));

    // A refused restore says so and keeps the rows.
    localsuite::FaultRule refuse;
    refuse.method = QStringLiteral("POST");
    refuse.path = QStringLiteral("/api/v1/drives/*");
    refuse.status = 500;
    suite_->addFault(refuse);
    // Looked up again, since the reload may have put another table in place.
    table = screen_->findChild<FilesTable *>(QStringLiteral("filesTable"));
    const QStringList before = tableNames();
    // Forgets the earlier notice, so the next wait sees only what the refused restore says.
    seen.clear();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->restoreRect(QStringLiteral("itm-brouillon")).center());
    QTRY_VERIFY2(seen.saw(QStringLiteral("Restauration impossible.")), qPrintable(seen.texts().join('|')));
    QCOMPARE(tableNames(), before);
}

// Pins the limit between the layouts from both sides: 839 is compact, 840 is not.
void FilesScreenTest::narrowWindowUsesADrawer()
{
    show(839);
    waitForView<FilesHomeView>(QStringLiteral("filesHome"));
    QVERIFY(screen_->isCompact());
    auto *bar = screen_->findChild<QWidget *>(QStringLiteral("filesCompactBar"));
    QVERIFY(bar->isVisible());
    QVERIFY(!screen_->sidebar()->isVisible());
    QTest::mouseClick(screen_->findChild<QWidget *>(QStringLiteral("filesSidebarToggle")), Qt::LeftButton);
    QVERIFY(screen_->isDrawerOpen());
    QTRY_VERIFY(screen_->sidebar()->isVisible());
    QTest::mouseClick(screen_->findChild<QWidget *>(QStringLiteral("filesSection_favoris")), Qt::LeftButton);
    // Checked without waiting: choosing a section closes the drawer within the click itself.
    QVERIFY(!screen_->isDrawerOpen());
    QCOMPARE(screen_->findChild<QLabel *>(QStringLiteral("filesCompactTitle"))->text(),
             QStringLiteral("Favoris"));
    waitForView<QWidget>(QStringLiteral("filesList"));

    window_->resize(840, 800);
    // The layout follows the resize through events, so this is waited for; once it holds, the bar
    // must already be hidden.
    QTRY_VERIFY(!screen_->isCompact());
    QVERIFY(!bar->isVisible());
    QTRY_VERIFY(screen_->sidebar()->isVisible());
}

// Uses a sidebar on its own, without the page or the server. The two callbacks only record what
// the sidebar reports.
void FilesScreenTest::sidebarGroupCollapses()
{
    QList<FilesSection> chosen;
    int created = 0;
    FilesSidebar sidebar(
        FilesSection::accueil, [&chosen](FilesSection s) { chosen << s; }, [&created] { ++created; });
    sidebar.resize(300, 700);
    sidebar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
    for (FilesSection s : files_section::all())
        QVERIFY(sidebar.findChild<QWidget *>(QStringLiteral("filesSection_") + files_section::name(s))
                    ->isVisible());
    auto *header = sidebar.findChild<QWidget *>(QStringLiteral("filesBrowseByHeader"));
    // The header folds its group: media and people disappear, and the second click brings the
    // group back, checked on meetings.
    QTest::mouseClick(header, Qt::LeftButton);
    QVERIFY(!sidebar.findChild<QWidget *>(QStringLiteral("filesSection_media"))->isVisible());
    QVERIFY(!sidebar.findChild<QWidget *>(QStringLiteral("filesSection_personnes"))->isVisible());
    QTest::mouseClick(header, Qt::LeftButton);
    QVERIFY(sidebar.findChild<QWidget *>(QStringLiteral("filesSection_reunions"))->isVisible());
    // The current section calls again.
    QTest::mouseClick(sidebar.findChild<QWidget *>(QStringLiteral("filesSection_accueil")), Qt::LeftButton);
    // One entry in all: the header clicks chose nothing, and clicking the section already shown
    // still reports it. The page relies on that to reload the section.
    QCOMPARE(chosen, QList<FilesSection>{FilesSection::accueil});
    QTest::mouseClick(sidebar.findChild<QWidget *>(QStringLiteral("filesCreateButton")), Qt::LeftButton);
    QCOMPARE(created, 1);
}

// The row and the drawer each show a sidebar of their own, made when it shows: a group folded
// in the row or in a drawer is open again in the next drawer and back in the row.
void FilesScreenTest::everyNewSidebarStartsExpanded()
{
    show(1200);
    waitForView<FilesHomeView>(QStringLiteral("filesHome"));
    // Searches for the entry on each call, because the sidebar is replaced during the test and a
    // kept pointer would refer to a deleted one.
    const auto mediaShown = [this] {
        auto *media = screen_->findChild<QWidget *>(QStringLiteral("filesSection_media"));
        return media && media->isVisible();
    };
    // Toggles the group, so each use here must start from an open group in order to fold it.
    const auto fold = [this] {
        QTest::mouseClick(screen_->findChild<QWidget *>(QStringLiteral("filesBrowseByHeader")),
                          Qt::LeftButton);
    };
    QVERIFY(mediaShown());
    fold();
    QVERIFY(!mediaShown());

    window_->resize(839, 800);
    QTRY_VERIFY(screen_->isCompact());
    QTest::mouseClick(screen_->findChild<QWidget *>(QStringLiteral("filesSidebarToggle")), Qt::LeftButton);
    QVERIFY(screen_->isDrawerOpen());
    // Still open, although the group was folded in the row a moment ago.
    QTRY_VERIFY(mediaShown());
    fold();
    QVERIFY(!mediaShown());
    // A click beside the drawer closes it; the next one opens with the group shown.
    auto *scrim = screen_->findChild<QWidget *>(QStringLiteral("filesDrawerScrim"));
    // Aims 10 pixels from the right edge at half height, since the centre of the scrim could lie
    // under the drawer.
    QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(scrim->width() - 10, scrim->height() / 2));
    QVERIFY(!screen_->isDrawerOpen());
    QTest::mouseClick(screen_->findChild<QWidget *>(QStringLiteral("filesSidebarToggle")), Qt::LeftButton);
    QTRY_VERIFY(mediaShown());
    // Just one sidebar may remain, so the lookups by name above cannot hit a leftover from the row
    // or the first drawer.
    QCOMPARE(screen_->findChildren<FilesSidebar *>().size(), 1);

    // Folded once more, so that the return to the wide layout is tested from a folded drawer.
    fold();
    window_->resize(1200, 800);
    QTRY_VERIFY(!screen_->isCompact());
    QTRY_VERIFY(mediaShown());
    // Only the folding starts afresh; the new sidebar still marks the section the page shows.
    QCOMPARE(screen_->sidebar()->current(), FilesSection::accueil);
}

// Choosing a section tints its entry over 200 ms rather than at once, and the entry left
// loses its tint the same way (the fade runs outside automated tests only).
void FilesScreenTest::selectedTileFadesIn()
{
    // Kept so that the guard below can put it back even when a check returns early; later tests in
    // the process read the same environment.
    const QByteArray automated = qgetenv("REZADAZED_AUTOMATED_TEST");
    qunsetenv("REZADAZED_AUTOMATED_TEST");
    const auto restore = qScopeGuard([&] { qputenv("REZADAZED_AUTOMATED_TEST", automated); });
    // Declared before it is assigned because the callback captures the pointer itself by
    // reference. It runs only on a click, when the pointer is already set.
    FilesSidebar *sidebar = nullptr;
    sidebar = new FilesSidebar(FilesSection::accueil, [&sidebar](FilesSection s) { sidebar->setCurrent(s); },
                               {});
    // The sidebar has no parent, so this deletes it on any way out of the test.
    std::unique_ptr<FilesSidebar> owner(sidebar);
    sidebar->resize(300, 700);
    sidebar->show();
    QVERIFY(QTest::qWaitForWindowExposed(sidebar));
    auto *home = sidebar->findChild<QWidget *>(QStringLiteral("filesSection_accueil"));
    auto *favourites = sidebar->findChild<QWidget *>(QStringLiteral("filesSection_favoris"));
    // A spot near the right end of an entry, where only its background is painted.
    const auto colourOf = [](QWidget *tile) {
        const QImage image = tile->grab().toImage();
        return image.pixelColor(image.width() - 6, image.height() / 2);
    };
    const QColor tinted = colourOf(home);
    const QColor plain = colourOf(favourites);
    // If both colours were equal, the comparisons below would prove nothing.
    QVERIFY(tinted != plain);

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(favourites, Qt::LeftButton);
    // Right after the click the full tint must not be there yet; a change at once would show it
    // here.
    QVERIFY(colourOf(favourites) != tinted);
    QTRY_COMPARE_WITH_TIMEOUT(colourOf(favourites), tinted, hang_guard::kLimitMs);
    // The clock started before the click, so a slow machine can only lengthen the time. 150 leaves
    // 50 ms of slack below the nominal 200, as the colour may round to its final value a little
    // early.
    QVERIFY2(clock.elapsed() >= 150, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(colourOf(home), plain, hang_guard::kLimitMs);
}

// The rows fix both ends of the span written as weekday and time. 6 March 16:00 is 5 days and 23
// hours back and still inside; 5 March 14:00 is 7 days and 1 hour back and gives day and month.
// Ahead, 10 hours is inside and 25 hours is not.
void FilesScreenTest::dateCourte_data()
{
    // Now: Wednesday 12 March 2025, 15:00 in Paris.
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QString>("text");
    // An invalid date marks the absent one; the test turns it into an empty optional before the
    // call.
    QTest::newRow("absent") << QDateTime() << QStringLiteral("—");
    QTest::newRow("three days ago") << QDateTime(QDate(2025, 3, 9), QTime(9, 5))
                                    << QStringLiteral("dim. à 09:05");
    QTest::newRow("hours ahead") << QDateTime(QDate(2025, 3, 13), QTime(1, 0))
                                 << QStringLiteral("jeu. à 01:00");
    QTest::newRow("six days") << QDateTime(QDate(2025, 3, 6), QTime(16, 0)) << QStringLiteral("jeu. à 16:00");
    QTest::newRow("seven days") << QDateTime(QDate(2025, 3, 5), QTime(14, 0)) << QStringLiteral("5 mars");
    QTest::newRow("a day ahead") << QDateTime(QDate(2025, 3, 13), QTime(16, 0)) << QStringLiteral("13 mars");
    // The short form leaves out the year, even for a date in another one.
    QTest::newRow("long ago") << QDateTime(QDate(2024, 8, 1), QTime(8, 0)) << QStringLiteral("1 août");
}

void FilesScreenTest::dateCourte()
{
    QFETCH(QDateTime, date);
    QFETCH(QString, text);
    // The present moment is passed in, so the results do not depend on the day the test runs.
    const QDateTime now(QDate(2025, 3, 12), QTime(15, 0));
    QCOMPARE(FilesScreen::dateCourte(date.isValid() ? std::optional<QDateTime>(date) : std::nullopt, now),
             text);
}

void FilesScreenTest::dateLongue()
{
    // The long form has the year and pads the day to two digits: "05 mars 2024", where the short
    // form writes "5 mars".
    QCOMPARE(FilesScreen::dateLongue(QDateTime(QDate(2024, 3, 5), QTime(10, 0))),
             QStringLiteral("05 mars 2024"));
    QCOMPARE(FilesScreen::dateLongue(std::nullopt), QStringLiteral("—"));
}

void FilesScreenTest::sharedCardsAndPeople()
{
    SharedItem anonymous;
    anonymous.item.name = kit::OutsideText(QStringLiteral("a"));
    SharedItem undated;
    undated.sharedByUserId = QStringLiteral("u1");
    const QDateTime now = QDateTime::currentDateTime();
    // Without a sharer the line ends after the words. With a sharer but no date, a dash takes the
    // date's place.
    QCOMPARE(files_views::sharedCardLine(anonymous, now), QStringLiteral("Partagé avec vous"));
    QCOMPARE(files_views::sharedCardLine(undated, now), QStringLiteral("Partagé avec vous —"));

    QList<SharedItem> entries;
    for (int i = 0; i < 7; ++i) {
        SharedItem e;
        e.item.id = QString::number(i);
        e.sharedByUserId = QStringLiteral("u1");
        entries << e;
    }
    // One anonymous entry goes between the others and one at the end. The nine entries must still
    // give two groups, seven for u1 and two under "inconnu", so entries need not be neighbours to
    // be grouped.
    entries.insert(2, anonymous);
    entries << anonymous;
    const auto groups = files_views::peopleGroups(entries);
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups.at(0).first, QStringLiteral("u1"));
    QCOMPARE(groups.at(0).second.size(), 7);
    QCOMPARE(groups.at(1).first, QStringLiteral("inconnu"));
    QCOMPARE(groups.at(1).second.size(), 2);

    // On screen, seven entries of one sharer give six chips.
    show();
    waitForView<FilesHomeView>(QStringLiteral("filesHome"));
    // Added after the home has loaded, because the home asks the same path and would have received
    // this answer.
    localsuite::FaultRule seven;
    seven.method = QStringLiteral("GET");
    seven.path = QStringLiteral("/api/v1/drives/shared-with-me");
    seven.status = 200;
    QByteArray body = R"({"data":[)";
    // Builds the ids s0 to s6, all shared by u1; the comma is left out before the first element to
    // keep the JSON valid.
    for (int i = 0; i < 7; ++i)
        body += QByteArray(i ? "," : "") + R"({"item":{"id":"s)" + QByteArray::number(i)
                + R"(","name":"Fichier"},"sharedByUserId":"u1"})";
    body += "]}";
    seven.body = body;
    suite_->addFault(seven);
    QTest::mouseClick(screen_->findChild<QWidget *>(QStringLiteral("filesSection_personnes")), Qt::LeftButton);
    auto *group = waitForView<QWidget>(QStringLiteral("filesPeopleGroup_u1"));
    // Counts by name prefix among all the group's descendants: seven entries came in and six may
    // be shown.
    int chips = 0;
    for (QWidget *w : group->findChildren<QWidget *>())
        if (w->objectName().startsWith(QLatin1String("filesPersonChip_")))
            ++chips;
    QCOMPARE(chips, 6);
}

// Waits for the home first, so the rule meets the request caused by the click and not the first
// load. With "accueil" this works because clicking the current section loads it again.
void FilesScreenTest::openWithAnswer(const QString &section, const QString &path, const QByteArray &body)
{
    show();
    waitForView<FilesHomeView>(QStringLiteral("filesHome"));
    localsuite::FaultRule answer;
    answer.method = QStringLiteral("GET");
    answer.path = path;
    answer.status = 200;
    answer.body = body;
    suite_->addFault(answer);
    QTest::mouseClick(screen_->findChild<QWidget *>(QStringLiteral("filesSection_") + section),
                      Qt::LeftButton);
}

// Each kind of painted name in the drive (a people chip, a media tile, a table row) draws a
// name with bidirectional controls exactly as the same name without them.
void FilesScreenTest::paintedNamesLoseBidiControls_data()
{
    // Each row names a section, the request that fills it, an answer with one item, and the widget
    // painting that item's name.
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body"); // "%1" stands for the name
    QTest::addColumn<QString>("drawn");   // the widget that draws the name
    QTest::newRow("people chip") << QStringLiteral("personnes")
                                 << QStringLiteral("/api/v1/drives/shared-with-me")
                                 << QByteArray(
                                        R"({"data":[{"item":{"id":"s1","name":"%1"},"sharedByUserId":"u1"}]})")
                                 << QStringLiteral("filesPersonChip_s1");
    // The name has no picture suffix, so the image type in the answer is what makes the item count
    // as media.
    QTest::newRow("media tile") << QStringLiteral("media") << QStringLiteral("/api/v1/drives/recent-items")
                                << QByteArray(R"({"data":[{"id":"m1","name":"%1","mimeType":"image/png"}]})")
                                << QStringLiteral("filesMediaGrid");
    QTest::newRow("table row") << QStringLiteral("favoris") << QStringLiteral("/api/v1/starred")
                               << QByteArray(R"({"data":[{"id":"f1","name":"%1","size":1000}]})")
                               << QStringLiteral("filesTable");
}

void FilesScreenTest::paintedNamesLoseBidiControls()
{
    QFETCH(QString, section);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, drawn);
    // Opens a new window with the name put into the answer and gives the painting of the widget,
    // or a null image if the widget never shows.
    const auto drawnWith = [&](const QString &name) {
        openWithAnswer(section, path, QString::fromUtf8(body).arg(name).toUtf8());
        QWidget *widget = waitForView<QWidget>(drawn);
        if (!widget)
            return QImage();
        // Leaves a moment for layout and pending repaints, so both pictures are taken of a settled
        // page.
        QTest::qWait(50);
        // A scroll area paints its content in the viewport, so that is what gets compared; a chip
        // is taken as it is.
        if (auto *view = qobject_cast<QAbstractScrollArea *>(widget))
            widget = view->viewport();
        return widget->grab().toImage();
    };
    // U+202E forces right-to-left order until U+202C, so a text engine obeying it would paint
    // "gnp.exe" as "exe.png". U+2067 and U+2069 do the like for an isolated run. The second name
    // is the same text without the four controls.
    const QImage spoofed = drawnWith(QStringLiteral("Report \u202Egnp.exe\u202C (12 KB) \u2067x\u2069"));
    const QImage plain = drawnWith(QStringLiteral("Report gnp.exe (12 KB) x"));
    // Two null images would compare equal, so one of them must be a real picture.
    QVERIFY(!plain.isNull());
    QCOMPARE(spoofed, plain);
}

// An item's id is the server's: one written into a style sheet's selector could close it and
// restyle or hide the rest of the page. The home with such an id on a shared card looks exactly
// as with a plain one, and no style sheet of the page holds it.
void FilesScreenTest::driveIdsStayOutOfStyleSheets_data()
{
    // The ids start with "s1", the plain id they are compared with, and continue with pieces of
    // style sheet syntax.
    QTest::addColumn<QString>("id");
    QTest::newRow("closes the rule") << QStringLiteral("s1 } QWidget { background: red; } QFrame#x");
    QTest::newRow("opens a block") << QStringLiteral("s1 { color: red");
    QTest::newRow("hides everything") << QStringLiteral("s1} * { max-height: 0px; } x{");
    QTest::newRow("comment") << QStringLiteral("s1 /* ");
}

void FilesScreenTest::driveIdsStayOutOfStyleSheets()
{
    QFETCH(QString, id);
    const auto homeWith = [&](const QString &itemId) {
        // Built as JSON objects rather than by joining text, so the id is escaped as needed and
        // arrives unchanged.
        QJsonObject item{{QStringLiteral("id"), itemId}, {QStringLiteral("name"), QStringLiteral("Budget")}};
        QJsonObject entry{{QStringLiteral("item"), item},
                          {QStringLiteral("sharedByUserId"), QStringLiteral("u1")}};
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonArray{entry}}})
                                    .toJson(QJsonDocument::Compact);
        openWithAnswer(QStringLiteral("accueil"), QStringLiteral("/api/v1/drives/shared-with-me"), body);
        // The card's object name holds the raw id, so finding it shows that the id came through
        // whole.
        QWidget *card = waitForView<QWidget>(QStringLiteral("filesSharedCard_") + itemId);
        if (!card)
            return QImage();
        // Goes through the widgets of the whole screen. A style sheet containing the id gives a
        // null image, which fails the check after the call.
        for (QWidget *w : screen_->findChildren<QWidget *>())
            if (w->styleSheet().contains(itemId))
                return QImage();
        // Climbs from the card to the home view, so the picture covers what surrounds the card and
        // a rule that escaped its selector would show.
        QWidget *home = card;
        while (home && home->objectName() != QLatin1String("filesHome"))
            home = home->parentWidget();
        if (!home)
            return QImage();
        QTest::qWait(50);
        return home->grab().toImage();
    };
    const QImage hostile = homeWith(id);
    QVERIFY(!hostile.isNull());
    const QImage plain = homeWith(QStringLiteral("s1"));
    QVERIFY(!plain.isNull());
    QCOMPARE(hostile, plain);
}

// A server that ignores the limits asked for: the home shows 12 cards and 30 recent rows, the
// people view the first 100 entries, as asked; widgets are not built for the rest.
void FilesScreenTest::answersBeyondTheLimitsAreLeftOut()
{
    QByteArray shared = R"({"data":[)";
    QByteArray recent = R"({"data":[)";
    // Each entry has a sharer of its own, u0 to u149, so in the people view one entry makes one
    // group and the group names tell which entries were kept.
    for (int i = 0; i < 150; ++i) {
        const QByteArray n = QByteArray::number(i);
        shared += QByteArray(i ? "," : "") + R"({"item":{"id":"s)" + n + R"(","name":"Partage )" + n
                  + R"("},"sharedByUserId":"u)" + n + R"("})";
        recent += QByteArray(i ? "," : "") + R"({"id":"r)" + n + R"(","name":"Récent )" + n + R"("})";
    }
    shared += "]}";
    recent += "]}";
    for (const QString &path :
         {QStringLiteral("/api/v1/drives/shared-with-me"), QStringLiteral("/api/v1/drives/recent-items")}) {
        localsuite::FaultRule answer;
        answer.method = QStringLiteral("GET");
        answer.path = path;
        answer.status = 200;
        answer.body = path.endsWith(QLatin1String("recent-items")) ? recent : shared;
        // Stays in force, because shared-with-me is asked twice: by the home and then by the
        // people view.
        answer.count = -1;
        suite_->addFault(answer);
    }
    show();
    auto *home = waitForView<FilesHomeView>(QStringLiteral("filesHome"));
    QVERIFY(home);
    // Cards are counted as widgets, so ones built but hidden would count too: 12 of the 150 may
    // exist.
    int cards = 0;
    for (QWidget *w : home->findChildren<QWidget *>())
        if (w->objectName().startsWith(QLatin1String("filesSharedCard_")))
            ++cards;
    QCOMPARE(cards, FilesCubit::kHomeSharedLimit);
    // Asks the model for its rows, so the result does not depend on how many fit in the window.
    QCOMPARE(home->table()->tableModel()->rowCount(), FilesCubit::kHomeRecentLimit);

    QTest::mouseClick(screen_->findChild<QWidget *>(QStringLiteral("filesSection_personnes")), Qt::LeftButton);
    // The first 100 entries are numbers 0 to 99, so u99 is the last group to appear.
    QVERIFY(waitForView<QWidget>(QStringLiteral("filesPeopleGroup_u99")));
    // Checked once u99 is visible, so the view is filled and u100 is missing because it was left
    // out, not because it is late.
    QVERIFY(!screen_->findChild<QWidget *>(QStringLiteral("filesPeopleGroup_u100")));
}

RZ_TEST_CLASS(FilesScreenTest)
#include "files_screen_test.moc"
