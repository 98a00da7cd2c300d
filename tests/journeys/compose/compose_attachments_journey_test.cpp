// A person attaching files to a new message and sending it in the running application: the
// file dialog, the upload a send waits for, the sender an attachment holds, and the undo window.
#include "compose_journey.h"
#include "support/test_group.h"

#include <atomic>
#include <memory>

using namespace compose_journey;

class ComposeAttachmentsJourneyTest : public QObject, protected Steps {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    // Insert > Attach, the file's name typed in the dialog (which opens in the home folder)
    // and Enter: the chip shows name and size, and the server holds the file.
    void attachThroughTheFileDialog()
    {
        QVERIFY(signIn());
        const QString path = homeFile(QStringLiteral("report.txt"), 1500);
        QVERIFY(!path.isEmpty());
        QVERIFY(openNewMessage());
        QVERIFY(J::click(QStringLiteral("ribbonMessageAttachButton")));
        auto *dialog = qobject_cast<QFileDialog *>(J::waitForModal());
        QVERIFY(dialog);
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(J::home()).canonicalPath());
        J::type(QStringLiteral("report.txt"));
        J::press(Qt::Key_Return);
        QVERIFY(J::waitFor([] { return attachmentChip(); }));
        QVERIFY(attachmentChip()->findChild<QLabel *>()->text().startsWith(QLatin1String("report.txt (1")));
        const auto uploads = matching(journey->server().requests(), isUpload);
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads.first().status, 201);
        QVERIFY(uploads.first().body.contains(QByteArray(1500, 'x')));
    }

    // Send while a large file uploads: a notice, no send; once the chip is there, the send
    // goes to the draft that holds the file.
    void sendWaitsForTheUpload()
    {
        QVERIFY(signIn());
        homeFile(QStringLiteral("big.bin"), 5 * 1024 * 1024);
        QVERIFY(openNewMessage());
        QVERIFY(addressToSelf());
        // The draft and its upload are held until the refused send has been seen, however long
        // the steps before take.
        auto held = std::make_shared<std::atomic<bool>>(true);
        localsuite::FaultRule hold;
        hold.method = QStringLiteral("POST");
        hold.path = QStringLiteral("/api/v1/accounts/*");
        hold.count = -1;
        hold.holdWhile = [held] { return held->load(); };
        journey->server().addFault(hold);
        QVERIFY(J::click(QStringLiteral("ribbonMessageAttachButton")));
        QVERIFY(qobject_cast<QFileDialog *>(J::waitForModal()));
        J::type(QStringLiteral("big.bin"));
        J::press(Qt::Key_Return);
        QVERIFY(J::waitFor([] { return !QApplication::activeModalWidget(); }));

        QVERIFY(!attachmentChip());
        QVERIFY(J::click(QStringLiteral("composeSendButton")));
        QVERIFY(J::waitFor([this] { return journey->notices().saw(english().composeWaitForUploads()); }));
        QVERIFY(matching(journey->server().requests(), isSend).isEmpty());
        QVERIFY(!attachmentChip());

        held->store(false);
        QVERIFY(J::waitFor([] { return attachmentChip(); }));
        QVERIFY(J::click(QStringLiteral("composeSendButton")));
        QVERIFY(J::waitFor([this] { return !matching(journey->server().requests(), isSend).isEmpty(); }));
        const auto upload = matching(journey->server().requests(), isUpload).first();
        const auto send = matching(journey->server().requests(), isSend).first();
        const QString draft = upload.path.section(QLatin1Char('/'), -2, -2);
        QVERIFY2(send.path.contains(draft), qPrintable(send.path + QStringLiteral(" / ") + upload.path));
        QVERIFY(send.seq > upload.seq);
    }

    // With a file attached the sender cannot change: the selector goes back to the account
    // the mail goes from, and a notice says why.
    void senderChangeRefusedWithAttachments()
    {
        QVERIFY(signIn());
        homeFile(QStringLiteral("notes.txt"), 200);
        QVERIFY(openNewMessage());
        QVERIFY(attachByDialog(QStringLiteral("notes.txt")));
        QVERIFY(J::waitFor([] { return attachmentChip(); }));
        auto *from = J::find<QComboBox>(QStringLiteral("composeFromSelector"));
        QVERIFY(from);
        const QString before = from->currentData().toString();
        QVERIFY(J::click(from));
        QVERIFY(J::waitFor([] { return QApplication::activePopupWidget(); }));
        auto *list = QApplication::activePopupWidget()->findChild<QAbstractItemView *>();
        QVERIFY(list);
        const int other = before == QLatin1String("acc-3") ? 0 : from->findData(QStringLiteral("acc-3"));
        QVERIFY(other >= 0);
        QVERIFY(J::click(list->viewport(), {}, list->visualRect(list->model()->index(other, 0)).center()));
        QVERIFY(
            J::waitFor([this] { return journey->notices().saw(english().composeSenderKeepsAttachments()); }));
        QCOMPARE(from->currentData().toString(), before);
    }

    // Closing the compose tab while the send can still be undone keeps the tab and says why;
    // the message then leaves.
    void closingTheTabDuringTheUndoWindow()
    {
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        QVERIFY(addressToSelf());
        QVERIFY(J::click(QStringLiteral("composeSendButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("undoSendBanner")); }));
        QWidget *tabClose = nullptr;
        for (QWidget *w : journey->window()->findChildren<QWidget *>())
            if (w->objectName().startsWith(QLatin1String("composeTabClose_")) && w->isVisible())
                tabClose = w;
        QVERIFY(tabClose);
        QVERIFY(J::click(tabClose));
        QVERIFY(J::waitFor([this] { return journey->notices().saw(english().composeCloseWhileSending()); }));
        QVERIFY(!J::find(QStringLiteral("discardComposeDialog")));
        QVERIFY(J::waitFor([this] { return !matching(journey->server().requests(), isSend).isEmpty(); }));
        QVERIFY(J::waitFor([] { return !composeWindow(); }));
    }
};

RZ_TEST_CLASS(ComposeAttachmentsJourneyTest)
#include "compose_attachments_journey_test.moc"
