// A person reading by keyboard: the list keeps the focus while a message opens beside it, the
// message's chords answer from there, and F6 shows which region the keys go to.
#include "app/shell/mail_focus_regions.h"
#include "features/messages/presentation/compose/compose_window.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "kit/http/http_client.h"
#include "kit/ordered_json.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QtTest>

namespace {

using J = JourneyHarness;

MessageRowsView *rows()
{
    return J::find<MessageRowsView>(QStringLiteral("messageRows"));
}

QStringList tileIds(MessageRowsView *view)
{
    QStringList ids;
    for (int row = 0; row < view->listModel()->rowCount(); ++row)
        if (const MessageSummary *m = view->listModel()->messageAt(row))
            ids << m->id;
    return ids;
}

// The id of the message the location opens, without the query.
QString openId(const QString &location)
{
    return location.section(u'?', 0, 0).section(u'/', 3, 3);
}

ComposeWindow *composeWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        for (auto *w : top->findChildren<ComposeWindow *>())
            if (w->isVisible())
                return w;
    return nullptr;
}

bool isSend(const localsuite::LoggedRequest &r)
{
    return r.method == QLatin1String("POST")
           && (r.path.endsWith(QLatin1String("/send")) || r.path.endsWith(QLatin1String("/messages")));
}

QList<localsuite::LoggedRequest> sends(const QList<localsuite::LoggedRequest> &all)
{
    QList<localsuite::LoggedRequest> out;
    for (const auto &r : all)
        if (isSend(r))
            out << r;
    return out;
}

// Where the keyboard focus is: the focus widget and its parents, by name or class.
QString focusPath()
{
    QStringList path;
    for (QWidget *w = J::focusWidget(); w; w = w->parentWidget())
        path << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                           : w->objectName());
    return path.isEmpty() ? QStringLiteral("no focus") : path.join(QStringLiteral(" < "));
}

// The region's picture as the window paints it now.
QImage regionShot(const QString &region)
{
    QWidget *w = J::find(region);
    return w ? w->grab().toImage() : QImage();
}

} // namespace

class KeyboardReadingJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

    // The user's keyboard scheme, stored on the server before the window starts.
    void storeScheme(const QString &scheme)
    {
        kit::HttpClient client(journey->server().origin());
        client.setHeader(QStringLiteral("Authorization"),
                         QStringLiteral("Bearer ")
                             + journey->server().accessTokenFor(QStringLiteral("demo@example.test")));
        auto values = kit::OrderedJson::object();
        values.insert(QStringLiteral("keyboardScheme"), scheme);
        auto body = kit::OrderedJson::object();
        body.insert(QStringLiteral("settings"), std::move(values));
        QCoro::waitFor(client.request("PUT", QStringLiteral("/api/v1/settings"), body));
    }

    // One click on the first row, Down, Return: the second message is open and the list
    // still has the keys. Its id, or empty when a step did not happen.
    QString openSecondByKeyboard(QStringList *ids = nullptr)
    {
        if (!journey->signIn() || !rows())
            return {};
        const QStringList all = tileIds(rows());
        if (all.size() < 3)
            return {};
        if (ids)
            *ids = all;
        MessageRowsView *view = rows();
        const QRect first = view->rowRect(view->listModel()->rowOfMessage(all.first()));
        if (!J::click(view->viewport(), {}, QPoint(first.left() + 120, first.bottom() - 8)))
            return {};
        J::press(Qt::Key_Down);
        J::press(Qt::Key_Return);
        const QString second = all.at(1);
        const bool open = J::waitFor([&] {
            return openId(journey->location()) == second && J::find(QStringLiteral("messageDetailView"))
                   && rows() && rows()->hasFocus();
        });
        return open ? second : QString();
    }

    // Signed in, nothing open: F6 until the list holds the keys.
    bool signInToTheListByF6()
    {
        if (!journey->signIn() || !rows() || !J::waitFor([] { return !tileIds(rows()).isEmpty(); }))
            return false;
        auto *list = J::find<MailFocusRegion>(MailFocusRegions::nameOf(MailFocusRegions::list));
        return list
               && J::pressUntil(
                   Qt::Key_F6, [list] { return list->holdsFocus(); }, 6)
               && J::waitFor([] { return rows()->hasFocus(); });
    }

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    // Right after signing in, F6 brings the keys to the list and its keys answer at once:
    // the first Down (or Home) reaches the first message, Return or Space opens the row the
    // list starts on, Up the last one.
    void listKeysAnswerRightAfterF6_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("opens"); // "first" or "last"
        QTest::newRow("Down, Return") << QList<int>{Qt::Key_Down, Qt::Key_Return} << QStringLiteral("first");
        QTest::newRow("Return") << QList<int>{Qt::Key_Return} << QStringLiteral("first");
        QTest::newRow("Space") << QList<int>{Qt::Key_Space} << QStringLiteral("first");
        QTest::newRow("Home") << QList<int>{Qt::Key_Home} << QStringLiteral("first");
        QTest::newRow("Up") << QList<int>{Qt::Key_Up} << QStringLiteral("last");
    }
    void listKeysAnswerRightAfterF6()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, opens);
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(signInToTheListByF6());
        QVERIFY(openId(journey->location()).isEmpty());
        const QStringList ids = tileIds(rows());
        for (int key : keys)
            J::press(Qt::Key(key));
        const QString expected = opens == u"first" ? ids.first() : ids.last();
        QVERIFY2(J::waitFor([&] { return openId(journey->location()) == expected; }),
                 qPrintable(journey->location() + QStringLiteral(" / ") + expected));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("messageDetailView")) && rows()->hasFocus(); }));
    }

    // Delete right after F6 trashes nothing: the row the list starts on is not one the person
    // reached.
    void deleteBeforeAnyRowIsReachedTrashesNothing()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(signInToTheListByF6());
        const QStringList ids = tileIds(rows());
        J::press(Qt::Key_Delete);
        J::press(Qt::Key_Down);
        QVERIFY(J::waitFor([&] { return openId(journey->location()) == ids.first(); }));
        QCOMPARE(tileIds(rows()), ids);
    }

    // F6 reaches the title bar; Tab goes on to its settings button, and Return there opens the
    // settings as Space does.
    void f6ToTheTitleBarAndReturnOpensTheSettings()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        auto *bar = J::find<MailFocusRegion>(MailFocusRegions::nameOf(MailFocusRegions::titleBar));
        QVERIFY(bar);
        QVERIFY(J::pressUntil(
            Qt::Key_F6, [bar] { return bar->holdsFocus(); }, 6));
        QVERIFY(bar->showsFocusFrame());
        QVERIFY(J::pressTabUntil(QStringLiteral("headerSettingsButton"), 8));
        J::press(Qt::Key_Return);
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("settingsDialog")); }));
    }

    // Ctrl+R with the list still holding the focus opens the reply; what is typed goes into
    // it and Ctrl+Enter sends it.
    void replyFromTheListByKeyboard()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(!openSecondByKeyboard().isEmpty());
        J::press(Qt::Key_R, Qt::ControlModifier);
        QVERIFY(J::waitFor([] { return composeWindow() && composeWindow()->isReady(); }));
        auto *subject = J::find<QLineEdit>(QStringLiteral("composeSubjectField"));
        QVERIFY(subject);
        QVERIFY2(subject->text().startsWith(QLatin1String("RE"), Qt::CaseInsensitive),
                 qPrintable(subject->text()));
        QVERIFY(J::waitFor([] {
            QWidget *focus = J::focusWidget();
            return focus && composeWindow() && composeWindow()->isAncestorOf(focus);
        }));
        const QString phrase = QStringLiteral("answered from the keyboard");
        J::type(phrase);
        J::press(Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(J::waitFor([this] { return !sends(journey->server().requests()).isEmpty(); }));
        const QString body = QString::fromUtf8(sends(journey->server().requests()).first().body);
        QVERIFY2(body.contains(phrase), qPrintable(body.left(400)));
    }

    // However the reply under the open message ends (sent, discarded, closed untouched), the
    // control that opened it has the focus again and shows: the list that took Ctrl+R, or the
    // message's Reply button.
    void focusComesBackWhenTheReplyCloses_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("ending");
        QTest::newRow("from the list, sent") << QStringLiteral("list") << QStringLiteral("sent");
        QTest::newRow("from the list, discarded") << QStringLiteral("list") << QStringLiteral("discarded");
        QTest::newRow("from Reply, closed untouched") << QStringLiteral("button") << QStringLiteral("closed");
        QTest::newRow("from Reply, sent") << QStringLiteral("button") << QStringLiteral("sent");
    }
    void focusComesBackWhenTheReplyCloses()
    {
        QFETCH(QString, opener);
        QFETCH(QString, ending);
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(!openSecondByKeyboard().isEmpty());
        if (opener == u"list") {
            J::press(Qt::Key_R, Qt::ControlModifier);
        } else {
            QVERIFY(J::waitFor([] {
                QWidget *reply = J::find(QStringLiteral("readingBottomReplyButton"));
                return reply && reply->isVisible();
            }));
            QVERIFY(J::click(QStringLiteral("readingBottomReplyButton")));
        }
        const QString before = opener == u"list" ? QStringLiteral("messageRows")
                                                 : QStringLiteral("readingBottomReplyButton");
        QVERIFY(J::waitFor([] {
            QWidget *focus = J::focusWidget();
            return composeWindow() && composeWindow()->isReady() && focus
                   && composeWindow()->isAncestorOf(focus);
        }));
        if (ending != u"closed")
            J::type(QStringLiteral("a few words"));
        if (ending == u"sent") {
            J::press(Qt::Key_Return, Qt::ControlModifier);
            QVERIFY(J::waitFor([this] { return !sends(journey->server().requests()).isEmpty(); }));
        } else {
            QVERIFY(J::click(QStringLiteral("composeCloseButton")));
            if (ending == u"discarded") {
                QVERIFY(J::waitFor([] { return J::find(QStringLiteral("discardComposeButton")); }));
                QVERIFY(J::click(QStringLiteral("discardComposeButton")));
            }
        }
        QVERIFY(J::waitFor([] { return !composeWindow(); }));
        const auto backWhereItWas = [&before] {
            QWidget *focus = J::focusWidget();
            return focus && focus->objectName() == before && focus->isVisible();
        };
        QVERIFY2(J::waitFor(backWhereItWas),
                 qPrintable(J::focusWidget() ? J::focusWidget()->objectName() : QStringLiteral("<none>")));
        // What the reply's end makes the window do once it is gone (a send's answer read, any
        // reload the window asks for) has run: the focus stays through it.
        QVERIFY(journey->settleWithServer());
        QVERIFY2(backWhereItWas(),
                 qPrintable(J::focusWidget() ? J::focusWidget()->objectName() : QStringLiteral("<none>")));
    }

    // The other chords of the open message answer from the list too; the list keeps its
    // focus for the moves.
    void chordsFromTheList_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Ctrl+Shift+R replies to all")
            << int(Qt::Key_R) << int(Qt::ControlModifier | Qt::ShiftModifier) << QStringLiteral("compose RE");
        QTest::newRow("Ctrl+F forwards")
            << int(Qt::Key_F) << int(Qt::ControlModifier) << QStringLiteral("compose TR");
        QTest::newRow("Ctrl+. opens the next")
            << int(Qt::Key_Period) << int(Qt::ControlModifier) << QStringLiteral("next");
        QTest::newRow("Ctrl+, opens the previous")
            << int(Qt::Key_Comma) << int(Qt::ControlModifier) << QStringLiteral("previous");
    }
    void chordsFromTheList()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, expected);
        journey = std::make_unique<JourneyHarness>();
        QStringList ids;
        QVERIFY(!openSecondByKeyboard(&ids).isEmpty());
        J::press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (expected.startsWith(QLatin1String("compose"))) {
            QVERIFY(J::waitFor([] { return composeWindow() && composeWindow()->isReady(); }));
            auto *subject = J::find<QLineEdit>(QStringLiteral("composeSubjectField"));
            QVERIFY(subject);
            QVERIFY2(subject->text().startsWith(expected.section(u' ', 1), Qt::CaseInsensitive),
                     qPrintable(subject->text()));
            return;
        }
        const QString target = expected == u"next" ? ids.at(2) : ids.at(0);
        QVERIFY(J::waitFor([&] { return openId(journey->location()) == target; }));
        QVERIFY(J::waitFor([] { return rows() && rows()->hasFocus(); }));
    }

    // With a scheme of single letters, a letter typed in the list is not taken for the open
    // message's command; in the reading pane it is.
    void lettersStayWithTheList()
    {
        journey = std::make_unique<JourneyHarness>();
        storeScheme(QStringLiteral("gmail"));
        QVERIFY(!openSecondByKeyboard().isEmpty());
        J::press(Qt::Key_R);
        J::press(Qt::Key_R, Qt::ControlModifier);
        // F6 comes after them in the queue: once the reading pane has the keys, the letters
        // have been handled, and no compose opened.
        J::press(Qt::Key_F6);
        auto *reading = J::find<MailFocusRegion>(MailFocusRegions::nameOf(MailFocusRegions::reading));
        QVERIFY(reading);
        QVERIFY(J::waitFor([reading] { return reading->holdsFocus(); }));
        QVERIFY(!composeWindow());
        J::press(Qt::Key_R);
        QVERIFY(J::waitFor([] { return composeWindow() && composeWindow()->isReady(); }));
    }

    // Back from the calendar by a click on the rail's Mail icon, the region keys still move the
    // focus: from the rail into the body's first pane, or its last going backward.
    void regionKeysAfterARailClick_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("region");
        QTest::newRow("F6") << int(Qt::NoModifier) << MailFocusRegions::nameOf(MailFocusRegions::folders);
        QTest::newRow("Ctrl+F6") << int(Qt::ControlModifier)
                                 << MailFocusRegions::nameOf(MailFocusRegions::folders);
        QTest::newRow("Shift+F6") << int(Qt::ShiftModifier)
                                  << MailFocusRegions::nameOf(MailFocusRegions::reading);
    }
    void regionKeysAfterARailClick()
    {
        QFETCH(int, modifiers);
        QFETCH(QString, region);
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        QVERIFY(J::click(QStringLiteral("railCalendar")));
        QVERIFY(J::waitFor([this] { return journey->location() == u"/calendar"; }));
        QVERIFY(J::click(QStringLiteral("railMail")));
        QVERIFY(J::waitFor([this] { return journey->location().startsWith(u"/mail/"); }));
        auto *node = J::find<MailFocusRegion>(region);
        QVERIFY(node);
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("mailShellPage")); }));
        J::press(Qt::Key_F6, Qt::KeyboardModifiers(modifiers));
        QVERIFY2(J::waitFor([node] { return node->holdsFocus(); }), qPrintable(focusPath()));
        QVERIFY(node->showsFocusFrame());
    }

    // Each press of F6 moves the keys to the next region, and that region shows a frame the
    // others do not; in both themes.
    void f6ShowsWhereTheFocusIs_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }
    void f6ShowsWhereTheFocusIs()
    {
        QFETCH(QString, theme);
        JourneyHarness::Options options;
        options.theme = theme;
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey->signIn());
        // From no region, the body's panes first, then the title bar and the ribbon above them.
        const QStringList regions{MailFocusRegions::nameOf(MailFocusRegions::folders),
                                  MailFocusRegions::nameOf(MailFocusRegions::list),
                                  MailFocusRegions::nameOf(MailFocusRegions::reading),
                                  MailFocusRegions::nameOf(MailFocusRegions::titleBar),
                                  MailFocusRegions::nameOf(MailFocusRegions::ribbon)};
        for (const QString &region : regions)
            QVERIFY2(J::find(region), qPrintable(region));
        for (int press = 0; press < 6; ++press) {
            const QString region = regions.at(press % regions.size());
            const QImage before = regionShot(region);
            J::press(Qt::Key_F6);
            auto *node = J::find<MailFocusRegion>(region);
            QVERIFY(J::waitFor([node] { return node->holdsFocus(); }));
            QVERIFY(J::waitFor([&] { return regionShot(region) != before; }));
            // The frame runs along the region's edge in the theme's accent colour.
            const QImage after = regionShot(region);
            const QColor accent = node->palette().color(QPalette::Highlight);
            const qreal dpr = after.devicePixelRatio();
            const QPoint edge(int(after.width() / 2), int(1 * dpr));
            QCOMPARE(after.pixelColor(edge).rgb(), accent.rgb());
            for (const QString &other : regions)
                if (other != region)
                    QVERIFY2(!J::find<MailFocusRegion>(other)->showsFocusFrame(), qPrintable(other));
        }
        // The mouse takes the focus elsewhere: the frame goes, and a click draws none.
        auto *list = rows();
        QVERIFY(list);
        QVERIFY(J::click(list->viewport(), {}, QPoint(120, list->rowRect(1).center().y())));
        QVERIFY(J::waitFor([list] { return list->hasFocus(); }));
        for (const QString &region : regions)
            QVERIFY2(!J::find<MailFocusRegion>(region)->showsFocusFrame(), qPrintable(region));
    }
};

RZ_TEST_CLASS(KeyboardReadingJourneyTest)
#include "keyboard_reading_journey_test.moc"
