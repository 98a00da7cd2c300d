/*
 * Decides whether a ribbon command applies to a context and, when it does not, which text explains
 * why. A command is a static table entry whose restriction bits are tested one at a time by
 * holds(), and it applies only when every bit it carries holds. disabledReason() goes from a
 * missing program piece, to the command's own reason, to the general select-a-message text, and
 * the first that fits wins. Entries are built on first use and stay until the program exits, so
 * all() and byKey() can hand out pointers to the same objects the accessors return.
 */
#include "app/shell/ribbon/ribbon_command.h"

namespace ribbon {

namespace {

using R = Restriction;

// The pieces of the program, checked before the context: a command whose piece is missing
// says so rather than asking for a selection.
constexpr Restrictions kPieces = R::Compose | R::SnoozeDialog | R::CategoriesDialog | R::SweepDialog
                                 | R::Printing | R::RulesService;

// An empty answer means the junk folder exists and some other restriction failed, which lets
// disabledReason() fall through to the general text.
QString noJunk(const AppL10n &t, const RibbonContext &c)
{
    return c.junkFolderId ? QString() : t.ribbonBlockNoJunk();
}

} // namespace

// Takes one flag, not a combination: a value with two bits set matches no case and gets the final
// false.
bool holds(Restriction restriction, const RibbonContext &c)
{
    switch (restriction) {
    case R::None:
        return true;
    case R::Target:
        return c.targetAvailable() && c.hasListHolder;
    case R::Single:
        return c.single && c.hasListHolder && !c.busy;
    // Holds when there is no single message, so it excludes a draft only when exactly one message
    // is targeted. A selection of three leaves `single` empty and passes, whatever those messages
    // are.
    case R::NotDraft:
        return !c.single || !c.single->isDraft;
    case R::SingleLoose:
        return c.single && !c.busy;
    case R::ArchiveFolder:
        return c.archiveFolderId.has_value();
    case R::JunkFolder:
        return c.junkFolderId.has_value();
    case R::NotInJunk:
        return !c.showsJunk();
    case R::SenderAddress:
        return c.single && !c.single->fromAddress.isBlank();
    case R::ListIdle:
        return c.hasListHolder && !c.busy;
    // Unlike Target and Single, this looks at neither `busy` nor the list holder.
    case R::SelectionOrSingle:
        return c.selectionActive() || c.single.has_value();
    case R::Account:
        return c.accountId.has_value();
    case R::FoldersKnown:
        return !c.folders.isEmpty();
    case R::Compose:
        return c.can.compose;
    case R::SnoozeDialog:
        return c.can.snoozeDialog;
    case R::CategoriesDialog:
        return c.can.categories;
    case R::SweepDialog:
        return c.can.sweepDialog;
    case R::Printing:
        return c.can.printing;
    case R::RulesService:
        return c.can.rules;
    }
    // Answering false for an unknown value leaves the command disabled rather than running it
    // unchecked.
    return false;
}

namespace {

// Walks the bits from 1 up to RulesService, the highest flag. A flag added above it needs this
// bound raised, or it would never be tested. With reply | Compose the bits tested are 2, 4 and
// 65536. An empty set passes, which is why commands with None are enabled in every context.
bool allHold(Restrictions restrictions, const RibbonContext &c)
{
    for (unsigned bit = 1; bit != 0 && bit <= unsigned(R::RulesService); bit <<= 1)
        if (restrictions.testFlag(Restriction(bit)) && !holds(Restriction(bit), c))
            return false;
    return true;
}

} // namespace

bool RibbonCommand::appliesTo(const RibbonContext &context) const
{
    return allHold(restrictions, context);
}

// The order of the checks matters: a user should not be told to select a message when selecting
// one could not enable the command.
std::optional<QString> RibbonCommand::disabledReason(const AppL10n &texts, const RibbonContext &context) const
{
    if (appliesTo(context))
        return std::nullopt;
    // The mask keeps only the piece bits, so for print just Printing is tested here and a missing
    // message is left to the later steps. No command in this table combines Compose with another
    // piece, so a failure of a command carrying Compose is about compose itself.
    if (!allHold(restrictions & kPieces, context))
        return restrictions.testFlag(R::Compose) ? texts.ribbonComposePanelNotReady()
                                                 : texts.ribbonUnavailable();
    // The reason function may answer with an empty string to decline. Block without a junk folder
    // gets the no-junk text, while Block with a junk folder but no message gets the
    // select-a-message text below.
    if (reason) {
        const QString own = reason(texts, context);
        if (!own.isEmpty())
            return own;
    }
    return texts.ribbonSelectMessage();
}

QString RibbonCommand::labelIn(const AppL10n &texts, const RibbonContext &context) const
{
    return label ? label(texts, context) : QString();
}

namespace commands {

// Makes a lambda without captures, which converts to the plain function pointer
// RibbonCommand::Text. The parameter names t and c are part of the contract, because `expr` refers
// to them. Inside the lambda, c is the context and hides the static command c that is being
// initialised around it.
#define RIBBON_TEXT(expr) \
    [](const AppL10n &t, const RibbonContext &c) -> QString { \
        Q_UNUSED(t) \
        Q_UNUSED(c) \
        return expr; \
    }

// The reply rule also keeps drafts out, although nothing is composed here.
const RibbonCommand &ignore()
{
    static const RibbonCommand c{QStringLiteral("ribbonIgnoreButton"), QStringLiteral("do_not_disturb_on"),
                                 RIBBON_TEXT(t.ribbonIgnore()), rule::reply};
    return c;
}
// A missing rules service is reported before noJunk is asked, as RulesService is one of the
// program pieces.
const RibbonCommand &block()
{
    static const RibbonCommand c{QStringLiteral("ribbonBlockButton"), QStringLiteral("block"),
                                 RIBBON_TEXT(t.ribbonBlock()),
                                 rule::single | R::JunkFolder | R::SenderAddress | R::RulesService, &noJunk};
    return c;
}
const RibbonCommand &remove()
{
    static const RibbonCommand c{QStringLiteral("ribbonDeleteButton"), QStringLiteral("delete"),
                                 RIBBON_TEXT(t.actionDelete()), rule::target};
    return c;
}
const RibbonCommand &archive()
{
    static const RibbonCommand c{QStringLiteral("ribbonArchiveButton"), QStringLiteral("archive"),
                                 RIBBON_TEXT(t.actionArchive()), rule::target | R::ArchiveFolder};
    return c;
}
const RibbonCommand &junk()
{
    static const RibbonCommand c{QStringLiteral("ribbonJunkButton"), QStringLiteral("report"),
                                 RIBBON_TEXT(t.ribbonReport()), rule::target | R::JunkFolder | R::NotInJunk,
                                 &noJunk};
    return c;
}
const RibbonCommand &reply()
{
    static const RibbonCommand c{QStringLiteral("ribbonReplyButton"), QStringLiteral("reply"),
                                 RIBBON_TEXT(t.ribbonReply()), rule::reply | R::Compose};
    return c;
}
const RibbonCommand &replyAll()
{
    static const RibbonCommand c{QStringLiteral("ribbonReplyAllButton"), QStringLiteral("reply_all"),
                                 RIBBON_TEXT(t.actionReplyAll()), rule::reply | R::Compose};
    return c;
}
const RibbonCommand &forward()
{
    static const RibbonCommand c{QStringLiteral("ribbonForwardButton"), QStringLiteral("forward"),
                                 RIBBON_TEXT(t.actionForward()), rule::reply | R::Compose};
    return c;
}
// With no restrictions the command applies in every context, so it needs no reason text; rules and
// retention are set up alike.
const RibbonCommand &meeting()
{
    static const RibbonCommand c{QStringLiteral("ribbonMeetingButton"), QStringLiteral("event"),
                                 RIBBON_TEXT(t.ribbonMeeting()), R::None};
    return c;
}
// SingleLoose asks for one idle message but does not itself demand a list holder, as Single does.
const RibbonCommand &chat()
{
    static const RibbonCommand c{QStringLiteral("ribbonChatButton"), QStringLiteral("chat_bubble_outline"),
                                 RIBBON_TEXT(t.ribbonTalkConversation()), rule::chat};
    return c;
}
const RibbonCommand &shareChat()
{
    static const RibbonCommand c{QStringLiteral("ribbonShareChatButton"), QStringLiteral("share"),
                                 RIBBON_TEXT(t.ribbonTalkShare()), rule::chat};
    return c;
}
const RibbonCommand &moveTo()
{
    static const RibbonCommand c{QStringLiteral("ribbonMoveToButton"), QStringLiteral("drive_file_move"),
                                 RIBBON_TEXT(t.ribbonMoveTo()), rule::target | R::FoldersKnown};
    return c;
}
const RibbonCommand &rules()
{
    static const RibbonCommand c{QStringLiteral("ribbonRulesButton"), QStringLiteral("rule"),
                                 RIBBON_TEXT(t.navRules()), R::None};
    return c;
}
// Works on the list rather than on a target, so it needs no selection. The loading text covers
// both ways ListIdle fails: no list holder, or a busy one.
const RibbonCommand &markAllRead()
{
    static const RibbonCommand c{QStringLiteral("ribbonMarkAllReadButton"), QStringLiteral("mark_email_read"),
                                 RIBBON_TEXT(t.folderMarkAllRead()), R::ListIdle,
                                 RIBBON_TEXT(t.ribbonLoading())};
    return c;
}
const RibbonCommand &readToggle()
{
    static const RibbonCommand c{QStringLiteral("ribbonReadToggleButton"), QStringLiteral("mark_email_read"),
                                 RIBBON_TEXT(t.ribbonReadUnread()), R::SelectionOrSingle};
    return c;
}
const RibbonCommand &categorize()
{
    static const RibbonCommand c{QStringLiteral("ribbonCategorizeButton"), QStringLiteral("label"),
                                 RIBBON_TEXT(t.ribbonCategorize()), rule::single | R::CategoriesDialog};
    return c;
}
const RibbonCommand &flag()
{
    static const RibbonCommand c{QStringLiteral("ribbonFlagButton"), QStringLiteral("flag"),
                                 RIBBON_TEXT(t.ribbonFlag()), rule::target};
    return c;
}
// The label is worked out on each call from the message's state, and reads as the pin text when
// there is no single message.
const RibbonCommand &pin()
{
    static const RibbonCommand c{QStringLiteral("ribbonPinButton"), QStringLiteral("push_pin"),
                                 RIBBON_TEXT(c.single && c.single->isPinned ? t.ribbonUnpin() : t.ribbonPin()),
                                 rule::single};
    return c;
}
// Target admits a selection of several messages; the draft check then applies only if the target
// is exactly one.
const RibbonCommand &snooze()
{
    static const RibbonCommand c{QStringLiteral("ribbonSnoozeButton"), QStringLiteral("schedule"),
                                 RIBBON_TEXT(t.ribbonSnooze()), rule::snooze | R::SnoozeDialog};
    return c;
}
const RibbonCommand &retention()
{
    static const RibbonCommand c{QStringLiteral("ribbonRetentionButton"), QStringLiteral("policy"),
                                 RIBBON_TEXT(t.ribbonRetention()), R::None};
    return c;
}
const RibbonCommand &print()
{
    static const RibbonCommand c{QStringLiteral("ribbonPrintButton"), QStringLiteral("print"),
                                 RIBBON_TEXT(t.ribbonPrint()), rule::single | R::Printing,
                                 RIBBON_TEXT(t.ribbonOpenMessage())};
    return c;
}
const RibbonCommand &sweep()
{
    static const RibbonCommand c{QStringLiteral("simplifiedSweepButton"), QStringLiteral("cleaning_services"),
                                 RIBBON_TEXT(t.sweepTitle()), rule::single | R::SweepDialog};
    return c;
}
const RibbonCommand &quickSteps()
{
    static const RibbonCommand c{QStringLiteral("ribbonQuickStepsButton"), QStringLiteral("bolt"),
                                 RIBBON_TEXT(t.ribbonQuickSteps()), rule::target};
    return c;
}
// Needs an account but no message. If compose and the account are both missing, the compose text
// is the one shown.
const RibbonCommand &newMessage()
{
    static const RibbonCommand c{QStringLiteral("ribbonComposeButton"), QStringLiteral("mail"),
                                 RIBBON_TEXT(t.ribbonNew()), R::Account | R::Compose,
                                 RIBBON_TEXT(t.ribbonNoAccount())};
    return c;
}

#undef RIBBON_TEXT

// The pointers stay valid because the entries are function-local statics. A new command has to be
// added to this list by hand, or byKey() will not find it.
const QList<const RibbonCommand *> &all()
{
    static const QList<const RibbonCommand *> list{&ignore(),  &block(),       &remove(),     &archive(),
                                                   &junk(),    &reply(),       &replyAll(),   &forward(),
                                                   &meeting(), &chat(),        &shareChat(),  &moveTo(),
                                                   &rules(),   &markAllRead(), &readToggle(), &categorize(),
                                                   &flag(),    &pin(),         &snooze(),     &retention(),
                                                   &print(),   &sweep(),       &quickSteps(), &newMessage()};
    return list;
}

// Compares the keys exactly and returns null for an unknown one, so callers have to check the
// result.
const RibbonCommand *byKey(const QString &key)
{
    for (const RibbonCommand *c : all())
        if (c->key == key)
            return c;
    return nullptr;
}

} // namespace commands

} // namespace ribbon
