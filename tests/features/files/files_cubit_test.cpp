// The files holder against the local server: which drive it picks, what each section asks,
// stale answers, failures and restoring.
#include "features/files/application/files_cubit.h"
#include "features/files/data/files_repository.h"
#include "kit/http/http_client.h"
#include "support/api_client_for.h"
#include "support/test_group.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>

// Runs a real FilesCubit over a repository, an API client and a local HTTP server, and judges it
// by two things: the requests the server logged and the state the cubit ends in. init() builds the
// server, client and repository anew for each test function and data row, and the test then
// creates its own cubit. A test waits for the cubit's coroutine with QCoro::waitFor before it
// reads requestLines() or loaded(). Fault rules added to the suite replace an answer or hold it
// back, which is how missing drives, late answers and timeouts are produced.
class FilesCubitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void picksTheDrive_data();
    void picksTheDrive();
    void firstLoadAsksTheDrivesThenTheHome();
    void sectionsAskTheirListing_data();
    void sectionsAskTheirListing();
    void withoutDrivesAsksAgain();
    void sharedByMeSwitch();
    void staleAnswerIsDropped();
    void timeoutBecomesAnError();
    void restores();

private:
    QStringList requestLines() const;
    // Gives null while the cubit is loading or has failed, so a test checks the pointer before
    // reading through it. It points into the cubit's own state, so it is fetched again after a
    // call that may change that state.
    const FilesLoaded *loaded(const FilesCubit &cubit) const
    {
        return std::get_if<FilesLoaded>(&cubit.state());
    }

    // Each of these three needs the one above it: the client talks to the suite, and the
    // repository calls through the client.
    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<MailApiClient> api_;
    std::shared_ptr<FilesRepository> repository_;
};

// Clearing the log comes last, so that whatever was logged during the set-up does not shift the
// exact counts and positions the tests compare.
void FilesCubitTest::init()
{
    suite_ = std::make_unique<LocalSuiteFixture>();
    api_ = apiClientFor(*suite_);
    repository_ = std::make_shared<FilesRepository>(api_);
    suite_->clearRequests();
}

// Releases in the reverse order of init(), so the server is still there while the repository and
// the client go away.
void FilesCubitTest::cleanup()
{
    repository_.reset();
    api_.reset();
    suite_.reset();
}

// Writes each logged request as "METHOD path?query". The "?" is left out for an empty query, so
// the drives call reads "GET /api/v1/drives" and whole lines can be compared.
QStringList FilesCubitTest::requestLines() const
{
    QStringList lines;
    for (const auto &r : suite_->requests())
        lines << r.method + QLatin1Char(' ') + r.path
                     + (r.query.isEmpty() ? QString() : QLatin1Char('?') + r.query);
    return lines;
}

// picked is both an index into types and the expected id, because the test numbers the drives by
// position.
void FilesCubitTest::picksTheDrive_data()
{
    QTest::addColumn<QStringList>("types"); // "-" for no type
    QTest::addColumn<int>("picked");        // -1: none
    QTest::newRow("lower-case personal second")
        << QStringList{QStringLiteral("TEAM"), QStringLiteral("personal")} << 1;
    QTest::newRow("none personal: the first")
        << QStringList{QStringLiteral("TEAM"), QStringLiteral("-")} << 0;
    QTest::newRow("no drives") << QStringList{} << -1;
}

void FilesCubitTest::picksTheDrive()
{
    QFETCH(QStringList, types);
    QFETCH(int, picked);
    QList<Drive> drives;
    for (int i = 0; i < types.size(); ++i) {
        Drive d;
        d.id = QString::number(i);
        // "-" leaves the optional type unset, which is a different case from an empty text.
        if (types.at(i) != QLatin1String("-"))
            d.type = types.at(i);
        drives << d;
    }
    const std::optional<Drive> drive = FilesCubit::pickDrive(drives);
    // For "no drives", picked is -1, so -1 >= 0 is false and an empty optional is expected; the id
    // is then not compared.
    QCOMPARE(drive.has_value(), picked >= 0);
    if (drive)
        QCOMPARE(drive->id, QString::number(picked));
}

void FilesCubitTest::firstLoadAsksTheDrivesThenTheHome()
{
    FilesCubit cubit(repository_);
    QVERIFY(std::holds_alternative<FilesLoading>(cubit.state()));
    QCoro::waitFor(cubit.load());
    const QStringList lines = requestLines();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("GET /api/v1/drives"));
    // Only the drives call has a fixed place. The two home listings are looked up with contains(),
    // so either may reach the server first.
    QVERIFY(lines.contains(QStringLiteral("GET /api/v1/drives/shared-with-me?limit=12")));
    QVERIFY(lines.contains(QStringLiteral("GET /api/v1/drives/recent-items?limit=30")));
    const FilesLoaded *state = loaded(cubit);
    QVERIFY(state);
    QCOMPARE(state->section, FilesSection::accueil);
    QVERIFY(!state->shared.isEmpty());
    QVERIFY(!state->recent.isEmpty());
    // The home fills shared and recent; items belongs to the sections that show a single listing.
    QVERIFY(state->items.isEmpty());
    QCOMPARE(cubit.drive()->id, QStringLiteral("drv-perso"));
}

// An empty request means the section asks for no listing of its own. Sections sharing an endpoint
// differ by limit: shared-with-me takes 50 for sharing and 100 for people, against 12 on the home.
void FilesCubitTest::sectionsAskTheirListing_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("request");
    QTest::newRow("my files") << int(FilesSection::mesFichiers)
                              << QStringLiteral("GET /api/v1/drives/drv-perso/items/itm-root/children");
    QTest::newRow("sharing") << int(FilesSection::partage)
                             << QStringLiteral("GET /api/v1/drives/shared-with-me?limit=50");
    QTest::newRow("favourites") << int(FilesSection::favoris)
                                << QStringLiteral("GET /api/v1/starred?limit=100");
    QTest::newRow("trash") << int(FilesSection::corbeille)
                           << QStringLiteral("GET /api/v1/drives/drv-perso/trash");
    QTest::newRow("people") << int(FilesSection::personnes)
                            << QStringLiteral("GET /api/v1/drives/shared-with-me?limit=100");
    QTest::newRow("media") << int(FilesSection::media)
                           << QStringLiteral("GET /api/v1/drives/recent-items?limit=200");
    QTest::newRow("libraries: nothing") << int(FilesSection::bibliotheques) << QString();
    QTest::newRow("meetings: nothing") << int(FilesSection::reunions) << QString();
}

void FilesCubitTest::sectionsAskTheirListing()
{
    QFETCH(int, section);
    QFETCH(QString, request);
    FilesCubit cubit(repository_);
    QCoro::waitFor(cubit.open(FilesSection(section)));
    const QStringList lines = requestLines();
    // A new cubit knows no drive, so even a section without a listing asks for the drives first.
    // mid(1) is what follows: one listing or nothing.
    QCOMPARE(lines.first(), QStringLiteral("GET /api/v1/drives"));
    QCOMPARE(lines.mid(1), request.isEmpty() ? QStringList{} : QStringList{request});
    const FilesLoaded *state = loaded(cubit);
    QVERIFY(state);
    QCOMPARE(state->section, FilesSection(section));
    // The media request names only a limit, no file type, so this checks that the loaded state
    // keeps media items alone.
    if (FilesSection(section) == FilesSection::media) {
        QVERIFY(!state->items.isEmpty());
        for (const DriveItem &item : state->items)
            QVERIFY2(item.isMedia(), qPrintable(item.name.rawForWire()));
    }
    if (FilesSection(section) == FilesSection::mesFichiers)
        QVERIFY(!state->items.isEmpty());
    // Opening the current section again reloads it.
    suite_->clearRequests();
    // The drive is known by now, so the whole log must be the listing alone, without another
    // drives call.
    QCoro::waitFor(cubit.open(FilesSection(section)));
    QCOMPARE(requestLines(), request.isEmpty() ? QStringList{} : QStringList{request});
}

void FilesCubitTest::withoutDrivesAsksAgain()
{
    localsuite::FaultRule noDrives;
    noDrives.method = QStringLiteral("GET");
    noDrives.path = QStringLiteral("/api/v1/drives");
    noDrives.status = 200;
    noDrives.body = R"({"data":[]})";
    // Keeps the rule in force, so the later load() also gets an empty drive list.
    noDrives.count = -1;
    suite_->addFault(noDrives);
    FilesCubit cubit(repository_);
    QCoro::waitFor(cubit.open(FilesSection::mesFichiers));
    // The children listing needs a drive id in its path, so without a drive it is not sent and the
    // section loads empty.
    QCOMPARE(requestLines(), QStringList{QStringLiteral("GET /api/v1/drives")});
    QVERIFY(loaded(cubit) && loaded(cubit)->items.isEmpty());
    QCoro::waitFor(cubit.load());
    QCOMPARE(requestLines().size(), 2); // the drives again, and nothing else
    suite_->clearRequests();
    // Restoring needs a drive too: the call gives false without sending anything.
    QVERIFY(!QCoro::waitFor(cubit.restore(QStringLiteral("itm-devis"))));
    QVERIFY(suite_->requests().isEmpty());
}

void FilesCubitTest::sharedByMeSwitch()
{
    FilesCubit cubit(repository_);
    QSignalSpy changes(&cubit, &kit::CubitBase::changed);
    // false is already the value, so the call neither asks the server nor signals a change.
    QCoro::waitFor(cubit.setSharedByMe(false));
    QVERIFY(suite_->requests().isEmpty());
    QCOMPARE(changes.size(), 0);
    QCoro::waitFor(cubit.open(FilesSection::partage));
    suite_->clearRequests();
    QCoro::waitFor(cubit.setSharedByMe(true));
    // The other direction has its own endpoint, which takes size where shared-with-me takes limit.
    QCOMPARE(requestLines(), QStringList{QStringLiteral("GET /api/v1/drives/shared-by-me?size=50")});
    QVERIFY(loaded(cubit) && loaded(cubit)->sharedByMe);
    QCOMPARE(loaded(cubit)->shared.size(), 2);
}

void FilesCubitTest::staleAnswerIsDropped()
{
    FilesCubit cubit(repository_);
    // With the drive already known, the two calls to open() below send only their listings.
    QCoro::waitFor(cubit.load()); // the drive is known
    localsuite::FaultRule slowTrash;
    slowTrash.method = QStringLiteral("GET");
    slowTrash.path = QStringLiteral("/api/v1/drives/drv-perso/trash");
    // The trash's answer is kept back until the other section is shown.
    const auto held = std::make_shared<std::atomic<bool>>(true);
    // Lets the answer go even when a failed check returns early. The flag is shared because the
    // rule keeps a copy of the lambda, and atomic because the server may read it from another
    // thread.
    const auto release = qScopeGuard([held] { held->store(false); });
    slowTrash.holdWhile = [held] { return held->load(); };
    suite_->addFault(slowTrash);
    // Not awaited: this call stays in flight while the next section opens and finishes.
    auto trash = cubit.open(FilesSection::corbeille);
    QCoro::waitFor(cubit.open(FilesSection::mesFichiers));
    QCOMPARE(loaded(cubit)->section, FilesSection::mesFichiers);
    // Created after the second section has loaded, so a signal counted here can only come from the
    // late trash answer.
    QSignalSpy changes(&cubit, &kit::CubitBase::changed);
    held->store(false);
    QCoro::waitFor(std::move(trash)); // the trash answers last and is not shown
    QCOMPARE(changes.size(), 0);
    QCOMPARE(loaded(cubit)->section, FilesSection::mesFichiers);
}

void FilesCubitTest::timeoutBecomesAnError()
{
    // A short limit keeps the test quick; the held answer is certain to outlast it.
    api_->http()->setReceiveTimeout(std::chrono::milliseconds(300));
    localsuite::FaultRule slow;
    slow.method = QStringLiteral("GET");
    slow.path = QStringLiteral("/api/v1/drives/recent-items");
    // Kept back until the client gave up waiting.
    const auto held = std::make_shared<std::atomic<bool>>(true);
    const auto release = qScopeGuard([held] { held->store(false); });
    slow.holdWhile = [held] { return held->load(); };
    suite_->addFault(slow);
    FilesCubit cubit(repository_);
    QCoro::waitFor(cubit.load());
    held->store(false);
    // Only recent-items is held. One failed listing is enough to turn the whole home load into an
    // error, even though shared-with-me was answered.
    const auto *failed = std::get_if<FilesError>(&cubit.state());
    QVERIFY(failed);
    QCOMPARE(failed->error.kind(), AppErrorKind::timeout);
}

void FilesCubitTest::restores()
{
    FilesCubit cubit(repository_);
    QCoro::waitFor(cubit.open(FilesSection::corbeille));
    QCOMPARE(loaded(cubit)->items.size(), 3);
    suite_->clearRequests();
    QVERIFY(QCoro::waitFor(cubit.restore(QStringLiteral("itm-devis"))));
    // The order matters: the trash is read again only after the restore was accepted, which brings
    // the rows from 3 to 2.
    QCOMPARE(requestLines(),
             (QStringList{QStringLiteral("POST /api/v1/drives/drv-perso/trash/itm-devis/restore"),
                          QStringLiteral("GET /api/v1/drives/drv-perso/trash")}));
    QCOMPARE(loaded(cubit)->items.size(), 2);
    // A refused restore changes nothing and reloads nothing.
    QSignalSpy changes(&cubit, &kit::CubitBase::changed);
    // The item left the trash with the first call, so the server refuses the same id now.
    QVERIFY(!QCoro::waitFor(cubit.restore(QStringLiteral("itm-devis"))));
    QCOMPARE(changes.size(), 0);
    QCOMPARE(loaded(cubit)->items.size(), 2);
}

// The .moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
RZ_TEST_CLASS(FilesCubitTest)
#include "files_cubit_test.moc"
