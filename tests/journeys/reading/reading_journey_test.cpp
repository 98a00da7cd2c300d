// A person reading mail through the real window: the list driven by the keyboard, a search
// whose results stay while one of them is read, the text size, the reading pane's positions,
// the removal notice, and no text cut on the list, the reading pane and the results.
#include "core/widgets/notice_host.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "features/messages/presentation/reading/reading_category_chips.h"
#include "features/messages/presentation/reading_pane.h"
#include "features/messages/presentation/search_results_view.h"
#include "kit/safe_html/safe_text_browser.h"
#include "support/drawn_text.h"
#include "support/journey_harness.h"
#include "support/notices_seen.h"
#include "support/test_group.h"

#include "../shell/shell_journey_support.h"
#include "localsuite/mailbox_store.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

namespace {

// Drives the real window with clicks and keys, then checks where it ends: the location's path, the
// rows, the focus, the server's own store, and pixels grabbed from the widgets. Small helpers find
// widgets by object name at the moment of the call, so a test does not hold on to a list the
// window has since replaced. A fresh harness is made for every test and dropped after it; tests
// that need a size, theme or language put their own in its place. Signing in comes first, since
// there are no rows to act on before it. After that an action is followed by a wait for its
// result, because answers from the server come later.
MessageRowsView *rows()
{
    return JourneyHarness::find<MessageRowsView>(QStringLiteral("messageRows"));
}

// The message rows of the list, top to bottom.
QStringList tileIds(MessageRowsView *view)
{
    // Rows for which the model holds no message are skipped, so a position in the result is not a
    // row number. Go through rowOfMessage to get from an id back to its row. The view must not be
    // null.
    QStringList ids;
    for (int row = 0; row < view->listModel()->rowCount(); ++row)
        if (const MessageSummary *m = view->listModel()->messageAt(row))
            ids << m->id;
    return ids;
}

// A plain click on a row, on its text, away from the hover buttons.
bool clickRow(MessageRowsView *view, const QString &id)
{
    // The row has to be scrolled into view before its rectangle is read, since that rectangle is
    // used as a place in the viewport and the click must land on something shown. A row with left
    // 0 and bottom 79 is clicked at (120, 71). An id that is not in the list gives false and no
    // click.
    const int row = view->listModel()->rowOfMessage(id);
    if (row < 0)
        return false;
    view->scrollTo(view->listModel()->index(row));
    const QRect r = view->rowRect(row);
    return JourneyHarness::click(view->viewport(), {}, QPoint(r.left() + 120, r.bottom() - 8));
}

// Empty when there is no current row, or when the current row holds no message. A comparison with
// an expected id then simply fails instead of going through a null pointer.
QString currentId(MessageRowsView *view)
{
    const QModelIndex index = view->currentIndex();
    const MessageSummary *m = index.isValid() ? view->listModel()->messageAt(index.row()) : nullptr;
    return m ? m->id : QString();
}

// The last segment of the path, without the query.
QString openId(const QString &location)
{
    // Takes the field numbered 3, counted from zero, and the leading slash makes field 0 empty:
    // "/a/b/42?q=ann" loses its query, splits into "", "a", "b", "42" and gives "42". A shorter
    // path, with no message in it, gives an empty string.
    return location.section(u'?', 0, 0).section(u'/', 3, 3);
}

// A widget that is not found counts as a cut of its own, such as "readingPane not shown". Without
// that entry the callers' check for an empty list would pass with nothing looked at.
QStringList cutsIn(const QString &objectName)
{
    QWidget *root = JourneyHarness::find(objectName);
    return root ? JourneyHarness::cutTexts(root) : QStringList{objectName + QStringLiteral(" not shown")};
}

} // namespace

// Qt Test calls init and cleanup around every test function and again around every data row, so no
// row sees the mailbox changes or the focus another one left behind.
class ReadingJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

    // The common start of the tests: signs in, then opens the top message. At least three rows are
    // asked for because the key test goes down to the third. The ids handed back are those listed
    // before the click, top to bottom. False comes back at the first step that fails, and the
    // message counts as open once the location names it and the detail view is found.
    bool openFirstMessage(QStringList *ids = nullptr)
    {
        if (!journey->signIn() || !rows())
            return false;
        const QStringList all = tileIds(rows());
        if (all.size() < 3)
            return false;
        if (ids)
            *ids = all;
        return clickRow(rows(), all.first())
               && JourneyHarness::waitFor([&] { return openId(journey->location()) == all.first(); })
               && JourneyHarness::waitFor(
                   [] { return JourneyHarness::find(QStringLiteral("messageDetailView")); });
    }

    static bool pickZoom(const QString &entry)
    {
        return JourneyHarness::pickFromButtonMenu(QStringLiteral("readingZoomButton"), entry);
    }

private Q_SLOTS:
    void init() { journey = std::make_unique<JourneyHarness>(); }
    void cleanup()
    {
        // The picture has to be taken before the harness goes, while its window still exists.
        JourneyHarness::saveScreenshotIfFailed();
        journey.reset();
    }

    void listKeysMoveAndOpenWithAVisibleFocus()
    {
        QStringList ids;
        QVERIFY(openFirstMessage(&ids));
        MessageRowsView *list = rows();
        QVERIFY(list->hasFocus());
        JourneyHarness::press(Qt::Key_Down);
        QVERIFY(JourneyHarness::waitFor([&] { return openId(journey->location()) == ids.at(1); }));
        QCOMPARE(currentId(rows()), ids.at(1));
        QVERIFY(rows()->hasFocus());
        // Two keys with no wait between them: down to the third row and back to the second. The
        // window must end on the second message even though the third was passed on the way.
        JourneyHarness::press(Qt::Key_Down);
        JourneyHarness::press(Qt::Key_Up);
        QVERIFY(JourneyHarness::waitFor([&] { return openId(journey->location()) == ids.at(1); }));
        // End goes to the last message loaded; reaching it may load the next page below it.
        const QString lastLoaded = tileIds(rows()).last();
        JourneyHarness::press(Qt::Key_End);
        QVERIFY2(JourneyHarness::waitFor([&] { return currentId(rows()) == lastLoaded; }),
                 qPrintable(currentId(rows()) + QLatin1Char(' ') + lastLoaded));
        QVERIFY(JourneyHarness::waitFor([&] { return openId(journey->location()) == lastLoaded; }));
        JourneyHarness::press(Qt::Key_Home);
        QVERIFY(JourneyHarness::waitFor([&] { return openId(journey->location()) == ids.first(); }));
        QCOMPARE(currentId(rows()), ids.first());
        // The focus ring is drawn in the primary colour around the current row.
        const QRect ring = rows()->rowRect(rows()->listModel()->rowOfMessage(ids.first()));
        // The image covers just this row, so its coordinates start at the row's corner. For a row
        // 400 wide and 80 tall the points compared are (200, 1), on the ring, and (200, 40), well
        // inside. The check asks that they differ and names no colour, so it holds whatever the
        // theme's colours are.
        const QImage shot = rows()->viewport()->grab(ring).toImage();
        const QColor edge = shot.pixelColor(shot.width() / 2, 1);
        const QColor inside = shot.pixelColor(shot.width() / 2, shot.height() / 2);
        QVERIFY2(edge != inside, qPrintable(edge.name() + QLatin1Char(' ') + inside.name()));
    }

    // The key goes to whichever widget has the focus, so the focus is checked before it is
    // pressed. The row leaving the list shows that the removal was taken. The focus is looked at
    // again after the server has settled, since the loads that follow a removal could still take
    // it away.
    void deleteOnTheOpenMessageKeepsTheFocusInTheList()
    {
        QStringList ids;
        QVERIFY(openFirstMessage(&ids));
        QVERIFY(rows()->hasFocus());
        JourneyHarness::press(Qt::Key_Delete);
        QVERIFY(JourneyHarness::waitFor([&] { return !tileIds(rows()).contains(ids.first()); }));
        // The list's and the next message's loads answered and read: the focus stayed through them.
        QVERIFY(journey->settleWithServer());
        QVERIFY2(rows()->hasFocus(), JourneyHarness::focusWidget()
                                         ? qPrintable(JourneyHarness::focusWidget()->objectName())
                                         : "no focus");
        QVERIFY(!JourneyHarness::find(QStringLiteral("searchSuggestionsPanel")));
    }

    void searchResultsStayWhileOneIsRead()
    {
        QVERIFY(journey->signIn());
        // The summary comes from the list's model, and the search is about to change what is
        // listed. The query is therefore copied out of it first, and the pointer is not used after
        // that.
        const MessageSummary *first = rows()->listModel()->messageAt(
            rows()->listModel()->rowOfMessage(tileIds(rows()).first()));
        QVERIFY(first);
        const QString query = first->fromAddress.rawForWire().section(u'@', 0, 0);
        QVERIFY(JourneyHarness::click(QStringLiteral("mailSearchField")));
        JourneyHarness::type(query);
        JourneyHarness::press(Qt::Key_Return);
        QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("searchResults")); }));
        // The list may not be found for a moment while the results take its place, so null is
        // checked at each look. Two results are needed: the second is opened, and Up then has a
        // first one to go to.
        QVERIFY(JourneyHarness::waitFor([] { return rows() && tileIds(rows()).size() >= 2; }));
        const QStringList results = tileIds(rows());
        QVERIFY(clickRow(rows(), results.at(1)));
        QVERIFY(JourneyHarness::waitFor([&] { return openId(journey->location()) == results.at(1); }));
        QVERIFY(journey->location().contains(QStringLiteral("?q=")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("messageDetailView")); }));
        QVERIFY(JourneyHarness::find(QStringLiteral("searchResults")));
        // Same ids in the same order: opening a result must not drop, add or move any of the
        // others.
        QCOMPARE(tileIds(rows()), results);
        // The view's keys: Up opens the first result, Delete trashes it.
        QVERIFY(rows()->hasFocus());
        JourneyHarness::press(Qt::Key_Up);
        QVERIFY(JourneyHarness::waitFor([&] { return openId(journey->location()) == results.at(0); }));
        JourneyHarness::press(Qt::Key_Delete);
        QVERIFY(JourneyHarness::waitFor([&] { return !tileIds(rows()).contains(results.at(0)); }));
        QVERIFY(JourneyHarness::find(QStringLiteral("searchResults")));
        for (const QString &where : {QStringLiteral("searchResultsView"), QStringLiteral("readingPane")}) {
            const QStringList cuts = cutsIn(where);
            QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        }
    }

    // A step the reading pane takes itself (here the removal of the open result) keeps the
    // search in the location, so the results stay; the field shows its text whole.
    void paneStepsKeepTheSearch()
    {
        QVERIFY(journey->signIn());
        const MessageSummary *first = rows()->listModel()->messageAt(
            rows()->listModel()->rowOfMessage(tileIds(rows()).first()));
        QVERIFY(first);
        const QString query = first->fromAddress.rawForWire().section(u'@', 0, 0);
        QVERIFY(JourneyHarness::click(QStringLiteral("mailSearchField")));
        JourneyHarness::type(query);
        auto *field = JourneyHarness::find<QLineEdit>(QStringLiteral("mailSearchField"));
        QVERIFY(field);
        // The style is asked how much room is left for text inside the field's frame. initFrom
        // fills in the size, font and state but not the frame's width, which the style takes off
        // the contents, so that is set by hand. A field 32 px tall with a 1 px frame leaves about
        // 30 px, enough for a font 17 px high.
        QStyleOptionFrame option;
        option.initFrom(field);
        option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        const QRect textRoom = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        QVERIFY2(textRoom.height() >= field->fontMetrics().height(),
                 qPrintable(
                     QStringLiteral("%1 < %2").arg(textRoom.height()).arg(field->fontMetrics().height())));
        JourneyHarness::press(Qt::Key_Return);
        QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("searchResults")); }));
        QVERIFY(JourneyHarness::waitFor([] { return rows() && tileIds(rows()).size() >= 2; }));
        const QStringList results = tileIds(rows());
        QVERIFY(clickRow(rows(), results.first()));
        QVERIFY(JourneyHarness::waitFor([&] { return openId(journey->location()) == results.first(); }));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("readingTrashButton")); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("readingTrashButton")));
        // What opens next is left open: another result or none will do, as long as the location
        // has moved off the removed one. The search must still be in it at that point.
        QVERIFY(JourneyHarness::waitFor([&] { return openId(journey->location()) != results.first(); }));
        QVERIFY2(journey->location().contains(QStringLiteral("?q=")), qPrintable(journey->location()));
        QVERIFY(JourneyHarness::find(QStringLiteral("searchResults")));
    }

    void textSizeChangesTheBodyAtOnce()
    {
        QVERIFY(openFirstMessage());
        // A font set in points reports a pixel size of -1, so the point size is used then. The
        // browser is found again at each call, which lets the waits below follow a body that is
        // replaced as well as one that is restyled.
        const auto bodySize = [] {
            auto *body = JourneyHarness::find<kit::SafeTextBrowser>(QStringLiteral("messageBodyBrowser"));
            const QFont font = body ? body->document()->defaultFont() : QFont();
            return font.pixelSize() > 0 ? double(font.pixelSize()) : font.pointSizeF();
        };
        const double before = bodySize();
        QVERIFY(before > 0);
        QVERIFY(pickZoom(QStringLiteral("readingZoom_xlarge")));
        QVERIFY(JourneyHarness::waitFor([&] { return bodySize() > before; }));
        QVERIFY(pickZoom(QStringLiteral("readingZoom_normal")));
        // Normal is the size a new session starts with, so picking it must bring back the first
        // measure. qFuzzyCompare works relative to its values and is no use around zero, which the
        // check on the first measure has ruled out.
        QVERIFY(JourneyHarness::waitFor([&] { return qFuzzyCompare(bodySize(), before); }));
    }

    void readingPanePositionsEndWhole()
    {
        QVERIFY(openFirstMessage());
        // The View tab is the one holding the reading pane button.
        QWidget *button = JourneyHarness::openRibbonTabHolding(QStringLiteral("viewReadingPaneButton"));
        QVERIFY(button);
        // right -> bottom -> off -> right, each arrangement waited for.
        for (const QString &shown :
             {QStringLiteral("listAboveReading"), QString(), QStringLiteral("listPaneLayout")}) {
            // One press moves on by one position. The empty name stands for the off position,
            // which is recognised by the message list being gone while the message stays open; the
            // other two are the layouts holding both panes. Waiting for each before the next press
            // keeps a press from landing on a half-made arrangement.
            QVERIFY(JourneyHarness::click(QStringLiteral("viewReadingPaneButton")));
            QVERIFY2(JourneyHarness::waitFor([&] {
                         return shown.isEmpty() ? !JourneyHarness::find(QStringLiteral("messageListView"))
                                                : JourneyHarness::find(shown) != nullptr;
                     }),
                     qPrintable(shown));
        }
        // Found after the last arrangement and not before the loop, since changing positions may
        // build the panes again.
        QWidget *pane = JourneyHarness::find(QStringLiteral("readingPane"));
        QVERIFY(pane);
        QWidget *list = JourneyHarness::find(QStringLiteral("messageListView"));
        QVERIFY(list);
        // The two panes need not share a parent, so their left edges are compared in the window's
        // coordinates.
        QVERIFY(list->mapTo(journey->window(), QPoint()).x() < pane->mapTo(journey->window(), QPoint()).x());
        QWidget *detail = JourneyHarness::find(QStringLiteral("messageDetailView"));
        QVERIFY(detail);
        // The pane fits in the window, its header actions and footer whole.
        const QRect shown(pane->mapTo(journey->window(), QPoint()), pane->size());
        // Every edge counts: in a window of 1400 by 900, a pane at (500, 100) sized 900x800 ends
        // at pixel (1399, 899) and just fits. One pixel more either way and the check fails,
        // giving the pane's place and size.
        QVERIFY2(journey->window()->rect().contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                           .arg(shown.x())
                                                                           .arg(shown.y())
                                                                           .arg(shown.width())
                                                                           .arg(shown.height())));
        QVERIFY(detail->width() <= pane->width());
        const QStringList cuts = cutsIn(QStringLiteral("readingPane"));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }

    // The ribbon's Reply loads the message first: when that fails, the window says so rather
    // than nothing opening.
    void replyThatCannotLoadSaysSo()
    {
        // The fault is added once the message is already open, so the first load succeeds and the
        // one Reply makes gets the error. Its path is read from the requests the window really
        // sent. Matching the end of the path leaves out requests below the message, such as the
        // one for its flags.
        QStringList ids;
        QVERIFY(openFirstMessage(&ids));
        QString path;
        for (const localsuite::LoggedRequest &r : journey->server().requests())
            if (r.method == u"GET" && r.path.endsWith(QStringLiteral("/messages/") + ids.first()))
                path = r.path;
        QVERIFY(!path.isEmpty());
        localsuite::FaultRule broken;
        broken.method = QStringLiteral("GET");
        broken.path = path;
        broken.status = 500;
        journey->server().addFault(broken);
        QVERIFY(JourneyHarness::click(QStringLiteral("ribbonReplyButton")));
        // In the window's notice, not the reading pane's own error.
        QVERIFY(JourneyHarness::waitFor([this] {
            // barThatShowed gives the widget that showed this text, or null as long as none did.
            // The same words inside the reading pane would not do, hence the look at its
            // ancestors.
            QWidget *said = journey->notices().barThatShowed(
                [](const QString &text) { return text == u"Could not load the message to quote."; });
            QWidget *pane = JourneyHarness::find(QStringLiteral("readingPane"));
            return said && pane && !pane->isAncestorOf(said);
        }));
        QVERIFY(!JourneyHarness::find(QStringLiteral("composeWindow")));
    }

    // A message put in the trash: its notice's undo stays while later notices come (here what
    // a ribbon command says, which replaces the notice taking its turn), and undoes the removal
    // when pressed, however long the person took.
    void removalUndoSurvivesALaterNotice()
    {
        QStringList ids;
        QVERIFY(openFirstMessage(&ids));
        // Reads the folder from the server's store and not from the window, so it tells what was
        // really done to the message. The id is copied into the function handed to onServer. The
        // message keeps its id in the trash, so the same call works before the removal, after it
        // and after the undo.
        const auto folderOf = [this](const QString &id) {
            return journey->server().onServer([id](localsuite::LocalSuiteServer &server) {
                return localsuite::MailboxStore(server)
                    .requireMessage(QStringLiteral("acc-1"), id)
                    .value(QStringLiteral("folder_id"))
                    .toString();
            });
        };
        const QString inbox = folderOf(ids.first());
        // Made before anything is pressed, so that a notice which has already given way to another
        // can still be asked about later.
        NoticesSeen seen;
        QWidget *trash = JourneyHarness::find(QStringLiteral("readingTrashButton"));
        QVERIFY(trash);
        QVERIFY(JourneyHarness::click(trash));
        QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("noticeAction")); }));
        // The removal must have reached the server before the undo is pressed. Otherwise the later
        // wait for the first folder would be met from the start and would prove nothing.
        QVERIFY(JourneyHarness::waitFor([&] { return folderOf(ids.first()) != inbox; }));

        QVERIFY(JourneyHarness::waitFor([] {
            QWidget *button = JourneyHarness::find(QStringLiteral("ribbonMarkAllReadButton"));
            return button && button->isEnabled();
        }));
        QVERIFY(JourneyHarness::click(QStringLiteral("ribbonMarkAllReadButton")));
        // Only the end of the text is matched, since what stands before it depends on the mailbox:
        // "3 messages marked read." would do.
        QVERIFY(JourneyHarness::waitFor(
            [&seen] {
                return seen.sawAny(
                    [](const QString &text) { return text.endsWith(QStringLiteral(" marked read.")); });
            },
            30000));
        // Found again after the second notice has shown, which is the point of the test: the undo
        // must still be on screen and ready to press.
        auto *undo = JourneyHarness::find<QPushButton>(QStringLiteral("noticeAction"));
        QVERIFY(undo && undo->isVisible());
        QCOMPARE(undo->text(), QStringLiteral("Cancel"));
        for (const QString &bar : {QStringLiteral("noticeStaying"), QStringLiteral("windowNoticeHost")}) {
            const QStringList cuts = JourneyHarness::cutTexts(JourneyHarness::find(bar));
            QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        }
        QVERIFY(JourneyHarness::click(undo));
        // The undo is complete when three things hold: the message is back in its first folder,
        // the window has said so, and the button is gone so that it cannot be pressed twice.
        QVERIFY(JourneyHarness::waitFor([&] { return folderOf(ids.first()) == inbox; }, 30000));
        QVERIFY(
            JourneyHarness::waitFor([&seen] { return seen.saw(QStringLiteral("Action undone.")); }, 30000));
        QVERIFY(!JourneyHarness::find(QStringLiteral("noticeAction")));
    }

    // Text of a message that looks like markup, hovered with the mouse, comes back in its
    // tooltip as the same text: nothing it names is loaded (an image of /dev/zero would hang).
    void hoverShowsMessageTextLiterally_data()
    {
        QTest::addColumn<QString>("where"); // the widget hovered: its object name, or its prefix
        QTest::addColumn<QString>("text");  // %1: a folder holding a picture
        QTest::newRow("attachment name, local file") << "attachmentChips"
                                                     << "<img src=%1/canary.png>.pdf";
        QTest::newRow("title, local file") << "messageBodyBrowser"
                                           << "<img src=%1/canary.png>";
        QTest::newRow("title, /dev/zero") << "messageBodyBrowser"
                                          << "<img src=/dev/zero>";
        // The header shows a name whole when it fits, and only a shortened one needs a tooltip.
        QTest::newRow("sender name, local file")
            << "headerFrom"
            << "<img src=%1/canary.png> and a display name far too long for one line of the header, "
               "which cuts it short with an ellipsis";
    }
    void hoverShowsMessageTextLiterally()
    {
        QFETCH(QString, where);
        QFETCH(QString, text);
        // The picture really exists, so a tooltip that read the text as markup would have
        // something to load and would show it in place of the words. The folder is deleted at the
        // end of the function and so outlasts the hover.
        QTemporaryDir folder;
        QVERIFY(
            QImage(2, 2, QImage::Format_ARGB32).save(folder.filePath(QStringLiteral("canary.png")), "PNG"));
        // Done before the message is built, because the tooltip is later compared with this final
        // text. The /dev/zero row has no %1: arg then leaves the text as it is and Qt logs a
        // warning.
        text = text.arg(folder.path());
        QVERIFY(journey->signIn());
        const QString id = shelljourney::putInArchiveAndShowIt(*journey, [&](localsuite::NewMessage &m) {
            m.subject = QStringLiteral("Hover");
            m.fromAddress = QStringLiteral("hover@example.test");
            m.fromName = where == u"headerFrom" ? text : QStringLiteral("Hover");
            // The text goes into one place per row: the sender's name, a title in the body, or an
            // attachment's name. In the title it is escaped, so "<img" is sent as "&lt;img" and
            // the attribute's value, once parsed, is the literal text again.
            m.bodyHtml = where == u"messageBodyBrowser"
                             ? QStringLiteral("<p><span title=\"%1\">hover me</span></p>")
                                   .arg(text.toHtmlEscaped())
                             : QStringLiteral("<p>plain</p>");
            if (where == u"attachmentChips")
                m.attachments = {{text, QStringLiteral("application/pdf"), QByteArray("%PDF-1.4")}};
        });
        QVERIFY(!id.isEmpty());
        QVERIFY(JourneyHarness::waitFor([&] { return rows() && tileIds(rows()).contains(id); }));
        QVERIFY(clickRow(rows(), id));
        QWidget *target = nullptr;
        QVERIFY(JourneyHarness::waitFor([&] {
            QWidget *view = JourneyHarness::find(QStringLiteral("messageDetailView"));
            // Cleared at every look, so a widget found earlier and since hidden or deleted is not
            // kept. When several visible widgets match, the last one is taken.
            target = nullptr;
            if (view)
                for (QWidget *w : view->findChildren<QWidget *>())
                    if ((w->objectName() == where
                         || (where.endsWith(u'-') && w->objectName().startsWith(where)))
                        && w->isVisible())
                        target = w;
            return target != nullptr;
        }));
        QPoint at = target->rect().center();
        // The title belongs to the words and not to the whole browser, so its centre may be blank.
        // Position 3 in "hover me" lies between "hov" and "er", inside the titled span. cursorRect
        // answers in the viewport's coordinates, so the viewport becomes the target.
        if (auto *browser = qobject_cast<kit::SafeTextBrowser *>(target)) {
            QTextCursor cursor(browser->document());
            cursor.setPosition(3);
            at = browser->cursorRect(cursor).center();
            target = browser->viewport();
        } else if (auto *chips = qobject_cast<QAbstractItemView *>(target)) {
            // The names are items of a view, whose rectangles are known only once it has laid them
            // out. The first item is the one attachment, and its rectangle is again in the
            // viewport's coordinates.
            QVERIFY(JourneyHarness::waitFor(
                [chips] { return chips->visualRect(chips->model()->index(0, 0)).isValid(); }));
            at = chips->visualRect(chips->model()->index(0, 0)).center();
            target = chips->viewport();
        }
        // The pointer comes to rest on it, as a person's does.
        QWindow *window = journey->window()->windowHandle();
        // Two moves, the first 3 px to the right, so that the second is a real change of place
        // even if the pointer was already there. The positions are the window's, as they are sent
        // to its QWindow.
        QTest::mouseMove(window, target->mapTo(journey->window(), at) + QPoint(3, 0));
        QTest::mouseMove(window, target->mapTo(journey->window(), at));
        QVERIFY(JourneyHarness::waitFor([] { return QToolTip::isVisible() && !QToolTip::text().isEmpty(); }));
        QVERIFY2(QToolTip::text().contains(text), qPrintable(QToolTip::text()));
        QLabel *tip = JourneyHarness::shownToolTip();
        // Having the right text is not enough: a label left to guess its format would draw text
        // that looks like markup as rich text. The format must be plain.
        QVERIFY(tip && tip->textFormat() == Qt::PlainText);
        // Tooltips belong to the application, not to this window. One left showing could be taken
        // for the next row's.
        QToolTip::hideText();
    }

    // A message filed under a few categories, or more than a line holds: the reading pane shows
    // one chip per category, in list order, each word whole, last letter included, in both
    // themes.
    void categoryChipsReadWhole_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QStringList>("categories");
        const QStringList two = {QStringLiteral("Travail"), QStringLiteral("Walk")};
        QStringList thirteen;
        for (int i = 1; i <= 13; ++i)
            thirteen << QStringLiteral("Sorted %1").arg(i);
        for (const char *theme : {"light", "dark"}) {
            QTest::addRow("two, %s", theme) << QString::fromLatin1(theme) << two;
            QTest::addRow("thirteen, %s", theme) << QString::fromLatin1(theme) << thirteen;
        }
    }
    void categoryChipsReadWhole()
    {
        QFETCH(QString, theme);
        QFETCH(QStringList, categories);
        JourneyHarness::Options options;
        options.theme = theme;
        // The new harness is built before the assignment destroys the one init made, so the two
        // exist side by side for a moment. Signing in has to be done on the new one.
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey->signIn());
        const QString id = shelljourney::putInArchiveAndShowIt(*journey, [&](localsuite::NewMessage &m) {
            m.subject = QStringLiteral("Filed");
            m.fromAddress = QStringLiteral("filed@example.test");
            m.bodyText = QStringLiteral("Sorted.");
            m.categories = categories;
        });
        QVERIFY(!id.isEmpty());
        QVERIFY(JourneyHarness::waitFor([&] { return rows() && tileIds(rows()).contains(id); }));
        QVERIFY(clickRow(rows(), id));
        const auto chips = [] {
            return JourneyHarness::find<ReadingCategoryChips>(QStringLiteral("readingCategoryChips"));
        };
        // The pane lays its header out again as the message is marked read: wait for the chips
        // as they stay, wholly on screen.
        QVERIFY(JourneyHarness::waitFor([&] {
            // The size is checked as well because a widget not laid out yet has an empty rectangle
            // and an empty visible region, which would compare equal. After that, equal rectangles
            // mean that no edge is clipped.
            ReadingCategoryChips *shown = chips();
            return shown && shown->count() == categories.size() && !shown->size().isEmpty()
                   && shown->visibleRegion().boundingRect() == shown->rect();
        }));
        ReadingCategoryChips *shown = chips();
        for (int i = 0; i < categories.size(); ++i) {
            const QString &category = categories.at(i);
            QCOMPARE(shown->text(i), category);
            const QRect chip = shown->chipRect(ReadingCategoryChips::keyOf(category));
            QVERIFY2(!chip.isEmpty() && shown->rect().contains(chip), qPrintable(category));
            // In list order: each chip after the one before, on its line or a line below.
            if (i > 0) {
                const QRect before = shown->chipRect(i - 1);
                // Reading order, with wrapping. After a chip at top 0 that ends at pixel 59, one
                // at top 0 and left 66 passes, and so does one at top 26 and left 0; one at top 0
                // and left 40 overlaps and fails.
                QVERIFY2(chip.top() > before.top()
                             || (chip.top() == before.top() && chip.left() > before.right()),
                         qPrintable(category));
            }
            // The key of the chip is the one under its centre.
            QCOMPARE(shown->keyAt(chip.center()), ReadingCategoryChips::keyOf(category));
            // Read from the pixels: every letter of the word is drawn inside the chip's padding,
            // the last one included.
            QFont font = shown->font();
            // The size, the weight and the padding below must match what the chips are painted
            // with, or the widths compared here are those of another text. A chip of 60 by 20 px
            // leaves 44 by 16 for its word.
            font.setPixelSize(11);
            font.setWeight(QFont::Medium);
            const QRect text = chip.adjusted(8, 2, -8, -2);
            const int drawn = QFontMetrics(font).horizontalAdvance(category);
            QVERIFY2(drawn <= text.width() + 1,
                     qPrintable(QStringLiteral("%1: %2 px in %3").arg(category).arg(drawn).arg(text.width())));
            // The advance above tells whether the word should fit; this tells whether it was
            // drawn. One more column is grabbed on the right, where the last letter's edge may
            // fall. With 40 px of ink for the whole word, 39 pass and 38 mean that a letter was
            // cut.
            const int ink = inkSpan(shown->grab(text.adjusted(0, 0, 1, 0)).toImage()).width();
            const int whole = wholeInkWidth(category, font);
            QVERIFY2(ink >= whole - 1,
                     qPrintable(
                         QStringLiteral("%1: %2 px of ink, %3 whole").arg(category).arg(ink).arg(whole)));
        }
        const QStringList cut = JourneyHarness::cutTexts(
            JourneyHarness::find(QStringLiteral("messageDetailView")));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        // The count and the theme are in the name, as in "category-chips-13-dark", so the four
        // rows do not write over each other.
        JourneyHarness::saveScreenshot(
            QStringLiteral("category-chips-%1-%2").arg(categories.size()).arg(theme));
    }

    void noTextCutOnTheListPaneAndResults_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("language");
        // Two languages, two themes and two window sizes make eight rows, and the large window
        // below adds a ninth. A plain C string streamed into a row is stored as a QString, which
        // is what the columns declare.
        for (const char *language : {"en", "fr"}) {
            for (const char *theme : {"light", "dark"}) {
                QTest::addRow("1400 %s %s", theme, language) << QSize(1400, 900) << theme << language;
                QTest::addRow("800 %s %s", theme, language) << QSize(800, 700) << theme << language;
            }
        }
        QTest::newRow("1920 dark en") << QSize(1920, 1080) << "dark"
                                      << "en";
    }
    void noTextCutOnTheListPaneAndResults()
    {
        QFETCH(QSize, size);
        QFETCH(QString, theme);
        QFETCH(QString, language);
        JourneyHarness::Options options;
        options.size = size;
        options.theme = theme;
        options.language = language;
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(openFirstMessage());
        // The message's header rows are laid out a turn after the view shows.
        QVERIFY(JourneyHarness::waitFor([] {
            QWidget *from = JourneyHarness::find(QStringLiteral("headerFromLabel"));
            return from && from->height() > 0;
        }));
        // The row's name becomes part of a file name, so its spaces turn into dashes: "800 dark
        // fr" gives "reading-800-dark-fr".
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        JourneyHarness::saveScreenshot(QStringLiteral("reading-") + tag);
        QStringList cuts;
        // A pane this window size does not show is passed over here, since cutsIn would report its
        // absence as a cut.
        for (const QString &where : {QStringLiteral("messageListView"), QStringLiteral("readingPane")})
            if (JourneyHarness::find(where))
                cuts << cutsIn(where);
        // The header's tools sit in a strip that clips at its left edge: none may be clipped.
        for (const QString &name : {QStringLiteral("folderHeaderTitle"), QStringLiteral("folderHeaderUnread"),
                                    QStringLiteral("groupingMenu"), QStringLiteral("filterMenu")})
            if (QWidget *w = JourneyHarness::find(name))
                cuts << (w->visibleRegion().boundingRect() == w->rect() ? QString() : name);
        // A tool shown whole has added an empty string above and a clipped one its name. The empty
        // ones are dropped, so what is left is a list of faults to print.
        cuts.removeAll(QString());
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }
};

RZ_TEST_CLASS(ReadingJourneyTest)
#include "reading_journey_test.moc"
