// Small looks checked in the running window, in both themes and languages, in a tall and a
// short window: both keyboard shortcut lists (the Help tab's and the reading pane's "?") close
// with a button at its full size, the signature preview shows the whole full name a person
// typed, the notifications show each sender over its subject, an external account's empty
// Archive says its whole text, and the compose ribbon's tabs show their tools at narrow widths,
// every one reached by the arrows.
#include "../shell/shell_journey_support.h"
#include "core/widgets/sideways_band.h"
#include "core/widgets/wrap_anywhere_label.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "localsuite/local_suite_server.h"
#include "localsuite/mailbox_store.h"
#include "support/hang_guard.h"
#include "support/journey_harness.h"
#include "support/outside_text_walk.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QtTest>

#include <tuple>

namespace {

using J = JourneyHarness;

// The _data slots of the five look tests call this, and Qt Test runs each of those tests once per
// row. The column names and types must match the QFETCH lines. Two rows are enough to meet both
// themes, both languages, and a tall and a short window, without running all eight combinations.
void addLookRows()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::newRow("light en 1400x900") << QStringLiteral("light") << QStringLiteral("en") << QSize(1400, 900);
    QTest::newRow("dark fr 1366x640") << QStringLiteral("dark") << QStringLiteral("fr") << QSize(1366, 640);
}

// Where the shots of the looks go (the journeys' folder when set, else the temporary one).
QString shot(const QString &name)
{
    // A row's tag becomes part of a file name: "empty-archive-light en 1400x900" is saved as
    // "empty-archive-light-en-1400x900".
    QString file = name;
    file.replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(','));
    return J::saveScreenshot(file);
}

} // namespace

// Each test slot signs in through a harness of its own, drives the window by object names and
// measures what it finds. Widgets are laid out over several turns of the event loop, so sizes and
// lookups are mostly polled with QTRY_VERIFY or J::waitFor before they are judged.
class SmallLooksJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

    // The options are filled before the harness is built, since it takes them in its constructor.
    // The result is false when the sign-in fails, so callers wrap the call in QVERIFY and stop
    // there.
    bool signInWith(const QString &theme, const QString &language, QSize size)
    {
        JourneyHarness::Options options;
        options.theme = theme;
        options.language = language;
        options.size = size;
        journey = std::make_unique<JourneyHarness>(options);
        return journey->signIn();
    }

private Q_SLOTS:
    // Qt Test calls this after each data row, also when a QVERIFY left the test early. The failure
    // shot comes first because the reset destroys the harness. The reset also means that the next
    // row's harness is not built while the old one still lives.
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    void shortcutListClosesWithAWholeButton_data() { addLookRows(); }
    // Help, Keyboard shortcuts: the list's Close button keeps its natural size, its word whole.
    void shortcutListClosesWithAWholeButton()
    {
        QFETCH(QString, theme);
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(signInWith(theme, language, size));
        // The button stands on a ribbon tab that need not be the current one, so that tab is
        // opened before the click.
        QVERIFY(J::openRibbonTabHolding(QStringLiteral("helpShortcutsButton")));
        QVERIFY(J::click(QStringLiteral("helpShortcutsButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("shortcutsDialog")) != nullptr; }));
        QWidget *dialog = J::find(QStringLiteral("shortcutsDialog"));
        // The search stays inside this dialog, so a button of the same name elsewhere in the
        // window cannot be picked up.
        auto *close = dialog->findChild<QPushButton *>(QStringLiteral("dialogClose"));
        QVERIFY(close);
        QTRY_VERIFY(close->isVisible() && close->width() >= close->sizeHint().width()
                    && close->height() >= close->sizeHint().height());
        // The size hint could itself be too small, so the width is also held against the word: a
        // text 40 px wide needs a button of at least 64 px.
        QVERIFY2(close->width() >= close->fontMetrics().horizontalAdvance(close->text()) + 24,
                 qPrintable(QStringLiteral("%1 px for \"%2\"").arg(close->width()).arg(close->text())));
        const QStringList cut = J::cutTexts(dialog);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        // The button just measured is the one that must close the list. Once the list is gone,
        // neither dialog nor close may be used again.
        QVERIFY(J::click(close));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("shortcutsDialog")) == nullptr; }));
    }

    void readingShortcutSheetClosesWithAWholeButton_data() { addLookRows(); }
    // A message open in the reading pane, then "?": the shortcut list's Close button keeps its
    // natural width, its word whole.
    void readingShortcutSheetClosesWithAWholeButton()
    {
        QFETCH(QString, theme);
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(signInWith(theme, language, size));
        auto *rows = J::find<MessageRowsView>(QStringLiteral("messageRows"));
        QVERIFY(rows);
        // Stays -1 until a message is found. QTRY_VERIFY runs the lambda again on each try, so a
        // list that is still filling is scanned anew. Rows for which messageAt gives nothing are
        // passed over, and the scan stops at the first message.
        int message = -1;
        QTRY_VERIFY([&] {
            for (int row = 0; row < rows->listModel()->rowCount() && message < 0; ++row)
                if (rows->listModel()->messageAt(row))
                    message = row;
            return message >= 0;
        }());
        const QRect first = rows->rowRect(message);
        // The point is in the viewport's coordinates, like the row's rectangle. QRect::bottom() is
        // top plus height minus one, so a row at y 60 that is 72 px high has its bottom at 131 and
        // is clicked at y 123.
        QVERIFY(J::click(rows->viewport(), {}, QPoint(first.left() + 120, first.bottom() - 8)));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("messageDetailView")) != nullptr; }));
        // The pane is clicked before the key press so that "?" is typed with the reading pane in
        // use, not the message list.
        QVERIFY(J::click(J::find(QStringLiteral("messageDetailView")), {}, QPoint(4, 4)));
        J::press(Qt::Key_Question, Qt::ShiftModifier);
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("keyboardCheatSheet")) != nullptr; }));
        QWidget *sheet = J::find(QStringLiteral("keyboardCheatSheet"));
        auto *close = sheet->findChild<QPushButton *>(QStringLiteral("keyboardCheatSheetClose"));
        QVERIFY(close);
        QTRY_VERIFY(close->isVisible() && close->width() >= close->sizeHint().width()
                    && close->height() >= close->sizeHint().height());
        QVERIFY2(close->width() >= close->fontMetrics().horizontalAdvance(close->text()) + 24,
                 qPrintable(QStringLiteral("%1 px for \"%2\"").arg(close->width()).arg(close->text())));
        const QStringList cut = J::cutTexts(sheet);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        QVERIFY(J::click(close));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("keyboardCheatSheet")) == nullptr; }));
    }

    void signaturePreviewShowsTheWholeName_data() { addLookRows(); }
    // Settings, Signatures: "Demo Walker" typed as the full name shows whole in the preview, on
    // one line where the preview has the room, with every line of every text in sight.
    void signaturePreviewShowsTheWholeName()
    {
        QFETCH(QString, theme);
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(signInWith(theme, language, size));
        QVERIFY(J::click(QStringLiteral("headerSettingsButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("settingsDialogCategory-1")) != nullptr; }));
        QVERIFY(J::click(QStringLiteral("settingsDialogCategory-1")));
        QVERIFY(J::waitFor([] { return J::find<QLineEdit>(QStringLiteral("signatureName")) != nullptr; }));
        // Ctrl+A selects what the field already holds, so the typing replaces it. Without it the
        // new name could be joined to an old one, and the exact comparison below would find no
        // label.
        QVERIFY(J::click(QStringLiteral("signatureName")));
        J::press(Qt::Key_A, Qt::ControlModifier);
        J::type(QStringLiteral("Demo Walker"));
        QVERIFY(J::click(QStringLiteral("signatureJob")));
        J::press(Qt::Key_A, Qt::ControlModifier);
        J::type(QStringLiteral("Sales"));
        QWidget *preview = nullptr;
        QVERIFY(J::waitFor([&preview] {
            preview = J::find(QStringLiteral("signaturePreview"));
            return preview != nullptr;
        }));
        WrapAnywhereLabel *name = nullptr;
        // The inner parentheses make the assignment itself the tested value: each try searches the
        // preview again and ends once a visible label carries the exact name. A label holding just
        // "Demo" does not count.
        QTRY_VERIFY((name = [preview] {
            for (auto *label : preview->findChildren<WrapAnywhereLabel *>())
                if (label->isVisible() && label->text() == QLatin1String("Demo Walker"))
                    return label;
            return static_cast<WrapAnywhereLabel *>(nullptr);
        }()));
        // A label that has not been laid out yet may have no width, so the measuring waits for
        // one.
        QTRY_VERIFY(name->width() > 0);
        // A label narrower than the advance of its whole text cannot hold that text on one line.
        QVERIFY2(name->width() >= name->fontMetrics().horizontalAdvance(name->text()),
                 qPrintable(QStringLiteral("%1 px for %2 px of text")
                                .arg(name->width())
                                .arg(name->fontMetrics().horizontalAdvance(name->text()))));
        // heightForWidth gives the height a text needs at the label's present width. A label that
        // needs 48 px but is 32 px high would hide its last line and fails here, with its text in
        // the message.
        for (auto *label : preview->findChildren<WrapAnywhereLabel *>())
            if (label->isVisible())
                QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                         qPrintable(label->text()
                                    + QStringLiteral(": %1 px high for %2")
                                          .arg(label->height())
                                          .arg(label->heightForWidth(label->width()))));
    }

    void notificationsShowTheSenderOverTheSubject_data() { addLookRows(); }
    // The title bar's notifications: a newest unread message whose sender and subject are both
    // longer than the menu is wide shows its sender on one line and its subject on a second,
    // each cut with an ellipsis; a click on it opens it.
    void notificationsShowTheSenderOverTheSubject()
    {
        QFETCH(QString, theme);
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(signInWith(theme, language, size));
        const QString sender = QStringLiteral(
            "Alexandrine-Marguerite de Montmorency-Laval, Head of Procurement");
        const QString subject = QStringLiteral(
            "Quarterly figures for every office of the northern region, with the notes");
        // The message is written straight into the server's store. The lambda holds sender and
        // subject by reference, and the new id comes back as the call's result, to be looked for
        // in the menu and in the location later.
        const QString id = journey->server().onServer([&](localsuite::LocalSuiteServer &server) {
            localsuite::MailboxStore store(server);
            localsuite::NewMessage m;
            m.accountId = QStringLiteral("acc-1");
            m.folderId = server.db()
                             .scalar(QStringLiteral(
                                 "SELECT id FROM folders WHERE account_id = 'acc-1' AND type = 'INBOX'"))
                             .toString();
            m.subject = subject;
            m.fromName = sender;
            m.fromAddress = QStringLiteral("procurement@example.test");
            m.bodyText = QStringLiteral("Figures.");
            // Two minutes ahead of the server's clock puts this message before mail received up to
            // now: at 10:00:00 it is stamped 10:02:00.
            m.receivedAt = server.now().addSecs(120);
            const QString inserted = store.insert(m);
            // The counts are refreshed after the insert, so that they take in the new unread
            // message.
            store.refreshCounts(QStringLiteral("acc-1"));
            return inserted;
        });
        QVERIFY(!id.isEmpty());

        // The menu runs its own loop from the click: it is looked at from a timer while it shows.
        QStringList problems = {QStringLiteral("the notifications menu did not show the message")};
        // The geometry and the menu are kept outside the timer's lambda because the click at the
        // end needs them. The QPointer turns null if the menu is deleted in between, which the
        // later check catches.
        QRect entryGeometry;
        QPointer<QMenu> shownMenu;
        // Declared after the locals its lambda refers to, so it is destroyed before them and
        // cannot fire into dead variables when a QVERIFY returns early.
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, &watch, [&] {
            auto *menu = J::find<QMenu>(QStringLiteral("notificationsMenu"));
            QAction *entry = nullptr;
            // Until the menu exists the loop runs over an empty list. The entry is known by the
            // message id in its action's data, not by its text, which is what is being checked.
            for (QAction *a : menu ? menu->actions() : QList<QAction *>{})
                if (a->data().toString() == id)
                    entry = a;
            // An action can be in the menu before it has a place there. An empty geometry means
            // waiting for the next tick, 20 ms later.
            if (!entry || menu->actionGeometry(entry).isEmpty())
                return;
            // Stopped before processEvents, which could otherwise deliver another timeout and
            // enter this lambda a second time. The stopped timer is also the signal the test waits
            // for below.
            watch.stop();
            QCoreApplication::processEvents();
            // The list starts with one problem so that a look that never took place cannot pass.
            // From here on it holds what this look finds.
            problems.clear();
            shownMenu = menu;
            entryGeometry = menu->actionGeometry(entry);
            // The runs of text the menu draws: the sender's and the subject's apart, each cut.
            QString senderRun;
            QString subjectRun;
            // The first 12 characters tell the runs apart: "Alexandrine-" for the sender,
            // "Quarterly fi" for the subject. The subject is searched anywhere in a run, so one
            // drawn behind the sender on the same line is noticed too.
            for (const outside_text::PaintedRun &run : outside_text::paintedRuns(menu)) {
                const bool fromSender = run.text.startsWith(sender.left(12));
                const bool fromSubject = run.text.contains(subject.left(12));
                if (fromSender && fromSubject)
                    problems << QStringLiteral("sender and subject drawn on one line: %1").arg(run.text);
                else if (fromSender)
                    senderRun = run.text;
                else if (fromSubject)
                    subjectRun = run.text;
            }
            for (const auto &[what, run, whole] :
                 {std::tuple{"sender", senderRun, sender}, std::tuple{"subject", subjectRun, subject}}) {
                // A run must end with the ellipsis, and what stands before it must be the start of
                // the full text: "Quarterly figures for…" passes. A text drawn whole fails, since
                // both are chosen to be wider than the menu.
                if (run.isEmpty())
                    problems << QStringLiteral("no line of its own for the %1").arg(QLatin1String(what));
                else if (!run.endsWith(QChar(0x2026)) || !whole.startsWith(run.chopped(1)))
                    problems << QStringLiteral("the %1 drawn \"%2\"").arg(QLatin1String(what), run);
            }
            // Two lines of text stand in the entry.
            if (entryGeometry.height() < 2 * menu->fontMetrics().height())
                problems << QStringLiteral("the entry is %1 px high").arg(entryGeometry.height());
            const QStringList cut = J::cutTexts(menu);
            problems += cut;
            shot(QStringLiteral("notifications-") + QString::fromLatin1(QTest::currentDataTag()));
        });
        // The timer has to be running before the click, as the menu's own loop takes over from
        // there.
        watch.start();
        QVERIFY(J::click(QStringLiteral("headerNotificationsButton")));
        QVERIFY(J::waitFor([&watch] { return !watch.isActive(); }, 30000));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // Then the entry is chosen.
        QVERIFY(shownMenu && shownMenu->isVisible());
        // The entry's geometry is in the menu's coordinates, so the click goes to the menu itself.
        QVERIFY(J::click(shownMenu, {}, entryGeometry.center()));
        QVERIFY(
            J::waitFor([this,
                        &id] { return journey->location().startsWith(QStringLiteral("/mail/INBOX/") + id); },
                       30000));
    }

    void externalAccountsEmptyArchiveSaysItAll_data() { addLookRows(); }
    // An external account's Archive holding nothing: its empty state says its whole text, the
    // last line of the detail included.
    void externalAccountsEmptyArchiveSaysItAll()
    {
        QFETCH(QString, theme);
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(signInWith(theme, language, size));
        QVERIFY(
            J::pickFromButtonMenu(QStringLiteral("accountSwitcher"), QStringLiteral("accountEntry-acc-3")));
        QString archive;
        // Right after the switch the loaded folders may be absent or still those of the former
        // account. The account id is compared so that the wrong account's Archive is not taken,
        // and the wait goes on until the right list holds one.
        QVERIFY(J::waitFor([&archive] {
            const FolderListLoaded *loaded = shelljourney::folders();
            const std::optional<Folder> found = loaded && loaded->accountId == QStringLiteral("acc-3")
                                                    ? loaded->folderByType(QStringLiteral("ARCHIVE"))
                                                    : std::nullopt;
            if (found)
                archive = found->id;
            return found.has_value();
        }));
        // The click is tried again until it reports success, since the folder's row may not be
        // ready yet.
        QVERIFY(J::waitFor([&archive] { return shelljourney::clickFolder(archive); }));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("emptyMessagesDetail")); }, 30000));
        auto *detail = J::find<QLabel>(QStringLiteral("emptyMessagesDetail"));
        QVERIFY(J::waitFor([detail] { return detail->height() >= detail->heightForWidth(detail->width()); }));
        QVERIFY2(detail->height() >= detail->heightForWidth(detail->width()),
                 qPrintable(QStringLiteral("%1 px high for %2")
                                .arg(detail->height())
                                .arg(detail->heightForWidth(detail->width()))));
        // The whole empty state is searched, so its other texts are held to the same rule as the
        // detail.
        const QStringList cut = J::cutTexts(J::find(QStringLiteral("emptyMessages")));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        shot(QStringLiteral("empty-archive-") + QString::fromLatin1(QTest::currentDataTag()));
    }

    void composeRibbonToolsAtNarrowWidths_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("width");
        // Two tabs in two themes make four rows. The theme is in each tag, which keeps the rows
        // and their shots apart, as in "Insert 720 dark".
        for (const char *theme : {"light", "dark"}) {
            QTest::addRow("Message 760 %s", theme)
                << QString::fromLatin1(theme) << QStringLiteral("ribbonTab-3")
                << QStringLiteral("ribbonComposeMessageTab") << 760;
            // The narrowest the window goes.
            QTest::addRow("Insert 720 %s", theme)
                << QString::fromLatin1(theme) << QStringLiteral("ribbonTab-4")
                << QStringLiteral("ribbonComposeInsertTab") << 720;
        }
    }
    // A new message's ribbon tab in a narrow window: its tools show, and the right arrow scrolls
    // until every one of them has been in sight, whole.
    void composeRibbonToolsAtNarrowWidths()
    {
        QFETCH(QString, theme);
        QFETCH(QString, tab);
        QFETCH(QString, page);
        QFETCH(int, width);
        // The tab is opened at a roomy 1400 px, and the window is narrowed afterwards, so the
        // ribbon has to adapt while it is showing.
        QVERIFY(signInWith(theme, QStringLiteral("en"), QSize(1400, 900)));
        QVERIFY(J::click(QStringLiteral("ribbonComposeButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("composeBody")); }));
        QVERIFY(J::click(QStringLiteral("composeBody")));
        QVERIFY(J::waitFor([&tab] { return J::find(tab); }));
        QVERIFY(J::click(tab));
        QVERIFY(J::waitFor([&page] { return J::find(page); }));
        journey->resize(QSize(width, 900));
        // A window held wider by its minimum size would make the rest of the test measure another
        // width than the row names.
        QCOMPARE(journey->window()->width(), width);
        auto *band = J::find<SidewaysBand>(QStringLiteral("mailRibbon"));
        QVERIFY(band);
        // Until the band reports that its tools do not fit, there is nothing to scroll, so the
        // counting waits for that.
        QVERIFY(J::waitFor([band] { return band->overflows(); }));
        QWidget *tools = J::find(page);
        // The tab's tools: its named buttons.
        QSet<QString> unseen;
        // isVisibleTo asks whether a button is hidden, not whether it is scrolled out of view.
        // Tools beyond the edge are therefore counted, while hidden ones, which no scrolling could
        // show, are left out.
        for (auto *button : tools->findChildren<QAbstractButton *>())
            if (!button->objectName().isEmpty() && button->isVisibleTo(tools))
                unseen.insert(button->objectName());
        // With an empty set the final check would pass without having looked at anything.
        QVERIFY(unseen.size() >= 4);
        // Names are taken out and not put back, so a tool counts once it has been in sight at any
        // scroll position. The band must report it in sight and some of it must be open to
        // painting.
        const auto look = [&] {
            for (auto *button : tools->findChildren<QAbstractButton *>())
                if (band->isInSight(button) && !button->visibleRegion().isEmpty())
                    unseen.remove(button->objectName());
        };
        // Tools show at once, not only an arrow over an empty band.
        const int all = int(unseen.size());
        // The first look comes before any scrolling. With 10 tools, the wait ends as soon as 9 or
        // fewer are left unseen.
        QVERIFY(J::waitFor([&] {
            look();
            return int(unseen.size()) < all;
        }));
        const QStringList cut = J::cutTexts(band);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        shot(QStringLiteral("compose-ribbon-") + QString::fromLatin1(QTest::currentDataTag()));
        // Each click is followed by a look, so tools that later leave on the left are still
        // counted. The loop ends when the right arrow is no longer found, and the limit of 40
        // clicks keeps an arrow that stays from holding the test forever.
        for (int step = 0; step < 40 && J::find(QStringLiteral("ribbonScrollRight")); ++step) {
            QVERIFY(J::click(QStringLiteral("ribbonScrollRight")));
            look();
        }
        shot(QStringLiteral("compose-ribbon-end-") + QString::fromLatin1(QTest::currentDataTag()));
        // A QSet has no fixed order, so the names are sorted to keep the failure message the same
        // from run to run.
        QStringList left = unseen.values();
        left.sort();
        QVERIFY2(unseen.isEmpty(),
                 qPrintable(QStringLiteral("never in sight: ") + left.join(QStringLiteral(", "))));
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output is included at the end, after the
// full class.
RZ_TEST_CLASS(SmallLooksJourneyTest)
#include "small_looks_journey_test.moc"
