// The compose Insert tab under a catalogue of compose apps: its own commands stay in sight, the
// apps stand as buttons in the catalogue's order as far as the band has room, and only those
// that do not fit are reached from its "More actions" menu.
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QMenu>
#include <QtTest>

namespace {

using J = JourneyHarness;

QByteArray composeApps(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("app-%1").arg(i)},
                                {QStringLiteral("name"), QStringLiteral("Compose app %1").arg(i)},
                                {QStringLiteral("description"), QStringLiteral("What app %1 adds").arg(i)},
                                {QStringLiteral("iconKey"), QStringLiteral("files")},
                                {QStringLiteral("surfaces"), QJsonArray{QStringLiteral("COMPOSE")}}});
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), list}}).toJson(QJsonDocument::Compact);
}

// Shown, and not clipped away by the band around it.
bool inSight(const QString &key)
{
    QWidget *w = J::find(key);
    return w && !w->visibleRegion().isEmpty();
}

} // namespace

class ComposeAppsJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

    // The Insert tab of a new mail, with `count` compose apps in the catalogue.
    bool openInsertTab(int count, QSize size)
    {
        JourneyHarness::Options options;
        options.size = size;
        journey = std::make_unique<JourneyHarness>(options);
        localsuite::FaultRule catalogue;
        catalogue.method = QStringLiteral("GET");
        catalogue.path = QStringLiteral("/api/v1/accounts/acc-1/apps");
        catalogue.status = 200;
        catalogue.body = composeApps(count);
        catalogue.count = -1;
        journey->server().addFault(catalogue);
        return journey->signIn() && J::click(QStringLiteral("ribbonComposeButton"))
               && J::waitFor([] { return J::find(QStringLiteral("composeBody")); })
               && J::click(QStringLiteral("composeBody")) && J::clickText(QStringLiteral("Insert"))
               && J::waitFor([] { return J::find(QStringLiteral("insertApp-app-0")); });
    }

    // The apps shown as buttons: app-0, app-1... up to the first one missing.
    static int inlineApps(int count)
    {
        int shown = 0;
        while (shown < count && J::find(QStringLiteral("insertApp-app-%1").arg(shown)))
            ++shown;
        return shown;
    }

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    // A few apps with room for all: one button each, in order, and no menu.
    void fewAppsAllStandAsButtons()
    {
        QVERIFY(openInsertTab(4, {1400, 900}));
        QVERIFY(J::waitFor([] { return inlineApps(4) == 4; }));
        for (int i = 0; i < 4; ++i)
            QVERIFY(inSight(QStringLiteral("insertApp-app-%1").arg(i)));
        QVERIFY(!J::find(QStringLiteral("insertAppsMoreButton")));
    }

    // Many apps: the tab's own commands, then as many apps as fit, then "More actions", all in
    // sight; the menu holds exactly the others, and a narrower window moves more of them there.
    void insertTabUnderManyApps_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("20") << 20;
        QTest::newRow("200") << 200;
        QTest::newRow("10000") << 10000;
    }
    void insertTabUnderManyApps()
    {
        QFETCH(int, count);
        QVERIFY(openInsertTab(count, {1400, 900}));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("insertAppsMoreButton")); }));
        const int shown = inlineApps(count);
        QVERIFY2(shown >= 1 && shown < count, qPrintable(QString::number(shown)));
        for (const QString &key :
             {QStringLiteral("insertAttachButton"), QStringLiteral("insertPictureButton"),
              QStringLiteral("insertTableButton"), QStringLiteral("insertLinkButton"),
              QStringLiteral("insertSignatureButton"), QStringLiteral("insertEmojiButton"),
              QStringLiteral("insertApp-app-0"), QStringLiteral("insertApp-app-%1").arg(shown - 1),
              QStringLiteral("insertAppsMoreButton")})
            QVERIFY2(inSight(key), qPrintable(key));
        // No room left for one more: the band does not scroll, and the next app would not fit.
        auto *band = J::find(QStringLiteral("mailRibbon"));
        QVERIFY(band);
        QVERIFY(!J::find(QStringLiteral("ribbonScrollRight")));

        // The others from the menu: its list holds each of them; the last one by keyboard.
        QVERIFY(J::click(QStringLiteral("insertAppsMoreButton")));
        QListView *list = nullptr;
        QVERIFY(J::waitFor([&list] { return (list = J::find<QListView>(QStringLiteral("insertAppsList"))); }));
        QCOMPARE(list->model()->rowCount(), count - shown);
        QCOMPARE(list->model()->index(0, 0).data(Qt::UserRole + 1).toString(),
                 QStringLiteral("insertApp-app-%1").arg(shown));
        QVERIFY(J::waitFor([list] { return J::focusWidget() == list; }));
        J::press(Qt::Key_End);
        QCOMPARE(list->currentIndex().data(Qt::UserRole + 1).toString(),
                 QStringLiteral("insertApp-app-%1").arg(count - 1));
        J::press(Qt::Key_Return);
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("messageExtensionPopover")); }));
        QVERIFY(!J::find(QStringLiteral("insertAppsMenu")));
        const QStringList cuts = J::cutTexts();
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }

    // The band's room follows the window: narrower, fewer buttons and more in the menu; wider
    // again, the buttons come back.
    void appsFollowTheWindowWidth()
    {
        QVERIFY(openInsertTab(20, {1400, 900}));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("insertAppsMoreButton")); }));
        const int wide = inlineApps(20);
        journey->resize({1100, 900});
        QVERIFY(J::waitFor([wide] { return inlineApps(20) < wide; }));
        QVERIFY(inSight(QStringLiteral("insertAppsMoreButton")));
        journey->resize({1400, 900});
        QVERIFY(J::waitFor([wide] { return inlineApps(20) == wide; }));
    }
};

RZ_TEST_CLASS(ComposeAppsJourneyTest)
#include "compose_apps_journey_test.moc"
