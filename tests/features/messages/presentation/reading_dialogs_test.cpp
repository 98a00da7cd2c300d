// The attachments strip, the sweep dialog and the message-source dialog against the local
// server: what is saved where, what a failure leaves untouched, and what is trashed.
#include "reading_test_support.h"

#include "core/widgets/notice_host.h"
#include "features/messages/presentation/reading/attachments_strip.h"
#include "features/messages/presentation/reading/message_source_dialog.h"
#include "features/messages/presentation/reading/sweep_dialog.h"
#include "kit/safe_save.h"
#include "localsuite/database.h"
#include "support/co_test.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// A file that cannot be opened gives "<missing>" and not an empty array, so a failed comparison
// tells an absent file from an empty one.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

localsuite::NewAttachment file(const QString &name, const QByteArray &bytes,
                               const QString &type = QStringLiteral("text/plain"))
{
    return localsuite::NewAttachment{name, type, bytes, -1};
}

// The order of chipKeys() is taken to be the order of the model's rows. An unknown key gives an
// invalid index, which has no data and no flags; a test for "not enabled" would hold on it as
// well, so check that the key is listed before relying on that.
QModelIndex chipIndex(AttachmentsStrip *strip, const QString &key)
{
    const qsizetype row = strip->chipKeys().indexOf(key);
    return row < 0 ? QModelIndex() : strip->chips()->model()->index(int(row), 0);
}

// A click on the chip, where it is painted, once the chips are laid out.
bool clickChip(AttachmentsStrip *strip, const QString &key)
{
    // The rectangle is empty until the view has laid out its items, and a click at its centre
    // would then hit nothing. The wait runs the event loop, which lets the layout happen.
    if (!QTest::qWaitFor([&] { return !strip->chipRect(key).isEmpty(); }))
        return false;
    // An item view receives its mouse events through its viewport, so the click goes there and not
    // to the view itself.
    QTest::mouseClick(strip->chips()->viewport(), Qt::LeftButton, {}, strip->chipRect(key).center());
    return true;
}

} // namespace

// Each row gets its own mailbox and its own temporary download folder, so counting the files in
// that folder is a valid check: whatever is in it was put there by the same test.
class ReadingDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void iconByType_data();
    void iconByType();
    void oneAttachmentHasNoDownloadAll();
    void saveOneTwiceOverwrites();
    void saveAllWithOneFailureKeepsExistingFile();
    void hostileNameStaysInFolder();
    void sweepTrashesOnlyTheSenderHundredAtATime();
    void sweepAlwaysOpensRuleEditor();
    void sweepFailureKeepsDialogOpen();
    void sourceShownCopiedAndSaved();
    void sourceUnavailable();

private:
    ReadingPane *openWithAttachments(ReadingWindow &window, QList<localsuite::NewAttachment> attachments,
                                     QString *messageId = nullptr);
    int countFrom(const QString &folderId, const QString &address);
    QCoro::Task<> runSweep(QWidget *window, QString sender, int *doneCalls);

    std::unique_ptr<MailboxFixture> mailbox_;
    std::unique_ptr<QTemporaryDir> downloads_;
};

void ReadingDialogsTest::init()
{
    mailbox_ = std::make_unique<MailboxFixture>();
    downloads_ = std::make_unique<QTemporaryDir>();
    // From here on, saving goes to the temporary folder. Without this the tests would write into
    // the real download folder of whoever runs them.
    kit::setUserSaveFolderOverride(downloads_->path());
}

void ReadingDialogsTest::cleanup()
{
    // The override is lifted before its folder is deleted, so that nothing is pointed at a
    // directory that no longer exists. The mailbox is also released before the folder is.
    kit::setUserSaveFolderOverride(std::nullopt);
    mailbox_.reset();
    downloads_.reset();
    kit::ServiceRegistry::instance().reset();
}

// Returns null on failure because QVERIFY contains a plain return and so cannot be used in a
// function that returns a value; callers check the pointer with it instead. The message id is
// handed out only when asked for.
ReadingPane *ReadingDialogsTest::openWithAttachments(ReadingWindow &window,
                                                     QList<localsuite::NewAttachment> attachments,
                                                     QString *messageId)
{
    localsuite::NewMessage message;
    message.subject = QStringLiteral("Pièces jointes");
    message.attachments = std::move(attachments);
    const QString id = mailbox_->insert(message);
    if (messageId)
        *messageId = id;
    ReadingPane *pane = openPane(*mailbox_, &window, id);
    // An open pane is not enough: its strip may appear a little later, so it is waited for
    // separately.
    if (!pane
        || !QTest::qWaitFor([pane] { return pane->detailView()->attachmentsStrip(); }, hang_guard::kLimitMs))
        return nullptr;
    return pane;
}

// Counts straight in the server's database with an exact match on the stored sender text. An
// address that merely contains the one asked for is not counted, and a sender stored with a
// display name has to be given in full.
int ReadingDialogsTest::countFrom(const QString &folderId, const QString &address)
{
    return mailbox_->suite->server()
        .db()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM messages WHERE folder_id = ? AND from_address = ?"),
                {folderId, address})
        .toInt();
}

// The type is matched whatever its letter case, and often by a part of it: the spreadsheet,
// archive and document rows all start with "application/" and still get different icons. A type
// that fits no group gets the plain file icon.
void ReadingDialogsTest::iconByType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("icon");

    QTest::newRow("image any case") << "Image/PNG"
                                    << "image";
    QTest::newRow("excel") << "application/vnd.ms-excel"
                           << "table_chart";
    QTest::newRow("7z") << "application/x-7z-compressed"
                        << "folder_zip";
    QTest::newRow("pdf") << "application/pdf"
                         << "description";
    QTest::newRow("word") << "application/msword"
                          << "description";
    QTest::newRow("audio") << "audio/ogg"
                           << "audiotrack";
    QTest::newRow("other") << "application/octet-stream"
                           << "insert_drive_file";
}

void ReadingDialogsTest::iconByType()
{
    QFETCH(QString, type);
    QFETCH(QString, icon);
    QCOMPARE(AttachmentsStrip::iconFor(type), icon);
}

void ReadingDialogsTest::oneAttachmentHasNoDownloadAll()
{
    ReadingWindow window;
    ReadingPane *pane = openWithAttachments(window, {file(QStringLiteral("seul.txt"), "x")});
    QVERIFY(pane);
    AttachmentsStrip *strip = pane->detailView()->attachmentsStrip();
    const auto loaded = std::get<ReadMessageLoaded>(pane->cubit()->state());
    // The whole list is compared: the chip of the one attachment and nothing else. With several
    // attachments, a chip that saves all of them comes first.
    QCOMPARE(strip->chipKeys(), QStringList{QStringLiteral("attachment-") + loaded.attachments.first().id});
}

void ReadingDialogsTest::saveOneTwiceOverwrites()
{
    ReadingWindow window;
    ReadingPane *pane = openWithAttachments(window, {file(QStringLiteral("note.txt"), "bonjour"),
                                                     file(QStringLiteral("autre.txt"), "x")});
    QVERIFY(pane);
    const QString target = downloads_->filePath(QStringLiteral("note.txt"));
    {
        // The old content is longer than the seven bytes of "bonjour", so a save that wrote over
        // it without cutting it short would leave a visible tail. The inner block closes the file,
        // and so flushes it, before the download starts.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older, longer file of the same name");
    }
    AttachmentsStrip *strip = pane->detailView()->attachmentsStrip();
    const auto loaded = std::get<ReadMessageLoaded>(pane->cubit()->state());
    const AttachmentMeta note = loaded.attachments.first();
    const QString chip = QStringLiteral("attachment-") + note.id;
    // The file name reaches the tooltip as text, never as markup.
    QCOMPARE(chipIndex(strip, chip).data(Qt::ToolTipRole).toString(), QStringLiteral("Download note.txt"));
    QVERIFY(clickChip(strip, chip));
    // Checked right after the click, with no wait: the strip must mark the attachment as being
    // saved before control returns to the event loop.
    QVERIFY(strip->isSaving(note.id));
    QVERIFY(chipIndex(strip, chip).data(Qt::UserRole + 3).toBool()); // busy
    QTRY_VERIFY_WITH_TIMEOUT(!strip->isSaving(note.id), hang_guard::kLimitMs);
    QCOMPARE(read(target), QByteArray("bonjour"));
    QCOMPARE(window.lastNotice(), QStringLiteral("Saved: ") + QDir::toNativeSeparators(target));
    // Now the same save through the coroutine, over the file just written. The count below
    // includes hidden files: it shows that neither a numbered copy nor a temporary file is left
    // beside it.
    QCoro::waitFor(strip->download(note));
    QCOMPARE(read(target), QByteArray("bonjour"));
    QCOMPARE(QDir(downloads_->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void ReadingDialogsTest::saveAllWithOneFailureKeepsExistingFile()
{
    ReadingWindow window;
    QString id;
    ReadingPane *pane = openWithAttachments(window,
                                            {file(QStringLiteral("un.txt"), "1"),
                                             file(QStringLiteral("deux.txt"), "2"),
                                             file(QStringLiteral("trois.txt"), "3")},
                                            &id);
    QVERIFY(pane);
    const auto loaded = std::get<ReadMessageLoaded>(pane->cubit()->state());
    QCOMPARE(loaded.attachments.size(), 3);
    const QString failing = loaded.attachments.at(1).id;
    // Only the second attachment fails, and only the first time it is fetched: the second round at
    // the end of this test gets its content. Its id comes from the loaded state because the path
    // contains it.
    mailbox_->fault(QStringLiteral("GET"),
                    QStringLiteral("/messages/") + id + QStringLiteral("/attachments/") + failing, 500, 0, 1);
    const QString kept = downloads_->filePath(QStringLiteral("deux.txt"));
    {
        // This file has the name of the attachment that will fail. Its content must survive, so a
        // save may not touch the target before the new bytes have arrived.
        QFile old(kept);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the user's own file");
    }
    AttachmentsStrip *strip = pane->detailView()->attachmentsStrip();
    const QString all = QStringLiteral("downloadAllAttachments");
    QCOMPARE(strip->chipKeys().first(), all);
    QVERIFY(clickChip(strip, all));
    // The chip is disabled while the saving runs, which prevents a second round on top of the
    // first, and it is enabled again once the round ends, even though one file failed.
    QVERIFY(!(chipIndex(strip, all).flags() & Qt::ItemIsEnabled));
    QTRY_VERIFY_WITH_TIMEOUT(!strip->isSavingAll(), hang_guard::kLimitMs);
    QVERIFY(chipIndex(strip, all).flags() & Qt::ItemIsEnabled);
    QCOMPARE(window.lastNotice(), QStringLiteral("2/3 attachments saved."));
    QCOMPARE(read(downloads_->filePath(QStringLiteral("un.txt"))), QByteArray("1"));
    QCOMPARE(read(downloads_->filePath(QStringLiteral("trois.txt"))), QByteArray("3"));
    QCOMPARE(read(kept), QByteArray("the user's own file"));
    // Three files: the two that were saved and the user's own. The failed download leaves no
    // partial or temporary file.
    QCOMPARE(QDir(downloads_->path()).entryList(QDir::Files | QDir::Hidden).size(), 3);

    // All of them this time: the plural notice names the folder.
    window.clearNotices();
    QCoro::waitFor(strip->downloadAll());
    QCOMPARE(window.lastNotice(),
             QStringLiteral("3 attachments saved in ") + QDir::toNativeSeparators(downloads_->path()));
    // With the fetch succeeding, the same name is now overwritten. It was the failure that kept
    // the user's file, not a rule against replacing existing files.
    QCOMPARE(read(kept), QByteArray("2"));
}

void ReadingDialogsTest::hostileNameStaysInFolder()
{
    ReadingWindow window;
    ReadingPane *pane = openWithAttachments(window, {file(QStringLiteral("../a/b\\c.txt"), "safe"),
                                                     file(QStringLiteral(".."), "dots")});
    QVERIFY(pane);
    // Slashes and backslashes each become an underscore, so "../a/b\c.txt" is saved as
    // ".._a_b_c.txt", a single name inside the folder. A name made of dots alone has nothing
    // usable and becomes "sans-nom".
    QCoro::waitFor(pane->detailView()->attachmentsStrip()->downloadAll());
    QCOMPARE(read(downloads_->filePath(QStringLiteral(".._a_b_c.txt"))), QByteArray("safe"));
    QCOMPARE(read(downloads_->filePath(QStringLiteral("sans-nom"))), QByteArray("dots"));
    // Looks beside the download folder, which is where "../a" would have led had the name been
    // used as a path.
    QVERIFY(!QFileInfo::exists(QFileInfo(downloads_->path()).dir().filePath(QStringLiteral("a"))));
}

// Runs one sweep from opening to closing. The dialog's task is started first and awaited last,
// because the confirm button exists only while the dialog is open. The sender is taken by value
// since a coroutine can outlive its caller's arguments; window and doneCalls are plain pointers
// and must stay valid until the task ends.
QCoro::Task<> ReadingDialogsTest::runSweep(QWidget *window, QString sender, int *doneCalls)
{
    SweepRequest request;
    request.accountId = kAccount;
    request.folderId = kInbox;
    request.folderName = QStringLiteral("Boîte de réception");
    request.senderAddress = kit::OutsideText(sender);
    request.repository = mailbox_->repository;
    request.done = [doneCalls] { ++*doneCalls; };
    auto dialog = showSweepDialog(window, request);
    QPushButton *confirm = nullptr;
    // CO_VERIFY stands in for QVERIFY, whose plain return is not allowed in a coroutine.
    CO_VERIFY(QTest::qWaitFor(
        [&] {
            // The dialog before this one may still be fading out, its page hidden.
            for (QPushButton *button : window->findChildren<QPushButton *>(QStringLiteral("sweepConfirm")))
                if (button->isVisible())
                    confirm = button;
            return confirm != nullptr;
        },
        hang_guard::kLimitMs));
    // A press and a release, as a person gives them: a write the dialog holds comes from its input.
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The task finishes when the dialog has closed, so the caller can check the notice and the
    // counts straight away.
    co_await std::move(dialog);
}

void ReadingDialogsTest::sweepTrashesOnlyTheSenderHundredAtATime()
{
    const QString bob = QStringLiteral("bob@example.test");
    // 150 messages for pages of 100: the first sweep takes 100 and leaves 50, the second takes
    // those 50, and the third finds none. Their ages run from 10 to 159, so the look-alikes below,
    // at 1000, come after them all.
    for (int i = 0; i < 150; ++i) {
        localsuite::NewMessage m;
        m.fromAddress = bob;
        m.subject = QStringLiteral("Offre %1").arg(i);
        mailbox_->insert(m, 10 + i);
    }
    // Older than all of bob's: the second confirmation meets them among the results.
    for (const QString &decoy :
         {QStringLiteral("jimbob@example.test"), QStringLiteral("bob@example.test.evil"),
          QStringLiteral("Bob Jr <xbob@example.test>")}) {
        localsuite::NewMessage m;
        m.fromAddress = decoy;
        mailbox_->insert(m, 1000);
    }
    // The same sender in another folder: the sweep is limited to the folder it was opened from, so
    // this message has to stay.
    localsuite::NewMessage archived;
    archived.fromAddress = bob;
    archived.folderId = kArchive;
    mailbox_->insert(archived, 5);

    ReadingWindow window;
    // runSweep() looks for a visible button, and a child is visible only when its window is shown.
    window.show();
    int done = 0;
    QCoro::waitFor(runSweep(&window, bob, &done));
    QCOMPARE(done, 1);
    QCOMPARE(countFrom(kInbox, bob), 50);
    QCOMPARE(window.lastNotice(), QStringLiteral("100 messages moved to the trash."));
    window.clearNotices();

    QCoro::waitFor(runSweep(&window, bob, &done));
    QCOMPARE(countFrom(kInbox, bob), 0);
    QCOMPARE(window.lastNotice(), QStringLiteral("50 messages moved to the trash."));
    window.clearNotices();

    QCoro::waitFor(runSweep(&window, bob, &done));
    // done is called for the sweep that found nothing as well; only the notice tells the two
    // outcomes apart.
    QCOMPARE(done, 3);
    QCOMPARE(window.lastNotice(), QStringLiteral("No message from this sender in this folder."));
    // Nobody else's mail moved, nor bob's mail elsewhere.
    QCOMPARE(countFrom(kInbox, QStringLiteral("jimbob@example.test")), 1);
    QCOMPARE(countFrom(kInbox, QStringLiteral("bob@example.test.evil")), 1);
    QCOMPARE(countFrom(kInbox, QStringLiteral("Bob Jr <xbob@example.test>")), 1);
    QCOMPARE(countFrom(kArchive, bob), 1);
    QCOMPARE(countFrom(kTrash, bob), 150);
    // Each confirmation asked for one page of 100.
    const auto searches = mailbox_->requestsOf(QStringLiteral("GET"));
    int pages = 0;
    for (const auto &r : searches) {
        if (r.path.endsWith(QLatin1String("/messages/search"))) {
            ++pages;
            QVERIFY(r.query.contains(QLatin1String("size=100")));
        }
    }
    // Three confirmations, three searches: a sweep neither searches when the dialog opens nor goes
    // on to a second page by itself.
    QCOMPARE(pages, 3);
}

void ReadingDialogsTest::sweepAlwaysOpensRuleEditor()
{
    ReadingWindow window;
    window.show();
    QStringList went;
    SweepRequest request;
    request.accountId = kAccount;
    request.folderId = kInbox;
    request.senderAddress = kit::OutsideText(QStringLiteral("a+b&c@example.test"));
    request.repository = mailbox_->repository;
    // Collects the locations in place of a real router, so the test sees where the dialog wants to
    // go without anything opening.
    request.navigate = [&went](const QString &location) { went << location; };
    auto dialog = showSweepDialog(&window, request);
    QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QWidget *>(QStringLiteral("sweepDialog")), hang_guard::kLimitMs);
    auto *now = window.findChild<QAbstractButton *>(QStringLiteral("sweepOptionNow"));
    // No folder name was put in the request, so the option speaks of "this folder" instead.
    QVERIFY(now->findChild<QLabel *>()->text().endsWith(QLatin1String("this folder")));
    window.findChild<QAbstractButton *>(QStringLiteral("sweepOptionAlways"))->click();
    // The log is emptied just before the confirmation, so the last check covers that step alone:
    // choosing "always" opens the rule editor and sends nothing to the server.
    mailbox_->suite->clearRequests();
    window.findChild<QPushButton *>(QStringLiteral("sweepConfirm"))->click();
    QCoro::waitFor(std::move(dialog));
    QCOMPARE(went, QStringList{QStringLiteral("/rules?from=a%2Bb%26c%40example.test")});
    QVERIFY(mailbox_->apiRequests().isEmpty());
}

void ReadingDialogsTest::sweepFailureKeepsDialogOpen()
{
    localsuite::NewMessage m;
    m.fromAddress = QStringLiteral("bob@example.test");
    mailbox_->insert(m);
    // The search is left to work and only the move to the trash fails, so the failure comes after
    // the messages have been found.
    mailbox_->fault(QStringLiteral("POST"), QStringLiteral("/messages/trash"), 500);
    ReadingWindow window;
    window.show();
    int done = 0;
    SweepRequest request;
    request.accountId = kAccount;
    request.folderId = kInbox;
    request.senderAddress = kit::OutsideText(QStringLiteral("bob@example.test"));
    request.repository = mailbox_->repository;
    request.done = [&done] { ++done; };
    auto dialog = showSweepDialog(&window, request);
    QPushButton *confirm = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((confirm = window.findChild<QPushButton *>(QStringLiteral("sweepConfirm"))),
                             hang_guard::kLimitMs);
    // A press and a release, as a person gives them: a write the dialog holds comes from its input.
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The button is disabled within the click itself, before any answer can arrive, so an
    // impatient second click cannot start another sweep. It is enabled again with the error to
    // allow a retry.
    QVERIFY(!confirm->isEnabled());
    auto *error = window.findChild<QLabel *>(QStringLiteral("sweepError"));
    QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), hang_guard::kLimitMs);
    // The failure, then its cause.
    QCOMPARE(error->text(), QStringLiteral("Cleanup failed. Try again. Server error. Try again later."));
    QVERIFY(confirm->isEnabled());
    QCOMPARE(done, 0);
    // Nothing but a choice closes the dialog after a failure, so the test has to cancel; otherwise
    // the wait for the task below would not end.
    window.findChild<QPushButton *>(QStringLiteral("sweepCancel"))->click();
    QCoro::waitFor(std::move(dialog));
    QCOMPARE(countFrom(kInbox, QStringLiteral("bob@example.test")), 1);
}

void ReadingDialogsTest::sourceShownCopiedAndSaved()
{
    localsuite::NewMessage m;
    m.subject = QStringLiteral("Re: Offre n°12 / 2025");
    const QString id = mailbox_->insert(m);
    // Each run of characters other than letters and digits becomes one hyphen: ": " after Re, the
    // "°" before 12 and " / " before 2025. That turns "Re: Offre n°12 / 2025" into
    // Re-Offre-n-12-2025 plus the extension.
    const QString target = downloads_->filePath(QStringLiteral("Re-Offre-n-12-2025.eml"));
    ReadingWindow window;
    window.show();
    auto dialog = showMessageSource(&window, kAccount, id, mailbox_->repository, m.subject);
    QPlainTextEdit *text = nullptr;
    // The text box may exist before the source has arrived, so the wait also asks for some
    // content. The order matters: the pointer is tested before it is used.
    QTRY_VERIFY_WITH_TIMEOUT((text = window.findChild<QPlainTextEdit *>(QStringLiteral("messageSourceText")))
                                 && text->isVisible() && !text->toPlainText().isEmpty(),
                             hang_guard::kLimitMs);
    auto *copy = window.findChild<QPushButton *>(QStringLiteral("copyMessageSourceButton"));
    QVERIFY(copy->isEnabled());
    copy->click();
    // The clipboard gets the text as loaded (CRLF lines); the view shows it with plain breaks.
    const QString copied = QGuiApplication::clipboard()->text();
    QVERIFY(copied.contains(QLatin1String("\r\n")));
    QCOMPARE(QString(copied).remove(QLatin1Char('\r')), text->toPlainText());
    QCOMPARE(window.lastNotice(), QStringLiteral("Source copied to the clipboard."));

    window.clearNotices();
    window.findChild<QPushButton *>(QStringLiteral("downloadEmlButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.lastNotice(),
                              QStringLiteral("Saved: ") + QDir::toNativeSeparators(target),
                              hang_guard::kLimitMs);
    const QByteArray saved = read(target);
    QVERIFY(saved.contains("Subject:"));
    QVERIFY(sawRequest(*mailbox_, QStringLiteral("GET"), QStringLiteral("/source")));

    // A failed second download leaves the saved file as it was.
    window.clearNotices();
    // Set only now, after the dialog has loaded the source and the first download has succeeded,
    // so the failure can hit only the next download.
    mailbox_->fault(QStringLiteral("GET"), QStringLiteral("/messages/") + id + QStringLiteral("/source"), 500);
    window.findChild<QPushButton *>(QStringLiteral("downloadEmlButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.lastNotice(), QStringLiteral("Could not download the message."),
                              hang_guard::kLimitMs);
    QCOMPARE(read(target), saved);
    // Still one file, hidden ones included: the failed attempt left no temporary file next to the
    // saved one.
    QCOMPARE(QDir(downloads_->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    window.findChild<QPushButton *>(QStringLiteral("closeMessageSourceButton"))->click();
    QCoro::waitFor(std::move(dialog));
}

void ReadingDialogsTest::sourceUnavailable()
{
    const QString id = mailbox_->insert({});
    // Set before the dialog opens, so that its first load fails. The download further down is a
    // request of its own and succeeds.
    mailbox_->fault(QStringLiteral("GET"), QStringLiteral("/messages/") + id + QStringLiteral("/source"), 500);
    ReadingWindow window;
    window.show();
    auto dialog = showMessageSource(&window, kAccount, id, mailbox_->repository, QStringLiteral("!!!"));
    QLabel *error = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((error = window.findChild<QLabel *>(QStringLiteral("messageSourceError")))
                                 && error->isVisible(),
                             hang_guard::kLimitMs);
    // What failed, and why.
    QCOMPARE(error->text(),
             QStringLiteral("Source unavailable for this message. Server error. Try again later."));
    // There is no text to copy, so this button is off, while downloading stays possible because it
    // does not depend on the text shown.
    QVERIFY(!window.findChild<QPushButton *>(QStringLiteral("copyMessageSourceButton"))->isEnabled());
    // Downloading fetches on its own; a subject of punctuation alone gives "message.eml".
    auto *download = window.findChild<QPushButton *>(QStringLiteral("downloadEmlButton"));
    QVERIFY(download->isEnabled());
    download->click();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(downloads_->filePath(QStringLiteral("message.eml"))),
                             hang_guard::kLimitMs);
    window.findChild<QPushButton *>(QStringLiteral("closeMessageSourceButton"))->click();
    QCoro::waitFor(std::move(dialog));
}

RZ_TEST_CLASS(ReadingDialogsTest)
#include "reading_dialogs_test.moc"
