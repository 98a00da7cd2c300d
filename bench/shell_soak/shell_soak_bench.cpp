// Random input on the real application window for a given time, against the local server, the way
// a person gives it: keys go to the window that has the focus, clicks go to widgets a person can
// reach (inside the open dialog when one is open, never on its barrier). A key counts as landed when
// the focus widget of the active window received it, a click when the widget aimed at received the
// press. The walk is steered now and then to a module, the settings (each of its sections in turn)
// or a module's dialog, so that every one of them is visited.
// While it runs, the local server makes about one request in twenty fail (500, a dropped
// connection, a time-out, a 401 that needs the token renewed), and these are checked after every
// step; the first broken one ends the run with its report:
//   - what was typed into a compose is still there after a module switch, and what was typed into
//     a contact or an event form is still there after its save failed;
//   - no request the server's faults did not take was refused as malformed (a path or method no
//     route has, a body or query it cannot read);
//   - no notice speaks of success right after a write that failed;
//   - the window answers within 2 s, not counting the time a loaded machine kept it from running.
// Built with the address and undefined-behaviour sanitizers, a fault stops the run with its report.
// The seed is printed first: the same seed replays the same steps.
//
// Run: <build-test>/tests/journeys/shell/bench_shell_soak [seconds=1800] [seed]
//      with QT_QPA_PLATFORM=offscreen REZADAZED_AUTOMATED_TEST=1 DBUS_SESSION_BUS_ADDRESS=disabled:
#include "support/journey_harness.h"
#include "support/local_suite_fixture.h"

#include "core/widgets/notice_host.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "features/settings/presentation/settings_tile.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/launcher/fake_launcher.h"
#include "kit/launcher/launcher.h"
#include "localsuite/local_suite_server.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextEdit>
#include <QThread>
#include <QWindow>
#include <QtTest>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace {

std::atomic<quint64> stepShown{0};
std::atomic<bool> finished{false};
// True while a step runs: signing in again between runs is not a step.
std::atomic<bool> inStep{false};

// Keys a person uses: the shortcuts, moving, confirming, leaving.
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

// One step in six goes somewhere on purpose: a whole tour takes 54 steps.
constexpr quint64 kSteerEvery = 6;

const char *const kModules[] = {"mail", "calendar", "contacts", "files", "organisation", "rules"};

// Never clicked: what closes or hides the window or ends the session.
bool forbidden(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        const QString name = p->objectName();
        if (name == QLatin1String("windowCloseButton") || name == QLatin1String("windowMinimizeButton")
            || name == QLatin1String("policyDenialRetry") || name.contains(QLatin1String("ogout"))
            || name.contains(QLatin1String("ignOut")) || name.contains(QLatin1String("ignout")))
            return true;
    }
    return false;
}

bool isText(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
           || qobject_cast<const QPlainTextEdit *>(w);
}

QString textOf(const QWidget *w)
{
    if (auto *line = qobject_cast<const QLineEdit *>(w))
        return line->text();
    if (auto *edit = qobject_cast<const QTextEdit *>(w))
        return edit->toPlainText();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return plain->toPlainText();
    return {};
}

bool clickable(const QWidget *w)
{
    if (!w->isVisible() || !w->isEnabled() || w->width() < 2 || w->height() < 2 || forbidden(w)
        || qobject_cast<const kit::AppDialogRoute *>(w))
        return false;
    return qobject_cast<const QAbstractButton *>(w) || isText(w) || qobject_cast<const QComboBox *>(w)
           || w->objectName() == QLatin1String("qt_scrollarea_viewport") || w->focusPolicy() != Qt::NoFocus
           || w->testAttribute(Qt::WA_Hover);
}

// The dialog open over `window`, if any (the newest, not closing).
kit::AppDialogRoute *openRoute(QWidget *window)
{
    if (!window)
        return nullptr;
    kit::AppDialogRoute *found = nullptr;
    for (auto *route : window->findChildren<kit::AppDialogRoute *>())
        if (route->isVisible() && !route->isClosing() && !route->isFinished() && route->page())
            found = route;
    return found;
}

// Where a person's input goes now: an open menu, else a modal window, else the open dialog's page,
// else the main window.
QWidget *inputRoot(QWidget *main)
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    QWidget *top = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : main;
    if (kit::AppDialogRoute *route = openRoute(top))
        return route->page();
    return top;
}

// What the point of `target` at `at` hits in its window: the widget a press there reaches.
bool reaches(QWidget *target, QPoint at)
{
    QWidget *window = target->window();
    QWidget *hit = window->childAt(target->mapTo(window, at));
    if (!hit)
        hit = window;
    return hit == target || target->isAncestorOf(hit);
}

QString moduleOf(const QString &location)
{
    static const std::pair<const char *, const char *> prefixes[] = {{"/mail", "mail"},
                                                                     {"/calendar", "calendar"},
                                                                     {"/contacts", "contacts"},
                                                                     {"/files", "files"},
                                                                     {"/org", "organisation"},
                                                                     {"/rules", "rules"}};
    for (const auto &[prefix, module] : prefixes)
        if (location.startsWith(QLatin1String(prefix)))
            return QString::fromLatin1(module);
    return {};
}

// Sees what reaches its mark, the way a person's input would: a key lands when the widget that has
// the focus in the active window (or the open menu) receives it, as a key press or as the shortcut
// check that comes before one; a press lands when the widget aimed at (or one inside it) receives it.
class LandingWatch : public QObject {
public:
    bool keyArmed = false;
    bool keyHit = false;
    QPointer<QWidget> aim;
    QString aimName;
    bool clickArmed = false;
    bool clickHit = false;

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (!object->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(object);
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            if (keyArmed && !keyHit)
                keyHit = takesKeys(w);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A view rebuilt under the pointer shows the same control again under its name.
            if (clickArmed && !clickHit)
                clickHit = (aim && (w == aim || aim->isAncestorOf(w)))
                           || (!aimName.isEmpty() && w->objectName() == aimName);
            break;
        default:
            break;
        }
        return false;
    }

    static bool takesKeys(QWidget *w)
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            return w == popup || popup->isAncestorOf(w);
        return w == QApplication::focusWidget() && w->window()->isActiveWindow();
    }
};

struct Soak {
    QRandomGenerator rng;
    quint32 seed;
    JourneyHarness *journey = nullptr;
    QPointer<QWidget> main;
    quint64 steps = 0;
    int stuck = 0;
    int clicks = 0, clicksLanded = 0;
    int keys = 0, keysLanded = 0;
    int typed = 0;
    std::map<QString, int> visits;
    std::map<QString, int> dialogs;
    int dialogsOpened = 0;
    // The settings dialog's sections, by their place in its list: how often each was shown, its
    // title, and the places the dialog listed.
    std::map<QString, int> settingsSections;
    std::map<QString, QString> settingsTitles;
    QSet<QString> settingsListed;
    QPointer<QWidget> lastTalkShare;
    int faultsInjected = 0;
    int broken = 0;
    QString brokenReport;
    // The faults and the request log.
    qint64 lastSeq = 0;
    int requestsSeen = 0;
    int pendingFault = 0;
    quint64 pendingSince = 0;
    // The dialog open after the last step, to count openings.
    QPointer<kit::AppDialogRoute> lastRoute;
    QPointer<QWidget> lastModal;
    // What the compose held at the end of the last step spent in the mail module, and the module.
    QString lastModule;
    std::map<QString, QString> composeTexts;
    std::map<QString, QString> composeAway; // kept while another module is shown
    // The fields themselves, to tell the same compose from a new one, and the mail's compose stack,
    // to tell a compose closed from one gone with the mail window.
    std::map<QString, QPointer<QWidget>> composeWidgets, composeAwayFields;
    QPointer<QWidget> composeStack, composeStackAway;
    // How often each stop of the tour was reached.
    std::array<int, 9> stopsReached{};
    // The last steps' input, for the report of a broken invariant.
    QStringList recent;
    // The contact or event form's texts before the step.
    QString formName;
    std::map<QString, QString> formTexts;
    // Notices shown during the step.
    QStringList notices;
    QSet<NoticeHost *> hooked;
    // Latency.
    qint64 worstGapMs = 0;
    qint64 worstStarvedMs = 0;

    // Nanoseconds this thread has spent ready to run while waiting for a processor (0 where the
    // kernel does not tell).
    static qint64 runQueueWaitNs()
    {
        QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
        return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
    }

    LandingWatch landing;
    // How often the keyboard had to be readied: no window active, another window active than the
    // one keys go to (a dialog just shown), nothing focused.
    int activatedNone = 0, activatedOther = 0, focusClicks = 0;
    // Why keys and clicks missed, for the trace.
    std::map<QString, int> missed;

    explicit Soak(quint32 s) : rng(s), seed(s) { qApp->installEventFilter(&landing); }
    ~Soak() { qApp->removeEventFilter(&landing); }

    void miss(const QString &why)
    {
        ++missed[why];
        if (qEnvironmentVariableIsSet("REZADAZED_SOAK_TRACE"))
            std::printf("soak: missed at step %llu: %s\n", static_cast<unsigned long long>(steps),
                        qPrintable(why));
    }

    static QString describe(const QWidget *w)
    {
        if (!w)
            return QStringLiteral("none");
        return QStringLiteral("%1 %2 in %3")
            .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                 w->window() ? w->window()->objectName() : QString());
    }

    // Where the keyboard stands, to explain a key that went nowhere.
    static QString keyboardState()
    {
        return QStringLiteral("active window %1, focus %2, focus window %3, modal %4, popup %5")
            .arg(describe(QApplication::activeWindow()), describe(QApplication::focusWidget()),
                 QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->objectName()
                                                : QStringLiteral("none"),
                 describe(QApplication::activeModalWidget()), describe(QApplication::activePopupWidget()));
    }

    void note(const QString &what)
    {
        recent << QStringLiteral("%1: %2").arg(steps).arg(what);
        if (recent.size() > 16)
            recent.removeFirst();
    }

    void breakWith(const QString &what)
    {
        if (broken++ == 0) {
            brokenReport = what;
            std::printf("soak: INVARIANT BROKEN at step %llu (seed %u): %s\nsoak: the last steps:\n  %s\n",
                        static_cast<unsigned long long>(steps), seed, qPrintable(what),
                        qPrintable(recent.join(QStringLiteral("\n  "))));
            JourneyHarness::saveScreenshot(QStringLiteral("soak-broken-%1").arg(steps));
        }
    }

    // --- input ---------------------------------------------------------------------------------

    void clickAt(QWidget *target, QPoint at, bool allowVariants = true)
    {
        ++clicks;
        landing.aim = target;
        landing.aimName = target->objectName();
        landing.clickHit = false;
        landing.clickArmed = true;
        const QString aimed = describe(target);
        note(QStringLiteral("click %1 at %2,%3 (%4)")
                 .arg(aimed)
                 .arg(at.x())
                 .arg(at.y())
                 .arg(journey->location()));
        const Qt::KeyboardModifiers mods = allowVariants && rng.bounded(8u) == 0
                                               ? (rng.bounded(2u) ? Qt::ControlModifier : Qt::ShiftModifier)
                                               : Qt::NoModifier;
        if (allowVariants && rng.bounded(12u) == 0)
            JourneyHarness::doubleClick(target, at);
        else
            JourneyHarness::click(target, mods, at,
                                  allowVariants && rng.bounded(15u) == 0 ? Qt::RightButton : Qt::LeftButton);
        landing.clickArmed = false;
        if (landing.clickHit)
            ++clicksLanded;
        else
            miss(QStringLiteral("click on %1").arg(aimed));
    }

    void clickInMenu(QMenu *menu)
    {
        QList<QAction *> entries;
        for (QAction *a : menu->actions())
            if (a->isVisible() && a->isEnabled() && !a->isSeparator()
                && !a->objectName().contains(QLatin1String("ogout"))
                && a->data().toString() != QLatin1String("logout"))
                entries << a;
        if (entries.isEmpty()) {
            pressKey({Qt::Key_Escape, {}});
            return;
        }
        QAction *a = entries.at(int(rng.bounded(quint32(entries.size()))));
        clickAt(menu, menu->actionGeometry(a).center(), false);
    }

    QList<QWidget *> candidates(QWidget *root, bool focusableOnly = false)
    {
        QList<QWidget *> found;
        QList<QWidget *> all = root->findChildren<QWidget *>();
        all.prepend(root);
        for (QWidget *w : all) {
            if (!clickable(w) || w->window() != root->window())
                continue;
            if (focusableOnly && !(w->focusPolicy() & Qt::ClickFocus))
                continue;
            // A person reaches a widget only where nothing lies over it.
            if (!reaches(w, w->rect().center()))
                continue;
            found << w;
        }
        return found;
    }

    bool randomClick(bool focusableOnly = false)
    {
        QWidget *root = inputRoot(main);
        if (!root)
            return false;
        if (auto *menu = qobject_cast<QMenu *>(root)) {
            clickInMenu(menu);
            return true;
        }
        const QList<QWidget *> found = candidates(root, focusableOnly);
        if (found.isEmpty()) {
            if (!focusableOnly && ++stuck == 40) {
                JourneyHarness::saveScreenshot(QStringLiteral("soak-nothing-to-click-%1").arg(steps));
                std::printf("soak: nothing to click at step %llu, the run starts again\n",
                            static_cast<unsigned long long>(steps));
            }
            return false;
        }
        stuck = 0;
        QWidget *target = found.at(int(rng.bounded(quint32(found.size()))));
        // A point of the widget that nothing covers (a child may cover part of it).
        QPoint at = target->rect().center();
        for (int i = 0; i < 4; ++i) {
            const QPoint p(int(rng.bounded(quint32(target->width()))),
                           int(rng.bounded(quint32(target->height()))));
            if (reaches(target, p)) {
                at = p;
                break;
            }
        }
        if (qEnvironmentVariableIsSet("REZADAZED_SOAK_TRACE"))
            std::printf("soak: click %s %s\n", target->metaObject()->className(),
                        qPrintable(target->objectName()));
        clickAt(target, at, !focusableOnly);
        return true;
    }

    // The window a person's keys go to: the modal one when one is open, else the active one of
    // ours, else the main window.
    QWidget *keyWindow() const
    {
        if (QWidget *modal = QApplication::activeModalWidget())
            return modal;
        QWidget *active = QApplication::activeWindow();
        if (active && active->isVisible() && !active->isMinimized())
            return active;
        return main.data();
    }

    // Before typing, a person looks at the window and, when nothing in it has the focus, clicks
    // into it first: so does this, a few times when the click went to something that takes no focus.
    void readyForKeys()
    {
        if (QApplication::activePopupWidget())
            return;
        for (int attempt = 0; attempt < 3; ++attempt) {
            QWidget *top = keyWindow();
            if (!top)
                return;
            if (QApplication::activeWindow() != top) {
                ++(QApplication::activeWindow() ? activatedOther : activatedNone);
                QApplication::setActiveWindow(top);
                if (top->windowHandle())
                    top->windowHandle()->requestActivate();
                JourneyHarness::waitFor([top] { return QApplication::activeWindow() == top; }, 2000);
            }
            if (QApplication::activePopupWidget())
                return;
            QWidget *focus = QApplication::focusWidget();
            if (focus && focus->isVisible() && focus->window() == QApplication::activeWindow())
                return;
            ++focusClicks;
            if (!randomClick(true))
                return;
            JourneyHarness::waitFor(
                [] {
                    QWidget *f = QApplication::focusWidget();
                    return QApplication::activePopupWidget() || (f && f->window()->isActiveWindow());
                },
                500);
        }
    }

    // One key, counted as landed when the focus widget of the active window received it.
    bool sendKey(const std::function<void()> &send)
    {
        ++keys;
        const QString before = keyboardState();
        landing.keyHit = false;
        landing.keyArmed = true;
        send();
        landing.keyArmed = false;
        if (landing.keyHit) {
            ++keysLanded;
            return true;
        }
        miss(QStringLiteral("key with %1").arg(before));
        return false;
    }

    void pressKey(const KeyStroke &k)
    {
        readyForKeys();
        note(QStringLiteral("key %1 to %2")
                 .arg(QKeySequence(k.key | k.modifiers).toString(), describe(QApplication::focusWidget())));
        sendKey([&k] { JourneyHarness::press(k.key, k.modifiers); });
    }

    void randomKey() { pressKey(kKeys[rng.bounded(quint32(std::size(kKeys)))]); }

    void randomText()
    {
        QWidget *focus = QApplication::focusWidget();
        if (!focus || !isText(focus)) {
            randomClick();
            return;
        }
        const QString word = QString::fromUtf8(kWords[rng.bounded(quint32(std::size(kWords)))]);
        note(QStringLiteral("type \"%1\" into %2").arg(word, describe(focus)));
        // Each character is a key.
        for (const QChar c : word)
            sendKey([c] { JourneyHarness::type(QString(c)); });
        ++typed;
    }

    // --- steering ------------------------------------------------------------------------------

    bool clickNamed(const QString &name)
    {
        QWidget *root = inputRoot(main);
        if (!root || qobject_cast<QMenu *>(root))
            return false;
        for (QWidget *w : candidates(root))
            if (w->objectName() == name) {
                clickAt(w, w->rect().center(), false);
                return true;
            }
        return false;
    }

    void openRules()
    {
        if (!clickNamed(QStringLiteral("appLauncherButton")))
            return;
        JourneyHarness::waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }, 2000);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction *rules = menu->findChild<QAction *>(QStringLiteral("navRulesItem"));
        if (!rules) {
            pressKey({Qt::Key_Escape, {}});
            return;
        }
        clickAt(menu, menu->actionGeometry(rules).center(), false);
    }

    // A person who wants somewhere goes there: a rail button, the settings, a module's dialog.
    void steer()
    {
        // Out of an open dialog or menu first, the way a person leaves it.
        for (int i = 0;
             i < 3
             && (QApplication::activePopupWidget() || openRoute(main) || QApplication::activeModalWidget());
             ++i) {
            pressKey({Qt::Key_Escape, {}});
            JourneyHarness::waitFor([this] { return !openRoute(main); }, 1500);
        }
        // Each stop: where to go (a rail button, or "rules" through the launcher), what to open there,
        // and what shows once there. The stop reached least often comes next, so that a stop missed
        // (a button still disabled while its module loads) is tried again before the others.
        struct Stop {
            const char *where;
            const char *what;
            const char *shows;
        };
        static const Stop kTour[] = {{"railCalendar", "calendarNewEvent", "newEventDialog"},
                                     {"railContacts", "addContactButton", "contactEditorDialog"},
                                     {"railFiles", nullptr, "files"},
                                     {"railOrganisation", nullptr, "organisation"},
                                     {"rules", "addRuleButton", "ruleDialog"},
                                     {nullptr, "headerSettingsButton", "settingsDialog"},
                                     {"railCalendar", "calendarAddCalendar", "addCalendarDialog"},
                                     {"railMail", "ribbonShareChatButton", "talkShareApp"},
                                     {"railMail", "ribbonComposeButton", "composeBody"}};
        constexpr size_t kStops = std::size(kTour);
        static_assert(kStops == std::tuple_size_v<decltype(stopsReached)>);
        const size_t start = (steps / kSteerEvery) % kStops;
        size_t pick = start;
        for (size_t k = 1; k < kStops; ++k)
            if (stopsReached[(start + k) % kStops] < stopsReached[pick])
                pick = (start + k) % kStops;
        const auto &[where, what, shows] = kTour[pick];
        note(QStringLiteral("steer to %1, %2")
                 .arg(QLatin1String(where ? where : "-"), QLatin1String(what ? what : "-")));
        const auto reached = [this, shows = QString::fromLatin1(shows)](int waitMs) {
            const bool there = JourneyHarness::waitFor(
                [&] { return moduleOf(journey->location()) == shows || JourneyHarness::find(shows); }, waitMs);
            return there;
        };
        if (where) {
            const QString before = journey->location();
            if (QLatin1String(where) == QLatin1String("rules"))
                openRules();
            else
                clickNamed(QString::fromLatin1(where));
            JourneyHarness::waitFor([&] { return journey->location() != before; }, 3000);
            // Back in the mail, the compose is looked at before anything else is done there.
            followCompose();
        }
        if (!what) {
            if (reached(0))
                ++stopsReached[pick];
            return;
        }
        const QString goal = QString::fromLatin1(what);
        // The ribbon's commands are on its Home tab, which a person picks when another tab shows
        // or the ribbon is folded.
        if (goal.startsWith(QLatin1String("ribbon"))
            && JourneyHarness::waitFor(
                [] { return JourneyHarness::find(QStringLiteral("ribbonTab-0")) != nullptr; }, 3000)
            && !JourneyHarness::find(goal) && clickNamed(QStringLiteral("ribbonTab-0")))
            JourneyHarness::waitFor([&] { return JourneyHarness::find(goal) != nullptr; }, 2000);
        if (goal == QLatin1String("ribbonShareChatButton")) {
            // Sharing needs a message: the list's first message first (row 0 may be a heading).
            JourneyHarness::waitFor(
                [] { return JourneyHarness::find(QStringLiteral("messageRows")) != nullptr; }, 3000);
            if (auto *rows = JourneyHarness::find<MessageRowsView>(QStringLiteral("messageRows"))) {
                const QPoint at = rows->rowRect(1).center();
                if (rows->rowRect(1).isValid() && reaches(rows->viewport(), at))
                    clickAt(rows->viewport(), at, false);
                JourneyHarness::waitFor(
                    [] {
                        auto *b = JourneyHarness::find<QWidget>(QStringLiteral("ribbonShareChatButton"));
                        return b && b->isEnabled();
                    },
                    5000);
            }
        }
        JourneyHarness::waitFor([&] { return JourneyHarness::find(goal) != nullptr; }, 3000);
        // The calendar list, with its "add" button, may be folded away.
        if (goal == QLatin1String("calendarAddCalendar") && !JourneyHarness::find(goal)
            && clickNamed(QStringLiteral("calendarSidebarToggle")))
            JourneyHarness::waitFor([&] { return JourneyHarness::find(goal) != nullptr; }, 3000);
        // A command still disabled while its module loads: a person waits for it.
        JourneyHarness::waitFor(
            [&] {
                QWidget *w = JourneyHarness::find(goal);
                return !w || w->isEnabled();
            },
            5000);
        const bool clicked = clickNamed(goal);
        if (qEnvironmentVariableIsSet("REZADAZED_SOAK_TRACE")) {
            QWidget *found = JourneyHarness::find(goal);
            std::printf("soak: steer to %s, %s %s at %s\n", where ? where : "-", qPrintable(goal),
                        clicked ? "clicked"
                        : found ? (found->isEnabled() ? "covered" : "disabled")
                                : "not shown",
                        qPrintable(journey->location()));
        }
        if (clicked && reached(3000))
            ++stopsReached[pick];
        if (goal == QLatin1String("headerSettingsButton"))
            walkSettings();
    }

    // The settings section shown now: its place in the dialog's list ("category.section", the same
    // in either language) and its title; none while a search narrows the list.
    struct SettingsSection {
        QString key;
        QString title;
    };
    static std::optional<SettingsSection> settingsSectionShown()
    {
        QWidget *settings = JourneyHarness::find(QStringLiteral("settingsDialog"));
        auto *title = settings ? settings->findChild<QLabel *>(QStringLiteral("settingsDialogPanelTitle"))
                               : nullptr;
        auto *search = settings ? settings->findChild<QLineEdit *>(QStringLiteral("settingsDialogSearch"))
                                : nullptr;
        if (!title || !title->isVisible() || !search || !search->text().isEmpty())
            return std::nullopt;
        QString category, section;
        for (SettingsTile *tile : settings->findChildren<SettingsTile *>()) {
            if (!tile->isVisible() || !tile->isSelected())
                continue;
            const QString name = tile->objectName();
            if (name.startsWith(QLatin1String("settingsDialogCategory-")))
                category = name.section(QLatin1Char('-'), 1);
            else if (name.startsWith(QLatin1String("settingsDialogSub-")))
                section = name.section(QLatin1Char('-'), 1);
        }
        if (category.isEmpty() || section.isEmpty())
            return std::nullopt;
        return SettingsSection{category + QLatin1Char('.') + section, title->text()};
    }

    void countSettingsSection()
    {
        if (const auto shown = settingsSectionShown()) {
            ++settingsSections[shown->key];
            settingsTitles[shown->key] = shown->title;
        }
    }

    // A person looking through the settings opens each category and each of its sections in turn.
    void walkSettings()
    {
        if (!JourneyHarness::waitFor(
                [] { return JourneyHarness::find(QStringLiteral("settingsDialog")) != nullptr; }, 3000))
            return;
        // A search left in the field narrows the list: cleared first.
        if (auto *search = JourneyHarness::find<QLineEdit>(QStringLiteral("settingsDialogSearch"));
            search && !search->text().isEmpty() && clickNamed(search->objectName())) {
            pressKey({Qt::Key_A, Qt::ControlModifier});
            pressKey({Qt::Key_Backspace, {}});
        }
        const auto tile = [](const QString &prefix, int i) {
            return JourneyHarness::find(QStringLiteral("%1-%2").arg(prefix).arg(i));
        };
        const auto shows = [](const QString &key) {
            return JourneyHarness::waitFor(
                [&] {
                    const auto shown = settingsSectionShown();
                    return shown && shown->key == key;
                },
                2000);
        };
        for (int c = 0; tile(QStringLiteral("settingsDialogCategory"), c); ++c) {
            // The category's sections are listed anew, its first one shown.
            if (!clickNamed(QStringLiteral("settingsDialogCategory-%1").arg(c)))
                return;
            shows(QStringLiteral("%1.0").arg(c));
            for (int i = 0; tile(QStringLiteral("settingsDialogSub"), i); ++i) {
                const QString key = QStringLiteral("%1.%2").arg(c).arg(i);
                settingsListed.insert(key);
                if (i > 0 && !clickNamed(QStringLiteral("settingsDialogSub-%1").arg(i)))
                    return;
                if (shows(key))
                    countSettingsSection();
            }
        }
    }

    void step()
    {
        ++steps;
        stepShown = steps;
        inStep = true;
        beforeStep();
        if (steps % kSteerEvery == 0)
            steer();
        else {
            const quint32 roll = rng.bounded(100u);
            if (roll < 60)
                randomClick();
            else if (roll < 82)
                randomKey();
            else
                randomText();
        }
        QTest::qWait(int(rng.bounded(30u)));
        afterStep();
        inStep = false;
    }

    // --- faults --------------------------------------------------------------------------------

    localsuite::LocalSuiteServer &server() { return journey->server().server(); }

    // About one request in twenty fails: a one-shot rule on a family of the API the program has
    // been calling, set whenever the injected ones fall under 5 % of the requests seen.
    void injectFaults()
    {
        if (pendingFault) {
            bool hit = false;
            for (const auto &f : server().faults())
                if (f.id == pendingFault)
                    hit = f.hits > 0;
            if (!hit && steps - pendingSince < 15)
                return;
            if (!hit)
                server().removeFault(pendingFault);
            pendingFault = 0;
        }
        if (faultsInjected * 20 >= requestsSeen || rng.bounded(3u) != 0)
            return;
        const QList<localsuite::LoggedRequest> log = server().requests();
        if (log.isEmpty())
            return;
        // A family called lately, so that the rule is met soon.
        const int recent = int(std::min<qsizetype>(log.size(), 40));
        const localsuite::LoggedRequest &sample = log.at(int(log.size()) - 1
                                                         - int(rng.bounded(quint32(recent))));
        const QStringList parts = sample.path.split(QLatin1Char('/'));
        // "/api/v1/<family>/..." only; never the sign-in and renewal calls.
        if (parts.size() < 4 || parts.at(1) != QLatin1String("api") || parts.at(3) == QLatin1String("auth"))
            return;
        localsuite::FaultRule rule;
        rule.path = QStringLiteral("/api/v1/%1*").arg(parts.at(3));
        rule.count = 1;
        switch (rng.bounded(4u)) {
        case 0:
            rule.status = 500;
            rule.body = R"({"error":"internal","message":"Injected failure"})";
            break;
        case 1:
            rule.drop = true;
            break;
        case 2:
            // Past the client's time-out; reads only, so that a write is never done late.
            rule.method = QStringLiteral("GET");
            rule.drop = true;
            rule.delayMs = 31000;
            break;
        default:
            rule.status = 401;
            rule.body = R"({"error":"token_expired","message":"The access token has expired"})";
            break;
        }
        pendingFault = server().addFault(rule);
        pendingSince = steps;
    }

    // --- invariants ----------------------------------------------------------------------------

    void hookNotices()
    {
        QList<NoticeHost *> hosts;
        for (QWidget *top : QApplication::topLevelWidgets())
            hosts += top->findChildren<NoticeHost *>();
        for (NoticeHost *host : hosts) {
            if (hooked.contains(host))
                continue;
            hooked.insert(host);
            QObject::connect(host, &NoticeHost::noticeShown, host,
                             [this](const QString &text) { notices << text; });
            QObject::connect(host, &QObject::destroyed, [this, host] { hooked.remove(host); });
        }
    }

    // The module dialogs every run must reach, named by the form they hold.
    static const QStringList &moduleDialogs()
    {
        static const QStringList names = {QStringLiteral("newEventDialog"),
                                          QStringLiteral("contactEditorDialog"), QStringLiteral("ruleDialog"),
                                          QStringLiteral("addCalendarDialog"),
                                          QStringLiteral("talkShareApp")};
        return names;
    }

    static QString dialogName(QWidget *page)
    {
        for (const QString &name : moduleDialogs())
            if (page->objectName() == name || page->findChild<QWidget *>(name))
                return name;
        return page->objectName().isEmpty() ? QString::fromLatin1(page->metaObject()->className())
                                            : page->objectName();
    }

    // The contact or event form shown in `route`'s page (the page itself or inside it), or null.
    static QWidget *formIn(kit::AppDialogRoute *route)
    {
        if (!route || !route->page())
            return nullptr;
        static const QStringList kForms = {QStringLiteral("newEventDialog"),
                                           QStringLiteral("contactEditorDialog")};
        if (kForms.contains(route->page()->objectName()))
            return route->page();
        for (const QString &name : kForms)
            if (auto *form = route->page()->findChild<QWidget *>(name))
                return form;
        return nullptr;
    }

    std::map<QString, QString> textsIn(QWidget *root)
    {
        std::map<QString, QString> texts;
        for (QWidget *w : root->findChildren<QWidget *>())
            if (isText(w) && !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
                texts[w->objectName()] = textOf(w);
        return texts;
    }

    void beforeStep()
    {
        hookNotices();
        notices.clear();
        formName.clear();
        formTexts.clear();
        if (QWidget *form = formIn(openRoute(main))) {
            formName = form->objectName();
            formTexts = textsIn(form);
        }
    }

    // The compose's fields survive a module switch: checked as soon as the mail shows again, before
    // anything else is done there. A field that still exists must hold what it held; one that went
    // with its compose while the mail was hidden was closed by the person's own last act in the mail
    // (a send or a discard finishing), unless the mail window itself went, which loses it.
    void followCompose()
    {
        const QString module = moduleOf(journey->location());
        if (module == QLatin1String("mail")) {
            if (!composeAway.empty()) {
                const auto away = composeAway;
                const auto fields = composeAwayFields;
                composeAway.clear();
                const auto textNow = [&](const QString &name) {
                    const QPointer<QWidget> field = fields.count(name) ? fields.at(name)
                                                                       : QPointer<QWidget>();
                    return field ? std::optional<QString>(textOf(field)) : std::nullopt;
                };
                JourneyHarness::waitFor(
                    [&] {
                        for (const auto &[name, text] : away)
                            if (const auto now = textNow(name); now && *now != text)
                                return false;
                        return true;
                    },
                    2000);
                for (const auto &[name, text] : away) {
                    const auto now = textNow(name);
                    if (now && *now != text)
                        breakWith(QStringLiteral(
                                      "the compose's %1 held \"%2\" before the module switch, \"%3\" after")
                                      .arg(name, text, *now));
                    else if (!now && !composeStackAway)
                        breakWith(
                            QStringLiteral("the compose holding \"%1\" in its %2 went with the mail window "
                                           "during the module switch")
                                .arg(text, name));
                }
            }
            composeTexts.clear();
            composeWidgets.clear();
            for (QWidget *field : composeFields()) {
                composeTexts[field->objectName()] = textOf(field);
                composeWidgets[field->objectName()] = field;
            }
            composeStack = JourneyHarness::find(QStringLiteral("composePanels"));
        } else if (!module.isEmpty() && lastModule == QLatin1String("mail")) {
            composeAway.clear();
            composeAwayFields = composeWidgets;
            composeStackAway = composeStack;
            for (const auto &[name, text] : composeTexts)
                if (!text.trimmed().isEmpty())
                    composeAway[name] = text;
        }
        if (!module.isEmpty())
            lastModule = module;
    }

    static QList<QWidget *> composeFields()
    {
        QList<QWidget *> fields;
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QWidget *w : top->findChildren<QWidget *>())
                if (isText(w) && w->isVisible()
                    && (w->objectName() == QLatin1String("composeSubjectField")
                        || w->objectName() == QLatin1String("composeBody")))
                    fields << w;
        return fields;
    }

    void afterStep()
    {
        // Latency: a posted event must be handled within 2 s. The time the thread spent ready to
        // run but waiting for a processor (a loaded machine) is the machine's, not the program's.
        QElapsedTimer answer;
        answer.start();
        const qint64 waitedBefore = runQueueWaitNs();
        auto answered = std::make_shared<bool>(false);
        QTimer::singleShot(0, [answered] { *answered = true; });
        while (!*answered && answer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const qint64 starvedMs = (runQueueWaitNs() - waitedBefore) / 1000000;
        const qint64 tookMs = answer.elapsed() - starvedMs;
        worstGapMs = std::max(worstGapMs, tookMs);
        worstStarvedMs = std::max(worstStarvedMs, starvedMs);
        if (tookMs > 2000 || !*answered)
            breakWith(QStringLiteral("the window took %1 ms to answer (%2 ms more waiting for a processor)")
                          .arg(tookMs)
                          .arg(starvedMs));

        // Where the window is.
        const QString module = moduleOf(journey->location());
        if (!module.isEmpty())
            ++visits[module];
        if (JourneyHarness::find(QStringLiteral("settingsDialog"))) {
            ++visits[QStringLiteral("settings")];
            countSettingsSection();
        }
        kit::AppDialogRoute *route = openRoute(main);
        if (route && route != lastRoute) {
            ++dialogsOpened;
            ++dialogs[dialogName(route->page())];
        }
        lastRoute = route;
        // The chat share opens beside the message rather than over the window.
        QWidget *talkShare = JourneyHarness::find(QStringLiteral("talkShareApp"));
        if (talkShare && talkShare != lastTalkShare) {
            ++dialogsOpened;
            ++dialogs[talkShare->objectName()];
        }
        lastTalkShare = talkShare;
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != main && modal != lastModal) {
            ++dialogsOpened;
            ++dialogs[modal->objectName().isEmpty() ? QString::fromLatin1(modal->metaObject()->className())
                                                    : modal->objectName()];
        }
        lastModal = modal;

        followCompose();

        // The server's log: malformed requests, and writes that failed.
        const QList<localsuite::LoggedRequest> log = server().requests();
        QList<localsuite::LoggedRequest> failedWrites;
        bool writeSucceeded = false;
        for (const auto &entry : log) {
            if (entry.seq <= lastSeq)
                continue;
            lastSeq = entry.seq;
            ++requestsSeen;
            if (entry.faultId != 0)
                ++faultsInjected;
            const bool write = entry.method != QLatin1String("GET") && entry.method != QLatin1String("HEAD");
            if (entry.faultId == 0 && malformed(entry))
                breakWith(QStringLiteral("%1 %2 got %3 %4 \"%5\" (a malformed request), body %6")
                              .arg(entry.method, entry.path)
                              .arg(entry.status)
                              .arg(entry.errorCode, entry.errorMessage, bodyShape(entry.body)));
            if (write && entry.faultId != 0 && entry.status != 401)
                failedWrites << entry;
            if (write && entry.status >= 200 && entry.status < 300)
                writeSucceeded = true;
        }
        if (!failedWrites.isEmpty())
            checkFailedWrites(failedWrites, writeSucceeded);
        injectFaults();
    }

    // What a request body held, without its values (a password or a token may be among them).
    static QString bodyShape(const QByteArray &body)
    {
        const QJsonDocument json = QJsonDocument::fromJson(body);
        if (json.isObject())
            return QStringLiteral("{%1}").arg(json.object().keys().join(QStringLiteral(", ")));
        return QStringLiteral("of %1 bytes").arg(body.size());
    }

    // A refusal of the request itself rather than of what it asks: a path or method no route has,
    // a body or query the server cannot read. A 404 on a known route is a resource that went
    // (deleted meanwhile, or under an injected failure) and a 4xx about what the person chose is
    // theirs to see: neither is malformed.
    static bool malformed(const localsuite::LoggedRequest &entry)
    {
        if (entry.status == 404 || entry.status == 405)
            return entry.unknownRoute;
        if (entry.status != 400 && entry.status != 422)
            return false;
        static const QStringList unreadable = {QStringLiteral("invalid_json"), QStringLiteral("invalid_body"),
                                               QStringLiteral("invalid_query"),
                                               QStringLiteral("invalid_provider_config")};
        if (unreadable.contains(entry.errorCode))
            return true;
        // A time that was in the future when chosen may have passed on the way.
        return entry.errorCode == QLatin1String("invalid_date")
               && !entry.errorMessage.contains(QLatin1String("in the future"));
    }

    void checkFailedWrites(const QList<localsuite::LoggedRequest> &failed, bool writeSucceeded)
    {
        // Let the program take in the failure.
        JourneyHarness::waitFor([] { return false; }, 1500);
        hookNotices();
        // The save may have been retried and gone through: then nothing failed for the person.
        bool retried = false;
        for (const auto &entry : server().requests())
            for (const auto &f : failed)
                if (entry.seq > f.seq && entry.method == f.method && entry.path == f.path
                    && entry.status >= 200 && entry.status < 300)
                    retried = true;
        if (retried)
            return;
        static const QRegularExpression success(
            QStringLiteral(
                "\\b(saved|created|added|deleted|sent|updated|moved|shared|removed|renamed|copied)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression
            failure(QStringLiteral(
                        "\\b(not|couldn't|could not|can't|cannot|failed|fail|error|unable|again|no)\\b"),
                    QRegularExpression::CaseInsensitiveOption);
        if (!writeSucceeded)
            for (const QString &text : std::as_const(notices))
                if (success.match(text).hasMatch() && !failure.match(text).hasMatch())
                    breakWith(QStringLiteral("the notice \"%1\" followed the failed %2 %3")
                                  .arg(text, failed.first().method, failed.first().path));
        // A contact or event form keeps what was typed when its save fails.
        if (formName.isEmpty())
            return;
        bool formSave = false;
        for (const auto &f : failed)
            if (f.path.contains(QLatin1String("/contacts")) || f.path.contains(QLatin1String("/events")))
                formSave = true;
        if (!formSave)
            return;
        QWidget *form = formIn(openRoute(main));
        if (!form || form->objectName() != formName) {
            bool typedSomething = false;
            for (const auto &[name, text] : formTexts)
                typedSomething = typedSomething || !text.trimmed().isEmpty();
            if (typedSomething)
                breakWith(QStringLiteral("the form %1 closed after its save failed (%2 %3)")
                              .arg(formName, failed.first().method, failed.first().path));
            return;
        }
        const auto now = textsIn(form);
        for (const auto &[name, text] : formTexts)
            if (now.count(name) && now.at(name) != text)
                breakWith(QStringLiteral("the form %1's %2 held \"%3\" before the failed save, \"%4\" after")
                              .arg(formName, name, text, now.at(name)));
    }

    void report(qint64 elapsedMs, int runs)
    {
        std::printf("soak: done: seed %u, %lld s, %llu steps, %d texts typed, %d runs, worst answer %lld ms "
                    "(worst wait "
                    "for a processor %lld ms)\n",
                    seed, elapsedMs / 1000, static_cast<unsigned long long>(steps), typed, runs, worstGapMs,
                    worstStarvedMs);
        QStringList opened;
        for (const auto &[name, count] : dialogs)
            opened << QStringLiteral("%1 %2").arg(name).arg(count);
        std::printf("dialogs opened: %s\n", qPrintable(opened.join(QStringLiteral(", "))));
        QStringList sections;
        int sectionsSeen = 0;
        for (const auto &[key, count] : settingsSections) {
            sections << QStringLiteral("%1 %2").arg(settingsTitles[key]).arg(count);
            sectionsSeen += settingsListed.contains(key) ? 1 : 0;
        }
        std::printf("settings sections: %d of %lld walked (%s)\n", sectionsSeen,
                    static_cast<long long>(settingsListed.size()),
                    qPrintable(sections.join(QStringLiteral(", "))));
        std::printf("keyboard readied: %d times no window active, %d times another window active, %d clicks "
                    "for the focus\n",
                    activatedNone, activatedOther, focusClicks);
        QStringList missedWhy;
        for (const auto &[why, count] : missed)
            if (missedWhy.size() < 12)
                missedWhy << QStringLiteral("%1 x %2").arg(count).arg(why);
        if (!missedWhy.isEmpty())
            std::printf("missed:\n  %s\n", qPrintable(missedWhy.join(QStringLiteral("\n  "))));
        if (broken)
            std::printf("first broken invariant: %s\n", qPrintable(brokenReport));
        std::printf("landed: keys %d of %d, clicks %d of %d\n", keysLanded, keys, clicksLanded, clicks);
        std::printf(
            "visited: mail %d, calendar %d, contacts %d, files %d, organisation %d, rules %d, settings %d, "
            "dialogs %d\n",
            visits[QStringLiteral("mail")], visits[QStringLiteral("calendar")],
            visits[QStringLiteral("contacts")], visits[QStringLiteral("files")],
            visits[QStringLiteral("organisation")], visits[QStringLiteral("rules")],
            visits[QStringLiteral("settings")], dialogsOpened);
        std::printf("invariants broken: %d\n", broken);
        std::printf("faults injected: %d\n", faultsInjected);
        std::fflush(stdout);
    }

    bool passed()
    {
        if (broken || keys == 0 || clicks == 0 || keysLanded * 10 < keys * 9 || clicksLanded * 10 < clicks * 9)
            return false;
        return covered();
    }

    // Every module, module dialog and settings section reached, a fault injected.
    bool covered()
    {
        for (const char *module : kModules)
            if (visits[QString::fromLatin1(module)] == 0)
                return false;
        for (const QString &name : moduleDialogs())
            if (dialogs[name] == 0)
                return false;
        if (settingsListed.isEmpty())
            return false;
        for (const QString &key : std::as_const(settingsListed))
            if (settingsSections[key] == 0)
                return false;
        return visits[QStringLiteral("settings")] > 0 && dialogsOpened > 0 && faultsInjected > 0;
    }
};

// A second thread that stops the run when no step has finished for a minute (a nested loop
// waiting for what will not come is a hang too).
void watch(quint32 seed)
{
    qint64 last = -1;
    int still = 0;
    while (!finished) {
        QThread::sleep(1);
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
    // The soak lasts its time and then until it reached every module, dialog and section: a
    // busy machine takes fewer steps a second. The cap only ends one that never reaches them.
    const auto goOn = [&] {
        const qint64 ms = clock.elapsed();
        return !soak.broken
               && (ms < qint64(seconds) * 1000 || (!soak.covered() && ms < qint64(seconds) * 6000));
    };
    int runs = 0;
    while (goOn()) {
        // One window per run; a run ends when the window left the modules (sign-in page, welcome)
        // and a new one starts from a fresh sign-in.
        JourneyHarness journey;
        ++runs;
        if (!journey.signIn()) {
            std::fprintf(stderr, "soak: sign-in failed (run %d, seed %u)\n", runs, seed);
            return 2;
        }
        soak.journey = &journey;
        soak.main = journey.window();
        soak.lastSeq = 0;
        soak.pendingFault = 0;
        soak.lastModule.clear();
        soak.composeTexts.clear();
        soak.composeAway.clear();
        soak.composeWidgets.clear();
        soak.composeAwayFields.clear();
        soak.hooked.clear();
        // The sign-in's own requests are not the soak's.
        for (const auto &entry : journey.server().server().requests())
            soak.lastSeq = std::max(soak.lastSeq, entry.seq);
        while (goOn()) {
            soak.step();
            if (soak.stuck >= 40) {
                soak.stuck = 0;
                break;
            }
            const QString where = journey.location();
            if (!where.isEmpty() && moduleOf(where).isEmpty())
                break;
            if (soak.steps % 500 == 0)
                std::printf("soak: step %llu, %lld s, at %s\n", static_cast<unsigned long long>(soak.steps),
                            clock.elapsed() / 1000, qPrintable(where));
        }
        journey.server().server().clearFaults();
        soak.journey = nullptr;
    }
    finished = true;
    watchdog->wait();
    delete watchdog;
    std::printf("soak: %d nested loops closed\n", rescues);
    soak.report(clock.elapsed(), runs);
    return soak.passed() ? 0 : 1;
}
