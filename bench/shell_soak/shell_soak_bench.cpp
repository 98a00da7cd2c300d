// Random input on the real application window for a given time, against the local server, the way
// a person gives it: keys go to the window that has the focus, clicks go to widgets a person can
// reach (inside the open dialog when one is open, never on its barrier). The walk is steered now
// and then to a module, the settings or a module's dialog, so that every one of them is visited.
// While it runs, the local server makes about one request in twenty fail (500, a dropped
// connection, a time-out, a 401 that needs the token renewed), and these are checked after every
// step; the first broken one ends the run with its report:
//   - what was typed into a compose is still there after a module switch, and what was typed into
//     a contact or an event form is still there after its save failed;
//   - no request got a 400 or 422 that the server's faults did not make (a malformed body or path);
//   - no notice speaks of success right after a write that failed;
//   - the window answers within 2 s.
// Built with the address and undefined-behaviour sanitizers, a fault stops the run with its report.
// The seed is printed first: the same seed replays the same steps.
//
// Run: <build-test>/tests/journeys/shell/bench_shell_soak [seconds=1800] [seed]
//      with QT_QPA_PLATFORM=offscreen REZADAZED_AUTOMATED_TEST=1 DBUS_SESSION_BUS_ADDRESS=disabled:
#include "support/journey_harness.h"
#include "support/local_suite_fixture.h"

#include "core/widgets/notice_host.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/launcher/fake_launcher.h"
#include "kit/launcher/launcher.h"
#include "localsuite/local_suite_server.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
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

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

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
    QSet<QString> settingsSections;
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
    // The contact or event form's texts before the step.
    QString formName;
    std::map<QString, QString> formTexts;
    // Notices shown during the step.
    QStringList notices;
    QSet<NoticeHost *> hooked;
    // Latency.
    qint64 worstGapMs = 0;

    explicit Soak(quint32 s) : rng(s), seed(s) {}

    void breakWith(const QString &what)
    {
        if (broken++ == 0) {
            brokenReport = what;
            std::printf("soak: INVARIANT BROKEN at step %llu (seed %u): %s\n",
                        static_cast<unsigned long long>(steps), seed, qPrintable(what));
            JourneyHarness::saveScreenshot(QStringLiteral("soak-broken-%1").arg(steps));
        }
    }

    // --- input ---------------------------------------------------------------------------------

    void clickAt(QWidget *target, QPoint at, bool allowVariants = true)
    {
        ++clicks;
        if (reaches(target, at))
            ++clicksLanded;
        else if (qEnvironmentVariableIsSet("REZADAZED_SOAK_TRACE"))
            std::printf("soak: click on %s %s missed\n", target->metaObject()->className(),
                        qPrintable(target->objectName()));
        const Qt::KeyboardModifiers mods = allowVariants && rng.bounded(8u) == 0
                                               ? (rng.bounded(2u) ? Qt::ControlModifier : Qt::ShiftModifier)
                                               : Qt::NoModifier;
        if (allowVariants && rng.bounded(12u) == 0)
            JourneyHarness::doubleClick(target, at);
        else
            JourneyHarness::click(target, mods, at,
                                  allowVariants && rng.bounded(15u) == 0 ? Qt::RightButton : Qt::LeftButton);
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
        const QPoint at = menu->actionGeometry(a).center();
        ++clicks;
        if (menu->actionAt(at) == a)
            ++clicksLanded;
        JourneyHarness::click(menu, {}, at);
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

    // The window that takes keys: activated when none is, and a field focused when none is.
    void readyForKeys()
    {
        if (QApplication::activePopupWidget())
            return;
        QWidget *top = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : main.data();
        if (!top)
            return;
        if (!QApplication::activeWindow()) {
            QApplication::setActiveWindow(top);
            if (top->windowHandle())
                top->windowHandle()->requestActivate();
            JourneyHarness::waitFor([] { return QApplication::activeWindow() != nullptr; }, 2000);
        }
        if (!QApplication::focusWidget())
            randomClick(true);
    }

    bool keyLands() const
    {
        if (QApplication::activePopupWidget())
            return true;
        QWidget *focus = QApplication::focusWidget();
        return focus && focus->window()->isActiveWindow();
    }

    void pressKey(const KeyStroke &k)
    {
        readyForKeys();
        ++keys;
        if (keyLands())
            ++keysLanded;
        JourneyHarness::press(k.key, k.modifiers);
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
        // Each character is a key.
        keys += int(word.size());
        if (keyLands())
            keysLanded += int(word.size());
        JourneyHarness::type(word);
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
        const QPoint at = menu->actionGeometry(rules).center();
        ++clicks;
        if (menu->actionAt(at) == rules)
            ++clicksLanded;
        JourneyHarness::click(menu, {}, at);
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
        // Each stop: where to go (a rail button, or "rules" through the launcher), then what to open.
        static const std::pair<const char *, const char *> kTour[] = {{"railCalendar", "calendarNewEvent"},
                                                                      {"railContacts", "addContactButton"},
                                                                      {"railFiles", nullptr},
                                                                      {"railOrganisation", nullptr},
                                                                      {"rules", "addRuleButton"},
                                                                      {nullptr, "headerSettingsButton"},
                                                                      {"railCalendar", "calendarAddCalendar"},
                                                                      {"railMail", "ribbonShareChatButton"},
                                                                      {"railMail", "ribbonComposeButton"}};
        const auto &[where, what] = kTour[(steps / kSteerEvery) % std::size(kTour)];
        if (where) {
            const QString before = journey->location();
            if (QLatin1String(where) == QLatin1String("rules"))
                openRules();
            else
                clickNamed(QString::fromLatin1(where));
            JourneyHarness::waitFor([&] { return journey->location() != before; }, 3000);
        }
        if (!what)
            return;
        const QString goal = QString::fromLatin1(what);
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
                    2000);
            }
        }
        JourneyHarness::waitFor([&] { return JourneyHarness::find(goal) != nullptr; }, 3000);
        // The calendar list, with its "add" button, may be folded away.
        if (goal == QLatin1String("calendarAddCalendar") && !JourneyHarness::find(goal)
            && clickNamed(QStringLiteral("calendarSidebarToggle")))
            JourneyHarness::waitFor([&] { return JourneyHarness::find(goal) != nullptr; }, 3000);
        clickNamed(goal);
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
            if (!hit && steps - pendingSince < 30)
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
        const localsuite::LoggedRequest &sample = log.at(int(rng.bounded(quint32(log.size()))));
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

    static std::map<QString, QString> composeFields()
    {
        std::map<QString, QString> texts;
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QWidget *w : top->findChildren<QWidget *>())
                if (isText(w) && w->isVisible()
                    && (w->objectName() == QLatin1String("composeSubjectField")
                        || w->objectName() == QLatin1String("composeBody")))
                    texts[w->objectName()] = textOf(w);
        return texts;
    }

    void afterStep()
    {
        // Latency: a posted event must be handled within 2 s.
        QElapsedTimer answer;
        answer.start();
        auto answered = std::make_shared<bool>(false);
        QTimer::singleShot(0, [answered] { *answered = true; });
        while (!*answered && answer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        worstGapMs = std::max(worstGapMs, answer.elapsed());
        if (answer.elapsed() > 2000)
            breakWith(QStringLiteral("the window took %1 ms to answer").arg(answer.elapsed()));

        // Where the window is.
        const QString module = moduleOf(journey->location());
        if (!module.isEmpty())
            ++visits[module];
        if (QWidget *settings = JourneyHarness::find(QStringLiteral("settingsDialog"))) {
            ++visits[QStringLiteral("settings")];
            if (auto *title = settings->findChild<QLabel *>(QStringLiteral("settingsDialogPanelTitle")))
                settingsSections.insert(title->text());
        }
        kit::AppDialogRoute *route = openRoute(main);
        if (route && route != lastRoute) {
            ++dialogsOpened;
            ++dialogs[route->page()->objectName().isEmpty()
                          ? QString::fromLatin1(route->page()->metaObject()->className())
                          : route->page()->objectName()];
        }
        lastRoute = route;
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != main && modal != lastModal) {
            ++dialogsOpened;
            ++dialogs[modal->objectName().isEmpty() ? QString::fromLatin1(modal->metaObject()->className())
                                                    : modal->objectName()];
        }
        lastModal = modal;

        // The compose's fields survive a module switch.
        if (module == QLatin1String("mail")) {
            if (!composeAway.empty()) {
                const auto away = composeAway;
                composeAway.clear();
                JourneyHarness::waitFor([&] { return composeFields() == away; }, 2000);
                const auto now = composeFields();
                for (const auto &[name, text] : away)
                    if (!now.count(name) || now.at(name) != text)
                        breakWith(
                            QStringLiteral(
                                "the compose's %1 held \"%2\" before the module switch, \"%3\" after")
                                .arg(name, text, now.count(name) ? now.at(name) : QStringLiteral("(gone)")));
            }
            composeTexts = composeFields();
        } else if (!module.isEmpty() && lastModule == QLatin1String("mail")) {
            composeAway.clear();
            for (const auto &[name, text] : composeTexts)
                if (!text.trimmed().isEmpty())
                    composeAway[name] = text;
        }
        if (!module.isEmpty())
            lastModule = module;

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
            if ((entry.status == 400 || entry.status == 422) && entry.faultId == 0)
                breakWith(QStringLiteral("%1 %2 got %3 (a malformed request): %4")
                              .arg(entry.method, entry.path)
                              .arg(entry.status)
                              .arg(QString::fromUtf8(entry.body.left(300))));
            if (write && entry.faultId != 0 && entry.status != 401)
                failedWrites << entry;
            if (write && entry.status >= 200 && entry.status < 300)
                writeSucceeded = true;
        }
        if (!failedWrites.isEmpty())
            checkFailedWrites(failedWrites, writeSucceeded);
        injectFaults();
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
        std::printf(
            "soak: done: seed %u, %lld s, %llu steps, %d texts typed, %d runs, worst answer %lld ms\n", seed,
            elapsedMs / 1000, static_cast<unsigned long long>(steps), typed, runs, worstGapMs);
        QStringList opened;
        for (const auto &[name, count] : dialogs)
            opened << QStringLiteral("%1 %2").arg(name).arg(count);
        std::printf("dialogs opened: %s\n", qPrintable(opened.join(QStringLiteral(", "))));
        std::printf("settings sections seen: %lld\n", static_cast<long long>(settingsSections.size()));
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
        for (const char *module : kModules)
            if (visits[QString::fromLatin1(module)] == 0)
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
    int runs = 0;
    while (clock.elapsed() < qint64(seconds) * 1000 && !soak.broken) {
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
        soak.hooked.clear();
        // The sign-in's own requests are not the soak's.
        for (const auto &entry : journey.server().server().requests())
            soak.lastSeq = std::max(soak.lastSeq, entry.seq);
        while (clock.elapsed() < qint64(seconds) * 1000 && !soak.broken) {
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
