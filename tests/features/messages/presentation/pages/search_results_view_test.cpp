// The search results column against the in-process local suite: the count line and the
// load-more footer, rows never listed twice, the error texts and where its rows lead.
#include "features/messages/application/mailbox_fixture.h"

#include "core/error/app_error.h"
#include "features/messages/application/search_cubit.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_row_delegate.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "features/messages/presentation/search_results_view.h"
#include "l10n/l10n.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

using localsuite::NewMessage;

// Each test fills the local suite through seed(), opens a results column on it, then drives the
// real widgets and reads back the model, the labels or the recorded navigations. Loading is
// asynchronous, so a test waits with QTRY for the loaded state or the rows before it touches them.
class SearchResultsViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MailboxFixture> box_;
    // Parent of the view and of l10n_, so resetting it deletes both. The raw l10n_ pointer is
    // valid from init() to cleanup() and no longer.
    std::unique_ptr<QWidget> host_;
    L10n *l10n_ = nullptr;
    // Locations the view asked to go to, in order. Nothing follows them, so the view stays alive
    // after a close or an open and a test can go on using it.
    QStringList navigations_;

    // Inserts n messages whose subject holds the word the tests search for, and returns their ids
    // in order of insertion, so ids.at(i) belongs to the message shaped with index i. The shape
    // callback runs after the subject is set and may replace it.
    QStringList seed(int n, const std::function<void(int, NewMessage &)> &shape = {})
    {
        QStringList ids;
        for (int i = 0; i < n; ++i) {
            NewMessage m;
            m.subject = QStringLiteral("Zorbatex rapport %1").arg(i);
            if (shape)
                shape(i, m);
            ids.append(box_->insert(m, 10 + i));
        }
        return ids;
    }

    // The host is shown because the tests rely on isVisible(), focus and mouse positions, which
    // mean little in a hidden window. The search starts by itself, so messages and faults have to
    // be in place before this call.
    SearchResultsView *open(const QString &query, const QString &folderToken = QStringLiteral("INBOX"))
    {
        auto *view = new SearchResultsView(query, kAccount, std::nullopt, box_->repository, folderToken,
                                           std::nullopt, host_.get());
        view->navigate = [this](const QString &location) { navigations_.append(location); };
        host_->layout()->addWidget(view);
        host_->show();
        return view;
    }

    // Null while the cubit is in another state, which makes it usable as a wait condition. The
    // result points into the cubit's state, so the tests ask again at each check instead of
    // keeping it across a load.
    static const SearchLoaded *loaded(SearchResultsView *view)
    {
        return std::get_if<SearchLoaded>(&view->cubit()->state());
    }

    // Goes by the object name of the stack's current page, so a test can tell the empty page from
    // the error page without looking at visibility.
    static QString shownPage(SearchResultsView *view)
    {
        return view->findChild<QStackedWidget *>(QStringLiteral("searchArea"))->currentWidget()->objectName();
    }

    // Rows without a message are skipped, so the size of this list counts messages and may be
    // lower than the model's rowCount().
    static QStringList rowIds(SearchResultsView *view)
    {
        QStringList ids;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (const MessageSummary *m = view->model()->messageAt(row))
                ids.append(m->id);
        return ids;
    }

private Q_SLOTS:
    void init()
    {
        box_ = std::make_unique<MailboxFixture>();
        host_ = std::make_unique<QWidget>();
        host_->resize(480, 700);
        l10n_ = new L10n(host_.get());
        // The expected texts below are written in English; the language of the machine must not
        // choose them.
        l10n_->setDisplayLanguage(QStringLiteral("en"));
        // A layout given a widget installs itself on it and is owned by it. open() reaches it
        // through host_->layout(), so it must exist before a view is added.
        new QVBoxLayout(host_.get());
        navigations_.clear();
    }
    void cleanup()
    {
        // The view works with the fixture's repository, so the widgets go first and the mailbox
        // after them.
        host_.reset();
        box_.reset();
    }

    // A full first page may hide more: the count says so and the footer fetches the rest;
    // an empty next page ends the paging.
    void exactlyFiftyOffersMoreThenCounts()
    {
        // Exactly one full page: after 50 rows the view cannot know whether a 51st exists, so it
        // announces more until the next request returns nothing.
        seed(50);
        SearchResultsView *view = open(QStringLiteral("zorbatex"));
        QTRY_VERIFY(loaded(view));
        auto *count = view->findChild<QLabel *>(QStringLiteral("searchResultCount"));
        auto *more = view->findChild<QPushButton *>(QStringLiteral("searchLoadMoreButton"));
        QCOMPARE(count->text(), l10n_->current().searchMoreResults(50));
        // The line above ties the label to the translation entry; this one pins the wording, so a
        // changed translation is noticed as well.
        QCOMPARE(count->text(), QStringLiteral("More than 50 results"));
        QVERIFY(more->isVisible());
        QCOMPARE(more->text(), QStringLiteral("Load more results"));
        QCOMPARE(rowIds(view).size(), 50);

        more->click();
        // Waiting for hasMore to turn false keeps this from passing before the reply arrives.
        // Reading through the pointer relies on the state remaining SearchLoaded while the next
        // page loads.
        QTRY_VERIFY(!loaded(view)->hasMore && !loaded(view)->loadingMore);
        QCOMPARE(count->text(), QStringLiteral("50 results"));
        QVERIFY(!view->findChild<QWidget *>(QStringLiteral("searchLoadMoreFooter"))->isVisible());
        QCOMPARE(rowIds(view).size(), 50);
    }

    // A message arriving between two pages pushes a listed row onto the next page.
    void aRepeatedRowIsListedOnce()
    {
        seed(60);
        SearchResultsView *view = open(QStringLiteral("zorbatex"));
        QTRY_VERIFY(loaded(view));
        NewMessage newest;
        newest.subject = QStringLiteral("Zorbatex nouveau");
        // With 50 of 60 rows listed, this message goes to the top and makes 61. The next page then
        // begins with the row already listed last: 11 rows arrive, one is dropped, and 60 remain.
        // The new message itself is not among them.
        box_->insert(newest, 1);

        view->findChild<QPushButton *>(QStringLiteral("searchLoadMoreButton"))->click();
        // Works because the click sets loadingMore at once; if the flag came later, the condition
        // would hold before the request had begun.
        QTRY_VERIFY(!loaded(view)->loadingMore);
        const QStringList ids = rowIds(view);
        QCOMPARE(ids.size(), 60);
        // The size alone could hide one row listed twice and another lost; the set proves 60
        // different ids.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 60);
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("searchResultCount"))->text(),
                 QStringLiteral("60 results"));
    }

    void nothingFoundShowsOnlyTheText()
    {
        seed(3);
        SearchResultsView *view = open(QStringLiteral("introuvable"));
        // A search without results ends in the loaded state too, not in an error; what changes is
        // the page shown.
        QTRY_VERIFY(loaded(view));
        QCOMPARE(shownPage(view), QStringLiteral("searchNoResults"));
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("searchNoResults"))->text(),
                 QStringLiteral("No message matches this search."));
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("searchTitle"))->text(),
                 QStringLiteral("Results for “introuvable”"));
    }

    void errorTextByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("network") << int(AppErrorKind::network) << "Connection failed. Check your network.";
        QTest::newRow("timeout") << int(AppErrorKind::timeout) << "The server is taking too long to respond.";
        QTest::newRow("unauthorized") << int(AppErrorKind::unauthorized) << "Session expired. Sign in again.";
        QTest::newRow("server") << int(AppErrorKind::server) << "Server error. Try again later.";
        // This kind and the next have no text of their own and share the general one.
        QTest::newRow("not found") << int(AppErrorKind::notFound) << "Search is unavailable right now.";
        QTest::newRow("rate limited") << int(AppErrorKind::rateLimited) << "Search is unavailable right now.";
    }
    void errorTextByKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QCOMPARE(SearchResultsView::errorText(AppError(AppErrorKind(kind)), l10n_->current()), expected);
    }

    void aFailedSearchShowsTheServerError()
    {
        // Set before the view exists, since opening it sends the search at once.
        box_->fault(QStringLiteral("GET"), QStringLiteral("/messages/search"), 500);
        SearchResultsView *view = open(QStringLiteral("zorbatex"));
        QTRY_COMPARE(shownPage(view), QStringLiteral("searchError"));
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("searchErrorText"))->text(),
                 QStringLiteral("Server error. Try again later."));
    }

    // Without the folder list there is no archive folder to move to; a draft is only opened.
    void rowActionsOutsideAFolder()
    {
        const QStringList ids = seed(2, [](int i, NewMessage &m) { m.isDraft = i == 0; });
        SearchResultsView *view = open(QStringLiteral("zorbatex"));
        QTRY_VERIFY(loaded(view));
        const QList<MessageRowAction> actions = view->model()->context().actions.value_or(
            QList<MessageRowAction>());
        QVERIFY(!actions.contains(MessageRowAction::archive));
        QVERIFY(!actions.contains(MessageRowAction::togglePin));
        // Also guards the two checks above: with no action list at all, value_or() gives an empty
        // one and both would pass for nothing.
        QVERIFY(actions.contains(MessageRowAction::trash));

        // Forgets the search itself, so that the empty list expected below speaks of the two draft
        // actions alone.
        box_->suite->clearRequests();
        // A copy, not a reference into the model, because an action may remove the row while the
        // summary is still in use.
        const MessageSummary draft = *view->model()->messageAt(view->model()->rowOfMessage(ids.at(0)));
        QVERIFY(draft.isDraft);
        view->runAction(draft, MessageRowAction::trash);
        view->runAction(draft, MessageRowAction::toggleRead);
        // An absent request gives nothing to wait for, so a short pause lets one show up if it was
        // wrongly sent.
        QTest::qWait(50);
        QCOMPARE(box_->apiRequests(), QStringList());
        QCOMPARE(rowIds(view).size(), 2);

        const MessageSummary plain = *view->model()->messageAt(view->model()->rowOfMessage(ids.at(1)));
        view->runAction(plain, MessageRowAction::trash);
        QTRY_COMPARE(rowIds(view), QStringList{ids.at(0)});
    }

    // Results are rows outside their folder, even found from Sent: the sender's name, dates as
    // outside the dated section, no selection. A draft offers nothing but opening it: pointing
    // at it shows no buttons, and a click where the trash button stands on another row opens it.
    void rowsArePlainAndADraftOnlyOpens()
    {
        const QStringList ids = seed(2, [](int i, NewMessage &m) {
            m.isDraft = i == 0;
            m.fromName = QStringLiteral("Alice Martin");
            m.fromAddress = QStringLiteral("alice@example.test");
        });
        SearchResultsView *view = open(QStringLiteral("zorbatex"), QStringLiteral("SENT"));
        QTRY_COMPARE(rowIds(view).size(), 2);
        MessageListModel *model = view->model();
        const int draftRow = model->rowOfMessage(ids.at(0));
        const int plainRow = model->rowOfMessage(ids.at(1));
        QVERIFY(!model->sentStyle());
        QVERIFY(!model->inMainSection(plainRow));
        QVERIFY(!model->selectable());
        QVERIFY(model->actionsAt(draftRow).isEmpty());
        QVERIFY(model->actionsAt(plainRow).contains(MessageRowAction::trash));

        MessageRowsView *rows = view->rows();
        QWindow *window = host_->windowHandle();
        QVERIFY(QTest::qWaitForWindowExposed(host_.get()));
        // The mouse events are sent to the top-level window, while row rectangles are in viewport
        // coordinates; without the mapping they would land on another spot.
        const auto at = [&](QPoint inViewport) { return rows->viewport()->mapTo(host_.get(), inViewport); };
        QTest::mouseMove(window, at(rows->rowRect(plainRow).center()));
        QTRY_COMPARE(model->hoveredRow(), plainRow);
        QRect trash;
        for (const auto &[action, rect] :
             rows->rowDelegate()->hoverButtons(*model, plainRow, rows->rowRect(plainRow)))
            if (action == MessageRowAction::trash)
                trash = rect;
        QVERIFY(!trash.isEmpty());
        // The same offset inside the draft's row as the trash button has in the plain row. With
        // the plain row at top 80, the button's centre at 100 and the draft at top 0, y is 0 + 100
        // - 80 = 20.
        const QPoint onDraft(trash.center().x(), rows->rowRect(draftRow).top() + trash.center().y()
                                                     - rows->rowRect(plainRow).top());
        QTest::mouseMove(window, at(onDraft));
        QTRY_COMPARE(model->hoveredRow(), draftRow);
        QVERIFY(rows->rowDelegate()->hoverButtons(*model, draftRow, rows->rowRect(draftRow)).isEmpty());
        box_->suite->clearRequests();
        QTest::mouseClick(window, Qt::LeftButton, {}, at(onDraft));
        QTRY_COMPARE(navigations_.size(), 1);
        QVERIFY2(navigations_.first().startsWith(QStringLiteral("/mail/SENT/") + ids.at(0)),
                 qPrintable(navigations_.first()));
        // A click taken for the trash button would have sent a request, so the empty list shows
        // that the draft was opened and nothing else.
        QCOMPARE(box_->apiRequests(), QStringList());
    }

    void closeAndOpenLeadIntoTheFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("closed");
        QTest::newRow("inbox") << "INBOX"
                               << "/mail/INBOX";
        QTest::newRow("no folder") << ""
                                   << "/mail/INBOX";
        // The slash inside the id has to become %2F, or the location would read as folder f
        // followed by message 2.
        QTest::newRow("folder id") << "f/2"
                                   << "/mail/f%2F2";
    }
    void closeAndOpenLeadIntoTheFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, closed);
        const QStringList ids = seed(1);
        SearchResultsView *view = open(QStringLiteral("zorbatex"), folder);
        QTRY_VERIFY(loaded(view));
        view->findChild<QPushButton *>(QStringLiteral("searchCloseButton"))->click();
        view->openResult(*view->model()->messageAt(view->model()->rowOfMessage(ids.first())));
        // The opened result keeps the query in its location: the results stay beside it.
        QCOMPARE(navigations_, (QStringList{closed, closed + QLatin1Char('/') + ids.first()
                                                        + QStringLiteral("?q=zorbatex")}));
    }

    void openingKeepsQueryAndScope()
    {
        const QStringList ids = seed(1);
        // Built by hand because open() passes no scope. The kInbox given here is what must come
        // back as scope= in the location, after the query with its space written as a plus sign.
        auto *view = new SearchResultsView(QStringLiteral("zorbatex rapport"), kAccount, kInbox,
                                           box_->repository, QStringLiteral("INBOX"), std::nullopt,
                                           host_.get());
        view->navigate = [this](const QString &location) { navigations_.append(location); };
        host_->layout()->addWidget(view);
        host_->show();
        QTRY_VERIFY(loaded(view));
        view->openResult(*view->model()->messageAt(view->model()->rowOfMessage(ids.first())));
        QCOMPARE(navigations_, QStringList{QStringLiteral("/mail/INBOX/") + ids.first()
                                           + QStringLiteral("?q=zorbatex+rapport&scope=") + kInbox});
        // The open message changes in place: no new search from the first page.
        box_->suite->clearRequests();
        // Changes the model's context and leaves the rows alone. A new search would lose the pages
        // already loaded and show up as a request below.
        view->setOpenMessageId(ids.first());
        QTest::qWait(50);
        QCOMPARE(box_->apiRequests(), QStringList());
        QCOMPARE(view->model()->context().openMessageId, std::optional<QString>(ids.first()));
    }

    // The row keys act on the current result as the hover buttons do.
    void keysActOnTheCurrentResult()
    {
        const QStringList ids = seed(2);
        SearchResultsView *view = open(QStringLiteral("zorbatex"));
        QTRY_COMPARE(rowIds(view).size(), 2);
        MessageRowsView *rows = view->rows();
        rows->setFocus();
        QTRY_VERIFY(rows->hasFocus());
        const int row = view->model()->rowOfMessage(ids.at(1));
        // The key must act on the current index, so the second message is made current without any
        // hovering or clicking.
        rows->setCurrentIndex(view->model()->index(row));
        QTest::keyClick(rows, Qt::Key_Delete);
        QTRY_COMPARE(rowIds(view), QStringList{ids.at(0)});
        // Focus has to survive the removal of the row, or the next key press would go elsewhere.
        QVERIFY(rows->hasFocus());
    }
};

RZ_TEST_CLASS(SearchResultsViewTest)
#include "search_results_view_test.moc"
