#include "kit/dialogs/motion.h"
#include "kit/dialogs/show_app_dialog.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>
#include <QtTest>

namespace {

// A page with a field and an OK button that closes the dialog with the field's text.
QWidget *formPage(kit::AppDialogRoute &route)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("formPage"));
    auto *layout = new QVBoxLayout(page);
    auto *field = new QLineEdit(page);
    field->setObjectName(QStringLiteral("field"));
    auto *ok = new QPushButton(QStringLiteral("OK"), page);
    ok->setObjectName(QStringLiteral("ok"));
    layout->addWidget(field);
    layout->addWidget(ok);
    page->setMinimumSize(320, 160);
    QObject::connect(ok, &QPushButton::clicked, &route, [&route, field] { route.close(field->text()); });
    return page;
}

// Counts the paints of the widget it watches.
class PaintCount : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class AppDialogTest : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void focusedBelow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            Q_EMIT focusedBelow();
        return QObject::eventFilter(watched, event);
    }

private Q_SLOTS:
    void init()
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 700);
        auto *below = new QLineEdit(window_.get());
        below->setObjectName(QStringLiteral("below"));
        below->setGeometry(10, 10, 200, 30);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        below->setFocus();
    }
    void cleanup()
    {
        window_.reset();
        kit::Motion::setAnimationsEnabled(true);
    }

    // How the dialog ends decides what the caller receives, with or without animations.
    void result_data()
    {
        QTest::addColumn<bool>("animations");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QVariant>("expected");
        for (bool animations : {true, false}) {
            const char *tag = animations ? "animated" : "still";
            QTest::addRow("%s: confirmed", tag) << animations << "ok" << QVariant(QStringLiteral("Projet X"));
            QTest::addRow("%s: barrier click", tag) << animations << "barrier" << QVariant();
            QTest::addRow("%s: escape", tag) << animations << "escape" << QVariant();
        }
    }
    void result()
    {
        QFETCH(bool, animations);
        QFETCH(QString, ending);
        QFETCH(QVariant, expected);
        kit::Motion::setAnimationsEnabled(animations);
        auto task = kit::showAppDialog(window_->findChild<QWidget *>(QStringLiteral("below")), &formPage);
        auto *route = window_->findChild<kit::AppDialogRoute *>();
        QVERIFY(route);
        QCOMPARE(route->geometry(), window_->rect());
        QTRY_COMPARE(route->progress(), 1.0);
        auto *field = route->findChild<QLineEdit *>(QStringLiteral("field"));
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("Projet X"));

        if (ending == QLatin1String("ok"))
            route->findChild<QPushButton *>(QStringLiteral("ok"))->click();
        else if (ending == QLatin1String("barrier"))
            QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, route->height() - 5));
        else
            QTest::keyClick(field, Qt::Key_Escape);

        const QVariant value = QCoro::waitFor(task);
        QCOMPARE(value, expected);
        QTRY_VERIFY(!window_->findChild<kit::AppDialogRoute *>());
        // Focus goes back where it was.
        QTRY_VERIFY(window_->findChild<QWidget *>(QStringLiteral("below"))->hasFocus());
    }

    // With animations off the dialog is there at once and gone at once; with them on, the
    // entrance takes its 200 ms, during which the page is only a picture.
    void entranceTiming_data()
    {
        QTest::addColumn<bool>("animations");
        QTest::newRow("animations off") << false;
        QTest::newRow("animations on") << true;
    }
    void entranceTiming()
    {
        QFETCH(bool, animations);
        kit::Motion::setAnimationsEnabled(animations);
        QElapsedTimer clock;
        clock.start();
        auto task = kit::showAppDialog(window_.get(), &formPage);
        auto *route = window_->findChild<kit::AppDialogRoute *>();
        QVERIFY(route);
        auto *page = route->page();
        if (!animations) {
            QCOMPARE(route->progress(), 1.0);
            QVERIFY(page->isVisible());
            route->close(42);
            QVERIFY(route->isFinished());
            QCOMPARE(QCoro::waitFor(task), QVariant(42));
            return;
        }
        QVERIFY(route->progress() < 1.0);
        QVERIFY(!page->isVisible());
        QTRY_VERIFY(page->isVisible());
        QVERIFY2(clock.elapsed() >= kit::AppDialogRoute::kTransitionMs - 20,
                 qPrintable(QString::number(clock.elapsed())));
        route->close(42);
        QVERIFY(!route->isFinished());
        QVERIFY(!page->isVisible());
        QCOMPARE(QCoro::waitFor(task), QVariant(42));
    }

    // While the dialog comes in, the window under it is drawn from one picture: a widget
    // there is painted for the picture and once more as the motion ends, not on every frame.
    void windowBelowIsNotPaintedPerFrame()
    {
        kit::Motion::setAnimationsEnabled(true);
        auto *below = window_->findChild<QLineEdit *>(QStringLiteral("below"));
        PaintCount count;
        below->installEventFilter(&count);
        auto task = kit::showAppDialog(window_.get(), &formPage);
        auto *route = window_->findChild<kit::AppDialogRoute *>();
        QVERIFY(route);
        QTRY_VERIFY(route->page()->isVisible());
        QCoreApplication::processEvents();
        QVERIFY2(count.paints <= 2, qPrintable(QString::number(count.paints)));
        // Once in, the window below is live again: a change there shows.
        const int before = count.paints;
        below->setText(QStringLiteral("changed"));
        QTRY_VERIFY(count.paints > before);
        route->close(1);
        QCOMPARE(QCoro::waitFor(task), QVariant(1));
    }

    // Right after the dialog is told to go, while its exit still fades over the window, the
    // window takes a click and keys again: neither is swallowed by the fading barrier.
    void inputDuringTheExitReachesTheWindow_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("byClick"); // the person clicks a button below, else types
        QTest::newRow("Escape, then a click") << "escape" << true;
        QTest::newRow("Escape, then keys") << "escape" << false;
        QTest::newRow("OK, then a click") << "ok" << true;
    }
    void inputDuringTheExitReachesTheWindow()
    {
        QFETCH(QString, ending);
        QFETCH(bool, byClick);
        kit::Motion::setAnimationsEnabled(true);
        auto *button = new QPushButton(QStringLiteral("Below"), window_.get());
        button->setGeometry(10, 600, 120, 40);
        button->show();
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
        auto *below = window_->findChild<QLineEdit *>(QStringLiteral("below"));
        auto task = kit::showAppDialog(below, &formPage);
        auto *route = window_->findChild<kit::AppDialogRoute *>();
        QTRY_COMPARE(route->progress(), 1.0);
        auto *field = route->findChild<QLineEdit *>(QStringLiteral("field"));
        QTRY_VERIFY(field->hasFocus());
        QWindow *window = window_->windowHandle();
        // The exit's fade is held as it starts, for as long as the input below takes, whatever
        // the machine's speed; it then runs its course.
        auto *fade = route->findChild<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(fade);
        const QMetaObject::Connection hold = connect(fade, &QAbstractAnimation::stateChanged, this,
                                                     [fade, route](QAbstractAnimation::State now) {
                                                         if (now == QAbstractAnimation::Running
                                                             && route->isClosing())
                                                             fade->pause();
                                                     });
        if (ending == QLatin1String("escape"))
            QTest::keyClick(window, Qt::Key_Escape);
        else
            QTest::mouseClick(window, Qt::LeftButton, {},
                              route->findChild<QPushButton *>(QStringLiteral("ok"))
                                  ->mapTo(window_.get(), QPoint(5, 5)));
        QVERIFY(route->isClosing());
        QCOMPARE(fade->state(), QAbstractAnimation::Paused);
        QVERIFY(!route->isFinished());
        if (byClick)
            QTest::mouseClick(window, Qt::LeftButton, {}, button->geometry().center());
        else
            for (const char key : {'a', 'b', 'c'})
                QTest::keyClick(window, key);
        QVERIFY(!route->isFinished()); // still fading
        disconnect(hold);
        fade->resume();
        QCoro::waitFor(task);
        if (byClick) {
            QCOMPARE(clicks, 1);
            // The focus the click gave stays where it went.
            QTRY_VERIFY(!window_->findChild<kit::AppDialogRoute *>());
            QVERIFY(!below->hasFocus());
        } else {
            QCOMPARE(below->text(), QStringLiteral("abc"));
            QVERIFY(below->hasFocus());
        }
    }

    // The value reaches the waiting code within the close itself, before the focus is back
    // in the window: a key given at once to the window acts on the new value.
    void valueHandedOverBeforeTheFocusReturns_data()
    {
        QTest::addColumn<bool>("animations");
        QTest::newRow("animated") << true;
        QTest::newRow("still") << false;
    }
    void valueHandedOverBeforeTheFocusReturns()
    {
        QFETCH(bool, animations);
        kit::Motion::setAnimationsEnabled(animations);
        auto *below = window_->findChild<QLineEdit *>(QStringLiteral("below"));
        QString taken;
        bool focusBackWhenTaken = true;
        auto waiting = [](QWidget *context, QString *into, bool *focusBack) -> QCoro::Task<> {
            const QVariant value = co_await kit::showAppDialog(context, &formPage);
            *into = value.toString();
            *focusBack = context->hasFocus();
        }(below, &taken, &focusBackWhenTaken);
        auto *route = window_->findChild<kit::AppDialogRoute *>();
        QTRY_COMPARE(route->progress(), 1.0);
        auto *field = route->findChild<QLineEdit *>(QStringLiteral("field"));
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("14:30"));
        route->findChild<QPushButton *>(QStringLiteral("ok"))->click();
        // No turn of the event loop since the press.
        QCOMPARE(taken, QStringLiteral("14:30"));
        QVERIFY(!focusBackWhenTaken);
        QVERIFY(below->hasFocus());
        QCoro::waitFor(std::move(waiting));
    }

    // While a dialog is open nothing behind it keeps the keyboard: a widget of the window that
    // takes the focus hands it back. A page laid over the window above the dialog may take it,
    // and once that page goes the keyboard is the dialog's again.
    void nothingBehindTakesTheKeyboard()
    {
        kit::Motion::setAnimationsEnabled(false);
        auto *below = window_->findChild<QLineEdit *>(QStringLiteral("below"));
        int belowFocused = 0;
        auto task = kit::showAppDialog(below, &formPage);
        auto *route = window_->findChild<kit::AppDialogRoute *>();
        auto *field = route->findChild<QLineEdit *>(QStringLiteral("field"));
        QTRY_VERIFY(field->hasFocus());
        below->installEventFilter(this);
        connect(this, &AppDialogTest::focusedBelow, this, [&belowFocused] { ++belowFocused; });
        below->setFocus(Qt::OtherFocusReason);
        QVERIFY(field->hasFocus());
        below->setFocus(Qt::TabFocusReason);
        QVERIFY(field->hasFocus());
        QCOMPARE(belowFocused, 0);

        auto *over = new QLineEdit(window_.get());
        over->setGeometry(window_->rect());
        over->show();
        over->raise();
        over->setFocus(Qt::OtherFocusReason);
        QVERIFY(over->hasFocus());
        over->hide();
        over->deleteLater();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
        QCOMPARE(QCoro::waitFor(task), QVariant());
        below->removeEventFilter(this);
        QTRY_VERIFY(below->hasFocus());
    }

    // The focus put in the page while it comes in (a Tab to the next field on a slow machine)
    // stays there when the entrance ends: the first field does not take it back mid-word.
    void focusPlacedDuringTheEntranceStays()
    {
        kit::Motion::setAnimationsEnabled(true);
        auto task = kit::showAppDialog(window_.get(), &formPage);
        auto *route = window_->findChild<kit::AppDialogRoute *>();
        QVERIFY(route);
        QVERIFY(route->progress() < 1.0);
        auto *ok = route->findChild<QPushButton *>(QStringLiteral("ok"));
        ok->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(route->progress(), 1.0);
        QTRY_VERIFY(route->page()->isVisible());
        QCOMPARE(QApplication::focusWidget(), ok);
        route->close();
        QCoro::waitFor(task);
    }

    // A click on the page itself is not a click on the barrier.
    void clickInsidePageKeepsDialog()
    {
        kit::Motion::setAnimationsEnabled(false);
        auto task = kit::showAppDialog(window_.get(), &formPage);
        auto *route = window_->findChild<kit::AppDialogRoute *>();
        auto *page = route->page();
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(2, page->height() - 2));
        QVERIFY(!route->isClosing());
        route->close();
        QCOMPARE(QCoro::waitFor(task), QVariant());
    }

    // Tab cycles inside the dialog instead of reaching the field beneath it.
    void keyboardFocusStaysInside()
    {
        kit::Motion::setAnimationsEnabled(false);
        auto task = kit::showAppDialog(window_.get(), &formPage);
        auto *route = window_->findChild<kit::AppDialogRoute *>();
        auto *field = route->findChild<QLineEdit *>(QStringLiteral("field"));
        QTRY_VERIFY(field->hasFocus());
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(route->isAncestorOf(QApplication::focusWidget()));
        }
        route->close();
        QCoro::waitFor(task);
    }

    // The caller is not left waiting when the window takes the dialog down with it.
    void windowGoneCompletesWithNothing()
    {
        kit::Motion::setAnimationsEnabled(false);
        auto task = kit::showAppDialog(window_.get(), &formPage);
        window_.reset();
        QCOMPARE(QCoro::waitFor(task), QVariant());
    }

    // A page may close its route while it is being built.
    void closedWhileBuilt()
    {
        auto task = kit::showAppDialog(window_.get(), [](kit::AppDialogRoute &route) {
            route.close(QStringLiteral("tôt"));
            return new QWidget;
        });
        QCOMPARE(QCoro::waitFor(task), QVariant(QStringLiteral("tôt")));
    }

    // A popover of a command: 120 px under the window's top edge, centred across it.
    void topCentrePlacement()
    {
        kit::Motion::setAnimationsEnabled(false);
        const QRect expected(280, 120, 340, 480);
        QPointer<QWidget> shown;
        kit::AppDialogBuilder build = [&shown](kit::AppDialogRoute &) {
            auto *page = new QWidget;
            page->setFixedSize(340, 480);
            shown = page;
            return page;
        };
        auto task = kit::showAppDialogAtTop(window_.get(), build);
        QTRY_VERIFY(shown && shown->isVisible());
        QCOMPARE(shown->geometry(), expected);
        kit::AppDialogRoute::of(shown)->close();
        QCOMPARE(QCoro::waitFor(task), QVariant());
    }

private:
    std::unique_ptr<QWidget> window_;
};

RZ_TEST_CLASS(AppDialogTest)
#include "app_dialog_test.moc"
