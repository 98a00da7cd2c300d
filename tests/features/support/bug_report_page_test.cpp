// The bug report page: the report's text, the mailto link handed to the mail client (spaces
// as %20), the copy, the required fields and the feedback variant.
#include "../settings/presentation/panel_window.h"
#include "core/desktop/desktop_window_chrome.h"
#include "core/desktop/window_buttons.h"
#include "features/support/domain/diagnostics.h"
#include "features/support/presentation/bug_report_page.h"
#include "kit/clock.h"
#include "kit/launcher/clipboard.h"
#include "kit/launcher/fake_launcher.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QPlainTextEdit>
#include <QUrlQuery>

// Drives the page through its widgets: openPage shows it, fill types into it, and a click on send
// or copy leaves its result in the fake launcher or clipboard. Both fakes are made anew for each
// test and row, so the recorded calls and texts start empty.
class BugReportPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PanelWindow> window_;
    // The page receives these same launcher and clipboard objects through its services, which is
    // why the test can read afterwards what the page did with them.
    std::shared_ptr<kit::FakeLauncher> launcher_;
    std::shared_ptr<kit::FakeClipboard> clipboard_;
    // Not passed to the page but installed as the current clock, from which the diagnostics take
    // their time.
    std::shared_ptr<kit::FakeClock> clock_;

    // Returns once the package version has reached the page. The report's diagnostics contain that
    // version, so a test that clicked earlier could compare against a text without it.
    BugReportPage *openPage(BugReportKind kind)
    {
        window_->host(new QWidget);
        BugReportPage::Services services;
        services.launcher = launcher_;
        services.clipboard = clipboard_;
        // Version and build number end up joined by a plus, as "1.4.2+37", which the expected
        // report relies on.
        services.packageInfo = []() -> QCoro::Task<PackageInfo> {
            co_return PackageInfo{QStringLiteral("1.4.2"), QStringLiteral("37")};
        };
        services.supportAddress = QStringLiteral("support@rezadazed.example.test");
        BugReportPage *page = BugReportPage::open(window_->window(), kind, services);
        // A timeout only warns here, because QVERIFY returns without a value and so cannot be used
        // in a function that returns a pointer.
        if (!QTest::qWaitFor([page] { return page->version().has_value(); }))
            qWarning("no version");
        // Gives events that are already queued a turn before the caller looks at the widgets.
        QTest::qWait(0);
        return page;
    }

    // The feedback variant has no steps field, so the lookup may give null and the steps are then
    // left out.
    void fill(const QString &subject, const QString &description, const QString &steps = {})
    {
        window_->type(QStringLiteral("bugSubject"), subject);
        window_->find<QPlainTextEdit>(QStringLiteral("bugDescription"))->setPlainText(description);
        if (auto *edit = window_->find<QPlainTextEdit>(QStringLiteral("bugSteps")))
            edit->setPlainText(steps);
    }

    // Full decoding turns %20 back into a space and %2B into a plus, so callers compare plain
    // text; how the link is encoded needs its own check.
    static QString queryValue(const QUrl &url, const QString &key)
    {
        return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
    }

private Q_SLOTS:
    void initTestCase() { PanelWindow::applyTheme(); }
    void init()
    {
        window_ = std::make_unique<PanelWindow>();
        launcher_ = std::make_shared<kit::FakeLauncher>();
        clipboard_ = std::make_shared<kit::FakeClipboard>();
        // A fixed local time with milliseconds makes the diagnostics' time line predictable: the
        // line carries no zone, so it reads the same on a machine in any time zone.
        clock_ = std::make_shared<kit::FakeClock>(
            QDateTime(QDate(2026, 3, 5), QTime(9, 7, 1, 250), Qt::LocalTime));
        kit::Clock::setCurrent(clock_);
    }
    void cleanup()
    {
        // The window goes first, so the page is destroyed while the fake clock is still in place.
        // Resetting the clock afterwards keeps the fake from leaking into other tests.
        window_.reset();
        kit::Clock::setCurrent(nullptr);
    }

    void sendHandsTheMailClientTheReport()
    {
        BugReportPage *page = openPage(BugReportKind::problem);
        QVERIFY(page->includesDiagnostics());
        // The outer spaces and line breaks are there to be trimmed, while inner ones must survive:
        // " 1. Send\n2. Wait " becomes "1. Send\n2. Wait".
        fill(QStringLiteral("  Outbox stuck + more  "),
             QStringLiteral("\nIt stays there.\nSince Monday.  \n"), QStringLiteral(" 1. Send\n2. Wait "));
        // The diagnostics are built here and again by the page; the two texts can match because
        // the fake clock stands still between them.
        const QString golden = QStringLiteral("Sujet : Outbox stuck + more\n"
                                              "\n"
                                              "Description :\n"
                                              "It stays there.\nSince Monday.\n"
                                              "\n"
                                              "Étapes pour reproduire :\n"
                                              "1. Send\n2. Wait\n"
                                              "\n")
                               + construireDiagnostic(QStringLiteral("1.4.2+37"));
        // The spy has to be connected before the click, or a signal sent during the click would be
        // missed.
        QSignalSpy settled(page, &BugReportPage::settled);
        QVERIFY(window_->click(QStringLiteral("bugSend")));
        QTRY_COMPARE(settled.count(), 1);
        QCOMPARE(launcher_->calls().size(), 1);
        const QUrl link = launcher_->calls().first().url;
        QCOMPARE(link.scheme(), QStringLiteral("mailto"));
        QCOMPARE(link.path(), QStringLiteral("support@rezadazed.example.test"));
        QCOMPARE(queryValue(link, QStringLiteral("subject")),
                 QStringLiteral("[RezadAzed desktop] Outbox stuck + more"));
        QCOMPARE(queryValue(link, QStringLiteral("body")), golden);
        // The expected text comes partly from construireDiagnostic and would follow a change
        // there, so this line pins the time format on its own.
        QVERIFY(golden.endsWith(QStringLiteral("Horodatage : 2026-03-05T09:07:01.250\n")));
        // Spaces travel as %20; a "+" of the text as %2B, never a bare "+".
        const QByteArray encoded = link.toEncoded();
        QVERIFY(encoded.contains("Outbox%20stuck%20%2B%20more"));
        // The check covers the body as well, where the version "1.4.2+37" brings a plus of its
        // own.
        QVERIFY2(!encoded.contains('+'), encoded.constData());

        QVERIFY(window_->click(QStringLiteral("bugCopy")));
        // The copied report must be the same text as the mail's body, diagnostics included.
        QCOMPARE(clipboard_->text(), golden);
        QVERIFY(window_->noticed(QStringLiteral("Report copied to the clipboard.")));
    }

    void diagnosticPreviewTakesTheTimeOfEachRedraw()
    {
        BugReportPage *page = openPage(BugReportKind::problem);
        QWidget *preview = window_->find(QStringLiteral("bugDiagPreview"));
        QVERIFY(preview && preview->isVisible());
        // repaint() draws at once instead of queueing an update, so the text read next belongs to
        // this very drawing.
        preview->repaint();
        QVERIFY2(page->shownDiagnostic().endsWith(QStringLiteral("Horodatage : 2026-03-05T09:07:01.250")),
                 qPrintable(page->shownDiagnostic()));
        // Moving the clock alone draws nothing; the repaint that follows must pick up the new
        // time, 09:10 instead of 09:07.
        clock_->advance(std::chrono::minutes(3));
        preview->repaint();
        QVERIFY2(page->shownDiagnostic().endsWith(QStringLiteral("Horodatage : 2026-03-05T09:10:01.250")),
                 qPrintable(page->shownDiagnostic()));
        // Whole lines, none cut by the preview's width.
        QVERIFY(preview->height() >= preview->heightForWidth(preview->width()));
    }

    void theWindowsOwnButtonsStayWithinReach()
    {
        // The window's own controls, as the application mounts them inside its window.
        const QByteArray automated = qgetenv("REZADAZED_AUTOMATED_TEST");
        // Cleared just while the chrome is built, since the test needs its window buttons; the
        // saved value is written back straight after.
        qunsetenv("REZADAZED_AUTOMATED_TEST");
        auto *chrome = window_->host(new DesktopWindowChrome(new QWidget));
        qputenv("REZADAZED_AUTOMATED_TEST", automated);
        QWidget *window = window_->window();
        WindowButtons *buttons = chrome->windowButtons();
        QVERIFY(buttons);
        // QRect counts its right edge inclusively, so in a window 800 wide the buttons' last
        // column is 799.
        QTRY_COMPARE(buttons->geometry().topRight(), QPoint(window->width() - 1, 0));
        BugReportPage *page = BugReportPage::open(window, BugReportKind::problem);
        QTest::qWait(0);
        const QPoint middle = buttons->geometry().center();
        // childAt gives the deepest visible child at the point. A single button inside the group
        // is therefore accepted too, but a page lying over the buttons would be returned in their
        // place and fail the test.
        QWidget *under = window->childAt(middle);
        QVERIFY(under && (under == buttons || buttons->isAncestorOf(under)));
        // Elsewhere the page covers the window, and its title stays clear of the buttons.
        QVERIFY(page->isAncestorOf(window->childAt(QPoint(middle.x(), window->height() / 2))));
        auto *title = page->findChild<QWidget *>(QStringLiteral("bugReportTitle"));
        QVERIFY(title);
        QVERIFY(title->mapTo(window, QPoint(title->width(), 0)).x() <= buttons->x());
        // The window grows: the buttons follow and stay uncovered.
        window->resize(window->width() + 200, window->height());
        // Waits for the page to take the new width first; checked sooner, the buttons might be
        // uncovered only because the page had not yet grown over them.
        QTRY_COMPARE(page->width(), window->width());
        QTRY_COMPARE(buttons->geometry().topRight(), QPoint(window->width() - 1, 0));
        QWidget *afterMove = window->childAt(buttons->geometry().center());
        QVERIFY(afterMove && (afterMove == buttons || buttons->isAncestorOf(afterMove)));
    }

    void requiredFields_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("subjectError");
        QTest::addColumn<bool>("descriptionError");
        QTest::newRow("both empty") << ""
                                    << "" << true << true;
        // Fields are trimmed before they are judged, so spaces and line breaks alone count as
        // missing.
        QTest::newRow("only spaces") << "   "
                                     << " \n " << true << true;
        QTest::newRow("no description") << "A subject"
                                        << "" << false << true;
        QTest::newRow("no subject") << ""
                                    << "What happened" << true << false;
    }
    void requiredFields()
    {
        QFETCH(QString, subject);
        QFETCH(QString, description);
        QFETCH(bool, subjectError);
        QFETCH(bool, descriptionError);
        openPage(BugReportKind::problem);
        fill(subject, description);
        // Send and copy must both refuse an incomplete report and show the same messages, so they
        // are pressed in turn on one page.
        for (const char *button : {"bugSend", "bugCopy"}) {
            QVERIFY(window_->click(QString::fromLatin1(button)));
            // The pause lets the messages appear and also gives a launch or copy that should not
            // happen time to be recorded for the checks at the end.
            QTest::qWait(50);
            QCOMPARE(window_->shows(QStringLiteral("bugSubjectError")), subjectError);
            QCOMPARE(window_->shows(QStringLiteral("bugDescriptionError")), descriptionError);
        }
        if (subjectError)
            QCOMPARE(window_->find<QLabel>(QStringLiteral("bugSubjectError"))->text(),
                     QStringLiteral("Subject required"));
        if (descriptionError)
            QCOMPARE(window_->find<QLabel>(QStringLiteral("bugDescriptionError"))->text(),
                     QStringLiteral("Description required"));
        QVERIFY(launcher_->calls().isEmpty());
        QCOMPARE(clipboard_->writes(), 0);
    }

    void feedbackHasNoStepsAndItsOwnSubject()
    {
        BugReportPage *page = openPage(BugReportKind::feedback);
        // The steps field must not exist at all here, whereas the diagnostics preview merely has
        // to be out of sight.
        QVERIFY(!window_->find(QStringLiteral("bugSteps")));
        QVERIFY(!page->includesDiagnostics());
        QVERIFY(!window_->shows(QStringLiteral("bugDiagPreview")));
        fill(QStringLiteral("Nice"), QStringLiteral("Thanks"));
        QSignalSpy settled(page, &BugReportPage::settled);
        QVERIFY(window_->click(QStringLiteral("bugSend")));
        QTRY_COMPARE(settled.count(), 1);
        const QUrl link = launcher_->calls().first().url;
        QCOMPARE(queryValue(link, QStringLiteral("subject")),
                 QStringLiteral("[RezadAzed desktop] Commentaire : Nice"));
        // Without diagnostics the report ends with the description's line.
        QCOMPARE(queryValue(link, QStringLiteral("body")),
                 QStringLiteral("Sujet : Nice\n\nDescription :\nThanks\n"));
    }

    void blankStepsAndDiagnosticsOff()
    {
        BugReportPage *page = openPage(BugReportKind::problem);
        QVERIFY(window_->shows(QStringLiteral("bugDiagPreview")));
        // A problem report opens with diagnostics on, so one click turns them off.
        QVERIFY(window_->click(QStringLiteral("bugDiagToggle")));
        QVERIFY(!page->includesDiagnostics());
        QVERIFY(!window_->shows(QStringLiteral("bugDiagPreview")));
        // Blank steps drop the whole section, heading included, so the report ends after the
        // description.
        fill(QStringLiteral("S"), QStringLiteral("D"), QStringLiteral("   \n  "));
        QVERIFY(window_->click(QStringLiteral("bugCopy")));
        QCOMPARE(clipboard_->text(), QStringLiteral("Sujet : S\n\nDescription :\nD\n"));
    }

    void noMailClientSaysWhereToWrite()
    {
        // Set before the click, so that the launcher already refuses the mailto link when the page
        // tries it.
        launcher_->answer(QStringLiteral("mailto"), kit::FakeLauncher::Answer::notOpened);
        BugReportPage *page = openPage(BugReportKind::problem);
        fill(QStringLiteral("S"), QStringLiteral("D"));
        QSignalSpy settled(page, &BugReportPage::settled);
        QVERIFY(window_->click(QStringLiteral("bugSend")));
        // The signal comes after a failed launch too, so it means that the attempt is over, not
        // that it succeeded.
        QTRY_COMPARE(settled.count(), 1);
        QVERIFY(window_->noticed(QStringLiteral(
            "No email client configured. Use “Copy report” and send it to support@rezadazed.example.test.")));
    }

    // A sign-out leaves the page: at once when nothing was typed; else only once the person
    // agrees to lose what they typed, and Cancel keeps the page with it (and the session).
    void signOutAsksBeforeDroppingTheTypedReport_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("answer"); // the question's button; empty: no question
        QTest::addColumn<bool>("left");
        QTest::newRow("nothing typed") << ""
                                       << ""
                                       << "" << true;
        QTest::newRow("only spaces") << "  "
                                     << " \n "
                                     << "" << true;
        QTest::newRow("a subject, kept") << "Outbox stuck"
                                         << ""
                                         << "leavePageCancelButton" << false;
        QTest::newRow("a description, kept") << ""
                                             << "It stays there."
                                             << "leavePageCancelButton" << false;
        QTest::newRow("a subject, discarded") << "Outbox stuck"
                                              << ""
                                              << "leavePageDiscardButton" << true;
    }
    void signOutAsksBeforeDroppingTheTypedReport()
    {
        QFETCH(QString, subject);
        QFETCH(QString, description);
        QFETCH(QString, answer);
        QFETCH(bool, left);
        // A discarded page is deleted while the test still refers to it; QPointer turns null then,
        // where a plain pointer would dangle.
        QPointer<BugReportPage> page = openPage(BugReportKind::problem);
        fill(subject, description);
        // Kept without waiting, because the task may stay pending until the dialog is answered,
        // and the click that answers it comes from this same function.
        QCoro::Task<bool> leaving = WindowPage::leaveAllBeforeSignOut(window_->window());
        if (!answer.isEmpty()) {
            QTRY_VERIFY(window_->shows(QStringLiteral("leavePageDialog")));
            QVERIFY(window_->click(answer));
        }
        // Runs the event loop until the task ends. It yields true when the page may go and false
        // when Cancel keeps it.
        QCOMPARE(QCoro::waitFor(std::move(leaving)), left);
        QVERIFY(!window_->shows(QStringLiteral("leavePageDialog")));
        if (left) {
            // Deletion may come some turns of the event loop after the answer, hence the retry.
            QTRY_VERIFY(page.isNull());
            return;
        }
        QVERIFY(page && page->isVisible());
        QCOMPARE(window_->find<QLineEdit>(QStringLiteral("bugSubject"))->text(), subject);
        QCOMPARE(window_->find<QPlainTextEdit>(QStringLiteral("bugDescription"))->toPlainText(), description);
    }

    void textsFit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("feedback");
        // Two widths with two variants make four rows.
        for (int width : {800, 1400}) {
            QTest::addRow("problem %d", width) << width << false;
            QTest::addRow("feedback %d", width) << width << true;
        }
    }
    void textsFit()
    {
        QFETCH(int, width);
        QFETCH(bool, feedback);
        // Sized before the page opens, so the page is laid out for the width under test from the
        // start.
        window_->resize(width, 900);
        openPage(feedback ? BugReportKind::feedback : BugReportKind::problem);
        QVERIFY(window_->click(QStringLiteral("bugSend"))); // shows both field messages
        QTest::qWait(50);
        const QStringList cut = window_->cutTexts();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
        window_->shoot(feedback ? QStringLiteral("bug-feedback") : QStringLiteral("bug-problem"));
    }
};

RZ_TEST_CLASS(BugReportPageTest)
#include "bug_report_page_test.moc"
