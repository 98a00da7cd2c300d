// The reading pane against the local server: opening a message (header, strips, conversation,
// body), the error view, the removal notice with its undo and the navigation that follows,
// and the date-event sheet creating an event that points back at the message.
#include "core/widgets/notice_host.h"
#include "features/calendar/data/calendar_repository.h"
#include "features/messages/application/mailbox_fixture.h"
#include "features/messages/application/read_message_cubit.h"
#include "features/messages/presentation/reading/conversation_section.h"
#include "features/messages/presentation/reading/date_event_sheet.h"
#include "features/messages/presentation/reading/message_detail_view.h"
#include "features/messages/presentation/reading_pane.h"
#include "kit/service_registry.h"
#include "l10n/l10n.h"
#include "support/test_group.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

class EnglishPaneWindow : public QWidget {
public:
    EnglishPaneWindow()
    {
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
    mailbox_.reset();
    kit::ServiceRegistry::instance().reset();
}

void ReadingPaneTest::opensMessage()
{
    localsuite::NewMessage first;
    first.subject = QStringLiteral("Budget");
    first.threadId = QStringLiteral("t-budget");
    first.importance = QStringLiteral("HIGH");
    first.categories = {QStringLiteral("Work")};
    first.bodyHtml
        = QStringLiteral(
              "<p>Réunion le 12 mars 2031 à 14h30.</p><img data-velbomail-blocked-src=\"%1/i.png\">")
              .arg(mailbox_->suite->origin().toString());
    const QString id = mailbox_->insert(first);
    localsuite::NewMessage reply;
    reply.subject = QStringLiteral("Re: Budget");
    reply.threadId = QStringLiteral("t-budget");
    mailbox_->insert(reply, 30);

    EnglishPaneWindow window;
    auto *pane = new ReadingPane(kAccount, id, mailbox_->repository, kInbox, QStringLiteral("INBOX"), &window);
    QSignalSpy navigation(pane, &ReadingPane::navigationRequested);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(pane->detailView(), 10000);
    MessageDetailView *view = pane->detailView();
    QCOMPARE(child<QLabel>(view, "readingSubject")->text(), QStringLiteral("Budget"));
    QVERIFY(child<QLabel>(view, "headerFrom")->toolTip().isEmpty()
            || child<QLabel>(view, "headerFrom")->toolTip().contains(QLatin1String("alice@example.test")));
    QVERIFY(child<QWidget>(view, "importanceIndicator"));
    QVERIFY(child<QWidget>(view, "readingCategoryChip_Work"));
    QVERIFY(child<QPushButton>(view, "readingBottomReplyButton"));
    QVERIFY(child<QWidget>(view, "blockedImagesBanner")->isVisibleTo(view));
    auto *conversation = child<ConversationSection>(view, "conversationSection");
    QVERIFY(conversation);
    QTRY_VERIFY_WITH_TIMEOUT(conversation->isVisibleTo(view), 10000);
    QVERIFY(child<QWidget>(view, QStringLiteral("conversationRow_") + id));
    // Neither neighbour is known without a list: both buttons are off.
    QVERIFY(!child<QPushButton>(view, "readingPreviousButton")->isEnabled());
    child<QPushButton>(view, "readingCloseButton")->click();
    QCOMPARE(navigation.last().first().toString(), QStringLiteral("/mail/INBOX"));
}

void ReadingPaneTest::errorView_data()
{
    QTest::addColumn<bool>("missing");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");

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
        mailbox_->fault(QStringLiteral("GET"), QStringLiteral("/messages/") + id, status, 0, -1);
    }
    EnglishPaneWindow window;
    auto *pane = new ReadingPane(kAccount, id, mailbox_->repository, kInbox, QString(), &window);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(child<QWidget>(pane, "readingError"), 10000);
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
    QTRY_VERIFY_WITH_TIMEOUT(pane->detailView(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!std::get<ReadMessageLoaded>(pane->cubit()->state()).busy, 5000);
    NoticeHost *host = NoticeHost::ofWindow(pane);
    QCoro::waitFor(pane->cubit()->trash());
    QTRY_COMPARE_WITH_TIMEOUT(navigation.size(), 1, 5000);
    // No list and the "list" setting: back to the folder, INBOX when the route has no token.
    QCOMPARE(navigation.first().first().toString(), QStringLiteral("/mail/INBOX"));
    QVERIFY(host->isShowingNotice());
    auto *action = host->findChild<QPushButton *>(QStringLiteral("noticeAction"));
    QVERIFY(action && action->isVisible());
    QCOMPARE(action->text(), QStringLiteral("Cancel"));
    mailbox_->suite->clearRequests();
    QSignalSpy shown(host, &NoticeHost::noticeShown);
    action->click();
    QVERIFY(shown.wait(5000));
    QCOMPARE(host->currentText(), QStringLiteral("Action undone."));
    const auto requests = mailbox_->suite->requests();
    QVERIFY(std::any_of(requests.begin(), requests.end(), [&](const localsuite::LoggedRequest &r) {
        return r.method == u"POST"
               && r.path.endsWith(QStringLiteral("/messages/") + id + QStringLiteral("/restore"));
    }));
}

void ReadingPaneTest::dateEventSheet_data()
{
    QTest::addColumn<bool>("hasTime");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("noCalendar");
    QTest::addColumn<QString>("sentTitle");
    QTest::addColumn<QString>("error");

    QTest::newRow("timed, suggested title") << true << "" << false << "Budget"
                                            << "";
    QTest::newRow("all day, blank title") << false << "   " << false << "Appointment"
                                          << "";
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
    date.date = QDateTime(QDate::currentDate().addDays(3), hasTime ? QTime(9, 5) : QTime(0, 0));
    date.hasTime = hasTime;
    date.text = QStringLiteral("jeudi");
    EnglishPaneWindow window;
    auto *sheet = new DateEventSheet(date, QStringLiteral("m-42"), QStringLiteral("RE: Fwd:tr : Budget"),
                                     calendars, &window);
    auto *field = child<QLineEdit>(sheet, "dateEventSheetTitle");
    QCOMPARE(field->text(), QStringLiteral("Budget"));
    if (!title.isEmpty())
        field->setText(title);
    QSignalSpy created(sheet, &DateEventSheet::created);
    mailbox_->suite->clearRequests();
    QCoro::waitFor(sheet->create());
    QCOMPARE(created.size(), error.isEmpty() ? 1 : 0);
    if (!error.isEmpty()) {
        QCOMPARE(child<QLabel>(sheet, "dateEventSheetError")->text(), error);
        QVERIFY(child<QPushButton>(sheet, "dateEventSheetCreate")->isEnabled());
        return;
    }
    const auto requests = mailbox_->suite->requests();
    const auto post = std::find_if(requests.begin(), requests.end(), [](const localsuite::LoggedRequest &r) {
        return r.method == u"POST" && r.path == u"/api/v1/calendar/events";
    });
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
    QCOMPARE(start, date.date);
    QCOMPARE(end, hasTime ? date.date.addSecs(3600) : QDateTime(date.date.date().addDays(1), QTime(0, 0)));
}

RZ_TEST_CLASS(ReadingPaneTest)
#include "reading_pane_test.moc"
