// A person writing mail in the running application: a new message in a compose tab, its
// recipients, attachments, formatting and sending, against the local server.
#include "app/shell/mail_shell.h"
#include "features/messages/presentation/compose/compose_window.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "kit/richtext/editor/rich_text_edit.h"
#include "kit/richtext/editor/rich_text_formats.h"
#include "support/english_catalogue.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

namespace {

using J = JourneyHarness;

const QString kCamille = QStringLiteral("camille.durand@atelier-nord.example");
const QString kOwnAddress = QStringLiteral("demo@example.test");

// The compose window shown now (its tab names it after its session).
ComposeWindow *composeWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        for (auto *w : top->findChildren<ComposeWindow *>())
            if (w->isVisible())
                return w;
    return nullptr;
}

bool noticeShows(const QString &text)
{
    auto *notice = J::find<QLabel>(QStringLiteral("noticeText"));
    return notice && notice->text() == text;
}

// A file of `size` bytes in the user's home folder, where the file dialog opens.
QString homeFile(const QString &name, qint64 size)
{
    const QString path = J::home() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const QByteArray block(64 * 1024, 'x');
    for (qint64 written = 0; written < size; written += block.size())
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    return path;
}

bool isUpload(const localsuite::LoggedRequest &r)
{
    return r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("/attachments"));
}

bool isSend(const localsuite::LoggedRequest &r)
{
    return r.method == QLatin1String("POST")
           && (r.path.endsWith(QLatin1String("/send")) || r.path.endsWith(QLatin1String("/messages")));
}

bool isSignatureRead(const localsuite::LoggedRequest &r)
{
    return r.method == QLatin1String("GET") && r.path.endsWith(QLatin1String("/signature"));
}

bool isDraftCreation(const localsuite::LoggedRequest &r)
{
    return r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("/drafts"));
}

QList<localsuite::LoggedRequest> matching(const QList<localsuite::LoggedRequest> &all,
                                          bool (*keep)(const localsuite::LoggedRequest &))
{
    QList<localsuite::LoggedRequest> out;
    for (const auto &r : all)
        if (keep(r))
            out << r;
    return out;
}

} // namespace

class ComposeJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

    bool signIn(JourneyHarness::Options options = {})
    {
        journey = std::make_unique<JourneyHarness>(std::move(options));
        return journey->signIn();
    }

    // The ribbon's New button; the window opens with the focus in its To field, and its From
    // row shows once the accounts are there.
    bool openNewMessage()
    {
        if (!J::click(QStringLiteral("ribbonComposeButton")))
            return false;
        return J::waitFor([] {
            auto *to = J::find<QLineEdit>(QStringLiteral("composeToField"));
            return composeWindow() && composeWindow()->isReady() && to && to->hasFocus()
                   && J::find(QStringLiteral("composeFromSelector"));
        });
    }

    // Clicks in a field and types; a trailing "," makes a recipient chip.
    static bool typeInto(const QString &objectName, const QString &text)
    {
        if (!J::click(objectName))
            return false;
        J::type(text);
        return true;
    }

    bool addressToSelf()
    {
        return typeInto(QStringLiteral("composeToField"), kOwnAddress + QLatin1Char(','))
               && typeInto(QStringLiteral("composeSubjectField"), QStringLiteral("Journey"));
    }

    // Attaches the file through the Attach button and the file dialog, typing its name.
    static bool attachByDialog(const QString &fileName)
    {
        if (!J::click(QStringLiteral("ribbonMessageAttachButton")))
            return false;
        QPointer<QFileDialog> dialog = qobject_cast<QFileDialog *>(J::waitForModal());
        if (!dialog)
            return false;
        J::type(fileName);
        J::press(Qt::Key_Return);
        return J::waitFor([dialog] { return !dialog || !dialog->isVisible(); });
    }

    // Opens a toolbar button's menu by mouse and clicks one entry in it. The menu runs its own
    // loop from the press, so the entry is clicked from within it; a menu still open later is
    // closed so that the test cannot hang.
    static bool pickFromToolbarMenu(const QString &button, const QString &entry)
    {
        return J::pickFromButtonMenu(button, entry);
    }

    static QWidget *attachmentChip()
    {
        ComposeWindow *w = composeWindow();
        if (!w)
            return nullptr;
        for (QWidget *chip : w->findChildren<QWidget *>())
            if (chip->objectName().startsWith(QLatin1String("composeAttachment-")) && chip->isVisible())
                return chip;
        return nullptr;
    }

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    // At the width of a large screen and of a narrow window, in both themes: every text of the
    // compose window fits.
    void composeWindowTextsFit_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("width");
        QTest::newRow("light 1400") << QStringLiteral("light") << 1400;
        QTest::newRow("light 800") << QStringLiteral("light") << 800;
        QTest::newRow("dark 1400") << QStringLiteral("dark") << 1400;
        QTest::newRow("dark 800") << QStringLiteral("dark") << 800;
    }
    void composeWindowTextsFit()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        JourneyHarness::Options options;
        options.theme = theme;
        options.size = QSize(width, 900);
        QVERIFY(signIn(options));
        QVERIFY(openNewMessage());
        QVERIFY(typeInto(QStringLiteral("composeToField"), QStringLiteral("cam")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("recipientSuggestion_") + kCamille); }));
        const QString shots = qEnvironmentVariable("REZADAZED_JOURNEY_SHOTS");
        if (!shots.isEmpty())
            J::saveScreenshot(QStringLiteral("compose-%1-%2").arg(theme).arg(width), shots);
        const QStringList cuts = J::cutTexts(composeWindow());
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        // The panel's last entry is not cut off by the panel or the field that holds it, from
        // the frame the panel first shows in.
        QWidget *searchPeople = J::find(QStringLiteral("recipientSearchPeople"));
        QVERIFY(searchPeople);
        QCOMPARE(searchPeople->visibleRegion().boundingRect(), searchPeople->rect());
    }

    // A click on a suggestion makes its chip, with the person's name; a click on "Search
    // people" opens the contacts page.
    void suggestionPickedWithTheMouse()
    {
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        J::type(QStringLiteral("cam"));
        const QString entry = QStringLiteral("recipientSuggestion_") + kCamille;
        QVERIFY(J::waitFor([&] { return J::find(entry); }));
        QVERIFY(J::click(entry));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("recipientChip_") + kCamille); }));
        auto *chipText = J::find(QStringLiteral("recipientChip_") + kCamille)->findChild<QLabel *>();
        QCOMPARE(chipText->text(), QStringLiteral("Camille Durand"));
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("composeToField"))->text(), QString());
    }

    void searchPeopleWithTheMouse()
    {
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        J::type(QStringLiteral("cam"));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("recipientSearchPeople")); }));
        QVERIFY(J::click(QStringLiteral("recipientSearchPeople")));
        QVERIFY(J::waitFor([this] { return journey->location() == QLatin1String("/contacts"); }));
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
        localsuite::FaultRule slow;
        slow.method = QStringLiteral("POST");
        slow.path = QStringLiteral("/api/v1/accounts/*");
        slow.delayMs = 2500;
        slow.count = -1;
        journey->server().addFault(slow);
        QVERIFY(J::click(QStringLiteral("ribbonMessageAttachButton")));
        QVERIFY(qobject_cast<QFileDialog *>(J::waitForModal()));
        J::type(QStringLiteral("big.bin"));
        J::press(Qt::Key_Return);
        QVERIFY(J::waitFor([] { return !QApplication::activeModalWidget(); }));

        QVERIFY(!attachmentChip());
        QVERIFY(J::click(QStringLiteral("composeSendButton")));
        QVERIFY(J::waitFor([] { return noticeShows(english().composeWaitForUploads()); }));
        QVERIFY(matching(journey->server().requests(), isSend).isEmpty());

        QVERIFY(J::waitFor([] { return attachmentChip(); }, 20000));
        QVERIFY(J::click(QStringLiteral("composeSendButton")));
        QVERIFY(
            J::waitFor([this] { return !matching(journey->server().requests(), isSend).isEmpty(); }, 20000));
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
        QVERIFY(J::waitFor([] { return noticeShows(english().composeSenderKeepsAttachments()); }));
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
        QVERIFY(J::waitFor([] { return noticeShows(english().composeCloseWhileSending()); }));
        QVERIFY(!J::find(QStringLiteral("discardComposeDialog")));
        QVERIFY(
            J::waitFor([this] { return !matching(journey->server().requests(), isSend).isEmpty(); }, 20000));
        QVERIFY(J::waitFor([] { return !composeWindow(); }));
    }

    // Control+B, typed text, Control+B: the sent HTML has that text in bold and the rest not.
    void formattingKeysInTheBody_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("tag");
        QTest::newRow("bold") << int(Qt::Key_B) << QStringLiteral("strong|b");
        QTest::newRow("italic") << int(Qt::Key_I) << QStringLiteral("em|i");
        QTest::newRow("underline") << int(Qt::Key_U) << QStringLiteral("u");
    }
    void formattingKeysInTheBody()
    {
        QFETCH(int, key);
        QFETCH(QString, tag);
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        QVERIFY(addressToSelf());
        QVERIFY(J::click(composeWindow()->body()));
        J::press(Qt::Key(key), Qt::ControlModifier);
        J::type(QStringLiteral("loud"));
        J::press(Qt::Key(key), Qt::ControlModifier);
        J::type(QStringLiteral(" quiet"));
        J::press(Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(
            J::waitFor([this] { return !matching(journey->server().requests(), isSend).isEmpty(); }, 20000));
        const QString body = QString::fromUtf8(matching(journey->server().requests(), isSend).first().body);
        const QRegularExpression formatted(QStringLiteral("<(%1)>loud</(%1)> quiet").arg(tag));
        QVERIFY2(formatted.match(body).hasMatch(), qPrintable(body));
    }

    // The Bold button with nothing selected leaves the caret in the body: what is typed next
    // is bold and lands there.
    void boldButtonKeepsTheCaret()
    {
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        kit::richtext::RichTextEdit *body = composeWindow()->body();
        QVERIFY(J::click(body));
        J::type(QStringLiteral("plain "));
        QVERIFY(J::click(QStringLiteral("toolbarBold")));
        QCOMPARE(J::focusWidget(), body);
        J::type(QStringLiteral("strong"));
        QVERIFY(body->toPlainText().startsWith(QLatin1String("plain strong")));
        QTextCursor cursor(body->textDocument());
        cursor.setPosition(int(QStringLiteral("plain s").size()));
        QVERIFY(cursor.charFormat().fontWeight() >= QFont::Bold);
    }

    // The ribbon's colour menu colours the selected words, and its indent button moves the line.
    void ribbonColourAndIndent()
    {
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        kit::richtext::RichTextEdit *body = composeWindow()->body();
        QVERIFY(J::click(body));
        J::type(QStringLiteral("warm"));
        J::press(Qt::Key_Home, Qt::ShiftModifier);
        QVERIFY(
            J::pickFromButtonMenu(QStringLiteral("toolbarColor"), QStringLiteral("toolbarColor-#e60000")));
        QTextCursor cursor(body->textDocument());
        cursor.setPosition(2);
        QCOMPARE(cursor.charFormat().foreground().color(), QColor(QStringLiteral("#e60000")));

        QVERIFY(J::click(QStringLiteral("toolbarIndent")));
        QCOMPARE(J::focusWidget(), body);
        const auto line = kit::richtext::RichTextFormats::lineAttributes(
            body->textDocument()->firstBlock().blockFormat());
        QVERIFY(std::any_of(line.entries().cbegin(), line.entries().cend(), [](const auto &entry) {
            return entry.first == QLatin1String("indent") && entry.second.toInt() == 1;
        }));
    }

    // A reply opened and closed without a change closes at once, without asking to save.
    // The size menu of the Message tab: "Large" picked with the mouse on a selection, "Normal"
    // then takes the size away again.
    void ribbonTextSize()
    {
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        kit::richtext::RichTextEdit *body = composeWindow()->body();
        QVERIFY(J::click(body));
        J::type(QStringLiteral("loud"));
        J::press(Qt::Key_Home, Qt::ShiftModifier);
        const auto pick = [](const QString &entry) {
            return J::pickFromButtonMenu(QStringLiteral("toolbarSize"), entry);
        };
        const auto sizeAt = [body](int position) {
            QTextCursor cursor(body->textDocument());
            cursor.setPosition(position);
            return kit::richtext::RichTextFormats::inlineAttributes(cursor.charFormat())
                .value(QStringLiteral("size"));
        };
        QVERIFY(pick(QStringLiteral("toolbarSize-large")));
        QCOMPARE(sizeAt(2), QJsonValue(QStringLiteral("large")));
        QCOMPARE(J::focusWidget(), body);
        J::press(Qt::Key_End);
        J::press(Qt::Key_Home, Qt::ShiftModifier);
        QVERIFY(pick(QStringLiteral("toolbarSize-none")));
        QVERIFY(sizeAt(2).isNull() || sizeAt(2).isUndefined());
    }

    // Sizes, colours and typefaces picked by mouse with nothing selected apply to what is typed
    // next, and the sent HTML carries them on that text.
    void pickedStylesReachTheSentMessage_data()
    {
        QTest::addColumn<QStringList>("entries"); // "button/entry"
        QTest::addColumn<QStringList>("styles");
        QTest::newRow("huge and blue")
            << QStringList{QStringLiteral("toolbarSize/toolbarSize-huge"),
                           QStringLiteral("toolbarColor/toolbarColor-#0066cc")}
            << QStringList{QStringLiteral("font-size: 2.5em"), QStringLiteral("color:#0066cc")};
        QTest::newRow("small serif on yellow")
            << QStringList{QStringLiteral("toolbarSize/toolbarSize-small"),
                           QStringLiteral("toolbarBackground/toolbarBackground-#ffff00"),
                           QStringLiteral("toolbarFont/toolbarFont-serif")}
            << QStringList{QStringLiteral("font-size: 0.75em"), QStringLiteral("background-color:#ffff00"),
                           QStringLiteral("font-family: Georgia, Times New Roman, serif")};
    }
    void pickedStylesReachTheSentMessage()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, styles);
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        QVERIFY(addressToSelf());
        kit::richtext::RichTextEdit *body = composeWindow()->body();
        QVERIFY(J::click(body));
        J::type(QStringLiteral("plain "));
        for (const QString &entry : entries)
            QVERIFY2(pickFromToolbarMenu(entry.section(QLatin1Char('/'), 0, 0),
                                         entry.section(QLatin1Char('/'), 1)),
                     qPrintable(entry));
        QCOMPARE(J::focusWidget(), body);
        J::type(QStringLiteral("styled"));
        J::press(Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(
            J::waitFor([this] { return !matching(journey->server().requests(), isSend).isEmpty(); }, 20000));
        // The HTML travels inside JSON: its quotes come escaped.
        const QString sent = QString::fromUtf8(matching(journey->server().requests(), isSend).first().body)
                                 .replace(QStringLiteral("\\\""), QStringLiteral("\""));
        const QRegularExpression span(QStringLiteral("<span style=\"([^\"]*)\">styled</span>"));
        const QRegularExpressionMatch found = span.match(sent);
        QVERIFY2(found.hasMatch(), qPrintable(sent));
        for (const QString &style : styles)
            QVERIFY2(found.captured(1).contains(style), qPrintable(found.captured(1)));
        // What was typed before stays as it was.
        QVERIFY2(!sent.contains(QRegularExpression(QStringLiteral("<span[^>]*>plain"))), qPrintable(sent));
    }

    void untouchedReplyClosesWithoutAQuestion()
    {
        QVERIFY(signIn());
        auto *rows = J::find<QAbstractItemView>(QStringLiteral("messageRows"));
        QVERIFY(rows);
        for (int row = 0; row < 4 && journey->location().count(QLatin1Char('/')) < 3; ++row) {
            QVERIFY(J::click(rows->viewport(), {}, rows->visualRect(rows->model()->index(row, 0)).center()));
            J::waitFor([this] { return journey->location().count(QLatin1Char('/')) >= 3; }, 2000);
        }
        QVERIFY2(journey->location().count(QLatin1Char('/')) >= 3, qPrintable(journey->location()));
        QVERIFY(J::click(QStringLiteral("ribbonReplyButton")));
        QVERIFY(J::waitFor([] { return composeWindow() && composeWindow()->isReady(); }));
        QVERIFY(!composeWindow()->subjectField()->text().isEmpty());
        QVERIFY(J::click(QStringLiteral("composeCloseButton")));
        QVERIFY(J::waitFor([] { return !composeWindow(); }));
        QVERIFY(!J::find(QStringLiteral("discardComposeDialog")));
    }

    // A reply to the message with the longest subject of the Inbox, at a narrow and a wide
    // window: its subject field opens on the start of its text ("Re: " whole), not scrolled to
    // the end the text was typed in from.
    void replySubjectOpensAtItsStart_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("width");
        QTest::newRow("light 1400") << QStringLiteral("light") << 1400;
        QTest::newRow("dark 800") << QStringLiteral("dark") << 800;
    }
    void replySubjectOpensAtItsStart()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        JourneyHarness::Options options;
        options.theme = theme;
        options.size = QSize(width, 900);
        QVERIFY(signIn(options));
        auto *rows = J::find<QAbstractItemView>(QStringLiteral("messageRows"));
        QVERIFY(rows);
        QModelIndex longest;
        for (int row = 0; row < rows->model()->rowCount(); ++row) {
            const QModelIndex index = rows->model()->index(row, 0);
            const QString subject = index.data(Qt::AccessibleTextRole).toString();
            if (index.data(MessageListModel::MessageIdRole).isNull())
                continue;
            if (!longest.isValid() || subject.size() > longest.data(Qt::AccessibleTextRole).toString().size())
                longest = index;
        }
        QVERIFY(longest.isValid());
        rows->scrollTo(longest);
        QVERIFY(J::click(rows->viewport(), {}, rows->visualRect(longest).center()));
        QVERIFY(J::waitFor([this] { return journey->location().count(QLatin1Char('/')) >= 3; }));
        QVERIFY(J::click(QStringLiteral("ribbonReplyButton")));
        QVERIFY(J::waitFor([] { return composeWindow() && composeWindow()->isReady(); }));
        QLineEdit *subject = composeWindow()->subjectField();
        QVERIFY(subject->text().startsWith(QLatin1String("Re: ")));
        const QString shots = qEnvironmentVariable("REZADAZED_JOURNEY_SHOTS");
        if (!shots.isEmpty())
            J::saveScreenshot(QStringLiteral("reply-%1-%2").arg(theme).arg(width), shots);
        const QStringList cuts = J::cutTexts(composeWindow());
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        // Typing in it after a click at its end still adds to the end.
        QVERIFY(J::click(subject, {}, QPoint(subject->width() - 4, subject->height() / 2)));
        J::press(Qt::Key_End);
        J::type(QStringLiteral("!"));
        QVERIFY(subject->text().endsWith(QLatin1Char('!')));
    }

    // The account shown in the folder list refuses outside delivery and caps attachments: a new
    // message says so from its first frame, while its own load of the accounts is still on the
    // way, and a file over the cap is refused without an upload.
    void folderListCapabilitiesFromTheFirstFrame()
    {
        journey = std::make_unique<JourneyHarness>();
        journey->server().server().db().exec(QStringLiteral(
            "UPDATE accounts SET delivers_externally = 0, max_attachment_bytes = 1000 WHERE id = 'acc-1'"));
        QVERIFY(journey->signIn());
        const QString path = homeFile(QStringLiteral("big.txt"), 1500);
        QVERIFY(!path.isEmpty());
        localsuite::FaultRule slowAccounts;
        slowAccounts.method = QStringLiteral("GET");
        slowAccounts.path = QStringLiteral("/api/v1/accounts");
        slowAccounts.delayMs = 4000;
        slowAccounts.count = -1;
        journey->server().addFault(slowAccounts);
        journey->server().clearRequests();

        QVERIFY(J::click(QStringLiteral("ribbonComposeButton")));
        QVERIFY(J::waitFor([] { return composeWindow() != nullptr; }));
        auto *warning = J::find<QLabel>(QStringLiteral("externalDeliveryWarning"));
        QVERIFY(warning && warning->isVisible());
        QCOMPARE(warning->text(),
                 QStringLiteral("External delivery is not supported: only internal recipients will "
                                "receive this message."));

        QVERIFY(J::click(QStringLiteral("ribbonMessageAttachButton")));
        QPointer<QFileDialog> dialog = qobject_cast<QFileDialog *>(J::waitForModal());
        QVERIFY(dialog);
        J::type(QStringLiteral("big.txt"));
        J::press(Qt::Key_Return);
        QVERIFY(J::waitFor([] {
            auto *notice = J::find<QLabel>(QStringLiteral("noticeText"));
            return notice && notice->isVisible() && !notice->text().isEmpty();
        }));
        QCOMPARE(J::find<QLabel>(QStringLiteral("noticeText"))->text(),
                 QStringLiteral("big.txt exceeds the maximum size (1000 B)."));
        QVERIFY(matching(journey->server().requests(), isUpload).isEmpty());
        QVERIFY(!attachmentChip());
    }

    // The drafts on the server: id to subject.
    QMap<QString, QString> serverDrafts() const
    {
        QMap<QString, QString> drafts;
        const auto rows = journey->server().server().db().all(
            QStringLiteral("SELECT id, subject FROM messages WHERE is_draft = 1"));
        for (const QVariantMap &row : rows)
            drafts.insert(row.value(QStringLiteral("id")).toString(),
                          row.value(QStringLiteral("subject")).toString());
        return drafts;
    }

    // Through the rail to the calendar and back to mail.
    static bool tripToTheCalendar()
    {
        return J::click(QStringLiteral("railCalendar"))
               && J::waitFor([] { return J::find(QStringLiteral("calendarPage")) && !composeWindow(); })
               && J::click(QStringLiteral("railMail"))
               && J::waitFor([] { return J::find(QStringLiteral("mailShell")) != nullptr; });
    }

    // A new message typed, a file attached, then Calendar and back through the rail: the tab
    // shows everything as typed, and the next autosave writes to the draft the file went to.
    void composeSurvivesAModuleTrip()
    {
        QVERIFY(signIn());
        QVERIFY(!homeFile(QStringLiteral("trip.txt"), 900).isEmpty());
        const QMap<QString, QString> draftsBefore = serverDrafts();
        QVERIFY(openNewMessage());
        QVERIFY(typeInto(QStringLiteral("composeToField"), kCamille + QLatin1Char(',')));
        QVERIFY(typeInto(QStringLiteral("composeSubjectField"), QStringLiteral("Trip")));
        QVERIFY(J::click(QStringLiteral("composeBody")));
        J::type(QStringLiteral("Words typed before the trip"));
        QVERIFY(attachByDialog(QStringLiteral("trip.txt")));
        QVERIFY(J::waitFor([] { return attachmentChip(); }));
        // A desktop's window manager gives the window the keyboard back once the file dialog is
        // gone; the offscreen platform leaves no window active.
        journey->window()->activateWindow();
        QVERIFY(J::waitFor([this] { return QApplication::activeWindow() == journey->window(); }));
        QCOMPARE(matching(journey->server().requests(), isDraftCreation).size(), 1);
        QCOMPARE(serverDrafts().size(), draftsBefore.size() + 1);
        QPointer<ComposeWindow> window = composeWindow();

        QVERIFY(tripToTheCalendar());
        QVERIFY(J::waitFor([] { return composeWindow() != nullptr; }));
        QCOMPARE(composeWindow(), window.data());
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("composeSubjectField"))->text(), QStringLiteral("Trip"));
        QVERIFY(composeWindow()->bodyText().contains(QStringLiteral("Words typed before the trip")));
        QVERIFY(J::find(QStringLiteral("recipientChip_") + kCamille));
        QVERIFY(attachmentChip());
        QVERIFY(attachmentChip()->findChild<QLabel *>()->text().startsWith(QLatin1String("trip.txt")));

        journey->server().clearRequests();
        QVERIFY(typeInto(QStringLiteral("composeSubjectField"), QStringLiteral(" again")));
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("composeSubjectField"))->text(),
                 QStringLiteral("Trip again"));
        // The 30 s autosave.
        QVERIFY(J::waitFor([&] { return serverDrafts().values().contains(QStringLiteral("Trip again")); },
                           45000));
        QVERIFY(matching(journey->server().requests(), isDraftCreation).isEmpty());
        QCOMPARE(serverDrafts().size(), draftsBefore.size() + 1);
        QVERIFY(!serverDrafts().values().contains(QStringLiteral("Trip")));
        const QStringList cut = J::cutTexts();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // Three compose tabs open, Calendar and back: the same windows show again, none of them
    // asks for the signature again.
    void manyTabsComeBackWithoutReading()
    {
        QVERIFY(signIn());
        QList<QPointer<ComposeWindow>> windows;
        for (int i = 0; i < 3; ++i) {
            if (i > 0) {
                // The shown tab minimised, the ribbon's New opens the next one.
                QWidget *tab = nullptr;
                for (QWidget *w : journey->window()->findChildren<QWidget *>())
                    if (w->objectName().startsWith(QLatin1String("composeTab_")) && w->isVisible())
                        tab = w;
                QVERIFY(J::click(tab));
                QVERIFY(J::waitFor([] { return !composeWindow(); }));
            }
            QVERIFY(openNewMessage());
            QVERIFY(typeInto(QStringLiteral("composeSubjectField"), QStringLiteral("Tab %1").arg(i + 1)));
            windows << composeWindow();
        }
        const auto all = [this] { return journey->window()->findChildren<ComposeWindow *>(); };
        QCOMPARE(all().size(), 3);
        journey->server().clearRequests();

        QVERIFY(tripToTheCalendar());
        QVERIFY(J::waitFor([&] {
            const auto shown = all();
            return shown.size() == 3
                   && std::all_of(shown.begin(), shown.end(), [](ComposeWindow *w) { return w->isReady(); });
        }));
        for (const QPointer<ComposeWindow> &w : windows)
            QVERIFY(w && all().contains(w.data()));
        QVERIFY(matching(journey->server().requests(), isSignatureRead).isEmpty());
        QCOMPARE(composeWindow(), windows.last().data());
    }

    // Signing out from another module ends the mail window kept behind it, compose windows and
    // all: nothing of the session waits for the next user.
    void signingOutEndsTheKeptMailWindow()
    {
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        QVERIFY(typeInto(QStringLiteral("composeSubjectField"), QStringLiteral("Left behind")));
        QPointer<MailShell> shell = J::find<MailShell>(QStringLiteral("mailShell"));
        QVERIFY(shell);
        QVERIFY(J::click(QStringLiteral("railCalendar")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("calendarPage")); }));
        QVERIFY(shell && shell->isHidden());
        QVERIFY(J::click(QStringLiteral("accountMenuButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("accountMenu")); }));
        auto *menu = J::find<QMenu>(QStringLiteral("accountMenu"));
        auto *logout = menu ? menu->findChild<QAction *>(QStringLiteral("accountMenuLogout")) : nullptr;
        QVERIFY(logout);
        QVERIFY(J::clickMenuEntry(logout->text()));
        // The message holds a subject: the question its own close asks comes first.
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("discardComposeButton")); }));
        QVERIFY(J::click(QStringLiteral("discardComposeButton")));
        QVERIFY(J::waitFor([this] { return journey->location().startsWith(QLatin1String("/login")); }, 20000));
        QVERIFY(J::waitFor([&] { return shell.isNull(); }));
        QVERIFY(journey->window()->findChildren<ComposeWindow *>().isEmpty());
    }
};

RZ_TEST_CLASS(ComposeJourneyTest)
#include "compose_journey_test.moc"
