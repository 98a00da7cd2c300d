#include "kit/dialogs/dialog_finished.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QtTest>

#include <optional>

class DialogFinishedTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What happens to the dialog before the event loop runs again, and the result the wait
    // gives: always the first, however many follow (a double click accepts twice).
    void firstResultOnly_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("expected");
        QTest::newRow("accepted") << "a" << int(QDialog::Accepted);
        QTest::newRow("accepted twice") << "aa" << int(QDialog::Accepted);
        QTest::newRow("rejected, then accepted") << "ra" << int(QDialog::Rejected);
        QTest::newRow("accepted, then deleted") << "ad" << int(QDialog::Accepted);
        QTest::newRow("deleted before an answer") << "d" << int(QDialog::Rejected);
    }
    void firstResultOnly()
    {
        QFETCH(QString, steps);
        QFETCH(int, expected);
        QPointer<QDialog> dialog = new QDialog;
        dialog->open();
        std::optional<int> result;
        int resumed = 0;
        auto wait = [&result, &resumed](QDialog *d) -> QCoro::Task<> {
            result = co_await kit::dialogFinished(d);
            ++resumed;
        };
        auto task = wait(dialog.data());
        for (const QChar step : steps) {
            if (step == QLatin1Char('a'))
                dialog->accept();
            else if (step == QLatin1Char('r'))
                dialog->reject();
            else
                delete dialog.data();
        }
        QTRY_VERIFY(result.has_value());
        QTest::qWait(20); // a second answer, if one were queued, would arrive now
        QCOMPARE(*result, expected);
        QCOMPARE(resumed, 1);
        delete dialog.data();
    }
};

RZ_TEST_CLASS(DialogFinishedTest)
#include "dialog_finished_test.moc"
