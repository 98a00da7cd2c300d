// The mail import page: the target account, an .eml import into the server, an archive sent
// from disk as it is, and the report the server answers.
#include "features/account/application/account_selection_store.h"
#include "features/account/data/account_repository.h"
#include "features/settings/domain/mail_import_report.h"
#include "features/settings/presentation/mail_import_section.h"
#include "kit/dialogs/fake_file_picker.h"
#include "kit/dialogs/motion.h"
#include "kit/json/json_type_error.h"
#include "panel_window.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/test_group.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// Builds a server answer wrapped in "data" with the given number of errors, whose paths run from
// Inbox/0 upward. The three created messages keep the "brought no message" line out of the report,
// so the number of errors is what varies between callers.
QByteArray reportWithErrors(int count)
{
    QJsonArray errors;
    for (int i = 0; i < count; ++i)
        errors.append(QJsonObject{{QStringLiteral("path"), QStringLiteral("Inbox/%1").arg(i)},
                                  {QStringLiteral("errorCode"), QStringLiteral("BAD")},
                                  {QStringLiteral("message"), QStringLiteral("unreadable")}});
    const QJsonObject data{{QStringLiteral("basePath"), QStringLiteral("Import PST/x")},
                           {QStringLiteral("messagesCreated"), 3},
                           {QStringLiteral("errors"), errors}};
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
}

} // namespace

// Drives the page the way a user would: a test queues a file in the fake picker, clicks an import
// button and waits for the report, the success line or the failure text. Requests go to a local
// server whose log shows what was really sent, and a fault rule can replace its answer. Each test
// starts with a new server, repository, selection, picker and window, so rules and logged requests
// do not carry over. Whatever the page reads while opening, such as the selection or a failing
// account list, has to be set up before openPage.
class MailImportSectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<AccountRepository> repository_;
    std::shared_ptr<AccountSelectionStore> selection_;
    // Answers the page's file dialogs from a queue and records in asked the extensions of each
    // request, so no real dialog opens.
    std::shared_ptr<kit::FakeFilePicker> picker_;
    std::unique_ptr<PanelWindow> window_;
    // Lives as long as the test object, so files written by one test or data row are still there
    // in the next; writing the same name again replaces the content.
    QTemporaryDir dir_;

    // Builds the page from the current fields, so a test that swaps the server or the repository
    // must do it before this call. The page is made without a parent; host puts it into the
    // window's layout, which makes the window its owner. A timeout only warns, and the test's own
    // checks then decide.
    MailImportSection *openPage()
    {
        MailImportSection::Services services{repository_, selection_, picker_};
        auto *page = window_->host(new MailImportSection(nullptr, services));
        if (!QTest::qWaitFor([page] { return page->accountsLoaded(); }, hang_guard::kLimitMs))
            qWarning("accounts not loaded");
        QTest::qWait(0); // children added to a shown parent are shown by a queued call
        return page;
    }

    // Returns the full path to hand to the picker. The QFile closes when the function returns, so
    // the bytes are flushed before the page opens the file. A failed or short write ends the whole
    // run, as the checks after it would mean nothing.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir_.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(name));
        return file.fileName();
    }

    // Replaces the server's own answer to an archive upload with the given body under status 200,
    // so a test can show reports the server would not produce from the small files used here. It
    // must be called before the import is started.
    void answerPst(const QByteArray &body)
    {
        localsuite::FaultRule rule;
        rule.method = QStringLiteral("POST");
        rule.path = QStringLiteral("/api/v1/mail-import/pst");
        rule.status = 200;
        rule.body = body;
        suite_->addFault(rule);
    }

    // Imports an archive whose answer the server's fault rule gives.
    void importArchive(MailImportSection *page)
    {
        picker_->queue(writeFile(QStringLiteral("a.pst"), "!BDN archive"));
        QVERIFY(window_->click(QStringLiteral("mailImportPstButton")));
        // The click can return before the upload has begun, when isBusy is still false and the
        // next wait would pass too early. An outcome already on screen is accepted as well, since
        // a quick answer can end the busy state between two polls.
        QTRY_VERIFY(page->isBusy() || window_->shows(QStringLiteral("mailImportReport"))
                    || window_->shows(QStringLiteral("mailImportError")));
        QTRY_VERIFY(!page->isBusy());
        // The outcome is shown once the page has taken the answer in.
        QTRY_VERIFY(window_->shows(QStringLiteral("mailImportReport"))
                    || window_->shows(QStringLiteral("mailImportError")));
    }

    // Picks requests from the server's log by exact path. The query is kept apart from the path,
    // so an upload with accountId=acc-1 is found under the same path as one without it.
    QList<localsuite::LoggedRequest> posted(const QString &path) const
    {
        QList<localsuite::LoggedRequest> out;
        for (const auto &r : suite_->requests())
            if (r.method == QLatin1String("POST") && r.path == path)
                out << r;
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Without animations a widget is either shown or not when a test looks at it, with no
        // state in between.
        kit::Motion::setAnimationsEnabled(false);
        PanelWindow::applyTheme();
    }
    void init()
    {
        suite_ = std::make_unique<LocalSuiteFixture>();
        // The client is made for this particular server, so the server has to exist first.
        repository_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
        selection_ = std::make_shared<AccountSelectionStore>();
        picker_ = std::make_shared<kit::FakeFilePicker>();
        window_ = std::make_unique<PanelWindow>();
    }
    void cleanup()
    {
        // The window goes first because its page uses the repository, and the repository goes
        // before the server its client talks to.
        window_.reset();
        repository_.reset();
        suite_.reset();
    }

    // The created column counts only for readable rows; for the others the test ends at the
    // expected exception, and the zero is a filler.
    void reportReader_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("created");
        // Missing fields are no error: without messagesCreated the count reads as 0.
        QTest::newRow("empty object") << QByteArray("{}") << true << qint64(0);
        QTest::newRow("fraction keeps its integer part")
            << QByteArray(R"({"messagesCreated":12.9})") << true << qint64(12);
        QTest::newRow("number as text") << QByteArray(R"({"messagesCreated":"12"})") << false << qint64(0);
        QTest::newRow("base path not text") << QByteArray(R"({"basePath":3})") << false << qint64(0);
        QTest::newRow("errors not an array") << QByteArray(R"({"errors":{}})") << false << qint64(0);
        QTest::newRow("error not an object") << QByteArray(R"({"errors":["x"]})") << false << qint64(0);
        QTest::newRow("error code not text")
            << QByteArray(R"({"errors":[{"errorCode":1}]})") << false << qint64(0);
        // A wrong type in durationMs is refused like one in the counts: true is not a number, so
        // the reader has to throw.
        QTest::newRow("unchecked duration type")
            << QByteArray(R"({"durationMs":true})") << false << qint64(0);
    }
    void reportReader()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(qint64, created);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, MailImportReport::fromJson(object));
            return;
        }
        QCOMPARE(MailImportReport::fromJson(object).messagesCreated, created);
    }

    // The account chosen in the sidebar, else the default one, else the first.
    void targetAccount_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("target");
        QTest::newRow("nothing chosen: the default") << ""
                                                     << "acc-1";
        QTest::newRow("chosen in the sidebar") << "acc-3"
                                               << "acc-3";
        // acc-9 is not among the server's accounts, so the remembered choice is passed over and
        // acc-1 becomes the target.
        QTest::newRow("chosen one gone") << "acc-9"
                                         << "acc-1";
    }
    void targetAccount()
    {
        QFETCH(QString, selected);
        QFETCH(QString, target);
        // The choice is made before the page opens, so it is already there when the accounts
        // arrive. An empty value stands for a sidebar where nothing was chosen.
        if (!selected.isEmpty())
            selection_->select(selected);
        auto *page = openPage();
        QCOMPARE(page->targetAccountId(), std::optional<QString>(target));
        auto *combo = window_->find<QComboBox>(QStringLiteral("mailImportTargetAccount"));
        QVERIFY(window_->shows(QStringLiteral("mailImportTargetAccount")));
        // The id the page would send and the one behind the visible entry are checked separately,
        // as the two could drift apart.
        QCOMPARE(combo->currentData().toString(), target);
        // The combo box and the plain label exclude each other: several accounts give a choice, a
        // single one is only named.
        QVERIFY(!window_->shows(QStringLiteral("mailImportTargetLabel")));
    }

    void oneAccountIsNamed()
    {
        localsuite::Options options;
        options.seed = QStringLiteral("minimal");
        // The server made in init is replaced by one with the minimal seed. The repository has to
        // be rebuilt with it, because its client was made for the old server; the page opened
        // afterwards takes the new one.
        suite_ = std::make_unique<LocalSuiteFixture>(options);
        repository_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
        openPage();
        QVERIFY(!window_->shows(QStringLiteral("mailImportTargetAccount")));
        QCOMPARE(window_->find<WrapAnywhereLabel>(QStringLiteral("mailImportTargetLabel"))->text(),
                 QStringLiteral("Target: demo@example.test"));
    }

    // No account list: no target shown, and the import goes without an account id.
    void noAccountsSendsWithoutTarget()
    {
        localsuite::FaultRule fail;
        fail.method = QStringLiteral("GET");
        fail.path = QStringLiteral("/api/v1/accounts");
        fail.status = 500;
        fail.body = "{}";
        // The rule has to stand before the page opens, since the account list is read at that
        // moment.
        suite_->addFault(fail);
        auto *page = openPage();
        QVERIFY(!window_->shows(QStringLiteral("mailImportTargetAccount")));
        QVERIFY(!window_->shows(QStringLiteral("mailImportTargetLabel")));
        importArchive(page);
        const auto sent = posted(QStringLiteral("/api/v1/mail-import/pst"));
        QCOMPARE(sent.size(), 1);
        // A null QString equals an empty one, so this holds when the request carries no query at
        // all.
        QCOMPARE(sent.constFirst().query, QString());
    }

    // A message goes as a form part from its file into the chosen account's inbox.
    void emlImport()
    {
        auto *page = openPage();
        picker_->queue(writeFile(QStringLiteral("hello.eml"),
                                 "From: Ana <ana@example.org>\r\nSubject: Imported hello\r\n"
                                 "Content-Type: text/plain\r\n\r\nBody text\r\n"));
        QVERIFY(window_->click(QStringLiteral("mailImportEmlButton")));
        QTRY_VERIFY(window_->shows(QStringLiteral("mailImportSuccess")));
        // Checked without waiting: by the time the success line is visible the page must have left
        // its busy state.
        QVERIFY(!page->isBusy());
        QCOMPARE(window_->find<QLabel>(QStringLiteral("mailImportSuccess"))->text(),
                 QStringLiteral("Message imported into “Manual import”."));
        // One request to the picker, offering the eml extension and nothing else.
        QCOMPARE(picker_->asked, QList<QStringList>{{QStringLiteral("eml")}});
        const auto sent = posted(QStringLiteral("/api/v1/mail-import/eml"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.constFirst().query, QStringLiteral("accountId=acc-1"));
        // The form part is checked by the headers that matter, its file name and its type, and not
        // by comparing the whole multipart body.
        QVERIFY(sent.constFirst().body.contains("filename=\"hello.eml\""));
        QVERIFY(sent.constFirst().body.contains("Content-Type: message/rfc822"));
        QCOMPARE(sent.constFirst().status, 201);
        window_->shoot(QStringLiteral("mail-import-eml"));
    }

    // The archive goes as its raw bytes with its size, read from disk; the server's fixed
    // report for an archive with nothing in it says so.
    void archiveImportWithTheServersReport()
    {
        auto *page = openPage();
        // Four bytes of signature and 200000 of filler make 200004 bytes, so the content-length
        // header below must read 200004. No fault rule is set here: the server itself judges the
        // archive and writes the report.
        const QByteArray bytes = "!BDN" + QByteArray(200000, 'x');
        picker_->queue(writeFile(QStringLiteral("big.pst"), bytes));
        QVERIFY(window_->click(QStringLiteral("mailImportPstButton")));
        QTRY_VERIFY(window_->shows(QStringLiteral("mailImportReport")));
        QVERIFY(!page->isBusy());
        const auto sent = posted(QStringLiteral("/api/v1/mail-import/pst"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.constFirst().header("content-length"), QByteArray::number(bytes.size()));
        QCOMPARE(sent.constFirst().header("content-type"), QByteArray("application/octet-stream"));
        // The body equals the file byte for byte, which shows that no form wrapping is put around
        // an archive, unlike a message.
        QCOMPARE(sent.constFirst().body, bytes);
        const QStringList texts = window_->textsOf(QStringLiteral("mailImportReport"));
        QVERIFY(texts.contains(QStringLiteral("This archive brought no message.")));
        QVERIFY(texts.contains(
            QStringLiteral("0 message(s) imported, 0 replaced, 0 already present, 0 failed.")));
    }

    void serverRefusalShowsTheFixedText_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Six bytes that do not begin like the "!BDN" files of the other tests. The server itself
        // refuses both rows, and the user sees the same text for each.
        QTest::newRow("not an archive") << QByteArray("PK zip");
        QTest::newRow("empty") << QByteArray();
    }
    void serverRefusalShowsTheFixedText()
    {
        QFETCH(QByteArray, content);
        openPage();
        picker_->queue(writeFile(QStringLiteral("bad.pst"), content));
        QVERIFY(window_->click(QStringLiteral("mailImportPstButton")));
        QTRY_VERIFY(window_->shows(QStringLiteral("mailImportError")));
        QCOMPARE(window_->find<QLabel>(QStringLiteral("mailImportError"))->text(),
                 QStringLiteral("The import failed. Check that the file is not corrupted, then try again."));
    }

    // What the report view lists for each report.
    void reportView_data()
    {
        // For rows with failed set only the choice between failure text and report is checked, so
        // their other columns are not used.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("errorLines");
        QTest::addColumn<QString>("more"); // "" = no "and more" line
        QTest::addColumn<bool>("empty");   // the "brought no message" line
        QTest::addColumn<bool>("failed");  // the fixed failure text instead of a report
        // Ten is the limit of listed errors. With exactly ten there is no "more" line; with
        // eleven, ten are listed and the line counts the remaining 11 - 10 = 1.
        QTest::newRow("ten errors") << reportWithErrors(10) << 10 << "" << false << false;
        QTest::newRow("eleven errors") << reportWithErrors(11) << 10 << "… and 1 more." << false << false;
        // Failures do not count as messages brought in: with 5 failed and none created the report
        // is still shown, together with the "brought no message" line.
        QTest::newRow("only failures")
            << QByteArray(R"({"data":{"basePath":"P","messagesFailed":5}})") << 0 << "" << true << false;
        QTest::newRow("count as float")
            << QByteArray(R"({"data":{"basePath":"P","messagesCreated":12.0}})") << 0 << "" << false << false;
        // The answer is valid JSON with status 200, but a count given as text makes it unreadable
        // as a report, so the page shows the failure text.
        QTest::newRow("count as text")
            << QByteArray(R"({"data":{"basePath":"P","messagesCreated":"12"}})") << 0 << "" << false << true;
        QTest::newRow("data not an object") << QByteArray(R"({"data":[]})") << 0 << "" << false << true;
    }
    void reportView()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, errorLines);
        QFETCH(QString, more);
        QFETCH(bool, empty);
        QFETCH(bool, failed);
        auto *page = openPage();
        answerPst(answer);
        importArchive(page);
        // Exactly one of the two outcomes may be visible, so both are compared with the same flag.
        QCOMPARE(window_->shows(QStringLiteral("mailImportError")), failed);
        QCOMPARE(window_->shows(QStringLiteral("mailImportReport")), !failed);
        if (failed)
            return;
        int lines = 0;
        // Only visible lines are counted, each adding 1, so a line that exists but is hidden does
        // not pass as listed.
        for (auto *l : window_->find(QStringLiteral("mailImportReport"))
                           ->findChildren<WrapAnywhereLabel *>(QStringLiteral("mailImportErrorLine")))
            lines += l->isVisibleTo(window_->window());
        QCOMPARE(lines, errorLines);
        QCOMPARE(window_->shows(QStringLiteral("mailImportErrorsTitle")), errorLines > 0);
        QCOMPARE(window_->shows(QStringLiteral("mailImportMoreErrors")), !more.isEmpty());
        if (!more.isEmpty())
            QCOMPARE(window_->find<QLabel>(QStringLiteral("mailImportMoreErrors"))->text(), more);
        QCOMPARE(window_->shows(QStringLiteral("mailImportEmpty")), empty);
        // Only this row checks the sentence with the counts: 12.0 has to appear as a plain 12.
        if (QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("count as float"))
            QVERIFY(window_->textsOf(QStringLiteral("mailImportReport"))
                        .contains(QStringLiteral(
                            "12 message(s) imported, 0 replaced, 0 already present, 0 failed.")));
        // Pictures are taken for the two rows at the limit. The name ends in 10 + 0 = 10 for ten
        // errors and in 10 + 1 = 11 for eleven.
        if (errorLines == 10)
            window_->shoot(QStringLiteral("mail-import-report-")
                           + QString::number(errorLines + (more.isEmpty() ? 0 : 1)));
    }

    // The folder and the errors the server names are shown plain, each on its line: without the
    // controls that would draw them in another order, a line break as a space.
    void reportShowsServerTextsPlain()
    {
        // Without its direction controls the path reads Inbox/1, and the carriage return with its
        // line feed becomes one space, giving "bad header". The error has no errorCode, which does
        // not keep it from being listed.
        const QJsonObject error{{QStringLiteral("path"), QStringLiteral("In\u2067box\u2069/\u202E1\u202C")},
                                {QStringLiteral("message"), QStringLiteral("bad\r\nheader")}};
        // In the same way this folder name has to come out as "Import PST x".
        const QJsonObject data{{QStringLiteral("basePath"), QStringLiteral("Import\u202E PST\r\nx")},
                               {QStringLiteral("messagesCreated"), 1},
                               {QStringLiteral("errors"), QJsonArray{error}}};
        answerPst(QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson());
        auto *page = openPage();
        importArchive(page);
        // Declared outside the lambda so that the failure message can list the texts that were
        // shown instead.
        QStringList texts;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         texts = window_->textsOf(QStringLiteral("mailImportReport"));
                         return texts.contains(QStringLiteral("Import finished into “Import PST x”"));
                     },
                     hang_guard::kLimitMs),
                 qPrintable(texts.join(u'|')));
        QCOMPARE(window_->find<WrapAnywhereLabel>(QStringLiteral("mailImportErrorLine"))->text(),
                 QStringLiteral("Inbox/1 — bad header"));
        window_->shoot(QStringLiteral("mail-import-report-outside-text"));
    }

    // Cancelling the file dialog leaves the last outcome as it was; a new import clears it.
    void cancelledPickKeepsTheOutcome()
    {
        auto *page = openPage();
        answerPst(reportWithErrors(2));
        importArchive(page);
        QVERIFY(window_->shows(QStringLiteral("mailImportReport")));
        picker_->queueCancel();
        QVERIFY(window_->click(QStringLiteral("mailImportEmlButton")));
        // The archive import asked first and this click asks second; waiting for the second
        // request makes sure the cancel was really handed out.
        QTRY_COMPARE(picker_->asked.size(), 2);
        // A cancel should change nothing, so there is no condition to wait for; the pause gives
        // the page time to do something wrong.
        QTest::qWait(20);
        QVERIFY(window_->shows(QStringLiteral("mailImportReport")));
        picker_->queue(writeFile(QStringLiteral("x.eml"), "Subject: x\r\n\r\nbody"));
        QVERIFY(window_->click(QStringLiteral("mailImportEmlButton")));
        QTRY_VERIFY(window_->shows(QStringLiteral("mailImportSuccess")));
        // The report from the archive has to go although the new import was a message: both kinds
        // share one place for the outcome.
        QVERIFY(!window_->shows(QStringLiteral("mailImportReport")));
    }

    // While a file is sent the buttons and the choice wait, and the progress line shows.
    void busyWhileSending()
    {
        auto *page = openPage();
        localsuite::FaultRule slow;
        slow.method = QStringLiteral("POST");
        slow.path = QStringLiteral("/api/v1/mail-import/pst");
        // The answer is kept back until the busy page was looked at.
        const auto held = std::make_shared<std::atomic<bool>>(true);
        // A failed check leaves the function early; the guard then still lets the held answer go
        // before cleanup takes the server down. The lambdas own a share of the flag, so it stays
        // valid after this function has returned.
        const auto release = qScopeGuard([held] { held->store(false); });
        slow.holdWhile = [held] { return held->load(); };
        suite_->addFault(slow);
        picker_->queue(writeFile(QStringLiteral("s.pst"), "!BDN"));
        QVERIFY(window_->click(QStringLiteral("mailImportPstButton")));
        QTRY_VERIFY(page->isBusy());
        QVERIFY(!window_->find<QWidget>(QStringLiteral("mailImportEmlButton"))->isEnabled());
        QVERIFY(!window_->find<QWidget>(QStringLiteral("mailImportPstButton"))->isEnabled());
        QVERIFY(!window_->find<QWidget>(QStringLiteral("mailImportTargetAccount"))->isEnabled());
        window_->shoot(QStringLiteral("mail-import-busy"));
        held->store(false);
        QTRY_VERIFY(!page->isBusy());
        // Only the end of the busy state matters here, whatever the outcome of the upload.
        QVERIFY(window_->find<QWidget>(QStringLiteral("mailImportPstButton"))->isEnabled());
    }

    // Every text of the page fits its room, narrow and wide, in both looks.
    void textsFit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("theme");
        // Two widths times two themes give four rows, named like "800 light".
        for (int width : {800, 1400})
            for (const char *theme : {"light", "dark"})
                QTest::addRow("%d %s", width, theme) << width << QString::fromLatin1(theme);
    }
    void textsFit()
    {
        QFETCH(int, width);
        QFETCH(QString, theme);
        // Theme and width are set before the page is built, so it is laid out under both from the
        // start.
        MailTheme::apply(theme == QLatin1String("dark") ? MailTheme::dark() : MailTheme::light());
        window_->resize(width);
        auto *page = openPage();
        // Eleven errors fill the report with ten lines and the "and 1 more" line, so those texts
        // are measured too.
        answerPst(reportWithErrors(11));
        importArchive(page);
        QTest::qWait(20);
        const QStringList cut = window_->cutTexts();
        // The row's theme goes into the name because shoot itself adds only the theme named in the
        // environment; the width it adds keeps 800 and 1400 apart.
        window_->shoot(QStringLiteral("mail-import-report-") + theme);
        // The theme outlives the test, so light is restored before the check below, which leaves
        // the function when it fails.
        MailTheme::apply(MailTheme::light());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }
};

RZ_TEST_CLASS(MailImportSectionTest)
#include "mail_import_section_test.moc"
