// The compose Insert tab under a long catalogue of compose apps: its own commands stay in
// sight, the first apps stand as buttons and every other one is reached from its apps menu.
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

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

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
        journey = std::make_unique<JourneyHarness>();
        localsuite::FaultRule catalogue;
        catalogue.method = QStringLiteral("GET");
        catalogue.path = QStringLiteral("/api/v1/accounts/acc-1/apps");
        catalogue.status = 200;
        catalogue.body = composeApps(count);
        catalogue.count = -1;
        journey->server().addFault(catalogue);
        QVERIFY(journey->signIn());
        QVERIFY(J::click(QStringLiteral("ribbonComposeButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("composeBody")); }));
        QVERIFY(J::click(QStringLiteral("composeBody")));
        QVERIFY(J::clickText(QStringLiteral("Insert")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("insertAppsMoreButton")); }));

        // The tab's own commands, then the first apps, all in sight.
        for (const QString &key : {QStringLiteral("insertAttachButton"),
                                   QStringLiteral("insertPictureButton"), QStringLiteral("insertTableButton"),
                                   QStringLiteral("insertLinkButton"), QStringLiteral("insertSignatureButton"),
                                   QStringLiteral("insertEmojiButton"), QStringLiteral("insertApp-app-0"),
                                   QStringLiteral("insertApp-app-2"), QStringLiteral("insertAppsMoreButton")})
            QVERIFY2(inSight(key), qPrintable(key));
        QVERIFY(!J::find(QStringLiteral("insertApp-app-3")));

        // The others from the menu: its list holds each of them; the last one by keyboard.
        QVERIFY(J::click(QStringLiteral("insertAppsMoreButton")));
        QListView *list = nullptr;
        QVERIFY(J::waitFor([&list] { return (list = J::find<QListView>(QStringLiteral("insertAppsList"))); }));
        QCOMPARE(list->model()->rowCount(), count - 3);
        QCOMPARE(list->model()->index(0, 0).data(Qt::UserRole + 1).toString(),
                 QStringLiteral("insertApp-app-3"));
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
};

RZ_TEST_CLASS(ComposeAppsJourneyTest)
#include "compose_apps_journey_test.moc"
