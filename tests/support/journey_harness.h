// A person's path through the real application window: the local suite server with its demo
// data in this process, the application built as the program builds it (service registry,
// root view, router) in a visible top-level window, and input that enters through the
// window-system queue as a person's mouse and keyboard do, so focus moves, popups close and
// widgets go away between press and release as they would at a desk.
//
// One harness per test function: make it in init(), call signIn() (or start() for the
// signed-out window), and call saveScreenshotIfFailed() in cleanup() before dropping it.
#pragma once

#include "app/rezadazed_app.h"
#include "platform_adapter/in_memory_secure_store.h"
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/notices_seen.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QJsonObject;
class QLabel;
class SecureTokenStorage;

class JourneyHarness {
public:
    struct Options {
        QString email = QStringLiteral("demo@example.test");
        QString password = QStringLiteral("demo1234");
        QSize size{1400, 900};
        // The user's theme stored on the server before the start ("light", "dark"); empty
        // leaves the server's settings as they are.
        QString theme = QStringLiteral("light");
        // The user's display language stored on the server before the start ("en", "fr").
        QString language = QStringLiteral("en");
        localsuite::Options server;
        // The server on a thread of its own (see LocalSuiteFixture), for measuring the window's
        // own time; the journeys keep it on theirs.
        bool serverOnItsOwnThread = false;
        // How long sign-in may take to reach the mail page and its first rows before the test
        // counts it as hung: a server seeded with very large lists answers slowly on a loaded
        // machine with the sanitizers on, so this is the hang guard whatever the seed.
        int signInWaitMs = hang_guard::kLimitMs;
    };

    JourneyHarness();
    explicit JourneyHarness(Options options);
    ~JourneyHarness();
    JourneyHarness(const JourneyHarness &) = delete;
    JourneyHarness &operator=(const JourneyHarness &) = delete;

    // Builds the application and shows its window on the sign-in page (or wherever a stored
    // session leads). False when the window did not come up.
    bool start();
    // start(), then the e-mail, Continue, the password and Enter on the sign-in page, and
    // waits until the Inbox lists its first rows. False (with a warning saying where it
    // stopped) when any step did not happen.
    bool signIn();

    LocalSuiteFixture &server() { return *server_; }
    // Puts a message into the server's mailbox as arriving mail (the test deposit, `message` its
    // fields: "accountId", "subject", "bodyText"...); the new message's id, empty when refused.
    QString deposit(const QJsonObject &message);
    QWidget *window() const { return window_.get(); }
    RezadazedApp *app() const { return app_; }
    // Every notice shown since the harness was made, as it came on screen.
    NoticesSeen &notices() { return notices_; }
    InMemorySecureStore &secrets() const { return *secrets_; }
    // Whether the program's realtime channel has subscribed to the user's mail queue on the
    // server: mail deposited from then on is announced to it.
    bool mailQueueSubscribed();
    // The barrier after which a check that something did not happen holds: waits until the
    // server has answered every request it logged, makes one request of its own through the
    // event loop (so that the answers written before it have been read by the window and what
    // they start has run), and waits again for what that let the window ask. False when a
    // request stays unanswered past the hang guard (a held answer not released).
    bool settleWithServer();
    // The router's current location, e.g. "/mail/INBOX".
    QString location() const;
    // The user's home folder (HOME and the XDG folders point into it), emptied for each
    // harness. It is one folder per process: Qt reads where settings live only once.
    static QString home();

    // The visible widget with that object name, in any top-level window (popups and dialogs
    // included), the most recently shown window first; null when none is visible.
    template<class T = QWidget>
    static T *find(const QString &objectName)
    {
        return qobject_cast<T *>(findVisible(objectName, &T::staticMetaObject));
    }
    static QWidget *findVisible(const QString &objectName,
                                const QMetaObject *type = &QWidget::staticMetaObject);
    // The first visible widget under `root` whose object name starts with `prefix` (rows keyed
    // by an id, such as "settingsAccountAddress-acc-1"); null when `root` is null or none shows.
    static QWidget *findByNamePrefix(QWidget *root, const QString &prefix);
    // The visible label, button, line edit or menu entry showing `text` (mnemonic '&' ignored).
    static QWidget *findByText(const QString &text);
    // A left click (or `button`) at the widget's centre, or at `at` in its coordinates: move,
    // press, let queued calls and deferred deletes run as the event loop would, release.
    // False when the widget is null or not visible.
    static bool click(QWidget *widget, Qt::KeyboardModifiers modifiers = {}, QPoint at = {},
                      Qt::MouseButton button = Qt::LeftButton);
    static bool click(const QString &objectName, Qt::KeyboardModifiers modifiers = {});
    // Scrolls the page holding `objectName` with the wheel, as a person would, until it shows.
    static bool scrollIntoSight(const QString &objectName);
    // Waits for the control, brings it into sight, then clicks it.
    static bool clickInSight(const QString &objectName);
    // Waits for the control to show, then clicks it.
    static bool clickWhenShown(const QString &objectName);
    // Writes `bytes` to a file of that name in the home folder; its path, empty when it failed.
    static QString writeHomeFile(const QString &name, const QByteArray &bytes);
    // Opens the app launcher's menu by a click and clicks its action `actionKey`.
    static bool openFromAppLauncher(const QString &actionKey);
    static bool clickText(const QString &text, Qt::KeyboardModifiers modifiers = {});
    // Clicks the ribbon's tabs in turn, as a person looks for a control, until the one named
    // `objectName` shows; that control, or null when no tab holds it.
    static QWidget *openRibbonTabHolding(const QString &objectName);
    static bool doubleClick(QWidget *widget, QPoint at = {});
    // Triggers the visible menu's entry with that text by a click on it.
    static bool clickMenuEntry(const QString &text);
    // Clicks the widget named `objectName` (an arrow, a "more" button) until `done` holds, at
    // most `limit` times; false when it never held or a click could not be given.
    static bool clickUntil(const QString &objectName, const std::function<bool()> &done, int limit = 20);
    // Clicks a button whose menu opens from the press (and runs its own loop there), then the
    // menu's action (or a widget action's widget, or a painted list's row keyed so) named
    // `actionName` once the menu shows; a menu that never offers it is closed after a while so
    // that the test cannot hang. True once the entry was clicked and the menu is gone.
    static bool pickFromButtonMenu(const QString &buttonName, const QString &actionName);

    // Keys go to the window that has the keyboard focus (a dialog, a popup, the main window).
    static void type(const QString &text);
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    // Presses the key (Tab, F6...) until `focused` holds, at most `limit` times; whether it held.
    static bool pressUntil(Qt::Key key, const std::function<bool()> &focused, int limit = 40,
                           Qt::KeyboardModifiers modifiers = {});
    // Tab until the control of that name has the focus.
    static bool pressTabUntil(const QString &objectName, int limit = 40);
    static QWidget *focusWidget();

    // Whether the message list shows a row whose text (the subject) is `subject`.
    static bool messageListShows(const QString &subject);

    // Runs the event loop until `condition` holds, at most `timeoutMs` (only a guard against a
    // hang: the wait ends as soon as the condition holds).
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = hang_guard::kLimitMs);
    // The dialog that is modal now (a question, the file picker), waiting for one to appear.
    static QWidget *waitForModal(int timeoutMs = hang_guard::kLimitMs);

    // Saves every visible top-level window as PNG files named `name`(-n).png in `folder` (or
    // $REZADAZED_JOURNEY_SHOTS, else the temporary folder); returns the first file's path.
    static QString saveScreenshot(const QString &name, const QString &folder = {});
    // In cleanup(): when the test function failed, saves the windows under its name and
    // says where.
    static void saveScreenshotIfFailed();

    // The visible labels, buttons and line edits under `root` (every visible top-level window
    // when null) whose text, measured with their own font, is wider or taller than the room
    // they give it; one line each, naming the widget. A widget that elides on purpose carries
    // the property "elidesText" set to true and is left out. Also reported: a field without the
    // focus whose text is scrolled (its first character out of sight), a label cut with an
    // ellipsis (its tooltip holding the whole text) that does not elide on purpose, a widget
    // drawing its own text whose "shownText" differs from its "wholeText", and a view that
    // dropped one of its "droppedParts" while its "roomGiver" still had room above
    // "roomGiverFloor" px.
    static QStringList cutTexts(QWidget *root = nullptr);
    // For a test's _data function: a QString column `column` and an int column "width", one row
    // named "<value> <width>" for each value at each width (the usual 800 and 1400 px).
    static void addRowsAtWidths(const char *column, const QStringList &values,
                                const QList<int> &widths = {800, 1400});

    // Resizes the main window and lets its layout settle.
    void resize(QSize size);

    // The tooltip on screen (Qt's one tip window, a label), null when none shows.
    static QLabel *shownToolTip();
    // Rests the pointer on `at` in the widget (its centre when null), as a person's comes to
    // rest, so that Qt's hover timer shows its tooltip.
    static bool hover(QWidget *widget, QPoint at = {});

    // Closes the program and starts it again on the same machine: the local preferences, the
    // stored secrets and the server stay as they are.
    bool restart();

private:
    void prepareHome();
    void storeServerSettings();

    Options options_;
    std::unique_ptr<LocalSuiteFixture> server_;
    std::shared_ptr<InMemorySecureStore> secrets_;
    std::shared_ptr<SecureTokenStorage> tokenStorage_;
    std::unique_ptr<QWidget> window_;
    QPointer<RezadazedApp> app_;
    bool started_ = false;
    NoticesSeen notices_;
};
