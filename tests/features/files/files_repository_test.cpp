// The drive REST calls as the server sees them: paths, queries, encoded ids, the envelope and
// what a bad answer does.
#include "core/error/app_error.h"
#include "features/files/data/files_repository.h"
#include "support/api_client_for.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QtTest>

// Calls FilesRepository directly against a local HTTP server and checks both sides of each call:
// the request as logged, through lastRequest(), and the decoded result or error. init() starts a
// new server for each test and data row and empties its log. Where the content of the answer
// matters, answerWith() makes the server give a fixed body to GET calls. Calls expected to fail go
// through outcomeOf(), which hands the error back as a value to inspect.
class FilesRepositoryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void sendsTheListings_data();
    void sendsTheListings();
    void readsTheSeed();
    void encodesIds();
    void answerShapes_data();
    void answerShapes();
    void restorePostsAnEmptyObject();

private:
    localsuite::LoggedRequest lastRequest() const;
    void answerWith(const QByteArray &body);

    // Declared before the repository, so the server also outlives it when the members are
    // destroyed.
    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<FilesRepository> repository_;
};

void FilesRepositoryTest::init()
{
    suite_ = std::make_unique<LocalSuiteFixture>();
    repository_ = std::make_shared<FilesRepository>(apiClientFor(*suite_));
    suite_->clearRequests();
}

void FilesRepositoryTest::cleanup()
{
    repository_.reset();
    suite_.reset();
}

// An empty log gives a default request, so a call that sent nothing fails on the compared fields
// instead of reading past the end of the list.
localsuite::LoggedRequest FilesRepositoryTest::lastRequest() const
{
    const auto requests = suite_->requests();
    return requests.isEmpty() ? localsuite::LoggedRequest{} : requests.last();
}

// The wildcard path and the count of -1 keep this answer in place for GET calls under /api/v1/,
// whichever listing the test then uses.
void FilesRepositoryTest::answerWith(const QByteArray &body)
{
    localsuite::FaultRule fault;
    fault.method = QStringLiteral("GET");
    fault.path = QStringLiteral("/api/v1/*");
    fault.status = 200;
    fault.body = body;
    fault.count = -1;
    suite_->addFault(fault);
}

// The call numbers must match the cases of the switch in sendsTheListings().
void FilesRepositoryTest::sendsTheListings_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::newRow("drives") << 0 << QStringLiteral("/api/v1/drives") << QString();
    // Called without an argument, so this row pins the repository's default of 50; the row with 12
    // passes its limit itself.
    QTest::newRow("recent, default limit")
        << 1 << QStringLiteral("/api/v1/drives/recent-items") << QStringLiteral("limit=50");
    QTest::newRow("shared with me, 12")
        << 2 << QStringLiteral("/api/v1/drives/shared-with-me") << QStringLiteral("limit=12");
    QTest::newRow("shared by me takes size")
        << 3 << QStringLiteral("/api/v1/drives/shared-by-me") << QStringLiteral("size=50");
    QTest::newRow("starred") << 4 << QStringLiteral("/api/v1/starred") << QStringLiteral("limit=100");
    QTest::newRow("trash") << 5 << QStringLiteral("/api/v1/drives/drv-perso/trash") << QString();
    QTest::newRow("children") << 6 << QStringLiteral("/api/v1/drives/drv-perso/items/itm-root/children")
                              << QString();
}

void FilesRepositoryTest::sendsTheListings()
{
    QFETCH(int, call);
    QFETCH(QString, path);
    QFETCH(QString, query);
    // A number without a case sends nothing. The log was cleared in init(), so the method check
    // below then fails.
    switch (call) {
    case 0:
        QCoro::waitFor(repository_->loadDrives());
        break;
    case 1:
        QCoro::waitFor(repository_->loadRecent());
        break;
    case 2:
        QCoro::waitFor(repository_->loadSharedWithMe(12));
        break;
    case 3:
        QCoro::waitFor(repository_->loadSharedByMe());
        break;
    case 4:
        QCoro::waitFor(repository_->loadStarred());
        break;
    case 5:
        QCoro::waitFor(repository_->loadTrash(QStringLiteral("drv-perso")));
        break;
    case 6:
        QCoro::waitFor(repository_->loadChildren(QStringLiteral("drv-perso"), QStringLiteral("itm-root")));
        break;
    }
    const auto request = lastRequest();
    QCOMPARE(request.method, QStringLiteral("GET"));
    QCOMPARE(request.path, path);
    QCOMPARE(request.query, query);
    // A 200 shows that the server knows the path, not merely that the path has the expected
    // spelling.
    QCOMPARE(request.status, 200);
}

void FilesRepositoryTest::readsTheSeed()
{
    const QList<Drive> drives = QCoro::waitFor(repository_->loadDrives());
    QCOMPARE(drives.size(), 2);
    QCOMPARE(drives.at(0).type, std::optional<QString>(QStringLiteral("TEAM")));
    // The root folder is an item like others: its id comes with the drive, and its children are
    // the drive's top level.
    const QList<DriveItem> children = QCoro::waitFor(
        repository_->loadChildren(drives.at(1).id, drives.at(1).rootItemId));
    QVERIFY(children.size() > 3);
    QVERIFY(children.first().isFolder()); // folders first
    const QList<SharedItem> shared = QCoro::waitFor(repository_->loadSharedWithMe());
    QVERIFY(!shared.isEmpty());
    QVERIFY(!shared.first().item.id.isEmpty());
    QCOMPARE(QCoro::waitFor(repository_->loadTrash(drives.at(1).id)).size(), 3);
}

void FilesRepositoryTest::encodesIds()
{
    // An id holding "/" or "?" must stay one path segment.
    const auto trash = outcomeOf(repository_->loadTrash(QStringLiteral("d/1")));
    QVERIFY(!trash.ok());
    QCOMPARE(AppError::from(trash.error).kind(), AppErrorKind::notFound);
    // Without encoding, the slash in "d/1" would give /drives/d/1/trash, one segment too many.
    QCOMPARE(lastRequest().path, QStringLiteral("/api/v1/drives/d%2F1/trash"));
    const auto children = outcomeOf(
        repository_->loadChildren(QStringLiteral("drv-perso"), QStringLiteral("a?b")));
    QVERIFY(!children.ok());
    QCOMPARE(lastRequest().path, QStringLiteral("/api/v1/drives/drv-perso/items/a%3Fb/children"));
    // A raw "?" would end the path at "a" and turn "b/children" into the query, so the query must
    // be empty.
    QCOMPARE(lastRequest().query, QString());
}

// count is the expected list size from 0 up; the negative values select which error answerShapes()
// expects.
void FilesRepositoryTest::answerShapes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count"); // -1: malformed answer, -2: unreadable element
    QTest::newRow("empty object") << QByteArray("{}") << 0;
    // No body, no data field and null data all count as an empty list, not as an error.
    QTest::newRow("empty body") << QByteArray() << 0;
    QTest::newRow("null data") << QByteArray(R"({"data":null})") << 0;
    QTest::newRow("data is an object") << QByteArray(R"({"data":{"id":"a"}})") << -1;
    // One unreadable element fails the whole list: the good element "a" before it is not returned
    // on its own.
    QTest::newRow("an element is a text") << QByteArray(R"({"data":[{"id":"a"},"b"]})") << -2;
    QTest::newRow("an element without id") << QByteArray(R"({"data":[{"id":"a"},{"name":"b"}]})") << -2;
    QTest::newRow("two items") << QByteArray(R"({"data":[{"id":"a"},{"id":"b"}]})") << 2;
}

void FilesRepositoryTest::answerShapes()
{
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    answerWith(body);
    const auto outcome = outcomeOf(repository_->loadStarred());
    if (count >= 0) {
        QVERIFY(outcome.ok());
        // The cast is needed because QCOMPARE wants both sides of one type and size() is wider
        // than int.
        QCOMPARE(int(outcome.value->size()), count);
        return;
    }
    QVERIFY(!outcome.ok());
    const AppError error = AppError::from(outcome.error);
    // A wrong envelope is reported as a server error with its own code; a bad element inside a
    // correct list comes out as kind unknown.
    if (count == -1) {
        QCOMPARE(error.kind(), AppErrorKind::server);
        QCOMPARE(error.code(), std::optional<QString>(QStringLiteral("MALFORMED_RESPONSE")));
    } else {
        QCOMPARE(error.kind(), AppErrorKind::unknown);
    }
}

void FilesRepositoryTest::restorePostsAnEmptyObject()
{
    QCoro::waitFor(repository_->restoreFromTrash(QStringLiteral("drv-perso"), QStringLiteral("itm-devis")));
    const auto request = lastRequest();
    QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(request.path, QStringLiteral("/api/v1/drives/drv-perso/trash/itm-devis/restore"));
    QCOMPARE(request.body, QByteArray("{}"));
    // Pins that a restore is sent without this header.
    QVERIFY(!request.hasHeader("idempotency-key"));
    // Whatever the answer holds, the call completes.
    localsuite::FaultRule fault;
    fault.method = QStringLiteral("POST");
    fault.path = QStringLiteral("/api/v1/drives/*");
    fault.status = 200;
    fault.body = R"({"data":[1,2,3]})";
    suite_->addFault(fault);
    // The numbers in data could not be read as items. The test passes as long as no exception
    // leaves waitFor.
    QCoro::waitFor(repository_->restoreFromTrash(QStringLiteral("drv-perso"), QStringLiteral("itm-x")));
}

RZ_TEST_CLASS(FilesRepositoryTest)
#include "files_repository_test.moc"
