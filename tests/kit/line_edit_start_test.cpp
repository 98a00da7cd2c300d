// Fields open on the start of a text given from code, and typing still goes where a person
// expects it: after a click where they clicked, after the keyboard focus at the end.
#include "kit/line_edit_start.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const QString kLong = QStringLiteral(
    "Re: Your monthly statement is ready, with the details of every account");

// The character at the field's left edge: 0 while its start shows.
int firstShown(QLineEdit *field)
{
    return field->cursorPositionAt(QPoint(field->contentsRect().left() + 5, field->height() / 2));
}

} // namespace

class LineEditStartTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    QLineEdit *other = nullptr;
    QLineEdit *field = nullptr;

private Q_SLOTS:
    void initTestCase() { kit::LineEditStart::install(); }
    void init()
    {
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        other = new QLineEdit(window.get());
        field = new QLineEdit(window.get());
        column->addWidget(other);
        column->addWidget(field);
        window->setFixedWidth(160);
    }
    void cleanup() { window.reset(); }

    // The text given before the window shows, and while another field has the keys.
    void textFromCodeShowsItsStart_data()
    {
        QTest::addColumn<bool>("beforeShow");
        QTest::newRow("before the window shows") << true;
        QTest::newRow("while another field has the focus") << false;
    }
    void textFromCodeShowsItsStart()
    {
        QFETCH(bool, beforeShow);
        if (beforeShow)
            field->setText(kLong);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        other->setFocus();
        if (!beforeShow)
            field->setText(kLong);
        QTRY_VERIFY(other->hasFocus());
        QTRY_COMPARE(firstShown(field), 0);
        QCOMPARE(field->cursorPosition(), 0);
    }

    // The focus given by the keyboard puts the cursor back at the end: typed keys add to the
    // text. A click puts it where the click was.
    void typingGoesOnAtTheEnd()
    {
        field->setText(kLong);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(window->windowHandle(), Qt::Key_End);
        QTest::keyClick(window->windowHandle(), '!');
        QCOMPARE(field->text(), kLong + QLatin1Char('!'));

        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        field->setText(QStringLiteral("Fwd: ") + kLong);
        QTRY_COMPARE(firstShown(field), 0);
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(window->windowHandle(), '?');
        QCOMPARE(field->text(), QStringLiteral("Fwd: ") + kLong + QLatin1Char('?'));

        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        field->setText(kLong);
        QTRY_COMPARE(firstShown(field), 0);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          field->mapTo(window.get(),
                                       QPoint(field->contentsRect().left() + 4, field->height() / 2)));
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(window->windowHandle(), '>');
        QVERIFY2(field->text().startsWith(QLatin1Char('>')), qPrintable(field->text()));
    }
};

RZ_TEST_CLASS(LineEditStartTest)
#include "line_edit_start_test.moc"
