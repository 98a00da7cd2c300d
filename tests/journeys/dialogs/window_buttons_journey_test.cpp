// The window's own buttons (minimise, maximise, close) stay within reach whatever covers the
// window: a page laid over it (the bug report) or a dialog with its barrier. Real clicks on
// the maximise button reach it and leave the page or the dialog in place.
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "kit/dialogs/app_dialog_route.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QtTest>

namespace {

using J = JourneyHarness;

bool maximised(const QWidget *window)
{
    return window->windowState() & Qt::WindowMaximized;
}

// The button under the window's point: what a press there reaches.
bool reachable(QWidget *button)
{
    QWidget *window = button->window();
    QWidget *under = window->childAt(button->mapTo(window, button->rect().center()));
    return under && (under == button || button->isAncestorOf(under));
}

} // namespace

class WindowButtonsJourneyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<JourneyHarness> journey_;

    // The application draws its own window buttons only outside automated runs: the window and
    // the mail shell are built as a person's would be, the rest of the run stays automated.
    bool signInWithWindowButtons()
    {
        const QByteArray automated = qgetenv("REZADAZED_AUTOMATED_TEST");
        qunsetenv("REZADAZED_AUTOMATED_TEST");
        const bool signedIn = journey_->signIn();
        qputenv("REZADAZED_AUTOMATED_TEST", automated);
        return signedIn && J::find(QStringLiteral("windowMaximizeButton"));
    }

    // A real click on maximise, then on restore: both reach the button and change the window.
    static bool maximiseAndRestore()
    {
        QWidget *button = J::find(QStringLiteral("windowMaximizeButton"));
        if (!button || !reachable(button))
            return false;
        QWidget *window = button->window();
        if (!J::click(button) || !J::waitFor([window] { return maximised(window); }))
            return false;
        button = J::find(QStringLiteral("windowMaximizeButton"));
        return button && reachable(button) && J::click(button)
               && J::waitFor([window] { return !maximised(window); });
    }

private Q_SLOTS:
    void init() { journey_ = std::make_unique<JourneyHarness>(); }
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey_.reset();
    }

    void overTheBugReportPage()
    {
        QVERIFY(signInWithWindowButtons());
        QWidget *support = J::openRibbonTabHolding(QStringLiteral("helpSupportButton"));
        QVERIFY(support);
        QVERIFY(J::click(support));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("bugReportPage")); }));
        J::saveScreenshot(QStringLiteral("window-buttons-over-bug-report"));
        QVERIFY(maximiseAndRestore());
        QVERIFY(J::find(QStringLiteral("bugReportPage")));
        // The page's title row keeps clear of the buttons.
        QWidget *title = J::find(QStringLiteral("bugReportTitle"));
        QWidget *buttons = J::find(QStringLiteral("windowMinimizeButton"))->parentWidget();
        QVERIFY(title && buttons);
        QVERIFY(title->mapTo(title->window(), QPoint(title->width(), 0)).x()
                <= buttons->mapTo(buttons->window(), QPoint(0, 0)).x());
    }

    // The immersive reader's top bar keeps its text size controls clear of the buttons, as the
    // bug report page keeps its title row: both stay within reach.
    void overTheImmersiveReader()
    {
        QVERIFY(signInWithWindowButtons());
        auto *rows = J::find<MessageRowsView>(QStringLiteral("messageRows"));
        QVERIFY(rows);
        int first = -1;
        QVERIFY(J::waitFor([&] {
            for (int row = 0; row < rows->listModel()->rowCount() && first < 0; ++row)
                if (rows->listModel()->isTile(row))
                    first = row;
            return first >= 0;
        }));
        QVERIFY(J::click(rows->viewport(), {}, rows->rowRect(first).center()));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("messageDetailView")); }));
        QWidget *immersive = J::openRibbonTabHolding(QStringLiteral("viewImmersiveButton"));
        QVERIFY(immersive);
        QVERIFY(J::waitFor([immersive] { return immersive->isEnabled(); }));
        QVERIFY(J::click(immersive));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("immersiveReaderPage")); }));
        J::saveScreenshot(QStringLiteral("window-buttons-over-immersive-reader"));
        QWidget *buttons = J::find(QStringLiteral("windowMinimizeButton"))->parentWidget();
        QVERIFY(buttons);
        const int buttonsLeft = buttons->mapTo(buttons->window(), QPoint(0, 0)).x();
        for (const char *key : {"immersiveReaderSmaller", "immersiveReaderScale", "immersiveReaderLarger"}) {
            QWidget *control = J::find(QLatin1String(key));
            QVERIFY2(control, key);
            QVERIFY2(control->mapTo(control->window(), QPoint(control->width(), 0)).x() <= buttonsLeft, key);
        }
        QVERIFY(reachable(J::find(QStringLiteral("immersiveReaderLarger"))));
        QVERIFY(maximiseAndRestore());
        QVERIFY(J::find(QStringLiteral("immersiveReaderPage")));
        QWidget *larger = J::find(QStringLiteral("immersiveReaderLarger"));
        QVERIFY(larger->mapTo(larger->window(), QPoint(larger->width(), 0)).x()
                <= J::find(QStringLiteral("windowMinimizeButton"))
                       ->parentWidget()
                       ->mapTo(larger->window(), QPoint(0, 0))
                       .x());
    }

    void overADialog()
    {
        QVERIFY(signInWithWindowButtons());
        QWidget *about = J::openRibbonTabHolding(QStringLiteral("helpAboutButton"));
        QVERIFY(about);
        QVERIFY(J::click(about));
        QVERIFY(J::waitFor([] {
            QWidget *page = J::find(QStringLiteral("aboutDialog"));
            return page && kit::AppDialogRoute::of(page) && kit::AppDialogRoute::of(page)->progress() == 1.0;
        }));
        J::saveScreenshot(QStringLiteral("window-buttons-over-dialog"));
        // A click on the barrier would have closed the dialog: the button took it.
        QVERIFY(maximiseAndRestore());
        QVERIFY(J::find(QStringLiteral("aboutDialog")));
        QVERIFY(!kit::AppDialogRoute::of(J::find(QStringLiteral("aboutDialog")))->isClosing());
    }
};

RZ_TEST_CLASS(WindowButtonsJourneyTest)
#include "window_buttons_journey_test.moc"
