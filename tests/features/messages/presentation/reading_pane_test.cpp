// The reading pane against the local server: opening a message (header, strips, conversation,
// body), the error view, the removal notice with its undo and the navigation that follows,
// and the date-event sheet creating an event that points back at the message.
#include "core/widgets/notice_host.h"
#include "core/widgets/row_list_view.h"
#include "features/calendar/data/calendar_repository.h"
#include "features/messages/application/mailbox_fixture.h"
#include "features/messages/application/read_message_cubit.h"
#include "features/messages/presentation/list/message_tile_texts.h"
#include "features/messages/presentation/reading/conversation_section.h"
#include "features/messages/presentation/reading/date_event_sheet.h"
#include "features/messages/presentation/reading/message_detail_view.h"
#include "features/messages/presentation/reading/reading_category_chips.h"
#include "features/messages/presentation/reading/reading_texts.h"
#include "features/messages/presentation/reading_pane.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/safe_html/safe_text_browser.h"
#include "kit/safe_html/untrusted_text_filter.h"
#include "kit/service_registry.h"
#include "l10n/l10n.h"
#include "support/folder_access_watch.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <algorithm>

namespace {

// Runs a reading pane inside a real window, with its repository talking to a server local to the
// test, and reads the outcome from child widgets found by object name, from signal spies and from
// the server's request log. The tests put their messages and faults on the server first, then
// build the pane and show the window, then poll, because loading goes through the event loop. The
// mailbox fixture is the shared state: init() makes a fresh one for every test function and data
// row, and cleanup() drops it. The date sheet test needs no pane: it builds the sheet directly and
// hands the title it emits to the function that creates the event.
class EnglishPaneWindow : public QWidget {
public:
    EnglishPaneWindow()
    {
        // The fixed language list keeps the machine's locale out of the texts compared below, such
        // as "Cancel" or "Message not found.". The window owns the object through its parent.
        new L10n([] { return QStringList{QStringLiteral("en")}; }, this);
        resize(900, 700);
    }
};

localsuite::NewMessage withSubject(const QString &subject)
{
    localsuite::NewMessage message;
    message.subject = subject;
    return message;
}

// Searches the whole subtree and gives null when no descendant has both this type and this name.
// Several callers dereference the result at once, so they first wait until the view that holds the
// widget exists.
template<class T>
T *child(QWidget *view, const QString &name)
{
    return view->findChild<T *>(name);
}

} // namespace

class ReadingPaneTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void opensMessage();
    void errorView_data();
    void errorView();
    void removalNoticeAndUndo();
    void removalNoticeWaitsForThePerson();
    void hoverShowsMessageTextLiterally_data();
    void hoverShowsMessageTextLiterally();
    void bidiControlsLeaveNames();
    void textSizeFollowsTheSetting();
    void dateEventSheet_data();
    void dateEventSheet();

private:
    std::unique_ptr<MailboxFixture> mailbox_;
};

void ReadingPaneTest::init()
{
    mailbox_ = std::make_unique<MailboxFixture>();
}

void ReadingPaneTest::cleanup()
{
    // The widgets are gone by now: every test's window is a local that takes its pane along when
    // the test function returns, before the mailbox is dropped here.
    mailbox_.reset();
    // The registry outlives a single test. Without the reset, the settings cubit registered by
    // textSizeFollowsTheSetting() would still be there for the tests after it.
    kit::ServiceRegistry::instance().reset();
}

void ReadingPaneTest::opensMessage()
{
    localsuite::NewMessage first;
    first.subject = QStringLiteral("Budget");
    first.threadId = QStringLiteral("t-budget");
    first.importance = QStringLiteral("HIGH");
    first.categories = {QStringLiteral("Work")};
    // The image address sits in data-velbomail-blocked-src and not in src; this is the image for
    // which blockedImagesBanner is expected below.
    first.bodyHtml
        = QStringLiteral(
              "<p>Réunion le 12 mars 2031 à 14h30.</p><img data-velbomail-blocked-src=\"%1/i.png\">")
              .arg(mailbox_->suite->origin().toString());
    const QString id = mailbox_->insert(first);
    // Sharing the thread id gives the opened message a conversation of two, which the conversation
    // section needs to have something to list.
    localsuite::NewMessage reply;
    reply.subject = QStringLiteral("Re: Budget");
    reply.threadId = QStringLiteral("t-budget");
    mailbox_->insert(reply, 30);

    EnglishPaneWindow window;
    auto *pane = new ReadingPane(kAccount, id, mailbox_->repository, kInbox, QStringLiteral("INBOX"), &window);
    // Created before the window is shown, so that no navigation can slip past unrecorded.
    QSignalSpy navigation(pane, &ReadingPane::navigationRequested);
    window.show();
    // detailView() stays null until the message has arrived; the macro keeps the event loop
    // turning meanwhile, without which the answer could not be handled.
    QTRY_VERIFY_WITH_TIMEOUT(pane->detailView(), hang_guard::kLimitMs);
    MessageDetailView *view = pane->detailView();
    QCOMPARE(child<QLabel>(view, "readingSubject")->text(), QStringLiteral("Budget"));
    // Two outcomes are right: no tooltip, or one carrying the address. The line elides to its
    // width, so the fonts of the machine may decide between them.
    QVERIFY(child<QLabel>(view, "headerFrom")->toolTip().isEmpty()
            || child<QLabel>(view, "headerFrom")->toolTip().contains(QLatin1String("alice@example.test")));
    QVERIFY(child<QWidget>(view, "importanceIndicator"));
    auto *chips = view->findChild<ReadingCategoryChips *>(QStringLiteral("readingCategoryChips"));
    QVERIFY(chips);
    // A non-null rectangle shows that the category has a chip with a place in the row, which the
    // mere existence of the row widget would not.
    QVERIFY(!chips->chipRect(ReadingCategoryChips::keyOf(QStringLiteral("Work"))).isNull());
    QVERIFY(child<QPushButton>(view, "readingBottomReplyButton"));
    // isVisibleTo() asks whether the banner would show whenever the view does, so the answer does
    // not hang on the state of the window itself.
    QVERIFY(child<QWidget>(view, "blockedImagesBanner")->isVisibleTo(view));
    auto *conversation = child<ConversationSection>(view, "conversationSection");
    QVERIFY(conversation);
    QTRY_VERIFY_WITH_TIMEOUT(conversation->isVisibleTo(view), hang_guard::kLimitMs);
    // Folded: the thread's rows are listed, not shown.
    const RowListModel *threadRows = child<RowListView>(view, "conversationRows")->rowModel();
    // Guards the next line: a negative row means the message is not listed, and entry() must not
    // be asked for it.
    QVERIFY(threadRows->rowOf(QStringLiteral("conversationRow_") + id) >= 0);
    // The marked row of the thread is the message that is open.
    QVERIFY(threadRows->entry(threadRows->rowOf(QStringLiteral("conversationRow_") + id)).marked);
    // Neither neighbour is known without a list: both buttons are off.
    QVERIFY(!child<QPushButton>(view, "readingPreviousButton")->isEnabled());
    child<QPushButton>(view, "readingCloseButton")->click();
    // The folder token given to the pane's constructor comes back as the last segment of the
    // route.
    QCOMPARE(navigation.last().first().toString(), QStringLiteral("/mail/INBOX"));
}

void ReadingPaneTest::errorView_data()
{
    QTest::addColumn<bool>("missing");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");

    // The status 0 is a filler: with missing set, errorView() adds no fault and asks for an id
    // that was not inserted.
    QTest::newRow("unknown message") << true << 0 << "Message not found.";
    QTest::newRow("server failure") << false << 500 << "Server error. Try again later.";
}

void ReadingPaneTest::errorView()
{
    QFETCH(bool, missing);
    QFETCH(int, status);
    QFETCH(QString, text);
    QString id = QStringLiteral("m-missing");
    if (!missing) {
        id = mailbox_->insert(withSubject(QStringLiteral("x")));
        // The message does exist here; the fault is bound to the path of this one id and answers
        // the GET with the row's status. It has to be in place before the pane is built and starts
        // loading.
        mailbox_->fault(QStringLiteral("GET"), QStringLiteral("/messages/") + id, status, 0, -1);
    }
    EnglishPaneWindow window;
    auto *pane = new ReadingPane(kAccount, id, mailbox_->repository, kInbox, QString(), &window);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(child<QWidget>(pane, "readingError"), hang_guard::kLimitMs);
    QCOMPARE(child<QLabel>(pane, "readingErrorText")->text(), text);
    QVERIFY(child<QPushButton>(pane, "readingRetryButton"));
}

void ReadingPaneTest::removalNoticeAndUndo()
{
    const QString id = mailbox_->insert(withSubject(QStringLiteral("To trash")));
    EnglishPaneWindow window;
    auto *pane = new ReadingPane(kAccount, id, mailbox_->repository, kInbox, QString(), &window);
    QSignalSpy navigation(pane, &ReadingPane::navigationRequested);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(pane->detailView(), hang_guard::kLimitMs);
    // The view can be there while the cubit is still busy, so trash() waits for that to end.
    // std::get throws if the state is of another kind, which is why the wait for detailView()
    // comes first.
    QTRY_VERIFY_WITH_TIMEOUT(!std::get<ReadMessageLoaded>(pane->cubit()->state()).busy, hang_guard::kLimitMs);
    NoticeHost *host = NoticeHost::ofWindow(pane);
    // Runs the event loop until the coroutine has finished, so the removal is complete on the next
    // line.
    QCoro::waitFor(pane->cubit()->trash());
    QTRY_COMPARE_WITH_TIMEOUT(navigation.size(), 1, hang_guard::kLimitMs);
    // No list and the "list" setting: back to the folder, INBOX when the route has no token.
    QCOMPARE(navigation.first().first().toString(), QStringLiteral("/mail/INBOX"));
    QCOMPARE(host->stayingTexts().size(), 1);
    // Looked up from the window, not from the pane: the notice host belongs to the window and the
    // notice is not part of the pane.
    auto *bar = window.findChild<NoticeBar *>(QStringLiteral("noticeStaying"));
    QVERIFY(bar && bar->isVisible());
    auto *action = bar->findChild<QPushButton *>(QStringLiteral("noticeAction"));
    QVERIFY(action && action->isVisible());
    QCOMPARE(action->text(), QStringLiteral("Cancel"));
    // Drops the requests of the loading and the removal, so that the log searched below starts
    // with the undo.
    mailbox_->suite->clearRequests();
    // The spy must exist before the click. The wait() below counts signals that arrive while it
    // runs, which fits an undo that first needs the server's answer.
    QSignalSpy shown(host, &NoticeHost::noticeShown);
    action->click();
    QVERIFY(shown.wait(hang_guard::kLimitMs));
    QCOMPARE(shown.last().first().toString(), QStringLiteral("Action undone."));
    const auto requests = mailbox_->suite->requests();
    // The notice text alone would not prove that anything was restored; the POST to this message's
    // restore path does.
    QVERIFY(std::any_of(requests.begin(), requests.end(), [&](const localsuite::LoggedRequest &r) {
        return r.method == u"POST"
               && r.path.endsWith(QStringLiteral("/messages/") + id + QStringLiteral("/restore"));
    }));
}

// The undo waits for the person: no time of its own, a close button beside it.
void ReadingPaneTest::removalNoticeWaitsForThePerson()
{
    const QString id = mailbox_->insert(withSubject(QStringLiteral("To trash")));
    EnglishPaneWindow window;
    auto *pane = new ReadingPane(kAccount, id, mailbox_->repository, kInbox, QString(), &window);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(pane->detailView(), hang_guard::kLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!std::get<ReadMessageLoaded>(pane->cubit()->state()).busy, hang_guard::kLimitMs);
    NoticeHost *host = NoticeHost::ofWindow(pane);
    QCoro::waitFor(pane->cubit()->trash());
    QTRY_COMPARE(host->stayingTexts().size(), 1);
    auto *bar = window.findChild<NoticeBar *>(QStringLiteral("noticeStaying"));
    QVERIFY(bar);
    auto *close = bar->findChild<QToolButton *>(QStringLiteral("noticeClose"));
    QVERIFY(close && close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    // Compared without waiting: the click itself has to remove the notice, before the event loop
    // turns again.
    QVERIFY(host->stayingTexts().isEmpty());
}

void ReadingPaneTest::hoverShowsMessageTextLiterally_data()
{
    QTest::addColumn<QString>("where"); // the widget hovered: its object name, or its prefix
    QTest::addColumn<QString>("text");  // %1: the canary folder

    // Long enough to overrun the sender line in a window 900 pixels wide. A name that fits may
    // have no tooltip, and then there would be nothing to hover.
    const QString padding = QString(300, u'x');
    QTest::newRow("sender name holding an image of a local file") << "headerFrom"
                                                                  << "<img src=\"%1/canary.png\"> " + padding;
    // Reading /dev/zero has no end, so an attempt to load it as an image would show as a hang or a
    // failed wait; the folder watch cannot see it, as the path lies outside the folder.
    QTest::newRow("sender name holding an image of /dev/zero") << "headerFrom"
                                                               << "<img src=/dev/zero> " + padding;
    QTest::newRow("attachment name holding markup") << "attachmentChips"
                                                    << "<img src=%1/canary.png>.pdf";
    QTest::newRow("title holding an image of a local file") << "messageBodyBrowser"
                                                            << "<img src=%1/canary.png>";
    QTest::newRow("title holding an image of /dev/zero") << "messageBodyBrowser"
                                                         << "<img src=/dev/zero>";
}

void ReadingPaneTest::hoverShowsMessageTextLiterally()
{
    QFETCH(QString, where);
    QFETCH(QString, text);
    kit::UntrustedTextFilter::install(); // the program's rule for tooltips, as the application has it
    QTemporaryDir folder;
    QFile canary(folder.filePath(QStringLiteral("canary.png")));
    QVERIFY(canary.open(QIODevice::WriteOnly));
    // A genuine PNG, so that a tooltip which did interpret the markup would find a file it can
    // open.
    QImage(2, 2, QImage::Format_ARGB32).save(&canary, "PNG");
    canary.close();
    // Started after the canary is written and closed; otherwise the test's own writing would count
    // among the events that must be zero at the end.
    FolderAccessWatch watch(folder.path());
    // A watch that does not work would report zero events whatever happened, and the test would
    // pass without proving anything.
    if (!watch.works())
        QSKIP("inotify is not available");
    // Puts the folder into the rows that hold %1. The /dev/zero rows have no such marker, and
    // arg() returns them unchanged apart from a warning in the log.
    text = text.arg(folder.path());

    localsuite::NewMessage message = withSubject(QStringLiteral("Hover"));
    message.bodyHtml = QStringLiteral("<p><span title=\"hello\">plain</span></p>");
    // Places the text in the field that feeds the hovered widget. In the body it goes into a title
    // attribute and is escaped for that: <img src=/dev/zero> is written as &lt;img
    // src=/dev/zero&gt;, which the HTML parser turns back into the literal characters.
    if (where == u"headerFrom")
        message.fromName = text;
    else if (where == u"attachmentChips")
        message.attachments = {{text, QStringLiteral("application/pdf"), QByteArray("%PDF-1.4")}};
    else
        message.bodyHtml = QStringLiteral("<p><span title=\"%1\">hover me</span></p>")
                               .arg(text.toHtmlEscaped());
    const QString id = mailbox_->insert(message);
    EnglishPaneWindow window;
    auto *pane = new ReadingPane(kAccount, id, mailbox_->repository, kInbox, QString(), &window);
    pane->setGeometry(window.rect()); // the header's lines elide to the width they get
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(pane->detailView(), hang_guard::kLimitMs);
    MessageDetailView *view = pane->detailView();
    QWidget *target = nullptr;
    // Polled because some widgets come later than the view: the attachments have a request of
    // their own. Invisible matches are passed over. A name ending in "-" would match as a prefix;
    // the present rows use whole names.
    QTRY_VERIFY(target = [&]() -> QWidget * {
        for (QWidget *w : view->findChildren<QWidget *>())
            if ((w->objectName() == where || (where.endsWith(u'-') && w->objectName().startsWith(where)))
                && w->isVisible())
                return w;
        return nullptr;
    }());
    QPoint at = target->rect().center();
    // A scroll area gets its mouse and help events on its viewport, and cursorRect() answers in
    // viewport coordinates, so both target and point change. Position 3 lies inside the words
    // "hover me", which carry the title.
    if (auto *browser = qobject_cast<kit::SafeTextBrowser *>(target)) {
        QTextCursor cursor(browser->document());
        cursor.setPosition(3);
        at = browser->cursorRect(cursor).center();
        target = browser->viewport();
    } else if (auto *chips = qobject_cast<QAbstractItemView *>(target)) {
        // The chip has no valid rectangle until the model has a row and the view has laid it out;
        // hovering earlier would miss it.
        QTRY_VERIFY(chips->visualRect(chips->model()->index(0, 0)).isValid());
        at = chips->visualRect(chips->model()->index(0, 0)).center();
        target = chips->viewport();
    }
    // Sent by hand, which avoids the hover delay and any dependence on the real pointer.
    // sendEvent() delivers before it returns, so the event can live on the stack.
    QHelpEvent hover(QEvent::ToolTip, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &hover);
    QTRY_VERIFY(QToolTip::isVisible());
    // The tooltip has to hold the characters as they were written: an escaped &lt; would fail
    // here. Whether they were taken for markup shows in the folder watch below.
    QVERIFY2(QToolTip::text().contains(text), qPrintable(QToolTip::text()));
    // Leaves time for a file access that comes after the tooltip has appeared.
    QTest::qWait(50);
    QCOMPARE(watch.events(), 0);
    // The tooltip is global to the application; left open, it would satisfy the isVisible() wait
    // of the next row.
    QToolTip::hideText();
}

// Overrides and embeddings would show a name in another order than its characters.
void ReadingPaneTest::bidiControlsLeaveNames()
{
    // U+202E, the right-to-left override. With it, "invoice" followed by "fdp.exe" is displayed as
    // "invoiceexe.pdf", an executable that looks like a document.
    const QString rlo(QChar(0x202E));
    localsuite::NewMessage message = withSubject(QStringLiteral("invoice") + rlo + QStringLiteral("fdp.exe"));
    // U+2067 and U+2069 open and close a right-to-left isolate, another kind of control than the
    // override in the subject.
    message.fromName = QStringLiteral("Anne") + QChar(0x2067) + QStringLiteral(" Bank") + QChar(0x2069);
    message.attachments = {{QStringLiteral("invoice(") + rlo + QStringLiteral("Ko 2) exe.pdf"),
                            QStringLiteral("application/pdf"), QByteArray("%PDF-1.4")}};
    message.categories = {QStringLiteral("Client") + rlo + QStringLiteral("txet"),
                          QStringLiteral("Two\r\nlines")};
    const QString id = mailbox_->insert(message);
    EnglishPaneWindow window;
    auto *pane = new ReadingPane(kAccount, id, mailbox_->repository, kInbox, QString(), &window);
    pane->setGeometry(window.rect()); // the header's lines elide to the width they get
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(pane->detailView(), hang_guard::kLimitMs);
    MessageDetailView *view = pane->detailView();
    QCOMPARE(child<QLabel>(view, "readingSubject")->text(), QStringLiteral("invoicefdp.exe"));
    // Compares the beginning, so that whatever may follow the name in the line does not matter.
    QTRY_VERIFY(child<QLabel>(view, "headerFrom")->text().startsWith(QStringLiteral("Anne Bank")));
    // The chips show the categories as the list's rows do: one line, without the override.
    QStringList chips;
    auto *chipRow = child<ReadingCategoryChips>(view, "readingCategoryChips");
    for (int i = 0; i < chipRow->count(); ++i)
        chips << chipRow->text(i);
    // The override disappears without a trace, while the line break, two characters long, becomes
    // a single space.
    QCOMPARE(chips, (QStringList{QStringLiteral("Clienttxet"), QStringLiteral("Two lines")}));
    for (const QString &category : message.categories)
        QVERIFY(chips.contains(messagetile::category(kit::OutsideText(category))));
    // The attachments are listed by a request of their own, after the message.
    QAbstractItemView *attachments = nullptr;
    // The condition assigns as well as tests: the view is looked up again on every poll until it
    // exists and has its one row.
    QTRY_VERIFY((attachments = view->findChild<QAbstractItemView *>(QStringLiteral("attachmentChips")))
                && attachments->model()->rowCount() == 1);
    QVERIFY(attachments->model()->index(0, 0).data().toString().startsWith(
        QStringLiteral("invoice(Ko 2) exe.pdf")));
}

// The zoom menu writes the setting; the open message follows at once, text sized by the
// mail's own styles too.
void ReadingPaneTest::textSizeFollowsTheSetting()
{
    // Stands in for the stored settings: with no repository behind it, zoom() publishes a state
    // directly, as if the setting had just been changed.
    class Settings : public UserSettingsCubit {
    public:
        Settings() : UserSettingsCubit(nullptr) {}
        void zoom(const QString &value) { emitState(UserSettings({{QStringLiteral("messageZoom"), value}})); }
    };
    auto settings = std::make_shared<Settings>();
    settings->zoom(QStringLiteral("normal"));
    // Registered under the base type and before the pane is built, with "normal" already
    // published, so that the first rendering has a defined size to start from.
    kit::ServiceRegistry::instance().registerSingleton<UserSettingsCubit>(settings);
    localsuite::NewMessage message = withSubject(QStringLiteral("Sizes"));
    message.bodyHtml = QStringLiteral("<p>plain words</p><p style=\"font-size: 20px\">sized words</p>");
    const QString id = mailbox_->insert(message);
    EnglishPaneWindow window;
    auto *pane = new ReadingPane(kAccount, id, mailbox_->repository, kInbox, QString(), &window);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(pane->detailView(), hang_guard::kLimitMs);
    auto *browser = child<kit::SafeTextBrowser>(pane->detailView(), "messageBodyBrowser");
    QVERIFY(browser);
    // Gives the pixel size of the first character of the words. charFormat() describes the
    // character before the cursor, hence the + 1: "sized" starts at 12, after "plain words" and
    // the paragraph break, and position 13 reads its "s". The document is fetched on every call,
    // so one that was replaced by a zoom change is read too.
    const auto sizeOf = [browser](const QString &words) {
        QTextDocument *document = browser->document();
        QTextCursor cursor(document);
        cursor.setPosition(int(document->toPlainText().indexOf(words)) + 1);
        return cursor.charFormat().intProperty(QTextFormat::FontPixelSize);
    };
    const QFont normal = browser->document()->defaultFont();
    QCOMPARE(sizeOf(QStringLiteral("sized")), 20);
    settings->zoom(QStringLiteral("xlarge"));
    // The mail's own 20 pixels become 28, a factor of 1.4: sizes set in the message scale along
    // with the default font.
    QTRY_COMPARE(sizeOf(QStringLiteral("sized")), 28);
    const QFont large = browser->document()->defaultFont();
    // A QFont holds its size in pixels or in points and reports -1 for the other, so growth in
    // either one counts.
    QVERIFY(large.pixelSize() > normal.pixelSize() || large.pointSizeF() > normal.pointSizeF());
    settings->zoom(QStringLiteral("normal"));
    // Exactly 20 again: the scale applies to the size the mail gave, not to the 28 shown before,
    // so changes do not pile up.
    QTRY_COMPARE(sizeOf(QStringLiteral("sized")), 20);
}

void ReadingPaneTest::dateEventSheet_data()
{
    QTest::addColumn<bool>("hasTime");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("noCalendar");
    QTest::addColumn<QString>("sentTitle");
    QTest::addColumn<QString>("error");

    // An empty title leaves the sheet's suggestion in the field; the three blanks of the next row
    // are typed in and must end up as "Appointment".
    QTest::newRow("timed, suggested title") << true << "" << false << "Budget"
                                            << "";
    QTest::newRow("all day, blank title") << false << "   " << false << "Appointment"
                                          << "";
    // The sent title is not looked at in this row, since the test returns once the error has
    // matched.
    QTest::newRow("no calendar") << true << "" << true << ""
                                 << "No calendar available.";
}

void ReadingPaneTest::dateEventSheet()
{
    QFETCH(bool, hasTime);
    QFETCH(QString, title);
    QFETCH(bool, noCalendar);
    QFETCH(QString, sentTitle);
    QFETCH(QString, error);
    // A successful answer with an empty list, not a server failure: the case is an account without
    // calendars, which has its own message.
    if (noCalendar) {
        localsuite::FaultRule rule;
        rule.method = QStringLiteral("GET");
        rule.path = QStringLiteral("/api/v1/calendar/calendars");
        rule.status = 200;
        rule.body = "{\"data\":[]}";
        mailbox_->suite->addFault(rule);
    }
    auto calendars = std::make_shared<CalendarRepository>(apiClientFor(*mailbox_->suite));
    DetectedDate date;
    // An all-day date carries midnight as its time; the end expected at the bottom is counted from
    // there.
    date.date = QDateTime(QDate::currentDate().addDays(3), hasTime ? QTime(9, 5) : QTime(0, 0));
    date.hasTime = hasTime;
    date.text = QStringLiteral("jeudi");
    EnglishPaneWindow window;
    // Three reply and forward prefixes in a row, in mixed case, one without a space after the
    // colon and one with a space before it; the suggestion must be free of them all.
    auto *sheet = new DateEventSheet(date, QStringLiteral("RE: Fwd:tr : Budget"), &window);
    auto *field = child<QLineEdit>(sheet, "dateEventSheetTitle");
    QCOMPARE(field->text(), QStringLiteral("Budget"));
    if (!title.isEmpty())
        field->setText(title);
    QSignalSpy asked(sheet, &DateEventSheet::createRequested);
    QTest::mouseClick(child<QPushButton>(sheet, "dateEventSheetCreate"), Qt::LeftButton);
    // The sheet creates nothing itself: it emits the title, and the test passes that on to
    // createDetectedDateEvent() below.
    QCOMPARE(asked.size(), 1);
    mailbox_->suite->clearRequests();
    // The optional is empty on success and holds the text for the person on failure, so value_or()
    // makes success comparable with the empty error column.
    const std::optional<QString> failure = QCoro::waitFor(
        createDetectedDateEvent(calendars, date, QStringLiteral("m-42"), asked.first().first().toString(),
                                readingTexts(sheet)));
    QCOMPARE(failure.value_or(QString()), error);
    if (!error.isEmpty())
        return;
    const auto requests = mailbox_->suite->requests();
    const auto post = std::find_if(requests.begin(), requests.end(), [](const localsuite::LoggedRequest &r) {
        return r.method == u"POST" && r.path == u"/api/v1/calendar/events";
    });
    // Must come before the body is read: without a matching request, post is the end iterator and
    // cannot be dereferenced.
    QVERIFY(post != requests.end());
    const QJsonObject body = QJsonDocument::fromJson(post->body).object();
    QCOMPARE(body.value("title").toString(), sentTitle);
    QCOMPARE(body.value("sourceRef").toString(), QStringLiteral("m-42"));
    QCOMPARE(body.value("sourceService").toString(), QStringLiteral("mail"));
    QCOMPARE(body.value("allDay").toBool(), !hasTime);
    // The default calendar is the second one of the seed.
    QCOMPARE(body.value("calendarId").toString(), QStringLiteral("cal-2"));
    const QDateTime start = QDateTime::fromString(body.value("startAt").toString(), Qt::ISODateWithMs);
    const QDateTime end = QDateTime::fromString(body.value("endAt").toString(), Qt::ISODateWithMs);
    // QDateTime compares moments, so a start sent in UTC still equals the local time it was made
    // from.
    QCOMPARE(start, date.date);
    // A timed event lasts one hour, 9:05 to 10:05. An all-day event ends at the midnight that
    // begins the following day.
    QCOMPARE(end, hasTime ? date.date.addSecs(3600) : QDateTime(date.date.date().addDays(1), QTime(0, 0)));
}

RZ_TEST_CLASS(ReadingPaneTest)
#include "reading_pane_test.moc"
