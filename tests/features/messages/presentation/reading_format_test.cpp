// The data-only rules of the reading pane: who "You" is, which lines the header shows, the
// message opened after a removal, the neighbours, dates, and the strips' conditions.
#include "features/messages/domain/message_categories.h"
#include "features/messages/presentation/reading/reading_category_chips.h"
#include "features/messages/presentation/reading/reading_format.h"
#include "features/messages/presentation/reading/reading_strips.h"
#include "l10n/l10n.h"
#include "support/test_group.h"

#include <QLabel>
#include <QtTest>

namespace {

// Only the id is set, because the target and sibling rules under test pick messages by id and
// place in the list. All other fields keep their defaults.
MessageSummary row(const QString &id)
{
    MessageSummary summary;
    summary.id = id;
    return summary;
}

// Builds a loaded state from plain ids, keeping the pinned ones apart from the ordinary rows and
// both in the order given. The tests can then tell whether the two groups are joined with the
// pinned one first.
MessageListState list(const QStringList &pinned, const QStringList &rows)
{
    MessageListLoaded loaded;
    for (const QString &id : pinned)
        loaded.pinned << row(id);
    for (const QString &id : rows)
        loaded.messages << row(id);
    return loaded;
}

// The type is stored exactly as passed, so callers can mix "to", "CC" and "cc" to show that case
// does not matter. Leaving out the name gives a recipient with no name at all, while "  " gives
// one that is present but blank.
MessageRecipient recipient(const QString &type, const QString &address,
                           const std::optional<QString> &name = {})
{
    MessageRecipient r;
    r.type = type;
    r.address = kit::OutsideText(address);
    r.displayName = kit::outsideText(name);
    return r;
}

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row.
// The slots without such a partner run once. Renaming one half of a pair breaks the link, so both
// must change together.
class ReadingFormatTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nextTarget_data();
    void nextTarget();
    void siblings();
    void headerLabels_data();
    void headerLabels();
    void headerLabelsTakeEachParticipantAsOneLine();
    void dates();
    void eventTitle_data();
    void eventTitle();
    void strips_data();
    void strips();
};

void ReadingFormatTest::nextTarget_data()
{
    // The column names must match the QFETCH names in nextTarget(), and each streamed value must
    // have exactly its column's type. That is why the targets are spelled out as
    // std::optional<QString> rather than passed as bare strings.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<MessageListState>("state");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<std::optional<QString>>("target");

    const MessageListState abc = list({}, {"a", "b", "c"});
    QTest::newRow("next opens the following row") << "next" << abc << "b" << std::optional<QString>("c");
    // With c removed nothing follows, so the search turns back and gives b.
    QTest::newRow("next on the last row opens the one before")
        << "next" << abc << "c" << std::optional<QString>("b");
    // With a gone there is no neighbour on either side. The empty optional means that no message
    // is opened.
    QTest::newRow("next on the only row goes to the folder")
        << "next" << list({}, {"a"}) << "a" << std::optional<QString>();
    QTest::newRow("previous opens the row before") << "previous" << abc << "b" << std::optional<QString>("a");
    // The mirror of the fallback for "next": nothing precedes a, so the row after it, b, is taken.
    QTest::newRow("previous on the first row opens the second")
        << "previous" << abc << "a" << std::optional<QString>("b");
    // The pinned and ordinary rows count as one sequence p, a, b, so stepping back from a crosses
    // into the pinned group and reaches p.
    QTest::newRow("pinned rows come first")
        << "previous" << list({"p"}, {"a", "b"}) << "a" << std::optional<QString>("p");
    QTest::newRow("list mode never opens another") << "list" << abc << "b" << std::optional<QString>();
    // An unknown id has no position and so no neighbours. The result is empty even though the list
    // has rows that could be opened.
    QTest::newRow("an id not in the list") << "next" << abc << "z" << std::optional<QString>();
    // The loading state is converted to MessageListState by hand so that the streamed value has
    // the column's type.
    QTest::newRow("a list not loaded")
        << "next" << MessageListState(MessageListLoading{}) << "a" << std::optional<QString>();
}

void ReadingFormatTest::nextTarget()
{
    QFETCH(QString, mode);
    QFETCH(MessageListState, state);
    QFETCH(QString, removed);
    QFETCH(std::optional<QString>, target);
    // The state still contains the removed id, since its position is what decides the neighbours.
    // A caller therefore has to resolve the target from the list as it was before the row left it.
    QCOMPARE(resolveNextTarget(mode, &state, removed), target);
}

// Uses the same joined order as the removal rule, here p, a, b. Message a thus has the pinned p
// before it and b after it, while p, being first, has nothing before it.
void ReadingFormatTest::siblings()
{
    const MessageListState state = list({"p"}, {"a", "b"});
    SiblingIds ids = siblingIds(&state, QStringLiteral("a"));
    QCOMPARE(ids.previous, std::optional<QString>("p"));
    QCOMPARE(ids.next, std::optional<QString>("b"));
    ids = siblingIds(&state, QStringLiteral("p"));
    QVERIFY(!ids.previous);
    ids = siblingIds(&state, QStringLiteral("z"));
    QVERIFY(!ids.previous && !ids.next);
    // A null state is accepted and gives the same answer as an unknown id: no sibling on either
    // side.
    ids = siblingIds(nullptr, QStringLiteral("a"));
    QVERIFY(!ids.previous && !ids.next);
}

// The rows vary only the direction and the own address, since headerLabels() builds the same
// message for each of them. Differences between the expected labels therefore come from those two
// inputs alone.
void ReadingFormatTest::headerLabels_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<std::optional<QString>>("own");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("cc");
    QTest::addColumn<QString>("bcc");
    QTest::addColumn<bool>("collapsible");

    QTest::newRow("own address in other case and spaces is You")
        << "INBOUND" << std::optional<QString>(" Me@Example.com ") << "Ann <ann@x.example>"
        << "You"
        << "Bob <bob@x.example>, You"
        << "" << true;
    // Without an own address nobody becomes "You". Each address keeps the case it came in, and one
    // with a missing or blank name stands alone without angle brackets.
    QTest::newRow("no own address known") << "INBOUND" << std::optional<QString>() << "Ann <ann@x.example>"
                                          << "me@example.com"
                                          << "Bob <bob@x.example>, ME@example.com"
                                          << "" << true;
    QTest::newRow("outgoing shows Bcc, never as You")
        << "outbound" << std::optional<QString>("me@example.com") << "Ann <ann@x.example>"
        << "You"
        << "Bob <bob@x.example>, You"
        << "Me <me@example.com>, hidden@x.example" << true;
}

void ReadingFormatTest::headerLabels()
{
    QFETCH(QString, direction);
    QFETCH(std::optional<QString>, own);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, cc);
    QFETCH(QString, bcc);
    QFETCH(bool, collapsible);
    MessageDetail message;
    message.direction = direction;
    message.fromAddress = kit::OutsideText(QStringLiteral("ann@x.example"));
    message.fromName = kit::OutsideText(QStringLiteral("  Ann "));
    // The types come in mixed case and interleaved, so the labels must group them whatever their
    // case and keep the message's order within each group.
    message.recipients = {recipient("to", "me@example.com"), recipient("CC", "bob@x.example", "Bob"),
                          recipient("cc", "ME@example.com", "  "), recipient("BCC", "me@example.com", "Me"),
                          recipient("Bcc", "hidden@x.example", " ")};
    // The leading :: is needed because the test slot has the same name and would otherwise hide
    // the free function.
    const HeaderLabels labels = ::headerLabels(message, kit::outsideText(own), QStringLiteral("You"));
    QCOMPARE(labels.from, from);
    QCOMPARE(labels.to, to);
    QCOMPARE(labels.cc, cc);
    QCOMPARE(labels.bcc, bcc);
    QCOMPARE(headerIsCollapsible(labels), collapsible);
    // Every data row has a Cc and expects true, so the opposite case is checked here: two filled
    // labels and two empty ones leave nothing to collapse.
    QVERIFY(!headerIsCollapsible({QStringLiteral("a"), QStringLiteral("b"), QString(), QString()}));
}

// A mail's names and addresses are its own: each participant is one line without bidi controls
// and capped on its own, so that a huge or broken one neither breaks the header's line nor
// pushes the others out of it.
void ReadingFormatTest::headerLabelsTakeEachParticipantAsOneLine()
{
    MessageDetail message;
    message.direction = QStringLiteral("INBOUND");
    message.fromAddress = kit::OutsideText(QStringLiteral("ann@x.example"));
    // The line break must become a single space, while the right-to-left override U+202E vanishes
    // without leaving one, giving "Ann Bankfdp.exe".
    message.fromName = kit::OutsideText(QStringLiteral("Ann\r\nBank\u202Efdp.exe"));
    message.recipients = {recipient("TO", QString(1000000, QLatin1Char('w')) + QStringLiteral("@x.example")),
                          recipient("TO", QStringLiteral("bob@x.example"), QStringLiteral("Bob\u2066\n"))};
    const HeaderLabels labels = ::headerLabels(message, std::nullopt, QStringLiteral("You"));
    QCOMPARE(labels.from, QStringLiteral("Ann Bankfdp.exe <ann@x.example>"));
    // Bob's part must survive whole after a neighbour of a million characters, which a cap on the
    // joined label would cut off. His part with its comma takes 21 characters, so a total under
    // 1100 leaves at most 1078 for the first participant.
    QVERIFY(labels.to.endsWith(QStringLiteral(", Bob <bob@x.example>")));
    QVERIFY(labels.to.size() < 1100);
}

void ReadingFormatTest::dates()
{
    // A QDateTime built without a time zone is in local time. The UTC copy of the same moment must
    // print the same text, so the formatter converts to local time first.
    const QDateTime at(QDate(2025, 3, 5), QTime(14, 7));
    QCOMPARE(formatFullDate(at), QStringLiteral("05/03/2025 14:07"));
    QCOMPARE(formatFullDate(at.toUTC()), QStringLiteral("05/03/2025 14:07"));
    QCOMPARE(formatDue(QDateTime(QDate(2025, 3, 5), QTime(17, 0))), QStringLiteral("05/03/2025 a 17:00"));
    // The day comparison is made in local time. The expected 23:30 below needs a local zone one
    // hour ahead of UTC on 20 March.
    const QDateTime now(QDate(2025, 3, 20), QTime(23, 50));
    // 23:30 local is 22:30 UTC in winter: still today here.
    QCOMPARE(conversationDate(QDateTime(QDate(2025, 3, 20), QTime(22, 30), Qt::UTC), now),
             QStringLiteral("23:30"));
    // A date on another day shows day and month without the time, and a missing date gives an
    // empty string.
    QCOMPARE(conversationDate(QDateTime(QDate(2025, 3, 5), QTime(9, 5)), now), QStringLiteral("05/03"));
    QCOMPARE(conversationDate(std::nullopt, now), QString());
    // The names run from Monday and from January, while Qt numbers days and months from 1, so the
    // index is one less than Qt's number. 4 March 2025 is day 2 and month 3, giving weekdays[1]
    // and months[2].
    const QStringList weekdays{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    const QStringList months{"January", "February", "March",     "April",   "May",      "June",
                             "July",    "August",   "September", "October", "November", "December"};
    DetectedDate date;
    date.date = QDateTime(QDate(2025, 3, 4), QTime(9, 5));
    date.hasTime = true;
    // The hour is written without a leading zero but the minutes keep two digits, so 09:05 reads
    // 9h05.
    QCOMPARE(formatDetectedDate(date, weekdays, months), QString::fromUtf8("Tuesday 4 March 2025 à 9h05"));
    // The stored value still holds 09:05. The flag alone decides whether the time is shown.
    date.hasTime = false;
    QCOMPARE(formatDetectedDate(date, weekdays, months), QStringLiteral("Tuesday 4 March 2025"));
}

void ReadingFormatTest::eventTitle_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("title");

    // Prefixes are removed one after another, in any case and with spaces allowed before the
    // colon, until "Budget 2025" is left.
    QTest::newRow("stacked prefixes") << "  RE: Fwd:tr : Budget 2025"
                                      << "Budget 2025";
    // Nothing remains once both prefixes are gone, so the fallback title given by the caller is
    // used, as it is for a blank subject.
    QTest::newRow("only prefixes") << "Re: FW:"
                                   << "Appointment";
    QTest::newRow("blank") << "   "
                           << "Appointment";
    // "Reunion" starts with "Re" but no colon follows those two letters, so it is not taken for a
    // prefix.
    QTest::newRow("prefix-like word kept") << "Reunion: budget"
                                           << "Reunion: budget";
}

void ReadingFormatTest::eventTitle()
{
    QFETCH(QString, subject);
    QFETCH(QString, title);
    QCOMPARE(suggestedEventTitle(subject, QStringLiteral("Appointment")), title);
}

// The keys are the exact object names in display order, whereas the texts need only be among the
// labels shown. A row with an empty text list therefore checks the keys alone.
void ReadingFormatTest::strips_data()
{
    QTest::addColumn<MessageDetail>("message");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("texts");

    // Must stay equal to the time that strips() passes to buildReadingStrips, because the
    // follow-up rows are set a minute before or after it.
    const QDateTime now(QDate(2025, 3, 5), QTime(12, 0));
    MessageDetail plain;
    plain.direction = QStringLiteral("INBOUND");
    QTest::newRow("nothing to show") << plain << false << QStringList{} << QStringList{};

    MessageDetail chips = plain;
    chips.categories = categoriesOf({QStringLiteral("Work"), QStringLiteral("Urgent")});
    // Normal importance adds no indicator, so only the chip row and its two chips are expected.
    chips.importance = QStringLiteral("normal");
    QTest::newRow("chips, normal importance in any case")
        << chips << false
        << QStringList{"readingCategoryChips", "readingCategoryChip_Work", "readingCategoryChip_Urgent"}
        << QStringList{};

    MessageDetail low = plain;
    low.importance = QStringLiteral("whatever");
    QTest::newRow("any other importance is low")
        << low << true << QStringList{"importanceIndicator", "readingOfflineBanner"}
        << QStringList{"Low importance"};
    MessageDetail high = plain;
    high.importance = QStringLiteral("High");
    // One minute before noon is already overdue, and the text shows 11:59. One minute after, in
    // the next row, gives the plain wording with 12:01.
    high.followUpAt = now.addSecs(-60);
    QTest::newRow("high, overdue follow-up")
        << high << false << QStringList{"importanceIndicator", "followUpBanner"}
        << QStringList{"High importance", "Follow-up overdue — due on 05/03/2025 a 11:59"};
    MessageDetail due = plain;
    due.followUpAt = now.addSecs(60);
    QTest::newRow("follow-up due") << due << false << QStringList{"followUpBanner"}
                                   << QStringList{"Follow-up — due on 05/03/2025 a 12:01"};

    MessageDetail failed = plain;
    failed.direction = QStringLiteral("Outbound");
    // Recipients a and b fail with their status in different case, and both count towards the "2
    // recipients" of the title. Only a has a code, so b falls back to the unknown-cause text.
    MessageRecipient a = recipient("TO", "a@x.example");
    a.deliveryStatus = QStringLiteral("failed");
    a.deliveryCode = QStringLiteral("5.1.1");
    MessageRecipient b = recipient("TO", "b@x.example");
    b.deliveryStatus = QStringLiteral("FAILED");
    MessageRecipient c = recipient("CC", "c@x.example");
    c.deliveryStatus = QStringLiteral("PENDING");
    // The time of the next attempt is what the retry line prints for c. Recipient d is pending
    // without one, and no text is expected for it.
    c.nextAttemptAt = QDateTime(QDate(2025, 3, 5), QTime(13, 5));
    MessageRecipient d = recipient("CC", "d@x.example");
    d.deliveryStatus = QStringLiteral("PENDING");
    failed.recipients = {a, b, c, d};
    QTest::newRow("outgoing delivery banners")
        << failed << false << QStringList{"deliveryFailureBanner", "deliveryRetryBanner"}
        << QStringList{"Delivery failed to 2 recipients", "a@x.example — Adresse de destinataire inconnue",
                       "b@x.example — Cause inconnue", "c@x.example — Nouvel essai vers 13:05"};
    // The recipients and their failures are unchanged. Only the direction differs, and that alone
    // must suppress both banners.
    MessageDetail inbound = failed;
    inbound.direction = QStringLiteral("INBOUND");
    QTest::newRow("inbound never shows delivery") << inbound << false << QStringList{} << QStringList{};
}

void ReadingFormatTest::strips()
{
    QFETCH(MessageDetail, message);
    QFETCH(bool, offline);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, texts);
    QWidget host;
    L10n l10n([] { return QStringList{QStringLiteral("en")}; });
    const QList<QWidget *> strips = buildReadingStrips(message, offline,
                                                       QDateTime(QDate(2025, 3, 5), QTime(12, 0)),
                                                       l10n.current(), &host);
    QStringList found;
    QStringList shown;
    for (QWidget *strip : strips) {
        found << strip->objectName();
        // The chips are painted by their row, which knows each one's key.
        if (auto *chips = qobject_cast<ReadingCategoryChips *>(strip))
            for (int i = 0; i < chips->count(); ++i)
                found << chips->key(i);
        // The two delivery banners sit inside a container strip, so their names have to be
        // gathered from its children.
        for (QObject *child : strip->findChildren<QObject *>())
            if (child->objectName().endsWith(QLatin1String("Banner")))
                found << child->objectName();
        // Icons are drawn as text in an icon font and would show up as labels, so they are
        // skipped. Labels without a space are dropped as well, which means an expected text must
        // contain one to be found.
        for (QLabel *label : strip->findChildren<QLabel *>()) {
            if (label->font().family() != QStringLiteral("Material Icons Outlined")
                && !label->text().isEmpty() && label->text().contains(u' '))
                shown << label->text();
        }
    }
    // A name may be met more than once, and only its first place is kept. The container's own name
    // is then dropped, as the rows list the banners and not their wrapper.
    found.removeDuplicates();
    found.removeAll(QStringLiteral("deliveryBanners"));
    QCOMPARE(found, keys);
    for (const QString &text : std::as_const(texts))
        QVERIFY2(shown.contains(text), qPrintable(text + QLatin1String(" not in ") + shown.join(u'|')));
}

// The class has Q_OBJECT in a .cpp file, so the generated .moc must be included after it for the
// slots to be found.
RZ_TEST_CLASS(ReadingFormatTest)
#include "reading_format_test.moc"
