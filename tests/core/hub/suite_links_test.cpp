/*
 * Checks the links that lead to the suite's apps and to the hub, first as plain addresses and then
 * as launches with the status line they return. A suite launch tries the app's own scheme first
 * and turns to an https page of the hub when that is refused or throws; the status line reports a
 * failure only when both are exhausted. Hub pages go straight to https. Each test row gets a new
 * fake launcher, whose recorded calls tell which addresses were tried and in what order. Tests
 * that launch twice keep adding to that record, so they read its last entry or clear it in
 * between.
 */
#include "core/hub/hub_links.h"
#include "core/hub/suite_links.h"
#include "kit/launcher/fake_launcher.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QtTest>

using Answer = kit::FakeLauncher::Answer;

class SuiteLinksTest : public QObject {
    Q_OBJECT

private:
    // Shared with kit::Launcher as the current launcher. The fixture keeps its own reference to
    // set answers and read the calls.
    std::shared_ptr<kit::FakeLauncher> launcher;

    // The addresses launched so far, oldest first, in encoded form. The encoding is part of what
    // the tests compare, and a display form could show some escapes decoded.
    QStringList opened() const
    {
        QStringList out;
        for (const auto &call : launcher->calls())
            out.append(QString::fromUtf8(call.url.toEncoded()));
        return out;
    }

private Q_SLOTS:
    void initTestCase() { qputenv("REZADAZED_HUB_ORIGIN", "https://hub.test/"); }
    void init()
    {
        // A fake with no answer set reports every launch as opened, which is why several tests
        // below check success without preparing anything.
        launcher = std::make_shared<kit::FakeLauncher>();
        kit::Launcher::setCurrent(launcher);
    }
    void cleanup() { kit::Launcher::setCurrent(nullptr); }

    void buildsAddresses_data()
    {
        QTest::addColumn<QUrl>("uri");
        QTest::addColumn<QString>("expected");
        // Values are form-encoded: a space becomes "+", "&" becomes "%26" and "é" becomes
        // "%C3%A9". A bare "&" in the subject would end the share value early. The share parameter
        // comes before text.
        QTest::newRow("share with text")
            << SuiteLinks::talkShare(QStringLiteral("Lien: a&b"), QStringLiteral("Réunion du 3 & 4"))
            << "rerurovur://chat?share=R%C3%A9union+du+3+%26+4&text=Lien%3A+a%26b";
        // A null text leaves the parameter out altogether instead of sending an empty "text=".
        QTest::newRow("share without text")
            << SuiteLinks::talkShare(QString(), QStringLiteral("Objet")) << "rerurovur://chat?share=Objet";
        // The plus sign of the mail address must become "%2B", since a bare "+" would be read back
        // as a space.
        QTest::newRow("conversation") << SuiteLinks::talkConversation(QStringLiteral("léa+x@corp.test"))
                                      << "rerurovur://chat?to=l%C3%A9a%2Bx%40corp.test";
        QTest::newRow("drive") << SuiteLinks::drive() << "dozozadove://drive";
        QTest::newRow("drive create")
            << SuiteLinks::drive(QStringLiteral("spreadsheet")) << "dozozadove://drive?create=spreadsheet";
        QTest::newRow("hub without query")
            << HubLinks::uri(QStringLiteral("/forgot-password")) << "https://hub.test/forgot-password";
        // An explicitly empty query gives the same address as none, without a trailing "?".
        QTest::newRow("hub empty query")
            << HubLinks::uri(QStringLiteral("/drive"), {}) << "https://hub.test/drive";
        // Parameters keep the order in which they were given: q stays before a and is not sorted
        // after it.
        QTest::newRow("hub query in order")
            << HubLinks::uri(QStringLiteral("/search"), {{"q", "c++ devis"}, {"a", "1"}})
            << "https://hub.test/search?q=c%2B%2B+devis&a=1";
    }
    void buildsAddresses()
    {
        QFETCH(QUrl, uri);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromUtf8(uri.toEncoded()), expected);
    }

    void shareFallsBackToTheHub_data()
    {
        QTest::addColumn<Answer>("app");
        QTest::addColumn<Answer>("hub");
        QTest::addColumn<int>("launches");
        QTest::addColumn<QString>("text");
        const QString ok = QStringLiteral("Partagé dans RerurOvur : « Devis & co ».");
        const QString ko = QStringLiteral("Impossible d'ouvrir RerurOvur.");
        // The hub is set to refuse here, yet one launch and the success text are expected: once
        // the app opens, the hub must not be tried.
        QTest::newRow("app opens") << Answer::opened << Answer::notOpened << 1 << ok;
        QTest::newRow("no app, hub opens") << Answer::notOpened << Answer::opened << 2 << ok;
        // An error from the app's launch counts as a refusal and leads on to the hub, instead of
        // ending the share.
        QTest::newRow("app launch fails, hub opens") << Answer::fails << Answer::opened << 2 << ok;
        QTest::newRow("nothing opens") << Answer::notOpened << Answer::notOpened << 2 << ko;
    }
    void shareFallsBackToTheHub()
    {
        QFETCH(Answer, app);
        QFETCH(Answer, hub);
        QFETCH(int, launches);
        QFETCH(QString, text);
        // Answers are set by scheme, so the app and the hub can behave differently within one
        // share.
        launcher->answer(QStringLiteral("rerurovur"), app);
        launcher->answer(QStringLiteral("https"), hub);
        QCOMPARE(QCoro::waitFor(
                     SuiteLinks::partagerDansTalk(QStringLiteral("corps"), QStringLiteral("Devis & co"))),
                 text);
        QCOMPARE(launcher->calls().size(), launches);
        // The app comes first in every row, whatever it answers. The subject is encoded here,
        // while the status line shows it as given.
        QCOMPARE(opened().first(), QStringLiteral("rerurovur://chat?share=Devis+%26+co&text=corps"));
        // The hub address carries the same query under /talk, so the subject and the text survive
        // the fallback.
        if (launches == 2)
            QCOMPARE(opened().last(), QStringLiteral("https://hub.test/talk?share=Devis+%26+co&text=corps"));
        for (const auto &call : launcher->calls())
            QCOMPARE(call.mode, kit::LaunchMode::externalApplication);
    }

    // A hub launch that fails is said like one nothing took: the status line names the
    // failure instead of an error that a caller without its own catch would swallow.
    void aHubLaunchErrorIsSaidAsAFailure()
    {
        launcher->answer(QStringLiteral("rerurovur"), Answer::notOpened);
        launcher->answer(QStringLiteral("https"), Answer::fails);
        // Although the hub launch is the one that throws, the text names the app the user asked
        // for.
        QCOMPARE(QCoro::waitFor(
                     SuiteLinks::conversationAvec(QStringLiteral("a@b.test"), QStringLiteral("Ana"))),
                 QStringLiteral("Impossible d'ouvrir RerurOvur."));
        // Shows that the https address really was tried, so the failure text does not come from
        // the app's refusal alone.
        QCOMPARE(opened().last(), QStringLiteral("https://hub.test/talk?to=a%40b.test"));
    }

    void conversationTexts()
    {
        // The mail address goes into the link and the display name into the status line.
        QCOMPARE(QCoro::waitFor(
                     SuiteLinks::conversationAvec(QStringLiteral("a@b.test"), QStringLiteral("Ana Lopez"))),
                 QStringLiteral("Conversation RerurOvur ouverte avec Ana Lopez."));
        // No scheme has an answer of its own in this test, so this one applies to the app and to
        // the hub alike.
        launcher->answerOthers(Answer::notOpened);
        QCOMPARE(QCoro::waitFor(
                     SuiteLinks::conversationAvec(QStringLiteral("a@b.test"), QStringLiteral("Ana"))),
                 QStringLiteral("Impossible d'ouvrir RerurOvur."));
    }

    void createsDocumentsInTheDrive_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("native");
        QTest::newRow("document") << "document"
                                  << "dozozadove://drive?create=document";
        // The French label is translated into the keyword used in the link: "feuille de calcul"
        // becomes "spreadsheet".
        QTest::newRow("spreadsheet") << "feuille de calcul"
                                     << "dozozadove://drive?create=spreadsheet";
        QTest::newRow("presentation") << "présentation"
                                      << "dozozadove://drive?create=presentation";
        // A label without a translation is not refused. It is passed on encoded, with its space as
        // "+".
        QTest::newRow("other label") << "note vocale"
                                     << "dozozadove://drive?create=note+vocale";
    }
    void createsDocumentsInTheDrive()
    {
        QFETCH(QString, kind);
        QFETCH(QString, native);
        // The status line repeats the label as the caller gave it, not the keyword from the link.
        QCOMPARE(QCoro::waitFor(SuiteLinks::creerDocument(kind)),
                 QStringLiteral("DozozAdove ouvert : créez votre ") + kind
                     + QStringLiteral(" depuis « Nouveau »."));
        // The whole list is compared, so a successful app launch must be the only one.
        QCOMPARE(opened(), QStringList{native});

        // Empties the record of the first launch, so that what follows sees only the second
        // attempt.
        launcher->clear();
        launcher->answer(QStringLiteral("dozozadove"), Answer::notOpened);
        launcher->answer(QStringLiteral("https"), Answer::notOpened);
        QCOMPARE(QCoro::waitFor(SuiteLinks::creerDocument(kind)),
                 QStringLiteral("Impossible d'ouvrir DozozAdove."));
        // The fallback opens the plain drive page: the requested kind is not carried over to the
        // hub.
        QCOMPARE(opened().last(), QStringLiteral("https://hub.test/drive"));
    }

    void opensTheDrive()
    {
        // Here the caller gets a plain bool and no status line, so the wording of a failure is
        // left to it.
        QCOMPARE(QCoro::waitFor(SuiteLinks::ouvrirDrive()), true);
        QCOMPARE(opened(), QStringList{"dozozadove://drive"});
        launcher->answerOthers(Answer::notOpened);
        QCOMPARE(QCoro::waitFor(SuiteLinks::ouvrirDrive()), false);
        QCOMPARE(opened().last(), QStringLiteral("https://hub.test/drive"));
    }

    void hubPages_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("address");
        // The scope chooses the page: "files" searches within /drive and "all" uses /search, both
        // with the words in q.
        QTest::newRow("files") << "files"
                               << "https://hub.test/drive?q=rapport+2026";
        QTest::newRow("all") << "all"
                             << "https://hub.test/search?q=rapport+2026";
    }
    void hubPages()
    {
        QFETCH(QString, scope);
        QFETCH(QString, address);
        QCOMPARE(QCoro::waitFor(HubLinks::rechercherDans(scope, QStringLiteral("rapport 2026"))),
                 QStringLiteral("Recherche « rapport 2026 » ouverte dans le hub."));
        // A single https address is expected, so a search does not try an app scheme first.
        QCOMPARE(opened(), QStringList{address});
        launcher->answerOthers(Answer::notOpened);
        // A failed search names the hub, unlike the failure text for managing groups below. The
        // two texts are separate and have to be changed separately.
        QCOMPARE(QCoro::waitFor(HubLinks::rechercherDans(scope, QStringLiteral("x"))),
                 QStringLiteral("Impossible d'ouvrir le hub DozozAdove."));
    }

    void manageGroups()
    {
        QCOMPARE(QCoro::waitFor(HubLinks::gererGroupes()),
                 QStringLiteral("Paramètres de l'organisation ouverts : groupes et membres."));
        // As with searches, the settings page is opened on the hub directly, in one launch.
        QCOMPARE(opened(), QStringList{"https://hub.test/hub/settings"});
        launcher->answerOthers(Answer::notOpened);
        QCOMPARE(QCoro::waitFor(HubLinks::gererGroupes()), QStringLiteral("Impossible d'ouvrir DozozAdove."));
    }
};

RZ_TEST_CLASS(SuiteLinksTest)
#include "suite_links_test.moc"
