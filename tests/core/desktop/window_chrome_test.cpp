/*
 * Checks the window frame the application draws itself: where a pointer position moves or resizes
 * the window, how the three buttons look and react, and when a new window is first shown. Most
 * tests build a chrome around a plain page widget, give it a size and ask it about single points
 * or look up its buttons by object name. The mount count, an environment variable, the program's
 * clock, the error colour source and the application palette are shared by the whole process. A
 * test that changes one of them relies on its own last lines or on cleanup() to put it back.
 */
#include "core/desktop/desktop_window_chrome.h"
#include "core/desktop/desktop_window_controller.h"
#include "core/desktop/shell_chrome.h"
#include "core/desktop/window_buttons.h"
#include "kit/clock.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QApplication>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

class WindowChromeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test, failed ones included. It brings the mount count down to zero, sets the
    // variable that turns the chrome off and drops a scaled clock, so no test inherits the state
    // of the one before.
    void cleanup()
    {
        while (shellChromeMountCount() > 0)
            unmountShellChrome();
        qputenv("REZADAZED_AUTOMATED_TEST", "1");
        kit::Clock::setCurrent(nullptr);
    }

    void mountCounter()
    {
        int announcements = 0;
        auto c = connect(&shellWindowChromeMounted(), &kit::ChangeNotifier::notified, this,
                         [&] { ++announcements; });
        mountShellChrome();
        // Mounts are counted, not just flagged: 2 after this line, 1 after the first unmount
        // (still mounted), 0 after the second. The third unmount has nothing to undo and must
        // leave the count at 0, not -1.
        mountShellChrome();
        unmountShellChrome();
        QVERIFY(shellWindowChromeMounted().value());
        unmountShellChrome();
        QVERIFY(!shellWindowChromeMounted().value());
        unmountShellChrome();
        QCOMPARE(shellChromeMountCount(), 0);
        QVERIFY(!shellWindowChromeMounted().value());
        QCOMPARE(announcements, 2); // false -> true, true -> false
        disconnect(c);
    }

    void offUnderAutomatedTests()
    {
        // An empty value is enough to keep the chrome off. Tests that need it on remove the
        // variable with qunsetenv.
        qputenv("REZADAZED_AUTOMATED_TEST", "");
        QVERIFY(!isDesktopWindowChrome());
        auto *page = new QWidget;
        DesktopWindowChrome chrome(page);
        // With the chrome off the widget still hosts its page, but it has no buttons and no point
        // moves or resizes the window, even (10, 1) at the very top.
        QVERIFY(!chrome.windowButtons());
        QVERIFY(!chrome.isMoveArea(QPoint(10, 10)));
        QCOMPARE(chrome.resizeEdgesAt(QPoint(10, 1)), Qt::Edges());
        QCOMPARE(chrome.page(), page);
    }

    void stripsAndButtons()
    {
        qunsetenv("REZADAZED_AUTOMATED_TEST");
        QVERIFY(isDesktopWindowChrome());
        DesktopWindowChrome chrome(new QWidget);
        chrome.resize(800, 600);
        // The move strip covers rows 0 to 33, less the 144 pixels at the right kept for the
        // buttons. At a width of 800, x = 655 still moves the window and x = 656 does not.
        QVERIFY(chrome.isMoveArea(QPoint(10, 20)));
        QVERIFY(chrome.isMoveArea(QPoint(800 - 145, 33)));
        QVERIFY(!chrome.isMoveArea(QPoint(800 - 144, 10))); // the buttons' corner never moves
        QVERIFY(!chrome.isMoveArea(QPoint(10, 34)));
        // Rows 0 and 2 resize and row 5 no longer does. A point near two borders gives both edges,
        // as (0, 599) does at the bottom left.
        QCOMPARE(chrome.resizeEdgesAt(QPoint(400, 0)), Qt::Edges(Qt::TopEdge));
        QCOMPARE(chrome.resizeEdgesAt(QPoint(790, 2)), Qt::Edges(Qt::TopEdge)); // over the buttons too
        QCOMPARE(chrome.resizeEdgesAt(QPoint(400, 5)), Qt::Edges());
        QCOMPARE(chrome.resizeEdgesAt(QPoint(0, 599)), Qt::Edges(Qt::LeftEdge | Qt::BottomEdge));
        QCOMPARE(chrome.resizeEdgesAt(QPoint(799, 300)), Qt::Edges(Qt::RightEdge));

        mountShellChrome();
        QVERIFY(!chrome.isMoveArea(QPoint(10, 20))); // a screen with its own title bar moves the window
        unmountShellChrome();
        QVERIFY(chrome.isMoveArea(QPoint(10, 20)));

        auto *buttons = chrome.windowButtons();
        QVERIFY(buttons);
        const struct {
            const char *key;
            const char *label;
        } expected[] = {{"windowMinimizeButton", "Réduire la fenêtre"},
                        {"windowMaximizeButton", "Agrandir la fenêtre"},
                        {"windowCloseButton", "Fermer la fenêtre"}};
        for (const auto &e : expected) {
            auto *b = buttons->findChild<QToolButton *>(QString::fromLatin1(e.key));
            QVERIFY2(b, e.key);
            QCOMPARE(b->accessibleName(), QString::fromUtf8(e.label));
            // The label is checked as the accessible name only, since the buttons must show no
            // tooltip.
            QVERIFY(b->toolTip().isEmpty());
            QCOMPARE(b->size(), QSize(28, 28));
        }
    }

    void clicksUnderTheStripsReachThePage()
    {
        qunsetenv("REZADAZED_AUTOMATED_TEST");
        QWidget window;
        auto *page = new QWidget;
        auto *button = new QPushButton(QStringLiteral("x"), page);
        button->setGeometry(0, 0, 300, 40); // under both the move strip and the resize strip
        auto *chrome = new DesktopWindowChrome(page, &window);
        window.resize(800, 600);
        chrome->resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The click at y = 20 falls in the move strip and the one at y = 2 in the resize strip.
        // Both have to reach the page's button, so neither strip may swallow a plain click.
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
        // Through the window, as the platform delivers them.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 20));
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 2));
        QCOMPARE(clicks, 2);
    }

    // The close button is drawn in the error colour the application gives for the look in
    // use, light or dark, and follows a change of look.
    void closeButtonTakesTheErrorColourOfTheLook()
    {
        const QColor lightError = QColor::fromRgb(0xC4314B);
        const QColor darkError = QColor::fromRgb(0xF1707F);
        // The source is asked again at each drawing and reads the palette at that moment: window
        // lightness 41 (0x29) gives the dark colour, 250 (0xFA) the light one.
        WindowButtons::setErrorColor([=] {
            return QApplication::palette().color(QPalette::Window).lightness() < 128 ? darkError : lightError;
        });
        const QPalette before = QApplication::palette();
        QWidget window;
        auto *buttons = new WindowButtons(&window);
        window.show();
        auto *close = buttons->findChild<QToolButton *>(QStringLiteral("windowCloseButton"));
        QVERIFY(close);
        // Finds the icon's first fully opaque pixel. Pixels on smoothed edges are partly
        // transparent and would not give the exact colour. With none found it returns 0, which
        // equals neither error colour, so an empty icon fails.
        const auto drawnIn = [close] {
            const QImage image = close->icon().pixmap(QSize(16, 16)).toImage();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).alpha() == 255)
                        return image.pixelColor(x, y).rgb();
            return QRgb(0);
        };
        // Going back to light at the end checks that the button follows the look in both
        // directions. The comparison is retried because the icon may be redrawn only once events
        // have run.
        for (const bool dark : {false, true, false}) {
            QApplication::setPalette(QPalette(dark ? QColor(0x29, 0x29, 0x29) : QColor(0xFA, 0xFA, 0xFA)));
            QTRY_COMPARE(drawnIn(), (dark ? darkError : lightError).rgb());
        }
        // The source is static, so it would otherwise stay in force for windows made by later
        // tests.
        WindowButtons::setErrorColor({});
        QApplication::setPalette(before);
    }

    void maximizeSwitchesTheMiddleButton()
    {
        qunsetenv("REZADAZED_AUTOMATED_TEST");
        QWidget window;
        auto *chrome = new DesktopWindowChrome(new QWidget, &window);
        window.resize(800, 600);
        chrome->resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *middle = chrome->windowButtons()->findChild<QToolButton *>(
            QStringLiteral("windowMaximizeButton"));
        window.setWindowState(Qt::WindowMaximized);
        // The state change reaches the button through window events, hence the retry instead of a
        // direct comparison.
        QTRY_COMPARE(middle->accessibleName(), QStringLiteral("Restaurer la fenêtre"));
        window.setWindowState(Qt::WindowNoState);
        QTRY_COMPARE(middle->accessibleName(), QStringLiteral("Agrandir la fenêtre"));
    }

    void revealOnceInBothOrders()
    {
        kit::Clock::setCurrent(std::make_shared<kit::ScaledClock>(100.0)); // 5 s -> 50 ms
        // The first frame and the fallback timer race to reveal the window. Whichever comes first
        // shows it, and the later one must find that done and do nothing. Each order gets its own
        // window and controller.
        for (bool frameFirst : {true, false}) {
            QWidget window;
            DesktopWindowController controller(&window);
            int shows = 0;
            // The hook counts the reveals in place of showing the window, so a second reveal
            // cannot go unnoticed.
            controller.setShowHook([&](QWidget *) { ++shows; });
            QCoro::waitFor(controller.initialize());
            QVERIFY(!window.isVisible());
            QCOMPARE(window.windowTitle(), QStringLiteral("RezadAzed"));
            QCOMPARE(window.minimumSize(), QSize(720, 520));
            QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
            controller.scheduleFallbackReveal();
            // A wait on the program's clock past the fallback's 5 s: the reveals' timers, due
            // before its own, have run when it ends (8 s, as its own timer may end 5% early).
            const auto pastTheFallback = [] {
                QCoro::waitFor(kit::Clock::current()->sleep(std::chrono::seconds(8)));
            };
            if (frameFirst) {
                controller.revealAfterFirstFrame();
                QTRY_COMPARE(shows, 1);
                pastTheFallback(); // the fallback fires and does nothing
            } else {
                QTRY_COMPARE(shows, 1); // the fallback's 50 ms
                controller.revealAfterFirstFrame();
                pastTheFallback();
            }
            QCOMPARE(shows, 1);
        }
    }
};

RZ_TEST_CLASS(WindowChromeTest)
#include "window_chrome_test.moc"
