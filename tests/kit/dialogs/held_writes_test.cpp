// A server write holds the dialog standing when it starts, whoever makes it: the page's own
// button at once, a coroutine after an await, a page that closes itself as it saves. The dialog
// refuses every dismissal and shows itself busy until the answer; a failure reaches the sink
// and keeps the page; background work and a window without a dialog hold nothing. A write held
// by a dialog the person has not touched since it came up is reported as unexplained.
#include "kit/dialogs/motion.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/http/http_client.h"
#include "kit/server_writes.h"
#include "kit/start_detached.h"
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/test_group.h"

#include <QCloseEvent>
#include <QCoroTimer>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

Q_LOGGING_CATEGORY(lcHeldWritesTest, "RezadAzedTest")

const QString kPath = QStringLiteral("/api/v1/held-write");

// How the page's Save makes its write.
enum class Writer {
    atOnce,      // the click's handler starts the write
    afterAwait,  // a coroutine started by the click waits first, then writes
    closesItself // the write starts and the page closes the route with its value at once
};

struct Fixture {
    std::shared_ptr<kit::HttpClient> http;
    int answered = 0;
    int failed = 0;
};

QCoro::Task<> write(std::shared_ptr<kit::HttpClient> http, Fixture *fixture, bool awaitFirst)
{
    if (awaitFirst) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20);
        co_await timer;
    }
    try {
        kit::OrderedJson body = kit::OrderedJson::object();
        co_await http->request("POST", kPath, body);
    } catch (const kit::HttpError &) {
        ++fixture->failed;
    }
    ++fixture->answered;
}

QWidget *savingPage(kit::AppDialogRoute &route, Fixture *fixture, Writer writer)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("heldWritePage"));
    page->setMinimumSize(320, 160);
    auto *layout = new QVBoxLayout(page);
    auto *field = new QLineEdit(page);
    field->setObjectName(QStringLiteral("field"));
    auto *save = new QPushButton(QStringLiteral("Save"), page);
    save->setObjectName(QStringLiteral("save"));
    layout->addWidget(field);
    layout->addWidget(save);
    QObject::connect(save, &QPushButton::clicked, &route, [&route, fixture, writer, field] {
        kit::startDetached(write(fixture->http, fixture, writer == Writer::afterAwait), lcHeldWritesTest());
        if (writer == Writer::closesItself)
            route.close(field->text());
    });
    return page;
}

} // namespace

class HeldWritesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        kit::Motion::setAnimationsEnabled(false);
        suite_ = std::make_unique<LocalSuiteFixture>();
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 700);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        sunk_.clear();
        unexplained_.clear();
        previousUnexplained_ = kit::ServerWrites::setUnexplainedWrite(
            [this](const QByteArray &method, const QString &path, QObject *holder) {
                const auto *holding = dynamic_cast<const kit::WriteHolder *>(holder);
                unexplained_ << QStringLiteral("%1 %2 %3")
                                    .arg(QString::fromLatin1(method), path,
                                         holding ? holding->holderName() : QString());
            });
        kit::ServerWrites::setFailureSink([this](QObject *holder, QWidget *window, std::exception_ptr) {
            sunk_ << qMakePair(holder, window);
        });
    }
    void cleanup()
    {
        kit::ServerWrites::setUnexplainedWrite(std::move(previousUnexplained_));
        kit::ServerWrites::setFailureSink({});
        window_.reset();
        suite_.reset();
        kit::Motion::setAnimationsEnabled(true);
    }

    void writeHoldsItsDialog_data()
    {
        QTest::addColumn<int>("writerRow");
        QTest::addColumn<int>("status");
        for (auto [name, writer] :
             {std::pair{"at once", Writer::atOnce}, std::pair{"after an await", Writer::afterAwait},
              std::pair{"page closes itself", Writer::closesItself}}) {
            QTest::addRow("%s, 500", name) << int(writer) << 500;
            QTest::addRow("%s, stored", name) << int(writer) << 200;
        }
    }
    void writeHoldsItsDialog()
    {
        QFETCH(int, writerRow);
        const auto writer = Writer(writerRow);
        QFETCH(int, status);
        localsuite::FaultRule slow;
        slow.method = QStringLiteral("POST");
        slow.path = kPath;
        slow.status = status;
        slow.body = status == 200 ? QByteArray("{}") : QByteArray(R"({"code":"boom","error":"boom"})");
        slow.delayMs = 400;
        suite_->addFault(slow);
        Fixture fixture{std::make_shared<kit::HttpClient>(suite_->origin())};
        kit::AppDialogBuilder build = [&fixture, writer](kit::AppDialogRoute &route) {
            return savingPage(route, &fixture, writer);
        };
        auto task = kit::showAppDialog(window_.get(), build);
        auto *route = window_->findChild<kit::AppDialogRoute *>();
        QVERIFY(route);
        const QPointer<kit::AppDialogRoute> alive(route);
        auto *field = route->findChild<QLineEdit *>(QStringLiteral("field"));
        QTest::keyClicks(field, QStringLiteral("typed"));
        QTest::mouseClick(route->findChild<QPushButton *>(QStringLiteral("save")), Qt::LeftButton);
        QTRY_COMPARE(route->heldWrites(), 1);
        QVERIFY(route->isBusy());
        auto *bar = route->findChild<QProgressBar *>(QStringLiteral("appDialogBusy"));
        QVERIFY(bar && bar->isVisible());

        // Escape, a click beside the page and closing the window all leave it in place while the
        // write stands.
        QTest::keyClick(field, Qt::Key_Escape);
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, route->height() - 5));
        QVERIFY(!window_->close());
        QVERIFY(alive && !route->isClosing());
        QVERIFY(window_->isVisible());

        QTRY_COMPARE(fixture.answered, 1);
        QTRY_VERIFY(!alive || !route->isBusy());
        const bool stored = status == 200;
        if (!stored) {
            QCOMPARE(sunk_.size(), 1);
            QCOMPARE(sunk_.first().first, route);
            QCOMPARE(sunk_.first().second, window_.get());
            // The page stays with what was typed, also when it had asked to close.
            QVERIFY(alive && !route->isClosing());
            QCOMPARE(field->text(), QStringLiteral("typed"));
            // The bar goes in the turn after the answer, once the writer has heard it.
            QTRY_VERIFY(!bar->isVisible());
            route->close();
        } else if (writer == Writer::closesItself) {
            QCOMPARE(QCoro::waitFor(task), QVariant(QStringLiteral("typed")));
        } else {
            QVERIFY(sunk_.isEmpty());
            // The Escape given while the write stood is carried out once it is stored.
            QTRY_VERIFY(!alive || route->isClosing());
        }
        QCoro::waitFor(task);
        QVERIFY(kit::AppDialogRoute::pagesThatWrote().contains(QStringLiteral("heldWritePage")));
        QVERIFY(unexplained_.isEmpty());
    }

    // Writes no dialog stands over, or marked as background work, hold nothing and are not
    // said by the dialog.
    void unheldWrites_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addRow("no dialog") << false;
        QTest::addRow("background work under a dialog") << true;
    }
    void unheldWrites()
    {
        QFETCH(bool, dialog);
        localsuite::FaultRule failing;
        failing.path = kPath;
        failing.status = 500;
        failing.delayMs = 100;
        suite_->addFault(failing);
        Fixture fixture{std::make_shared<kit::HttpClient>(suite_->origin())};
        std::optional<QCoro::Task<QVariant>> task;
        kit::AppDialogBuilder build = [&fixture](kit::AppDialogRoute &route) {
            return savingPage(route, &fixture, Writer::atOnce);
        };
        if (dialog)
            task.emplace(kit::showAppDialog(window_.get(), build));
        auto *route = window_->findChild<kit::AppDialogRoute *>();
        QCOMPARE(route != nullptr, dialog);
        const int before = kit::ServerWrites::heldCount();
        QCoro::Task<> background = kit::startInBackground(
            [&fixture] { return write(fixture.http, &fixture, false); });
        QVERIFY(!kit::ServerWrites::inBackground());
        if (route) {
            QVERIFY(!route->isBusy());
            QTest::keyClick(route->findChild<QLineEdit *>(QStringLiteral("field")), Qt::Key_Escape);
        }
        QCoro::waitFor(background);
        QCOMPARE(fixture.failed, 1);
        QCOMPARE(kit::ServerWrites::heldCount(), before);
        QVERIFY(sunk_.isEmpty());
        if (task) {
            QCOMPARE(QCoro::waitFor(*task), QVariant());
        }
    }

    // Only the person's input to a dialog explains a write it holds: a write a timer starts
    // under a dialog nobody touched is reported, naming its method, path and dialog; the same
    // write started by a click (after an await) or marked as background work is not.
    void unexplainedWrites_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("reported");
        QTest::addRow("timer under an untouched dialog") << QStringLiteral("timer") << true;
        QTest::addRow("timer after a key typed in the dialog")
            << QStringLiteral("typed, then timer") << false;
        QTest::addRow("click, then an await") << QStringLiteral("click") << false;
        QTest::addRow("background work from a timer") << QStringLiteral("background timer") << false;
    }
    void unexplainedWrites()
    {
        QFETCH(QString, start);
        QFETCH(bool, reported);
        Fixture fixture{std::make_shared<kit::HttpClient>(suite_->origin())};
        kit::AppDialogBuilder build = [&fixture](kit::AppDialogRoute &route) {
            return savingPage(route, &fixture, Writer::afterAwait);
        };
        auto task = kit::showAppDialog(window_.get(), build);
        auto *route = window_->findChild<kit::AppDialogRoute *>();
        QVERIFY(route);
        QVERIFY(!route->tookInput());
        auto *field = route->findChild<QLineEdit *>(QStringLiteral("field"));
        // Background work started now would not be held; started from a timer it is as unheld.
        std::optional<QCoro::Task<>> timed;
        const auto fromTimer = [&](bool background) {
            QTimer::singleShot(10, window_.get(), [&, background] {
                timed.emplace(
                    background ? kit::startInBackground([&] { return write(fixture.http, &fixture, false); })
                               : write(fixture.http, &fixture, false));
            });
        };
        if (start == u"timer") {
            fromTimer(false);
        } else if (start == u"typed, then timer") {
            QTest::keyClicks(field, QStringLiteral("a"));
            fromTimer(false);
        } else if (start == u"click") {
            QTest::mouseClick(route->findChild<QPushButton *>(QStringLiteral("save")), Qt::LeftButton);
        } else {
            fromTimer(true);
        }
        QTRY_COMPARE(fixture.answered, 1);
        QCOMPARE(route->tookInput(), start != u"timer" && start != u"background timer");
        const QStringList expected = reported
                                         ? QStringList{QStringLiteral("POST %1 heldWritePage").arg(kPath)}
                                         : QStringList();
        QCOMPARE(unexplained_, expected);
        route->close();
        QCoro::waitFor(task);
    }

private:
    std::unique_ptr<LocalSuiteFixture> suite_;
    std::unique_ptr<QWidget> window_;
    QList<QPair<QObject *, QWidget *>> sunk_;
    QStringList unexplained_;
    kit::ServerWrites::UnexplainedWrite previousUnexplained_;
};

RZ_TEST_CLASS(HeldWritesTest)
#include "held_writes_test.moc"
