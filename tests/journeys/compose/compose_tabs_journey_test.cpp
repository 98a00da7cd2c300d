// Compose tabs in the running application: replies opened and closed, tabs kept across a trip
// to another module, and a session's end closing them.
#include "compose_journey.h"
#include "support/test_group.h"

using namespace compose_journey;

class ComposeTabsJourneyTest : public QObject, protected Steps {
    Q_OBJECT

    // The drafts on the server: id to subject.
    QMap<QString, QString> serverDrafts() const
    {
        QMap<QString, QString> drafts;
        const auto rows = journey->server().server().db().all(
            QStringLiteral("SELECT id, subject FROM messages WHERE is_draft = 1"));
        for (const QVariantMap &row : rows)
            drafts.insert(row.value(QStringLiteral("id")).toString(),
                          row.value(QStringLiteral("subject")).toString());
        return drafts;
    }

    // Through the rail to the calendar and back to mail.
    static bool tripToTheCalendar()
    {
        return J::click(QStringLiteral("railCalendar"))
               && J::waitFor([] { return J::find(QStringLiteral("calendarPage")) && !composeWindow(); })
               && J::click(QStringLiteral("railMail"))
               && J::waitFor([] { return J::find(QStringLiteral("mailShell")) != nullptr; });
    }

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    // A reply opened and closed without a change closes at once, without asking to save.
    void untouchedReplyClosesWithoutAQuestion()
    {
        QVERIFY(signIn());
        auto *rows = J::find<QAbstractItemView>(QStringLiteral("messageRows"));
        QVERIFY(rows);
        for (int row = 0; row < 4 && journey->location().count(QLatin1Char('/')) < 3; ++row) {
            QVERIFY(J::click(rows->viewport(), {}, rows->visualRect(rows->model()->index(row, 0)).center()));
            J::waitFor([this] { return journey->location().count(QLatin1Char('/')) >= 3; });
        }
        QVERIFY2(journey->location().count(QLatin1Char('/')) >= 3, qPrintable(journey->location()));
        QVERIFY(J::click(QStringLiteral("ribbonReplyButton")));
        QVERIFY(J::waitFor([] { return composeWindow() && composeWindow()->isReady(); }));
        QVERIFY(!composeWindow()->subjectField()->text().isEmpty());
        QVERIFY(J::click(QStringLiteral("composeCloseButton")));
        QVERIFY(J::waitFor([] { return !composeWindow(); }));
        QVERIFY(!J::find(QStringLiteral("discardComposeDialog")));
    }

    // A reply to the message with the longest subject of the Inbox, at a narrow and a wide
    // window: its subject field opens on the start of its text ("Re: " whole), not scrolled to
    // the end the text was typed in from.
    void replySubjectOpensAtItsStart_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("width");
        QTest::newRow("light 1400") << QStringLiteral("light") << 1400;
        QTest::newRow("dark 800") << QStringLiteral("dark") << 800;
    }

    void replySubjectOpensAtItsStart()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        JourneyHarness::Options options;
        options.theme = theme;
        options.size = QSize(width, 900);
        QVERIFY(signIn(options));
        auto *rows = J::find<QAbstractItemView>(QStringLiteral("messageRows"));
        QVERIFY(rows);
        QModelIndex longest;
        for (int row = 0; row < rows->model()->rowCount(); ++row) {
            const QModelIndex index = rows->model()->index(row, 0);
            const QString subject = index.data(Qt::AccessibleTextRole).toString();
            if (index.data(MessageListModel::MessageIdRole).isNull())
                continue;
            if (!longest.isValid() || subject.size() > longest.data(Qt::AccessibleTextRole).toString().size())
                longest = index;
        }
        QVERIFY(longest.isValid());
        rows->scrollTo(longest);
        QVERIFY(J::click(rows->viewport(), {}, rows->visualRect(longest).center()));
        QVERIFY(J::waitFor([this] { return journey->location().count(QLatin1Char('/')) >= 3; }));
        QVERIFY(J::click(QStringLiteral("ribbonReplyButton")));
        QVERIFY(J::waitFor([] { return composeWindow() && composeWindow()->isReady(); }));
        QLineEdit *subject = composeWindow()->subjectField();
        QVERIFY(subject->text().startsWith(QLatin1String("Re: ")));
        const QString shots = qEnvironmentVariable("REZADAZED_JOURNEY_SHOTS");
        if (!shots.isEmpty())
            J::saveScreenshot(QStringLiteral("reply-%1-%2").arg(theme).arg(width), shots);
        const QStringList cuts = J::cutTexts(composeWindow());
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        // Typing in it after a click at its end still adds to the end.
        QVERIFY(J::click(subject, {}, QPoint(subject->width() - 4, subject->height() / 2)));
        J::press(Qt::Key_End);
        J::type(QStringLiteral("!"));
        QVERIFY(subject->text().endsWith(QLatin1Char('!')));
    }

    // A new message typed, a file attached, then Calendar and back through the rail: the tab
    // shows everything as typed, and the next autosave writes to the draft the file went to.
    void composeSurvivesAModuleTrip()
    {
        QVERIFY(signIn());
        // This journey waits for the autosave: its window takes the product's interval.
        ComposeWindow::setAutosavePeriod(ComposeWindow::autosaveInterval);
        QVERIFY(!homeFile(QStringLiteral("trip.txt"), 900).isEmpty());
        const QMap<QString, QString> draftsBefore = serverDrafts();
        QVERIFY(openNewMessage());
        QVERIFY(typeInto(QStringLiteral("composeToField"), kCamille + QLatin1Char(',')));
        QVERIFY(typeInto(QStringLiteral("composeSubjectField"), QStringLiteral("Trip")));
        QVERIFY(J::click(QStringLiteral("composeBody")));
        J::type(QStringLiteral("Words typed before the trip"));
        QVERIFY(attachByDialog(QStringLiteral("trip.txt")));
        QVERIFY(J::waitFor([] { return attachmentChip(); }));
        // A desktop's window manager gives the window the keyboard back once the file dialog is
        // gone; the offscreen platform leaves no window active.
        journey->window()->activateWindow();
        QVERIFY(J::waitFor([this] { return QApplication::activeWindow() == journey->window(); }));
        QCOMPARE(matching(journey->server().requests(), isDraftCreation).size(), 1);
        QCOMPARE(serverDrafts().size(), draftsBefore.size() + 1);
        QPointer<ComposeWindow> window = composeWindow();

        QVERIFY(tripToTheCalendar());
        QVERIFY(J::waitFor([] { return composeWindow() != nullptr; }));
        QCOMPARE(composeWindow(), window.data());
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("composeSubjectField"))->text(), QStringLiteral("Trip"));
        QVERIFY(composeWindow()->bodyText().contains(QStringLiteral("Words typed before the trip")));
        QVERIFY(J::find(QStringLiteral("recipientChip_") + kCamille));
        QVERIFY(attachmentChip());
        QVERIFY(attachmentChip()->findChild<QLabel *>()->text().startsWith(QLatin1String("trip.txt")));

        journey->server().clearRequests();
        QVERIFY(typeInto(QStringLiteral("composeSubjectField"), QStringLiteral(" again")));
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("composeSubjectField"))->text(),
                 QStringLiteral("Trip again"));
        // The 30 s autosave, then its request: the hang guard past the autosave's time.
        QVERIFY(J::waitFor([&] { return serverDrafts().values().contains(QStringLiteral("Trip again")); },
                           30000 + hang_guard::kLimitMs));
        QVERIFY(matching(journey->server().requests(), isDraftCreation).isEmpty());
        QCOMPARE(serverDrafts().size(), draftsBefore.size() + 1);
        QVERIFY(!serverDrafts().values().contains(QStringLiteral("Trip")));
        const QStringList cut = J::cutTexts();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // Three compose tabs open, Calendar and back: the same windows show again, none of them
    // asks for the signature again.
    void manyTabsComeBackWithoutReading()
    {
        QVERIFY(signIn());
        QList<QPointer<ComposeWindow>> windows;
        for (int i = 0; i < 3; ++i) {
            if (i > 0) {
                // The shown tab minimised, the ribbon's New opens the next one.
                QWidget *tab = nullptr;
                for (QWidget *w : journey->window()->findChildren<QWidget *>())
                    if (w->objectName().startsWith(QLatin1String("composeTab_")) && w->isVisible())
                        tab = w;
                QVERIFY(J::click(tab));
                QVERIFY(J::waitFor([] { return !composeWindow(); }));
            }
            QVERIFY(openNewMessage());
            QVERIFY(typeInto(QStringLiteral("composeSubjectField"), QStringLiteral("Tab %1").arg(i + 1)));
            windows << composeWindow();
        }
        const auto all = [this] { return journey->window()->findChildren<ComposeWindow *>(); };
        QCOMPARE(all().size(), 3);
        journey->server().clearRequests();

        QVERIFY(tripToTheCalendar());
        QVERIFY(J::waitFor([&] {
            const auto shown = all();
            return shown.size() == 3
                   && std::all_of(shown.begin(), shown.end(), [](ComposeWindow *w) { return w->isReady(); });
        }));
        for (const QPointer<ComposeWindow> &w : windows)
            QVERIFY(w && all().contains(w.data()));
        QVERIFY(matching(journey->server().requests(), isSignatureRead).isEmpty());
        QCOMPARE(composeWindow(), windows.last().data());
    }

    // Signing out from another module ends the mail window kept behind it, compose windows and
    // all: nothing of the session waits for the next user.
    void signingOutEndsTheKeptMailWindow()
    {
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        QVERIFY(typeInto(QStringLiteral("composeSubjectField"), QStringLiteral("Left behind")));
        QPointer<MailShell> shell = J::find<MailShell>(QStringLiteral("mailShell"));
        QVERIFY(shell);
        QVERIFY(J::click(QStringLiteral("railCalendar")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("calendarPage")); }));
        QVERIFY(shell && shell->isHidden());
        QVERIFY(J::click(QStringLiteral("accountMenuButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("accountMenu")); }));
        auto *menu = J::find<QMenu>(QStringLiteral("accountMenu"));
        auto *logout = menu ? menu->findChild<QAction *>(QStringLiteral("accountMenuLogout")) : nullptr;
        QVERIFY(logout);
        QVERIFY(J::clickMenuEntry(logout->text()));
        // The message holds a subject: the question its own close asks comes first.
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("discardComposeButton")); }));
        QVERIFY(J::click(QStringLiteral("discardComposeButton")));
        QVERIFY(J::waitFor([this] { return journey->location().startsWith(QLatin1String("/login")); }));
        QVERIFY(J::waitFor([&] { return shell.isNull(); }));
        QVERIFY(journey->window()->findChildren<ComposeWindow *>().isEmpty());
    }
};

RZ_TEST_CLASS(ComposeTabsJourneyTest)
#include "compose_tabs_journey_test.moc"
