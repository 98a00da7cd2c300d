// The suite apps through the running window: a message shared into a chat conversation from
// the ribbon, and a drive file linked into a new message from the compose Insert tab.
#include "features/apps/presentation/files_insert_extension.h"
#include "features/apps/presentation/talk_share_app.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "kit/richtext/editor/rich_text_edit.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QJsonDocument>
#include <QListView>
#include <QTabBar>
#include <QtTest>

namespace {

// Where the screenshots of these journeys go: $REZADAZED_APPS_SHOTS, else the harness's folder.
QString shotsFolder()
{
    return qEnvironmentVariable("REZADAZED_APPS_SHOTS");
}

} // namespace

class AppsJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

private Q_SLOTS:
    void cleanup()
    {
        JourneyHarness::saveScreenshotIfFailed();
        journey.reset();
    }

    void shareAMessageInAConversation_data()
    {
        JourneyHarness::addRowsAtWidths("theme", {QStringLiteral("light"), QStringLiteral("dark")});
    }

    void shareAMessageInAConversation()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        JourneyHarness::Options options;
        options.theme = theme;
        options.size = QSize(width, 900);
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey->signIn());
        auto *rows = JourneyHarness::find<MessageRowsView>(QStringLiteral("messageRows"));
        QVERIFY(rows);
        // Row 0 is the pinned group's heading; row 1 its first message.
        QVERIFY(JourneyHarness::click(rows->viewport(), {}, rows->rowRect(1).center()));
        QVERIFY(JourneyHarness::waitFor([this] { return journey->location().count(QLatin1Char('/')) >= 3; }));
        QVERIFY(JourneyHarness::waitFor([] {
            auto *b = JourneyHarness::find<QWidget>(QStringLiteral("ribbonShareChatButton"));
            return b && b->isEnabled();
        }));
        QVERIFY(JourneyHarness::click(QStringLiteral("ribbonShareChatButton")));
        TalkShareApp *app = nullptr;
        QVERIFY(JourneyHarness::waitFor([&app] {
            app = JourneyHarness::find<TalkShareApp>(QStringLiteral("talkShareApp"));
            return app && !app->channelRect(QStringLiteral("ch-produit")).isEmpty();
        }));
        QVERIFY(JourneyHarness::click(app->list()->viewport(), {},
                                      app->channelRect(QStringLiteral("ch-produit")).center()));
        QCOMPARE(app->selectedId(), std::optional<QString>(QStringLiteral("ch-produit")));
        JourneyHarness::saveScreenshot(QStringLiteral("pane-%1-%2").arg(theme).arg(width), shotsFolder());
        const QStringList cuts = JourneyHarness::cutTexts(
            JourneyHarness::find<QWidget>(QStringLiteral("appPane")));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        journey->server().clearRequests();
        QVERIFY(JourneyHarness::click(QStringLiteral("talkShareSubmit")));
        QVERIFY(JourneyHarness::waitFor([this] {
            for (const auto &r : journey->server().requests())
                if (r.method == QLatin1String("POST")
                    && r.path == QLatin1String("/api/v1/channels/ch-produit/messages"))
                    return r.status == 201;
            return false;
        }));
        for (const auto &r : journey->server().requests())
            if (r.method == QLatin1String("POST")) {
                const QString body
                    = QJsonDocument::fromJson(r.body).object().value(QStringLiteral("body")).toString();
                QVERIFY(body.startsWith(QStringLiteral("Courrier partagé depuis RezadAzed\nObjet : ")));
            }
    }

    void linkADriveFileInANewMessage()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        QVERIFY(JourneyHarness::click(QStringLiteral("ribbonComposeButton")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find<QWidget>(QStringLiteral("composeBody")); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("composeBody")));
        QVERIFY(JourneyHarness::clickText(QStringLiteral("Insert"))
                || JourneyHarness::clickText(QStringLiteral("Insérer")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find<QWidget>(QStringLiteral("insertApp-files-insert")); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("insertApp-files-insert")));
        FilesInsertExtension *extension = nullptr;
        QVERIFY(JourneyHarness::waitFor([&extension] {
            extension = JourneyHarness::find<FilesInsertExtension>(QStringLiteral("filesInsertExtension"));
            return extension && !extension->itemRect(QStringLiteral("itm-budget")).isEmpty();
        }));
        JourneyHarness::saveScreenshot(QStringLiteral("extension"), shotsFolder());
        const QStringList cuts = JourneyHarness::cutTexts(
            JourneyHarness::find<QWidget>(QStringLiteral("messageExtensionPopover")));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        QVERIFY(JourneyHarness::click(extension->list()->viewport(), {},
                                      extension->itemRect(QStringLiteral("itm-budget")).center()));
        QVERIFY(JourneyHarness::waitFor(
            [] { return !JourneyHarness::find<QWidget>(QStringLiteral("messageExtensionPopover")); }));
        auto *body = JourneyHarness::find<kit::richtext::RichTextEdit>(QStringLiteral("composeBody"));
        QVERIFY(body);
        const QByteArray delta = body->document().delta().toJson();
        QVERIFY2(delta.contains("Budget 2025.xlsx"), delta.constData());
        QVERIFY2(delta.contains("/drive/drv-perso/folder/itm-root?item=itm-budget"), delta.constData());
    }
};

RZ_TEST_CLASS(AppsJourneyTest)
#include "apps_journey_test.moc"
