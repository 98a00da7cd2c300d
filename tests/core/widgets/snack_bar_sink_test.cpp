#include "core/widgets/notice_host.h"
#include "core/widgets/snack_bar_sink.h"
#include "kit/dialogs/motion.h"
#include "kit/dialogs/show_app_dialog.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QCoroTask>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

class SnackBarSinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        kit::Motion::setAnimationsEnabled(false);
        window_ = std::make_unique<QWidget>();
        window_->resize(800, 600);
        content_ = new QWidget(window_.get());
        content_->setGeometry(window_->rect());
        window_->show();
    }
    void cleanup()
    {
        window_.reset();
        kit::Motion::setAnimationsEnabled(true);
    }

    // Without a host of its own, a view's notices go to its window's host, made on first use.
    void windowHostIsMadeOnce()
    {
        auto *button = new QPushButton(content_);
        const SnackBarSink sink = SnackBarSink::of(button);
        sink.show(QStringLiteral("Enregistré"));
        NoticeHost *host = NoticeHost::ofWindow(button);
        QCOMPARE(host->parentWidget(), window_.get());
        QCOMPARE(host->currentText(), QStringLiteral("Enregistré"));
        QVERIFY(host->isVisible());
        QCOMPARE(window_->findChildren<NoticeHost *>().size(), 1);
        QCOMPARE(NoticeHost::ofWindow(content_), host);
    }

    // A keyed notice names the bar while it shows; the window's host is still found by it, and
    // the next notice without a key shows under the host's own name.
    void keyedNoticeNamesTheBar()
    {
        NoticeHost *host = NoticeHost::ofWindow(content_);
        Notice keyed;
        keyed.text = QStringLiteral("Nouveau message");
        keyed.key = QStringLiteral("newMailSnackBar");
        keyed.durationMs = 60;
        Notice plain;
        plain.text = QStringLiteral("Enregistré");
        plain.persistent = true;
        host->showNotice(keyed);
        QCOMPARE(window_->findChild<NoticeHost *>(QStringLiteral("newMailSnackBar")), host);
        QCOMPARE(NoticeHost::ofWindow(content_), host);
        host->showNotice(plain);
        QCOMPARE(host->currentText(), QStringLiteral("Enregistré"));
        QVERIFY(!window_->findChild<NoticeHost *>(QStringLiteral("newMailSnackBar")));
        QCOMPARE(NoticeHost::ofWindow(content_), host);
        QCOMPARE(window_->findChildren<NoticeHost *>().size(), 1);
    }

    // The scenario the sink exists for: the action ends after its dialog was closed.
    void noticeOutlivesItsDialog_data()
    {
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("dialog still open: its own host") << false;
        QTest::newRow("dialog closed: the window's host") << true;
    }
    void noticeOutlivesItsDialog()
    {
        QFETCH(bool, closeFirst);
        QPointer<NoticeHost> dialogHost;
        std::optional<SnackBarSink> sink;
        QPointer<kit::AppDialogRoute> route;
        QPointer<QPushButton> inner;
        auto task = kit::showAppDialog(content_, [&](kit::AppDialogRoute &r) {
            auto *page = new QWidget;
            page->setMinimumSize(300, 200);
            dialogHost = new NoticeHost(page);
            inner = new QPushButton(QStringLiteral("Tester"), page);
            route = &r;
            return page;
        });
        QVERIFY(route);
        // As an action started from the dialog would: once its page is in the window.
        sink = SnackBarSink::of(inner);
        if (closeFirst) {
            route->close();
            QCoro::waitFor(task);
            QTRY_VERIFY(!dialogHost);
        }
        sink->show(QStringLiteral("Connexion vérifiée"));
        NoticeHost *windowHost = NoticeHost::ofWindow(content_);
        if (closeFirst) {
            QCOMPARE(windowHost->currentText(), QStringLiteral("Connexion vérifiée"));
        } else {
            QVERIFY(dialogHost);
            QCOMPARE(dialogHost->currentText(), QStringLiteral("Connexion vérifiée"));
            QVERIFY(!windowHost->isShowingNotice());
            route->close();
            QCoro::waitFor(task);
        }
    }

    // A notice shows when it is made: the one on screen gives way, even one waiting for its
    // action, and nothing comes back once the newest has gone. An action runs and hides its
    // notice.
    void newestNoticeShowsAtOnce()
    {
        NoticeHost host(content_);
        QSignalSpy shown(&host, &NoticeHost::noticeShown);
        Notice timed;
        timed.text = QStringLiteral("Premier");
        Notice waiting;
        waiting.text = QStringLiteral("Événement créé");
        waiting.persistent = true;
        bool viewed = false;
        waiting.actionLabel = QStringLiteral("Voir");
        waiting.action = [&viewed] { viewed = true; };
        Notice later;
        later.text = QStringLiteral("Ajouté aux favoris");
        later.durationMs = 60;

        host.showNotice(timed);
        host.showNotice(waiting);
        QCOMPARE(host.currentText(), QStringLiteral("Événement créé"));
        auto *action = host.findChild<QPushButton *>(QStringLiteral("noticeAction"));
        QVERIFY(action->isVisible());
        QCOMPARE(action->text(), QStringLiteral("Voir"));
        QTest::qWait(Notice::kDefaultDurationMs / 40); // persistent: still there
        QCOMPARE(host.currentText(), QStringLiteral("Événement créé"));

        host.showNotice(later);
        QCOMPARE(host.currentText(), QStringLiteral("Ajouté aux favoris"));
        QVERIFY(action->isHidden());
        QCOMPARE(shown.size(), 3);
        QTRY_VERIFY(!host.isShowingNotice());
        QTest::qWait(100);
        QVERIFY(!host.isShowingNotice());
        QVERIFY(host.isHidden());
        QCOMPARE(shown.size(), 3);
        QVERIFY(!viewed);

        host.showNotice(waiting);
        action->click();
        QVERIFY(viewed);
        QVERIFY(!host.isShowingNotice());
        QVERIFY(host.isHidden());
    }

    // Retired with what they were about, the window's hosts (its own and a view's) hide and
    // go; a sink or a task that kept one delivers nothing, and a notice made afterwards shows
    // on a host made afresh.
    void retiredHostsDropLaterNotices()
    {
        auto *view = new QWidget(content_);
        view->setGeometry(content_->rect());
        view->show();
        QPointer<NoticeHost> own = new NoticeHost(view);
        QPointer<NoticeHost> window = NoticeHost::ofWindow(view);
        Notice waiting;
        waiting.text = QStringLiteral("Événement créé");
        waiting.persistent = true;
        window->showNotice(waiting);
        own->showNotice(waiting);
        const SnackBarSink sink = SnackBarSink::of(view);

        NoticeHost::retireAllIn(window_.get());
        QVERIFY(window && window->isHidden() && own && own->isHidden());
        sink.show(QStringLiteral("En retard"));
        window->showNotice(waiting);
        QVERIFY(!window->isShowingNotice() && !own->isShowingNotice());
        QVERIFY(NoticeHost::nearest(view) != own);
        NoticeHost *fresh = NoticeHost::ofWindow(view);
        QVERIFY(fresh != window);
        QTRY_VERIFY(!window && !own);
        QCOMPARE(NoticeHost::nearest(view), fresh);
        QVERIFY(!fresh->isShowingNotice());
        fresh->showNotice(waiting);
        QCOMPARE(fresh->currentText(), QStringLiteral("Événement créé"));
    }

    void noticeSitsAtTheBottomOfItsTarget()
    {
        NoticeHost host(content_);
        Notice notice;
        notice.text = QStringLiteral("Message envoyé");
        host.showNotice(notice);
        QCOMPARE(host.geometry().bottom(), content_->height() - NoticeHost::kMargin - 1);
        QVERIFY(host.width() <= NoticeHost::kMaxWidth);
        window_->resize(500, 400);
        content_->setGeometry(window_->rect());
        QCOMPARE(host.width(), 500 - 2 * NoticeHost::kMargin);
        QCOMPARE(host.geometry().bottom(), 400 - NoticeHost::kMargin - 1);
        QCOMPARE(host.findChild<QLabel *>(QStringLiteral("noticeText"))->textFormat(), Qt::PlainText);
    }

private:
    std::unique_ptr<QWidget> window_;
    QWidget *content_ = nullptr;
};

RZ_TEST_CLASS(SnackBarSinkTest)
#include "snack_bar_sink_test.moc"
