// The opened message's scroll area and its body's layout: a body far taller than the screen is
// laid out once, at the width beside the scroll bar it will have, and the bar then behaves as
// for any other body (shown while the content overflows, gone when it does not); a change to
// the header (the read mark arriving, a flag) leaves the body where it is, not even moving it
// for a moment, so that a click begun on it is not lost.
#include "features/messages/presentation/reading/message_body_view.h"
#include "features/messages/presentation/reading/message_detail_view.h"
#include "kit/safe_html/safe_text_browser.h"
#include "kit/service_registry.h"
#include "l10n/l10n.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QMoveEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Notes each width the body's text area takes until its first paint.
class BodyWidthsBeforePaint : public QObject {
public:
    bool painted = false;
    QList<int> widths;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        else if (event->type() == QEvent::Resize && !painted) {
            const int width = static_cast<QResizeEvent *>(event)->size().width();
            if (width > 0 && (widths.isEmpty() || widths.last() != width))
                widths.append(width);
        }
        return QObject::eventFilter(watched, event);
    }
};

// Notes every place the watched widget moves to.
class Moves : public QObject {
public:
    QStringList positions;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move) {
            const QPoint at = static_cast<QMoveEvent *>(event)->pos();
            positions << QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
        }
        return QObject::eventFilter(watched, event);
    }
};

QString readingScrollParagraphs(int count)
{
    QString html;
    for (int i = 0; i < count; ++i)
        html += QStringLiteral(
                    "<p>Paragraph %1 of the letter, with enough words in it to wrap over a line or "
                    "two in the reading pane, as a long newsletter does.</p>")
                    .arg(i);
    return html;
}

MessageDetail readingScrollMessage(const QString &html)
{
    MessageDetail message;
    message.id = QStringLiteral("m1");
    message.accountId = QStringLiteral("a1");
    message.folderId = QStringLiteral("inbox");
    message.subject = kit::OutsideText(QStringLiteral("Letter"));
    message.fromAddress = kit::OutsideText(QStringLiteral("news@news.example"));
    message.direction = QStringLiteral("INBOUND");
    message.bodyType = QStringLiteral("HTML");
    message.bodyHtml = html;
    return message;
}

} // namespace

class ReadingScrollTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { kit::ServiceRegistry::instance().reset(); }
    void bodyLaidOutAtItsFinalWidth_data();
    void bodyLaidOutAtItsFinalWidth();
    void bodyStaysPutAsTheHeaderChanges_data();
    void bodyStaysPutAsTheHeaderChanges();
};

void ReadingScrollTest::bodyLaidOutAtItsFinalWidth_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("overflows");
    QTest::addColumn<bool>("onceOnly");

    QTest::newRow("short letter") << readingScrollParagraphs(2) << false << true;
    QTest::newRow("long letter") << readingScrollParagraphs(1500) << true << true;
    // Many characters on a few lines that never wrap: taken for a long letter before its
    // layout, it must not keep a scroll bar it does not need.
    const QString unwrapped = QStringLiteral("<pre>%1</pre><pre>%1</pre>")
                                  .arg(QString(40000, QLatin1Char('x')));
    QTest::newRow("long lines that do not wrap") << unwrapped << false << false;
}

void ReadingScrollTest::bodyLaidOutAtItsFinalWidth()
{
    QFETCH(QString, html);
    QFETCH(bool, overflows);
    QFETCH(bool, onceOnly);

    QWidget window;
    new L10n([] { return QStringList{QStringLiteral("en")}; }, &window);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    window.resize(800, 700);

    ReadMessageLoaded state;
    state.message = readingScrollMessage(html);
    auto *view = new MessageDetailView(state, MessageDetailInputs{}, &window);
    column->addWidget(view);
    BodyWidthsBeforePaint widths;
    QWidget *text = view->body()->browser()->viewport();
    text->installEventFilter(&widths);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(widths.painted);

    auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("readingScroll"));
    QVERIFY(scroll);
    // Settled: the bar is there exactly when the content is taller than the pane.
    QTRY_COMPARE(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QTRY_COMPARE(scroll->verticalScrollBar()->isVisible(), overflows);
    QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, overflows);
    QCOMPARE(text->width(), widths.widths.isEmpty() ? -1 : widths.widths.last());
    if (onceOnly)
        QCOMPARE(widths.widths, QList<int>{text->width()});
}

void ReadingScrollTest::bodyStaysPutAsTheHeaderChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("width"); // the pane's: wide, or narrow enough to wrap the actions
    for (const char *width : {"wide", "narrow"}) {
        // The actions change beside the lines, which stay.
        QTest::addRow("read mark, %s", width) << QStringLiteral("read") << QString::fromLatin1(width);
        QTest::addRow("flag, %s", width) << QStringLiteral("flag") << QString::fromLatin1(width);
        // The lines change: the header is replaced by one as tall.
        QTest::addRow("another recipient, %s", width)
            << QStringLiteral("recipient") << QString::fromLatin1(width);
    }
}

void ReadingScrollTest::bodyStaysPutAsTheHeaderChanges()
{
    QFETCH(QString, change);
    QFETCH(QString, width);

    QWidget window;
    new L10n([] { return QStringList{QStringLiteral("en")}; }, &window);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    window.resize(width == u"wide" ? 900 : 420, 700);

    ReadMessageLoaded state;
    state.message = readingScrollMessage(readingScrollParagraphs(2));
    state.message.isRead = false;
    MessageRecipient to;
    to.address = kit::OutsideText(QStringLiteral("bob@example.test"));
    state.message.recipients = {to};
    auto *view = new MessageDetailView(state, MessageDetailInputs{}, &window);
    column->addWidget(view);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("readingScroll"));
    QVERIFY(scroll);
    QTRY_COMPARE(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPoint before = view->body()->pos();
    Moves moves;
    view->body()->installEventFilter(&moves);

    ReadMessageLoaded next = state;
    if (change == u"read")
        next.message.isRead = true;
    else if (change == u"flag")
        next.message.isFlagged = true;
    else
        next.message.recipients.first().address = kit::OutsideText(QStringLiteral("rob@example.test"));
    view->update(next);
    // What the change queued (showing, laying out, deleting) runs as the next turns of the loop.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (change == u"recipient") {
        // Shown whole or cut, the line stands for the new address.
        const QWidget *line = view->findChild<QWidget *>(QStringLiteral("headerTo"));
        QVERIFY(line);
        QVERIFY((line->property("text").toString() + line->toolTip()).contains(QLatin1String("rob@")));
    }
    QVERIFY2(moves.positions.isEmpty(), qPrintable(moves.positions.join(QStringLiteral(" then "))));
    QCOMPARE(view->body()->pos(), before);
}

RZ_TEST_CLASS(ReadingScrollTest)
#include "reading_scroll_test.moc"
