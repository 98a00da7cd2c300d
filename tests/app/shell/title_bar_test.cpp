// The title bar driven by its controls: what a search navigates to, the field following the
// route without eating what is typed, the narrow strip, the account initials and sign-out.
#include "app/shell/ribbon/search_history_store.h"
#include "app/shell/ribbon/search_suggestions_panel.h"
#include "app/shell/title_bar.h"
#include "kit/preferences/memory_preferences.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

// Runs the title bar against hooks that stand in for the program: places to go to are listed in
// went_, preferences live in memory, and sign-out follows two flags. init() gives every test a
// wide bar of its own. Tests that need real window input drop it and build another inside a host
// window from hooks_, which keeps the same preferences and the same went_.
class TitleBarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void initials_data();
    void initials();
    void submitKeepsScopeAndRecords();
    void emptySubmitLeavesSearch();
    void scopeChange();
    void followsRouteWithoutEatingTyping();
    void narrowStripHidesSearch();
    void narrowSearchOnDemand_data();
    void narrowSearchOnDemand();
    void narrowingKeepsAFieldInUse_data();
    void narrowingKeepsAFieldInUse();
    void signOutRunsTheSessionsLogout();
    void suggestionsShowEveryRow();
    void suggestionsCloseOnPressElsewhereAndEscape_data();
    void suggestionsCloseOnPressElsewhereAndEscape();

private:
    std::unique_ptr<MailTitleBar> bar_;
    // A copy of the hooks given to bar_, so that a test can build a second bar that shares its
    // state.
    MailTitleBar::Hooks hooks_;
    std::shared_ptr<kit::MemoryPreferences> prefs_;
    // Places in the order they were asked for, with /login added by a sign-out that goes through.
    QStringList went_;
    int logouts_ = 0;
    // Two ways for a sign-out not to happen: refused makes the hook throw, kept makes it return
    // false.
    bool logoutRefused_ = false;
    bool logoutKept_ = false;
};

void TitleBarTest::init()
{
    // A new store each time, so no search history is left over from the test before.
    prefs_ = std::make_shared<kit::MemoryPreferences>();
    went_.clear();
    logouts_ = 0;
    logoutRefused_ = false;
    logoutKept_ = false;
    MailTitleBar::Hooks hooks;
    // The hooks capture this and read the members when called, so a flag changed in the middle of
    // a test takes effect at the next sign-out.
    hooks.go = [this](const QString &l) { went_ << l; };
    hooks.preferences = [this]() -> std::shared_ptr<kit::Preferences> { return prefs_; };
    hooks.logout = [this]() -> QCoro::Task<bool> {
        // Counted before anything can fail, so tests can wait on logouts_ even when the sign-out
        // is refused.
        ++logouts_;
        if (logoutRefused_)
            throw std::runtime_error("sign-out refused");
        if (logoutKept_)
            co_return false;
        went_ << QStringLiteral("/login");
        co_return true;
    };
    hooks_ = hooks;
    bar_ = std::make_unique<MailTitleBar>(nullptr, nullptr, hooks);
    // Well above the 840 pixels at which the strip becomes wide, so the search field starts out
    // laid out.
    bar_->resize(1400, MailTitleBar::kHeight);
    bar_->show();
    // The history is null until the bar has its preferences. Tests use it without checking, so
    // init() waits for it.
    QTRY_VERIFY(bar_->history());
}

void TitleBarTest::cleanup()
{
    // Destroyed while the members that its hooks read still exist.
    bar_.reset();
}

void TitleBarTest::initials_data()
{
    QTest::addColumn<std::optional<QString>>("address");
    QTest::addColumn<QString>("initials");
    using O = std::optional<QString>;
    // The part before the @ splits at the dot and gives the first letter of each piece.
    QTest::newRow("two parts") << O(QStringLiteral("jean.dupont@example.test")) << QStringLiteral("JD");
    // With a single part its first two letters are taken, or just one when there is no second.
    QTest::newRow("one part") << O(QStringLiteral("alice@example.test")) << QStringLiteral("AL");
    QTest::newRow("one letter") << O(QStringLiteral("a@example.test")) << QStringLiteral("A");
    // The expected -B is the first two characters as they stand, in capitals: the leading
    // separator does not count as an empty first part.
    QTest::newRow("leading separator") << O(QStringLiteral("-bob@example.test")) << QStringLiteral("-B");
    // An empty address and an absent one both fall back to a question mark, so the account button
    // always has a text.
    QTest::newRow("empty") << O(QString()) << QStringLiteral("?");
    QTest::newRow("absent") << O() << QStringLiteral("?");
}

void TitleBarTest::initials()
{
    QFETCH(std::optional<QString>, address);
    QFETCH(QString, initials);
    QCOMPARE(MailTitleBar::accountInitials(kit::outsideText(address)), initials);
}

void TitleBarTest::submitKeepsScopeAndRecords()
{
    // The three values are the folder, the query and the scope, as the route would give them.
    bar_->setInputs({QStringLiteral("SENT"), QStringLiteral("old"), QStringLiteral("f-9")});
    bar_->searchField()->setText(QStringLiteral("  hello world "));
    QTest::keyClick(bar_->searchField(), Qt::Key_Return);
    // The text in the field replaces the old query, while the folder and the scope come from the
    // inputs.
    QCOMPARE(went_.last(), QStringLiteral("/mail/SENT?q=hello+world&scope=f-9"));
    // Recording ends later than the navigation, hence the retry. The entry is kept trimmed.
    QTRY_COMPARE(bar_->history()->load(), QStringList{QStringLiteral("hello world")});
}

void TitleBarTest::emptySubmitLeavesSearch()
{
    bar_->setInputs({std::nullopt, QStringLiteral("x"), std::nullopt});
    // Blank text counts as no query: the location is the folder alone, INBOX here since no folder
    // was given, and nothing is recorded.
    bar_->submitSearch(QStringLiteral("   "));
    QCOMPARE(went_.last(), QStringLiteral("/mail/INBOX"));
    QCOMPARE(bar_->history()->load(), QStringList{});
}

void TitleBarTest::scopeChange()
{
    bar_->setInputs({QStringLiteral("INBOX"), std::nullopt, std::nullopt});
    bar_->changeScope(QStringLiteral("f-1"));
    // A scope only narrows a search, so with no query in the inputs there is nowhere to go.
    QCOMPARE(went_, QStringList{}); // no query: nothing
    bar_->setInputs({QStringLiteral("INBOX"), QStringLiteral("a b"), QStringLiteral("f-1")});
    // No scope means searching everywhere: the parameter disappears from the location, although
    // the inputs still hold f-1.
    bar_->changeScope(std::nullopt);
    QCOMPARE(went_.last(), QStringLiteral("/mail/INBOX?q=a+b"));
    // The inputs were not renewed since the last change, so the new location comes from the
    // argument and not from the scope stored in them.
    bar_->changeScope(QStringLiteral("f-2"));
    QCOMPARE(went_.last(), QStringLiteral("/mail/INBOX?q=a+b&scope=f-2"));
}

void TitleBarTest::followsRouteWithoutEatingTyping()
{
    QLineEdit *field = bar_->findChild<QLineEdit *>(QStringLiteral("mailSearchField"));
    QVERIFY(field);
    bar_->setInputs({QStringLiteral("INBOX"), QStringLiteral("hello"), std::nullopt});
    QCOMPARE(field->text(), QStringLiteral("hello"));
    // The user types a space; the route then arrives with the trimmed query: the space stays.
    field->setText(QStringLiteral("hello "));
    // The field's text trims to the query that arrives, so the field is left alone. Rewriting it
    // would remove the space while the user is between two words.
    bar_->setInputs({QStringLiteral("INBOX"), QStringLiteral("hello"), std::nullopt});
    QCOMPARE(field->text(), QStringLiteral("hello "));
    // A route without a query empties the field.
    bar_->setInputs({QStringLiteral("INBOX"), std::nullopt, std::nullopt});
    QCOMPARE(field->text(), QString());
    field->setText(QStringLiteral("new "));
    bar_->setInputs({QStringLiteral("INBOX"), QStringLiteral("new"), std::nullopt});
    QCOMPARE(field->text(), QStringLiteral("new "));
    // This query differs from the trimmed text of the field, so here the route wins.
    bar_->setInputs({QStringLiteral("INBOX"), QStringLiteral("other"), std::nullopt});
    QCOMPARE(field->text(), QStringLiteral("other"));
}

void TitleBarTest::narrowStripHidesSearch()
{
    // Visibility is asked relative to the bar, so hiding by the layout is what counts. A widget
    // that is not found counts as not shown.
    auto shown = [this](const char *key) {
        QWidget *w = bar_->findChild<QWidget *>(QLatin1String(key));
        return w && w->isVisibleTo(bar_.get());
    };
    // 839 and 840 are the two sides of the limit: the strip is wide from 840 pixels on.
    bar_->resize(839, MailTitleBar::kHeight);
    QVERIFY(!bar_->isWide());
    QVERIFY(!shown("mailSearchField"));
    QVERIFY(!shown("headerComposeNoteButton"));
    QVERIFY(!shown("headerNotificationsButton"));
    // Settings and the account menu stay within reach at both widths.
    QVERIFY(shown("headerSettingsButton"));
    QVERIFY(shown("accountMenuButton"));
    bar_->resize(840, MailTitleBar::kHeight);
    QVERIFY(bar_->isWide());
    QVERIFY(shown("mailSearchField"));
    QVERIFY(shown("headerNotificationsButton"));
}

void TitleBarTest::narrowSearchOnDemand_data()
{
    // The names are matched by the branches of the test; the last one is its else branch.
    QTest::addColumn<QString>("leave"); // how the person leaves the field
    QTest::addColumn<bool>("shownAfter");
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("a press elsewhere, nothing typed") << "pressElsewhere" << false;
    QTest::newRow("a press elsewhere, words typed") << "typeThenPressElsewhere" << true;
    QTest::newRow("a query submitted") << "submit" << true;
}

// Narrow, the search button lays the field out and gives it the focus; it goes away again
// once it holds nothing and the focus left it, and stays while a query is shown. Real input.
void TitleBarTest::narrowSearchOnDemand()
{
    QFETCH(QString, leave);
    QFETCH(bool, shownAfter);
    // The bar from init() is dropped so that the one in the host window is alone in taking focus
    // and input.
    bar_.reset();
    QWidget host;
    host.resize(800, 400);
    auto *bar = new MailTitleBar(nullptr, nullptr, hooks_, &host);
    bar->setGeometry(0, 0, 800, MailTitleBar::kHeight);
    // A line edit takes the focus when clicked, which is how the search field loses it.
    auto *elsewhere = new QLineEdit(&host);
    elsewhere->setGeometry(0, 300, 800, 40);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QWindow *window = host.windowHandle();
    // Clicks are sent to the window at the widget's centre, so Qt itself picks the receiver. A
    // widget covered by another would not get the press.
    const auto press = [&](QWidget *w) {
        QTest::mouseClick(window, Qt::LeftButton, {}, w->mapTo(&host, w->rect().center()));
    };
    QLineEdit *field = bar->searchField();
    auto *open = bar->findChild<QToolButton *>(QStringLiteral("headerSearchButton"));
    QVERIFY(open);
    QVERIFY(!bar->isWide());
    QVERIFY(!field->isVisible());
    QVERIFY(open->isVisible());
    press(open);
    QTRY_VERIFY(field->isVisible());
    // Checked without a retry: the focus must have arrived by the time the field is seen.
    QVERIFY(field->hasFocus());
    QVERIFY(!open->isVisible());
    // The field lies whole in the strip, left of the settings button.
    auto *settings = bar->findChild<QWidget *>(QStringLiteral("headerSettingsButton"));
    // Both positions are mapped into the bar's coordinates, so the field's right edge can be
    // compared with the left edge of the settings button.
    const QRect fieldAt(field->mapTo(bar, QPoint()), field->size());
    QVERIFY2(fieldAt.right() < settings->mapTo(bar, QPoint()).x() && fieldAt.width() >= 200,
             qPrintable(QStringLiteral("%1+%2").arg(fieldAt.x()).arg(fieldAt.width())));

    if (leave == QLatin1String("escape")) {
        // With the suggestions open: it closes them and leaves the search at once.
        QTRY_VERIFY(bar->suggestions()->isVisible());
        QTest::keyClick(window, Qt::Key_Escape);
        // No retry: the same key press that leaves the search has to close the panel before it
        // returns.
        QVERIFY(!bar->suggestions()->isVisible());
    } else if (leave == QLatin1String("pressElsewhere")) {
        press(elsewhere);
    } else if (leave == QLatin1String("typeThenPressElsewhere")) {
        // Keys go to the window and from there to the widget with the focus, so this also proves
        // that the field can be typed in at once.
        for (const char key : {'b', 'u'})
            QTest::keyClick(window, key);
        press(elsewhere);
    } else {
        // A QByteArray is walked over its six letters; a plain string literal in this loop would
        // also send its closing zero as a key.
        for (const char key : QByteArrayLiteral("budget"))
            QTest::keyClick(window, key);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(went_.last(), QStringLiteral("/mail/INBOX?q=budget"));
        // The go hook only notes the location, so the test plays the route and hands the query
        // back.
        bar->setInputs({QStringLiteral("INBOX"), QStringLiteral("budget"), std::nullopt});
        press(elsewhere);
    }
    QTRY_COMPARE(field->isVisible(), shownAfter);
    // Where the field should stay, the check above passes at once, before a late hiding could
    // happen. The pause and second look catch that.
    QTest::qWait(50);
    QCOMPARE(field->isVisible(), shownAfter);
    // The button and the field take turns: exactly one of them is shown in the narrow strip.
    QCOMPARE(open->isVisible(), !shownAfter);
    // The focus returns to the button that opened the field, so the keyboard user is not left
    // without a place.
    if (leave == QLatin1String("escape"))
        QVERIFY(open->hasFocus());
    // A query leaving the route with the focus elsewhere takes the field away too.
    if (leave == QLatin1String("submit")) {
        // The press has moved the focus away, so the query was the last thing keeping the field on
        // screen.
        bar->setInputs({QStringLiteral("INBOX"), std::nullopt, std::nullopt});
        QTRY_VERIFY(!field->isVisible());
    }
}

void TitleBarTest::narrowingKeepsAFieldInUse_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("shown");
    QTest::newRow("words typed") << "bud" << true;
    QTest::newRow("nothing typed") << QString() << false;
    // Spaces do not count as words when deciding whether to show the field, yet the text itself is
    // left untouched.
    QTest::newRow("spaces only") << "   " << false;
}

// A window narrowed with words typed in its search field keeps the field and the words.
void TitleBarTest::narrowingKeepsAFieldInUse()
{
    QFETCH(QString, typed);
    QFETCH(bool, shown);
    QLineEdit *field = bar_->searchField();
    field->setText(typed);
    // 800 is below the limit of 840, and the field's state is compared straight after the resize,
    // so the bar has to decide while handling it.
    bar_->resize(800, MailTitleBar::kHeight);
    QVERIFY(!bar_->isWide());
    QCOMPARE(field->isVisible(), shown);
    QCOMPARE(field->text(), typed);
}

void TitleBarTest::signOutRunsTheSessionsLogout()
{
    std::unique_ptr<QMenu> menu(bar_->buildAccountMenu(nullptr));
    QStringList keys;
    // Actions without an object name are skipped; the named ones must match in number and order.
    for (QAction *a : menu->actions())
        if (!a->objectName().isEmpty())
            keys << a->objectName();
    QCOMPARE(keys, (QStringList{QStringLiteral("accountMenuAddAccount"),
                                QStringLiteral("accountMenuContacts"), QStringLiteral("accountMenuRules"),
                                QStringLiteral("accountMenuSettings"), QStringLiteral("accountMenuLogout")}));
    // Waited for, so there is a stored search to lose before the first sign-out begins.
    QCoro::waitFor(bar_->history()->record(QStringLiteral("budget 2026")));

    // A refused sign-out keeps the user here, with their searches.
    logoutRefused_ = true;
    bar_->chooseAccountEntry(QStringLiteral("logout"));
    // The count shows that the hook was reached; it throws right after, and the bar has to take
    // that without clearing the history.
    QTRY_COMPARE(logouts_, 1);
    QCOMPARE(bar_->history()->load(), QStringList{QStringLiteral("budget 2026")});

    // One the person calls off (they keep a message being written) keeps them too.
    logoutRefused_ = false;
    logoutKept_ = true;
    bar_->chooseAccountEntry(QStringLiteral("logout"));
    QTRY_COMPARE(logouts_, 2);
    QCOMPARE(bar_->history()->load(), QStringList{QStringLiteral("budget 2026")});
    // went_ may still be empty here, and last() must not be called on an empty list, so that is
    // tested first.
    QVERIFY(went_.isEmpty() || went_.last() != QStringLiteral("/login"));

    // Whoever signs in next on this device is not offered this user's searches.
    logoutKept_ = false;
    bar_->chooseAccountEntry(QStringLiteral("logout"));
    QTRY_COMPARE(logouts_, 3);
    // The hook adds /login in the same run in which it counts, so no retry is needed.
    QCOMPARE(went_.last(), QStringLiteral("/login"));
    // The key itself must be gone, not merely hold an empty list. Clearing can follow after the
    // hook has returned true, hence the retry.
    QTRY_VERIFY(!prefs_->contains(SearchHistoryStore::kKey));
}

// The panel under the focused field fits its rows, also when it is rebuilt while on screen
// (typing, removing an entry): it used to shrink to its margins then.
void TitleBarTest::suggestionsShowEveryRow()
{
    // The bars share the preferences, so the history recorded here is the new bar's too.
    for (const char *q : {"alpine trip", "beta plan", "alpha report"})
        QCoro::waitFor(bar_->history()->record(QString::fromLatin1(q)));
    // Recording is finished by now, so the old bar can go; the searches stay in prefs_.
    bar_.reset();
    // A bar inside a window, as in the program: the panel opens over the window.
    QWidget host;
    host.resize(1400, 700);
    auto *bar = new MailTitleBar(nullptr, nullptr, hooks_, &host);
    bar->setGeometry(0, 0, 1400, MailTitleBar::kHeight);
    host.show();
    // The new bar has a history of its own to set up over the same preferences.
    QTRY_VERIFY(bar->history());
    QLineEdit *field = bar->searchField();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // A real click gives the field the focus, which opens the panel.
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, field->mapTo(&host, field->rect().center()));
    SearchSuggestionsPanel *panel = bar->suggestions();
    QTRY_VERIFY(panel->isVisible());

    // A row counts when it exists, is visible, is at least 20 pixels high and lies wholly inside
    // the panel. The last test catches rows that a panel too small would cut off.
    const auto rowsShown = [panel](const QStringList &entries) {
        for (const QString &entry : entries) {
            auto *row = panel->findChild<QWidget *>(QStringLiteral("searchHistory-") + entry);
            if (!row || !row->isVisible() || row->height() < 20)
                return false;
            if (!panel->rect().contains(QRect(row->mapTo(panel, QPoint(0, 0)), row->size())))
                return false;
        }
        return true;
    };
    // Newest first, the reverse of the order in which they were recorded.
    const QStringList all{QStringLiteral("alpha report"), QStringLiteral("beta plan"),
                          QStringLiteral("alpine trip")};
    QTRY_VERIFY(rowsShown(all));
    const int full = panel->height();
    // Three rows of at least 20 pixels plus 28 more: the panel must be taller than 88 pixels.
    QVERIFY(full > 3 * 20 + 28);

    // "al" occurs in alpha report and alpine trip but not in beta plan, so one row has to go.
    QTest::keyClicks(field, QStringLiteral("al"));
    QTRY_VERIFY(!panel->findChild<QWidget *>(QStringLiteral("searchHistory-beta plan")));
    QTRY_VERIFY(rowsShown({QStringLiteral("alpha report"), QStringLiteral("alpine trip")}));
    const int filtered = panel->height();
    // The panel must shrink with its rows as well as hold them, or an empty strip would remain
    // below.
    QVERIFY(filtered < full);

    auto *remove = panel->findChild<QAbstractButton *>(QStringLiteral("searchHistoryRemove-alpine trip"));
    QVERIFY(remove);
    // Removing rebuilds the rows, so the remove pointer must not be used after this click.
    remove->click();
    QTRY_VERIFY(!panel->findChild<QWidget *>(QStringLiteral("searchHistory-alpine trip")));
    QTRY_VERIFY(rowsShown({QStringLiteral("alpha report")}));
    QVERIFY(panel->height() < filtered);
    // beta plan was only filtered from view. It must still be stored, while alpine trip is gone
    // from the history too.
    QTRY_COMPARE(bar->history()->load(),
                 (QStringList{QStringLiteral("alpha report"), QStringLiteral("beta plan")}));
}

void TitleBarTest::suggestionsCloseOnPressElsewhereAndEscape_data()
{
    QTest::addColumn<QString>("action");
    // Whether the panel should still be visible after the action.
    QTest::addColumn<bool>("open");
    QTest::newRow("a press on the list below") << "pressList" << false;
    QTest::newRow("a press on the title bar's logo") << "pressLogo" << false;
    QTest::newRow("Escape in the field") << "escape" << false;
    QTest::newRow("a press inside the panel") << "pressPanel" << true;
    QTest::newRow("a press in the field") << "pressField" << true;
}

// The panel closes on any press outside it and the field (a press on the list lands on the
// list, not on the window), and on Escape; presses inside keep it. Real window input.
void TitleBarTest::suggestionsCloseOnPressElsewhereAndEscape()
{
    QFETCH(QString, action);
    QFETCH(bool, open);
    // Recorded through the first bar; the second one reads it from the shared preferences.
    QCoro::waitFor(bar_->history()->record(QStringLiteral("alpine trip")));
    bar_.reset();
    QWidget host;
    host.resize(1400, 700);
    auto *bar = new MailTitleBar(nullptr, nullptr, hooks_, &host);
    bar->setGeometry(0, 0, 1400, MailTitleBar::kHeight);
    // Stands for the message list: a child that takes the press itself, so the host window never
    // receives it.
    auto *list = new QLineEdit(&host);
    list->setObjectName(QStringLiteral("listBelow"));
    list->setGeometry(0, 600, 1400, 60);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QTRY_VERIFY(bar->history());
    QWindow *window = host.windowHandle();
    const auto press = [&](QWidget *w, QPoint at = {}) {
        // A default QPoint is (0, 0) and counts as null, which selects the centre. The exact top
        // left corner can therefore not be asked for.
        const QPoint local = at.isNull() ? w->rect().center() : at;
        QTest::mouseClick(window, Qt::LeftButton, {}, w->mapTo(&host, local));
    };
    QLineEdit *field = bar->searchField();
    press(field);
    SearchSuggestionsPanel *panel = bar->suggestions();
    QTRY_VERIFY(panel->isVisible());
    // Waits for the stored entry's row as well, so the action meets a filled panel and not one
    // still being built.
    QTRY_VERIFY(panel->findChild<QWidget *>(QStringLiteral("searchHistory-alpine trip")));

    // The press inside the panel lands 8 pixels from its right edge and 4 from its bottom, while
    // the other presses aim at the centre of their widget.
    if (action == QLatin1String("pressList"))
        press(list);
    else if (action == QLatin1String("pressLogo"))
        press(bar->findChild<QWidget *>(QStringLiteral("titleBarLogo")));
    else if (action == QLatin1String("escape"))
        QTest::keyClick(window, Qt::Key_Escape);
    else if (action == QLatin1String("pressPanel"))
        press(panel, QPoint(panel->width() - 8, panel->height() - 4));
    else
        press(field);
    QTRY_COMPARE(panel->isVisible(), open);
    // Where the panel should stay open, the first comparison passes at once. Looking again after
    // 50 ms catches a panel that closes late.
    QTest::qWait(50);
    QCOMPARE(panel->isVisible(), open);
    // The way to the advanced search keeps its name.
    QVERIFY(field->findChild<QAction *>(QStringLiteral("advancedSearchButton")));
}

RZ_TEST_CLASS(TitleBarTest)
#include "title_bar_test.moc"
