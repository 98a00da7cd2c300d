/*
 * Builds the buttons and menus for an opened message and carries out what they trigger.
 * readingControls picks the controls from the message, the folder token and the presence of an
 * archive folder; buildControls turns them into widgets wired to the handlers. Changes to the
 * message go through the cubit as detached tasks, replies and drafts open the compose surface, and
 * sender searches and rules navigate. Labels and the set of controls are fixed when built, so a
 * changed message needs a new build, whereas the move menu is refilled whenever the folder list
 * changes. Host, cubit and folder list are guarded pointers that may go empty at any time.
 */
#include "features/messages/presentation/reading/reading_actions.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/error/app_error_text.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/messages/application/compose_surface.h"
#include "features/messages/application/read_message_cubit.h"
#include "features/messages/domain/message_sender.h"
#include "features/messages/presentation/list/list_dialogs.h"
#include "features/messages/presentation/reading/follow_up_dialog.h"
#include "features/messages/presentation/reading/message_source_dialog.h"
#include "features/messages/presentation/reading/reading_format.h"
#include "features/messages/presentation/reading/reading_texts.h"
#include "kit/clock.h"
#include "kit/icons.h"
#include "kit/safe_html/outside_text_field.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QToolButton>
#include <QUrl>

namespace {
Q_LOGGING_CATEGORY(lcReadingActions, "RezadAzedReadingActions")

// Form encoding of a query value: reserved characters percent-encoded, spaces as "+".
QString formComponent(const QString &value)
{
    // Spaces are left alone in the first step and turned into "+" in the second. A real plus sign
    // is already "%2B" by then, so the two cannot be confused: "a b+c" becomes "a b%2Bc" and then
    // "a+b%2Bc".
    QByteArray encoded = QUrl::toPercentEncoding(value, " ");
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}

// Starts the task `call` returns, or does nothing once the cubit is gone. `call` should be a plain
// function that returns the cubit's task, not a coroutine itself: its captures die when run
// returns, while the task may still be waiting.
template<class Call>
void run(const QPointer<ReadMessageCubit> &cubit, Call call)
{
    if (cubit)
        kit::startDetached(call(*cubit), lcReadingActions());
}

// The colour of `role` in the palette the button takes from where it sits, read anew each time
// the theme changes.
QColor inheritedInk(const QWidget *button, QPalette::ColorRole role)
{
    // Asks the parent's palette rather than the button's own; a button without a parent falls back
    // to the application's palette.
    const QWidget *parent = button->parentWidget();
    return (parent ? parent->palette() : QGuiApplication::palette()).color(role);
}

} // namespace

// Chooses the controls in the order they are shown. The draft test comes first, so a draft lying
// in the trash gets edit, send and trash, not restore and purge. The token is compared without
// regard to case. Any other message gets nine controls with an archive folder and eight without.
QList<ReadingControl> readingControls(const MessageDetail &message, const QString &folderToken,
                                      bool archiveAllowed)
{
    using C = ReadingControl;
    if (message.isDraft)
        return {C::editDraft, C::sendDraft, C::trash};
    if (folderToken.toUpper() == u"TRASH")
        return {C::restore, C::purge};
    QList<C> out{C::reply, C::replyAll, C::forward, C::flag, C::more, C::snooze};
    if (archiveAllowed)
        out << C::archive;
    out << C::move << C::trash;
    return out;
}

// The host is also the QObject parent, so this object goes with it.
ReadingActions::ReadingActions(QWidget *host, ReadingActionInputs inputs)
    : QObject(host), host_(host), inputs_(std::move(inputs))
{
    // Later code can count on a token: folderRoute builds a path from it, and the archive, junk
    // and trash tests compare it.
    if (inputs_.folderToken.isEmpty())
        inputs_.folderToken = QStringLiteral("INBOX");
    // The folder list may arrive or change after the buttons were built. Only the move button
    // follows it here; whether archive and junk are offered is decided at build time.
    if (inputs_.folders)
        connect(inputs_.folders, &kit::CubitBase::changed, this, &ReadingActions::refreshMoveButton);
}

// Remembers the state for controls built later and applies it to those that exist. The entries are
// guarded pointers, as the widgets may have been deleted since they were built.
void ReadingActions::setDisabled(bool disabled)
{
    disabled_ = disabled;
    for (const QPointer<QWidget> &control : std::as_const(controls_)) {
        if (control)
            control->setEnabled(!disabled);
    }
    // Must follow the loop, which also enables the move button; this turns it off again when there
    // is no folder to move to.
    refreshMoveButton();
}

// Empty both while the folder list is not loaded and when it has no archive folder; callers treat
// the two alike.
std::optional<Folder> ReadingActions::archiveFolder() const
{
    const FolderListLoaded *loaded = inputs_.folders ? inputs_.folders->loaded() : nullptr;
    return loaded ? loaded->archiveFolder() : std::nullopt;
}

std::optional<Folder> ReadingActions::junkFolder() const
{
    const FolderListLoaded *loaded = inputs_.folders ? inputs_.folders->loaded() : nullptr;
    return loaded ? loaded->junkFolder() : std::nullopt;
}

// Needs a folder to archive into and a message that is not already there: a token of "Archive" or
// "ARCHIVE" rules it out.
bool ReadingActions::archiveAllowed() const
{
    return archiveFolder().has_value() && inputs_.folderToken.toUpper() != u"ARCHIVE";
}

// Two tokens count as already being in junk, "SPAM" and "JUNK", in any case.
bool ReadingActions::junkAllowed() const
{
    const QString token = inputs_.folderToken.toUpper();
    return junkFolder().has_value() && token != u"SPAM" && token != u"JUNK";
}

// Decides whether the more menu offers the sender entries. Only "outbound", in any case, rules
// them out, so an empty or unknown direction counts as received. The handlers still test the
// address themselves, as they can be called without the menu.
bool ReadingActions::senderActionsAllowed() const
{
    return message_.direction.toUpper() != u"OUTBOUND" && !message_.fromAddress.isEmpty();
}

// Every loaded folder except the one the message is in. The folder the view was opened from takes
// precedence over the message's own folder id, which is used only when the former is empty. An
// unloaded list gives no choices, and that disables the move button.
QList<Folder> ReadingActions::moveChoices() const
{
    const FolderListLoaded *loaded = inputs_.folders ? inputs_.folders->loaded() : nullptr;
    if (!loaded)
        return {};
    const QString current = inputs_.folderId.isEmpty() ? message_.folderId : inputs_.folderId;
    QList<Folder> out;
    for (const Folder &folder : loaded->folders) {
        if (folder.id != current)
            out.append(folder);
    }
    return out;
}

// Creates the widgets under `parent` and returns them in display order; the caller places them. A
// repeated call forgets the earlier widgets without deleting them, so removing those is up to the
// caller too.
QList<QWidget *> ReadingActions::buildControls(QWidget *parent)
{
    const AppL10n texts = readingTexts(host_ ? host_.data() : parent);
    controls_.clear();
    // Cleared along with the list, so that a build without a move control does not leave
    // refreshMoveButton working on an old button.
    moveButton_.clear();
    QList<QWidget *> out;
    for (const ReadingControl control : readingControls(message_, inputs_.folderToken, archiveAllowed())) {
        // Used without a check after the switch, so every value readingControls can return needs a
        // case that sets it.
        QToolButton *button = nullptr;
        switch (control) {
        case ReadingControl::editDraft:
            button = iconButton(parent, QStringLiteral("readingEditDraftButton"), QStringLiteral("edit"),
                                texts.editDraft());
            connect(button, &QToolButton::clicked, this, &ReadingActions::editDraft);
            break;
        case ReadingControl::sendDraft:
            button = iconButton(parent, QStringLiteral("readingSendDraftButton"), QStringLiteral("send"),
                                texts.actionSend());
            connect(button, &QToolButton::clicked, this, &ReadingActions::sendDraft);
            break;
        case ReadingControl::trash:
            button = iconButton(parent, QStringLiteral("readingTrashButton"), QStringLiteral("delete"),
                                texts.actionTrash());
            connect(button, &QToolButton::clicked, this, &ReadingActions::trash);
            break;
        case ReadingControl::restore:
            button = iconButton(parent, QStringLiteral("readingRestoreButton"),
                                QStringLiteral("restore_from_trash"), texts.restore());
            connect(button, &QToolButton::clicked, this, &ReadingActions::restore);
            break;
        case ReadingControl::purge:
            button = iconButton(parent, QStringLiteral("readingPurgeButton"),
                                QStringLiteral("delete_forever"), texts.deletePermanently());
            connect(button, &QToolButton::clicked, this, &ReadingActions::purge);
            break;
        case ReadingControl::reply:
            button = iconButton(parent, QStringLiteral("readingReplyButton"), QStringLiteral("reply"),
                                texts.actionReply());
            connect(button, &QToolButton::clicked, this, &ReadingActions::reply);
            break;
        case ReadingControl::replyAll:
            button = iconButton(parent, QStringLiteral("readingReplyAllButton"), QStringLiteral("reply_all"),
                                texts.actionReplyAll());
            connect(button, &QToolButton::clicked, this, &ReadingActions::replyAll);
            break;
        case ReadingControl::forward:
            button = iconButton(parent, QStringLiteral("readingForwardButton"), QStringLiteral("forward"),
                                texts.actionForward());
            connect(button, &QToolButton::clicked, this, &ReadingActions::forward);
            break;
        case ReadingControl::flag: {
            const bool flagged = message_.isFlagged;
            // The outlined icon font has no filled star: the filled fallback font draws it.
            const auto star = [](const QWidget *b, const ThemeRoles &roles) {
                return roles.tertiary.isValid() ? roles.tertiary : inheritedInk(b, QPalette::Link);
            };
            // An unflagged message passes an empty function, which makes iconButton use the
            // ordinary button text colour.
            button = iconButton(parent, QStringLiteral("readingFlagButton"),
                                flagged ? QStringLiteral("star") : QStringLiteral("star_border"),
                                flagged ? texts.flagClear() : texts.actionFlag(),
                                flagged ? std::function<QColor(const QWidget *, const ThemeRoles &)>(star)
                                        : nullptr);
            connect(button, &QToolButton::clicked, this, &ReadingActions::toggleFlag);
            break;
        }
        case ReadingControl::more:
            button = moreMenu(parent);
            break;
        case ReadingControl::snooze:
            button = snoozeMenu(parent);
            break;
        case ReadingControl::archive:
            button = iconButton(parent, QStringLiteral("readingArchiveButton"), QStringLiteral("archive"),
                                texts.actionArchive());
            connect(button, &QToolButton::clicked, this, &ReadingActions::archive);
            break;
        case ReadingControl::move:
            button = moveMenu(parent);
            break;
        }
        // Carries over the state of the last setDisabled call, so buttons rebuilt while an action
        // is barred do not come back enabled.
        button->setEnabled(!disabled_);
        controls_.append(button);
        out.append(button);
    }
    // Fills the move menu, which moveMenu leaves empty, and corrects the enabled state the loop
    // has just given its button.
    refreshMoveButton();
    return out;
}

// Common base of all the buttons, those with menus included. `key` becomes the object name; `ink`
// picks the colour, and when empty the parent's button text colour is used.
QToolButton *ReadingActions::iconButton(QWidget *parent, const QString &key, const QString &glyph,
                                        const QString &tip,
                                        std::function<QColor(const QWidget *, const ThemeRoles &)> ink)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setToolTip(tip);
    // The icon is a picture drawn in one colour, so it has to be made anew for each theme; that is
    // why it is set only in this callback.
    followTheme(button, [button, glyph, ink = std::move(ink)](const ThemeRoles &roles) {
        const QColor colour = ink ? ink(button, roles) : inheritedInk(button, QPalette::ButtonText);
        button->setIcon(kit::Icons::icon(glyph, colour, 20));
    });
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(32, 32);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Builds the menu for the message as it is now: read or unread, with or without a follow-up,
// sender entries and junk only where allowed. The texts do not change afterwards.
QToolButton *ReadingActions::moreMenu(QWidget *parent)
{
    const AppL10n texts = readingTexts(host_ ? host_.data() : parent);
    QToolButton *button = iconButton(parent, QStringLiteral("readingMoreMenu"), QStringLiteral("more_vert"),
                                     texts.moreActions());
    button->setPopupMode(QToolButton::InstantPopup);
    // A button with a menu would otherwise draw a small arrow over its icon.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    // The button is the parent because QToolButton::setMenu takes no ownership; this way the menu
    // is deleted with its button.
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("readingMoreMenuList"));
    // Captures by reference, which is fine only because it is called within this function. The
    // connection keeps the handler, not the lambda.
    const auto add = [&](const QString &value, const QString &glyph, const QString &title,
                         void (ReadingActions::*handler)()) {
        QAction *action = menu->addAction(title);
        action->setObjectName(value);
        // Kept on the action so that the theme callback below can redraw each icon without a list
        // of its own.
        action->setProperty("glyph", glyph);
        connect(action, &QAction::triggered, this, handler);
    };
    if (message_.isRead)
        add(QStringLiteral("unread"), QStringLiteral("mark_email_unread"), texts.actionMarkUnread(),
            &ReadingActions::markUnread);
    else
        add(QStringLiteral("read"), QStringLiteral("mark_email_read"), texts.actionMarkRead(),
            &ReadingActions::markRead);
    add(QStringLiteral("categorize"), QStringLiteral("label"), texts.categorize(),
        &ReadingActions::editCategories);
    add(QStringLiteral("followup"), QStringLiteral("flag"),
        message_.followUpAt ? texts.readingFollowUpEdit() : texts.readingFollowUpSet(),
        &ReadingActions::editFollowUp);
    if (senderActionsAllowed()) {
        add(QStringLiteral("addContact"), QStringLiteral("person_add"), texts.readingAddContact(),
            &ReadingActions::addSenderToContacts);
        add(QStringLiteral("searchSender"), QStringLiteral("search"), texts.readingMessagesFromSender(),
            &ReadingActions::searchFromSender);
        add(QStringLiteral("copySender"), QStringLiteral("content_copy"), texts.readingCopyAddress(),
            &ReadingActions::copySenderAddress);
        add(QStringLiteral("createRule"), QStringLiteral("rule"), texts.readingCreateRule(),
            &ReadingActions::createRuleFromSender);
    }
    if (junkAllowed())
        add(QStringLiteral("junk"), QStringLiteral("report"), texts.actionJunk(), &ReadingActions::junk);
    add(QStringLiteral("viewSource"), QStringLiteral("code"), texts.readingViewSource(),
        &ReadingActions::viewSource);
    // Comes on top of the callback iconButton set up, which redraws just the button's own icon. It
    // goes through whatever actions the menu holds when it runs, so the entries are added before
    // it.
    followTheme(button, [button, menu](const ThemeRoles &) {
        const QColor ink = inheritedInk(button, QPalette::ButtonText);
        for (QAction *action : menu->actions())
            action->setIcon(kit::Icons::icon(action->property("glyph").toString(), ink, 18));
    });
    button->setMenu(menu);
    return button;
}

// Each entry's object name is also the choice given to snooze(): the four presets are turned into
// a time there, and "custom" opens the picker.
QToolButton *ReadingActions::snoozeMenu(QWidget *parent)
{
    const AppL10n texts = readingTexts(host_ ? host_.data() : parent);
    QToolButton *button = iconButton(parent, QStringLiteral("readingSnoozeButton"),
                                     QStringLiteral("schedule"), texts.snooze());
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("readingSnoozeMenu"));
    const std::pair<QString, QString> entries[] = {
        {QStringLiteral("later"), texts.snoozeLater()},
        {QStringLiteral("tomorrow"), texts.snoozeTomorrow()},
        {QStringLiteral("weekend"), texts.snoozeWeekend()},
        {QStringLiteral("nextweek"), texts.snoozeNextWeek()},
    };
    for (const auto &[value, title] : entries) {
        QAction *action = menu->addAction(title);
        action->setObjectName(value);
        // Copies the value into the lambda, since `entries` is gone by the time an entry is
        // clicked.
        connect(action, &QAction::triggered, this, [this, value = value] { snooze(value); });
    }
    menu->addSeparator();
    QAction *custom = menu->addAction(texts.snoozeCustom());
    custom->setObjectName(QStringLiteral("custom"));
    connect(custom, &QAction::triggered, this, [this] { snooze(QStringLiteral("custom")); });
    button->setMenu(menu);
    return button;
}

// Leaves the menu empty and only records the button; refreshMoveButton fills it at the end of
// buildControls and again after each folder change.
QToolButton *ReadingActions::moveMenu(QWidget *parent)
{
    const AppL10n texts = readingTexts(host_ ? host_.data() : parent);
    QToolButton *button = iconButton(parent, QStringLiteral("readingMoveButton"),
                                     QStringLiteral("drive_file_move"), texts.moveToTooltip());
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("readingMoveMenu"));
    button->setMenu(menu);
    moveButton_ = button;
    return button;
}

// Rebuilds the menu from moveChoices() and sets whether the button can be used. Does nothing when
// no move button was built, as for a draft or a message in the trash.
void ReadingActions::refreshMoveButton()
{
    if (!moveButton_)
        return;
    const QList<Folder> choices = moveChoices();
    QMenu *menu = moveButton_->menu();
    // Deletes the old actions, which the menu owns, and their connections with them, so no entry
    // remains for a folder that has gone.
    menu->clear();
    for (const Folder &folder : choices) {
        QAction *action = kit::addOutsideEntry(menu, folder.name);
        action->setObjectName(QStringLiteral("move_") + folder.id);
        // A copy, because `folder` refers into a list that ends with this function, while the
        // click comes later.
        const QString id = folder.id;
        connect(action, &QAction::triggered, this, [this, id] { moveTo(id); });
    }
    // Both conditions are needed: an enabled button without choices would open an empty menu.
    moveButton_->setEnabled(!disabled_ && !choices.isEmpty());
}

QString ReadingActions::folderRoute() const
{
    return QStringLiteral("/mail/") + routeSegment(inputs_.folderToken);
}

void ReadingActions::go(const QString &location)
{
    if (inputs_.navigate)
        inputs_.navigate(location);
}

void ReadingActions::notify(const QString &text)
{
    // Silent when the host is gone or its window has no notice host.
    if (NoticeHost *host = host_ ? NoticeHost::ofWindow(host_) : nullptr)
        host->showNotice(textNotice(text));
}

// Opens the compose surface detached, so the handler returns at once. Without a draft id it is a
// new message; editDraft passes the message's own id so that the existing draft is taken up.
void ReadingActions::compose(ComposePrefill prefill, std::optional<QString> draftId)
{
    ComposeRequest request;
    request.accountId = inputs_.accountId;
    request.repository = inputs_.repository;
    request.draftId = std::move(draftId);
    request.prefill = std::move(prefill);
    ComposeDialogHost dialogHost;
    // The notice callback captures this guarded pointer instead of `this`, as the compose surface
    // may call it after the reading view has closed.
    QPointer<QWidget> host = host_;
    dialogHost.showNotice = [host](const QString &text) {
        if (NoticeHost *notices = host ? NoticeHost::ofWindow(host) : nullptr)
            notices->showNotice(textNotice(text));
    };
    // Looked up now, while the host is known, because the text is needed only after sending.
    dialogHost.sentText = readingTexts(host_).composeSent();
    kit::startDetached(openComposeSurface(std::move(request), std::move(dialogHost)), lcReadingActions());
}

void ReadingActions::reply()
{
    // The flag is tested here as well as on the button, so a call that does not come from a click
    // is held back too. replyAll, forward and editDraft do the same.
    if (!disabled_)
        compose(ComposePrefill::reply(message_));
}

void ReadingActions::replyAll()
{
    if (!disabled_)
        compose(ComposePrefill::replyAll(message_, inputs_.ownAddress));
}

void ReadingActions::forward()
{
    if (!disabled_)
        compose(ComposePrefill::forward(message_));
}

void ReadingActions::editDraft()
{
    if (!disabled_)
        compose(ComposePrefill::draft(message_), message_.id);
}

void ReadingActions::sendDraft()
{
    // The cubit holds the opened message, so neither this call nor the ones up to markUnread pass
    // an id.
    run(inputs_.cubit, [](ReadMessageCubit &cubit) { return cubit.sendDraft(); });
}

void ReadingActions::toggleFlag()
{
    run(inputs_.cubit, [](ReadMessageCubit &cubit) { return cubit.toggleFlag(); });
}

void ReadingActions::trash()
{
    run(inputs_.cubit, [](ReadMessageCubit &cubit) { return cubit.trash(); });
}

void ReadingActions::restore()
{
    run(inputs_.cubit, [](ReadMessageCubit &cubit) { return cubit.restore(); });
}

void ReadingActions::purge()
{
    run(inputs_.cubit, [](ReadMessageCubit &cubit) { return cubit.purge(); });
}

void ReadingActions::markRead()
{
    run(inputs_.cubit, [](ReadMessageCubit &cubit) { return cubit.markReadManually(); });
}

void ReadingActions::markUnread()
{
    run(inputs_.cubit, [](ReadMessageCubit &cubit) { return cubit.markUnread(); });
}

void ReadingActions::archive()
{
    // Looked up again on each use, as the folder list can change after the button was built; with
    // no archive folder left, nothing happens. Archiving is an ordinary move to that folder, and
    // junk() works the same way.
    const std::optional<Folder> folder = archiveFolder();
    if (!folder)
        return;
    run(inputs_.cubit,
        [folder](ReadMessageCubit &cubit) { return cubit.move(folder->id, folder->name.oneLine()); });
}

void ReadingActions::junk()
{
    const std::optional<Folder> folder = junkFolder();
    if (!folder)
        return;
    run(inputs_.cubit,
        [folder](ReadMessageCubit &cubit) { return cubit.move(folder->id, folder->name.oneLine()); });
}

// Searches the present choices rather than trusting the id from the menu, so an id that has
// vanished, or that of the current folder, does nothing. The folder found also supplies the name
// the cubit's move takes.
void ReadingActions::moveTo(const QString &folderId)
{
    for (const Folder &folder : moveChoices()) {
        if (folder.id == folderId) {
            run(inputs_.cubit,
                [folder](ReadMessageCubit &cubit) { return cubit.move(folder.id, folder.name.oneLine()); });
            return;
        }
    }
}

// A preset is worked out against the current time and handed straight to the cubit; a choice that
// gives no moment is ignored. "custom" first asks for a moment in a dialog.
void ReadingActions::snooze(const QString &choice)
{
    if (choice != u"custom") {
        if (const std::optional<QDateTime> until = snoozeMoment(choice, kit::Clock::current()->now()))
            run(inputs_.cubit, [until](ReadMessageCubit &cubit) { return cubit.snooze(*until); });
        return;
    }
    QPointer<ReadMessageCubit> cubit = inputs_.cubit;
    // The picker opens on tomorrow by local time. At 23:30 UTC on the 9th, a clock two hours ahead
    // shows 01:30 on the 10th, so the date is the 11th; without the conversion it would be the
    // 10th.
    const QDate initial = kit::Clock::current()->now().toLocalTime().addSecs(kSecondsPerDay).date();
    // The lambda captures nothing and takes its values as parameters, because a coroutine's
    // parameters are kept in its frame, while captures would vanish with the lambda at the end of
    // this statement. The next two dialogs follow the same pattern.
    kit::startDetached(
        [](QPointer<QWidget> host, QPointer<ReadMessageCubit> cubit, QDate initial) -> QCoro::Task<> {
            if (!host)
                co_return;
            const std::optional<QDateTime> until = co_await pickReadingMoment(host, initial);
            // Host and cubit are tested again, since either can be deleted while the picker is
            // open; an empty `until` means no moment was picked.
            if (until && host && cubit)
                co_await cubit->snooze(*until);
        }(host_, cubit, initial),
        lcReadingActions());
}

// Asks for a follow-up choice, then sets the date given, clears the follow-up, or opens the moment
// picker as a second dialog. No result, or a cubit gone by then, ends it without a change.
void ReadingActions::editFollowUp()
{
    if (!host_)
        return;
    kit::startDetached(
        [](QPointer<QWidget> host, QPointer<ReadMessageCubit> cubit, bool hasFollowUp) -> QCoro::Task<> {
            const std::optional<FollowUpResult> result = co_await showFollowUpDialog(host, hasFollowUp);
            if (!result || !cubit)
                co_return;
            switch (result->action) {
            case FollowUpAction::at:
                // The date is read without a check, so the dialog has to supply one along with
                // this action.
                co_await cubit->setFollowUp(*result->date);
                break;
            case FollowUpAction::clear:
                co_await cubit->clearFollowUp();
                break;
            case FollowUpAction::custom: {
                // The second dialog needs the host too, and the first wait may have outlived it.
                if (!host)
                    co_return;
                // Starts on today's local date, unlike a custom snooze, which starts on tomorrow.
                const QDate today = kit::Clock::current()->now().toLocalTime().date();
                const std::optional<QDateTime> at = co_await pickReadingMoment(host, today);
                if (at && cubit)
                    co_await cubit->setFollowUp(*at);
                break;
            }
            }
        }(host_, inputs_.cubit, message_.followUpAt.has_value()),
        lcReadingActions());
}

void ReadingActions::editCategories()
{
    if (!host_)
        return;
    // The dialog stays until the server takes the categories: a refusal is said in it.
    kit::startDetached(
        [](QPointer<QWidget> host, QPointer<ReadMessageCubit> cubit,
           QList<kit::OutsideText> current) -> QCoro::Task<> {
            // Called by the dialog with the chosen categories; a returned error is the refusal to
            // show, an empty result means there is none. The cubit is held weakly, so an open
            // dialog does not keep it alive, and once it is gone nothing is saved and no error is
            // returned.
            CategoriesSave save =
                [cubit](QList<kit::OutsideText> chosen) -> QCoro::Task<std::optional<AppError>> {
                if (!cubit)
                    co_return std::nullopt;
                co_return co_await cubit->setCategories(chosen);
            };
            // The leading colons are needed: inside this class the plain name would find this
            // method, not the dialog function.
            co_await ::editCategories(host, current, std::move(save));
        }(host_, inputs_.cubit, message_.categories),
        lcReadingActions());
}

// Every action the person starts from the sender takes its address as the server wrote it (a
// shown form would drop characters and so name another mailbox); the notices show it on one line.
void ReadingActions::addSenderToContacts()
{
    const kit::OutsideText address = message_.fromAddress;
    if (address.isEmpty())
        return;
    // Found before the request starts and guarded on its own, so the outcome can still be told if
    // the reading view closes meanwhile, as long as the notice host remains.
    QPointer<NoticeHost> notices(host_ ? NoticeHost::ofWindow(host_) : nullptr);
    const AppL10n texts = readingTexts(host_);
    kit::startDetached(
        [](QPointer<NoticeHost> notices, AppL10n texts, QString accountId,
           kit::OutsideText address) -> QCoro::Task<> {
            bool added = false;
            std::optional<AppError> failure;
            try {
                // May be null when no account repository is registered; then `added` stays false
                // with no failure recorded.
                auto accounts = kit::diOrNull<AccountRepository>();
                if (accounts) {
                    co_await accounts->createContact(accountId, address);
                    added = true;
                }
            } catch (...) {
                failure = AppError::fromCurrent();
            }
            const QString failed = texts.readingContactAddFailed();
            // Three outcomes: added, a failure with its cause, or the plain failure text when
            // there was no repository to ask.
            if (notices)
                notices->showNotice(textNotice(added     ? texts.readingContactAdded(address.oneLine())
                                               : failure ? appFailureText(failed, *failure, texts)
                                                         : failed));
        }(notices, texts, inputs_.accountId, address),
        lcReadingActions());
}

void ReadingActions::searchFromSender()
{
    if (message_.fromAddress.isEmpty())
        return;
    // The search is encoded as a form value because an address may hold characters with a meaning
    // in a query: a plus sign would otherwise be read as a space, and "&" would end the value.
    go(folderRoute() + QStringLiteral("?q=") + formComponent(senderSearch(message_.fromAddress)));
}

void ReadingActions::copySenderAddress()
{
    if (message_.fromAddress.isEmpty())
        return;
    kit::copyStoredText(message_.fromAddress);
    notify(readingTexts(host_).readingAddressCopied(message_.fromAddress.oneLine()));
}

void ReadingActions::createRuleFromSender()
{
    if (message_.fromAddress.isEmpty())
        return;
    go(senderRuleLocation(message_.fromAddress));
}

void ReadingActions::viewSource()
{
    if (!host_)
        return;
    // The subject is passed on one line and serves to name the saved file; the dialog fetches the
    // source itself through the repository.
    kit::startDetached(showMessageSource(host_, inputs_.accountId, message_.id, inputs_.repository,
                                         message_.subject.oneLine()),
                       lcReadingActions());
}
