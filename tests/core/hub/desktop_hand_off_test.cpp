// Every hand-off to the desktop says when nothing took it: the suite's apps, the hub's pages,
// a mail address and a local file, each opened, refused and failing.
#include "core/hub/desktop_hand_off.h"
#include "core/hub/hub_links.h"
#include "core/hub/suite_links.h"
#include "core/widgets/notice_host.h"
#include "kit/launcher/fake_launcher.h"
#include "support/notices_seen.h"
#include "support/system_language.h"
#include "support/test_group.h"

#include <QCoroTask>
#include <QtTest>

#include <functional>

using Answer = kit::FakeLauncher::Answer;

namespace {

using Launch = std::function<QCoro::Task<bool>()>;

} // namespace

// Test data columns keep their values through Qt's meta-type system, so this std::function type is
// declared to it before addColumn and QFETCH use it. The macro specialises a Qt template and has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Launch)

class DesktopHandOffTest : public QObject {
    Q_OBJECT

    std::shared_ptr<kit::FakeLauncher> launcher;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<NoticesSeen> notices;

    // The last notice shown since the test began, or "".
    QString shown() const { return notices->last(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The common notice is compared with its English wording, so the language is fixed before
        // the first notice is built.
        useSystemLanguage("en");
        qputenv("REZADAZED_HUB_ORIGIN", "https://hub.test/");
    }
    void init()
    {
        launcher = std::make_shared<kit::FakeLauncher>();
        kit::Launcher::setCurrent(launcher);
        notices = std::make_unique<NoticesSeen>();
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
    }
    void cleanup()
    {
        // The window is destroyed while the notice recorder still exists. The fixture keeps its
        // own reference to the fake launcher until the next init replaces it.
        window.reset();
        notices.reset();
        kit::Launcher::setCurrent(nullptr);
    }

    void saysWhatNothingTook_data()
    {
        QTest::addColumn<Launch>("launch");
        QTest::addColumn<QString>("failure"); // the hand-off's own text, empty for the common one
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("said");
        // Each launch is stored as a function, not as a task: this table is built before init
        // installs the row's launcher, and a QCoro task starts running as soon as it is called.
        const QList<std::tuple<const char *, Launch, QString>> kinds = {
            {"drive app (create or upload)", [] { return SuiteLinks::ouvrirDrive(); }, QString()},
            {"hub page", [] { return HubLinks::ouvrir(QStringLiteral("/register")); }, QString()},
            {"hub search",
             [] { return HubLinks::ouvrirRecherche(QStringLiteral("all"), QStringLiteral("q")); }, QString()},
            {"mailto",
             [] {
                 return kit::Launcher::current()->openUrl(QUrl(QStringLiteral("mailto:help@x.test")),
                                                          kit::LaunchMode::platformDefault);
             },
             QStringLiteral("No mail program.")},
            {"local file",
             [] { return kit::Launcher::current()->openFile(QStringLiteral("/tmp/page.html")); }, QString()},
        };
        // Five kinds times three answers give fifteen rows. A launch that throws expects the same
        // notice as one that is refused.
        for (const auto &[name, launch, failure] : kinds) {
            QTest::addRow("%s: opened", name) << launch << failure << Answer::opened << false;
            QTest::addRow("%s: refused", name) << launch << failure << Answer::notOpened << true;
            QTest::addRow("%s: failing", name) << launch << failure << Answer::fails << true;
        }
    }
    void saysWhatNothingTook()
    {
        QFETCH(Launch, launch);
        QFETCH(QString, failure);
        QFETCH(Answer, answer);
        QFETCH(bool, said);
        // The answer has to be set before launch() runs in the next statement, because that call
        // already reaches the launcher.
        launcher->answerOthers(answer);
        // waitFor rethrows what a task throws, so a failing row passes only if run turns the
        // launch error into false.
        const bool opened = QCoro::waitFor(DesktopHandOff::run(window.get(), launch(), failure));
        QCOMPARE(opened, !said);
        // Without this, a hand-off that never reached the launcher could pass the refused rows.
        // The number of calls is left open because opening the drive tries a second address after
        // a refusal.
        QVERIFY(!launcher->calls().isEmpty());
        const QString expected = failure.isEmpty() ? QStringLiteral(
                                     "Could not open it: no application on this computer took it.")
                                                   : failure;
        // The mail row expects "No mail program." and the other refused rows the common text. An
        // opened row expects an empty string, meaning that no notice appeared at all.
        QCOMPARE(shown(), said ? expected : QString());
    }

    // A hand-off whose caller says the outcome in its own words (a status line both ways)
    // gets the failure line, never an error that a caller without a catch of its own swallows.
    void aStatusLineSaysTheFailure_data()
    {
        QTest::addColumn<Answer>("answer");
        // An index shared by the row names, the conditional chain and the expected array of the
        // test below. A new kind has to be added to all three in the same position.
        QTest::addColumn<int>("kind");
        for (const Answer answer : {Answer::notOpened, Answer::fails}) {
            const char *how = answer == Answer::fails ? "failing" : "refused";
            QTest::addRow("groups page, %s", how) << answer << 0;
            QTest::addRow("hub search, %s", how) << answer << 1;
            QTest::addRow("chat share, %s", how) << answer << 2;
            QTest::addRow("new document, %s", how) << answer << 3;
        }
    }
    void aStatusLineSaysTheFailure()
    {
        QFETCH(Answer, answer);
        QFETCH(int, kind);
        launcher->answerOthers(answer);
        // Only the chosen branch is evaluated, so a row starts one hand-off. An error thrown
        // inside the coroutine is kept in the task and comes out at waitFor, which is why the try
        // block starts there.
        QCoro::Task<QString> status = kind == 0   ? HubLinks::gererGroupes()
                                      : kind == 1 ? HubLinks::rechercherDans(QStringLiteral("all"),
                                                                             QStringLiteral("q"))
                                      : kind == 2 ? SuiteLinks::partagerDansTalk(QStringLiteral("body"),
                                                                                 QStringLiteral("Subject"))
                                                  : SuiteLinks::creerDocument(QStringLiteral("document"));
        const QString expected[] = {QStringLiteral("Impossible d'ouvrir DozozAdove."),
                                    QStringLiteral("Impossible d'ouvrir le hub DozozAdove."),
                                    QStringLiteral("Impossible d'ouvrir RerurOvur."),
                                    QStringLiteral("Impossible d'ouvrir DozozAdove.")};
        QString said;
        try {
            said = QCoro::waitFor(std::move(status));
        } catch (...) {
            QFAIL("the launch error reached the caller");
        }
        QCOMPARE(said, expected[kind]);
        QVERIFY(!launcher->calls().isEmpty());
    }

    // The notice reaches the window even when the view that asked is gone meanwhile.
    void saysItAfterTheViewWentAway()
    {
        launcher->answerOthers(Answer::notOpened);
        // The view is a child of the test window, which outlives it and remains as the place for
        // the notice. Deleting the child also takes it off the parent's list, so cleanup does not
        // delete it twice.
        auto *view = new QWidget(window.get());
        view->show();
        // The task is created while the view is alive and awaited only after its deletion.
        // Whatever run does from then on must not go through the view pointer.
        QCoro::Task<bool> handed = DesktopHandOff::run(view, SuiteLinks::ouvrirDrive());
        delete view;
        QVERIFY(!QCoro::waitFor(std::move(handed)));
        QCOMPARE(shown(), QStringLiteral("Could not open it: no application on this computer took it."));
    }
};

RZ_TEST_CLASS(DesktopHandOffTest)
#include "desktop_hand_off_test.moc"
