// The files page through the running window: reached from the module rail, its sections by
// mouse, the home's filters by keyboard, a restore from the trash; no text is cut on any of
// its screens, in both themes, narrow and wide.
#include "app/shell/module_rail.h"
#include "app/shell/title_bar.h"
#include "core/widgets/notice_host.h"
#include "features/files/presentation/files_item_table.h"
#include "features/files/presentation/files_screen.h"
#include "features/files/presentation/files_views.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QtTest>

namespace {

FilesScreen *filesScreen()
{
    return JourneyHarness::find<FilesScreen>(QStringLiteral("filesScreen"));
}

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
        names << row.item.name;
    return names;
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
        // The restore reloads the trash: the clicked view may be gone once the click returns.
        bool clicked = false;
        for (int attempt = 0; attempt < 3 && !clicked; ++attempt) {
            FilesTable *table = shownTable();
            if (table)
                clicked = JourneyHarness::click(table->viewport(), {},
                                                table->restoreRect(QStringLiteral("itm-devis")).center());
        }
        QVERIFY(clicked);
        QVERIFY(JourneyHarness::waitFor([] {
            NoticeHost *host = NoticeHost::ofWindow(filesScreen());
            return host && host->currentText() == QStringLiteral("Ancien devis.pdf restauré.");
        }));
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

    void noTextIsCut_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("width");
        for (const char *theme : {"light", "dark"})
            for (int width : {800, 1400})
                QTest::addRow("%s %d", theme, width) << QString::fromLatin1(theme) << width;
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
            for (const QString &cut : JourneyHarness::cutTexts(filesScreen()))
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
            JourneyHarness::waitFor([] { return false; }, 100);
            check(files_section::name(s));
        }
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }
};

RZ_TEST_CLASS(FilesJourneyTest)
#include "files_journey_test.moc"
