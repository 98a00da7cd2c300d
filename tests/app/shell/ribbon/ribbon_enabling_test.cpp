// Which ribbon commands apply to which context: the context derived from the folder list,
// the list holder and the open message, then every command's restrictions, as one table.
#include "app/shell/ribbon/ribbon_command.h"
#include "app/shell/ribbon/ribbon_context.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/messages/application/message_list_state.h"
#include "l10n/l10n.h"
#include "support/test_group.h"

#include <QtTest>

using namespace ribbon;

namespace {

// The id doubles as the name, since the tests look at ids and types only.
Folder folder(const QString &id, const QString &type)
{
    Folder f;
    f.id = id;
    f.type = type;
    f.name = kit::OutsideText(id);
    return f;
}

// The sender is filled in because commands such as Block and Chat are aimed at an address; flags
// other than the draft one keep their defaults.
MessageSummary message(const QString &id, bool draft = false)
{
    MessageSummary m;
    m.id = id;
    m.fromAddress = kit::OutsideText(QStringLiteral("alice@example.test"));
    m.isDraft = draft;
    return m;
}

// One situation of the mail window, described by what differs from the plain one: an inbox
// of three messages (m1..m3), an account with an archive and a junk folder, nothing open.
struct Situation {
    QStringList selected = {};
    std::optional<QString> open = std::nullopt;
    bool busy = false;
    // Without a holder there is no list in the window at all, which is different from a list with
    // nothing selected.
    bool holder = true;
    bool draftOpen = false; // m1 is a draft
    bool noJunk = false;
    bool noArchive = false;
    // The list stands in the junk folder, so the account must have one: leave noJunk off with
    // this.
    bool listShowsJunk = false;
    bool pinnedOnly = false; // the open message is among the pinned rows only
};

RibbonContext contextOf(const Situation &s)
{
    FolderListLoaded folders;
    folders.accountId = QStringLiteral("acc-1");
    folders.emailAddress = kit::OutsideText(QStringLiteral("demo@example.test"));
    // Only the inbox is fixed. The archive and junk folders are left out on request, and the
    // derived context then has no id for them.
    folders.folders = {folder(QStringLiteral("inbox"), QStringLiteral("INBOX"))};
    if (!s.noArchive)
        folders.folders << folder(QStringLiteral("arch"), QStringLiteral("ARCHIVE"));
    if (!s.noJunk)
        folders.folders << folder(QStringLiteral("junk"), QStringLiteral("JUNK"));

    static MessageListLoaded list; // lives past derive(), which keeps no pointer
    // The list is static, so it is emptied first; otherwise pinned rows or the busy flag of an
    // earlier situation would leak into this one.
    list = MessageListLoaded{};
    list.messages = {message(QStringLiteral("m1"), s.draftOpen), message(QStringLiteral("m2")),
                     message(QStringLiteral("m3"))};
    // p1 is absent from the plain messages, so finding it proves that the pinned rows are searched
    // as well.
    if (s.pinnedOnly)
        list.pinned = {message(QStringLiteral("p1"))};
    list.selectedIds = QSet<QString>(s.selected.begin(), s.selected.end());
    list.bulkBusy = s.busy;

    // The holder stays an empty optional when the situation has none. Its view points at the
    // static list above.
    std::optional<ListHolderView> holder;
    if (s.holder)
        holder = ListHolderView{QStringLiteral("acc-1"),
                                s.listShowsJunk ? QStringLiteral("junk") : QStringLiteral("inbox"), &list};
    // Every capability set here is on, so a command that does not apply is held back by the
    // situation and not by a missing piece of the application.
    RibbonCapabilities all;
    all.compose = all.snoozeDialog = all.categories = all.sweepDialog = all.printing = all.immersive
        = all.templates = all.rules = all.settings = true;
    return RibbonContext::derive(&folders, holder, s.open, all);
}

using Expected = QMap<QString, bool>; // command key -> enabled

} // namespace

// Needed to store a Situation in a test data column, and placed outside the unnamed namespace
// because the macro specialises a Qt template at global scope.
Q_DECLARE_METATYPE(Situation)

class RibbonEnablingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commandsFollowTheContext_data();
    void commandsFollowTheContext();
    void targetFollowsSelectionThenOpenMessage();
    void disabledReasons();
    void missingPieceSaysSo();
};

void RibbonEnablingTest::commandsFollowTheContext_data()
{
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<Expected>("expected");
    using namespace commands;
    // Turns the commands into a map from key to expected state. A row lists only the commands it
    // is about; those left out are not checked for that situation.
    auto keys = [](std::initializer_list<std::pair<const RibbonCommand *, bool>> rows) {
        Expected e;
        for (const auto &[command, on] : rows)
            e.insert(command->key, on);
        return e;
    };

    // Without a target the message commands are off, while those that concern the whole folder,
    // the calendar or the settings stay on.
    QTest::newRow("nothing selected, nothing open") << Situation{}
                                                    << keys({{&remove(), false},
                                                             {&reply(), false},
                                                             {&markAllRead(), true},
                                                             {&meeting(), true},
                                                             {&rules(), true},
                                                             {&retention(), true},
                                                             {&readToggle(), false}});
    // Two targets separate the commands that need one particular message, such as Reply, Print or
    // Pin, from those that work on a group, such as Archive or Move.
    QTest::newRow("two selected rows") << Situation{.selected = {QStringLiteral("m1"), QStringLiteral("m2")}}
                                       << keys({{&reply(), false},
                                                {&replyAll(), false},
                                                {&forward(), false},
                                                {&categorize(), false},
                                                {&print(), false},
                                                {&sweep(), false},
                                                {&pin(), false},
                                                {&remove(), true},
                                                {&archive(), true},
                                                {&flag(), true},
                                                {&moveTo(), true},
                                                {&snooze(), true},
                                                {&junk(), true},
                                                {&readToggle(), true},
                                                {&quickSteps(), true},
                                                {&chat(), false}});
    QTest::newRow("one message open") << Situation{.open = QStringLiteral("m2")}
                                      << keys({{&reply(), true},
                                               {&remove(), true},
                                               {&pin(), true},
                                               {&print(), true},
                                               {&block(), true},
                                               {&ignore(), true},
                                               {&chat(), true},
                                               {&readToggle(), true},
                                               {&categorize(), true}});
    // A bulk action in progress holds back Mark all as read as well, although that command needs
    // no selection.
    QTest::newRow("busy: message commands off") << Situation{.selected = {QStringLiteral("m1")}, .busy = true}
                                                << keys({{&remove(), false},
                                                         {&archive(), false},
                                                         {&reply(), false},
                                                         {&chat(), false},
                                                         {&snooze(), false},
                                                         {&pin(), false},
                                                         {&flag(), false},
                                                         {&quickSteps(), false},
                                                         {&markAllRead(), false},
                                                         {&moveTo(), false},
                                                         {&block(), false}});
    // A draft has nobody to answer and cannot be forwarded, ignored or snoozed, yet it can still
    // be deleted and printed.
    QTest::newRow("draft open") << Situation{.open = QStringLiteral("m1"), .draftOpen = true}
                                << keys({{&reply(), false},
                                         {&replyAll(), false},
                                         {&forward(), false},
                                         {&ignore(), false},
                                         {&snooze(), false},
                                         {&remove(), true},
                                         {&print(), true}});
    // The id alone is enough to delete or flag. Reply, Print and Chat need the message's summary,
    // and the list has none for this id.
    QTest::newRow("open message not in the list")
        << Situation{.open = QStringLiteral("elsewhere")}
        << keys({{&remove(), true}, {&flag(), true}, {&reply(), false}, {&print(), false}, {&chat(), false}});
    QTest::newRow("open message among the pinned rows")
        << Situation{.open = QStringLiteral("p1"), .pinnedOnly = true}
        << keys({{&reply(), true}, {&pin(), true}});
    // An open message is not enough: without a list, even Delete is off, while a new meeting does
    // not depend on either.
    QTest::newRow("no list holder") << Situation{.open = QStringLiteral("m1"), .holder = false}
                                    << keys({{&remove(), false},
                                             {&reply(), false},
                                             {&markAllRead(), false},
                                             {&chat(), false},
                                             {&meeting(), true}});
    // Block moves the message to junk after storing its rule, so it needs the folder just as Junk
    // does.
    QTest::newRow("no junk folder") << Situation{.open = QStringLiteral("m1"), .noJunk = true}
                                    << keys({{&junk(), false}, {&block(), false}, {&remove(), true}});
    // Junk is off because the message is already there. Block stays on, as its rule is still of
    // use for later mail.
    QTest::newRow("list shows the junk folder")
        << Situation{.open = QStringLiteral("m1"), .listShowsJunk = true}
        << keys({{&junk(), false}, {&block(), true}});
    QTest::newRow("no archive folder") << Situation{.open = QStringLiteral("m1"), .noArchive = true}
                                       << keys({{&archive(), false}, {&remove(), true}});
}

void RibbonEnablingTest::commandsFollowTheContext()
{
    QFETCH(Situation, situation);
    QFETCH(Expected, expected);
    const RibbonContext context = contextOf(situation);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // The lookup goes through the key, so a command that is missing from the registry fails
        // here with its key as the message.
        const RibbonCommand *command = commands::byKey(it.key());
        QVERIFY2(command, qPrintable(it.key()));
        // The failure text names the command and the expected state, since one data row checks
        // many commands in a single loop.
        QVERIFY2(command->appliesTo(context) == it.value(),
                 qPrintable(
                     it.key()
                     + (it.value() ? QStringLiteral(" should apply") : QStringLiteral(" should not apply"))));
    }
}

void RibbonEnablingTest::targetFollowsSelectionThenOpenMessage()
{
    // The selection wins over the open message, in the list's order whatever the click order.
    RibbonContext c = contextOf(
        {.selected = {QStringLiteral("m3"), QStringLiteral("m1")}, .open = QStringLiteral("m2")});
    // Selected as m3 then m1, expected as m1 then m3: the set of selected ids has no order of its
    // own, so the list supplies it.
    QCOMPARE(c.target, (QStringList{QStringLiteral("m1"), QStringLiteral("m3")}));
    // Two targets leave no single message, even though m2 is open.
    QVERIFY(!c.single);
    c = contextOf({.open = QStringLiteral("m2")});
    QCOMPARE(c.target, QStringList{QStringLiteral("m2")});
    QCOMPARE(c.single->id, QStringLiteral("m2"));
    QCOMPARE(c.archiveFolderId, std::optional<QString>(QStringLiteral("arch")));
    QCOMPARE(c.junkFolderId, std::optional<QString>(QStringLiteral("junk")));
}

void RibbonEnablingTest::disabledReasons()
{
    // The language is pinned to English, so the literal texts below hold whatever the system's
    // locale.
    L10n l10n([] { return QStringList{QStringLiteral("en")}; });
    const AppL10n &t = l10n.current();
    const RibbonContext none = contextOf({});
    // The reason depends on the command: Delete works on a selection and asks for one, while Print
    // needs an open message and says so.
    QCOMPARE(commands::remove().disabledReason(t, none),
             std::optional<QString>(QStringLiteral("Select a message")));
    QCOMPARE(commands::print().disabledReason(t, none), std::optional<QString>(t.ribbonOpenMessage()));
    const RibbonContext noJunk = contextOf({.open = QStringLiteral("m1"), .noJunk = true});
    QCOMPARE(commands::junk().disabledReason(t, noJunk),
             std::optional<QString>(QStringLiteral("No junk mail folder")));
    // Block reports the missing folder in the same words as Junk, because the same condition stops
    // both.
    QCOMPARE(commands::block().disabledReason(t, noJunk),
             std::optional<QString>(QStringLiteral("No junk mail folder")));
    // A command that applies has no reason at all, which is an empty optional and not an empty
    // text.
    QCOMPARE(commands::remove().disabledReason(t, noJunk), std::nullopt);
    const RibbonContext busy = contextOf({.selected = {QStringLiteral("m1")}, .busy = true});
    // Being busy gives a reason of its own, so the user is told to wait and not to select
    // something.
    QCOMPARE(commands::markAllRead().disabledReason(t, busy), std::optional<QString>(t.ribbonLoading()));
    // The pin label follows the single message.
    RibbonContext pinned = contextOf({.open = QStringLiteral("m1")});
    // Set on the derived context, as the situations have no pinned flag; the label is read from
    // the context's single message and turns from pin to unpin.
    pinned.single->isPinned = true;
    QCOMPARE(commands::pin().labelIn(t, pinned), t.ribbonUnpin());
}

void RibbonEnablingTest::missingPieceSaysSo()
{
    L10n l10n([] { return QStringList{QStringLiteral("en")}; });
    const AppL10n &t = l10n.current();
    RibbonContext c = contextOf({.open = QStringLiteral("m1")});
    // The situation itself would allow both commands; switching the capabilities off afterwards
    // leaves them as the only cause.
    c.can.compose = false;
    c.can.printing = false;
    QVERIFY(!commands::reply().appliesTo(c));
    // A missing compose panel has its own text, while Print falls back to the general one.
    QCOMPARE(commands::reply().disabledReason(t, c), std::optional<QString>(t.ribbonComposePanelNotReady()));
    QCOMPARE(commands::print().disabledReason(t, c), std::optional<QString>(t.ribbonUnavailable()));
    c.accountId.reset();
    // Compose is switched on again so that the missing account is the reason reported, not the
    // missing panel.
    c.can.compose = true;
    QCOMPARE(commands::newMessage().disabledReason(t, c), std::optional<QString>(t.ribbonNoAccount()));
}

RZ_TEST_CLASS(RibbonEnablingTest)
#include "ribbon_enabling_test.moc"
