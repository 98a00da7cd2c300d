/*
 * Checks how a loaded message list becomes rows, and how those rows react to folding, paging and
 * the mouse, with no window shown and no server. Helpers build a list state from message ages
 * against one fixed clock and print the rows as short codes, so an expected layout reads as a list
 * of strings. The slots start with the plain row builder, go on to the model that keeps its result
 * between states, and end with the delegate that answers hit tests and tile heights. A model here
 * gets its context, with the clock and the group labels, before its state or together with it.
 */
#include "features/messages/domain/message_categories.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_row_delegate.h"
#include "features/messages/presentation/list/message_tile_texts.h"
#include "l10n/app_l10n_lookup.h"
#include "support/english_catalogue.h"
#include "support/outside_text_rows.h"
#include "support/test_group.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

using Kind = MessageListRowKind;

// Fixed, so the date labels do not depend on the day of the run: one day back is 13 May, and nine
// days back is 5 May, still in the same month.
const QDateTime kNow(QDate(2026, 5, 14), QTime(10, 0), Qt::LocalTime); // a Thursday

// A message received `daysAgo` days before kNow (negative: no date).
MessageSummary message(const QString &id, int daysAgo)
{
    MessageSummary m;
    m.id = id;
    m.subject = kit::OutsideText(QStringLiteral("Subject ") + id);
    m.fromAddress = kit::OutsideText(id + QStringLiteral("@example.test"));
    // The extra minute puts age 0 at 09:59 on the same day, just before the clock. A negative age
    // leaves the date unset, which the tables use for the "No date" group.
    if (daysAgo >= 0)
        m.receivedAt = kNow.addDays(-daysAgo).addSecs(-60);
    return m;
}

// Ids follow the position: ages {0, 1} give m0 and m1, and pinned = 2 adds p0 and p1, each three
// days old. The order of the ages is the order of the messages; nothing is sorted here, so {0, -1,
// 0} puts an undated message between two of today.
MessageListLoaded loaded(const QList<int> &ages, int pinned = 0, bool hasMore = false)
{
    MessageListLoaded s;
    for (int i = 0; i < ages.size(); ++i)
        s.messages << message(QStringLiteral("m%1").arg(i), ages.at(i));
    for (int i = 0; i < pinned; ++i) {
        MessageSummary p = message(QStringLiteral("p%1").arg(i), 3);
        p.isPinned = true;
        s.pinned << p;
    }
    s.hasMore = hasMore;
    return s;
}

// "H" pinned header, "p" pinned tile, "D:<label>" date header, "n<i>" tile, "…" more.
QStringList shape(const QList<MessageListRow> &rows)
{
    QStringList out;
    // The index counts within the pinned or the main messages, not within the rows. Folding
    // therefore leaves a gap in the numbers: with n0 hidden the following tile still prints as n1.
    for (const MessageListRow &r : rows) {
        switch (r.kind) {
        case Kind::pinnedHeader:
            out << QStringLiteral("H");
            break;
        case Kind::pinnedTile:
            out << QStringLiteral("p%1").arg(r.index);
            break;
        case Kind::dateHeader:
            out << QStringLiteral("D:") + r.label;
            break;
        case Kind::normalTile:
            out << QStringLiteral("n%1").arg(r.index);
            break;
        case Kind::more:
            out << QStringLiteral("…");
            break;
        }
    }
    return out;
}

} // namespace

class MessageListRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this slot first and then rows() once for each row added here. QFETCH finds a
    // column by its name and needs the type given to addColumn.
    void rows_data()
    {
        QTest::addColumn<QList<int>>("ages");
        QTest::addColumn<int>("pinned");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<QString>("grouping");
        QTest::addColumn<QStringList>("collapsed");
        QTest::addColumn<QStringList>("expected");
        // A header stands wherever the label differs from the one before it: two messages share
        // Today, 13 May gives Yesterday and 5 May gives This month, so four messages make seven
        // rows.
        QTest::newRow("by date") << QList<int>{0, 0, 1, 9} << 0 << false << "auto" << QStringList{}
                                 << QStringList{"D:Today", "n0",           "n1", "D:Yesterday",
                                                "n2",      "D:This month", "n3"};
        // Folding Today hides n0 but leaves the pinned tiles alone. They are three days old and
        // still get no date header of their own.
        QTest::newRow("pinned above, never grouped")
            << QList<int>{0} << 2 << false << "auto" << QStringList{"Today"}
            << QStringList{"H", "p0", "p1", "D:Today"};
        // With grouping off the folded label has no effect, and the undated message is an ordinary
        // tile. The paging row still closes the list.
        QTest::newRow("no grouping") << QList<int>{0, 1, -1} << 0 << true << "none" << QStringList{"Today"}
                                     << QStringList{"n0", "n1", "n2", "…"};
        QTest::newRow("no date") << QList<int>{0, -1} << 0 << false << "auto" << QStringList{}
                                 << QStringList{"D:Today", "n0", "D:No date", "n1"};
        // A label that comes back starts a second header; folding one folds both.
        QTest::newRow("label comes back, folded")
            << QList<int>{0, -1, 0} << 0 << false << "auto" << QStringList{"Today"}
            << QStringList{"D:Today", "D:No date", "n1", "D:Today"};
        // Both messages of yesterday are hidden, yet the paging row stays after the folded header,
        // so further pages remain reachable.
        QTest::newRow("folded keeps its header, paging stays")
            << QList<int>{0, 1, 1} << 0 << true << "auto" << QStringList{"Yesterday"}
            << QStringList{"D:Today", "n0", "D:Yesterday", "…"};
    }
    void rows()
    {
        QFETCH(QList<int>, ages);
        QFETCH(int, pinned);
        QFETCH(bool, hasMore);
        QFETCH(QString, grouping);
        QFETCH(QStringList, collapsed);
        QFETCH(QStringList, expected);
        // Groups are folded by their displayed label, so the table has to spell the names as the
        // English catalogue does.
        const QSet<QString> folded(collapsed.begin(), collapsed.end());
        const auto rows = buildMessageListRows(loaded(ages, pinned, hasMore),
                                               messageGroupingFromSetting(grouping), kNow,
                                               messageGroupLabelsOf(english()), folded);
        QCOMPARE(shape(rows), expected);
    }

    // An appended page inserts rows after the old ones instead of resetting the model, so the
    // view keeps its scroll position.
    void appendedPageInsertsRows()
    {
        MessageListModel model;
        MessageListModel::Context context;
        context.now = kNow;
        context.labels = messageGroupLabelsOf(english());
        model.setContext(context);
        // Six rows: Today, n0, n1, Yesterday, n2 and the paging row, which is row 5.
        model.setState(loaded({0, 0, 1}, 0, true));
        QCOMPARE(model.rowCount(), 6);
        // The spies are made after the first state, so they count only the signals of the second
        // one.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // The first three messages are unchanged, so rows 0 to 4 must survive. Only the paging row
        // goes, and n3, the This month header and n4 come in its place as one block.
        model.setState(loaded({0, 0, 1, 1, 9}, 0, false));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(removed.count(), 1); // the paging indicator
        QCOMPARE(inserted.count(), 1);
        // Argument 1 of rowsInserted is the first new row: 5, where the paging row stood.
        QCOMPARE(inserted.at(0).at(1).toInt(), 5);
        QCOMPARE(shape(model.rows()),
                 (QStringList{"D:Today", "n0", "n1", "D:Yesterday", "n2", "n3", "D:This month", "n4"}));
        // Row numbers count headers too: the fifth message, m4, is in row 7, while row 3 is the
        // Yesterday header and has no message.
        QCOMPARE(model.messageAt(7)->id, QStringLiteral("m4"));
        QCOMPARE(model.messageAt(3), nullptr);
    }

    // The subject, preview and categories a server sends, as the rows paint them and the
    // screen reader gets them; the message itself keeps them as sent (the categories dialog
    // starts from them).
    void outsideTextsAreShownCleaned_data() { addOutsideTextRows(); }
    void outsideTextsAreShownCleaned()
    {
        QFETCH(QString, raw);
        QFETCH(QString, shown);
        MessageListLoaded state = loaded({0}, 1);
        // The same text goes into a main and a pinned message, because the two kinds of tile are
        // separate rows and both have to show it cleaned.
        for (MessageSummary *m : {&state.messages[0], &state.pinned[0]}) {
            m->subject = kit::OutsideText(raw);
            m->preview = kit::OutsideText(raw);
            m->categories = categoriesOf(QStringList{raw, QStringLiteral("Work")});
        }
        MessageListModel model;
        MessageListModel::Context context;
        context.now = kNow;
        context.labels = messageGroupLabelsOf(english());
        // One call takes state and context together, in place of setContext followed by setState.
        model.update(state, context);
        for (int row : {model.rowOfMessage(QStringLiteral("m0")), model.rowOfMessage(QStringLiteral("p0"))}) {
            QVERIFY(row >= 0);
            const MessageRowTexts &texts = model.textsAt(row);
            QCOMPARE(texts.preview, shown);
            QCOMPARE(texts.categories, (QStringList{shown, QStringLiteral("Work")}));
            QCOMPARE(texts.categories.first(),
                     messagetile::category(kit::OutsideText(raw))); // as the reading pane shows it
            QCOMPARE(model.index(row).data(Qt::AccessibleTextRole).toString(), shown);
            QCOMPARE(model.messageAt(row)->categories.first().rawForWire(), raw);
        }
        QCOMPARE(model.textsAt(0).preview, QString()); // the pinned header
    }

    void foldingTogglesByLabel()
    {
        MessageListModel model;
        MessageListModel::Context context;
        context.now = kNow;
        context.labels = messageGroupLabelsOf(english());
        model.setContext(context);
        model.setState(loaded({0, 0, 1}));
        // Hides n0 and n1 and leaves the header, so five rows become three; the second call with
        // the same label brings them back.
        model.toggleCollapsed(QStringLiteral("Today"));
        QCOMPARE(shape(model.rows()), (QStringList{"D:Today", "D:Yesterday", "n2"}));
        model.toggleCollapsed(QStringLiteral("Today"));
        QCOMPARE(model.rowCount(), 5);
    }

    void hitTest_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("action");
        const int none = int(MessageRowHit::Kind::none);
        const int row = int(MessageRowHit::Kind::row);
        const int checkbox = int(MessageRowHit::Kind::hoverCheckbox);
        const int action = int(MessageRowHit::Kind::action);
        const int toggle = int(MessageRowHit::Kind::groupToggle);
        // Rows: 0 pinned header, 1 pinned tile, 2 date header, 3 and 4 tiles. The row is 400
        // px wide; five 32 px buttons end 8 px from its right edge, 4 px from its top.
        const int y = 4 + 1 + 16;
        // Gives 231, so the read button starts at x = 231 and the trash button, four buttons on,
        // at 359. The points below are taken from these edges.
        const int firstButton = 400 - 8 - 1 - 5 * 32;
        QTest::newRow("header folds") << 2 << false << false << QPoint(200, 10) << toggle << 0;
        QTest::newRow("pinned header does nothing") << 0 << false << false << QPoint(10, 10) << none << 0;
        QTest::newRow("not hovered: row") << 3 << false << false << QPoint(firstButton + 5, y) << row << 0;
        QTest::newRow("hovered: read button") << 3 << true << false << QPoint(firstButton + 5, y) << action
                                              << int(MessageRowAction::toggleRead);
        // x = 231 + 128 + 30 = 389, close to the right end of the last button.
        QTest::newRow("hovered: trash button") << 3 << true << false << QPoint(firstButton + 4 * 32 + 30, y)
                                               << action << int(MessageRowAction::trash);
        // y = 61 is still inside the 74 px row but under the buttons, so the hit falls through to
        // the row.
        QTest::newRow("hovered: below the strip")
            << 3 << true << false << QPoint(firstButton + 5, y + 40) << row << 0;
        QTest::newRow("hovered: checkbox") << 3 << true << false << QPoint(20, 20) << checkbox << 0;
        QTest::newRow("pinned row: no checkbox") << 1 << true << false << QPoint(20, 20) << row << 0;
        QTest::newRow("pinned row: strip even in selection")
            << 1 << true << true << QPoint(firstButton + 5, y) << action << int(MessageRowAction::toggleRead);
        // The selected message is the one in row 4, not the hovered one: a selection anywhere in
        // the list is enough to take the strip and the checkbox from a main row.
        QTest::newRow("selection: no strip") << 3 << true << true << QPoint(firstButton + 5, y) << row << 0;
        QTest::newRow("selection: no hover checkbox") << 3 << true << true << QPoint(20, 20) << row << 0;
        QTest::newRow("outside the row") << 3 << true << false << QPoint(20, 500) << none << 0;
    }
    void hitTest()
    {
        QFETCH(int, row);
        QFETCH(bool, hovered);
        QFETCH(bool, selection);
        QFETCH(QPoint, point);
        QFETCH(int, kind);
        QFETCH(int, action);
        MessageListModel model;
        MessageListModel::Context context;
        context.now = kNow;
        context.labels = messageGroupLabelsOf(english());
        // Every hover button: read, flag, pin, archive and trash.
        context.allowance.actionsAllowed = true;
        context.allowance.archiveFolderId = QStringLiteral("acc-1-archive");
        model.setContext(context);
        MessageListLoaded state = loaded({0, 0}, 1);
        if (selection)
            state.selectedIds = {QStringLiteral("m1")};
        model.setState(state);
        // Guards the row numbers used in the table: if the layout shifted, the points would be
        // tried on the wrong kind of row.
        QCOMPARE(model.rowAt(row).kind == Kind::dateHeader, row == 2);
        // Comes after setState, because the number refers to the rows that call has built.
        if (hovered)
            model.setHoveredRow(row);
        MessageRowDelegate delegate;
        const QRect rect(0, 0, 400, 74);
        const MessageRowHit hit = delegate.hitTest(model, row, rect, point);
        // The kind is compared first; the action column is filler, 0, in the cases that hit no
        // button.
        QCOMPARE(int(hit.kind), kind);
        if (hit.kind == MessageRowHit::Kind::action)
            QCOMPARE(int(hit.action), action);
    }

    void tileHeightFollowsDensityAndPreview_data()
    {
        QTest::addColumn<QString>("density");
        QTest::addColumn<int>("previewLines");
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<int>("height");
        // The sum is top padding, 40 for the fixed lines, 18 for the preview line and bottom
        // padding: 74 in all, the height used in the hit test above.
        QTest::newRow("default") << "default" << 2 << false << 8 + 40 + 18 + 8;
        QTest::newRow("compact") << "compact" << 2 << false << 2 + 40 + 18 + 2;
        // Three preview lines still add 18 once; in these cases only zero or more than zero makes
        // a difference.
        QTest::newRow("medium") << "medium" << 3 << false << 5 + 40 + 18 + 5;
        QTest::newRow("unknown density") << "roomy" << 1 << false << 8 + 40 + 18 + 8;
        QTest::newRow("no preview") << "default" << 0 << false << 8 + 40 + 8;
        // The flag needs the third line to stand on, so that line stays even with the preview
        // turned off.
        QTest::newRow("no preview, marks keep the line") << "default" << 0 << true << 8 + 40 + 18 + 8;
    }
    void tileHeightFollowsDensityAndPreview()
    {
        QFETCH(QString, density);
        QFETCH(int, previewLines);
        QFETCH(bool, flagged);
        QFETCH(int, height);
        MessageRowDelegate delegate;
        MessageRowDisplay display;
        display.density = density;
        display.previewLines = previewLines;
        delegate.setDisplay(display);
        // The message has no preview text, so the 18 px come from the setting and not from the
        // content.
        MessageSummary m = message(QStringLiteral("x"), 0);
        m.isFlagged = flagged;
        QCOMPARE(delegate.tileHeight(m), height);
    }
};

// Q_OBJECT is used in a .cpp file, so the generated .moc has to be included here, after the class
// it describes.
RZ_TEST_CLASS(MessageListRowsTest)
#include "message_list_rows_test.moc"
