#include "features/messages/application/mail_fixture.h"

#include "core/widgets/notice_host.h"
#include "core/widgets/provided.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_row_delegate.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "features/messages/presentation/message_list_view.h"
#include "l10n/l10n.h"
#include "localsuite/mailbox_store.h"

#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using localsuite::FaultRule;

namespace {

const QString kListPath = QStringLiteral("/api/v1/accounts/acc-1/folders/acc-1-inbox/messages");

QSet<QString> setOf(const QString &csv)
{
    QSet<QString> out;
    for (const QString &id : csv.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.insert(id.trimmed());
    return out;
}

} // namespace

class MessageListViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        navigations_.clear();
        fx_ = std::make_unique<MailFixture>();
        host_ = std::make_unique<QWidget>();
        auto *l10n = new L10n(host_.get());
        l10n->setDisplayLanguage(QStringLiteral("en"));
        new QVBoxLayout(host_.get());
        host_->layout()->setContentsMargins(0, 0, 0, 0);
    }
    void cleanup()
    {
        host_.reset();
        fx_.reset();
    }

    void clicks_data();
    void clicks();
    void shortListPagesToTheEnd();
    void emptyAndFailedLists();
    void tenThousandRowsWithoutWidgets();
    void selectionBarReportsPartialResult();
    void foldedGroupHidesItsRows();

private:
    QStringList seedInbox(int count, const std::function<void(int, localsuite::NewMessage &)> &shape = {})
    {
        fx_->serverDb().exec(QStringLiteral("DELETE FROM messages"));
        localsuite::MailboxStore store(fx_->server());
        const QDateTime base = QDateTime::currentDateTimeUtc().addSecs(-3600);
        QStringList ids;
        for (int i = 1; i <= count; ++i) {
            localsuite::NewMessage m;
            m.id = QStringLiteral("m%1").arg(i);
            m.accountId = MailFixture::account;
            m.folderId = MailFixture::inbox;
            m.subject = QStringLiteral("Subject %1").arg(i);
            m.fromAddress = QStringLiteral("alice@example.test");
            m.receivedAt = base.addSecs(-60 * i);
            if (shape)
                shape(i, m);
            ids << store.insert(m);
        }
        store.refreshCounts(MailFixture::account);
        return ids;
    }

    // The holder is a direct child of the host, as the shell provides it; the view is made
    // first and parented afterwards.
    MessageListView *showList(int height = 700)
    {
        cubit_ = new MessageListCubit(fx_->repository, MailFixture::account, MailFixture::inbox, {},
                                      host_.get());
        auto *view = new MessageListView(QStringLiteral("INBOX"), std::nullopt);
        view->navigate = [this](const QString &location) { navigations_ << location; };
        host_->layout()->addWidget(view);
        host_->resize(420, height);
        host_->show();
        await(cubit_->load());
        return view;
    }

    const MessageListLoaded &loaded() const { return std::get<MessageListLoaded>(cubit_->state()); }

    void click(MessageListView *view, const QString &id, Qt::KeyboardModifiers modifiers = {})
    {
        const int row = view->model()->rowOfMessage(id);
        QVERIFY2(row >= 0, qPrintable(id));
        view->rows()->scrollTo(view->model()->index(row));
        // Well inside the text column: away from the hover checkbox and the hover buttons.
        const QRect r = view->rows()->rowRect(row);
        const QPoint at(r.left() + 120, r.bottom() - 6);
        QTest::mouseMove(view->rows()->viewport(), at);
        QTest::mouseClick(view->rows()->viewport(), Qt::LeftButton, modifiers, at);
    }

    std::unique_ptr<MailFixture> fx_;
    std::unique_ptr<QWidget> host_;
    QPointer<MessageListCubit> cubit_;
    QStringList navigations_;
};

void MessageListViewTest::clicks_data()
{
    // Each click is "<id>" or "<modifier>+<id>" with modifier shift, ctrl or meta.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("plain click opens") << QStringList{"m2"} << "" << QStringList{"m2"};
    QTest::newRow("shift without anchor toggles one") << QStringList{"shift+m3"} << "m3" << QStringList{};
    QTest::newRow("shift after shift adds the span")
        << QStringList{"shift+m2", "shift+m5"} << "m2,m3,m4,m5" << QStringList{};
    QTest::newRow("opening anchors the range")
        << QStringList{"m4", "shift+m2"} << "m2,m3,m4" << QStringList{"m4"};
    QTest::newRow("ctrl toggles and moves the anchor")
        << QStringList{"ctrl+m1", "ctrl+m3", "shift+m5"} << "m1,m3,m4,m5" << QStringList{};
    QTest::newRow("meta toggles like ctrl") << QStringList{"meta+m2", "meta+m2"} << "" << QStringList{};
    QTest::newRow("plain click in a selection toggles")
        << QStringList{"ctrl+m1", "m2", "m1"} << "m2" << QStringList{};
    // The pinned message comes first in the range order.
    QTest::newRow("pinned row anchors, range crosses into the main rows")
        << QStringList{"m6", "shift+m2"} << "m6,m1,m2" << QStringList{"m6"};
    QTest::newRow("modifiers do not select a pinned row")
        << QStringList{"ctrl+m6"} << "" << QStringList{"m6"};
}

void MessageListViewTest::clicks()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, selected);
    QFETCH(QStringList, opened);
    seedInbox(6, [](int i, localsuite::NewMessage &m) { m.isPinned = i == 6; });
    MessageListView *view = showList();
    QCOMPARE(view->cubit(), cubit_.data());
    QVERIFY(spinUntil([&] { return view->model()->rowOfMessage(QStringLiteral("m5")) >= 0; }));
    for (const QString &c : clicks) {
        const QStringList parts = c.split(QLatin1Char('+'));
        Qt::KeyboardModifiers modifiers;
        if (parts.first() == QLatin1String("shift"))
            modifiers = Qt::ShiftModifier;
        else if (parts.first() == QLatin1String("ctrl"))
            modifiers = Qt::ControlModifier;
        else if (parts.first() == QLatin1String("meta"))
            modifiers = Qt::MetaModifier;
        click(view, parts.last(), modifiers);
    }
    QCOMPARE(loaded().selectedIds, setOf(selected));
    QStringList expected;
    for (const QString &id : opened)
        expected << QStringLiteral("/mail/INBOX/") + id;
    QCOMPARE(navigations_, expected);
}

// Fifty rows do not fill a tall pane and give no scroll movement: the view asks for the
// following pages by itself until the folder ends.
void MessageListViewTest::shortListPagesToTheEnd()
{
    seedInbox(120);
    MessageListView *view = showList(MessageRowDelegate::kMoreHeight + 200 * 80);
    QVERIFY(spinUntil([&] { return !loaded().hasMore; }, 10000));
    QCOMPARE(loaded().messages.size(), 120);
    const int rows = view->model()->rowCount();
    QVERIFY(view->model()->rowAt(rows - 1).kind != MessageListRowKind::more);
    QCOMPARE(fx_->requestCount(QStringLiteral("GET"), kListPath), 3);
}

void MessageListViewTest::emptyAndFailedLists()
{
    seedInbox(0);
    MessageListView *view = showList();
    auto *label = view->findChild<QLabel *>(QStringLiteral("emptyMessagesLabel"));
    QVERIFY(label && label->isVisible());
    QCOMPARE(label->text(), QStringLiteral("You're up to date"));

    FaultRule broken;
    broken.method = QStringLiteral("GET");
    broken.path = kListPath;
    broken.status = 404;
    fx_->suite.addFault(broken);
    await(cubit_->load());
    auto *error = view->findChild<QLabel *>(QStringLiteral("messageListErrorText"));
    QVERIFY(error && error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("Folder not found."));
}

void MessageListViewTest::tenThousandRowsWithoutWidgets()
{
    MessageListModel model;
    MessageListModel::Context context;
    context.now = QDateTime::currentDateTime();
    context.actions = {MessageRowAction::toggleRead, MessageRowAction::trash};
    model.setContext(context);
    MessageListLoaded state;
    for (int i = 0; i < 10000; ++i) {
        MessageSummary m;
        m.id = QStringLiteral("id%1").arg(i);
        m.subject = QStringLiteral("Subject %1").arg(i);
        m.fromAddress = QStringLiteral("someone@example.test");
        m.receivedAt = context.now.addSecs(-600 * i);
        m.isRead = i % 3;
        state.messages << m;
    }
    model.setState(state);
    MessageRowDelegate delegate;
    MessageRowsView view(&model, &delegate);
    view.resize(420, 800);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    QVERIFY(view.indexAt(QPoint(10, view.viewport()->height() - 10)).row() > 9000);
    QVERIFY(!view.grab().isNull());
    QCOMPARE(view.viewport()->findChildren<QWidget *>().size(), 0);
}

// Five selected, two of them already read: marking read is done on three and refused on two.
void MessageListViewTest::selectionBarReportsPartialResult()
{
    seedInbox(5, [](int i, localsuite::NewMessage &m) { m.isRead = i <= 2; });
    MessageListView *view = showList();
    auto *header = view->findChild<QWidget *>(QStringLiteral("folderHeader"));
    auto *bar = view->findChild<QWidget *>(QStringLiteral("selectionBar"));
    QVERIFY(header->isVisible() && !bar->isVisible());
    for (int i = 1; i <= 5; ++i)
        click(view, QStringLiteral("m%1").arg(i), Qt::ControlModifier);
    QCOMPARE(loaded().selectionCount(), 5);
    QVERIFY(bar->isVisible() && !header->isVisible());
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("selectionCount"))->text(),
             QStringLiteral("5 selected"));
    auto *markRead = view->findChild<QToolButton *>(QStringLiteral("bulkMarkReadButton"));
    QVERIFY(markRead && markRead->isVisible());
    markRead->click();
    NoticeHost *notices = NoticeHost::ofWindow(view);
    QVERIFY(spinUntil([&] { return notices->isShowingNotice(); }));
    QCOMPARE(notices->currentText(),
             QStringLiteral("3 messages marked as read. 2 messages could not be processed."));
    QVERIFY(spinUntil([&] { return header->isVisible(); }));
}

void MessageListViewTest::foldedGroupHidesItsRows()
{
    seedInbox(3);
    MessageListView *view = showList();
    QCOMPARE(view->model()->rowAt(0).kind, MessageListRowKind::dateHeader);
    const int before = view->model()->rowCount();
    const QRect header = view->rows()->rowRect(0);
    QTest::mouseClick(view->rows()->viewport(), Qt::LeftButton, {}, header.center());
    QCOMPARE(view->model()->rowCount(), before - 3);
    // A silent refresh keeps the group folded; a full reload opens it again.
    await(cubit_->refresh());
    QCOMPARE(view->model()->rowCount(), before - 3);
    await(cubit_->load());
    QCOMPARE(view->model()->rowCount(), before);
}

QTEST_MAIN(MessageListViewTest)
#include "message_list_view_test.moc"
