// The tips dialog: a row per tip, a button only for a tip with an action, and the action run
// once the dialog has gone.
#include "../settings/presentation/panel_window.h"
#include "features/support/presentation/tips_dialog.h"
#include "kit/dialogs/motion.h"
#include "kit/start_detached.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QLoggingCategory>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcTipsDialogTest, "TipsDialogTest")

class TipsDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PanelWindow> window_;

    // Looks the dialog up afresh on each call and keeps no pointer, so it can be asked after the
    // dialog is gone; a hidden dialog counts as closed.
    QWidget *shownDialog() const
    {
        QWidget *d = window_->find(QStringLiteral("tipsDialog"));
        return d && d->isVisible() ? d : nullptr;
    }

    // The dialog's task is started detached so that the test can go on to click in it. If the
    // dialog fails to appear, QTRY_VERIFY leaves only this helper: the test is marked as failed
    // but its next lines still run.
    void open(QList<Tip> tips)
    {
        window_->host(new QWidget);
        kit::startDetached(showTipsDialog(window_->window(), std::move(tips)), lcTipsDialogTest());
        QTRY_VERIFY(shownDialog());
        QTest::qWait(0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        PanelWindow::applyTheme();
        // Without animations, opening and closing do not add their running time to the waits
        // below.
        kit::Motion::setAnimationsEnabled(false);
    }
    void init() { window_ = std::make_unique<PanelWindow>(); }
    void cleanup() { window_.reset(); }

    void buttonsFollowTheActions()
    {
        // The three tips cover the cases in turn: a label with an action shows "See", an action
        // without a label falls back to "Try", and a label with an empty action gets no button.
        open({{QStringLiteral("search"), QStringLiteral("With a label"), QStringLiteral("b"),
               QStringLiteral("See"), [] {}},
              {QStringLiteral("rule"), QStringLiteral("Without a label"), QStringLiteral("b"), std::nullopt,
               [] {}},
              {QStringLiteral("share"),
               QStringLiteral("Label, no action"),
               QStringLiteral("b"),
               QStringLiteral("Go"),
               {}}});
        for (int i = 0; i < 3; ++i)
            QVERIFY(window_->shows(QStringLiteral("tip-%1").arg(i)));
        QCOMPARE(window_->find<QPushButton>(QStringLiteral("tipAction-0"))->text(), QStringLiteral("See"));
        QCOMPARE(window_->find<QPushButton>(QStringLiteral("tipAction-1"))->text(), QStringLiteral("Try"));
        QVERIFY(!window_->find(QStringLiteral("tipAction-2")));
        const QStringList cut = window_->cutTexts();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
        window_->shoot(QStringLiteral("tips"));
        QVERIFY(window_->click(QStringLiteral("tipsClose")));
        QTRY_VERIFY(!shownDialog());
    }

    void anEmptyListStillCloses()
    {
        // With no tips there are no rows, but the close button must remain or the dialog could not
        // be left through it.
        open({});
        QVERIFY(!window_->find(QStringLiteral("tip-0")));
        QVERIFY(window_->shows(QStringLiteral("tipsClose")));
        QVERIFY(window_->click(QStringLiteral("tipsClose")));
        QTRY_VERIFY(!shownDialog());
    }

    void theActionRunsAfterTheDialogClosed()
    {
        QStringList seen;
        open({{QStringLiteral("rule"), QStringLiteral("Rules"), QStringLiteral("b"), QStringLiteral("Open"),
               [this, &seen] {
                   // Notes the dialog's state at the moment the action runs; checking after the
                   // click could not show which came first.
                   seen << (shownDialog() ? QStringLiteral("dialog still open") : QStringLiteral("closed"));
               }}});
        QVERIFY(window_->click(QStringLiteral("tipAction-0")));
        // Comparing the whole list also fails if the action ran twice before the check.
        QTRY_COMPARE(seen, QStringList{QStringLiteral("closed")});
    }
};

RZ_TEST_CLASS(TipsDialogTest)
#include "tips_dialog_test.moc"
