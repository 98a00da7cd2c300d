// The history-import row of an external account, from each state the service can report to
// the row's own start, cancel and restart.
#include "core/widgets/wrap_anywhere_label.h"
#include "features/account/data/account_repository.h"
#include "features/settings/presentation/history_import_row.h"
#include "kit/dialogs/motion.h"
#include "l10n/app_l10n_lookup.h"
#include "panel_window.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/test_group.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Used both to match the fault rules and to count requests, so its account id must stay the acc-3
// that openRow() gives the row.
const QString kPath = QStringLiteral("/api/v1/accounts/acc-3/history-import");

// The rule names GET only, since starting and cancelling use the same path with POST and DELETE.
localsuite::FaultRule progressAnswer(const QByteArray &body)
{
    localsuite::FaultRule rule;
    rule.method = QStringLiteral("GET");
    rule.path = kPath;
    rule.status = 200;
    rule.body = body;
    return rule;
}

} // namespace

class HistoryImportRowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<AccountRepository> repository_;
    std::unique_ptr<PanelWindow> window_;

    // Hosts a new row for acc-3 and waits until its first load has ended. Answers for that load
    // must therefore be set up with addFault() before the call. A timeout only logs a warning,
    // because QVERIFY cannot be used in a function that returns a value; the caller's own checks
    // then have to fail.
    HistoryImportRow *openRow()
    {
        auto *row = window_->host(new HistoryImportRow(QStringLiteral("acc-3"), repository_));
        if (!QTest::qWaitFor([row] { return !row->isLoading(); }, hang_guard::kLimitMs))
            qWarning("the row did not load");
        QTest::qWait(0); // children added to a shown parent are shown by a queued call
        return row;
    }

    // Counts the recorded requests with exactly this method and kPath, so other calls of the
    // client do not disturb the totals.
    int requests(const QString &method) const
    {
        int n = 0;
        for (const auto &r : suite_->requests())
            n += r.method == method && r.path == kPath;
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        kit::Motion::setAnimationsEnabled(false);
        PanelWindow::applyTheme();
    }
    void init()
    {
        // A new fixture for each test and each data row, so fault rules and request counts start
        // afresh. The repository's client is built from the suite, which must exist first.
        suite_ = std::make_unique<LocalSuiteFixture>();
        repository_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
        window_ = std::make_unique<PanelWindow>();
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(): the window with the row that uses the
        // repository, then the repository, then the suite its client was made for. Without this,
        // the next init() would replace the suite while the old window and repository were still
        // alive.
        window_.reset();
        repository_.reset();
        suite_.reset();
    }

    void sizesInMegabytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // A megabyte is 1048576 bytes here: 5242880 / 1048576 = 5.0.
        QTest::newRow("none") << qint64(0) << "0.0";
        QTest::newRow("five") << qint64(5242880) << "5.0";
        // One byte short of ten megabytes rounds to 10.0 yet keeps its decimal, so the choice of
        // format follows the byte count and not the rounded figure. The next row, exactly 10 *
        // 1048576, drops the decimal.
        QTest::newRow("just under ten") << qint64(10485759) << "10.0";
        QTest::newRow("ten") << qint64(10485760) << "10";
        QTest::newRow("twelve") << qint64(12582912) << "12";
    }
    void sizesInMegabytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(HistoryImportRow::megabytes(bytes), text);
    }

    // What the row shows for each answer of the progress call: the control it offers and
    // the line it reads.
    void showsEachState_data()
    {
        QTest::addColumn<QByteArray>("answer"); // "" = the seed (no import for acc-3); "drop" = no answer
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        // An empty answer adds no rule in showsEachState(), so the suite replies from its seed.
        QTest::newRow("none known") << QByteArray() << "historyImportStart-acc-3"
                                    << "Fetch all history";
        QTest::newRow("no data object") << QByteArray(R"({"data":null})") << "historyImportStart-acc-3"
                                        << "Fetch all history";
        QTest::newRow("network failure") << QByteArray("drop") << "historyImportStart-acc-3"
                                         << "Fetch all history";
        QTest::newRow("no status reads as running")
            << QByteArray(R"({"data":{"importedCount":40,"foldersRemaining":3}})")
            << "historyImportCancel-acc-3"
            << "History import: 40 messages · 3 folders remaining.";
        // Both sizes follow the format of megabytes(): 5242880 bytes read as 5.0 and 104857600 as
        // 100, without a decimal.
        QTest::newRow("running within a budget")
            << QByteArray(R"({"data":{"status":"RUNNING","importedCount":7,"foldersRemaining":2,)"
                          R"("usedBytesToday":5242880,"dailyBudgetBytes":104857600}})")
            << "historyImportCancel-acc-3"
            << "History import: 7 messages · 2 folders remaining (5.0 / 100 MB today).";
        QTest::newRow("paused on the budget")
            << QByteArray(R"({"data":{"status":"PAUSED_BUDGET","importedCount":840,)"
                          R"("usedBytesToday":5242880,"dailyBudgetBytes":104857600}})")
            << "historyImportCancel-acc-3"
            << "Import paused: today's budget used (5.0 / 100 MB today) — resumes automatically tomorrow. "
               "840 "
               "messages fetched.";
        // Without the two byte fields the whole bracket is left out, rather than showing zeros.
        QTest::newRow("paused without a budget")
            << QByteArray(R"({"data":{"status":"PAUSED_BUDGET","importedCount":3}})")
            << "historyImportCancel-acc-3"
            << "Import paused: today's budget used — resumes automatically tomorrow. 3 messages fetched.";
        // The empty control means that no button is looked for. 12582912 / 1048576 gives the 12
        // MB.
        QTest::newRow("done") << QByteArray(
            R"({"data":{"status":"DONE","importedCount":312,"importedBytes":12582912}})")
                              << ""
                              << "History fetched: 312 messages (12 MB).";
        QTest::newRow("cancelled") << QByteArray(R"({"data":{"status":"CANCELLED"}})")
                                   << "historyImportStart-acc-3"
                                   << "Import cancelled — restart";
        // The status is matched with its case, and one that is not recognised is shown as a
        // failure. With no lastError in the answer, the cause reads as unknown.
        QTest::newRow("lower-case done is a failure")
            << QByteArray(R"({"data":{"status":"done","importedCount":1}})") << "historyImportRetry-acc-3"
            << "Import failed: unknown cause";
        QTest::newRow("failed with its reason")
            << QByteArray(R"({"data":{"status":"FAILED","lastError":"IMAP login refused"}})")
            << "historyImportRetry-acc-3"
            << "Import failed: IMAP login refused";
    }
    void showsEachState()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, control);
        QFETCH(QString, text);
        // The rule has to be in place before openRow(), which triggers the load it answers.
        if (answer == "drop") {
            localsuite::FaultRule rule = progressAnswer({});
            rule.drop = true;
            suite_->addFault(rule);
        } else if (!answer.isEmpty()) {
            suite_->addFault(progressAnswer(answer));
        }
        HistoryImportRow *row = openRow();
        if (!control.isEmpty())
            QVERIFY(window_->shows(control));
        // Gathers the texts the row would show, from both label classes and the buttons, as some
        // states put their line on the button itself. isVisibleTo(row) leaves out children hidden
        // within the row, so a leftover text of another state cannot satisfy the check.
        QStringList shown;
        for (auto *label : row->findChildren<QLabel *>())
            if (label->isVisibleTo(row))
                shown << label->text();
        for (auto *label : row->findChildren<WrapAnywhereLabel *>())
            if (label->isVisibleTo(row))
                shown << label->text();
        for (auto *button : row->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(row))
                shown << button->text();
        // contains() compares whole entries, so the line must match in full; on failure the
        // message lists what was shown.
        QVERIFY2(shown.contains(text), qPrintable(shown.join(QStringLiteral(" | "))));
        // Each data row gets its own picture name, for example history-row-none-known.
        window_->shoot(QStringLiteral("history-row-")
                       + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    }

    // A server cause of a million characters without a space: the row shows its start, keeps
    // the panel's width and its Restart button in reach.
    void hugeCauseKeepsTheRowNarrow()
    {
        const QString cause(1000000, QLatin1Char('x'));
        // Built with QJsonDocument so that the long cause is quoted as valid JSON.
        suite_->addFault(progressAnswer(
            QJsonDocument(QJsonObject{{QStringLiteral("data"),
                                       QJsonObject{{QStringLiteral("status"), QStringLiteral("FAILED")},
                                                   {QStringLiteral("lastError"), cause}}}})
                .toJson(QJsonDocument::Compact)));
        HistoryImportRow *row = openRow();
        QVERIFY(window_->shows(QStringLiteral("historyImportRetry-acc-3")));
        auto *shown = row->findChild<WrapAnywhereLabel *>(QStringLiteral("historyImportError-acc-3"));
        QVERIFY(shown);
        QVERIFY(shown->text().startsWith(QStringLiteral("Import failed: xxx")));
        // The bound is far below the million characters sent, so it proves that the text was cut,
        // without fixing the exact length.
        QVERIFY2(shown->text().size() < 1000, qPrintable(QString::number(shown->text().size())));
        // The minimum width is what could force the panel wider, so it is checked apart from the
        // text length.
        QVERIFY2(row->minimumSizeHint().width() < 400,
                 qPrintable(QString::number(row->minimumSizeHint().width())));
    }

    // Starting and cancelling each reload the row, which then shows what the server says.
    void startAndCancelReloadTheRow()
    {
        openRow();
        QVERIFY(window_->click(QStringLiteral("historyImportStart-acc-3")));
        // The click only sets off the request, so the new state is polled for. Once it shows, the
        // POST has been answered and can be counted.
        QTRY_VERIFY(window_->shows(QStringLiteral("historyImportProgress-acc-3")));
        QCOMPARE(requests(QStringLiteral("POST")), 1);
        QVERIFY(window_->click(QStringLiteral("historyImportCancel-acc-3")));
        QTRY_VERIFY(window_->shows(QStringLiteral("historyImportStart-acc-3")));
        QCOMPARE(requests(QStringLiteral("DELETE")), 1);
        QCOMPARE(window_->find<QAbstractButton>(QStringLiteral("historyImportStart-acc-3"))->text(),
                 QStringLiteral("Import cancelled — restart"));
        // One GET from opening the row, one after the start and one after the cancel.
        QCOMPARE(requests(QStringLiteral("GET")), 3);
    }

    // A refused start says so and still reloads; a refused cancel is silent and reloads.
    void refusedStartAndCancel()
    {
        openRow();
        localsuite::FaultRule refuse;
        refuse.method = QStringLiteral("POST");
        refuse.path = kPath;
        refuse.status = 500;
        refuse.body = R"({"code":"boom"})";
        // Added after openRow(), whose own GET is the first of the two counted below.
        suite_->addFault(refuse);
        QVERIFY(window_->click(QStringLiteral("historyImportStart-acc-3")));
        QTRY_VERIFY(window_->noticed(QStringLiteral("The history import could not start.")));
        QTRY_COMPARE(requests(QStringLiteral("GET")), 2);

        // The row offers its cancel button only for a running or paused import, and the start was
        // refused, so a running answer is supplied and loaded with reload().
        suite_->addFault(progressAnswer(R"({"data":{"status":"RUNNING"}})"));
        refuse.method = QStringLiteral("DELETE");
        suite_->addFault(refuse);
        auto *row = window_->find<HistoryImportRow>(QStringLiteral("settingsHistoryImport-acc-3"));
        row->reload();
        QTRY_VERIFY(window_->shows(QStringLiteral("historyImportCancel-acc-3")));
        // The notice of the refused start may still be listed, so the count is compared before and
        // after instead of expecting none.
        const qsizetype noticesBefore = window_->notices().size();
        QVERIFY(window_->click(QStringLiteral("historyImportCancel-acc-3")));
        // Opening the row, the refused start, the explicit reload() and the refused cancel make
        // one GET each, four in all.
        QTRY_COMPARE(requests(QStringLiteral("GET")), 4);
        // The GET is counted before its answer has been handled; waiting for the load to end lets
        // a notice raised on the way be seen by the last check.
        QTRY_VERIFY(!row->isLoading());
        QCOMPARE(window_->notices().size(), noticesBefore);
    }
};

RZ_TEST_CLASS(HistoryImportRowTest)
#include "history_import_row_test.moc"
