// The files page through the running window: reached from the module rail, its sections by
// mouse, the home's filters by keyboard, a restore from the trash; no text is cut on any of
// its screens, in both themes, narrow and wide.
#include "app/shell/module_page_frame.h"
#include "app/shell/module_rail.h"
#include "app/shell/shell_texts.h"
#include "app/shell/title_bar.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/sideways_band.h"
#include "features/files/presentation/files_item_table.h"
#include "features/files/presentation/files_screen.h"
#include "features/files/presentation/files_views.h"
#include "journeys/files/files_journey.h"
#include "kit/launcher/fake_launcher.h"
#include "support/journey_harness.h"
#include "support/notices_seen.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QtTest>

namespace {

using files_journey::filesScreen;

bool sectionShown(FilesSection section)
{
    FilesScreen *screen = filesScreen();
    if (!screen)
        return false;
    const auto *loaded = std::get_if<FilesLoaded>(&screen->cubit()->state());
    return loaded && loaded->section == section;
}

QStringList recentNames()
{
    QStringList names;
    FilesScreen *screen = filesScreen();
    auto *home = screen ? screen->findChild<FilesHomeView *>() : nullptr;
    if (!home || !home->table()->isVisible())
        return names;
    for (const FilesTableRow &row : home->table()->tableModel()->rows())
        names << row.item.name.rawForWire();
    return names;
}

ModulePageFrame *filesPage()
{
    return JourneyHarness::find<ModulePageFrame>(QStringLiteral("filesModulePage"));
}

// True when the card lies wholly in sight in its row, under neither edge arrow.
bool filesCardInSight(const QString &itemId)
{
    auto *strip = JourneyHarness::find<SidewaysBand>(QStringLiteral("filesSharedCards"));
    return strip && strip->isInSight(JourneyHarness::find(QStringLiteral("filesSharedCard_") + itemId));
}

} // namespace

class FilesJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

    bool openFiles()
    {
        if (!journey->signIn())
            return false;
        if (!JourneyHarness::click(QStringLiteral("railFiles")))
            return false;
        return JourneyHarness::waitFor(
                   [this] { return journey->location() == QLatin1String("/files") && filesScreen(); })
               && JourneyHarness::waitFor([] { return sectionShown(FilesSection::accueil); });
    }

private Q_SLOTS:
    void cleanup()
    {
        JourneyHarness::saveScreenshotIfFailed();
        journey.reset();
    }

    // "Create or upload" hands the drive to the desktop: when neither the drive app nor the
    // browser takes it, the window says so; when one does, it says nothing.
    void createOrUploadSaysWhenNothingOpens_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::newRow("nothing opens") << false;
        QTest::newRow("the browser opens") << true;
    }
    void createOrUploadSaysWhenNothingOpens()
    {
        QFETCH(bool, opens);
        auto launcher = std::make_shared<kit::FakeLauncher>();
        launcher->answer(QStringLiteral("dozozadove"), kit::FakeLauncher::Answer::notOpened);
        launcher->answerOthers(opens ? kit::FakeLauncher::Answer::opened
                                     : kit::FakeLauncher::Answer::notOpened);
        kit::Launcher::setCurrent(launcher);
        const auto restore = qScopeGuard([] { kit::Launcher::setCurrent(nullptr); });
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openFiles());
        QVERIFY(JourneyHarness::click(QStringLiteral("filesCreateButton")));
        QVERIFY(JourneyHarness::waitFor([&launcher] { return launcher->calls().size() == 2; }));
        QCOMPARE(launcher->calls().at(0).url.scheme(), QStringLiteral("dozozadove"));
        QVERIFY(launcher->calls().at(1).url.path().endsWith(QLatin1String("/drive")));
        const QString failure = QStringLiteral("Could not open it: no application on this computer took it.");
        if (opens) {
            // What the answers start has run: no failure is said.
            QVERIFY(journey->settleWithServer());
            QVERIFY(!journey->notices().saw(failure));
        } else {
            QVERIFY(JourneyHarness::waitFor([&] { return journey->notices().saw(failure); }));
        }
        const QStringList cuts = JourneyHarness::cutTexts(filesPage());
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }

    void railOpensFilesAndEverySection()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openFiles());
        auto *page = JourneyHarness::find<QWidget>(QStringLiteral("filesModulePage"));
        QVERIFY(page);
        QVERIFY(page->findChild<MailTitleBar *>());
        auto *rail = page->findChild<ModuleRail *>();
        QVERIFY(rail && rail->target() == ModuleRailTarget::files);
        for (FilesSection s : files_section::all()) {
            QVERIFY(JourneyHarness::click(QStringLiteral("filesSection_") + files_section::name(s)));
            QVERIFY2(JourneyHarness::waitFor([s] { return sectionShown(s); }),
                     qPrintable(files_section::name(s)));
        }
        // Leaving through the rail.
        QVERIFY(JourneyHarness::click(QStringLiteral("railMail")));
        QVERIFY(JourneyHarness::waitFor(
            [this] { return journey->location().startsWith(QLatin1String("/mail")); }));
    }

    void homeFiltersByKeyboard()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openFiles());
        QVERIFY(JourneyHarness::waitFor([] { return !recentNames().isEmpty(); }));
        journey->server().clearRequests();
        // Focus the first chip, then move along the chips with Tab and choose with Space.
        QVERIFY(JourneyHarness::click(QStringLiteral("filesFilter_Tout")));
        JourneyHarness::press(Qt::Key_Tab);
        JourneyHarness::press(Qt::Key_Tab);
        QCOMPARE(JourneyHarness::focusWidget()->objectName(), QStringLiteral("filesFilter_Excel"));
        JourneyHarness::press(Qt::Key_Space);
        QVERIFY(JourneyHarness::waitFor([] {
            const QStringList names = recentNames();
            return !names.isEmpty() && names.contains(QStringLiteral("EXPORT VENTES.XLSX"))
                   && !names.contains(QStringLiteral("Projets"));
        }));
        // On to the name field.
        for (int i = 0;
             i < 8 && JourneyHarness::focusWidget()->objectName() != QLatin1String("filesNameFilter"); ++i)
            JourneyHarness::press(Qt::Key_Tab);
        QCOMPARE(JourneyHarness::focusWidget()->objectName(), QStringLiteral("filesNameFilter"));
        JourneyHarness::type(QStringLiteral(" Budget "));
        QVERIFY(JourneyHarness::waitFor(
            [] { return recentNames() == QStringList{QStringLiteral("Budget 2025.xlsx")}; }));
        JourneyHarness::type(QStringLiteral("zz"));
        QVERIFY(JourneyHarness::waitFor([] { return recentNames().isEmpty(); }));
        QVERIFY(JourneyHarness::findByText(QStringLiteral("Aucun fichier ne correspond à ce filtre.")));
        QVERIFY(journey->server().requests().isEmpty());
    }

    void restoreFromTheTrash()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openFiles());
        QVERIFY(JourneyHarness::click(QStringLiteral("filesSection_corbeille")));
        QVERIFY(JourneyHarness::waitFor([] { return sectionShown(FilesSection::corbeille); }));
        // The section may be laid out again while the page settles (a reload after the realtime
        // channel connects): aim at the table shown at the moment of the click.
        const auto shownTable = [] {
            auto *t = filesScreen()->findChild<FilesTable *>(QStringLiteral("filesTable"));
            return t && t->isVisible() && !t->restoreRect(QStringLiteral("itm-devis")).isEmpty() ? t
                                                                                                 : nullptr;
        };
        QVERIFY(JourneyHarness::waitFor([&] { return shownTable() != nullptr; }));
        journey->server().clearRequests();
        NoticesSeen seen;
        // The restore reloads the trash: the clicked view may be gone once the click returns.
        bool clicked = false;
        for (int attempt = 0; attempt < 3 && !clicked; ++attempt) {
            FilesTable *table = shownTable();
            if (table)
                clicked = JourneyHarness::click(table->viewport(), {},
                                                table->restoreRect(QStringLiteral("itm-devis")).center());
        }
        QVERIFY(clicked);
        QVERIFY(JourneyHarness::waitFor(
            [&seen] { return seen.saw(QStringLiteral("Ancien devis.pdf restauré.")); }));
        const auto requests = journey->server().requests();
        QVERIFY(!requests.isEmpty());
        QCOMPARE(requests.first().method, QStringLiteral("POST"));
        QCOMPARE(requests.first().path, QStringLiteral("/api/v1/drives/drv-perso/trash/itm-devis/restore"));
        QCOMPARE(requests.first().body, QByteArray("{}"));
        QVERIFY(JourneyHarness::waitFor([] {
            auto *t = filesScreen()->findChild<FilesTable *>(QStringLiteral("filesTable"));
            return t && t->restoreRect(QStringLiteral("itm-devis")).isEmpty()
                   && !t->restoreRect(QStringLiteral("itm-brouillon")).isEmpty();
        }));
    }

    // The page stands in the shared module frame: the sections pane inline with a divider from
    // 840 px, in the frame's drawer below, opened by the compact bar and closed by Escape.
    void sectionsPaneInlineOrInTheDrawer_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("839") << 839 << true;
        QTest::newRow("840") << 840 << false;
    }
    void sectionsPaneInlineOrInTheDrawer()
    {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        JourneyHarness::Options options;
        options.size = QSize(width, 900);
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(openFiles());
        ModulePageFrame *page = filesPage();
        QVERIFY(page);
        QCOMPARE(page->isNarrow(), narrow);
        QCOMPARE(filesScreen()->isCompact(), narrow);
        QCOMPARE(JourneyHarness::find(QStringLiteral("filesCompactBar")) != nullptr, narrow);
        QWidget *divider = page->sideDivider();
        QCOMPARE(divider->isVisible(), !narrow);
        if (!narrow) {
            QWidget *pane = filesScreen()->sidePane();
            QCOMPARE(pane->width(), FilesScreen::kSidebarWidth);
            QCOMPARE(divider->geometry(),
                     QRect(pane->geometry().topRight() + QPoint(1, 0), QSize(1, pane->height())));
            JourneyHarness::saveScreenshot(QStringLiteral("files-840"));
            return;
        }
        QVERIFY(!JourneyHarness::find(QStringLiteral("filesSection_corbeille")));
        QVERIFY(JourneyHarness::click(QStringLiteral("filesSidebarToggle")));
        QVERIFY(JourneyHarness::waitFor([page] { return page->isDrawerOpen(); }));
        QCOMPARE(JourneyHarness::find(QStringLiteral("moduleDrawer"))->width(), FilesScreen::kSidebarWidth);
        JourneyHarness::saveScreenshot(QStringLiteral("files-839-drawer"));
        JourneyHarness::press(Qt::Key_Escape);
        QVERIFY(JourneyHarness::waitFor([page] { return !page->isDrawerOpen(); }));
        // A section chosen in the drawer closes it.
        QVERIFY(JourneyHarness::click(QStringLiteral("filesSidebarToggle")));
        QVERIFY(JourneyHarness::waitFor([page] { return page->isDrawerOpen(); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("filesSection_corbeille")));
        QVERIFY(JourneyHarness::waitFor([] { return sectionShown(FilesSection::corbeille); }));
        QVERIFY(!page->isDrawerOpen());
        QCOMPARE(JourneyHarness::find<QLabel>(QStringLiteral("filesCompactTitle"))->text(),
                 files_section::label(FilesSection::corbeille));
    }

    // The browse-by group folded in the row is shown again in the drawer of a narrower window,
    // and a fold made in one drawer does not carry to the next: each drawer opens expanded.
    void everyDrawerOpensWithTheGroupShown()
    {
        JourneyHarness::Options options;
        options.size = QSize(1000, 900);
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(openFiles());
        const auto mediaShown = [] {
            return JourneyHarness::findVisible(QStringLiteral("filesSection_media"));
        };
        QVERIFY(mediaShown());
        QVERIFY(JourneyHarness::click(QStringLiteral("filesBrowseByHeader")));
        QVERIFY(JourneyHarness::waitFor([&mediaShown] { return !mediaShown(); }));

        journey->resize(QSize(800, 900));
        ModulePageFrame *page = filesPage();
        QVERIFY(JourneyHarness::waitFor([] { return filesScreen()->isCompact(); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("filesSidebarToggle")));
        QVERIFY(JourneyHarness::waitFor([page] { return page->isDrawerOpen(); }));
        QVERIFY(JourneyHarness::waitFor(mediaShown));
        QVERIFY(JourneyHarness::click(QStringLiteral("filesBrowseByHeader")));
        QVERIFY(JourneyHarness::waitFor([&mediaShown] { return !mediaShown(); }));
        JourneyHarness::press(Qt::Key_Escape);
        QVERIFY(JourneyHarness::waitFor([page] { return !page->isDrawerOpen(); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("filesSidebarToggle")));
        QVERIFY(JourneyHarness::waitFor([page] { return page->isDrawerOpen(); }));
        QVERIFY(JourneyHarness::waitFor(mediaShown));
        const QStringList cuts = JourneyHarness::cutTexts(filesPage());
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        // Chosen from the drawer, a section of the group is shown and the drawer closes.
        QVERIFY(JourneyHarness::click(QStringLiteral("filesSection_media")));
        QVERIFY(JourneyHarness::waitFor([] { return sectionShown(FilesSection::media); }));
        QVERIFY(!page->isDrawerOpen());
    }

    // The cards shared with the user run wider than the page: the row keeps its 168 px with no
    // scroll bar, and its right arrow brings the last card into sight.
    void sharedCardsScrollSideways_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("800") << 800;
        QTest::newRow("1400") << 1400;
    }
    void sharedCardsScrollSideways()
    {
        QFETCH(int, width);
        JourneyHarness::Options options;
        options.size = QSize(width, 900);
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(openFiles());
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("filesSharedCards")); }));
        QWidget *strip = JourneyHarness::find(QStringLiteral("filesSharedCards"));
        QCOMPARE(strip->height(), 168);
        for (QScrollBar *bar : strip->findChildren<QScrollBar *>())
            QVERIFY(!bar->isVisible());
        const QString last = QStringLiteral("itm-photo-equipe");
        QVERIFY(filesCardInSight(QStringLiteral("itm-rapport")));
        QVERIFY(!filesCardInSight(last));
        QVERIFY(JourneyHarness::clickUntil(QStringLiteral("filesSharedCardsScrollRight"),
                                           [&] { return filesCardInSight(last); }));
        QVERIFY(!JourneyHarness::find(QStringLiteral("filesSharedCardsScrollRight")));
        QVERIFY(JourneyHarness::click(QStringLiteral("filesSharedCardsScrollLeft")));
    }

    // Where the chips do not fit beside the name filter they take a line of their own: each one,
    // "Autres" the last, wholly in sight, none under an arrow.
    void familyChipsAllInSight_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("800") << 800;
        QTest::newRow("1200") << 1200;
        QTest::newRow("1400") << 1400;
    }

    void familyChipsAllInSight()
    {
        QFETCH(int, width);
        JourneyHarness::Options options;
        options.size = QSize(width, 900);
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(openFiles());
        QVERIFY(JourneyHarness::waitFor([] { return !recentNames().isEmpty(); }));
        SidewaysBand *row = nullptr;
        QVERIFY(JourneyHarness::waitFor([&] {
            row = JourneyHarness::find<SidewaysBand>(QStringLiteral("filesFilterChips"));
            return row && !row->overflows();
        }));
        for (const QString &family : FilesHomeView::kFamilies)
            QVERIFY2(row->isInSight(JourneyHarness::find(QStringLiteral("filesFilter_") + family)),
                     qPrintable(family));
    }

    // On a page too narrow even for a line of chips, the last one is reached by the row's right
    // arrow, with the mouse, and chosen.
    void familyChipsReachedByMouse()
    {
        JourneyHarness::Options options;
        options.size = QSize(400, 900); // less room than the chips ask, even on a line of their own
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(openFiles());
        QVERIFY(JourneyHarness::waitFor([] { return !recentNames().isEmpty(); }));
        auto *row = JourneyHarness::find<SidewaysBand>(QStringLiteral("filesFilterChips"));
        QVERIFY(row);
        const QString lastKey = QStringLiteral("filesFilter_") + FilesHomeView::kFamilies.constLast();
        QWidget *last = JourneyHarness::find(lastKey);
        QVERIFY(last);
        // The window may not get narrow enough for the chips to overflow on every platform.
        if (row->overflows() && !row->isInSight(last))
            QVERIFY(JourneyHarness::clickUntil(QStringLiteral("filesFilterChipsScrollRight"),
                                               [&] { return row->isInSight(last); }));
        QVERIFY(row->isInSight(last));
        QVERIFY(JourneyHarness::click(lastKey));
        QVERIFY(JourneyHarness::waitFor([&] { return qobject_cast<QAbstractButton *>(last)->isChecked(); }));
        const QStringList cuts = JourneyHarness::cutTexts(
            JourneyHarness::find(QStringLiteral("filesFilterBar")));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }

    // The rail's launcher, opened with the mouse from the files page: every row as tall as a
    // rail cell, and one chosen with the mouse leads to its module.
    void railLauncherRowsAreFullHeight()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openFiles());
        QVERIFY(JourneyHarness::click(QStringLiteral("appLauncherButton")));
        QMenu *menu = nullptr;
        QVERIFY(JourneyHarness::waitFor([&] {
            menu = qobject_cast<QMenu *>(JourneyHarness::find(QStringLiteral("appLauncherMenu")));
            return menu != nullptr;
        }));
        QVERIFY(!menu->actions().isEmpty());
        for (QAction *action : menu->actions())
            QVERIFY2(menu->actionGeometry(action).height() == 48,
                     qPrintable(action->objectName() + QLatin1Char(' ')
                                + QString::number(menu->actionGeometry(action).height())));
        const QStringList cuts = JourneyHarness::cutTexts(menu);
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        QVERIFY(JourneyHarness::clickMenuEntry(textsFor(menu).navContacts()));
        QVERIFY(JourneyHarness::waitFor([this] { return journey->location() == QLatin1String("/contacts"); }));
    }

    void noTextIsCut_data()
    {
        JourneyHarness::addRowsAtWidths("theme", {QStringLiteral("light"), QStringLiteral("dark")});
    }

    void noTextIsCut()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        JourneyHarness::Options options;
        options.theme = theme;
        options.size = QSize(width, 900);
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(openFiles());
        QStringList cuts;
        const auto check = [&cuts](const QString &where) {
            for (const QString &cut : JourneyHarness::cutTexts(filesPage()))
                cuts << where + QStringLiteral(": ") + cut;
        };
        check(QStringLiteral("accueil"));
        for (FilesSection s : files_section::all()) {
            if (filesScreen()->isCompact()) {
                QVERIFY(JourneyHarness::click(QStringLiteral("filesSidebarToggle")));
                QVERIFY(JourneyHarness::waitFor([] { return filesScreen()->isDrawerOpen(); }));
                check(QStringLiteral("drawer"));
            }
            QVERIFY(JourneyHarness::click(QStringLiteral("filesSection_") + files_section::name(s)));
            QVERIFY(JourneyHarness::waitFor([s] { return sectionShown(s); }));
            // The section's lists answered and laid out: its texts are whole then.
            QVERIFY(journey->settleWithServer());
            JourneyHarness::waitFor([] { return JourneyHarness::cutTexts(filesPage()).isEmpty(); });
            check(files_section::name(s));
        }
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }
};

RZ_TEST_CLASS(FilesJourneyTest)
#include "files_journey_test.moc"
