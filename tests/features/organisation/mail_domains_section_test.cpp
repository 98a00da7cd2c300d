// The mail-domains section: without a registered repository, the empty list, a claim sent
// trimmed and listed, a name someone holds, and the claims that send nothing.
#include "features/organisation/data/mail_domain_repository.h"
#include "features/organisation/presentation/mail_domains_section.h"
#include "features/settings/presentation/panel_window.h"
#include "kit/service_registry.h"
#include "l10n/app_l10n_lookup.h"
#include "l10n/l10n_locale.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/row_list_input.h"
#include "support/test_group.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

// Runs the mail-domains section inside a panel window against a local server, and checks both what
// the user sees and which requests reached that server. Each test, and each row of a data-driven
// one, gets its own server, repository and window, so the request log starts without another
// test's claims. Tests open the section and wait for its first load, then act through named
// widgets as a user would. The status words are checked without opening the section, since a
// static function turns them into text.
class MailDomainsSectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<MailDomainRepository> repository_;
    std::unique_ptr<PanelWindow> window_;

    // Hosts a new section in the window and waits for its first load to end. A load that does not
    // end in time only logs a warning, and the caller's own checks then run on the unfinished
    // section. Empty `services` hand the section no repository.
    MailDomainsSection *openSection(MailDomainsSection::Services services)
    {
        auto *section = window_->host(new MailDomainsSection(nullptr, services));
        if (!QTest::qWaitFor([section] { return !section->isLoading(); }))
            qWarning("domains not loaded");
        // Lets events already queued when the load ended run before the caller looks at the
        // widgets.
        QTest::qWait(0);
        return section;
    }

    // Picks the claims out of the server's log by method and exact path, so other requests do not
    // count. The result is a snapshot: call it again to see later claims.
    QList<localsuite::LoggedRequest> claims() const
    {
        QList<localsuite::LoggedRequest> out;
        for (const auto &r : suite_->requests())
            if (r.method == u"POST" && r.path == u"/api/v1/mail-domains")
                out << r;
        return out;
    }

    // Opens the claim dialog, types `name` and presses the button named `button`.
    void claimThrough(const QString &name, const QString &button)
    {
        // A failed check leaves this helper only, not the test that called it, which goes on with
        // its next line.
        QVERIFY(window_->click(QStringLiteral("domainClaimButton")));
        QTRY_VERIFY(window_->shows(QStringLiteral("domainClaimField")));
        window_->type(QStringLiteral("domainClaimField"), name);
        QVERIFY(window_->click(button));
        // Waits for the dialog to close, so this helper suits only claims that close it. A refused
        // claim keeps the dialog open, which is why the test of a held name goes through these
        // steps itself.
        QTRY_VERIFY(!window_->shows(QStringLiteral("domainClaimField")));
    }

private Q_SLOTS:
    void initTestCase() { PanelWindow::applyTheme(); }
    void init()
    {
        // The server comes first because the repository's client is made for it.
        suite_ = std::make_unique<LocalSuiteFixture>();
        repository_ = std::make_shared<MailDomainRepository>(apiClientFor(*suite_));
        window_ = std::make_unique<PanelWindow>();
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(): the window holds the section, which uses the
        // repository, whose client talks to the server.
        window_.reset();
        repository_.reset();
        suite_.reset();
    }

    void withoutARepositoryRetryEndsInTheSameError()
    {
        // Empties the registry as well, so that a repository registered earlier in the process
        // cannot serve the section.
        kit::ServiceRegistry::instance().reset();
        MailDomainsSection *section = openSection({});
        QCOMPARE(section->errorText(),
                 std::optional<QString>(QStringLiteral("L operation n a pas pu aboutir.")));
        QVERIFY(window_->shows(QStringLiteral("mailDomainsRetry")));
        // The spy is made after the first load has ended, so the one signal counted below belongs
        // to the retry.
        QSignalSpy settled(section, &MailDomainsSection::settled);
        QVERIFY(window_->click(QStringLiteral("mailDomainsRetry")));
        QTRY_COMPARE(settled.count(), 1);
        QVERIFY(!section->isLoading());
        QTRY_VERIFY(window_->shows(QStringLiteral("mailDomainsRetry")));
        QVERIFY(section->errorText());
    }

    void emptyThenAClaimListedPending()
    {
        MailDomainsSection *section = openSection({repository_});
        QVERIFY(window_->shows(QStringLiteral("mailDomainsEmpty")));
        QCOMPARE(window_->find<QLabel>(QStringLiteral("mailDomainsEmpty"))->text(),
                 QStringLiteral("No domain claimed."));
        window_->shoot(QStringLiteral("mail-domains-empty"));
        // The blanks and capitals are there on purpose: the checks below tell apart what is
        // trimmed before sending and what is lowered.
        claimThrough(QStringLiteral("  Exemple-Claim.TEST "), QStringLiteral("domainClaimSubmit"));
        QTRY_COMPARE(section->domains().size(), 1);
        QCOMPARE(claims().size(), 1);
        // The body has lost its blanks but kept its capitals; the lower-case form shows up only in
        // the listed domain.
        QCOMPARE(claims().first().body, QByteArray(R"({"domain":"Exemple-Claim.TEST"})"));
        const MailDomain domain = section->domains().first();
        QCOMPARE(domain.domain.rawForWire(), QStringLiteral("exemple-claim.test"));
        QCOMPARE(domain.status, QStringLiteral("PENDING"));
        // The row is named after the domain's id, so it can be looked up only once the domain is
        // in the list.
        QTRY_VERIFY(row_input::shows(QStringLiteral("mailDomain_") + domain.id, window_->window()));
        QCOMPARE(row_input::entry(QStringLiteral("mailDomain_") + domain.id)->title,
                 QStringLiteral("exemple-claim.test"));
        QCOMPARE(row_input::entry(QStringLiteral("mailDomain_") + domain.id)->trailing,
                 QStringLiteral("Pending verification"));
        QVERIFY(!window_->shows(QStringLiteral("mailDomainsEmpty")));
        window_->shoot(QStringLiteral("mail-domains-listed"));
        QVERIFY2(window_->cutTexts().isEmpty(), qPrintable(window_->cutTexts().join(u'\n')));

        // The same name again is held: the dialog stays with the name and says why, and the
        // list stays.
        QVERIFY(window_->click(QStringLiteral("domainClaimButton")));
        QTRY_VERIFY(window_->shows(QStringLiteral("domainClaimField")));
        window_->type(QStringLiteral("domainClaimField"), QStringLiteral("exemple-claim.test"));
        QVERIFY(window_->click(QStringLiteral("domainClaimSubmit")));
        // The first claim was sent with capitals and this one without, yet the server answers with
        // a conflict: both spell the same domain.
        QTRY_COMPARE(claims().size(), 2);
        QCOMPARE(claims().last().status, 409);
        QTRY_VERIFY(window_->shows(QStringLiteral("domainClaimError")));
        QCOMPARE(window_->find<QLabel>(QStringLiteral("domainClaimError"))->text(),
                 QStringLiteral("Cette action entre en conflit avec l etat actuel."));
        QCOMPARE(window_->find<QLineEdit>(QStringLiteral("domainClaimField"))->text(),
                 QStringLiteral("exemple-claim.test"));
        // The refusal is told inside the dialog alone, with no notice in the window besides.
        QVERIFY(window_->notices().isEmpty());
        QCOMPARE(section->domains().size(), 1);
        QVERIFY(window_->click(QStringLiteral("domainClaimCancel")));
        QTRY_VERIFY(!window_->shows(QStringLiteral("domainClaimField")));
    }

    // The server's status words are shown in the user's language; an unknown one as sent.
    void statusWords_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("en pending") << "en"
                                    << "PENDING"
                                    << "Pending verification";
        QTest::newRow("en verified") << "en"
                                     << "VERIFIED"
                                     << "Verified";
        QTest::newRow("fr pending") << "fr"
                                    << "PENDING"
                                    << "En attente de vérification";
        QTest::newRow("fr verified") << "fr"
                                     << "VERIFIED"
                                     << "Vérifié";
        QTest::newRow("unknown") << "fr"
                                 << "SUSPENDED"
                                 << "SUSPENDED";
    }
    void statusWords()
    {
        QFETCH(QString, language);
        QFETCH(QString, status);
        QFETCH(QString, shown);
        // The texts are looked up for the row's language directly, so the language of the window
        // plays no part.
        const AppL10n texts = lookupAppL10n(L10nLocale::fromName(language));
        QCOMPARE(MailDomainsSection::statusText(status, texts), shown);
    }

    void claimsThatSendNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("button");
        // Trimmed, this name is empty: Submit closes the dialog without sending.
        QTest::newRow("blank") << "   "
                               << "domainClaimSubmit";
        // The name could be claimed as it stands, so only the choice of Cancel keeps it from being
        // sent.
        QTest::newRow("cancel") << "kept.test"
                                << "domainClaimCancel";
    }
    void claimsThatSendNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, button);
        openSection({repository_});
        claimThrough(name, button);
        // A request sent now is the barrier: a claim the dialog had sent would have left before
        // it; once it and every logged request are answered, such a claim would show.
        (void)QCoro::waitFor(repository_->list());
        // A logged request has status 0 until it is answered, so this waits for the whole log to
        // settle before the claims are counted.
        QTRY_VERIFY(std::ranges::all_of(suite_->requests(),
                                        [](const localsuite::LoggedRequest &r) { return r.status != 0; }));
        QVERIFY(claims().isEmpty());
        QVERIFY(window_->notices().isEmpty());
    }
};

RZ_TEST_CLASS(MailDomainsSectionTest)
#include "mail_domains_section_test.moc"
