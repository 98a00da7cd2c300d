// The suite apps through the running window: a message shared into a chat conversation from
// the ribbon, a pinned pane following the message opened in another folder, and a drive file
// linked into a new message from the compose Insert tab.
#include "features/apps/presentation/files_insert_extension.h"
#include "features/apps/presentation/talk_share_app.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "journeys/shell/shell_journey_support.h"
#include "kit/richtext/editor/rich_text_edit.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Where the screenshots of these journeys go: $REZADAZED_APPS_SHOTS, else the harness's folder.
QString shotsFolder()
{
    // An unset variable comes back as an empty string. The slots hand it on to saveScreenshot
    // unchanged, so the choice of the fallback folder is left to the harness.
    return qEnvironmentVariable("REZADAZED_APPS_SHOTS");
}

} // namespace

// Each slot builds a JourneyHarness with the options it needs, drives the window through the
// harness's static lookups by object name, and reads what reached the server from
// journey->server(). Panes, lists and menus fill in after the click that opens them, so a step
// that depends on one polls with waitFor and looks the widget up again inside the lambda, instead
// of keeping a pointer taken too early.
class AppsJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

    // Signs in, opens the inbox's first message and the chat share app from the ribbon.
    bool openChatShareBesideAMessage()
    {
        // The steps report failure through the return value, and the caller wraps the whole call
        // in QVERIFY. The QtTest macros are not used in here because on failure they leave with a
        // plain return, which a function returning bool cannot do.
        if (!journey->signIn())
            return false;
        auto *rows = JourneyHarness::find<MessageRowsView>(QStringLiteral("messageRows"));
        // Row 0 is the pinned group's heading; row 1 its first message.
        if (!rows || !JourneyHarness::click(rows->viewport(), {}, rows->rowRect(1).center()))
            return false;
        // The number of slashes tells an open message from a folder: "/mail/INBOX" has two,
        // "/mail/INBOX/" followed by a message id has three. Going on before the third is there
        // would press the ribbon with no message open.
        if (!JourneyHarness::waitFor([this] { return journey->location().count(QLatin1Char('/')) >= 3; }))
            return false;
        return JourneyHarness::waitFor([] {
                   auto *b = JourneyHarness::find<QWidget>(QStringLiteral("ribbonShareChatButton"));
                   return b && b->isEnabled();
               })
               && JourneyHarness::click(QStringLiteral("ribbonShareChatButton"));
    }

private Q_SLOTS:
    void cleanup()
    {
        // The picture comes first because it needs the window, which goes with the harness on the
        // next line. QtTest calls this after each slot and data row, also when a failed check left
        // the slot early.
        JourneyHarness::saveScreenshotIfFailed();
        journey.reset();
    }

    void shareAMessageInAConversation_data()
    {
        // The name given here becomes the data column that the slot fetches with QFETCH, beside a
        // column named width; the names on both sides have to agree.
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
        QVERIFY(openChatShareBesideAMessage());
        TalkShareApp *app = nullptr;
        // The pane can stand before its channels have arrived. A non-empty rectangle shows that
        // the row is laid out; clicking the centre of an empty one would miss it. The lambda also
        // leaves the pane's pointer in app for the steps below.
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
        // Empties the log so that the loops at the end see only what the share itself sends, not
        // requests made while signing in or opening the pane.
        journey->server().clearRequests();
        // The post takes a while: the button turns a ring where its icon was, and takes no
        // second press until the answer. The answer is held back until both have been seen.
        auto held = std::make_shared<std::atomic<bool>>(true);
        // The rule sets no status, so once released the request gets its ordinary answer, the 201
        // expected below. The predicate holds its own share of the flag, which therefore outlives
        // an early return from this slot, and the flag is atomic so that it may be read from
        // another thread than the one writing it. The rule has to be in place before the click.
        localsuite::FaultRule slow;
        slow.method = QStringLiteral("POST");
        slow.path = QStringLiteral("/api/v1/channels/ch-produit/messages");
        slow.holdWhile = [held] { return held->load(); };
        journey->server().addFault(slow);
        QVERIFY(JourneyHarness::click(QStringLiteral("talkShareSubmit")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::findVisible(QStringLiteral("talkShareSubmitProgress")); }));
        QVERIFY(!JourneyHarness::find<QPushButton>(QStringLiteral("talkShareSubmit"))->isEnabled());
        held->store(false);
        // Done: the notice says where, under its own key, and the button is back.
        QVERIFY2(JourneyHarness::waitFor([this] {
                     return journey->notices().saw(QStringLiteral("Shared in “Équipe produit”."),
                                                   QStringLiteral("talkShareDone"));
                 }),
                 qPrintable(journey->notices().texts().join('|')));
        // These two checks do not wait: by the time the notice is seen, the ring must be gone and
        // the button free.
        QVERIFY(!JourneyHarness::findVisible(QStringLiteral("talkShareSubmitProgress")));
        QVERIFY(JourneyHarness::find<QPushButton>(QStringLiteral("talkShareSubmit"))->isEnabled());
        // An entry can be in the log before its answer is. Its status is then not 201, so the
        // lambda keeps polling instead of failing on the first look.
        QVERIFY(JourneyHarness::waitFor([this] {
            for (const auto &r : journey->server().requests())
                if (r.method == QLatin1String("POST")
                    && r.path == QLatin1String("/api/v1/channels/ch-produit/messages"))
                    return r.status == 201;
            return false;
        }));
        // Each POST logged since the clear has to be a share: one of another kind has no such
        // "body" text, toString() gives an empty string, and startsWith fails.
        for (const auto &r : journey->server().requests())
            if (r.method == QLatin1String("POST")) {
                const QString body
                    = QJsonDocument::fromJson(r.body).object().value(QStringLiteral("body")).toString();
                QVERIFY(body.startsWith(QStringLiteral("Courrier partagé depuis RezadAzed\nObjet : ")));
            }
    }

    // Pinned, the pane stays open from message to message and shows the one open now: also
    // one of another folder, reached from the title bar's notifications while the sent mail
    // is shown, whose folder's list has to load first. The pin button shows what it will do.
    void pinnedPaneFollowsTheMessageOfAnotherFolder()
    {
        JourneyHarness::Options options;
        options.size = QSize(1400, 900);
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(openChatShareBesideAMessage());
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::findVisible(QStringLiteral("talkShareSubject")); }));

        auto *pin = JourneyHarness::find<QToolButton>(QStringLiteral("appPanePin"));
        QVERIFY(pin);
        // The glyph is kept as an image before the click because QIcon has no comparison of its
        // own. The same 16 by 16 rendering after pinning can then be compared pixel by pixel.
        const QImage unpinnedGlyph = pin->icon().pixmap(16, 16).toImage();
        QVERIFY(JourneyHarness::hover(pin));
        QVERIFY(JourneyHarness::waitFor([] {
            QLabel *tip = JourneyHarness::shownToolTip();
            return tip && tip->text() == QLatin1String("Pin");
        }));
        QVERIFY(JourneyHarness::click(pin));
        QVERIFY(JourneyHarness::waitFor([pin] { return pin->toolTip() == QLatin1String("Unpin"); }));
        QVERIFY(pin->icon().pixmap(16, 16).toImage() != unpinnedGlyph);

        // The inbox's list as loaded: the focused messages (the others are not in it).
        QSet<QString> inboxIds;
        // The ids are collected before the sent folder is opened, since shownList() then gives
        // that folder's list. Pinned and ordinary messages are joined, so a notification about
        // either kind can be chosen.
        QVERIFY(shelljourney::shownList());
        for (const MessageSummary &m : shelljourney::shownList()->pinned + shelljourney::shownList()->messages)
            inboxIds << m.id;

        const std::optional<Folder> sent = shelljourney::folders()->folderByType(QStringLiteral("SENT"));
        QVERIFY(sent);
        QVERIFY(shelljourney::clickFolder(sent->id));
        // Both conditions are needed: the folder id tells which list is open, and shownList() that
        // its messages have come. With the id alone the next check could look at a list still
        // loading.
        QVERIFY(JourneyHarness::waitFor([&sent] {
            MessageListCubit *list = shelljourney::openList();
            return list && list->folderId() == sent->id && shelljourney::shownList();
        }));
        QVERIFY(JourneyHarness::findVisible(QStringLiteral("talkShareNoMessage")));

        // An unread message of the inbox, from the notifications.
        QVERIFY(JourneyHarness::click(QStringLiteral("headerNotificationsButton")));
        QMenu *menu = nullptr;
        QAction *entry = nullptr;
        QVERIFY(JourneyHarness::waitFor([&menu, &entry, &inboxIds] {
            menu = JourneyHarness::find<QMenu>(QStringLiteral("notificationsMenu"));
            if (!menu || !menu->isVisible())
                return false;
            // Entries without data are passed over, as are messages outside the collected ids.
            // When several entries match, the last one is kept.
            for (QAction *a : menu->actions())
                if (a->data().isValid() && inboxIds.contains(a->data().toString()))
                    entry = a;
            return entry != nullptr;
        }));
        // The id and the text are read before the click, because the menu closes on it and its
        // actions may go with it.
        const QString messageId = entry->data().toString();
        // The menu cuts a long subject to its width.
        QString subject = entry->text().section(QLatin1Char('\n'), 1);
        // With an entry text of "Sender\nQuarterly rep…", section() leaves "Quarterly rep…" and
        // chop(1) takes off the single ellipsis character. "Quarterly rep" is then a prefix of the
        // whole subject in the pane's tooltip. An empty subject would be a prefix of anything,
        // hence the check that follows.
        if (subject.endsWith(QStringLiteral("…")))
            subject.chop(1);
        QVERIFY(!subject.isEmpty());
        QVERIFY(JourneyHarness::click(menu, {}, menu->actionGeometry(entry).center()));
        QVERIFY(JourneyHarness::waitFor([this, &messageId] {
            return journey->location().startsWith(QStringLiteral("/mail/INBOX/") + messageId);
        }));
        QVERIFY(JourneyHarness::waitFor([&subject] {
            auto *shown = JourneyHarness::findVisible(QStringLiteral("talkShareSubject"));
            return shown && shown->toolTip().startsWith(subject);
        }));
        QVERIFY(JourneyHarness::find<QWidget>(QStringLiteral("appPane")));
        const QStringList cuts = JourneyHarness::cutTexts(
            JourneyHarness::find<QWidget>(QStringLiteral("appPane")));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }

    void linkADriveFileInANewMessage()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        QVERIFY(JourneyHarness::click(QStringLiteral("ribbonComposeButton")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find<QWidget>(QStringLiteral("composeBody")); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("composeBody")));
        // The tab is looked for by its English label first and by the French one only if that
        // click fails, so the slot holds in either language.
        QVERIFY(JourneyHarness::clickText(QStringLiteral("Insert"))
                || JourneyHarness::clickText(QStringLiteral("Insérer")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find<QWidget>(QStringLiteral("insertApp-files-insert")); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("insertApp-files-insert")));
        FilesInsertExtension *extension = nullptr;
        // Waits for the file's row to have a place in the list, not only for the popover, because
        // the click below aims at the centre of that rectangle.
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
        // The document is searched as serialized bytes, once for the file's name, which is the
        // link's text, and once for its target, which names the drive, the parent folder and the
        // item to point out in it.
        const QByteArray delta = body->document().delta().toJson();
        QVERIFY2(delta.contains("Budget 2025.xlsx"), delta.constData());
        QVERIFY2(delta.contains("/drive/drv-perso/folder/itm-root?item=itm-budget"), delta.constData());
    }
};

// The class is declared in a .cpp file, so its moc output has to be included below; without it the
// functions that Q_OBJECT declares would be undefined when linking.
RZ_TEST_CLASS(AppsJourneyTest)
#include "apps_journey_test.moc"
