#include "core/widgets/notice_host.h"
#include "core/widgets/snack_bar_sink.h"
#include "kit/clock.h"
#include "kit/dialogs/motion.h"
#include "kit/dialogs/show_app_dialog.h"
#include "support/hang_guard.h"
#include "support/notices_seen.h"
#include "support/test_group.h"

#include <QCoroTask>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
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
        kit::Clock::setCurrent(nullptr);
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
        host->showNotice(keyed);
        host->showNotice(plain);
        QCOMPARE(window_->findChild<NoticeHost *>(QStringLiteral("newMailSnackBar")), host);
        QCOMPARE(NoticeHost::ofWindow(content_), host);
        QTRY_COMPARE(host->currentText(), QStringLiteral("Enregistré"));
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

    // Notices without an action take turns in the order they came, each on screen for its own
    // duration (on the program's clock, scaled here); the others wait meanwhile.
    void noticesTakeTurns_data()
    {
        QTest::addColumn<QList<int>>("durations");
        QTest::newRow("three of the default duration")
            << QList<int>{Notice::kDefaultDurationMs, Notice::kDefaultDurationMs, Notice::kDefaultDurationMs};
        QTest::newRow("a longer one first") << QList<int>{6000, Notice::kDefaultDurationMs};
        QTest::newRow("a shorter one first") << QList<int>{1000, 6000, 2000};
    }
    void noticesTakeTurns()
    {
        QFETCH(QList<int>, durations);
        constexpr double kFactor = 40;
        auto clock = std::make_shared<kit::ScaledClock>(kFactor);
        kit::Clock::setCurrent(clock);
        NoticeHost host(content_);
        // Each turn is measured from its bar's show, which comes before the turn's time starts.
        NoticesSeen seen;
        QStringList texts;
        for (int i = 0; i < durations.size(); ++i) {
            Notice notice;
            notice.text = QStringLiteral("Notice %1").arg(i);
            notice.durationMs = durations.at(i);
            texts << notice.text;
            host.showNotice(notice);
        }
        QCOMPARE(host.currentText(), texts.first());
        QCOMPARE(host.waitingCount(), durations.size() - 1);
        QTRY_VERIFY_WITH_TIMEOUT(!host.isShowingNotice(), 60000);
        QList<qint64> at = seen.shownAt();
        at << clock->monotonicMs();
        QVERIFY(host.isHidden());
        QCOMPARE(seen.texts(), texts);
        // Never cut short; the clock reads whole milliseconds of real time.
        for (int i = 0; i < durations.size(); ++i)
            QVERIFY2(at.at(i + 1) - at.at(i) >= durations.at(i) - kFactor,
                     qPrintable(QStringLiteral("notice %1 lasted %2 ms").arg(i).arg(at.at(i + 1) - at.at(i))));
    }

    // A notice with an action shows at once in a bar of its own above the one taking its turn,
    // which it neither replaces nor holds back; later notices never hide it. One that waits for
    // the person stays until its action or its close button; an undo with a time goes after it.
    void noticeWithAnActionStaysBeside_data()
    {
        QTest::addColumn<bool>("persistent");
        QTest::addColumn<QString>("ending"); // "action", "close" or "time"
        QTest::newRow("View, acted on") << true << "action";
        QTest::newRow("View, closed") << true << "close";
        QTest::newRow("undo with a time of its own") << false << "time";
    }
    void noticeWithAnActionStaysBeside()
    {
        QFETCH(bool, persistent);
        QFETCH(QString, ending);
        constexpr double kFactor = 40;
        auto clock = std::make_shared<kit::ScaledClock>(kFactor);
        kit::Clock::setCurrent(clock);
        NoticeHost host(content_);
        QStringList shown;
        connect(&host, &NoticeHost::noticeShown, this, [&shown](const QString &text) { shown << text; });
        Notice first;
        first.text = QStringLiteral("Premier");
        Notice staying;
        staying.text = QStringLiteral("Événement créé");
        staying.persistent = persistent;
        staying.durationMs = 8000;
        int acted = 0;
        staying.actionLabel = QStringLiteral("Voir");
        staying.action = [&acted] { ++acted; };
        Notice later;
        later.text = QStringLiteral("Ajouté aux favoris");

        host.showNotice(first);
        // Read before the notice's time starts: it runs from inside showNotice().
        const qint64 stayingSince = clock->monotonicMs();
        host.showNotice(staying);
        host.showNotice(later);
        QCOMPARE(shown, (QStringList{first.text, staying.text}));
        QCOMPARE(host.currentText(), first.text);
        QCOMPARE(host.waitingCount(), 1);
        QCOMPARE(host.stayingTexts(), QStringList{staying.text});
        auto *bar = window_->findChild<NoticeBar *>(QStringLiteral("noticeStaying"));
        QVERIFY(bar && bar->isVisible());
        QVERIFY(host.isVisible());
        QVERIFY2(bar->geometry().bottom() < host.geometry().top(), "the staying bar sits above the other");
        auto *action = bar->findChild<QPushButton *>(QStringLiteral("noticeAction"));
        QVERIFY(action->isVisible());
        QCOMPARE(action->text(), QStringLiteral("Voir"));
        QCOMPARE(bar->findChild<QToolButton *>(QStringLiteral("noticeClose"))->isVisible(), persistent);

        // The others take their turns and go; the one waiting for the person is still there.
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 3, 30000);
        QCOMPARE(host.currentText(), later.text);
        QTRY_VERIFY_WITH_TIMEOUT(!host.isShowingNotice(), 30000);
        if (ending == QLatin1String("time")) {
            QTRY_VERIFY_WITH_TIMEOUT(host.stayingTexts().isEmpty(), 60000);
            QVERIFY(clock->monotonicMs() - stayingSince >= staying.durationMs - kFactor);
        } else {
            QCOMPARE(host.stayingTexts(), QStringList{staying.text});
            QVERIFY(bar->isVisible());
            // Alone now: down at the foot of the view.
            QCOMPARE(bar->geometry().bottom(), content_->height() - NoticeHost::kMargin - 1);
            if (ending == QLatin1String("action"))
                QTest::mouseClick(action, Qt::LeftButton);
            else
                QTest::mouseClick(bar->findChild<QToolButton *>(QStringLiteral("noticeClose")),
                                  Qt::LeftButton);
            QVERIFY(host.stayingTexts().isEmpty());
        }
        QTRY_VERIFY(!window_->findChild<NoticeBar *>(QStringLiteral("noticeStaying")));
        QCOMPARE(acted, ending == QLatin1String("action") ? 1 : 0);
        QCOMPARE(shown.size(), 3);
    }

    // What the ribbon's commands say replaces the notice taking its turn at once; a notice with
    // an action stays; a notice given without hiding the current one waits for its turn.
    void announceReplacesTheNoticeOnScreen()
    {
        NoticeHost host(content_);
        Notice first;
        first.text = QStringLiteral("Premier");
        Notice staying;
        staying.text = QStringLiteral("Message déplacé vers la corbeille.");
        staying.actionLabel = QStringLiteral("Annuler");
        staying.persistent = true;
        host.showNotice(first);
        host.showNotice(staying);

        host.hideCurrent();
        Notice announced;
        announced.text = QStringLiteral("Épinglage impossible.");
        host.showNotice(announced);
        QCOMPARE(host.currentText(), announced.text);
        QCOMPARE(host.waitingCount(), 0);
        QCOMPARE(host.stayingTexts(), QStringList{staying.text});

        Notice status;
        status.text = QStringLiteral("Ouverture de la conversation…");
        host.showNotice(status);
        QCOMPARE(host.currentText(), announced.text);
        QCOMPARE(host.waitingCount(), 1);

        host.clear();
        QVERIFY(!host.isShowingNotice());
        QCOMPARE(host.waitingCount(), 0);
        QVERIFY(host.stayingTexts().isEmpty());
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
        Notice timed;
        timed.text = QStringLiteral("Enregistré");
        for (NoticeHost *host : {window.data(), own.data()}) {
            host->showNotice(timed);
            host->showNotice(waiting);
        }
        const SnackBarSink sink = SnackBarSink::of(view);

        NoticeHost::retireAllIn(window_.get());
        QVERIFY(window && window->isHidden() && own && own->isHidden());
        QVERIFY(window->stayingTexts().isEmpty() && own->stayingTexts().isEmpty());
        sink.show(QStringLiteral("En retard"));
        window->showNotice(waiting);
        QVERIFY(!window->isShowingNotice() && !own->isShowingNotice());
        QVERIFY(window->stayingTexts().isEmpty());
        QVERIFY(NoticeHost::nearest(view) != own);
        NoticeHost *fresh = NoticeHost::ofWindow(view);
        QVERIFY(fresh != window);
        QTRY_VERIFY(!window && !own);
        QTRY_VERIFY(!window_->findChild<NoticeBar *>(QStringLiteral("noticeStaying")));
        QCOMPARE(NoticeHost::nearest(view), fresh);
        QVERIFY(!fresh->isShowingNotice());
        fresh->showNotice(timed);
        QCOMPARE(fresh->currentText(), QStringLiteral("Enregistré"));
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
