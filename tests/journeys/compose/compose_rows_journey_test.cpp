// The compose window's address rows and its place in the mail window: a click anywhere in a
// row types into it, the rows sit close together, and an inline compose comes back from
// other modules at the size it had.
#include "compose_journey.h"

#include "features/messages/presentation/compose/recipient_field.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

using namespace compose_journey;

QLineEdit *field(const QString &key)
{
    return J::find<QLineEdit>(key);
}

// The recipient row whose input is `key`.
RecipientField *rowOf(const QString &key)
{
    QLineEdit *input = field(key);
    QWidget *w = input;
    while (w && !qobject_cast<RecipientField *>(w))
        w = w->parentWidget();
    return qobject_cast<RecipientField *>(w);
}

// The widget's rectangle in the coordinates of `in`.
QRect rectIn(QWidget *w, QWidget *in)
{
    return QRect(w->mapTo(in, QPoint(0, 0)), w->size());
}

// Camille chosen among the suggestions of the To row, which has the focus.
bool addCamille()
{
    J::type(QStringLiteral("cam"));
    const QString entry = QStringLiteral("recipientSuggestion_") + kCamille;
    return J::waitFor([&] { return J::find(entry); }) && J::click(entry)
           && J::waitFor([] { return J::find(QStringLiteral("recipientChip_") + kCamille); });
}

bool openFirstMessage(JourneyHarness &journey)
{
    auto *rows = J::find<MessageRowsView>(QStringLiteral("messageRows"));
    if (!rows || rows->listModel()->rowCount() == 0)
        return false;
    int row = 0;
    while (row < rows->listModel()->rowCount() && !rows->listModel()->messageAt(row))
        ++row;
    const MessageSummary *first = rows->listModel()->messageAt(row);
    if (!first)
        return false;
    const QString id = first->id;
    const QRect r = rows->rowRect(row);
    return J::click(rows->viewport(), {}, QPoint(r.left() + 120, r.bottom() - 8))
           && J::waitFor([&] { return journey.location().endsWith(QLatin1Char('/') + id); })
           && J::waitFor([] { return J::find(QStringLiteral("messageDetailView")); });
}

bool railTo(JourneyHarness &journey, const QString &rail, const QString &location)
{
    return J::click(rail) && J::waitFor([&] { return journey.location().startsWith(location); });
}

} // namespace

class ComposeRowsJourneyTest : public QObject, private Steps {
    Q_OBJECT

    // A small file in the home folder, picked through Message > Attach and the file dialog.
    static bool attachNote()
    {
        return !homeFile(QStringLiteral("note.txt"), 800).isEmpty()
               && attachByDialog(QStringLiteral("note.txt"))
               && J::waitFor([] { return attachmentChip() != nullptr; });
    }

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    // With a chip in the To row and the focus elsewhere, a click in the row away from its
    // controls puts the caret in the row's input, and what is typed next lands there.
    void clickAnywhereInARowTypesIntoIt_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("right of the chip") << QStringLiteral("right");
        QTest::newRow("under the chip") << QStringLiteral("under");
        QTest::newRow("above the chip") << QStringLiteral("above");
        QTest::newRow("on the chip's name") << QStringLiteral("name");
    }
    void clickAnywhereInARowTypesIntoIt()
    {
        QFETCH(QString, where);
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        QVERIFY(addCamille());
        QVERIFY(J::click(QStringLiteral("composeSubjectField")));
        QVERIFY(J::waitFor([] { return field(QStringLiteral("composeSubjectField"))->hasFocus(); }));

        RecipientField *row = rowOf(QStringLiteral("composeToField"));
        QWidget *chip = J::find(QStringLiteral("recipientChip_") + kCamille);
        QVERIFY(row && chip);
        const QRect chipRect = rectIn(chip, row);
        QPoint at;
        if (where == u"right")
            at = QPoint(chipRect.right() + 3, chipRect.center().y());
        else if (where == u"under")
            at = QPoint(chipRect.center().x(), std::min(row->height() - 2, chipRect.bottom() + 6));
        else if (where == u"above")
            at = QPoint(chipRect.center().x(), std::max(1, chipRect.top() - 6));
        else
            at = chipRect.topLeft() + QPoint(12, chipRect.height() / 2);
        QVERIFY(row->rect().contains(at));
        QVERIFY(J::click(row, {}, at));
        QVERIFY(J::waitFor([] { return field(QStringLiteral("composeToField"))->hasFocus(); }));
        J::type(QStringLiteral("zed"));
        QCOMPARE(field(QStringLiteral("composeToField"))->text(), QStringLiteral("zed"));
        QCOMPARE(field(QStringLiteral("composeSubjectField"))->text(), QString());
    }

    // The To and Cc rows follow each other with no more than their own space above and below
    // (12 px each) between them, and the Bcc button is one line high. The input keeps its width
    // beside a chip.
    void addressRowsSitTogether()
    {
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        RecipientField *to = rowOf(QStringLiteral("composeToField"));
        RecipientField *cc = rowOf(QStringLiteral("composeCcField"));
        auto *bcc = J::find<QPushButton>(QStringLiteral("composeShowCcBccButton"));
        QVERIFY(to && cc && bcc);
        QWidget *window = composeWindow();
        QVERIFY(J::waitFor([&] { return to->height() > 0 && cc->height() > 0; }));
        const QRect toRect = rectIn(to, window);
        const QRect ccRect = rectIn(cc, window);
        const int gap = ccRect.top() - toRect.bottom() - 1;
        QVERIFY2(gap >= 0 && gap <= 2, qPrintable(QStringLiteral("gap %1").arg(gap)));
        // The To row is as high as the Cc row: its label, chips and input, nothing more.
        QVERIFY2(std::abs(to->height() - cc->height()) <= 2,
                 qPrintable(QStringLiteral("To %1, Cc %2").arg(to->height()).arg(cc->height())));
        auto *label = J::find<QPushButton>(QStringLiteral("recipientLabelButton_To"));
        QVERIFY(label);
        QVERIFY2(bcc->height() <= label->height() + 4,
                 qPrintable(QStringLiteral("Bcc %1, label %2").arg(bcc->height()).arg(label->height())));
        const QStringList cut = J::cutTexts(window);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));

        // Beside a chip, with the person writing elsewhere or in the row, the input keeps at
        // least 160 px: beside the chip when the line has room, else on a line of its own. A
        // press beside the chip types into it.
        QVERIFY(addCamille());
        QVERIFY(J::click(QStringLiteral("composeSubjectField")));
        QWidget *chip = J::find(QStringLiteral("recipientChip_") + kCamille);
        auto *input = J::find<QLineEdit>(QStringLiteral("composeToField"));
        QVERIFY(chip && input);
        const auto inputHasItsRoom = [&] {
            const QRect c = rectIn(chip, to);
            const QRect i = rectIn(input, to);
            return input->width() >= 160 && i.right() < to->width()
                   && (i.left() > c.right() || i.top() > c.bottom());
        };
        QVERIFY2(J::waitFor(inputHasItsRoom), qPrintable(QStringLiteral("input %1 px").arg(input->width())));
        const QPoint beside = chip->mapTo(to, QPoint(chip->width() + 12, chip->height() / 2));
        QVERIFY(J::click(to, {}, beside));
        J::type(QStringLiteral("thomas"));
        QTRY_COMPARE(input->text(), QStringLiteral("thomas"));
        QVERIFY(inputHasItsRoom());
    }

    // An inline compose written beside an open message (recipient, subject, body, a file) keeps
    // its width through a trip to the calendar and the contacts, and nothing else takes a share
    // of the reading side.
    void inlineComposeKeepsItsSizeAcrossModules()
    {
        QVERIFY(signIn());
        QVERIFY(openFirstMessage(*journey));
        QVERIFY(openNewMessage());
        QVERIFY(addCamille());
        QVERIFY(J::click(QStringLiteral("composeSubjectField")));
        J::type(QStringLiteral("Plans for Thursday"));
        QVERIFY(J::click(QStringLiteral("composeBody")));
        J::type(QStringLiteral("See you there."));
        QVERIFY(attachNote());
        ComposeWindow *compose = composeWindow();
        QVERIFY(compose);
        const QSize before = compose->size();

        QVERIFY(railTo(*journey, QStringLiteral("railCalendar"), QStringLiteral("/calendar")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("calendarMonthGrid")); }));
        QVERIFY(railTo(*journey, QStringLiteral("railContacts"), QStringLiteral("/contacts")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("contactsScreen")); }));
        QVERIFY(railTo(*journey, QStringLiteral("railMail"), QStringLiteral("/mail")));

        QVERIFY(J::waitFor([&] { return composeWindow() == compose; }));
        QVERIFY(J::waitFor([&] { return compose->size() == before; }));
        QCOMPARE(field(QStringLiteral("composeSubjectField"))->text(), QStringLiteral("Plans for Thursday"));
        QVERIFY(J::find(QStringLiteral("recipientChip_") + kCamille));
        QVERIFY(attachmentChip());
        QVERIFY(!J::find(QStringLiteral("readingPanePlaceholder")));
        const QStringList cut = J::cutTexts(compose);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }
};

RZ_TEST_CLASS(ComposeRowsJourneyTest)
#include "compose_rows_journey_test.moc"
