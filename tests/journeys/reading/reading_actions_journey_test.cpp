// A person acting on the open message through the real window: the sweep of one sender's
// mail, printing when nothing can show the page, the immersive reader of a message the server
// fails to give, and remote images that cannot be fetched.
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "features/messages/presentation/reading_pane.h"
#include "kit/launcher/fake_launcher.h"
#include "kit/launcher/launcher.h"
#include "kit/safe_html/safe_text_browser.h"
#include "kit/safe_html/safe_text_document.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include "../shell/shell_journey_support.h"
#include "localsuite/mailbox_store.h"

#include <QAbstractScrollArea>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>

namespace {

MessageRowsView *actionRows()
{
    return JourneyHarness::find<MessageRowsView>(QStringLiteral("messageRows"));
}

// The shown rows, by message id, with their sender's address.
QList<std::pair<QString, QString>> shownSenders()
{
    QList<std::pair<QString, QString>> out;
    if (MessageRowsView *view = actionRows())
        for (int row = 0; row < view->listModel()->rowCount(); ++row)
            if (const MessageSummary *m = view->listModel()->messageAt(row))
                out.append({m->id, m->fromAddress.rawForWire().toLower()});
    return out;
}

bool clickActionRow(const QString &id)
{
    MessageRowsView *view = actionRows();
    const int row = view ? view->listModel()->rowOfMessage(id) : -1;
    if (row < 0)
        return false;
    view->scrollTo(view->listModel()->index(row));
    const QRect r = view->rowRect(row);
    return JourneyHarness::click(view->viewport(), {}, QPoint(r.left() + 120, r.bottom() - 8));
}

// Some part of the widget shows in the window (a ribbon band may clip what is off its end).
bool reachable(const QString &objectName)
{
    QWidget *w = JourneyHarness::find(objectName);
    return w && !w->visibleRegion().isEmpty();
}

QStringList horizontalBarsShown(QWidget *root)
{
    QStringList shown;
    for (QAbstractScrollArea *area : root->findChildren<QAbstractScrollArea *>())
        if (area->isVisible() && area->horizontalScrollBar()->isVisible())
            shown << area->objectName() + QLatin1Char('/') + QLatin1String(area->metaObject()->className());
    return shown;
}

} // namespace

class ReadingActionsJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;
    std::shared_ptr<kit::FakeLauncher> launcher;

private Q_SLOTS:
    void init()
    {
        launcher = std::make_shared<kit::FakeLauncher>();
        kit::Launcher::setCurrent(launcher);
    }
    void cleanup()
    {
        JourneyHarness::saveScreenshotIfFailed();
        journey.reset();
        kit::Launcher::setCurrent(nullptr);
    }

    void sweepRemovesTheSwept_data()
    {
        QTest::addColumn<bool>("byKeyboard"); // Sweep and its dialog by keys, else by the mouse
        QTest::newRow("mouse") << false;
        QTest::newRow("keyboard") << true;
    }
    // The ribbon's Sweep on a message whose sender wrote several of the shown ones: they all
    // leave the list, the others stay.
    void sweepRemovesTheSwept()
    {
        QFETCH(bool, byKeyboard);
        JourneyHarness::Options options;
        options.size = QSize(1920, 1000);
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey->signIn());
        const QList<std::pair<QString, QString>> before = shownSenders();
        QHash<QString, int> perSender;
        for (const auto &[id, sender] : before)
            ++perSender[sender];
        QString sender;
        for (auto it = perSender.cbegin(); it != perSender.cend(); ++it)
            if (it.value() >= 2 && (sender.isEmpty() || it.value() > perSender.value(sender)))
                sender = it.key();
        QVERIFY2(!sender.isEmpty(), "no sender with two shown messages");
        QStringList swept, kept;
        for (const auto &[id, from] : before)
            (from == sender ? swept : kept) << id;
        QVERIFY(clickActionRow(swept.first()));
        QVERIFY(JourneyHarness::waitFor([&] { return journey->location().contains(swept.first()); }));

        // The sweep sits in the collapsed ribbon.
        QVERIFY(reachable(QStringLiteral("ribbonCollapseButton")));
        QVERIFY(JourneyHarness::click(QStringLiteral("ribbonCollapseButton")));
        QVERIFY(JourneyHarness::waitFor([] { return reachable(QStringLiteral("simplifiedSweepButton")); }));
        QVERIFY(JourneyHarness::waitFor([] {
            QWidget *b = JourneyHarness::find(QStringLiteral("simplifiedSweepButton"));
            return b && b->isEnabled();
        }));
        if (byKeyboard) {
            // From the list, Tab walks forwards to the ribbon's Sweep; Space presses it.
            QWidget *sweep = JourneyHarness::find(QStringLiteral("simplifiedSweepButton"));
            QStringList walked;
            for (int step = 0; step < 60 && JourneyHarness::focusWidget() != sweep; ++step) {
                JourneyHarness::press(Qt::Key_Tab);
                walked << (JourneyHarness::focusWidget() ? JourneyHarness::focusWidget()->objectName()
                                                         : QStringLiteral("-"));
            }
            QVERIFY2(JourneyHarness::focusWidget() == sweep, qPrintable(walked.join(u' ')));
            JourneyHarness::press(Qt::Key_Space);
        } else {
            QVERIFY(JourneyHarness::click(QStringLiteral("simplifiedSweepButton")));
        }
        QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("sweepDialog")); }));
        if (byKeyboard) {
            // The first choice ("now") is the one taken; the keys go to the OK button.
            QWidget *confirm = JourneyHarness::find(QStringLiteral("sweepConfirm"));
            QVERIFY(confirm);
            for (int step = 0; step < 8 && JourneyHarness::focusWidget() != confirm; ++step)
                JourneyHarness::press(Qt::Key_Tab);
            QCOMPARE(JourneyHarness::focusWidget(), confirm);
            JourneyHarness::press(Qt::Key_Space);
        } else {
            QVERIFY(JourneyHarness::click(QStringLiteral("sweepConfirm")));
        }
        QVERIFY(JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("sweepDialog")); }));
        QVERIFY2(JourneyHarness::waitFor([&] {
                     for (const auto &[id, from] : shownSenders())
                         if (swept.contains(id))
                             return false;
                     return true;
                 }),
                 qPrintable(sender));
        QStringList after;
        for (const auto &[id, from] : shownSenders())
            after << id;
        for (const QString &id : std::as_const(kept))
            QVERIFY2(after.contains(id), qPrintable(id));
    }

    void printWithNothingToShowItSaysSo_data()
    {
        QTest::addColumn<int>("answer"); // how the system answers the page's opening
        QTest::newRow("no program") << int(kit::FakeLauncher::Answer::notOpened);
        QTest::newRow("the launch fails") << int(kit::FakeLauncher::Answer::fails);
    }
    // The message's menu of more actions, opened while the server is slow to mark the message
    // read: the read mark arrives with the menu open under the pointer. The menu stays, its
    // entry still opens its dialog, and the actions show the read mark once the menu is gone.
    void aMenuOpenWhileTheMessageIsMarkedReadStays()
    {
        journey = std::make_unique<JourneyHarness>();
        const QString id = journey->deposit(
            {{QStringLiteral("accountId"), QStringLiteral("acc-1")},
             {QStringLiteral("fromAddress"), QStringLiteral("gerance@immeuble.example")},
             {QStringLiteral("subject"), QStringLiteral("Relevé de charges")},
             {QStringLiteral("bodyText"), QStringLiteral("Ci-joint.")}});
        QVERIFY(!id.isEmpty());
        QVERIFY(journey->signIn());
        const QString flags = QStringLiteral("/api/v1/accounts/acc-1/messages/%1/flags").arg(id);
        // The read mark is held until the menu shows, however long the steps before take.
        auto held = std::make_shared<std::atomic<bool>>(true);
        localsuite::FaultRule slowRead;
        slowRead.method = QStringLiteral("PATCH");
        slowRead.path = flags;
        slowRead.holdWhile = [held] { return held->load(); };
        journey->server().addFault(slowRead);
        const auto markedRead = [this, &flags] {
            for (const localsuite::LoggedRequest &r : journey->server().requests())
                if (r.method == u"PATCH" && r.path == flags && r.status / 100 == 2)
                    return true;
            return false;
        };
        // The window has taken the server's answer: the opened message reads as read.
        const auto takenRead = [] {
            auto *pane = JourneyHarness::find<ReadingPane>(QStringLiteral("readingPane"));
            const auto *loaded = pane && pane->cubit()
                                     ? std::get_if<ReadMessageLoaded>(&pane->cubit()->state())
                                     : nullptr;
            return loaded && loaded->message.isRead;
        };
        QVERIFY(JourneyHarness::waitFor([&id] { return clickActionRow(id); }));
        QVERIFY(JourneyHarness::waitFor([] { return reachable(QStringLiteral("readingMoreMenu")); }));
        QVERIFY(!markedRead());

        // Inside the menu's own loop: once it shows, the server's answer is let go; once the
        // window has taken it, Categorize is picked.
        QPointer<QMenu> opened;
        bool stayed = false;
        auto waited = std::make_shared<QElapsedTimer>();
        waited->start();
        QTimer watch;
        watch.setInterval(50);
        bool answered = false;
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!opened && menu && menu->isVisible()) {
                opened = menu;
                held->store(false);
            }
            answered = answered || markedRead();
            if (waited->elapsed() > hang_guard::kLimitMs || (opened && !opened->isVisible())) {
                watch.stop();
                if (QWidget *popup = QApplication::activePopupWidget())
                    popup->close();
                return;
            }
            if (!opened || !answered || !takenRead())
                return;
            watch.stop();
            stayed = menu == opened;
            QAction *entry = opened->findChild<QAction *>(QStringLiteral("categorize"));
            if (stayed && entry)
                JourneyHarness::click(opened, {}, opened->actionGeometry(entry).center());
            else if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        });
        watch.start();
        QVERIFY(JourneyHarness::click(QStringLiteral("readingMoreMenu")));
        QVERIFY(JourneyHarness::waitFor([&watch] { return !watch.isActive(); }));
        held->store(false);
        QVERIFY2(answered, "the server never marked the message read");
        QVERIFY2(stayed, "the menu went away when the message was marked read");
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("categoriesDialog")); }));
        JourneyHarness::press(Qt::Key_Escape);
        QVERIFY(JourneyHarness::waitFor(
            [] { return !JourneyHarness::find(QStringLiteral("categoriesDialog")); }));
        // The actions were built again after the menu: it now offers to mark the message unread.
        QVERIFY(JourneyHarness::waitFor([] {
            auto *more = JourneyHarness::find<QToolButton>(QStringLiteral("readingMoreMenu"));
            return more && more->menu() && more->menu()->findChild<QAction *>(QStringLiteral("unread"));
        }));
    }

    void printWithNothingToShowItSaysSo()
    {
        QFETCH(int, answer);
        launcher->answer(QStringLiteral("file"), kit::FakeLauncher::Answer(answer));
        JourneyHarness::Options options;
        options.size = QSize(1920, 1000);
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey->signIn());
        const QList<std::pair<QString, QString>> shown = shownSenders();
        QVERIFY(!shown.isEmpty());
        QVERIFY(clickActionRow(shown.first().first));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("messageDetailView")); }));
        QVERIFY(JourneyHarness::waitFor([] {
            QWidget *b = JourneyHarness::find(QStringLiteral("ribbonPrintButton"));
            return b && b->isEnabled() && !b->visibleRegion().isEmpty();
        }));
        QVERIFY(JourneyHarness::click(QStringLiteral("ribbonPrintButton")));
        QVERIFY(JourneyHarness::waitFor([this] { return !launcher->calls().isEmpty(); }));
        QCOMPARE(launcher->calls().first().url.scheme(), QStringLiteral("file"));
        QVERIFY(JourneyHarness::waitFor(
            [this] { return journey->notices().saw(QStringLiteral("Could not open the print page.")); }));
    }

    // The immersive reader over a message the server then fails to give: nothing covers the
    // window, and the notice says what did not open and why.
    void immersiveReaderThatCannotLoadSaysWhy()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        const QList<std::pair<QString, QString>> shown = shownSenders();
        QVERIFY(!shown.isEmpty());
        const QString id = shown.first().first;
        QVERIFY(clickActionRow(id));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("messageDetailView")); }));
        localsuite::FaultRule broken;
        broken.method = QStringLiteral("GET");
        broken.path = QStringLiteral("/api/v1/accounts/acc-1/messages/") + id;
        broken.status = 500;
        broken.body = R"({"code":"internal","error":"Boom"})";
        journey->server().addFault(broken);
        QWidget *immersive = JourneyHarness::openRibbonTabHolding(QStringLiteral("viewImmersiveButton"));
        QVERIFY(JourneyHarness::click(immersive));
        QVERIFY(JourneyHarness::waitFor([this] {
            return journey->notices().saw(QStringLiteral(
                "Could not open the message in immersive reading. Server error. Try again later."));
        }));
        QVERIFY(!JourneyHarness::find(QStringLiteral("immersiveReaderPage")));
    }

    // "Show images" on a picture that cannot be fetched: it takes a small box, the body keeps
    // the pane's width and no sideways scroll bar comes.
    void unfetchableImageKeepsTheBodyWidth()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        const QUrl missing = journey->server().origin().resolved(
            QUrl(QStringLiteral("/no/such/picture.png")));
        const QString id = shelljourney::putInArchiveAndShowIt(*journey, [&](localsuite::NewMessage &m) {
            m.subject = QStringLiteral("Pictures");
            m.fromAddress = QStringLiteral("pictures@example.test");
            m.fromName = QStringLiteral("Pictures");
            m.bodyHtml = QStringLiteral(
                             "<p>Before the picture.</p><img src=\"%1\" width=\"1800\" height=\"900\">"
                             "<p>After the picture.</p>")
                             .arg(missing.toString());
        });
        QVERIFY(!id.isEmpty());
        QVERIFY(JourneyHarness::waitFor([&] {
            for (const auto &[shown, from] : shownSenders())
                if (shown == id)
                    return true;
            return false;
        }));
        QVERIFY(clickActionRow(id));
        const auto body = [] {
            return JourneyHarness::find<kit::SafeTextBrowser>(QStringLiteral("messageBodyBrowser"));
        };
        // The banner of this message, not of one still shown while it loads.
        QVERIFY(JourneyHarness::waitFor([&] {
            kit::SafeTextBrowser *b = body();
            return b && b->toPlainText().contains(QStringLiteral("Before the picture."))
                   && JourneyHarness::find(QStringLiteral("showImagesButton"));
        }));
        QVERIFY(JourneyHarness::click(QStringLiteral("showImagesButton")));
        QVERIFY(JourneyHarness::waitFor([&] {
            kit::SafeTextBrowser *b = body();
            return b
                   && b->document()->resource(QTextDocument::ImageResource, missing).value<QImage>().size()
                          == QSize(16, 16);
        }));
        kit::SafeTextBrowser *browser = body();
        QVERIFY(browser);
        // The body laid out again with the box in the picture's place (900 px tall before), then
        // the layouts that follow from its new size, run before the next frame as Qt runs them.
        JourneyHarness::waitFor([&] { return browser->document()->size().height() < 200; });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWidget *pane = JourneyHarness::find(QStringLiteral("readingPane"));
        QVERIFY(pane);
        const QStringList bars = horizontalBarsShown(pane);
        QVERIFY2(bars.isEmpty(), qPrintable(bars.join(u' ')));
        QVERIFY2(browser->document()->idealWidth() <= browser->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2")
                                .arg(browser->document()->idealWidth())
                                .arg(browser->viewport()->width())));
        // The text after the picture follows it closely, not 900 px further down.
        QVERIFY2(browser->document()->size().height() < 200,
                 qPrintable(QString::number(browser->document()->size().height())));
        QVERIFY(!JourneyHarness::find(QStringLiteral("showImagesButton")));
    }
};

RZ_TEST_CLASS(ReadingActionsJourneyTest)
#include "reading_actions_journey_test.moc"
