/*
 * Seeds a local server's database with awkward text (bidi controls, markup, line breaks,
 * million-character values) and opens the screens that ought to paint it. The table from screens()
 * ties a row's optional seed to the steps that open its screen, the widget to look at and a tag
 * that proves the text has arrived. seedScreens runs the seeds together, in table order, before
 * openAndLook opens a single row and hands its widget to the caller's check. Rows without a seed
 * show what an earlier row stored, and later rows start from the account or window an earlier one
 * left. Ids found while seeding wait in file-level strings for the opening steps.
 */
#include "outside_text_screens.h"

#include "../dialogs/stored_editors_journey.h"
#include "../shell/shell_journey_support.h"
#include "features/settings/domain/signature_model.h"
#include "support/hang_guard.h"
#include "support/journey_harness.h"
#include "support/row_list_input.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QtTest>

namespace outside_text_screens {

namespace {

using J = JourneyHarness;

using localsuite::Database;

// A hostile value beginning with `tag`, which the screen's wait looks for.
QString hostile(const QString &tag)
{
    // The tag stands before the first control character, so paintsTag can still find it where the
    // rest is elided or cleaned. The override U+202E is left open while the isolates and the
    // embedding are closed, so text painted after a raw value would be turned round too. The
    // markup shows up as bold text or an image if a label takes the value as rich text.
    return tag
           + QStringLiteral(
               " Invoices\u202Efdp.exe \u2066iso\u2069 \u2067rtl\u2069 \u2068first\u2069 "
               "\u202Aemb\u202C Zq<b>x</b><img src=file:///etc/passwd> a\tb\u0001c\r\nd\u001b[31m");
}

// The same, a million characters long.
QString huge(const QString &tag)
{
    // The million letters hold no space, so word wrapping finds no place to break them.
    // huge("Su1") starts with "Su1 Invoices" like the short value, which lets the same tag serve
    // for both.
    return hostile(tag) + QString(1000000, QLatin1Char('w'));
}

// Closes one thing per poll: it presses Escape and returns false, so that waitFor comes round
// again, and gives true only on a poll that finds nothing open. The active popup is looked for
// before the dialogs. With a menu over the settings dialog, one poll sends Escape for the menu, a
// later one for the dialog, and the next succeeds.
bool closeDialogs()
{
    return J::waitFor([] {
        // The dialogs and menus a row leaves open.
        QWidget *dialog = QApplication::activePopupWidget();
        // A dialog missing from this list counts as closed, and the next row would then start
        // underneath it. A new table row that opens another dialog needs its object name here.
        for (const char *name : {"settingsDialog", "templatePickerDialog", "categoriesDialog", "ruleDialog",
                                 "renameFolderDialog", "contactEditorDialog", "contactCategoryDialog",
                                 "newEventDialog", "calendarEventDialog"})
            if (!dialog)
                dialog = shown(QLatin1String(name));
        if (!dialog)
            return true;
        J::press(Qt::Key_Escape);
        return false;
    });
}

// Clears what the row before left open, then clicks the rail; if a dialog stays, the click is not
// tried. It does not wait for the page, so callers wait for the widget they need or leave that to
// openAndLook, which waits for the tag.
bool fromRail(const QString &railKey)
{
    return closeDialogs() && J::click(railKey);
}

// Reuses a settings dialog that is already shown, so neighbouring settings rows need not open it
// again. A negative category stops there, on whichever entry the dialog has; the accounts row
// passes -1 for this.
bool settingsEntry(int category, int sub)
{
    if (!shown(QStringLiteral("settingsDialog"))
        && !(closeDialogs() && J::click(QStringLiteral("headerSettingsButton"))
             && J::waitFor([] { return shown(QStringLiteral("settingsDialog")) != nullptr; })))
        return false;
    if (category < 0)
        return true;
    // An entry is waited for before its click, as the sub-entries may come in after their category
    // is chosen. The sub key does not name its category, so the order counts: settingsEntry(1, 3)
    // clicks "settingsDialogCategory-1" and then "settingsDialogSub-3".
    const auto clickShown = [](const QString &key) {
        return J::waitFor([&key] { return shown(key) != nullptr; }) && J::click(key);
    };
    return clickShown(QStringLiteral("settingsDialogCategory-%1").arg(category))
           && clickShown(QStringLiteral("settingsDialogSub-%1").arg(sub));
}

QString firstId(Database &db, const QString &sql, const QVariantList &binds)
{
    return db.scalar(sql, binds).toString();
}

// Gives the mail page its folder names, subjects, senders, previews and category chips. The sender
// name written last belongs to the most frequent correspondent and may replace Fr1 or Fr2 on the
// two messages above it, which is why the organisation row waits for the bare "Fr".
void seedMessages(Seeding &s)
{
    const QString inbox = firstId(s.db,
                                  QStringLiteral(
                                      "SELECT id FROM folders WHERE account_id = 'acc-1' AND type = 'INBOX'"),
                                  {});
    s.db.exec(QStringLiteral("INSERT INTO folders (id, account_id, type, name, position, is_system) "
                             "VALUES ('f-sweep-1', 'acc-1', 'CUSTOM', ?, 50, 0), "
                             "('f-sweep-2', 'acc-1', 'CUSTOM', ?, 51, 0)"),
              {hostile(QStringLiteral("Fo1")), huge(QStringLiteral("Fo2"))});
    // Pinned messages and drafts are passed over. The inbox must hold at least two other messages,
    // since both rows are indexed below without a check.
    const auto rows = s.db.all(QStringLiteral("SELECT id FROM messages WHERE folder_id = ? AND is_pinned = 0 "
                                              "AND is_draft = 0 ORDER BY received_at DESC LIMIT 2"),
                               {inbox});
    // Each a conversation of its own, so that each has its row.
    const QString update = QStringLiteral("UPDATE messages SET subject = ?, from_name = ?, preview = ?, "
                                          "categories = ?, received_at = ?, thread_id = id WHERE id = ?");
    // The categories column holds a JSON array as text. The hostile value contains a tab, CR LF
    // and an escape character, which a JSON string may not hold raw, so QJsonDocument does the
    // escaping.
    const QString chips = QString::fromUtf8(
        QJsonDocument(QJsonArray{hostile(QStringLiteral("Cg1"))}).toJson(QJsonDocument::Compact));
    // The newest two: one with a huge subject, one with a huge preview.
    s.db.exec(update,
              {huge(QStringLiteral("Su1")), hostile(QStringLiteral("Fr1")), hostile(QStringLiteral("Pr1")),
               chips, s.nowMs, rows.at(0).value(QStringLiteral("id"))});
    // One minute older than the first. With the later seeds the top of the inbox runs, by time:
    // the notification and the reply at +180000 ms, m-sweep-read at +120000, Su1 at 0 and Su2 at
    // -60000.
    s.db.exec(update,
              {hostile(QStringLiteral("Su2")), hostile(QStringLiteral("Fr2")), huge(QStringLiteral("Pr2")),
               chips, s.nowMs - 60000, rows.at(1).value(QStringLiteral("id"))});
    // The organisation's people are the mailbox's frequent correspondents: its most frequent one.
    s.db.exec(QStringLiteral(
                  "UPDATE messages SET from_name = ? WHERE account_id = 'acc-1' AND from_address = "
                  "(SELECT from_address FROM messages WHERE account_id = 'acc-1' AND direction = "
                  "'INBOUND' GROUP BY from_address ORDER BY count(*) DESC LIMIT 1)"),
              {hostile(QStringLiteral("Fr3"))});
}

// One opened message with every outside text the reading pane shows: its subject, its sender's
// name and address, its recipients, categories and attachments, a follow-up, and a thread of
// three whose other rows carry their own hostile senders and previews. The newest of the
// inbox, so that its row is in sight.
void seedReading(Seeding &s)
{
    const QString inbox = firstId(s.db,
                                  QStringLiteral(
                                      "SELECT id FROM folders WHERE account_id = 'acc-1' AND type = 'INBOX'"),
                                  {});
    // The fixed thread id is what joins the three messages into one conversation. The bound values
    // follow the column order with the fixed columns left out: id, folder, subject, address, name,
    // preview, categories, received, follow-up, then has_attachments and is_read. A list ending in
    // 1, 0 is thus an unread message with attachments.
    const QString insert = QStringLiteral(
        "INSERT INTO messages (id, account_id, folder_id, thread_id, subject, from_address, from_name, "
        "preview, body_text, categories, received_at, follow_up_at, has_attachments, is_read, category) "
        "VALUES (?, 'acc-1', ?, 't-sweep-read', ?, ?, ?, ?, 'Body', ?, ?, ?, ?, ?, 'DIRECT')");
    const QString chips = QString::fromUtf8(
        QJsonDocument(QJsonArray{hostile(QStringLiteral("Rg1")), huge(QStringLiteral("Rg2"))})
            .toJson(QJsonDocument::Compact));
    // Received two minutes ahead of the server's clock, which puts it above the messages
    // seedMessages stamped with the present; its follow-up falls one day (86400000 ms) ahead. The
    // has_attachments flag is set by hand and has to agree with the attachment rows inserted
    // below.
    s.db.exec(insert,
              {QStringLiteral("m-sweep-read"), inbox, hostile(QStringLiteral("Rd1")),
               hostile(QStringLiteral("Ra1")) + QStringLiteral("@example.test"), huge(QStringLiteral("Rn1")),
               hostile(QStringLiteral("Rp0")), chips, s.nowMs + 120000, s.nowMs + 86400000, 1, 0});
    // Its older messages, one read, one not, a huge address among them.
    s.db.exec(insert, {QStringLiteral("m-sweep-read-2"), inbox, hostile(QStringLiteral("Rd2")),
                       hostile(QStringLiteral("Rs2")), QVariant(), hostile(QStringLiteral("Rp2")),
                       QStringLiteral("[]"), s.nowMs - 7200000, QVariant(), 0, 1});
    // Three days back, 259200000 ms, while the message before it is two hours back. Both have a
    // null sender name, so the address is what is left to name the sender, here a million
    // characters of it.
    s.db.exec(insert, {QStringLiteral("m-sweep-read-3"), inbox, hostile(QStringLiteral("Rd3")),
                       huge(QStringLiteral("Rs3")), QVariant(), huge(QStringLiteral("Rp3")),
                       QStringLiteral("[]"), s.nowMs - 86400000 * 3LL, QVariant(), 0, 0});
    // The address is bound twice, once as it is and once for lower(?), so the lower-case column is
    // derived from the same value. SQLite's lower() folds ASCII letters unless it is extended.
    const QString recipient = QStringLiteral(
        "INSERT INTO message_recipients (message_id, position, type, address, address_lc, display_name) "
        "VALUES ('m-sweep-read', ?, ?, ?, lower(?), ?)");
    // Covers a name beside an address and an address alone, in both TO and CC, with the huge text
    // once as an address and once as a name.
    const QList<std::tuple<const char *, QString, QVariant>> recipients{
        {"TO", hostile(QStringLiteral("Rt1")), hostile(QStringLiteral("Rt1n"))},
        {"TO", huge(QStringLiteral("Rt2")), QVariant()},
        {"CC", hostile(QStringLiteral("Rc1")), huge(QStringLiteral("Rc1n"))},
        {"CC", hostile(QStringLiteral("Rc2")), QVariant()},
    };
    // Counts on across both types, so the TO rows get positions 0 and 1 and the CC rows 2 and 3.
    int position = 0;
    for (const auto &[type, address, name] : recipients)
        s.db.exec(recipient, {position++, QLatin1String(type), address, address, name});
    s.db.exec(QStringLiteral(
                  "INSERT INTO message_attachments (id, message_id, filename, content_type, "
                  "size_bytes, bytes) VALUES ('att-sweep-1', 'm-sweep-read', ?, 'application/pdf', "
                  "3, 'abc'), ('att-sweep-2', 'm-sweep-read', ?, 'text/plain', 3, 'abc')"),
              {hostile(QStringLiteral("At1")) + QStringLiteral(".pdf"), huge(QStringLiteral("At2"))});
}

// Conversations of the chat service, as the share beside a message lists them.
void seedChannels(Seeding &s)
{
    // The channel id is added to the name to keep the channels apart. The second update must come
    // after this one, or its huge name would be overwritten. The table waits for "Ch1", so the
    // user needs at least one channel besides the one made huge.
    s.db.exec(QStringLiteral(
                  "UPDATE channels SET name = ? || ' ' || channel_id, topic = ? WHERE user_id = ?"),
              {hostile(QStringLiteral("Ch1")), hostile(QStringLiteral("Ct1")), s.userId});
    s.db.exec(QStringLiteral("UPDATE channels SET name = ?, topic = ? WHERE channel_id = 'ch-camille'"),
              {huge(QStringLiteral("Ch2")), huge(QStringLiteral("Ct2"))});
}

// Opens the seeded message from the inbox's list.
bool openSeededMessage()
{
    // The row must be in the list model before it can be clicked, and the rail click returns
    // before the list has loaded; hence the wait between the two.
    return fromRail(QStringLiteral("railMail")) && J::waitFor([] {
               auto *rows = J::find<MessageRowsView>(QStringLiteral("messageRows"));
               return rows && shelljourney::rowOf(rows, QStringLiteral("m-sweep-read")) >= 0;
           })
           && shelljourney::openMessageByClick(QStringLiteral("m-sweep-read"));
}

// The seeded message opened, its conversation unfolded. The pane may still grow above the
// conversation's header (the attachments come by a request of their own) and move it from
// under a click: clicked again then.
bool openSeededConversation()
{
    return openSeededMessage()
           && J::waitFor([] { return J::findVisible(QStringLiteral("conversationTileHeader")) != nullptr; })
           && J::clickUntil(
               QStringLiteral("conversationTileHeader"),
               [] { return J::findVisible(QStringLiteral("conversationRows")) != nullptr; }, 5);
}

// The card the contact editor opens on.
QString sweepContactAddress;

// Rewrites the first two contacts by position: the first gets a huge display name, the second a
// short hostile one. The card is read as JSON, changed and stored whole, so the keys not named
// here, the e-mail address among them, keep their values.
void seedContacts(Seeding &s)
{
    const auto cards = s.db.all(QStringLiteral("SELECT id, card FROM contacts WHERE account_id = 'acc-1' AND "
                                               "deleted = 0 ORDER BY position LIMIT 2"));
    int n = 0;
    for (const QVariantMap &row : cards) {
        ++n;
        QJsonObject card = QJsonDocument::fromJson(row.value(QStringLiteral("card")).toByteArray()).object();
        const QString tag = QStringLiteral("Co%1").arg(n);
        card.insert(QStringLiteral("displayName"), n == 1 ? huge(tag) : hostile(tag));
        // Overwritten on each pass, so with two contacts it ends as the second one's address. That
        // is why the contact editor and the category prompt wait for tags that begin with "Co2".
        sweepContactAddress = card.value(QStringLiteral("emailAddress")).toString();
        // The key is added to the tag, so a painted value tells which field it came from: the
        // second contact's category begins "Co2category", the very tag the category prompt waits
        // for.
        for (const char *key : {"firstName", "lastName", "company", "jobTitle", "department", "category"})
            card.insert(QLatin1String(key), hostile(tag + QLatin1String(key)));
        s.db.exec(QStringLiteral("UPDATE contacts SET card = ? WHERE id = ?"),
                  {QJsonDocument(card).toJson(QJsonDocument::Compact), row.value(QStringLiteral("id"))});
    }
}

// Calendars are limited to the user, while the event update covers the whole table; the ids keep
// titles and names distinct. The huge title goes to the smallest event id afterwards, since the
// general update would wipe it out if it ran later.
void seedCalendar(Seeding &s)
{
    s.db.exec(QStringLiteral("UPDATE calendars SET name = ? || ' ' || id WHERE user_id = ?"),
              {hostile(QStringLiteral("Ca1")), s.userId});
    s.db.exec(QStringLiteral("UPDATE calendar_events SET title = ? || ' ' || id, location = ?"),
              {hostile(QStringLiteral("Ev1")), hostile(QStringLiteral("Lo1"))});
    s.db.exec(QStringLiteral(
                  "UPDATE calendar_events SET title = ? WHERE id = (SELECT min(id) FROM calendar_events)"),
              {huge(QStringLiteral("Ev2"))});
}

void seedDrive(Seeding &s)
{
    // Keeps the name from its first dot on, so the file type survives: "plan.pdf" gives the tag's
    // text, the id and ".pdf". Without a dot instr() yields 0, and SQLite's substr(name, 0) is the
    // whole name, so a folder "Photos" keeps "Photos" behind its id. Items without a parent are
    // left alone.
    s.db.exec(QStringLiteral(
                  "UPDATE drive_items SET name = ? || ' ' || id || substr(name, instr(name, '.')) "
                  "WHERE drive_id IN (SELECT id FROM drives WHERE user_id = ?) AND parent_id IS NOT NULL"),
              {hostile(QStringLiteral("Dr1")), s.userId});
    s.db.exec(QStringLiteral(
                  "UPDATE drive_items SET name = ? WHERE id = (SELECT min(id) FROM drive_items WHERE "
                  "parent_id IS NOT NULL AND drive_id IN (SELECT id FROM drives WHERE user_id = ?))"),
              {huge(QStringLiteral("Dr2")), s.userId});
}

// A hostile value with an "&", which a menu would take as a shortcut mark.
QString hostileMenu(const QString &tag)
{
    // Passed raw to a menu, "R&D" would be drawn as "RD" with the D as its shortcut; a menu needs
    // "&&" to draw one "&".
    return hostile(tag) + QStringLiteral(" R&D");
}

// A name made to pass for another: an override that turns "fdp.exe" round, an isolate, a
// left-to-right override and a right-to-left mark, an "&", a CR LF and a second line.
QString spoofed(const QString &tag)
{
    // Here the first override is closed by U+202C, unlike in hostile(), and the left-to-right one,
    // U+202D, stays open. The "&" stands before the line break, so a view that cuts the text at
    // the first line still has to show it.
    return tag + QStringLiteral(" Inv\u202Efdp.exe\u202C \u2067ab cd\u2069\u202D\u200F R&D\r\nL2");
}

// The address of a second account: the switcher's menu lists it, the switcher shows it once it
// is chosen, and a new message is then sent from it.
void seedAccountAddresses(Seeding &s)
{
    s.db.exec(QStringLiteral("UPDATE accounts SET email_address = ? || ' ' || id || '@example.test' "
                             "WHERE id = 'acc-2'"),
              {spoofed(QStringLiteral("As1")) + QLatin1Char(' ') + hostileMenu(QStringLiteral("As2"))});
}

// What each row of a painted list draws: its delegate paints the entry's title and second line
// as the model holds them, elided on one line, an "&" as itself. None may hold a bidi control or
// a line break, and the row of `tag` shows its "&" as it came (not doubled as a menu's
// shortcut escape, not dropped).
QStringList paintedRowFindings(QWidget *root, const QString &tag)
{
    auto *list = qobject_cast<RowListView *>(root);
    // A widget of another type becomes a finding that names it, so the row fails with a reason
    // instead of passing with nothing examined.
    if (!list)
        return {QStringLiteral("%1 is not a painted list").arg(root->objectName())};
    QStringList findings;
    // Without this flag a list that lacks the seeded row would give no findings and look correct.
    bool sawTag = false;
    const RowListModel *model = list->rowModel();
    for (int i = 0; i < model->rowCount(); ++i) {
        const RowEntry &entry = model->entry(i);
        for (const QString &text : {entry.title, entry.subtitle}) {
            const QString where = QStringLiteral("row %1 (%2): %3").arg(i).arg(entry.key, text.left(60));
            if (outside_text::hasBidiControl(text))
                findings << QStringLiteral("bidi control in ") + where;
            for (const QChar breaks :
                 {QChar(u'\r'), QChar(u'\n'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
                if (text.contains(breaks))
                    findings << QStringLiteral("line break in ") + where;
        }
        if (entry.title.contains(tag)) {
            sawTag = true;
            // The spaces are part of the test: " R&&D " and " RD " both miss it, and so does a
            // line break left directly behind the D.
            if (!entry.title.contains(QStringLiteral(" R&D ")))
                findings << QStringLiteral("row %1 does not show its \"&\" as itself: %2")
                                .arg(i)
                                .arg(entry.title.left(80));
        }
    }
    if (!sawTag)
        findings << QStringLiteral("no row of %1 shows %2").arg(root->objectName(), tag);
    return findings;
}

// The newest unread message, as the title bar's notifications list it.
void seedNotification(Seeding &s)
{
    const QString inbox = firstId(s.db,
                                  QStringLiteral(
                                      "SELECT id FROM folders WHERE account_id = 'acc-1' AND type = 'INBOX'"),
                                  {});
    // Unread, in a thread of its own, and a minute later than m-sweep-read, so it leads the unread
    // messages. The reply message bears the same time but is stored as read, so it does not
    // compete for that place.
    s.db.exec(
        QStringLiteral(
            "INSERT INTO messages (id, account_id, folder_id, thread_id, subject, from_address, from_name, "
            "preview, body_text, categories, received_at, has_attachments, is_read, category) "
            "VALUES ('m-sweep-note', 'acc-1', ?, 'm-sweep-note', ?, 'note@example.test', ?, 'p', 'Body', "
            "'[]', ?, 0, 0, 'DIRECT')"),
        {inbox, hostileMenu(QStringLiteral("Ns1")), hostileMenu(QStringLiteral("No1")), s.nowMs + 180000});
}

// The rule the rule editor opens on (the rules are made hostile by the rules page's row).
QString sweepRuleId;

void seedRuleToEdit(Seeding &s)
{
    // The id settles ties in position, so the same rule is picked on each run. The rules page's
    // seed changes names and conditions but neither id nor position, so the choice does not depend
    // on which seed runs first.
    sweepRuleId = firstId(s.db,
                          QStringLiteral("SELECT id FROM mail_rules WHERE account_id = 'acc-1' "
                                         "ORDER BY position, id LIMIT 1"),
                          {});
}

void seedStoredSettings(Seeding &s)
{
    // INSERT OR REPLACE serves whether or not the account already has a row. A replaced row is
    // deleted first, so columns not named here fall back to their defaults.
    s.db.exec(QStringLiteral("INSERT OR REPLACE INTO account_auto_replies (account_id, enabled, message) "
                             "VALUES ('acc-1', 1, ?)"),
              {hostile(QStringLiteral("Ar1"))});
    // A signature made in the form: its preview draws the HTML the form makes, the names in it
    // as text.
    SignatureModel signature;
    signature.fullName = hostile(QStringLiteral("Sg1"));
    signature.company = hostile(QStringLiteral("Sg2"));
    s.db.exec(QStringLiteral("INSERT OR REPLACE INTO account_signatures (account_id, signature_html) "
                             "VALUES ('acc-1', ?)"),
              {signature.toHtml()});
}

QWidget *activePopup()
{
    return QApplication::activePopupWidget();
}

// Closes an open settings dialog before asking for the entry, where settingsEntry alone would go
// on in the same dialog. It also waits for the section's panel, so true means that the section was
// found and not merely that its entry was clicked.
bool openSettingsSection(int category, int sub, const QString &panel)
{
    return closeDialogs() && settingsEntry(category, sub) && J::waitFor([&panel] { return shown(panel); });
}

// A message whose subject holds an "&" among its spoofing characters, to be replied to: the
// reply's subject field and its tab in the bar below take that subject.
QString replyInbox;

void seedReply(Seeding &s)
{
    const QString inbox = firstId(s.db,
                                  QStringLiteral(
                                      "SELECT id FROM folders WHERE account_id = 'acc-1' AND type = 'INBOX'"),
                                  {});
    // spoofed("Rr1 R&D") puts one "&" ahead of the control characters and a second behind them,
    // and still begins with the "Rr1" that the table row waits for. The time, three minutes ahead,
    // places the message near the top of the inbox.
    s.db.exec(QStringLiteral(
                  "INSERT INTO messages (id, account_id, folder_id, thread_id, subject, from_address, "
                  "from_name, preview, body_text, categories, received_at, is_read, category) "
                  "VALUES ('m-sweep-reply', 'acc-1', ?, 't-sweep-reply', ?, 'reply@example.test', ?, "
                  "'', 'Body', '[]', ?, 1, 'DIRECT')"),
              {inbox, spoofed(QStringLiteral("Rr1 R&D")), spoofed(QStringLiteral("Rr1n")), s.nowMs + 180000});
    replyInbox = inbox;
}

bool replyToTheSeededMessage()
{
    // The rows before leave a new message open, untouched (it closes without a question), and
    // the second account shown.
    if (QWidget *close = J::findVisible(QStringLiteral("composeCloseButton"));
        close
        && (!J::click(close) || !J::waitFor([] { return !J::findVisible(QStringLiteral("composeWindow")); })))
        return false;
    // The message belongs to acc-1, so that account must be chosen before its inbox is clicked.
    // The folder click is itself polled, because the sidebar may still be filling after the
    // switch, and the message has to be listed before it is opened.
    if (!fromRail(QStringLiteral("railMail"))
        || !J::pickFromButtonMenu(QStringLiteral("accountSwitcher"), QStringLiteral("accountEntry-acc-1"))
        || !J::waitFor([] { return shelljourney::clickFolder(replyInbox); }) || !J::waitFor([] {
               auto *rows = J::find<MessageRowsView>(QStringLiteral("messageRows"));
               return rows && shelljourney::rowOf(rows, QStringLiteral("m-sweep-reply")) >= 0;
           })) {
        qWarning("reply: the message is not listed");
        return false;
    }
    if (!shelljourney::openMessageByClick(QStringLiteral("m-sweep-reply"))
        || !J::waitFor([] { return J::findVisible(QStringLiteral("readingReplyButton")) != nullptr; })) {
        qWarning("reply: the message does not open");
        return false;
    }
    // A visible subject field is not enough, as it may appear before it is filled. The text is
    // tested with contains, so a reply prefix in front of the subject does no harm.
    return J::click(J::findVisible(QStringLiteral("readingReplyButton"))) && J::waitFor([] {
               auto *subject = J::find<QLineEdit>(QStringLiteral("composeSubjectField"));
               return subject && subject->isVisible() && subject->text().contains(QStringLiteral("Rr1"));
           });
}

} // namespace

// The table is built once, on the first call, and lives until the program ends, so references to
// its rows stay valid. Its order matters for seeding and for opening. Tags are matched as
// substrings: "Co" accepts either seeded contact, "Co2" just the second.
const QList<Screen> &screens()
{
    static const QList<Screen> table{
        {"folders, message list, preview and categories", seedMessages,
         [] { return fromRail(QStringLiteral("railMail")); }, QStringLiteral("mailShell"),
         QStringLiteral("Su2")},
        {"reading pane and conversation", seedReading, openSeededConversation, QStringLiteral("readingPane"),
         QStringLiteral("Rd1")},
        {"chat channels", seedChannels,
         [] {
             if (!openSeededMessage())
                 return false;
             // The button is waited for until it is enabled, since a click on a disabled button
             // does nothing.
             return J::waitFor([] {
                        auto *share = J::find<QWidget>(QStringLiteral("ribbonShareChatButton"));
                        return share && share->isEnabled();
                    })
                    && J::click(QStringLiteral("ribbonShareChatButton"));
         },
         QStringLiteral("appPane"), QStringLiteral("Ch1")},
        {"organisation people", nullptr, [] { return fromRail(QStringLiteral("railOrganisation")); },
         QStringLiteral("orgExplorerScreen"), QStringLiteral("Fr")},
        {"contacts", seedContacts, [] { return fromRail(QStringLiteral("railContacts")); },
         QStringLiteral("contactsScreen"), QStringLiteral("Co")},
        {"calendars and events", seedCalendar, [] { return fromRail(QStringLiteral("railCalendar")); },
         QStringLiteral("calendarScreen"), QStringLiteral("Ev")},
        {"drive items", seedDrive, [] { return fromRail(QStringLiteral("railFiles")); },
         QStringLiteral("filesScreen"), QStringLiteral("Dr")},
        {"rules page",
         [](Seeding &s) {
             // This one write also feeds the rules section and the rule editor further down, which
             // wait for the same "Ru1".
             s.db.exec(QStringLiteral("UPDATE mail_rules SET name = ? || ' ' || id, condition_value = ?"),
                       {hostile(QStringLiteral("Ru1")), hostile(QStringLiteral("Rc1"))});
         },
         [] {
             return closeDialogs() && fromRail(QStringLiteral("railMail"))
                    && J::openFromAppLauncher(QStringLiteral("navRulesItem"));
         },
         QStringLiteral("rulesScreen"), QStringLiteral("Ru1")},
        {"template picker",
         [](Seeding &s) {
             s.db.exec(
                 QStringLiteral(
                     "INSERT INTO mail_templates (id, user_id, name, subject, body, position) "
                     "VALUES ('tpl-sweep-1', ?, ?, ?, 'Body', 98), ('tpl-sweep-2', ?, ?, ?, 'Body', 99)"),
                 {s.userId, hostile(QStringLiteral("Tp1")), hostile(QStringLiteral("Ts1")), s.userId,
                  huge(QStringLiteral("Tp2")), huge(QStringLiteral("Ts2"))});
         },
         [] {
             if (!fromRail(QStringLiteral("railMail")))
                 return false;
             QWidget *newButton = J::find(QStringLiteral("ribbonComposeButton"));
             auto *chevron = newButton ? newButton->findChild<QAbstractButton *>(
                                 QStringLiteral("ribbonSplitChevron"))
                                       : nullptr;
             if (!chevron || !J::waitFor([chevron] { return chevron->isEnabled(); }) || !J::click(chevron)
                 || !J::waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }))
                 return false;
             auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
             QAction *entry = menu->findChild<QAction *>(QStringLiteral("nouveauMenu-modele"));
             // A QAction is not a widget, so the click goes to the centre of the rectangle the
             // menu gives it. The entry is clicked once its data is valid, not as soon as it
             // exists.
             return entry && J::waitFor([entry] { return entry->data().isValid(); })
                    && J::click(menu, {}, menu->actionGeometry(entry).center());
         },
         QStringLiteral("templatePickerDialog"), QStringLiteral("Tp1")},
        {"accounts and their imports",
         [](Seeding &s) {
             // The names and the import errors are stored together, but the row waits for "Im1",
             // so the look does not begin on account names alone.
             s.db.exec(QStringLiteral("UPDATE accounts SET display_name = ? || ' ' || id WHERE user_id = ?"),
                       {hostile(QStringLiteral("Ac1")), s.userId});
             s.db.exec(QStringLiteral("UPDATE account_history_imports SET last_error = ?"),
                       {hostile(QStringLiteral("Im1"))});
         },
         [] { return settingsEntry(-1, -1); }, QStringLiteral("connectedAccountsSection"),
         QStringLiteral("Im1")},
        {"trusted senders",
         [](Seeding &s) {
             s.db.exec(QStringLiteral(
                           "INSERT INTO trusted_senders (id, user_id, kind, value, position) "
                           "VALUES ('ts-sweep-1', ?, 'ADDRESS', ?, 98), ('ts-sweep-2', ?, 'DOMAIN', ?, 99)"),
                       {s.userId, hostile(QStringLiteral("Tr1")), s.userId, hostile(QStringLiteral("Tr2"))});
         },
         [] { return settingsEntry(1, 3); }, QStringLiteral("trustedSendersSection"), QStringLiteral("Tr1")},
        {"rules section", nullptr, [] { return settingsEntry(1, 2); }, QStringLiteral("rulesSection"),
         QStringLiteral("Ru1")},
        {"mail domains",
         [](Seeding &s) {
             s.db.exec(QStringLiteral(
                           "INSERT INTO mail_domains (id, user_id, domain, status, created_at, position) "
                           "VALUES ('md-sweep', ?, ?, 'PENDING', '2026-01-01T00:00:00Z', 99)"),
                       {s.userId, hostile(QStringLiteral("Do1"))});
         },
         [] { return settingsEntry(2, 0); }, QStringLiteral("mailDomainsSection"), QStringLiteral("Do1")},
        {"notifications menu", seedNotification,
         [] {
             return fromRail(QStringLiteral("railMail"))
                    && J::click(QStringLiteral("headerNotificationsButton"));
         },
         QStringLiteral("notificationsMenu"), QStringLiteral("No1")},
        {"applications menu",
         [](Seeding &s) {
             // The catalogue is the server's own: its answer is replaced, as a server may send it.
             const QJsonObject app{{QStringLiteral("id"), QStringLiteral("talk-share")},
                                   {QStringLiteral("name"), hostileMenu(QStringLiteral("Ap1"))},
                                   {QStringLiteral("description"), hostile(QStringLiteral("Ad1"))},
                                   {QStringLiteral("iconKey"), QStringLiteral("talk")},
                                   {QStringLiteral("surfaces"), QJsonArray{QStringLiteral("READING")}}};
             localsuite::FaultRule catalogue;
             catalogue.method = QStringLiteral("GET");
             catalogue.path = QStringLiteral("/api/v1/accounts/acc-1/apps");
             catalogue.status = 200;
             catalogue.body = QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonArray{app}}})
                                  .toJson(QJsonDocument::Compact);
             catalogue.count = -1;
             // Merely collected here; seedScreens hands the rule to the server after the database
             // work is done.
             s.faults.append(catalogue);
         },
         [] {
             return openSeededMessage() && J::openRibbonTabHolding(QStringLiteral("ribbonAppsButton"))
                    && J::waitFor([] {
                           QWidget *apps = J::find(QStringLiteral("ribbonAppsButton"));
                           return apps && apps->isEnabled();
                       })
                    && J::click(QStringLiteral("ribbonAppsButton"));
         },
         QStringLiteral("ribbonAppsMenu"), QStringLiteral("Ap1")},
        {"calendar sidebar", nullptr, [] { return fromRail(QStringLiteral("railCalendar")); },
         QStringLiteral("calendarSidebar"), QStringLiteral("Ca1")},
        {"categorize dialog", nullptr,
         [] {
             // The helper is the wait's own condition, so it is tried again until it succeeds, for
             // instance while the message is not yet listed. The dialog then shows "Rg1" from the
             // categories seedReading gave that message.
             return fromRail(QStringLiteral("railMail")) && J::waitFor([] {
                        return stored_editors::categorizeFromRow(QStringLiteral("m-sweep-read"));
                    });
         },
         QStringLiteral("categoriesDialog"), QStringLiteral("Rg1")},
        {"rule editor", seedRuleToEdit,
         [] {
             // Read when the row is opened and not when the table is built: screens() has to exist
             // before the seeds can run, so the id is still empty at that point.
             const QString key = QStringLiteral("ruleTile_") + sweepRuleId;
             return closeDialogs() && fromRail(QStringLiteral("railMail"))
                    && J::openFromAppLauncher(QStringLiteral("navRulesItem"))
                    && J::waitFor([&key] { return row_input::shows(key); }) && row_input::click(key);
         },
         QStringLiteral("ruleDialog"), QStringLiteral("Ru1")},
        {"folder name dialog", nullptr,
         [] {
             // Depends on the folder seedMessages inserted. The rename entry is found by the
             // sidebar's own text for it, so the step holds no wording of its own.
             return fromRail(QStringLiteral("railMail"))
                    && J::waitFor([] { return stored_editors::openFolderMenu(QStringLiteral("f-sweep-1")); })
                    && J::waitFor([] { return qobject_cast<QMenu *>(activePopup()); })
                    && J::clickMenuEntry(viewTexts(J::find(QStringLiteral("folderSidebar"))).actionRename());
         },
         QStringLiteral("renameFolderDialog"), QStringLiteral("Fo1")},
        {"contact editor", nullptr,
         [] {
             return fromRail(QStringLiteral("railContacts"))
                    && J::waitFor([] { return stored_editors::editContact(sweepContactAddress); });
         },
         QStringLiteral("contactEditorDialog"), QStringLiteral("Co2")},
        {"contact category prompt", nullptr,
         [] {
             return fromRail(QStringLiteral("railContacts")) && J::waitFor([] {
                        return stored_editors::onContact(sweepContactAddress,
                                                         QStringLiteral("ribbonCategoryContact"),
                                                         QStringLiteral("contactCategoryDialog"));
                    });
         },
         QStringLiteral("contactCategoryDialog"), QStringLiteral("Co2category")},
        {"event editor", nullptr,
         [] {
             // Passes through two dialogs: the chip opens the event, and its edit button opens the
             // editor that is looked at. Both names are in closeDialogs, so the next row can clear
             // whichever remains.
             return fromRail(QStringLiteral("railCalendar"))
                    && J::waitFor([] { return stored_editors::eventChip(); })
                    && J::click(stored_editors::eventChip())
                    && J::waitFor([] { return J::find(QStringLiteral("calendarEventDialog")); })
                    && J::click(QStringLiteral("calendarEventEdit"));
         },
         QStringLiteral("newEventDialog"), QStringLiteral("Ev1")},
        {"automatic replies", seedStoredSettings,
         [] { return openSettingsSection(1, 1, QStringLiteral("autoReplySection")); },
         QStringLiteral("autoReplySection"), QStringLiteral("Ar1")},
        {"signature", nullptr, [] { return openSettingsSection(1, 0, QStringLiteral("signatureSection")); },
         QStringLiteral("signatureSection"), QStringLiteral("Sg1")},
        // The accounts listed in the switcher's menu, opened by a click on the switcher.
        {"account switcher menu", seedAccountAddresses,
         [] { return fromRail(QStringLiteral("railMail")) && J::click(QStringLiteral("accountSwitcher")); },
         QStringLiteral("accountSwitcherList"), QStringLiteral("As1"), true,
         [](QWidget *root) { return paintedRowFindings(root, QStringLiteral("As1")); }},
        // Last, with the compose row: it leaves the second account shown.
        {"account switcher", nullptr,
         [] {
             // From here on acc-2 is the chosen account. The From row below relies on that to show
             // "As1", and the reply row has to switch back to acc-1.
             return fromRail(QStringLiteral("railMail"))
                    && J::pickFromButtonMenu(QStringLiteral("accountSwitcher"),
                                             QStringLiteral("accountEntry-acc-2"));
         },
         QStringLiteral("accountSwitcher"), QStringLiteral("As1")},
        {"compose From field", nullptr,
         [] {
             return fromRail(QStringLiteral("railMail")) && J::click(QStringLiteral("ribbonComposeButton"));
         },
         QStringLiteral("composeFromRow"), QStringLiteral("As1")},
        // Last: it leaves a reply open. Its subject field is looked at with the tab that names it.
        {"reply: subject and its tab", seedReply, replyToTheSeededMessage, QStringLiteral("composeTabsBar"),
         QStringLiteral("Rr1"), false,
         [](QWidget *) {
             // The subject field is looked up by its own name, because the row's root is the tab
             // bar. If it is missing, that is returned as a finding and not taken for an empty
             // result.
             auto *subject = J::find<QLineEdit>(QStringLiteral("composeSubjectField"));
             return subject ? outside_text::walk(subject) : QStringList{QStringLiteral("no subject field")};
         }},
    };
    return table;
}

void seedScreens(JourneyHarness &journey)
{
    QList<localsuite::FaultRule> faults;
    journey.server().onServer([&faults](localsuite::LocalSuiteServer &server) {
        // The time is the server's own, so the offsets the seeds add are measured from the clock
        // the server goes by.
        Seeding seeding{server.db(),
                        server.db()
                            .scalar(QStringLiteral("SELECT id FROM users WHERE email = 'demo@example.test'"))
                            .toString(),
                        server.now().toMSecsSinceEpoch()};
        for (const Screen &screen : screens())
            if (screen.seed)
                screen.seed(seeding);
        // Copied out because the Seeding object ends with this callback, while the rules are added
        // to the server after it.
        faults = seeding.faults;
    });
    for (const localsuite::FaultRule &fault : std::as_const(faults))
        journey.server().addFault(fault);
}

QWidget *shown(const QString &objectName)
{
    return J::find<QWidget>(objectName);
}

// Asks what the widget paints, not what it holds, so text that is loaded but not drawn does not
// count. The tag must lie within one painted run, which is a reason to keep tags short.
bool paintsTag(QWidget *root, const QString &tag)
{
    for (const outside_text::PaintedRun &run : outside_text::paintedRuns(root))
        if (run.text.contains(tag))
            return true;
    return false;
}

// Opens the screen, then polls until the look is due. The clock starts before the opening, so both
// the time passed to look and the limit include it. False means that the opening failed, or, for a
// screen with its own loop, that no look took place. A tag that does not appear is left for the
// caller to judge: look then gets -1, and perhaps a null root.
bool openAndLook(const Screen &screen, outside_text::LoopWatch &watch,
                 const std::function<void(QWidget *root, qint64 tagShownAtMs)> &look)
{
    QElapsedTimer waited;
    waited.start();
    qint64 tagShownAt = -1;
    bool looked = false;
    const auto lookOnce = [&] {
        // Rendering the widget to search for the tag is the test's own work, not the screen's, so
        // it is done outside the watch.
        watch.unwatched([&] {
            QWidget *root = shown(screen.root);
            if (tagShownAt < 0 && root && paintsTag(root, screen.tag))
                tagShownAt = waited.elapsed();
            // The screen gets 200 ms after the tag is first seen to finish filling. If a poll sees
            // it at 340 ms, the look comes at the first poll from 540 ms on. At the time limit the
            // look happens regardless, which is what ends the polling.
            const bool settled = tagShownAt >= 0 && waited.elapsed() - tagShownAt >= 200;
            if (!settled && waited.elapsed() < hang_guard::kLimitMs)
                return;
            looked = true;
            look(root, tagShownAt);
        });
    };
    // Here open() may sit in an event loop of its own, as a menu does, and not return while the
    // screen is shown. The timer must therefore be started before open(), so that it can fire
    // inside that loop. If open() returns early, waitFor keeps the events running until the look
    // is done.
    if (screen.ownLoop) {
        QTimer inside;
        inside.setInterval(50);
        QObject::connect(&inside, &QTimer::timeout, &inside, [&] {
            lookOnce();
            if (!looked)
                return;
            inside.stop();
            // Closes the screen after the look, which ends its loop and lets open() return.
            J::press(Qt::Key_Escape);
        });
        inside.start();
        return screen.open() && J::waitFor([&looked] { return looked; });
    }
    if (!screen.open())
        return false;
    // Ends even if the tag is not painted, because lookOnce looks once the limit has passed. The
    // waits run the event loop, so the screen goes on loading between polls.
    while (!looked) {
        QTest::qWait(50);
        lookOnce();
    }
    return true;
}

} // namespace outside_text_screens
