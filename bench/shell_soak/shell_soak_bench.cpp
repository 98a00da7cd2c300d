// Random input on the real mail window for a given time, against the local server: clicks on
// visible enabled widgets (never the window's close nor signing out), keys from the
// application's shortcuts, and text typed into the focused field. Built with the address and
// undefined-behaviour sanitizers, a fault stops the run with its report; a hang (the event
// loop silent for a minute) stops it too. The seed is printed first, so that any run can be
// replayed step for step.
//
// Run: <build-test>/bench/shell_soak/bench_shell_soak [seconds=1800] [seed]
//      with QT_QPA_PLATFORM=offscreen REZADAZED_AUTOMATED_TEST=1 DBUS_SESSION_BUS_ADDRESS=disabled:
#include "support/journey_harness.h"

#include "kit/launcher/fake_launcher.h"
#include "kit/launcher/launcher.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QTextEdit>
#include <QThread>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<qint64> heartbeat{0};
std::atomic<quint64> stepShown{0};
std::atomic<bool> finished{false};
// True while a step runs: signing in again between runs is not a step.
std::atomic<bool> inStep{false};

// Keys a person uses in the mail window: its shortcuts, moving, confirming, leaving.
struct KeyStroke {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
const KeyStroke kKeys[] = {
    {Qt::Key_Delete, {}},
    {Qt::Key_Escape, {}},
    {Qt::Key_Return, {}},
    {Qt::Key_Up, {}},
    {Qt::Key_Down, {}},
    {Qt::Key_Tab, {}},
    {Qt::Key_F6, {}},
    {Qt::Key_Space, {}},
    {Qt::Key_R, Qt::ControlModifier},
    {Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier},
    {Qt::Key_F, Qt::ControlModifier},
    {Qt::Key_N, Qt::ControlModifier},
    {Qt::Key_A, Qt::ControlModifier},
    {Qt::Key_Q, Qt::ControlModifier},
    {Qt::Key_U, Qt::ControlModifier},
    {Qt::Key_E, Qt::ControlModifier},
    {Qt::Key_Enter, Qt::ControlModifier},
    {Qt::Key_B, Qt::ControlModifier},
    {Qt::Key_I, Qt::ControlModifier},
    {Qt::Key_Z, Qt::ControlModifier},
    {Qt::Key_Home, {}},
    {Qt::Key_End, {}},
    {Qt::Key_PageDown, {}},
    {Qt::Key_Backspace, {}},
};
const char *const kWords[] = {"hello", "réunion",  "camille", "from:alice",  "budget 2026", "é à ç",
                              "x",     "a@b.test", "   ",     "<b>bold</b>", "demain 10h",  "日本語"};

// Never clicked: what would close the window or end the session, and the rail's ways out of
// the mail window (the soak is about the mail window; those modules have their own tests).
bool forbidden(const QWidget *w)
{
    if (w->objectName().startsWith(QLatin1String("rail")) && w->objectName() != QLatin1String("railMail"))
        return true;
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        const QString name = p->objectName();
        if (name == QLatin1String("windowCloseButton") || name == QLatin1String("accountMenuLogout")
            || name == QLatin1String("policyDenialRetry"))
            return true;
    }
    return false;
}

bool clickable(const QWidget *w)
{
    if (!w->isVisible() || !w->isEnabled() || w->width() < 2 || w->height() < 2 || forbidden(w))
        return false;
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
           || qobject_cast<const QComboBox *>(w) || qobject_cast<const QTextEdit *>(w)
           || qobject_cast<const QPlainTextEdit *>(w)
           || w->objectName() == QLatin1String("qt_scrollarea_viewport") || w->focusPolicy() != Qt::NoFocus
           || w->testAttribute(Qt::WA_Hover);
}

// Where input goes now: an open menu, else the modal dialog, else the main window.
QWidget *inputRoot(QWidget *main)
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return main;
}

struct Soak {
    QRandomGenerator rng;
    QPointer<QWidget> main;
    quint64 steps = 0;
    int stuck = 0;
    int clicks = 0;
    int keys = 0;
    int typed = 0;

    explicit Soak(quint32 seed) : rng(seed) {}

    void clickInMenu(QMenu *menu)
    {
        QList<QAction *> entries;
        for (QAction *a : menu->actions())
            if (a->isVisible() && a->isEnabled() && !a->isSeparator()
                && a->objectName() != QLatin1String("accountMenuLogout")
                && a->data().toString() != QLatin1String("logout"))
                entries << a;
        if (entries.isEmpty()) {
            JourneyHarness::press(Qt::Key_Escape);
            return;
        }
        QAction *a = entries.at(int(rng.bounded(quint32(entries.size()))));
        JourneyHarness::click(menu, {}, menu->actionGeometry(a).center());
    }

    void randomClick()
    {
        QWidget *root = inputRoot(main);
        if (!root)
            return;
        if (auto *menu = qobject_cast<QMenu *>(root)) {
            clickInMenu(menu);
            ++clicks;
            return;
        }
        QList<QWidget *> candidates;
        if (clickable(root))
            candidates << root;
        for (QWidget *w : root->findChildren<QWidget *>())
            if (clickable(w) && w->window() == root)
                candidates << w;
        if (qEnvironmentVariableIsSet("REZADAZED_SOAK_TRACE"))
            std::printf("soak: root %s (%s) visible %d enabled %d, %lld candidates, top-levels %lld\n",
                        root->metaObject()->className(), qPrintable(root->objectName()),
                        int(root->isVisible()), int(root->isEnabled()),
                        static_cast<long long>(candidates.size()),
                        static_cast<long long>(QApplication::topLevelWidgets().size()));
        if (candidates.isEmpty()) {
            if (++stuck == 40) {
                JourneyHarness::saveScreenshot(QStringLiteral("soak-nothing-to-click-%1").arg(steps));
                std::printf("soak: nothing to click at step %llu, the run starts again\n",
                            static_cast<unsigned long long>(steps));
                std::fflush(stdout);
            }
            return;
        }
        stuck = 0;
        QWidget *target = candidates.at(int(rng.bounded(quint32(candidates.size()))));
        if (qEnvironmentVariableIsSet("REZADAZED_SOAK_TRACE"))
            std::printf("soak: click %s %s\n", target->metaObject()->className(),
                        qPrintable(target->objectName()));
        const QPoint at(int(rng.bounded(quint32(target->width()))),
                        int(rng.bounded(quint32(target->height()))));
        const bool withModifier = rng.bounded(8u) == 0;
        const Qt::KeyboardModifiers mods = withModifier
                                               ? (rng.bounded(2u) ? Qt::ControlModifier : Qt::ShiftModifier)
                                               : Qt::NoModifier;
        if (rng.bounded(12u) == 0)
            JourneyHarness::doubleClick(target, at);
        else
            JourneyHarness::click(target, mods, at, rng.bounded(15u) == 0 ? Qt::RightButton : Qt::LeftButton);
        ++clicks;
    }

    void randomKey()
    {
        const KeyStroke &k = kKeys[rng.bounded(quint32(std::size(kKeys)))];
        JourneyHarness::press(k.key, k.modifiers);
        ++keys;
    }

    void randomText()
    {
        QWidget *focus = QApplication::focusWidget();
        if (!focus
            || !(qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus)
                 || qobject_cast<QPlainTextEdit *>(focus)))
            return randomClick();
        JourneyHarness::type(QString::fromUtf8(kWords[rng.bounded(quint32(std::size(kWords)))]));
        ++typed;
    }

    void step()
    {
        ++steps;
        stepShown = steps;
        inStep = true;
        const quint32 roll = rng.bounded(100u);
        if (roll < 60)
            randomClick();
        else if (roll < 82)
            randomKey();
        else
            randomText();
        QTest::qWait(int(rng.bounded(30u)));
        inStep = false;
    }
};

// A second thread that stops the run when the event loop has not moved for a minute.
void watch(quint32 seed)
{
    qint64 last = -1;
    int still = 0;
    while (!finished) {
        QThread::sleep(1);
        // Progress is a step finishing: an event loop that runs inside a step that never ends
        // (a nested loop waiting for what will not come) is a hang too.
        const qint64 now = qint64(stepShown.load());
        still = now == last && inStep ? still + 1 : 0;
        last = now;
        if (still >= 60) {
            std::fprintf(stderr, "soak: HANG at step %llu (seed %u): no step finished for 60 s\n",
                         static_cast<unsigned long long>(stepShown.load()), seed);
            std::fflush(stderr);
            std::abort();
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("REZADAZED_AUTOMATED_TEST", "1");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1800;
    const quint32 seed = argc > 2 ? QString::fromLocal8Bit(argv[2]).toUInt()
                                  : QRandomGenerator::system()->generate() % 1000000u;
    std::printf("soak: seed %u, %d s\n", seed, seconds);
    std::fflush(stdout);
    // Nothing leaves the machine: links and files open nowhere.
    kit::Launcher::setCurrent(std::make_shared<kit::FakeLauncher>());

    // A menu or dialog that runs its own event loop inside a press keeps the click from
    // returning until it closes; a person would close it, and so does this, with Escape.
    int rescues = 0;
    quint64 lastStep = 0;
    QElapsedTimer stepClock;
    stepClock.start();
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        ++heartbeat;
        const quint64 step = stepShown.load();
        if (step != lastStep) {
            lastStep = step;
            stepClock.restart();
            return;
        }
        if (stepClock.elapsed() < 3000)
            return;
        if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) {
            ++rescues;
            stepClock.restart();
            JourneyHarness::press(Qt::Key_Escape);
        }
    });
    beat.start(500);
    QThread *watchdog = QThread::create(watch, seed);
    watchdog->start();

    Soak soak(seed);
    QElapsedTimer clock;
    clock.start();
    int runs = 0;
    int signIns = 0;
    while (clock.elapsed() < qint64(seconds) * 1000) {
        // One window per run; a run ends when the window left the mail pages (sign-in page,
        // welcome) and a new one starts from a fresh sign-in.
        JourneyHarness journey;
        ++runs;
        if (!journey.signIn()) {
            std::fprintf(stderr, "soak: sign-in failed (run %d, seed %u)\n", runs, seed);
            return 2;
        }
        ++signIns;
        soak.main = journey.window();
        while (clock.elapsed() < qint64(seconds) * 1000) {
            soak.step();
            if (soak.stuck >= 40) {
                soak.stuck = 0;
                break;
            }
            const QString where = journey.location();
            if (!where.isEmpty() && !where.startsWith(QLatin1String("/mail"))
                && !where.startsWith(QLatin1String("/contacts"))
                && !where.startsWith(QLatin1String("/calendar")) && !where.startsWith(QLatin1String("/rules"))
                && !where.startsWith(QLatin1String("/files")) && !where.startsWith(QLatin1String("/org")))
                break;
            if (soak.steps % 500 == 0) {
                std::printf("soak: step %llu, %lld s, at %s\n", static_cast<unsigned long long>(soak.steps),
                            clock.elapsed() / 1000, qPrintable(where));
                std::fflush(stdout);
            }
        }
    }
    finished = true;
    watchdog->wait();
    delete watchdog;
    std::printf("soak: done: seed %u, %lld s, %llu steps (%d clicks, %d keys, %d texts), %d runs, %d nested "
                "loops closed\n",
                seed, clock.elapsed() / 1000, static_cast<unsigned long long>(soak.steps), soak.clicks,
                soak.keys, soak.typed, runs, rescues);
    return 0;
}
