// A server write holds the dialog whose input started it, and only that one: the page's own
// button at once, a coroutine after an await, a question's answer leading to a write of the
// dialog that asked. Work started elsewhere (the window, a timer, the realtime channel) holds
// nothing even when it writes while a dialog stands. A held dialog refuses every dismissal and
// shows itself busy until the answer; a failure reaches the sink; the window's close is never
// refused. A write held by a dialog whose origin is not input it received is reported.
#include "kit/dialogs/motion.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/http/http_client.h"
#include "kit/server_writes.h"
#include "kit/start_detached.h"
#include "support/fault_answer.h"
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/test_group.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

Q_LOGGING_CATEGORY(lcHeldWritesTest, "RezadAzedTest")

const QString kPath = QStringLiteral("/api/v1/held-write");
const QString kReadPath = QStringLiteral("/api/v1/held-read");

struct Fixture {
    std::shared_ptr<kit::HttpClient> http;
    int started = 0;
    int answered = 0;
    int failed = 0;
};

QCoro::Task<> write(std::shared_ptr<kit::HttpClient> http, Fixture *fixture)
{
    try {
        ++fixture->started;
        co_await http->request("POST", kPath, kit::OrderedJson::object());
    } catch (const kit::HttpError &) {
        ++fixture->failed;
    }
    ++fixture->answered;
}

// Reads from the server first, then writes.
QCoro::Task<> readThenWrite(std::shared_ptr<kit::HttpClient> http, Fixture *fixture)
{
    try {
        co_await http->get(kReadPath);
    } catch (const kit::HttpError &) {
        // What the read brought does not matter: the write after it does.
    }
    co_await write(std::move(http), fixture);
}

// The centre of `widget` in its window, for input given through the window.
QPoint centreInWindow(const QWidget *widget)
{
    return widget->mapTo(widget->window(), widget->rect().center());
}

void click(QWidget *widget)
{
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, centreInWindow(widget));
}

void typeInto(QLineEdit *field, const QString &text)
{
    click(field);
    for (const QChar c : text)
        QTest::keyClick(field->window()->windowHandle(), c.toLatin1());
}

QPushButton *button(QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(name, parent);
    b->setObjectName(name);
    return b;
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
        window_->setObjectName(QStringLiteral("window"));
        window_->resize(900, 700);
        windowButton_ = button(window_.get(), QStringLiteral("inWindow"));
        windowButton_->setGeometry(10, 10, 120, 30);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        window_->activateWindow();
        QTRY_VERIFY(window_->isActiveWindow());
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

    // Where each write comes from decides what it holds, whatever stands when it starts.
    void writeHoldsItsOrigin_data()
    {
        QTest::addColumn<QString>("start");
        // The page of the dialog the write holds ("" none).
        QTest::addColumn<QString>("holder");
        // Where its failure (a 500) is said: "dialog", "window" or "" (not by the kit).
        QTest::addColumn<QString>("said");
        QTest::addRow("mark-read begun in the window lands after a dialog opened")
            << QStringLiteral("window, then dialog") << QString() << QString();
        QTest::addRow("undo send's timer fires under a dialog the person typed in")
            << QStringLiteral("timer") << QString() << QString();
        QTest::addRow("realtime-driven mark while a dialog stands")
            << QStringLiteral("realtime") << QString() << QString();
        QTest::addRow("dialog's save writes at once")
            << QStringLiteral("save") << QStringLiteral("first") << QStringLiteral("dialog");
        QTest::addRow("dialog's save reads first and writes after the await")
            << QStringLiteral("read, then save") << QStringLiteral("first") << QStringLiteral("dialog");
        QTest::addRow("question over the dialog: its answer leads to the dialog's write")
            << QStringLiteral("question") << QStringLiteral("first") << QStringLiteral("dialog");
        QTest::addRow("save begun in the dialog, which then closes by its own code")
            << QStringLiteral("closes, then writes") << QString() << QStringLiteral("window");
    }
    void writeHoldsItsOrigin()
    {
        QFETCH(QString, start);
        QFETCH(QString, holder);
        QFETCH(QString, said);
        suite_->addFault(
            answerOn(QStringLiteral("POST"), kPath, 500, R"({"code":"boom","error":"boom"})", 300));
        suite_->addFault(answerOn(QStringLiteral("GET"), kReadPath, 200, "{}", 50));
        Fixture fixture{std::make_shared<kit::HttpClient>(suite_->origin())};

        // Work begun in the window waits for the test to let it go on, as a message's loading
        // waits for the server.
        auto release = std::make_shared<QPromise<void>>();
        release->start();
        QObject::connect(windowButton_, &QPushButton::clicked, window_.get(), [&fixture, release] {
            kit::startDetached(
                [](Fixture *f, QFuture<void> loaded) -> QCoro::Task<> {
                    co_await kit::carried(loaded);
                    co_await write(f->http, f);
                }(&fixture, release->future()),
                lcHeldWritesTest());
        });
        if (start == u"window, then dialog")
            click(windowButton_);

        QPointer<kit::AppDialogRoute> question;
        kit::AppDialogBuilder build = [&](kit::AppDialogRoute &route) {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("first"));
            page->setMinimumSize(320, 200);
            auto *layout = new QVBoxLayout(page);
            auto *field = new QLineEdit(page);
            field->setObjectName(QStringLiteral("field"));
            layout->addWidget(field);
            auto *save = button(page, QStringLiteral("save"));
            layout->addWidget(save);
            QObject::connect(save, &QPushButton::clicked, &route, [&fixture, &route, start] {
                if (start == u"save")
                    kit::startDetached(write(fixture.http, &fixture), lcHeldWritesTest());
                else if (start == u"read, then save")
                    kit::startDetached(readThenWrite(fixture.http, &fixture), lcHeldWritesTest());
                else if (start == u"closes, then writes")
                    kit::startDetached(
                        [](Fixture *f, QPointer<kit::AppDialogRoute> r) -> QCoro::Task<> {
                            co_await f->http->get(kReadPath);
                            if (r)
                                r->close(QStringLiteral("kept"));
                            co_await write(f->http, f);
                        }(&fixture, &route),
                        lcHeldWritesTest());
            });
            auto *remove = button(page, QStringLiteral("delete"));
            layout->addWidget(remove);
            QObject::connect(remove, &QPushButton::clicked, &route, [&fixture, &question, &route] {
                kit::startDetached(
                    [](Fixture *f, QWidget *over, QPointer<kit::AppDialogRoute> *asked) -> QCoro::Task<> {
                        const QVariant answer = co_await kit::showAppDialog(over, [asked](
                                                                                      kit::AppDialogRoute &r) {
                            *asked = &r;
                            auto *ask = new QWidget;
                            ask->setObjectName(QStringLiteral("question"));
                            ask->setMinimumSize(200, 100);
                            auto *yes = button(ask, QStringLiteral("yes"));
                            yes->move(20, 20);
                            QObject::connect(yes, &QPushButton::clicked, &r, [&r] { r.close(true); });
                            return ask;
                        });
                        if (answer.toBool())
                            co_await write(f->http, f);
                    }(&fixture, route.parentWidget(), &question),
                    lcHeldWritesTest());
            });
            return page;
        };
        auto task = kit::showAppDialog(window_.get(), build);
        auto *route = shownDialog();
        QVERIFY(route);
        const QPointer<kit::AppDialogRoute> first(route);
        auto *field = route->findChild<QLineEdit *>(QStringLiteral("field"));
        // The person has used the dialog: standing and touched is no reason to hold a write.
        typeInto(field, QStringLiteral("typed"));

        if (start == u"window, then dialog") {
            release->finish();
        } else if (start == u"timer") {
            QTimer::singleShot(0, window_.get(), [&] {
                kit::startDetached(write(fixture.http, &fixture), lcHeldWritesTest());
            });
        } else if (start == u"realtime") {
            // A frame of the channel comes in as the socket's data, out of any input.
            QMetaObject::invokeMethod(
                window_.get(), [&] { kit::startDetached(write(fixture.http, &fixture), lcHeldWritesTest()); },
                Qt::QueuedConnection);
        } else if (start == u"question") {
            click(route->findChild<QPushButton *>(QStringLiteral("delete")));
            QTRY_VERIFY(question && question->page() && question->page()->isVisible());
            click(question->findChild<QPushButton *>(QStringLiteral("yes")));
        } else {
            click(route->findChild<QPushButton *>(QStringLiteral("save")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(fixture.started == 1, 30'000);

        // Held, it is busy and refuses Escape and a click beside; not held, it goes at once.
        const bool held = !holder.isEmpty();
        if (first && !first->isClosing()) {
            QCOMPARE(first->heldWrites(), held ? 1 : 0);
            QCOMPARE(first->isBusy(), held);
            if (held) {
                auto *bar = first->findChild<QProgressBar *>(QStringLiteral("appDialogBusy"));
                QVERIFY(bar && bar->isVisible());
            }
        }
        if (question)
            QCOMPARE(question->heldWrites(), 0);
        // The window's own close is never refused.
        QCloseEvent close;
        QApplication::sendEvent(window_.get(), &close);
        QVERIFY(close.isAccepted());
        if (first && !first->isClosing()) {
            QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
            QCOMPARE(!first || first->isClosing(), !held);
            if (held) {
                QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {},
                                  QPoint(5, window_->height() - 5));
                QVERIFY(!first->isClosing());
            }
        }

        QTRY_VERIFY_WITH_TIMEOUT(fixture.answered == 1, 30'000);
        QCOMPARE(fixture.failed, 1);
        if (said.isEmpty()) {
            QVERIFY(sunk_.isEmpty());
        } else {
            QCOMPARE(sunk_.size(), 1);
            QCOMPARE(sunk_.first().first, said == u"dialog" ? static_cast<QObject *>(route) : nullptr);
            QCOMPARE(sunk_.first().second, window_.get());
        }
        if (held) {
            // The failure keeps the page with what was typed.
            QVERIFY(first);
            QTRY_VERIFY(!first->isBusy());
            QVERIFY(!first->isClosing());
            QCOMPARE(field->text(), QStringLiteral("typed"));
            first->close();
        }
        if (start == u"closes, then writes") {
            QCOMPARE(QCoro::waitFor(task), QVariant(QStringLiteral("kept")));
        } else {
            QCoro::waitFor(task);
        }
        QVERIFY(unexplained_.isEmpty());
        if (!release->future().isFinished())
            release->finish();
    }

    // A write stored: the dialog held by it closes as the person asked meanwhile (Escape), or
    // with the value its page closed it with as it saved.
    void storedWriteLetsItsDialogGo_data()
    {
        QTest::addColumn<bool>("pageCloses");
        QTest::addRow("Escape while it was held") << false;
        QTest::addRow("the page closes itself as it saves") << true;
    }
    void storedWriteLetsItsDialogGo()
    {
        QFETCH(bool, pageCloses);
        suite_->addFault(answerOn(QStringLiteral("POST"), kPath, 200, "{}", 300));
        Fixture fixture{std::make_shared<kit::HttpClient>(suite_->origin())};
        kit::AppDialogBuilder build = [&](kit::AppDialogRoute &route) {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("first"));
            page->setMinimumSize(320, 160);
            auto *save = button(page, QStringLiteral("save"));
            save->move(20, 20);
            QObject::connect(save, &QPushButton::clicked, &route, [&fixture, &route, pageCloses] {
                kit::startDetached(write(fixture.http, &fixture), lcHeldWritesTest());
                if (pageCloses)
                    route.close(QStringLiteral("saved"));
            });
            return page;
        };
        auto task = kit::showAppDialog(window_.get(), build);
        auto *route = shownDialog();
        QVERIFY(route);
        const QPointer<kit::AppDialogRoute> alive(route);
        click(route->findChild<QPushButton *>(QStringLiteral("save")));
        QCOMPARE(route->heldWrites(), 1);
        if (!pageCloses)
            QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
        QVERIFY(!route->isClosing());
        QTRY_VERIFY_WITH_TIMEOUT(!alive || route->isClosing(), 30'000);
        QCOMPARE(QCoro::waitFor(task), pageCloses ? QVariant(QStringLiteral("saved")) : QVariant());
        QVERIFY(sunk_.isEmpty());
        QVERIFY(kit::AppDialogRoute::pagesThatWrote().contains(QStringLiteral("first")));
    }

    // Background work started by the person's click in a dialog holds nothing.
    void backgroundWorkHoldsNothing()
    {
        Fixture fixture{std::make_shared<kit::HttpClient>(suite_->origin())};
        suite_->addFault(answerOn(QString(), kPath, 500, {}, 100));
        kit::AppDialogBuilder build = [&](kit::AppDialogRoute &route) {
            auto *page = new QWidget;
            page->setMinimumSize(320, 160);
            auto *save = button(page, QStringLiteral("save"));
            save->move(20, 20);
            QObject::connect(save, &QPushButton::clicked, &route, [&fixture] {
                kit::startDetached(kit::startInBackground(
                                       [&fixture] { return write(fixture.http, &fixture); }),
                                   lcHeldWritesTest());
                QVERIFY(!kit::ServerWrites::inBackground());
            });
            return page;
        };
        auto task = kit::showAppDialog(window_.get(), build);
        auto *route = shownDialog();
        QVERIFY(route);
        const int before = kit::ServerWrites::heldCount();
        click(route->findChild<QPushButton *>(QStringLiteral("save")));
        QCOMPARE(fixture.started, 1);
        QVERIFY(!route->isBusy());
        QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
        QCOMPARE(QCoro::waitFor(task), QVariant());
        QTRY_VERIFY_WITH_TIMEOUT(fixture.answered == 1, 30'000);
        QCOMPARE(kit::ServerWrites::heldCount(), before);
        QVERIFY(sunk_.isEmpty());
    }

    // The check: a write held by a dialog must come from input that dialog received. An origin
    // naming the dialog with some other input (set or kept where it should not be) is reported,
    // naming the method, the path and the dialog.
    void heldWriteWithoutItsInputIsReported()
    {
        Fixture fixture{std::make_shared<kit::HttpClient>(suite_->origin())};
        suite_->addFault(answerOn(QString(), kPath, 200, "{}"));
        kit::AppDialogBuilder build = [](kit::AppDialogRoute &) {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("first"));
            page->setMinimumSize(320, 160);
            return page;
        };
        auto task = kit::showAppDialog(window_.get(), build);
        auto *route = shownDialog();
        QVERIFY(route);
        {
            kit::OriginScope stray(kit::WriteOrigin{route, window_.get(), kit::WriteOrigin::nextInput()});
            kit::startDetached(write(fixture.http, &fixture), lcHeldWritesTest());
        }
        QCOMPARE(unexplained_, QStringList{QStringLiteral("POST %1 first").arg(kPath)});
        QTRY_VERIFY_WITH_TIMEOUT(fixture.answered == 1, 30'000);
        QTRY_VERIFY(!route->isBusy());
        route->close();
        QCoro::waitFor(task);
    }

private:
    // The dialog opened over the window, once its page shows; null when none does.
    kit::AppDialogRoute *shownDialog() const
    {
        auto *route = window_->findChild<kit::AppDialogRoute *>();
        if (!route || !QTest::qWaitFor([route] { return route->page()->isVisible(); }))
            return nullptr;
        return route;
    }

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::unique_ptr<QWidget> window_;
    QPushButton *windowButton_ = nullptr;
    QList<QPair<QObject *, QWidget *>> sunk_;
    QStringList unexplained_;
    kit::ServerWrites::UnexplainedWrite previousUnexplained_;
};

RZ_TEST_CLASS(HeldWritesTest)
#include "held_writes_test.moc"
