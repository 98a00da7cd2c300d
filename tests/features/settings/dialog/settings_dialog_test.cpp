// The settings dialog: the entry an opener names by its id, the search across categories,
// the panels that follow the mail settings, and the sign-out order.
#include "../presentation/panel_window.h"
#include "features/account/application/rules_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/organisation/data/mail_domain_repository.h"
#include "features/organisation/presentation/mail_domains_section.h"
#include "features/settings/application/mail_settings_cubit.h"
#include "features/settings/application/user_settings_cubit.h"
#include "features/settings/presentation/connected_accounts_section.h"
#include "features/settings/presentation/history_import_row.h"
#include "features/settings/presentation/settings_dialog.h"
#include "features/settings/presentation/settings_tile.h"
#include "kit/dialogs/motion.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"
#include "l10n/l10n.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/test_group.h"

#include <QLoggingCategory>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <memory>

// Opens the real settings dialog over a hosted window, with repositories that talk to a local
// suite server and hooks that stand in for the surrounding application. The hooks note each
// sign-out step in a shared list, along with whether the dialog was still visible at that moment,
// so the order of events can be compared as text. The service registry is filled before a dialog
// opens and emptied only after the window is gone. Entries are addressed by fixed ids, which
// differ from the translated titles, and by tile positions within the list currently shown.
Q_LOGGING_CATEGORY(lcSettingsDialogTest, "SettingsDialogTest")

class SettingsDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<AccountRepository> repository_;
    std::unique_ptr<PanelWindow> window_;
    // Not owned here: the window is its parent, so it goes when window_ is reset and init makes a
    // new one.
    L10n *l10n_ = nullptr;
    // The hooks' calls in the order they happened, for example "asked, dialog open", "logout", "go
    // /login".
    QStringList steps_;
    // What the sign-out hook answers: false when the person kept the session.
    bool signOutGoesOn_ = true;

    SettingsDialogHooks hooks()
    {
        SettingsDialogHooks h;
        h.userSettings = std::make_shared<UserSettingsCubit>(repository_);
        auto repository = repository_;
        // A factory, so each call gives a new cubit. It holds its own share of the repository
        // instead of reaching through the test object.
        h.mailSettings = [repository] { return std::make_shared<MailSettingsCubit>(repository); };
        h.mailDomainsPanel = [](QWidget *parent) { return new MailDomainsSection(parent); };
        h.go = [this](const QString &location) { steps_ << QStringLiteral("go ") + location; };
        h.confirmLogout = [this]() -> QCoro::Task<bool> {
            // Visibility is looked up when the hook runs, not when it is built. A plain "logout"
            // in the list therefore proves the dialog was already closed by then.
            steps_ << (dialog() ? QStringLiteral("asked, dialog open") : QStringLiteral("asked"));
            co_return signOutGoesOn_;
        };
        h.logout = [this]() -> QCoro::Task<> {
            steps_ << (dialog() ? QStringLiteral("logout, dialog open") : QStringLiteral("logout"));
            co_return;
        };
        return h;
    }

    // Null while no window exists, before the dialog is there and once it is hidden, so a dialog
    // that is closed but not yet deleted counts as gone.
    SettingsDialog *dialog() const
    {
        auto *d = window_ ? window_->find<SettingsDialog>(QStringLiteral("settingsDialog")) : nullptr;
        return d && d->isVisible() ? d : nullptr;
    }

    SettingsDialog *open(std::optional<QString> entry, SettingsDialogHooks h)
    {
        window_->host(new QWidget);
        // Started detached because the test has to go on working with the dialog while it is open;
        // awaiting the task here would leave no one to click.
        kit::startDetached(showSettingsDialog(window_->window(), std::move(entry), std::move(h)),
                           lcSettingsDialogTest());
        // Returns null if the dialog never becomes visible, so callers verify the result before
        // using it.
        if (!QTest::qWaitFor([this] { return dialog() != nullptr; }))
            return nullptr;
        // One round of the event loop lets work posted during the opening run before the test
        // looks.
        QTest::qWait(0);
        return dialog();
    }
    SettingsDialog *open(std::optional<QString> entry = std::nullopt)
    {
        return open(std::move(entry), hooks());
    }

    // Waits until the panel's requests are over: one sent after them is answered with every
    // logged one, and no new one started meanwhile (an answer may ask for more).
    void settleRequests()
    {
        // The limit turns a panel that asks endlessly into a failure instead of a hang.
        for (int round = 0; round < 20; ++round) {
            // The loadAccounts() call below adds exactly one request itself. With 5 logged before,
            // 6 afterwards means the panel is quiet; 7 means it asked for something in between,
            // and another round follows.
            const qsizetype before = suite_->requests().size();
            (void)QCoro::waitFor(repository_->loadAccounts());
            QTRY_VERIFY(std::ranges::all_of(suite_->requests(), [](const localsuite::LoggedRequest &r) {
                return r.status != 0;
            }));
            // Lets the panel handle the answers just received, so that any follow-up request is
            // logged before the count is compared.
            QCoreApplication::processEvents();
            if (suite_->requests().size() == before + 1)
                return;
        }
        QFAIL("the panel kept asking the server");
    }

    // Gives the title in the interface language, unlike shownEntryId(), which gives the id.
    QString panelTitle() const
    {
        return window_->find<QLabel>(QStringLiteral("settingsDialogPanelTitle"))->text();
    }

    // The category tile drawn as selected.
    int highlightedCategory() const
    {
        for (int c = 0; c < 4; ++c)
            if (auto *tile = window_->find<SettingsTile>(QStringLiteral("settingsDialogCategory-%1").arg(c)))
                if (tile->isVisible() && tile->isSelected())
                    return c;
        // No visible category tile is drawn as selected.
        return -1;
    }

    // Types like a person would: the old text is selected and the first key replaces it. An empty
    // text has no key to type, so Backspace removes the selection instead.
    void search(const QString &text)
    {
        auto *field = window_->find<QLineEdit>(QStringLiteral("settingsDialogSearch"));
        field->setFocus();
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
        QTest::qWait(0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        PanelWindow::applyTheme();
        kit::Motion::setAnimationsEnabled(false);
    }
    void init()
    {
        suite_ = std::make_unique<LocalSuiteFixture>();
        repository_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
        auto &registry = kit::ServiceRegistry::instance();
        // The registry is shared by the whole process, so it is filled again for each test with
        // the repository of that test's suite.
        registry.registerSingleton<AccountRepository>(repository_);
        const auto accounts = repository_;
        // Rules cubits are made anew on each request but share the one repository.
        registry.registerFactory<RulesCubit>([accounts] { return std::make_shared<RulesCubit>(accounts); });
        registry.registerSingleton<MailDomainRepository>(
            std::make_shared<MailDomainRepository>(apiClientFor(*suite_)));
        window_ = std::make_unique<PanelWindow>();
        l10n_ = new L10n(window_->window());
        steps_.clear();
        signOutGoesOn_ = true;
    }
    void cleanup()
    {
        // The widgets go first, while the registry and the repositories they may use still exist;
        // the event loop round after it runs what their destruction has posted.
        window_.reset();
        QTest::qWait(0);
        // The registry holds its own share of the repository, so resetting repository_ alone would
        // not release it before the suite goes.
        kit::ServiceRegistry::instance().reset();
        repository_.reset();
        suite_.reset();
    }

    void opensOnTheEntryNamedById_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("title");
        // The ids are French in every interface language; only the title follows the language.
        // "Règles" thus opens the same entry in both rows, titled "Rules" or "Règles".
        QTest::newRow("rules, English") << "en"
                                        << "Règles" << 1 << "Règles"
                                        << "Rules";
        QTest::newRow("rules, French") << "fr"
                                       << "Règles" << 1 << "Règles"
                                       << "Règles";
        QTest::newRow("auto replies, English") << "en"
                                               << "Réponses automatiques" << 1 << "Réponses automatiques"
                                               << "Automatic replies";
        // "Rules" is what the English interface displays, but no entry has it as its id, so the
        // dialog opens on the first entry, just as it does when none is named.
        QTest::newRow("a label is not an id") << "en"
                                              << "Rules" << 0 << "Vos comptes"
                                              << "Your accounts";
        QTest::newRow("none") << "en" << QString() << 0 << "Vos comptes"
                              << "Your accounts";
    }
    void opensOnTheEntryNamedById()
    {
        QFETCH(QString, language);
        QFETCH(QString, entry);
        QFETCH(int, category);
        QFETCH(QString, shown);
        QFETCH(QString, title);
        l10n_->setDisplayLanguage(language);
        // The null string of the "none" row becomes an absent entry, not an empty id.
        SettingsDialog *d = open(entry.isNull() ? std::nullopt : std::optional<QString>(entry));
        QVERIFY(d);
        QCOMPARE(d->selectedCategory(), category);
        // Compares the tile drawn as selected with the dialog's own idea of the category, as the
        // two could drift apart.
        QCOMPARE(highlightedCategory(), d->selectedCategory());
        QCOMPARE(d->shownEntryId(), shown);
        QCOMPARE(panelTitle(), title);
    }

    void searchListsMatchesAcrossCategories()
    {
        SettingsDialog *d = open(QStringLiteral("Affichage"));
        QVERIFY(d);
        // Spaces around the text and letter case are ignored: "  SIG " finds "Signatures", which
        // lies outside the category the dialog was opened on.
        search(QStringLiteral("  SIG "));
        QCOMPARE(d->visibleEntryIds(), QStringList{QStringLiteral("Signatures")});
        // The category tiles stay as they were; the shown entry is the only one listed.
        QCOMPARE(highlightedCategory(), 3);
        QCOMPARE(d->shownEntryId(), QStringLiteral("Signatures"));

        search(QStringLiteral("zzz"));
        QVERIFY(d->visibleEntryIds().isEmpty());
        QVERIFY(window_->shows(QStringLiteral("settingsDialogNoMatch")));
        QVERIFY(!window_->shows(QStringLiteral("settingsDialogPanelTitle")));
        // With nothing found, not even a first entry tile may remain, hidden or not.
        QVERIFY(!window_->find(QStringLiteral("settingsDialogSub-0")));
    }

    void choosingAFoundEntryMovesTheCategory()
    {
        SettingsDialog *d = open();
        QVERIFY(d);
        // "Signatures" (Mail) and "Session" (General) both hold an "s" and an "i" together.
        search(QStringLiteral("si"));
        const QStringList found = d->visibleEntryIds();
        const int session = int(found.indexOf(QStringLiteral("Session")));
        // Rejects two cases: -1, not found at all, and 0, the first match. A search shows a sole
        // match by itself, so choosing a later one makes sure it is the click that moves the
        // category.
        QVERIFY2(session > 0, qPrintable(found.join(',')));
        // While a search is active, tile numbers count through the found entries, not through a
        // category.
        QVERIFY(window_->click(QStringLiteral("settingsDialogSub-%1").arg(session)));
        QTRY_COMPARE(highlightedCategory(), 3);
        QCOMPARE(d->shownEntryId(), QStringLiteral("Session"));
        QVERIFY(window_->shows(QStringLiteral("settingsDialogLogoutTile")));

        // Clearing the search lists the entries of the category the choice moved to. "Session"
        // stays shown and now has number 1, its place in that category.
        search(QString());
        QCOMPARE(d->visibleEntryIds(), (QStringList{QStringLiteral("Affichage"), QStringLiteral("Session"),
                                                    QStringLiteral("À propos")}));
        QCOMPARE(d->shownEntryId(), QStringLiteral("Session"));
        QVERIFY(window_->find<SettingsTile>(QStringLiteral("settingsDialogSub-1"))->isSelected());
    }

    void anotherCategoryShowsItsFirstEntry()
    {
        SettingsDialog *d = open(QStringLiteral("Expéditeurs de confiance"));
        QVERIFY(d);
        QVERIFY(window_->click(QStringLiteral("settingsDialogCategory-3")));
        // Choosing a category has to replace the shown entry as well; "Affichage" and "Signatures"
        // stand first in categories 3 and 1.
        QTRY_COMPARE(d->shownEntryId(), QStringLiteral("Affichage"));
        QVERIFY(window_->click(QStringLiteral("settingsDialogCategory-1")));
        QTRY_COMPARE(d->shownEntryId(), QStringLiteral("Signatures"));
    }

    void mailPanelsFollowTheMailSettings()
    {
        // The signature cannot be read: both mail panels show the error with a retry.
        localsuite::FaultRule broken;
        broken.method = QStringLiteral("GET");
        broken.path = QStringLiteral("/api/v1/accounts/*");
        broken.status = 503;
        // The two refusals are spent on the first load, so the retry further down reaches the
        // server's normal answers without the rule being removed.
        broken.count = 2; // the first load's signature and automatic reply
        // Both refusals are kept back until the loading panel was seen.
        const auto held = std::make_shared<std::atomic<bool>>(true);
        // If a check fails before the hold is lifted by hand, leaving the function lifts it, so
        // the requests do not stay blocked during cleanup.
        const auto release = qScopeGuard([held] { held->store(false); });
        broken.holdWhile = [held] { return held->load(); };
        suite_->addFault(broken);
        SettingsDialog *d = open(QStringLiteral("Signatures"));
        QVERIFY(d);
        QVERIFY(window_->shows(QStringLiteral("settingsDialogLoading")));
        held->store(false);
        QTRY_VERIFY(window_->shows(QStringLiteral("settingsDialogRetry")));
        QVERIFY(!window_->find<QLabel>(QStringLiteral("settingsDialogErrorMessage"))->text().isEmpty());
        // The other panels are not affected.
        QVERIFY(window_->click(QStringLiteral("settingsDialogSub-2")));
        QTRY_VERIFY(window_->shows(QStringLiteral("rulesSection")));
        // The automatic replies show the error although both refusals are used up. A new load
        // would succeed, so this panel is showing the result of the load it shares with the
        // signatures.
        QVERIFY(window_->click(QStringLiteral("settingsDialogSub-1")));
        QTRY_VERIFY(window_->shows(QStringLiteral("settingsDialogRetry")));

        // A single retry is enough, and the dialog stays on the entry it was pressed in.
        QVERIFY(window_->click(QStringLiteral("settingsDialogRetry")));
        QTRY_VERIFY2(window_->shows(QStringLiteral("autoReplySection")),
                     qPrintable(window_->textsOf(QStringLiteral("settingsDialogPanel")).join('|')));
        QCOMPARE(d->shownEntryId(), QStringLiteral("Réponses automatiques"));
    }

    // The sign-out asks with the dialog still open; once answered, the dialog closes first, then
    // the session ends and the sign-in page comes. One the person called off leaves the dialog
    // where it was.
    void signOutNavigatesOnlyOnceDone_data()
    {
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("signed out") << true;
        QTest::newRow("called off") << false;
    }
    void signOutNavigatesOnlyOnceDone()
    {
        QFETCH(bool, goesOn);
        signOutGoesOn_ = goesOn;
        SettingsDialog *d = open(QStringLiteral("Session"));
        QVERIFY(d);
        QVERIFY(window_->click(QStringLiteral("settingsDialogLogoutTile")));
        if (goesOn) {
            // The whole list is compared, so a step that is missing, repeated or out of order
            // fails. "logout" without an addition means the dialog had closed by then.
            QTRY_COMPARE(steps_, (QStringList{QStringLiteral("asked, dialog open"), QStringLiteral("logout"),
                                              QStringLiteral("go /login")}));
            QTRY_VERIFY(!dialog());
            return;
        }
        QTRY_COMPARE(steps_, QStringList{QStringLiteral("asked, dialog open")});
        // The same object as before, so the dialog was never closed and opened anew.
        QCOMPARE(dialog(), d);
        QVERIFY(window_->shows(QStringLiteral("settingsDialogLogoutTile")));
        // Asked again, the sign-out runs again.
        QVERIFY(window_->click(QStringLiteral("settingsDialogLogoutTile")));
        // A second question shows that a refusal does not leave the sign-out stuck as already
        // running.
        QTRY_COMPARE(steps_.size(), 2);
        QCOMPARE(dialog(), d);
    }

    void closeButtonClosesAndReleasesTheMailSettings()
    {
        // The test keeps its own share of the cubit, so it can still ask whether it was closed
        // after the dialog has let go of it.
        std::shared_ptr<MailSettingsCubit> made;
        SettingsDialogHooks h = hooks();
        auto repository = repository_;
        h.mailSettings = [&made, repository] {
            made = std::make_shared<MailSettingsCubit>(repository);
            return made;
        };
        QVERIFY(open(std::nullopt, h));
        // The cubit already exists once the dialog is open, even though the first entry shown is
        // not one of the mail panels.
        QVERIFY(made && !made->isClosed());
        QVERIFY(window_->click(QStringLiteral("settingsDialogClose")));
        QTRY_VERIFY(!dialog());
        QTRY_VERIFY(made->isClosed());
    }

    void textsFit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("entry");
        // Two widths times six entries give twelve rows, with names such as "800 Signatures".
        for (int width : {800, 1400})
            for (const char *entry :
                 {"Vos comptes", "Importer du courrier", "Signatures", "Affichage", "Session", "À propos"})
                QTest::addRow("%d %s", width, entry) << width << QString::fromUtf8(entry);
    }
    void textsFit()
    {
        QFETCH(int, width);
        QFETCH(QString, entry);
        window_->resize(width, 900);
        QVERIFY(open(entry));
        // Answers can change what a panel displays, so its texts are measured only after they are
        // in.
        settleRequests();
        // The accounts panel is looked at once its answers are in (the list, the drift check and
        // every history row): on a loaded machine a look taken earlier can see rows squeezed
        // while those answers still arrive.
        if (auto *accounts = window_->find<ConnectedAccountsSection>(
                QStringLiteral("connectedAccountsSection"))) {
            // The other five entries have no accounts section and skip this block.
            QTRY_VERIFY_WITH_TIMEOUT(!accounts->isLoading() && !accounts->isCheckingDrift(),
                                     hang_guard::kLimitMs);
            const auto historyLoaded = [accounts] {
                const QList<HistoryImportRow *> rows = accounts->findChildren<HistoryImportRow *>();
                // True for an empty list as well, which is why the wait for the account list comes
                // first: before that, no row may exist yet.
                return std::none_of(rows.cbegin(), rows.cend(),
                                    [](const HistoryImportRow *row) { return row->isLoading(); });
            };
            QTRY_VERIFY_WITH_TIMEOUT(historyLoaded(), hang_guard::kLimitMs);
            // The history rows may have sent requests of their own since the first wait, so the
            // requests are waited out once more.
            settleRequests();
        }
        const QStringList cut = window_->cutTexts();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
        QString name = entry;
        // Spaces become hyphens for the picture's name: "Importer du courrier" is shot as
        // "settings-Importer-du-courrier".
        name.replace(QLatin1Char(' '), QLatin1Char('-'));
        window_->shoot(QStringLiteral("settings-") + name);
    }
};

RZ_TEST_CLASS(SettingsDialogTest)
#include "settings_dialog_test.moc"
