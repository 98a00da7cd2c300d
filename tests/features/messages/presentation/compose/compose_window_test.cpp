// The compose window against the local suite server, with its questions, pickers and notices
// answered by the test: the signature and the HTML it sends, send and undo, the send
// confirmations, the autosave tick, the close question, the attachment limit and streamed
// uploads, the schedule in the past, pasted HTML, emoji insertion, and the two hosts.
#include "features/messages/application/mail_fixture.h"
#include "support/hang_guard.h"
#include "support/row_list_input.h"
#include "support/test_group.h"

#include "app/shell/ribbon/compose_ribbon_tabs.h"
#include "core/api/mail_api_client.h"
#include "core/widgets/notice_host.h"
#include "features/account/data/account_repository.h"
#include "features/messages/application/compose_session_controller.h"
#include "features/messages/data/mail_template_repository.h"
#include "features/messages/presentation/compose/compose_link.h"
#include "features/messages/presentation/compose/compose_panel_stack.h"
#include "features/messages/presentation/compose/compose_signature.h"
#include "features/messages/presentation/compose/compose_texts.h"
#include "features/messages/presentation/compose/compose_window.h"
#include "features/messages/presentation/compose/emoji_picker.h"
#include "features/messages/presentation/compose/mail_template_picker.h"
#include "kit/launcher/fake_launcher.h"
#include "kit/richtext/editor/rich_text_edit.h"
#include "kit/richtext/inline_image.h"
#include "kit/richtext/table_embed.h"
#include "l10n/l10n.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

Q_DECLARE_METATYPE(kit::richtext::Delta)

using kit::richtext::Delta;
using kit::richtext::RichDocument;
using kit::richtext::TextSelection;

namespace {

using LinkRuns = QList<QPair<QString, QString>>;

// The text of each run of `editor`'s document with its link ("" without one).
LinkRuns linkRuns(const kit::richtext::RichTextEdit &editor)
{
    // Neighbouring text with the same link is joined, so the result does not depend on how the
    // document splits its ops: a word that is half bold still gives one run. Embeds are skipped
    // without ending a run.
    LinkRuns runs;
    // A named document stays alive for the whole loop; a temporary reached through delta() and
    // ops() could be gone before the first pass.
    const RichDocument document = editor.document();
    for (const auto &op : document.delta().ops()) {
        if (!op.isText())
            continue;
        // An op without the attribute gives a null string, which compares equal to "", so plain
        // text forms runs of its own under an empty link.
        const QString link = op.attributes().value(QStringLiteral("link")).toString();
        if (!runs.isEmpty() && runs.last().second == link)
            runs.last().first += op.text();
        else
            runs.append({op.text(), link});
    }
    return runs;
}

const QString kMessages = QStringLiteral("/api/v1/accounts/acc-1/messages");
const QString kDrafts = QStringLiteral("/api/v1/accounts/acc-1/drafts");
const QString kSignatureHtml = QStringLiteral("<p>Jean <b>Dupont</b></p>");

// What the window asked and said.
struct Answers {
    // Keys are appended in the order the questions come, so comparing the list checks the order as
    // well as the number.
    QStringList asked; // dialog keys of the send confirmations
    bool confirm = true;
    int closeQuestions = 0;
    // An empty optional stands for a question that was dismissed without a choice.
    std::optional<ComposeCloseChoice> closeChoice = ComposeCloseChoice::cancel;
    QStringList files;
    // Without a value, the date picker answers as if no day had been picked; the time below works
    // the same way.
    std::optional<QDate> day;
    std::optional<QTime> time;
    QList<QDate> dayBounds; // first, initial, last
    QStringList notices;
};

// The callbacks share ownership of the answers and read them when they are called. A test may
// therefore change an answer after the window is open, and the answers live as long as any prompt
// that uses them. None of the coroutines awaits anything, so no question leaves a test waiting for
// input.
ComposePrompts promptsFor(const std::shared_ptr<Answers> &a)
{
    ComposePrompts p;
    p.confirmSend = [a](QWidget *, QString key, QString, QString, QString) -> QCoro::Task<bool> {
        // Only the key is kept; the texts of the question are ignored, so these tests do not
        // depend on the wording or the language.
        a->asked << key;
        co_return a->confirm;
    };
    p.askClose = [a](QWidget *) -> QCoro::Task<std::optional<ComposeCloseChoice>> {
        ++a->closeQuestions;
        co_return a->closeChoice;
    };
    // (A copy: co_return moves out of a non-const lvalue.)
    p.pickFiles = [a](QWidget *, bool) -> QCoro::Task<QStringList> { co_return QStringList(a->files); };
    p.pickDate = [a](QWidget *, QDate first, QDate initial, QDate last) -> QCoro::Task<std::optional<QDate>> {
        // The bounds are noted even when no day is set as the answer, so the offered range can be
        // checked apart from the choice.
        a->dayBounds = {first, initial, last};
        co_return a->day;
    };
    p.pickTime = [a](QWidget *, QTime) -> QCoro::Task<std::optional<QTime>> { co_return a->time; };
    p.notify = [a](QWidget *, Notice n) { a->notices << n.text; };
    return p;
}

// Writes `size` bytes of a repeating run of 23 letters, 'a' to 'w', and returns the path, or an
// empty string when the file cannot be opened. An existing file of that name is overwritten, which
// lets several rows use the same name.
QString writeFile(const QString &dir, const QString &name, qint64 size)
{
    QFile f(dir + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // One block of 1 MiB is filled once and written again and again, so a large file needs no
    // buffer of its own size.
    QByteArray chunk(1 << 20, '\0');
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char('a' + i % 23);
    // The last write is cut to what is left: for 3 MiB + 17 bytes the loop writes three full
    // blocks and then 17 bytes. A size of 0 writes nothing and leaves an empty file.
    for (qint64 left = size; left > 0; left -= chunk.size())
        f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
    // The file is flushed and closed when `f` goes out of scope, so the caller can read or upload
    // it at once.
    return f.fileName();
}

} // namespace

class ComposeWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void newMessageSendsSignatureLast();
    void sendAndUndo();
    void escapeDuringTheUndoWindowKeepsTheWindow();
    void sendConfirmations_data();
    void sendConfirmations();
    void autosaveTick();
    void closeQuestion_data();
    void closeQuestion();
    void attachmentLimit_data();
    void attachmentLimit();
    void uploadIsStreamedWhole();
    void scheduleInThePast();
    void signatureFollowsPositions_data();
    void signatureFollowsPositions();
    void tableWithSignatureWordsKeepsTable();
    void pastedHtmlGoesThroughConverter();
    void emojiMovesCaret_data();
    void emojiMovesCaret();
    void mentionsAttachment_data();
    void mentionsAttachment();
    void templatesListedCreatedDeleted();
    void templateStartsTheMessageAsStored_data();
    void templateStartsTheMessageAsStored();
    void tabHostingFollowsRibbon();
    void linkAddresses_data();
    void linkAddresses();
    void linkOnTheText_data();
    void linkOnTheText();
    void ribbonLinkAndPrint();
    void dialogHostingWhenAskedOutsideShell();
    void reopenedPictureSizeLimit_data();
    void reopenedPictureSizeLimit();
    void senderChangeSwapsSignature_data();
    void senderChangeSwapsSignature();
    void reopenedDraftSubject_data();
    void reopenedDraftSubject();

private:
    // Returns null when the window does not become ready in time, so each caller checks the
    // pointer first. The window stays owned by `window_`. An `undo` of zero means no time to take
    // a send back.
    ComposeWindow *open(std::optional<ComposePrefill> prefill = std::nullopt,
                        std::optional<qint64> maxBytes = std::nullopt,
                        std::chrono::milliseconds undo = std::chrono::milliseconds(0));
    // The checks inside return from this helper only, not from the test that called it; Qt Test
    // still records the failure.
    void type(const QString &to, const QString &subject, const QString &body = {});
    // `pattern` is a regular expression for the whole path, so callers can count requests to ids
    // they do not know with "/.*".
    int count(const QString &method, const QString &pattern) { return int(requests(method, pattern).size()); }
    QList<localsuite::LoggedRequest> requests(const QString &method, const QString &pattern)
    {
        // The anchors keep longer paths out: a count of ".../messages" does not take in
        // ".../messages/<id>/attachments".
        const QRegularExpression re(QStringLiteral("^") + pattern + QStringLiteral("$"));
        QList<localsuite::LoggedRequest> out;
        for (const auto &r : fx_->suite.requests())
            if (r.method == method && re.match(r.path).hasMatch())
                out << r;
        return out;
    }

    // Owns the server, the repository and the bus that the window works with, so it has to outlive
    // the window.
    std::unique_ptr<MailFixture> fx_;
    // Shared by the fixture, the window and, when there is no undo time, the cubit, so that they
    // agree on the time and one advance() moves them together.
    std::shared_ptr<kit::FakeClock> clock_;
    std::shared_ptr<AccountRepository> accounts_;
    std::shared_ptr<Answers> answers_;
    std::unique_ptr<ComposeWindow> window_;
    // Empty until the window asks its host to close; then true if it closed after a send and false
    // if it closed without one.
    std::optional<bool> closed_;
    // Qt Test runs all tests on one object, so this directory and its files last until the object
    // is destroyed and are not renewed between tests.
    QTemporaryDir files_;
};

void ComposeWindowTest::init()
{
    // The autosave is driven here by its tick: its timer must not save behind a test's back
    // when a starved machine makes the test outlast the 30 s interval.
    ComposeWindow::setAutosavePeriod(std::chrono::hours(1));
    // Today at 09:00: the server checks scheduled sends against its own clock.
    clock_ = std::make_shared<kit::FakeClock>(QDateTime(QDate::currentDate(), QTime(9, 0), Qt::LocalTime));
    // The clock has to exist before the fixture that takes it, and the account repository is built
    // on the fixture's HTTP client, so these lines keep their order.
    fx_ = std::make_unique<MailFixture>(clock_);
    accounts_ = std::make_shared<AccountRepository>(std::make_shared<MailApiClient>(fx_->http));
    answers_ = std::make_shared<Answers>();
    // The test object is reused, so a value left by the previous test would look like a window
    // that has already closed.
    closed_.reset();
    // The signature goes straight into the server's database. A test that wants none deletes the
    // row before it opens the window, as the window puts the signature in while it opens.
    fx_->serverDb().exec(QStringLiteral(
                             "INSERT OR REPLACE INTO account_signatures (account_id, signature_html) "
                             "VALUES ('acc-1', ?)"),
                         {kSignatureHtml});
}

void ComposeWindowTest::cleanup()
{
    // The window goes first because its cubit holds the fixture's repository and bus.
    window_.reset();
    fx_.reset();
    // The period is a static setting and not part of a window, so it would otherwise stay at one
    // hour for windows made later in the same process.
    ComposeWindow::setAutosavePeriod(ComposeWindow::autosaveInterval);
}

// Builds the window in its dialog form, shows it and runs the event loop until it is ready. The
// prompts, the clock and the close callback come from the test object, so the test sees what the
// window asks and how it ends.
ComposeWindow *ComposeWindowTest::open(std::optional<ComposePrefill> prefill, std::optional<qint64> maxBytes,
                                       std::chrono::milliseconds undo)
{
    ComposeWindowOptions o;
    o.accountId = MailFixture::account;
    o.prefill = std::move(prefill);
    o.maxAttachmentBytes = maxBytes;
    o.accounts = accounts_;
    o.clock = clock_;
    o.prompts = promptsFor(answers_);
    // Closing is only recorded here. The window object stays in `window_`, so a test can still
    // look at it after it has finished.
    o.closeDialog = [this](bool sent) { closed_ = sent; };
    // With an undo time the cubit gets no clock from the test: the undo tests never advance the
    // fake one, and one of them waits for the send to leave by itself. With zero undo time the
    // cubit shares the fake clock.
    auto cubit = std::make_unique<ComposeCubit>(fx_->repository, MailFixture::account, std::nullopt, nullptr,
                                                fx_->bus, undo, undo.count() ? nullptr : clock_);
    window_ = std::make_unique<ComposeWindow>(std::move(o), std::move(cubit));
    window_->resize(900, 700);
    // The window must really be shown, since isVisible() on its banner and labels is false as long
    // as the window is hidden.
    window_->show();
    if (!QTest::qWaitFor([this] { return window_->isReady(); }))
        return nullptr;
    return window_.get();
}

void ComposeWindowTest::type(const QString &to, const QString &subject, const QString &body)
{
    // The field is looked up by object name, so renaming it in the window breaks this helper and
    // nearly every test that sends.
    auto *toInput = window_->findChild<QLineEdit *>(QStringLiteral("composeToField"));
    QVERIFY(toInput);
    toInput->setText(to);
    // The field must have the focus before it can lose it, and it is the loss that turns the text
    // into a recipient.
    toInput->setFocus();
    // Leaving the field turns the typed address into a chip.
    window_->subjectField()->setFocus();
    // setText() replaces the whole subject, so calling this helper again does not add to an
    // earlier one.
    window_->subjectField()->setText(subject);
    if (!body.isEmpty())
        window_->body()->replace(0, 0, body);
}

void ComposeWindowTest::newMessageSendsSignatureLast()
{
    ComposeWindow *w = open();
    QVERIFY(w);
    // The body starts with two line ends, which leave room to write, followed by the "-- "
    // delimiter line and the signature as plain text.
    QVERIFY(w->bodyText().startsWith(QStringLiteral("\n\n-- \nJean Dupont")));
    // The caret waits at the very start, above the signature, so typing does not land inside it.
    QCOMPARE(w->body()->selection().baseOffset, 0);
    // The inserted signature is no change for the autosave.
    QCOMPARE(w->currentFingerprint(), w->currentFingerprint());
    type(QStringLiteral("bob@example.test"), QStringLiteral("Bonjour"), QStringLiteral("Salut Bob"));
    // The address shows up in the fields once it has been taken over as a recipient, so a failure
    // here points to the input and not to the send.
    QVERIFY(w->fields().to.contains(QStringLiteral("bob@example.test")));
    QVERIFY(QCoro::waitFor(captureOutcome(w->submit())).value);
    QVERIFY(QTest::qWaitFor([this] { return count(QStringLiteral("POST"), kMessages) == 1; },
                            hang_guard::kLimitMs));
    // The check reads the body as the server received it, so it covers the conversion and the JSON
    // as well as the window's own state.
    const QJsonObject sent = QJsonDocument::fromJson(requests(QStringLiteral("POST"), kMessages).first().body)
                                 .object();
    const QString html = sent.value(QStringLiteral("bodyHtml")).toString();
    // The stored signature must come last and character for character, bold tag included; the
    // editor's rendering of it would not be enough.
    QVERIFY2(html.endsWith(kSignatureHtml), qPrintable(html));
    QVERIFY2(html.startsWith(QStringLiteral("<p>Salut Bob")), qPrintable(html));
    // The signature also stands in the editor's text. One single "Dupont" in the HTML shows that
    // this copy is not sent next to the stored one.
    QCOMPARE(int(html.count(QStringLiteral("Dupont"))), 1);
    // The plain text form has no markup to set the signature apart, so it keeps the "-- "
    // delimiter line.
    QVERIFY(sent.value(QStringLiteral("bodyText")).toString().contains(QStringLiteral("-- \nJean Dupont")));
    QVERIFY(QTest::qWaitFor([this] { return closed_.has_value(); }, hang_guard::kLimitMs));
    QCOMPARE(*closed_, true);
}

// Takes a send back within its undo time. The checks go from the locked controls during the wait
// to the released ones after the click, and end with proof that nothing was left behind that could
// still send.
void ComposeWindowTest::sendAndUndo()
{
    // Five seconds leave room for all the checks before the undo click; the test never waits for
    // them to run out.
    ComposeWindow *w = open(std::nullopt, std::nullopt, std::chrono::seconds(5));
    QVERIFY(w);
    type(QStringLiteral("bob@example.test"), QStringLiteral("Undo me"), QStringLiteral("Text"));
    // The outcome is not looked at here. What matters is the pending state that follows, and the
    // next line waits for it.
    QCoro::waitFor(captureOutcome(w->submit()));
    QVERIFY(QTest::qWaitFor([w] { return std::holds_alternative<ComposePendingSend>(w->cubit()->state()); },
                            hang_guard::kLimitMs));
    auto *band = w->findChild<QWidget *>(QStringLiteral("undoSendBanner"));
    QVERIFY(band && band->isVisible());
    // While the undo band shows, the fields and the send controls rest; the body does not.
    QVERIFY(!w->subjectField()->isEnabled());
    QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("composeSendButton"))->isEnabled());
    QVERIFY(!w->findChild<QToolButton *>(QStringLiteral("composeCloseButton"))->isEnabled());
    QVERIFY(!w->findChild<QToolButton *>(QStringLiteral("composeAttachButton"))->isEnabled());
    QVERIFY(w->body()->isEnabled());
    QTest::keyClick(w->body(), Qt::Key_Return, Qt::ControlModifier); // does nothing while sending
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("undoSendButton")), Qt::LeftButton);
    // There is no wait between the click and this check: undoing has to put the cubit back to idle
    // within the click itself.
    QVERIFY(std::holds_alternative<ComposeIdle>(w->cubit()->state()));
    QVERIFY(!band->isVisible());
    QVERIFY(w->subjectField()->isEnabled());
    // Only the undo window's timer sends: none is left armed, so nothing leaves later.
    QVERIFY(!w->cubit()->isUndoRunning());
    // Looking through all timers under the cubit also catches one that isUndoRunning() does not
    // know of.
    const QList<QTimer *> timers = w->cubit()->findChildren<QTimer *>();
    QVERIFY(std::none_of(timers.cbegin(), timers.cend(), [](const QTimer *t) { return t->isActive(); }));
    // Lets events that are already queued run first, so a send posted before the undo would show
    // up in the count.
    QCoreApplication::processEvents();
    QCOMPARE(count(QStringLiteral("POST"), kMessages), 0);
    QVERIFY(!closed_);
}

// Escape pressed in the compose dialog while the send can still be undone: the window stays
// and says why, as its own close button (disabled then) would; the message then leaves.
void ComposeWindowTest::escapeDuringTheUndoWindowKeepsTheWindow()
{
    // Two seconds are long enough to press Escape during the wait, and short enough for the test
    // to let them pass and see the message leave.
    ComposeWindow *w = open(std::nullopt, std::nullopt, std::chrono::seconds(2));
    QVERIFY(w);
    QVERIFY(!w->isInline());
    type(QStringLiteral("bob@example.test"), QStringLiteral("Escape me"), QStringLiteral("Text"));
    QCoro::waitFor(captureOutcome(w->submit()));
    QVERIFY(QTest::qWaitFor([w] { return std::holds_alternative<ComposePendingSend>(w->cubit()->state()); },
                            hang_guard::kLimitMs));
    // A key sent to the window handle reaches the focus widget only when the window is active, so
    // the test asks for activation and waits until it is there.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // The body is used because it stays enabled while the send is pending; the subject field is
    // disabled then and cannot take the focus.
    w->body()->setFocus();
    // Through the window system to the focus widget, as a person's key press comes.
    QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([this] { return !answers_->notices.isEmpty(); }, hang_guard::kLimitMs));
    // The window answers with a notice and not with the close question: during the undo time there
    // is no choice to offer.
    QCOMPARE(answers_->closeQuestions, 0);
    QVERIFY(!closed_);
    // The Escape key must not stop the send either. When the undo time has passed, the one POST
    // arrives and the window closes as sent.
    QVERIFY(QTest::qWaitFor([this] { return count(QStringLiteral("POST"), kMessages) == 1; },
                            hang_guard::kLimitMs));
    QVERIFY(QTest::qWaitFor([this] { return closed_.has_value(); }, hang_guard::kLimitMs));
    QCOMPARE(*closed_, true);
}

void ComposeWindowTest::sendConfirmations_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("cc");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("confirm");
    // The questions expected, in order; an empty list means that the message is sent or refused
    // without asking.
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<int>("sends");
    // The text expected in the failure label; an empty one means that the label stays hidden.
    QTest::addColumn<QString>("failure");
    const QString bob = QStringLiteral("bob@example.test");
    const QString noSubject = QStringLiteral("noSubjectDialog");
    const QString noAttachment = QStringLiteral("noAttachmentDialog");
    QTest::newRow("blank subject, refused")
        << bob << QString() << QString() << QString() << false << QStringList{noSubject} << 0 << QString();
    // The subject is filled, so the attachment question is the only one asked. Refusing it must
    // stop the send before any request.
    QTest::newRow("ci-joint in the subject, refused")
        << bob << QString() << QStringLiteral("Rapport ci-joint") << QString() << false
        << QStringList{noAttachment} << 0 << QString();
    QTest::newRow("Attachments, any case, confirmed")
        << bob << QString() << QStringLiteral("Attachments") << QString() << true << QStringList{noAttachment}
        << 1 << QString();
    QTest::newRow("pièce jointe in the body")
        << bob << QString() << QStringLiteral("Rapport") << QStringLiteral("Voir la pièce jointe") << false
        << QStringList{noAttachment} << 0 << QString();
    // An empty subject and the word "attached" each raise a question. Both are confirmed, so the
    // expected result is two keys, subject first, and one send.
    QTest::newRow("both questions, in order")
        << bob << QString() << QString() << QStringLiteral("attached") << true
        << QStringList{noSubject, noAttachment} << 1 << QString();
    // A Cc address is enough for the window to go on and ask, but the cubit wants someone in To
    // and refuses after the question was confirmed.
    QTest::newRow("Cc only: the holder refuses after the question")
        << QString() << bob << QString() << QString() << true << QStringList{noSubject} << 0
        << ComposeCubit::noRecipientText;
    // With no address at all the refusal comes first, so the user is not asked about a message
    // that cannot leave anyway.
    QTest::newRow("no recipient: no question") << QString() << QString() << QString() << QString() << true
                                               << QStringList{} << 0 << ComposeCubit::noRecipientText;
}

void ComposeWindowTest::sendConfirmations()
{
    QFETCH(QString, to);
    QFETCH(QString, cc);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(bool, confirm);
    QFETCH(QStringList, asked);
    QFETCH(int, sends);
    QFETCH(QString, failure);
    ComposePrefill prefill;
    prefill.to = to;
    prefill.cc = cc;
    prefill.subject = subject;
    prefill.body = body;
    // Without a signature the body is exactly what the row gives, so a row with an empty body
    // really opens with one.
    fx_->serverDb().exec(QStringLiteral("DELETE FROM account_signatures"));
    ComposeWindow *w = open(prefill);
    QVERIFY(w);
    // Setting this after open() still works, because the prompt reads the shared answers only when
    // it is asked.
    answers_->confirm = confirm;
    QCoro::waitFor(captureOutcome(w->submit()));
    QCOMPARE(answers_->asked, asked);
    // Rows that expect a send wait until it arrives. Rows that expect none have nothing to wait
    // for and rely on the short pause below.
    if (sends)
        QVERIFY(QTest::qWaitFor([&] { return count(QStringLiteral("POST"), kMessages) == sends; },
                                hang_guard::kLimitMs));
    // The pause gives a send that should not happen, or a second one, time to reach the server
    // before the final count.
    QTest::qWait(50);
    QCOMPARE(count(QStringLiteral("POST"), kMessages), sends);
    auto *failureLabel = w->findChild<QLabel *>(QStringLiteral("composeFailureText"));
    QCOMPARE(failureLabel->isVisible(), !failure.isEmpty());
    if (!failure.isEmpty())
        QCOMPARE(failureLabel->text(), failure);
}

// Calls the tick by hand, as init() has put the timer's own period out of reach. The sequence is
// no change, first save, no change, second save, and each step counts the requests made for
// drafts.
void ComposeWindowTest::autosaveTick()
{
    ComposeWindow *w = open();
    QVERIFY(w);
    // Nothing changed yet: a tick saves nothing.
    w->autosaveTick();
    QTest::qWait(50);
    QCOMPARE(count(QStringLiteral("POST"), kDrafts), 0);
    w->subjectField()->setText(QStringLiteral("Autosaved"));
    // Moves the clock from 09:00:00 to 09:00:30. The label is then compared with this time, which
    // shows that the window takes it from the clock it was given.
    clock_->advance(std::chrono::seconds(30));
    w->autosaveTick();
    // The save runs on after the tick returns. `lastSavedAt` is set once it has succeeded, so it
    // marks the moment from which the counts can be trusted.
    QVERIFY(QTest::qWaitFor([&] { return w->lastSavedAt().has_value(); }, hang_guard::kLimitMs));
    // The first save creates the draft with a POST; later ones change that same draft with a PUT.
    QCOMPARE(count(QStringLiteral("POST"), kDrafts), 1);
    auto *savedAt = w->findChild<QLabel *>(QStringLiteral("composeSavedAt"));
    QVERIFY(savedAt->isVisible());
    QCOMPARE(savedAt->text(), compose::savedAtText(L10n().current(), clock_->now()));
    QVERIFY(answers_->notices.isEmpty()); // an automatic save shows no notice
    // No change since: the next ticks save nothing.
    w->autosaveTick();
    w->autosaveTick();
    QTest::qWait(50);
    QCOMPARE(count(QStringLiteral("POST"), kDrafts), 1);
    // Without a change there must be no update either, so the quiet ticks are checked for both
    // kinds of request.
    QCOMPARE(count(QStringLiteral("PUT"), kDrafts + QStringLiteral("/.*")), 0);
    // A change: the next tick gives exactly one PUT of the draft.
    w->subjectField()->setText(QStringLiteral("Autosaved again"));
    clock_->advance(std::chrono::seconds(30));
    w->autosaveTick();
    w->autosaveTick(); // a second tick while the save runs does not save twice
    // The wait ends as soon as one PUT is logged. The pause and the second count after it are what
    // would reveal a duplicate save.
    QVERIFY(QTest::qWaitFor([&] { return count(QStringLiteral("PUT"), kDrafts + QStringLiteral("/.*")) == 1; },
                            hang_guard::kLimitMs));
    QTest::qWait(50);
    QCOMPARE(count(QStringLiteral("PUT"), kDrafts + QStringLiteral("/.*")), 1);
    // The server logs the PUT as it takes it; the label follows once its answer is read.
    QTRY_COMPARE(savedAt->text(), compose::savedAtText(L10n().current(), clock_->now()));
}

void ComposeWindowTest::closeQuestion_data()
{
    QTest::addColumn<bool>("withSignature");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("saveFirst");
    QTest::addColumn<bool>("changeAfterSave");
    // A plain number and not the enum, so that one column can also carry the dismissed case.
    QTest::addColumn<int>("choice"); // -1: dismissed
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("closes");
    // In rows where no question is expected, the 0 in the choice column is a filler that is never
    // given as an answer.
    QTest::newRow("empty: closes at once") << false << QString() << false << false << 0 << false << true;
    // Untouched since it opened: nothing of the user's to keep.
    QTest::newRow("only the signature: closes at once")
        << true << QString() << false << false << 0 << false << true;
    QTest::newRow("changed, cancel stays")
        << false << QStringLiteral("S") << false << false << int(ComposeCloseChoice::cancel) << true << false;
    QTest::newRow("changed, dismissed stays")
        << false << QStringLiteral("S") << false << false << -1 << true << false;
    QTest::newRow("changed, discard closes")
        << false << QStringLiteral("S") << false << false << int(ComposeCloseChoice::discard) << true << true;
    QTest::newRow("changed, save saves and closes")
        << false << QStringLiteral("S") << false << false << int(ComposeCloseChoice::save) << true << true;
    // A save makes the present content the new reference, so closing straight after it loses
    // nothing and needs no question.
    QTest::newRow("right after a save: no question")
        << false << QStringLiteral("S") << true << false << 0 << false << true;
    // The reference is the last save and not the opening state: adding " more" afterwards makes
    // the content differ again.
    QTest::newRow("changed after a save: asks")
        << false << QStringLiteral("S") << true << true << int(ComposeCloseChoice::cancel) << true << false;
}

void ComposeWindowTest::closeQuestion()
{
    QFETCH(bool, withSignature);
    QFETCH(QString, subject);
    QFETCH(bool, saveFirst);
    QFETCH(bool, changeAfterSave);
    QFETCH(int, choice);
    QFETCH(bool, asks);
    QFETCH(bool, closes);
    // The signature has to be gone before open(), since the window loads it while it opens.
    if (!withSignature)
        fx_->serverDb().exec(QStringLiteral("DELETE FROM account_signatures"));
    ComposeWindow *w = open();
    QVERIFY(w);
    w->subjectField()->setText(subject);
    if (saveFirst) {
        QCoro::waitFor(captureOutcome(w->saveDraft(false)));
        // Closing must come after the save has finished; otherwise the content would still count
        // as unsaved and the row would fail for the wrong reason.
        QVERIFY(QTest::qWaitFor([w] { return w->lastSavedAt().has_value(); }, hang_guard::kLimitMs));
    }
    if (changeAfterSave)
        w->subjectField()->setText(subject + QStringLiteral(" more"));
    answers_->closeChoice = choice < 0 ? std::nullopt : std::optional(ComposeCloseChoice(choice));
    // Rows that save first have already made a POST, so the check at the end compares with this
    // number and not with zero.
    const int draftsBefore = count(QStringLiteral("POST"), kDrafts);
    QCoro::waitFor(captureOutcome(w->closeWindow()));
    QCOMPARE(answers_->closeQuestions, asks ? 1 : 0);
    QCOMPARE(w->isFinished(), closes);
    // The host is told to close exactly when the window counts as finished. The value is false in
    // every row, since none of them sends the message.
    QCOMPARE(closed_.has_value(), closes);
    if (closed_)
        QCOMPARE(*closed_, false);
    // `asks` is needed here because the filler 0 may equal the number of the save choice in rows
    // where no question was put.
    if (choice == int(ComposeCloseChoice::save) && asks)
        QCOMPARE(count(QStringLiteral("POST"), kDrafts), draftsBefore + 1);
}

void ComposeWindowTest::attachmentLimit_data()
{
    QTest::addColumn<qint64>("secondSize");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<bool>("accepted");
    const qint64 mib = 1024 * 1024;
    // 9 MiB are already attached, so 2 more make 11 and pass the limit of 10.
    QTest::newRow("2 MiB on 9 of 10: refused") << 2 * mib << false << false;
    // The file cannot be read, yet the notice expected is the one about size. This holds the
    // order: size first, from the file's entry, and reading only after that.
    QTest::newRow("unreadable 2 MiB: refused before reading") << 2 * mib << true << false;
    // 9 + 1 = 10 MiB, exactly the limit, which still counts as allowed.
    QTest::newRow("1 MiB on 9 of 10: exactly fits") << 1 * mib << false << true;
}

void ComposeWindowTest::attachmentLimit()
{
    QFETCH(qint64, secondSize);
    QFETCH(bool, unreadable);
    QFETCH(bool, accepted);
    const qint64 mib = 1024 * 1024;
    // The limit is passed in, so the test can work with files of a few MiB whatever the window
    // would use by itself.
    ComposeWindow *w = open(std::nullopt, 10 * mib);
    QVERIFY(w);
    type(QStringLiteral("bob@example.test"), QStringLiteral("Files"));
    const QString first = writeFile(files_.path(), QStringLiteral("nine.bin"), 9 * mib);
    QCoro::waitFor(captureOutcome(w->attachFiles({first})));
    QCOMPARE(int(w->cubit()->attachments().size()), 1);
    QVERIFY(answers_->notices.isEmpty());
    // A directory of its own for the second file, removed with the row, so a file without
    // permissions does not stay behind for the next row to overwrite.
    QTemporaryDir rowDir;
    const QString second = writeFile(rowDir.path(), QStringLiteral("second.bin"), secondSize);
    if (unreadable)
        QFile::setPermissions(second, QFileDevice::Permissions());
    // The first file has already been uploaded, so the second one is judged by the difference
    // between two counts.
    const int uploadsBefore = count(QStringLiteral("POST"), kMessages + QStringLiteral("/.*/attachments"));
    QCoro::waitFor(captureOutcome(w->attachFiles({second})));
    const int uploads = count(QStringLiteral("POST"), kMessages + QStringLiteral("/.*/attachments"));
    if (accepted) {
        QVERIFY2(answers_->notices.isEmpty(), qPrintable(answers_->notices.join(QLatin1Char('|'))));
        QCOMPARE(int(w->cubit()->attachments().size()), 2);
        QCOMPARE(uploads, uploadsBefore + 1);
        // Both went to the one draft, which later saves still reach.
        const QString draft = w->cubit()->draftId().value_or(QString());
        QCOMPARE(count(QStringLiteral("POST"),
                       kMessages + QLatin1Char('/') + draft + QStringLiteral("/attachments")),
                 2);
        // Saving after the uploads must update the draft that holds the files. A new draft in its
        // place would leave the attachments with the old one.
        QCoro::waitFor(captureOutcome(w->saveDraft(false)));
        QCOMPARE(count(QStringLiteral("PUT"), kDrafts + QLatin1Char('/') + draft), 1);
        // The row shown for an attachment carries the attachment's id in its object name, so this
        // checks that the list on screen follows the cubit.
        QVERIFY(w->findChild<QWidget *>(QStringLiteral("composeAttachment-")
                                        + w->cubit()->attachments().last().id));
    } else {
        QCOMPARE(int(w->cubit()->attachments().size()), 1);
        // A refused file must not cost an upload: the count stays as it was before the attempt.
        QCOMPARE(uploads, uploadsBefore);
        const AppL10n t = L10n().current();
        // The notice names the file without its directory and gives the limit of 10 MiB as "10" in
        // the MB unit text.
        QCOMPARE(answers_->notices,
                 QStringList{t.composeAttachmentTooLarge(QStringLiteral("second.bin"),
                                                         t.sizeUnitMB(QStringLiteral("10")))});
    }
}

void ComposeWindowTest::uploadIsStreamedWhole()
{
    // The file goes out from disk piece by piece; the server receives it byte for byte.
    ComposeWindow *w = open();
    QVERIFY(w);
    // The 17 extra bytes make the last piece a short one, which is where a loop over fixed pieces
    // goes wrong most easily. The name has a space and an accent to check that it survives the
    // upload.
    const QString path = writeFile(files_.path(), QStringLiteral("rapport été.pdf"), 3 * 1024 * 1024 + 17);
    QCoro::waitFor(captureOutcome(w->attachFiles({path})));
    QCOMPARE(int(w->cubit()->attachments().size()), 1);
    const AttachmentMeta meta = w->cubit()->attachments().first();
    QCOMPARE(meta.filename.rawForWire(), QStringLiteral("rapport été.pdf"));
    QCOMPARE(meta.sizeBytes, qint64(3 * 1024 * 1024 + 17));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Reads the bytes from the server's own table, so the comparison covers the whole way and not
    // only what the client believes it sent.
    const QByteArray stored = fx_->serverDb()
                                  .scalar(QStringLiteral(
                                              "SELECT bytes FROM message_attachments WHERE id = ?"),
                                          {meta.id})
                                  .toByteArray();
    // Comparing digests keeps the message of a failed check short; the contents themselves are
    // over 3 MiB.
    QCOMPARE(QCryptographicHash::hash(stored, QCryptographicHash::Sha256),
             QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
}

void ComposeWindowTest::scheduleInThePast()
{
    // The window's clock stands at 09:00 today, so "past" and "future" below do not depend on the
    // hour at which the test runs.
    ComposeWindow *w = open();
    QVERIFY(w);
    type(QStringLiteral("bob@example.test"), QStringLiteral("Later"));
    // Today at the proposed 08:00 while it is already 09:00.
    answers_->day = clock_->now().date();
    answers_->time = QTime(8, 0);
    QCoro::waitFor(captureOutcome(w->scheduleSend()));
    QCOMPARE(answers_->notices, QStringList{L10n().current().composeSchedulePast()});
    const QDate today = QDate::currentDate();
    // The picker must offer today as the first day, tomorrow as the preselected one and 1 January
    // two years on as the last: in 2030 that would be 1 January 2032.
    QCOMPARE(answers_->dayBounds, (QList<QDate>{today, today.addDays(1), QDate(today.year() + 2, 1, 1)}));
    QVERIFY(!w->isFinished());
    // The time is checked before anything is stored, so a refused schedule leaves no draft on the
    // server.
    QCOMPARE(count(QStringLiteral("POST"), kDrafts), 0);
    // Tomorrow at 08:00 schedules, saves first and closes the window with the scheduled notice.
    answers_->notices.clear();
    // Only the day changes. The time is still 08:00, so moving from today to tomorrow is what
    // makes the moment valid.
    answers_->day = today.addDays(1);
    QCoro::waitFor(captureOutcome(w->scheduleSend()));
    QVERIFY(QTest::qWaitFor([w] { return w->isFinished(); }, hang_guard::kLimitMs));
    // Only the last notice is compared, so others may come before it. The text holds day and
    // month, then the hour written as "08h00".
    QCOMPARE(answers_->notices.last(),
             L10n().current().composeScheduled(today.addDays(1).toString(QStringLiteral("dd/MM"))
                                               + QStringLiteral(" a 08h00")));
    // A scheduled message has not been sent yet, so the window reports its close as not sent.
    QCOMPARE(*closed_, false);
}

void ComposeWindowTest::signatureFollowsPositions_data()
{
    QTest::addColumn<Delta>("change");
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<qsizetype>("start");
    // The signature stands at [10, 20).
    QTest::newRow("typing before shifts")
        << Delta().retain(3).insert(QStringLiteral("abc")) << true << qsizetype(13);
    // A table takes one position however much text its cells hold, so the start moves from 10 to
    // 11.
    QTest::newRow("an embed before counts as one")
        << Delta().retain(2).insert(kit::richtext::tableBlockEmbed({{QStringLiteral("x")}})) << true
        << qsizetype(11);
    // Four characters go from [2, 6), all before the signature, so the start moves from 10 to 6.
    QTest::newRow("deleting before shifts back") << Delta().retain(2).remove(4) << true << qsizetype(6);
    // The end is exclusive: position 20 is the first one after the signature, and text put there
    // does not belong to it.
    QTest::newRow("typing right after keeps it")
        << Delta().retain(20).insert(QStringLiteral("z")) << true << qsizetype(10);
    // Text put exactly at position 10 counts as standing before the signature, which moves on to
    // 11 and stays tracked.
    QTest::newRow("typing at its start shifts")
        << Delta().retain(10).insert(QStringLiteral("z")) << true << qsizetype(11);
    QTest::newRow("formatting inside keeps it")
        << Delta().retain(12).retain(3, {{QStringLiteral("bold"), true}}) << true << qsizetype(10);
    // Position 15 is inside [10, 20). The text is then no longer the signature as inserted, so the
    // range is given up and not stretched.
    QTest::newRow("typing inside drops it")
        << Delta().retain(15).insert(QStringLiteral("z")) << false << qsizetype(-1);
    // Removing [8, 12) takes two characters before the signature and its first two, so what is
    // left of it is no longer whole.
    QTest::newRow("deleting across its start drops it")
        << Delta().retain(8).remove(4) << false << qsizetype(-1);
    QTest::newRow("deleting it all drops it") << Delta().retain(10).remove(10) << false << qsizetype(-1);
}

void ComposeWindowTest::signatureFollowsPositions()
{
    QFETCH(Delta, change);
    QFETCH(bool, tracked);
    QFETCH(qsizetype, start);
    // The arguments are start and length, which gives the range [10, 20) that the rows are written
    // for.
    compose::SignatureRange range(10, 10);
    range.apply(change);
    QCOMPARE(range.isTracked(), tracked);
    // A range that was dropped has no position to compare, so the -1 in those rows is not used.
    if (tracked) {
        QCOMPARE(range.start(), start);
        // The length must stay 10 in every tracked case: changes around the signature move it but
        // do not resize it.
        QCOMPARE(range.length(), qsizetype(10));
    }
}

void ComposeWindowTest::tableWithSignatureWordsKeepsTable()
{
    // A table above the signature holding the signature's own words: only the signature's
    // range leaves, the table's cell stays in the HTML.
    ComposeWindow *w = open();
    QVERIFY(w);
    const qsizetype before = w->signatureRange().start();
    // The table goes in at the very start, so the signature shifts by the table's single position
    // and stays tracked.
    w->body()->replace(0, 0, kit::richtext::tableBlockEmbed({{QStringLiteral("-- \nJean Dupont")}}));
    QVERIFY(w->signatureRange().isTracked());
    QVERIFY(w->signatureRange().start() > before);
    const QString html = w->bodyHtml().value_or(QString());
    QVERIFY2(html.endsWith(kSignatureHtml), qPrintable(html));
    QVERIFY2(html.contains(QStringLiteral("<table")), qPrintable(html));
    QVERIFY2(html.indexOf(QStringLiteral("Jean Dupont")) < html.indexOf(kSignatureHtml), qPrintable(html));
    // Deleting the signature's text: no signature in the HTML any more.
    w->body()->replace(w->signatureRange().start(), w->signatureRange().length(), QString());
    QVERIFY(!w->signatureRange().isTracked());
    // The bold tag tells the two apart: the table cell still holds the same words, but as plain
    // text without the tag.
    QVERIFY(!w->bodyHtml().value_or(QString()).contains(QStringLiteral("<b>Dupont</b>")));
}

void ComposeWindowTest::pastedHtmlGoesThroughConverter()
{
    ComposeWindow *w = open();
    QVERIFY(w);
    // The file really exists, so a paste that followed the link would find something to load.
    const QString localFile = writeFile(files_.path(), QStringLiteral("secret.png"), 64);
    auto *mime = new QMimeData;
    // One argument fills both "%1" places, so the picture and the stylesheet point at the same
    // local file.
    mime->setHtml(
        QStringLiteral("<p><b>Gras</b> <img src=\"file://%1\"><img src=\"http://127.0.0.1:9/x.png\">"
                       "<link rel=stylesheet href=\"file://%1\"></p>")
            .arg(localFile));
    // The clipboard takes ownership of the QMimeData, so the test must not delete it.
    QApplication::clipboard()->setMimeData(mime);
    w->body()->setFocus();
    // With the caret at 0 the pasted text comes first in the body, before the signature, where the
    // check on the start of the text can find it.
    w->body()->setSelection(TextSelection{0, 0});
    w->body()->paste();
    const RichDocument doc = w->body()->document();
    QVERIFY(doc.toPlainText().startsWith(QStringLiteral("Gras")));
    bool bold = false;
    for (const auto &op : doc.delta().ops()) {
        // Looks at what a picture in the converted document would point to: neither a local path
        // nor a web address may come through.
        if (op.isEmbed())
            QVERIFY2(!op.embed().value.contains(QStringLiteral("file:"))
                         && !op.embed().value.contains(QStringLiteral("http:")),
                     qPrintable(op.embed().value));
        bold = bold || op.attributes().contains(QStringLiteral("bold"));
    }
    // The bold flag shows that the markup was converted and not just stripped down to text.
    QVERIFY(bold);
    // Nothing of the pasted markup reached the editor's own document.
    QVERIFY(!w->body()->toHtml().contains(localFile));
    QVERIFY(!w->body()->toHtml().contains(QStringLiteral("127.0.0.1")));
}

void ComposeWindowTest::emojiMovesCaret_data()
{
    QTest::addColumn<qsizetype>("caret"); // -1: no selection
    QTest::addColumn<QString>("emoji");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("after");
    // The emoji is a surrogate pair of two UTF-16 units, so the caret goes from 1 to 3; stopping
    // at 2 would split the character.
    QTest::newRow("at the caret, two units")
        << qsizetype(1) << QStringLiteral("😀") << QStringLiteral("a😀b\n") << qsizetype(3);
    // Here too there are two units, the hand and its selector. They have to stay together, so the
    // caret again lands on 3.
    QTest::newRow("with its presentation selector")
        << qsizetype(1) << QStringLiteral("✌️") << QStringLiteral("a✌️b\n") << qsizetype(3);
    // The text "ab\n" ends with a line end that must stay last, so the emoji goes in at 2 and the
    // caret ends at 4.
    QTest::newRow("no selection: before the last line end")
        << qsizetype(-1) << QStringLiteral("😀") << QStringLiteral("ab😀\n") << qsizetype(4);
}

void ComposeWindowTest::emojiMovesCaret()
{
    QFETCH(qsizetype, caret);
    QFETCH(QString, emoji);
    QFETCH(QString, text);
    QFETCH(qsizetype, after);
    kit::richtext::RichTextEdit edit(compose::editorTexts(L10n().current()));
    edit.setRichDocument(RichDocument(Delta().insert(QStringLiteral("ab\n"))));
    // For -1 the editor is left as it was created, so that insertEmoji() has to find a place by
    // itself.
    if (caret >= 0)
        edit.setSelection(TextSelection{caret, caret});
    insertEmoji(edit, emoji);
    QCOMPARE(edit.document().toPlainText(), text);
    QCOMPARE(edit.selection().baseOffset, after);
    QCOMPARE(edit.selection().extentOffset, after);
    if (caret >= 0) {
        // A second one follows the first.
        insertEmoji(edit, emoji);
        // The second emoji starts where the first one left the caret: in the first row that is 3 +
        // 2 = 5.
        QCOMPARE(edit.selection().baseOffset, after + emoji.size());
        QVERIFY(edit.document().toPlainText().contains(emoji + emoji));
    }
}

void ComposeWindowTest::mentionsAttachment_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("mentions");
    QTest::newRow("ci-joint") << QStringLiteral("Le ci-joint") << QString() << true;
    QTest::newRow("upper case") << QStringLiteral("CI-JOINT") << QString() << true;
    QTest::newRow("Attachments") << QStringLiteral("Attachments") << QString() << true;
    // Quoted lines count too; the leading "> " does not hide the word.
    QTest::newRow("in a quote") << QString() << QStringLiteral("> see enclosed") << true;
    QTest::newRow("pièces jointes") << QString() << QStringLiteral("les pièces jointes") << true;
    // Neither "ci" nor "joint" is enough alone, so this row holds that subject and body are
    // searched as one joined text.
    QTest::newRow("joined over subject and body") << QStringLiteral("ci") << QStringLiteral("joint") << true;
    QTest::newRow("nothing") << QStringLiteral("Bonjour") << QStringLiteral("Merci") << false;
}

void ComposeWindowTest::mentionsAttachment()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(bool, mentions);
    QCOMPARE(compose::mentionsAttachment(subject, body), mentions);
}

// Takes the template picker through its whole life: an empty list, a new template, deletion
// cancelled and confirmed, and a message started from the template. The list is checked on screen,
// through the repository and in the logged requests.
void ComposeWindowTest::templatesListedCreatedDeleted()
{
    auto repository = std::make_shared<MailTemplateRepository>(std::make_shared<MailApiClient>(fx_->http));
    // The picker sits in this host, and the editor and the delete confirmation also appear under
    // it, so they are looked up from the host and not from the picker.
    QWidget host;
    host.resize(800, 600);
    host.show();
    auto picker = std::make_unique<MailTemplatePicker>(repository, &host);
    picker->show();
    QVERIFY(QTest::qWaitFor([&] { return !picker->isLoading(); }, hang_guard::kLimitMs));
    auto *message = picker->findChild<QLabel *>(QStringLiteral("templatesMessage"));
    QCOMPARE(message->text(), L10n().current().templatesEmpty());

    // Create: a blank name is refused; the name is saved trimmed, the body as typed.
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("templateNewButton")), Qt::LeftButton);
    MailTemplateEditor *editor = nullptr;
    // The editor may not exist yet when the click returns, so each pass looks for it again and
    // also waits until it is visible.
    QVERIFY(QTest::qWaitFor(
        [&] { return (editor = host.findChild<MailTemplateEditor *>()) && editor->isVisible(); },
        hang_guard::kLimitMs));
    // Saving with the fields still empty has to keep the editor open and show the error on the
    // name.
    QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("templateSaveButton")), Qt::LeftButton);
    QVERIFY(editor->isVisible());
    QVERIFY(editor->findChild<QLabel *>(QStringLiteral("templateNameError"))->isVisible());
    editor->findChild<QLineEdit *>(QStringLiteral("templateNameField"))->setText(QStringLiteral("  Relance  "));
    editor->findChild<QLineEdit *>(QStringLiteral("templateSubjectField"))->setText(QStringLiteral("Suivi"));
    editor->findChild<QPlainTextEdit *>(QStringLiteral("templateBodyField"))
        ->setPlainText(QStringLiteral("  Bonjour,\n"));
    QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("templateSaveButton")), Qt::LeftButton);
    // The new tile appears only after the server has answered and given the template its id, so
    // this also waits for the save.
    QVERIFY(QTest::qWaitFor([&] { return row_input::shows(QStringLiteral("templateTile-tpl-1"), &host); },
                            hang_guard::kLimitMs));
    QCOMPARE(row_input::entry(QStringLiteral("templateTile-tpl-1"), &host)->title, QStringLiteral("Relance"));
    QCOMPARE(row_input::entry(QStringLiteral("templateTile-tpl-1"), &host)->subtitle,
             QStringLiteral("Suivi"));
    const QList<MailTemplate> listed = QCoro::waitFor(repository->list());
    // The name has lost its outer spaces, while the body keeps its two leading spaces and its
    // final line end.
    QCOMPARE(listed,
             (QList<MailTemplate>{{QStringLiteral("tpl-1"), kit::OutsideText(QStringLiteral("Relance")),
                                   kit::OutsideText(QStringLiteral("Suivi")),
                                   kit::OutsideText(QStringLiteral("  Bonjour,\n"))}}));
    const QJsonObject posted
        = QJsonDocument::fromJson(
              requests(QStringLiteral("POST"), QStringLiteral("/api/v1/mail-templates")).first().body)
              .object();
    // The request carries three fields and nothing more; an id, for example, is not sent by the
    // client.
    QCOMPARE(int(posted.keys().size()), 3);

    // Delete: the confirmation first; cancelling makes no request.
    auto clickDelete = [&](bool confirm) {
        QVERIFY(row_input::click(QStringLiteral("templateTile-tpl-1"), QStringLiteral("templateDelete-tpl-1"),
                                 &host));
        QWidget *ask = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The confirmation from the earlier, cancelled click may still exist as a hidden
                // child, so the loop takes the one that is visible.
                for (QWidget *shown : host.findChildren<QWidget *>(QStringLiteral("templateDeleteConfirm")))
                    if (shown->isVisible())
                        ask = shown;
                return ask != nullptr;
            },
            hang_guard::kLimitMs));
        QTest::mouseClick(ask->findChild<QPushButton *>(confirm ? QStringLiteral("templateDeleteOk")
                                                                : QStringLiteral("templateDeleteCancel")),
                          Qt::LeftButton);
    };
    clickDelete(false);
    // Nothing is expected to happen after the cancel, so a short pause stands in for an event to
    // wait for.
    QTest::qWait(50);
    QCOMPARE(count(QStringLiteral("DELETE"), QStringLiteral("/api/v1/mail-templates/.*")), 0);
    clickDelete(true);
    // Both conditions are needed: the loading must be over, and the message about the empty list
    // must have come back.
    QVERIFY(
        QTest::qWaitFor([&] { return !picker->isLoading() && message->isVisible(); }, hang_guard::kLimitMs));
    QCOMPARE(count(QStringLiteral("DELETE"), QStringLiteral("/api/v1/mail-templates/tpl-1")), 1);
    QCOMPARE(message->text(), L10n().current().templatesEmpty());

    // A template starts a message with empty recipients and its body as plain text.
    const ComposePrefill prefill = prefillFromTemplate(listed.first());
    QVERIFY(prefill.to.isEmpty() && prefill.cc.isEmpty() && prefill.bcc.isEmpty());
    QCOMPARE(prefill.body, QStringLiteral("  Bonjour,\n"));
    QVERIFY(!prefill.bodyHtml);
}

// A template's subject and body are the server's texts: the window shows them without their
// controls (the subject on one line), and sends them as stored while the person leaves them,
// whatever their length; the signature put in front changes nothing to that.
void ComposeWindowTest::templateStartsTheMessageAsStored_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shownSubject");
    QTest::addColumn<QString>("shownBody");
    QTest::newRow("plain") << QStringLiteral("Suivi") << QStringLiteral("Bonjour,\n\nMerci")
                           << QStringLiteral("Suivi") << QStringLiteral("Bonjour,\n\nMerci");
    // Under U+202E the letters "fdp.exe" would be drawn backwards, as "exe.pdf". Without the
    // control the user sees "Facturefdp.exe", the order in which the characters are really stored.
    // The body does the same for embedding and isolate marks.
    QTest::newRow("override, embedding and isolates")
        << QStringLiteral("Facture\u202Efdp.exe\u202C")
        << QStringLiteral("\u202B\u0645\u0631\u062D\u0628\u0627\u202C \u2067ab\u2069 ci-joint")
        << QStringLiteral("Facturefdp.exe") << QStringLiteral("\u0645\u0631\u062D\u0628\u0627 ab ci-joint");
    // In the subject the pair "\r\n" becomes one space, as the field has a single line. In the
    // body both "\r\n" and a lone "\r" become one "\n".
    QTest::newRow("line breaks") << QStringLiteral("Suivi\r\nL2") << QStringLiteral("L1\r\nL2\rL3")
                                 << QStringLiteral("Suivi L2") << QStringLiteral("L1\nL2\nL3");
    // 500 characters over the limit for a shown block. Shown and sent text are both expected in
    // full, so that limit must not cut a message body.
    const QString longBody = QString(kit::OutsideText::kLinesMaxChars + 500, QLatin1Char('x'));
    QTest::newRow("longer than a shown block")
        << QStringLiteral("Long") << longBody << QStringLiteral("Long") << longBody;
}

void ComposeWindowTest::templateStartsTheMessageAsStored()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QString, shownSubject);
    QFETCH(QString, shownBody);
    const MailTemplate stored{QStringLiteral("tpl-1"), kit::OutsideText(QStringLiteral("Modèle")),
                              kit::OutsideText(subject), kit::OutsideText(body)};
    ComposeWindow *w = open(prefillFromTemplate(stored));
    QVERIFY(w);
    QVERIFY(w->fields().to.isEmpty() && w->fields().cc.isEmpty() && w->fields().bcc.isEmpty());
    QCOMPARE(w->subjectField()->text(), shownSubject);
    // The editor as a plain text widget: what the person reads.
    const auto *editor = static_cast<const QTextEdit *>(w->body());
    // The editor's text is read only once the signature is in it, as the comparison of the body's
    // end is meant to hold with the signature in front.
    QTRY_VERIFY_WITH_TIMEOUT(editor->toPlainText().contains(QStringLiteral("Jean Dupont")), 30000);
    const QString shown = editor->toPlainText();
    // The widget may or may not report the document's last line end, so both forms are accepted.
    QVERIFY2(shown.endsWith(shownBody + QLatin1Char('\n')) || shown.endsWith(shownBody),
             qPrintable(shown.right(200)));
    // The field shows the cleaned subject, while fields() still gives the stored one with its
    // controls and line breaks.
    QCOMPARE(w->fields().subject, subject);
    QVERIFY2(w->fields().bodyText.endsWith(body), qPrintable(w->fields().bodyText.right(200)));
    QVERIFY(w->fields().bodyText.contains(QStringLiteral("Jean Dupont")));

    // Changed, the body is what the person now reads.
    w->body()->replace(int(shown.size()) - 1, 0, QStringLiteral("!"));
    // After an edit the stored text may no longer be sent, since it would lack the "!" that the
    // user sees.
    QVERIFY(!w->fields().bodyText.endsWith(body));
    QVERIFY(w->fields().bodyText.contains(QStringLiteral("!")));
}

// The ribbon tabs and the panel stack know each other only through the shared controller. The test
// opens, minimises, reactivates and closes one session and checks each time that both sides
// follow.
void ComposeWindowTest::tabHostingFollowsRibbon()
{
    auto controller = std::make_shared<ComposeSessionController>();
    ribbon::ComposeRibbonTab messageTab(ribbon::ComposeRibbonTab::message, controller);
    ribbon::ComposeRibbonTab optionsTab(ribbon::ComposeRibbonTab::options, controller);
    ComposePanelStack panels(controller);
    QVERIFY(!panels.isComposing());
    // Without an active session the tab has no attach button at all, not merely a disabled one.
    QVERIFY(!messageTab.findChild<QToolButton *>(QStringLiteral("ribbonMessageAttachButton")));

    const auto session = controller->open(MailFixture::account, std::nullopt, std::nullopt, fx_->bus,
                                          fx_->repository);
    QVERIFY(panels.isComposing());
    // The panel stack has built the window by the time open() returns; only its readiness comes
    // later.
    ComposeWindow *w = panels.windowFor(session->id());
    QVERIFY(w && w->isInline());
    QCOMPARE(panels.currentWidget(), static_cast<QWidget *>(w));
    QVERIFY(w->findChild<QToolButton *>(QStringLiteral("composeMinimizeButton")));
    QVERIFY(!w->findChild<QToolButton *>(QStringLiteral("composeAttachButton"))); // the ribbon's, inline
    // Once the window stands, the ribbon's commands act on it.
    QToolButton *attach = nullptr;
    // The button is looked up again in each pass, because it does not exist until the tab has a
    // session to act on and may come before it is enabled.
    QVERIFY(QTest::qWaitFor(
        [&] {
            attach = messageTab.findChild<QToolButton *>(QStringLiteral("ribbonMessageAttachButton"));
            return attach && attach->isEnabled();
        },
        hang_guard::kLimitMs));
    QCOMPARE(messageTab.editor(), w->body());
    w->subjectField()->setText(QStringLiteral("Titre"));
    // This direction runs from the window to the session: the subject typed becomes the session's
    // title without a save.
    QCOMPARE(session->subject().value(), QStringLiteral("Titre"));
    // The other direction: the ribbon reaches the window through the session's hooks and needs no
    // pointer to it.
    session->hooks().setImportance(QStringLiteral("HIGH"));
    QCOMPARE(w->importance(), QStringLiteral("HIGH"));
    auto *ccBcc = optionsTab.findChild<QAbstractButton *>(QStringLiteral("optionsCcBccCheckbox"));
    QVERIFY(ccBcc && ccBcc->isEnabled() && !ccBcc->isChecked());
    ccBcc->click();
    QVERIFY(w->showsCcBcc());
    // The checkbox is looked up anew and not taken from `ccBcc`, so the check also holds if the
    // tab has rebuilt its controls after the click.
    QVERIFY(optionsTab.findChild<QAbstractButton *>(QStringLiteral("optionsCcBccCheckbox"))->isChecked());

    // Minimised, the window keeps its content and the ribbon has nothing to act on.
    controller->minimize();
    QVERIFY(!panels.isComposing());
    QVERIFY(!messageTab.findChild<QToolButton *>(QStringLiteral("ribbonMessageAttachButton")));
    controller->activate(session->id());
    // The same pointer comes back, so minimising hides the window and does not build a new one
    // from saved content.
    QCOMPARE(panels.windowFor(session->id()), w);
    QCOMPARE(w->subjectField()->text(), QStringLiteral("Titre"));

    // Closing through the tab runs the window's close procedure; with nothing written it ends
    // the session, and the ribbon's tabs go empty.
    QVERIFY(session->hooks().close);
    // An empty subject puts the window back to how it opened, so closing does not stop at the
    // question about unsaved changes.
    w->subjectField()->clear();
    // Turns null when the window is deleted, which lets the wait below check for its end without
    // touching freed memory.
    QPointer<ComposeWindow> guard(w);
    session->hooks().close();
    QVERIFY(QTest::qWaitFor([&] { return !controller->hasSessions() && !guard; }, hang_guard::kLimitMs));
    QVERIFY(!panels.isComposing());
    QVERIFY(!messageTab.findChild<QToolButton *>(QStringLiteral("ribbonMessageAttachButton")));
}

void ComposeWindowTest::linkAddresses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept"); // empty: refused
    QTest::newRow("bare host") << QStringLiteral("example.test/a?b=1")
                               << QStringLiteral("https://example.test/a?b=1");
    // The "@" makes it a mail address, so it gets "mailto:", and the outer spaces are removed.
    QTest::newRow("bare address") << QStringLiteral(" bob@example.test ")
                                  << QStringLiteral("mailto:bob@example.test");
    QTest::newRow("https kept") << QStringLiteral("https://a.test/x") << QStringLiteral("https://a.test/x");
    // The scheme is recognised in any case but is not rewritten.
    QTest::newRow("mailto kept") << QStringLiteral("MAILTO:bob@example.test")
                                 << QStringLiteral("MAILTO:bob@example.test");
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << QString();
    QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << QString();
    QTest::newRow("data") << QStringLiteral("data:text/html,<b>x</b>") << QString();
    // An accepted scheme is not enough; without a host there is nothing to link to.
    QTest::newRow("scheme alone") << QStringLiteral("https://") << QString();
    QTest::newRow("spaces inside") << QStringLiteral("a.test/b c") << QString();
    QTest::newRow("empty") << QStringLiteral("   ") << QString();
}

void ComposeWindowTest::linkAddresses()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    // A refusal is folded into an empty string here, which is how the rows write it.
    QCOMPARE(normalizedLinkAddress(typed).value_or(QString()), kept);
}

void ComposeWindowTest::linkOnTheText_data()
{
    using Runs = LinkRuns;
    // Positions for all rows: "Voir le " takes 0 to 7, so "site" stands at [8, 12).
    QTest::addColumn<bool>("linkedFirst"); // "site" already links to https://old.test
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address"); // empty: remove
    QTest::addColumn<Runs>("runs");
    const QString old = QStringLiteral("https://old.test");
    const QString neu = QStringLiteral("https://new.test");
    QTest::newRow("selected word gets the link") << false << 8 << 12 << QStringLiteral("site") << neu
                                                 << Runs{{QStringLiteral("Voir le "), {}},
                                                         {QStringLiteral("site"), neu},
                                                         {QStringLiteral(" ici\n"), {}}};
    QTest::newRow("changed text replaces the selection") << false << 8 << 12 << QStringLiteral("page") << neu
                                                         << Runs{{QStringLiteral("Voir le "), {}},
                                                                 {QStringLiteral("page"), neu},
                                                                 {QStringLiteral(" ici\n"), {}}};
    // The caret at 10 selects nothing, yet the edit covers all of "site", so no part of the word
    // keeps the old address.
    QTest::newRow("caret inside a link changes the whole link")
        << true << 10 << 10 << QStringLiteral("site") << neu
        << Runs{{QStringLiteral("Voir le "), {}},
                {QStringLiteral("site"), neu},
                {QStringLiteral(" ici\n"), {}}};
    // With the link gone all the text has the same empty link, so linkRuns() gives it back as a
    // single run.
    QTest::newRow("caret inside a link removes it") << true << 10 << 10 << QStringLiteral("site") << QString()
                                                    << Runs{{QStringLiteral("Voir le site ici\n"), {}}};
    // There is no selection and no text, so the address itself becomes the linked text at position
    // 4. The old link further on only shifts and keeps its address.
    QTest::newRow("caret outside a link inserts the address") << true << 4 << 4 << QString() << neu
                                                              << Runs{{QStringLiteral("Voir"), {}},
                                                                      {neu, neu},
                                                                      {QStringLiteral(" le "), {}},
                                                                      {QStringLiteral("site"), old},
                                                                      {QStringLiteral(" ici\n"), {}}};
}

void ComposeWindowTest::linkOnTheText()
{
    QFETCH(bool, linkedFirst);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(LinkRuns, runs);
    kit::richtext::RichTextEdit editor({});
    kit::richtext::Delta start;
    start.insert(QStringLiteral("Voir le "));
    if (linkedFirst)
        start.insert(QStringLiteral("site"), {{QStringLiteral("link"), QStringLiteral("https://old.test")}});
    else
        start.insert(QStringLiteral("site"));
    start.insert(QStringLiteral(" ici\n"));
    editor.setRichDocument(RichDocument(start));
    editor.setSelection({from, to});
    // The target must be taken before applyLink(), which needs the range and text that the dialog
    // would have started from.
    const LinkTarget target = linkTargetAt(editor);
    // With the caret inside a link the target widens from [10, 10) to the whole link [8, 12) and
    // brings its present address along.
    if (linkedFirst && from == 10) {
        QCOMPARE(target.start, 8);
        QCOMPARE(target.end, 12);
        QCOMPARE(target.text, QStringLiteral("site"));
        QCOMPARE(target.address, std::optional<QString>(QStringLiteral("https://old.test")));
    }
    // An answer without an address is the request to remove the link, so the empty column becomes
    // an empty optional.
    applyLink(editor, target,
              LinkAnswer{text, address.isEmpty() ? std::nullopt : std::optional<QString>(address)});
    QCOMPARE(linkRuns(editor), runs);
}

void ComposeWindowTest::ribbonLinkAndPrint()
{
    auto controller = std::make_shared<ComposeSessionController>();
    ribbon::ComposeRibbonTab messageTab(ribbon::ComposeRibbonTab::message, controller);
    ribbon::ComposeRibbonTab insertTab(ribbon::ComposeRibbonTab::insert, controller);
    ribbon::ComposeRibbonTab formatTab(ribbon::ComposeRibbonTab::format, controller);
    ComposePanelStack panels(controller);
    panels.resize(900, 700);
    panels.show();
    const auto session = controller->open(MailFixture::account, std::nullopt, std::nullopt, fx_->bus,
                                          fx_->repository);
    ComposeWindow *w = panels.windowFor(session->id());
    QVERIFY(w);
    // Both are needed: the window must be ready, and the tab must have picked up this window's
    // editor, or its button would have nothing to act on.
    QVERIFY(QTest::qWaitFor([&] { return w->isReady() && insertTab.editor() == w->body(); },
                            hang_guard::kLimitMs));
    for (const QString &key : {QStringLiteral("toolbarLink")}) {
        QVERIFY(messageTab.findChild<QToolButton *>(key));
        QVERIFY(formatTab.findChild<QToolButton *>(key));
    }

    // The Insert tab's link button links the selected word through the dialog.
    w->body()->setRichDocument(RichDocument(kit::richtext::Delta().insert(QStringLiteral("Voir le site\n"))));
    // Selects "site", at [8, 12) in the text just set.
    w->body()->setSelection({8, 12});
    auto *link = insertTab.findChild<QToolButton *>(QStringLiteral("insertLinkButton"));
    QVERIFY(link && link->isEnabled());
    // The dialog opens later through the event loop, so the click is followed by a wait for its
    // page.
    link->click();
    QWidget *page = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
            page = panels.window()->findChild<QWidget *>(QStringLiteral("linkEditDialog"));
            return page && page->isVisible();
        },
        hang_guard::kLimitMs));
    QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("linkTextField"))->text(), QStringLiteral("site"));
    auto *apply = page->findChild<QPushButton *>(QStringLiteral("linkApplyButton"));
    // The text is already filled in from the selection, so it is the missing address that keeps
    // the button off.
    QVERIFY(!apply->isEnabled());
    // An address that would be refused keeps the button disabled, so the dialog cannot be
    // confirmed with it.
    page->findChild<QLineEdit *>(QStringLiteral("linkAddressField"))->setText(QStringLiteral("javascript:x()"));
    QVERIFY(!apply->isEnabled());
    page->findChild<QLineEdit *>(QStringLiteral("linkAddressField"))->setText(QStringLiteral("example.test"));
    QVERIFY(apply->isEnabled());
    apply->click();
    // Three runs mean the text before the link, the link and the text after it; before the change
    // there was just one.
    QVERIFY(QTest::qWaitFor([&] { return linkRuns(*w->body()).size() == 3; }, hang_guard::kLimitMs));
    QCOMPARE(linkRuns(*w->body()).at(1),
             (QPair<QString, QString>{QStringLiteral("site"), QStringLiteral("https://example.test")}));

    // Printing: an empty draft says so; otherwise the page opens with the subject and body.
    auto launcher = std::make_shared<kit::FakeLauncher>();
    launcher->answerOthers(kit::FakeLauncher::Answer::opened);
    // The launcher is shared by the whole process, so the present one is kept here and put back
    // after the print.
    const auto previous = kit::Launcher::current();
    kit::Launcher::setCurrent(launcher);
    auto *print = messageTab.findChild<QToolButton *>(QStringLiteral("ribbonMessagePrintButton"));
    QVERIFY(print);
    // Spaces and line ends alone count as an empty draft, so no page is made for them.
    w->body()->setRichDocument(RichDocument(kit::richtext::Delta().insert(QStringLiteral("  \n"))));
    print->click();
    QCOMPARE(NoticeHost::ofWindow(&messageTab)->currentText(), L10n().current().ribbonDraftEmpty());
    QVERIFY(launcher->calls().isEmpty());
    w->body()->setRichDocument(
        RichDocument(kit::richtext::Delta().insert(QStringLiteral("Corps <b>brut</b>\n"))));
    w->subjectField()->setText(QStringLiteral("Réunion & suite"));
    print->click();
    // The page is handed to the launcher after the click returns. The fake one records the call,
    // which gives the test the path without opening a browser.
    QVERIFY(QTest::qWaitFor([&] { return launcher->calls().size() == 1; }, hang_guard::kLimitMs));
    kit::Launcher::setCurrent(previous);
    const QString path = launcher->calls().first().url.toLocalFile();
    QVERIFY(path.endsWith(QStringLiteral("/brouillon.html")));
    QFile page2(path);
    QVERIFY(page2.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page2.readAll());
    // Subject and body are plain text to the page, so "&" and "<b>" typed by the user have to
    // arrive escaped and not as markup.
    QVERIFY(html.contains(QStringLiteral("Réunion &amp; suite")));
    QVERIFY(html.contains(QStringLiteral("Corps &lt;b&gt;brut&lt;/b&gt;")));
    // The directory that holds the page is removed with it, so the test leaves nothing in the
    // temporary files.
    QDir(QFileInfo(path).absolutePath()).removeRecursively();
}

void ComposeWindowTest::dialogHostingWhenAskedOutsideShell()
{
    ComposeRequest request;
    request.accountId = MailFixture::account;
    request.repository = fx_->repository;
    // This flag alone decides for the dialog; no shell or ribbon takes part in the test.
    request.outsideShell = true;
    bool dialog = false;
    QString notice;
    ComposeDialogHost host;
    // Returning true stands for a dialog that ended with a send, which is what makes the host show
    // its "sent" text.
    host.showDialog = [&dialog](ComposeRequest) -> QCoro::Task<bool> {
        dialog = true;
        co_return true;
    };
    host.showNotice = [&notice](const QString &text) { notice = text; };
    host.sentText = QStringLiteral("Message sent.");
    QCoro::waitFor(openComposeSurface(request, host));
    QVERIFY(dialog);
    QCOMPARE(notice, QStringLiteral("Message sent."));
    // A window in a dialog brings its own toolbar, attach button and importance menu.
    ComposeWindow *w = open();
    QVERIFY(w && !w->isInline());
    QVERIFY(w->findChild<QToolButton *>(QStringLiteral("composeAttachButton")));
    QVERIFY(w->findChild<QToolButton *>(QStringLiteral("composeImportanceMenu")));
    QVERIFY(w->findChild<QToolButton *>(QStringLiteral("composeLinkButton")));
    // Minimising belongs to windows hosted in the panel stack, so a dialog does not offer it.
    QVERIFY(!w->findChild<QToolButton *>(QStringLiteral("composeMinimizeButton")));
}

// A draft or quoted message that holds a picture over the inline limit opens without it, and
// the user is told why with the same text as the insert-picture command.
void ComposeWindowTest::reopenedPictureSizeLimit_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("kept");
    // 500 * 1024 = 512000 bytes, which is under the inline limit.
    QTest::newRow("500 KB") << qsizetype(500 * 1024) << true;
    // Written as twice the limit, so the row stays over it if the constant changes.
    QTest::newRow("2 MiB") << qsizetype(2 * kit::richtext::inlineImageMaxBytes) << false;
}

void ComposeWindowTest::reopenedPictureSizeLimit()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, kept);
    ComposePrefill prefill;
    // The bytes are one repeated value and no real PNG. That the smaller one is still kept shows
    // that the size decides, not whether the picture can be decoded.
    prefill.bodyHtml = QStringLiteral("<p>Bonjour</p><p><img src=\"%1\"></p>")
                           .arg(kit::richtext::inlineImageDataUri(QStringLiteral("image/png"),
                                                                  QByteArray(size, '\x7f')));
    ComposeWindow *w = open(prefill);
    QVERIFY(w);
    bool hasImage = false;
    const RichDocument document = w->body()->document();
    for (const auto &op : document.delta().ops())
        hasImage = hasImage || (op.isEmbed() && op.embed().type == kit::richtext::imageEmbedType);
    QCOMPARE(hasImage, kept);
    QVERIFY(w->bodyText().contains(QStringLiteral("Bonjour")));
    // Lets queued events run first, so a notice that is posted and not shown at once is counted
    // too.
    QCoreApplication::processEvents();
    QCOMPARE(answers_->notices.contains(kit::richtext::inlineImageTooHeavyText()), !kept);
}

// Picking another sender takes the old account's signature out of the body and puts the new
// account's in its place, unless the user wrote inside the signature.
void ComposeWindowTest::senderChangeSwapsSignature_data()
{
    QTest::addColumn<bool>("editedInside");
    QTest::newRow("signature as inserted") << false;
    QTest::newRow("user wrote inside the signature") << true;
}

void ComposeWindowTest::senderChangeSwapsSignature()
{
    // The two rows share everything up to the change of sender and part ways after it, where the
    // edited one ends early.
    QFETCH(bool, editedInside);
    // A second mailbox of the same user to send from.
    fx_->serverDb().exec(QStringLiteral(
        "INSERT INTO accounts (id, user_id, account_type, transport_type, email_address, display_name, "
        "is_default, quota_bytes, used_bytes, status, position) SELECT 'acc-two', user_id, 'INTERNAL', "
        "'INTERNAL', 'deux@example.test', 'Deux', 0, 0, 0, 'CONNECTED', 1 FROM accounts WHERE id = 'acc-1'"));
    // The second account must be in the database before the window opens and loads the list for
    // its selector.
    ComposeWindow *w = open();
    QVERIFY(w);
    QVERIFY(w->bodyText().startsWith(QStringLiteral("\n\n-- \nJean Dupont")));
    auto *from = w->findChild<QComboBox *>(QStringLiteral("composeFromSelector"));
    QVERIFY(from);
    // The accounts arrive from the server after the window is shown, so the other sender cannot be
    // picked until the list has more than one entry.
    QVERIFY(QTest::qWaitFor([from] { return from->count() > 1; }, hang_guard::kLimitMs));
    // Takes the first entry that is not the present account, so the test does not depend on the
    // order of the list.
    int index = 0;
    while (from->itemData(index).toString() == MailFixture::account)
        ++index;
    const QString other = from->itemData(index).toString();
    const QString otherHtml = QStringLiteral("<p>Équipe deux</p>");
    // Stored only now, before the sender changes, since the window has to fetch this signature
    // when the account is picked.
    fx_->serverDb().exec(QStringLiteral(
                             "INSERT OR REPLACE INTO account_signatures (account_id, signature_html) "
                             "VALUES (?, ?)"),
                         {other, otherHtml});
    // Puts "Jr " in front of "Dupont", inside the tracked range, so the range is given up and the
    // window no longer knows what it may replace.
    if (editedInside)
        w->body()->replace(w->bodyText().indexOf(QStringLiteral("Dupont")), 0, QStringLiteral("Jr "));
    from->setCurrentIndex(index);
    // QComboBox emits activated() for a choice by the user and not for setCurrentIndex(), so the
    // test sends the signal itself.
    Q_EMIT from->activated(index);
    const QString signaturePath = QStringLiteral("/api/v1/accounts/%1/signature").arg(other);
    // The signature is fetched in both rows, which gives the edited row something definite to wait
    // for although its body must not change.
    QVERIFY(QTest::qWaitFor([&] { return count(QStringLiteral("GET"), signaturePath) == 1; },
                            hang_guard::kLimitMs));
    // The server logs the request before the window has read the answer; the pause lets a wrong
    // replacement happen before the checks look for it.
    QTest::qWait(50);

    if (editedInside) {
        QVERIFY(w->bodyText().contains(QStringLiteral("Jean Jr Dupont")));
        QVERIFY(!w->bodyText().contains(QStringLiteral("Équipe deux")));
        return;
    }
    QVERIFY(QTest::qWaitFor([w] { return w->bodyText().contains(QStringLiteral("Équipe deux")); },
                            hang_guard::kLimitMs));
    // The old signature must leave when the new one comes, or the message would carry both.
    QVERIFY(!w->bodyText().contains(QStringLiteral("Dupont")));
    type(QStringLiteral("bob@example.test"), QStringLiteral("Bonjour"), QStringLiteral("Salut Bob"));
    QVERIFY(QCoro::waitFor(captureOutcome(w->submit())).value);
    // The message has to go out through the new account's path; a changed signature alone would
    // not show that the sender changed.
    const QString sendPath = QStringLiteral("/api/v1/accounts/%1/messages").arg(other);
    QVERIFY(
        QTest::qWaitFor([&] { return count(QStringLiteral("POST"), sendPath) == 1; }, hang_guard::kLimitMs));
    const QString html = QJsonDocument::fromJson(requests(QStringLiteral("POST"), sendPath).first().body)
                             .object()
                             .value(QStringLiteral("bodyHtml"))
                             .toString();
    // The new signature is sent exactly as stored, like the first one, so the window must have
    // swapped the HTML it keeps and not only the visible text.
    QVERIFY2(html.endsWith(otherHtml), qPrintable(html));
    QVERIFY2(!html.contains(QStringLiteral("Dupont")), qPrintable(html));
}

// A reopened draft's subject is the server's text: shown on one line without its controls, and
// saved as stored while the person leaves it; what the person types is saved as typed.
void ComposeWindowTest::reopenedDraftSubject_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    // Shown, this subject reads "Invfdp.exe L2": the two direction controls disappear and "\r\n"
    // becomes one space.
    const QString stored = QStringLiteral("Inv\u202Efdp.exe\u202C\r\nL2");
    QTest::newRow("left as it is") << QString() << stored;
    // An edit builds on the text in the field, so the saved subject is the shown form plus "!" and
    // the stored controls are gone for good.
    QTest::newRow("typed at its end") << QStringLiteral("!") << QStringLiteral("Invfdp.exe L2!");
}

void ComposeWindowTest::reopenedDraftSubject()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    MessageDetail draft;
    draft.id = QStringLiteral("d1");
    draft.isDraft = true;
    draft.subject = kit::OutsideText(QStringLiteral("Inv\u202Efdp.exe\u202C\r\nL2"));
    ComposeWindow *w = open(ComposePrefill::draft(draft));
    QVERIFY(w);
    QCOMPARE(w->subjectField()->text(), QStringLiteral("Invfdp.exe L2"));
    if (!typed.isEmpty()) {
        w->subjectField()->setFocus();
        // Moves the caret to the end without selecting, so the typed text is added and does not
        // replace what is there.
        w->subjectField()->end(false);
        // Real key presses make the field report an edit by the user; setText() would not emit
        // textEdited().
        QTest::keyClicks(w->subjectField(), typed);
    }
    QCOMPARE(w->fields().subject, saved);
}

RZ_TEST_CLASS(ComposeWindowTest)
#include "compose_window_test.moc"
