// The add-account dialog driven by its controls against the local suite server: discovery to
// the manual page and on to the added mailbox shown in the folder list, the OAuth road
// through the server's consent page, the error pages, the provider tiles and the logos.
// With RZ_SHOTS_DIR set it also saves a picture of every page (RZ_SHOTS_THEME light|dark).
#include "app/theme/mail_theme.h"
#include "core/widgets/notice_host.h"
#include "features/account/application/account_selection_store.h"
#include "features/account/application/folder_actions.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/account/presentation/add_account_dialog.h"
#include "features/account/presentation/provider_logos.h"
#include "features/account/presentation/provider_tiles.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/dialogs/motion.h"
#include "kit/launcher/fake_launcher.h"
#include "l10n/app_l10n_lookup.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QtTest>

namespace {

// Plays the user's browser: loads the page it is given.
class BrowserLauncher : public kit::Launcher {
public:
    // The task completes with true as soon as the request is sent, without waiting for the page. A
    // test that needs the visit to have happened has to wait on pagesLoaded, which goes up when
    // the reply finishes, with or without an error.
    QCoro::Task<bool> openUrl(QUrl url, kit::LaunchMode) override
    {
        urls.append(url);
        QNetworkReply *reply = network.get(QNetworkRequest(url));
        // The reply is also the context object, so the connection ends with it. It is released
        // through deleteLater because this handler runs inside the reply's own signal, where a
        // direct delete would destroy the sender.
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            ++pagesLoaded;
            reply->deleteLater();
        });
        co_return true;
    }
    QNetworkAccessManager network;
    QList<QUrl> urls;
    int pagesLoaded = 0;
};

// Paints one logo on a transparent square of twice the given side, so side 28 gives 56 x 56
// pixels. The area is in those image pixels and may be smaller than the image, which lets a test
// see what is painted outside it.
QImage render(ProviderLogoKind kind, int side, const QRectF &area)
{
    QImage image(side * 2, side * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    ProviderLogo::paint(p, kind, area, Qt::gray);
    return image;
}

} // namespace

class AddAccountDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    // Shared with the dialog, and also used by the tests themselves to read back what the server
    // holds.
    std::shared_ptr<AccountRepository> repository_;
    std::shared_ptr<BrowserLauncher> browser_;
    std::unique_ptr<QWidget> window_;
    // The running dialog call, set by open() and taken out by result(). While it holds a value,
    // cleanup() still has a dialog to end.
    std::optional<QCoro::Task<std::optional<QString>>> opened_;

    // Looked up again on each call instead of being kept, so it turns null once the dialog is
    // destroyed. The waits below rely on that.
    AddAccountDialog *dialog() const { return window_->findChild<AddAccountDialog *>(); }

    // Finds a control by its object name, anywhere below the dialog. The dialog must be open. An
    // unknown name, or one of another widget class, leaves a warning with the key and gives null.
    template<class W = QWidget>
    W *control(const QString &key) const
    {
        W *w = dialog()->findChild<W *>(key);
        if (!w)
            qWarning("no control %s", qPrintable(key));
        return w;
    }

    // Starts the dialog and waits until it is on screen, not until it is answered. The unfinished
    // task stays in opened_, where result() picks it up after the test has worked the controls.
    void open(std::optional<QString> prefill = std::nullopt)
    {
        opened_.emplace(showAddAccountDialog(window_.get(), prefill, repository_, browser_));
        QVERIFY(QTest::qWaitFor([&] { return dialog() && dialog()->isVisible(); }, hang_guard::kLimitMs));
    }

    // A page counts as reached when its key is current and the cubit is no longer busy, so the
    // next click does not land in the middle of a request. It gives false after the time limit,
    // which is why callers wrap it in QVERIFY.
    bool onPage(const QString &key, int timeoutMs = hang_guard::kLimitMs)
    {
        const bool reached = QTest::qWaitFor(
            [&] { return dialog() && dialog()->currentPageKey() == key && !dialog()->cubit()->state().busy; },
            timeoutMs);
        if (reached)
            shoot(key);
        return reached;
    }

    // Checks that the button is enabled and visible before clicking. A mouse click on a disabled
    // button simply does nothing, and the test would then fail later, at a wait that says nothing
    // about the cause.
    void click(const QString &key)
    {
        auto *b = control<QAbstractButton>(key);
        QVERIFY(b);
        QVERIFY2(b->isEnabled() && b->isVisible(), qPrintable(key));
        // A press and a release, as a person gives them: the writes the dialog then holds come
        // from its input.
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Replaces the whole text at once. setText emits textChanged but not textEdited, so the dialog
    // must not depend on the latter for these tests to reach it.
    void type(const QString &key, const QString &text)
    {
        auto *edit = control<QLineEdit>(key);
        QVERIFY(edit);
        edit->setText(text);
    }

    // Waits for the dialog's outcome: the id of the added account, or nullopt when it was given
    // up. It may be called once after each open(), since it empties opened_.
    std::optional<QString> result()
    {
        // Moving the task out leaves the optional holding a moved-from task, so the reset is
        // needed too. Without it cleanup() would find opened_ set and wait on it a second time.
        auto task = std::move(*opened_);
        opened_.reset();
        return awaitResult(std::move(task));
    }

    // Asks the server through the repository, so it tells which accounts really exist there,
    // whatever the dialog shows.
    QStringList addresses()
    {
        QStringList out;
        for (const MailAccount &a : awaitResult(repository_->loadAccounts()))
            out << a.emailAddress.rawForWire();
        return out;
    }

    // Does nothing unless RZ_SHOTS_DIR is set, and returns before the 50 ms wait, so an ordinary
    // run is not slowed. A file is named after the test function, the page and the theme. A page
    // reached twice in one test keeps its later picture.
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("RZ_SHOTS_DIR");
        if (dir.isEmpty())
            return;
        // Lets the event loop handle pending layout and paint events before the window is grabbed.
        QTest::qWait(50);
        const QString theme = qEnvironmentVariable("RZ_SHOTS_THEME", QStringLiteral("light"));
        window_->grab().save(QStringLiteral("%1/%2-%3-%4.png")
                                 .arg(dir, QString::fromLatin1(QTest::currentTestFunction()), name, theme));
    }

private Q_SLOTS:
    // Runs once, before the first test. Animations are off so that page and dialog changes need no
    // time to play. Only the exact value "dark" picks the dark theme; unset or anything else gives
    // the light one.
    void initTestCase()
    {
        kit::Motion::setAnimationsEnabled(false);
        if (qEnvironmentVariable("RZ_SHOTS_THEME") == QLatin1String("dark"))
            MailTheme::apply(MailTheme::dark());
        else
            MailTheme::apply(MailTheme::light());
    }

    // Every test gets a server, repository, browser and window of its own, so an account added by
    // one test is not there for the next. The suite comes first because the API client is built
    // from it.
    void init()
    {
        suite_ = std::make_unique<LocalSuiteFixture>();
        repository_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
        browser_ = std::make_shared<BrowserLauncher>();
        window_ = std::make_unique<QWidget>();
        // The variable reads as 0 when it is unset or not a number, and the width is then 1000.
        // With RZ_SHOTS_WIDTH=360 the window is 360 x 760.
        window_->resize(qEnvironmentVariableIntValue("RZ_SHOTS_WIDTH") > 0
                            ? qEnvironmentVariableIntValue("RZ_SHOTS_WIDTH")
                            : 1000,
                        760);
        window_->setAutoFillBackground(true);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    // Ends a dialog that a test left open, for instance after a failed check, then takes things
    // down from the user inwards: the window with its dialog, the repository, and the server last.
    void cleanup()
    {
        // The route is closed before the result is awaited. Nobody is left to answer the dialog at
        // this point, so waiting first would go on until the time limit.
        if (opened_ && dialog())
            if (auto *route = kit::AppDialogRoute::of(dialog()))
                route->close();
        if (opened_)
            (void)result();
        window_.reset();
        repository_.reset();
        suite_.reset();
    }

    // Discovery leads to the manual page; "test and add" adds the mailbox, which the folder
    // list then shows, selects and synchronises.
    void discoveryToManualPageToAddedMailbox()
    {
        // A list holder of the test's own, loaded before the dialog opens, with an empty selection
        // store and no disconnect service. What it shows later therefore comes from adding the
        // account.
        FolderListCubit folders(repository_, std::make_shared<AccountSelectionStore>(), nullptr);
        awaitResult(folders.load());
        FolderActions::Services services;
        services.texts = [] { return lookupAppL10n(L10nLocale(QStringLiteral("en"))); };
        FolderActions actions(&folders, services);
        QWidget *window = window_.get();
        auto repository = repository_;
        auto browser = browser_;
        // Goes through FolderActions and not through open(), because the follow-up in the folder
        // list is under test. opened_ stays empty here, so cleanup() has no task to end. The
        // lambda holds copies and does not depend on the test object.
        auto adding = actions.addAccount([window, repository, browser] {
            return showAddAccountDialog(window, std::nullopt, repository, browser);
        });
        QVERIFY(QTest::qWaitFor([&] { return dialog() && dialog()->isVisible(); }, hang_guard::kLimitMs));
        QVERIFY(onPage(QStringLiteral("etapeAdresse")));
        type(QStringLiteral("addDialogEmailField"), QStringLiteral("  jo@corp.test "));
        click(QStringLiteral("addDialogContinue"));
        QVERIFY(onPage(QStringLiteral("etapeImap")));
        // No password has been typed yet, so connecting is not offered. The later click() on the
        // same button checks in turn that the password has enabled it.
        QVERIFY(!control<QAbstractButton>(QStringLiteral("addDialogConnect"))->isEnabled());
        click(QStringLiteral("addDialogShowMore"));
        // Nothing was typed into these fields: host and port come from the discovery for
        // corp.test.
        QCOMPARE(control<QLineEdit>(QStringLiteral("addDialogImapHost"))->text(),
                 QStringLiteral("imap.corp.test"));
        QCOMPARE(control<QLineEdit>(QStringLiteral("addDialogSmtpPort"))->text(), QStringLiteral("465"));
        QVERIFY(!control<QLineEdit>(QStringLiteral("addDialogImapHost"))->isEnabled()); // recommended settings
        shoot(QStringLiteral("etapeImap-more"));
        type(QStringLiteral("addDialogPasswordField"), QStringLiteral("secret"));
        click(QStringLiteral("addDialogConnect"));
        // The task of addAccount ends after the dialog's own, so the dialog must be gone by now
        // and the new account already selected. The folders may come later and are waited for
        // separately.
        QVERIFY(QTest::qWaitFor([&] { return adding.isReady(); }, hang_guard::kLimitMs));
        QVERIFY(!dialog());
        const FolderListLoaded *shown = folders.loaded();
        QCOMPARE(shown->emailAddress, std::optional(kit::OutsideText(QStringLiteral("jo@corp.test"))));
        QVERIFY(QTest::qWaitFor([&] { return !folders.loaded()->folders.isEmpty(); }, hang_guard::kLimitMs));
        QVERIFY(QTest::qWaitFor(
            [&] {
                auto *host = window_->findChild<NoticeHost *>();
                // With the history import's action: in a bar of its own, waiting for the person.
                return host && host->stayingTexts().contains(QStringLiteral("Compte jo@corp.test connecté."));
            },
            hang_guard::kLimitMs));
    }

    // The OAuth road: the consent page opens in the browser (here the server's own page, which
    // grants it), then "I'm done" checks the account and the dialog completes with its id.
    void oauthThroughTheLocalConsentPage()
    {
        // An address given at the start skips the address page: the first page awaited is already
        // the OAuth one, with no click before it.
        open(QStringLiteral("jo@gmail.test"));
        QVERIFY(onPage(QStringLiteral("etapeOAuth")));
        // Takes the first label of the page as its title. A label created before the title on that
        // page would break this check.
        QCOMPARE(control<QWidget>(QStringLiteral("etapeOAuth"))->findChildren<QLabel *>().first()->text(),
                 QStringLiteral("Synchroniser votre compte GMAIL"));
        click(QStringLiteral("addDialogOAuthContinue"));
        QVERIFY(onPage(QStringLiteral("etapeConsentement")));
        // The consent is granted by loading the page, and openUrl() returns before that load is
        // over. "Done" must not be clicked until the load has been counted, or the account could
        // be checked too early.
        QVERIFY(QTest::qWaitFor([&] { return browser_->pagesLoaded == 1; }, hang_guard::kLimitMs));
        QCOMPARE(browser_->urls.first().path(), QStringLiteral("/__consent"));
        click(QStringLiteral("addDialogConsentDone"));
        const std::optional<QString> id = result();
        QVERIFY(id);
        for (const MailAccount &a : awaitResult(repository_->loadAccounts()))
            if (a.id == *id)
                QCOMPARE(a.emailAddress.rawForWire(), QStringLiteral("jo@gmail.test"));
    }

    // By the consent page the account already exists on the server, so giving up has to remove it
    // again. The dialog then reports no id.
    void escapeAtConsentDeletesTheHalfAddedAccount()
    {
        open(QStringLiteral("ann@m365.test"));
        QVERIFY(onPage(QStringLiteral("etapeOAuth")));
        browser_->urls.clear();
        auto refusing = std::make_shared<kit::FakeLauncher>();
        click(QStringLiteral("addDialogOAuthContinue"));
        QVERIFY(onPage(QStringLiteral("etapeConsentement")));
        // Gives the last check its meaning: the address must be there before Escape for its
        // absence afterwards to prove a deletion.
        QVERIFY(addresses().contains(QStringLiteral("ann@m365.test")));
        QTest::keyClick(dialog(), Qt::Key_Escape);
        // The account list is read right after the dialog's task ends, without a further wait, so
        // the deletion must have reached the server before that.
        QCOMPARE(result(), std::nullopt);
        QVERIFY(!addresses().contains(QStringLiteral("ann@m365.test")));
    }

    // Walks from a refused password to the simple error page, on to the details and back to the
    // form, checking that nothing typed is lost and that no account stays behind.
    void failedTestShowsTheErrorPagesAndDetails()
    {
        open();
        type(QStringLiteral("addDialogEmailField"), QStringLiteral("jo@corp.test"));
        click(QStringLiteral("addDialogContinue"));
        QVERIFY(onPage(QStringLiteral("etapeImap")));
        type(QStringLiteral("addDialogPasswordField"), QStringLiteral("wrong"));
        click(QStringLiteral("addDialogConnect"));
        QVERIFY(onPage(QStringLiteral("etapeErreurSimple")));
        QCOMPARE(control<QLabel>(QStringLiteral("addDialogErrorMessage"))->text(),
                 QStringLiteral("Authentication refused by the mail server"));
        click(QStringLiteral("addDialogErrorDetailsButton"));
        QVERIFY(onPage(QStringLiteral("etapeErreurDetails")));
        click(QStringLiteral("addDialogCopyDetails"));
        // The copied details are four lines in a fixed order. The session id and the timestamp
        // differ from run to run, so only their labels are compared.
        const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("Adresse : jo@corp.test"));
        QCOMPARE(lines[1], QStringLiteral("Erreur : Authentication refused by the mail server"));
        QVERIFY(lines[2].startsWith(QStringLiteral("ID de session : ")));
        QVERIFY(lines[3].startsWith(QStringLiteral("Horodatage : ")));
        click(QStringLiteral("addDialogErrorDetailsBack"));
        QVERIFY(onPage(QStringLiteral("etapeErreurSimple")));
        click(QStringLiteral("addDialogErrorBack"));
        QVERIFY(onPage(QStringLiteral("etapeImap")));
        // The refused password is still in its field, so a person can correct it without filling
        // in the form again.
        QCOMPARE(control<QLineEdit>(QStringLiteral("addDialogPasswordField"))->text(),
                 QStringLiteral("wrong"));
        QVERIFY(!addresses().contains(QStringLiteral("jo@corp.test")));
    }

    // A tile picked without an address leads back to the address page, while continuing without
    // one is an error. With an address, the tile decides which page comes next.
    void emptyAddressAndProviderTiles()
    {
        // An address of spaces counts as none, so the dialog starts at the address page.
        open(QStringLiteral("   "));
        QVERIFY(onPage(QStringLiteral("etapeAdresse")));
        click(QStringLiteral("addDialogProvidersLink"));
        QVERIFY(onPage(QStringLiteral("etapeFournisseurs")));
        click(QStringLiteral("providerTile-YAHOO"));
        QVERIFY(onPage(QStringLiteral("etapeAdresse"))); // no address: back, no error
        click(QStringLiteral("addDialogContinue"));
        QVERIFY(onPage(QStringLiteral("etapeErreurSimple")));
        QCOMPARE(control<QLabel>(QStringLiteral("addDialogErrorMessage"))->text(),
                 QStringLiteral("Renseignez votre adresse e-mail."));
        click(QStringLiteral("addDialogErrorBack"));
        type(QStringLiteral("addDialogEmailField"), QStringLiteral("jo@pop.test"));
        click(QStringLiteral("addDialogProvidersLink"));
        click(QStringLiteral("providerTile-POP"));
        QVERIFY(onPage(QStringLiteral("etapeImap")));
        // Reads the second label of the page by position, so it depends on the order in which the
        // page creates its labels.
        QCOMPARE(control<QWidget>(QStringLiteral("etapeImap"))->findChildren<QLabel *>().at(1)->text(),
                 QStringLiteral("POP3"));
        QCOMPARE(control<QLineEdit>(QStringLiteral("addDialogImapPort"))->text(), QStringLiteral("995"));
        // A tile gives settings that a person may have to complete, so the details are open and
        // the host can be edited. After a discovery, as in the first test, the details start
        // closed and the host is locked.
        QVERIFY(control<QCheckBox>(QStringLiteral("addDialogShowMore"))->isChecked());
        QVERIFY(control<QLineEdit>(QStringLiteral("addDialogImapHost"))->isEnabled());
        click(QStringLiteral("addDialogSelectProvider"));
        click(QStringLiteral("providerTile-YAHOO"));
        QVERIFY(onPage(QStringLiteral("etapeImap")));
        click(QStringLiteral("addDialogSelectProvider"));
        click(QStringLiteral("providerTile-OUTLOOK"));
        QVERIFY(onPage(QStringLiteral("etapeOAuth")));
    }

    // Compares the whole list of keys first, because the checks below pick tiles by index: 1 is
    // Outlook, 3 is Yahoo and 6 is POP.
    void tilesInTheirOrder()
    {
        const auto tiles = providerTiles(lookupAppL10n(L10nLocale(QStringLiteral("en"))));
        QStringList keys;
        for (const auto &t : tiles)
            keys << t.key;
        QCOMPARE(keys, (QStringList{"providerTile-M365", "providerTile-OUTLOOK", "providerTile-GMAIL",
                                    "providerTile-YAHOO", "providerTile-ICLOUD", "providerTile-IMAP",
                                    "providerTile-POP"}));
        QCOMPARE(tiles[0].subtitle, QStringLiteral("Office365, Exchange"));
        const DiscoveredProvider yahoo = tiles[3].preset.toProvider(QStringLiteral("a@yahoo.com"));
        QCOMPARE(yahoo.smtpPort, std::optional<int>(465));
        QCOMPARE(yahoo.authType, QStringLiteral("PASSWORD"));
        // Outlook shares the M365 account type with the first tile's name but keeps its own
        // provider name.
        const DiscoveredProvider outlook = tiles[1].preset.toProvider(QStringLiteral("a@outlook.com"));
        QCOMPARE(outlook.accountType, QStringLiteral("M365"));
        QCOMPARE(outlook.provider, kOutlookName);
        const DiscoveredProvider pop = tiles[6].preset.toProvider(QStringLiteral("a@x.test"));
        // POP is not an account type of its own: the account is of type IMAP, and the transport
        // type alone says POP3.
        QCOMPARE(pop.accountType, QStringLiteral("IMAP"));
        QCOMPARE(pop.transportType, QStringLiteral("POP3"));
    }

    // Drawn at twice the size, a logo is the same picture scaled; the Microsoft squares take
    // their side from the width alone.
    void logosScale_data()
    {
        QTest::addColumn<int>("kind");
        for (auto k : {ProviderLogoKind::microsoft, ProviderLogoKind::gmail, ProviderLogoKind::icloud})
            QTest::newRow(qPrintable(QString::number(int(k)))) << int(k);
    }
    void logosScale()
    {
        QFETCH(int, kind);
        const auto k = ProviderLogoKind(kind);
        // Both pictures are painted on a 56 x 56 image. The large logo fills it, the small one
        // takes the top left quarter, which copy() cuts out. Halving the large one makes the two
        // comparable pixel by pixel.
        const QImage big = render(k, 28, QRectF(0, 0, 56, 56));
        const QImage small = render(k, 28, QRectF(0, 0, 28, 28)).copy(0, 0, 28, 28);
        const QImage halved = big.scaled(28, 28, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int differing = 0;
        // Compares coverage only, not colour. Smoothed edges differ a little between the two, so a
        // pixel counts when its alpha is off by more than 96 of 255, and fewer than 28 of the 784
        // pixels may be.
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 28; ++x)
                differing += qAbs(qAlpha(small.pixel(x, y)) - qAlpha(halved.pixel(x, y))) > 96;
        QVERIFY2(differing < 28, qPrintable(QString::number(differing)));
    }
    void microsoftSquaresFromTheWidth()
    {
        // The area is 20 high, but the squares follow its width of 40. The points at y = 30 and y
        // = 35 lie below the area and are still coloured; squares sized from the height would
        // leave them transparent.
        const QImage wide = render(ProviderLogoKind::microsoft, 28, QRectF(0, 0, 40, 20));
        // Each square is (40 - 3.2) / 2 = 18.4 wide and as high: the lower squares start at 21.6.
        QCOMPARE(QColor(wide.pixel(5, 5)), QColor(0xF2, 0x50, 0x22));
        QCOMPARE(QColor(wide.pixel(5, 30)), QColor(0x00, 0xA4, 0xEF));
        QCOMPARE(QColor(wide.pixel(35, 35)), QColor(0xFF, 0xB9, 0x00));
    }
};

RZ_TEST_CLASS(AddAccountDialogTest)
#include "add_account_dialog_test.moc"
