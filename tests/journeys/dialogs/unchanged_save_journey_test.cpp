// Every editor that fills its fields from the server, opened in the real window on values that
// hold bidi controls, a right-to-left override and a CR LF, then saved by a person with nothing
// changed: each write it makes carries exactly what the server gave (the request log says what
// went on the wire), and the server still holds it as it was. The fields show the values
// without the controls; what goes back is the stored value, not what was shown.
//
// Mail templates and calendars have no editor that opens on a stored one (they are created
// and deleted only), so they have no row; an event's calendar goes back as its id.
#include "features/settings/domain/signature_model.h"
#include "journeys/shell/shell_journey_support.h"
#include "kit/launcher/clipboard.h"
#include "kit/safe_html/untrusted_text.h"
#include "localsuite/mailbox_store.h"
#include "stored_editors_journey.h"
#include "support/row_list_input.h"
#include "support/test_group.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

#include <functional>

namespace {

using J = JourneyHarness;
using namespace stored_editors;

// A stored value beginning with `tag`: an override that shows "Invexe.pdf", an isolate, an
// embedding closed, a right-to-left mark, and a second line.
QString crafted(const QString &tag)
{
    return tag + QStringLiteral(" Inv\u202Efdp.exe\u202C \u2067ab cd\u2069\u202D\u200F\r\nL2");
}

bool holdsBidiControl(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), kit::isBidiControl);
}

struct Editor {
    const char *name;
    // Writes the stored values into the server's database, before the sign-in.
    std::function<void(localsuite::Database &)> seed;
    // A person's way to the editor, open on the stored values.
    std::function<bool()> open;
    // The field that shows a stored value (checked to show it without the controls), and Save.
    QString field;
    QString save;
    // The write a save may make, and the members its body must carry as stored.
    QString method;
    QString path;
    QJsonObject expected;
    // Whether saving unchanged makes that write (else it may also make none).
    bool writes = true;
    // Whether the editor stays once saved (a message being written).
    bool stays = false;
};

const QString kContactAddress = QStringLiteral("round-trip@example.test");

// A message whose sender and recipients the server wrote crafted, and a draft to crafted
// recipients: an answer and a reopened draft go to them as written.
const QString kStoredFromId = QStringLiteral("m-stored-from");
const QString kStoredDraftId = QStringLiteral("m-stored-draft");
QString inboxId;
QString draftsId;

void seedStoredAddresses(localsuite::Database &db)
{
    const auto folder = [&db](const char *type) {
        return db
            .scalar(QStringLiteral("SELECT id FROM folders WHERE account_id = 'acc-1' AND type = ?"),
                    {QLatin1String(type)})
            .toString();
    };
    inboxId = folder("INBOX");
    draftsId = folder("DRAFTS");
}

void storeCraftedMessages(JourneyHarness &journey)
{
    localsuite::MailboxStore store(journey.server().server());
    localsuite::NewMessage from;
    from.id = kStoredFromId;
    from.accountId = QStringLiteral("acc-1");
    from.folderId = inboxId;
    from.subject = QStringLiteral("Stored addresses");
    from.fromAddress = crafted(QStringLiteral("Fr"));
    from.fromName = QStringLiteral("Stored");
    from.bodyText = QStringLiteral("Body");
    from.category = QStringLiteral("DIRECT");
    from.isRead = true;
    from.receivedAt = QDateTime::currentDateTimeUtc().addSecs(600);
    from.recipients = {localsuite::NewRecipient{QStringLiteral("TO"), QStringLiteral("demo@example.test")},
                       localsuite::NewRecipient{QStringLiteral("CC"), crafted(QStringLiteral("Cc"))}};
    store.insert(from);
    localsuite::NewMessage draft;
    draft.id = kStoredDraftId;
    draft.accountId = QStringLiteral("acc-1");
    draft.folderId = draftsId;
    draft.subject = QStringLiteral("Stored draft");
    draft.fromAddress = QStringLiteral("demo@example.test");
    draft.direction = QStringLiteral("OUTBOUND");
    draft.isDraft = true;
    draft.isRead = true;
    draft.bodyText = QStringLiteral("Draft body");
    draft.receivedAt = QDateTime::currentDateTimeUtc().addSecs(600);
    draft.recipients = {localsuite::NewRecipient{QStringLiteral("TO"), crafted(QStringLiteral("Dt"))},
                        localsuite::NewRecipient{QStringLiteral("CC"), crafted(QStringLiteral("Dc"))}};
    store.insert(draft);
    store.refreshCounts(QStringLiteral("acc-1"));
}

// Leaves a message being written (saved, it closes without a question) and opens the message
// `id` of `folderId` by clicks.
bool openStored(const QString &folderId, const QString &id)
{
    if (QWidget *close = J::findVisible(QStringLiteral("composeCloseButton"));
        close && (!J::click(close) || !J::waitFor([] {
            return !J::findVisible(QStringLiteral("composeCloseButton"));
        })))
        return false;
    return closeDialogs() && J::click(QStringLiteral("railMail"))
           && J::waitFor([&folderId] { return shelljourney::clickFolder(folderId); }) && J::waitFor([&id] {
                  auto *rows = J::find<MessageRowsView>(QStringLiteral("messageRows"));
                  return rows && shelljourney::rowOf(rows, id) >= 0;
              })
           && shelljourney::openMessageByClick(id);
}

// A click on the open message's `button`, and the message being written shows its recipients.
bool answerWith(const QString &button)
{
    return J::waitFor([&button] { return J::findVisible(button) != nullptr; })
           && J::click(J::findVisible(button))
           && J::waitFor([] { return J::findVisible(QStringLiteral("recipientChipText")) != nullptr; }, 30000);
}
const QString kCategorizedContactAddress = QStringLiteral("round-trip-category@example.test");

// The card's texts the editor shows in its fields.
QJsonObject contactTexts()
{
    QJsonObject texts{{QStringLiteral("firstName"), crafted(QStringLiteral("Cf"))},
                      {QStringLiteral("lastName"), crafted(QStringLiteral("Cl"))}};
    for (const char *key : {"company", "jobTitle", "notes"})
        texts.insert(QLatin1String(key), crafted(QLatin1String(key)));
    return texts;
}

QJsonObject contactCard()
{
    QJsonObject card = contactTexts();
    card.insert(QStringLiteral("emailAddress"), kContactAddress);
    card.insert(QStringLiteral("displayName"),
                crafted(QStringLiteral("Cf")) + QLatin1Char(' ') + crafted(QStringLiteral("Cl")));
    card.insert(QStringLiteral("favorite"), false);
    return card;
}

// The message whose categories are stored crafted (set as the server is seeded).
QString categorizedId;

QString signatureHtml()
{
    SignatureModel model;
    model.fullName = crafted(QStringLiteral("Sn"));
    model.company = crafted(QStringLiteral("Sc"));
    // A stored text that the form would not make again the same way: it must go back as it is.
    return model.toHtml() + QStringLiteral("\n<!-- kept -->");
}

const QList<Editor> &editors()
{
    static const QList<Editor> table{
        {"automatic replies",
         [](localsuite::Database &db) {
             db.exec(QStringLiteral(
                         "INSERT OR REPLACE INTO account_auto_replies (account_id, enabled, message) "
                         "VALUES ('acc-1', 1, ?)"),
                     {crafted(QStringLiteral("Ar"))});
         },
         [] { return settingsSection(1, 1, QStringLiteral("autoReplySection")); },
         QStringLiteral("autoReplyMessageField"), QStringLiteral("autoReplySaveButton"),
         QStringLiteral("PUT"), QStringLiteral("/api/v1/accounts/acc-1/auto-reply"),
         QJsonObject{{QStringLiteral("enabled"), true},
                     {QStringLiteral("message"), crafted(QStringLiteral("Ar"))}}},
        {"signature",
         [](localsuite::Database &db) {
             db.exec(QStringLiteral("INSERT OR REPLACE INTO account_signatures (account_id, signature_html) "
                                    "VALUES ('acc-1', ?)"),
                     {signatureHtml()});
         },
         [] { return settingsSection(1, 0, QStringLiteral("signatureSection")); },
         QStringLiteral("signatureName"), QStringLiteral("signatureSaveButton"), QStringLiteral("PUT"),
         QStringLiteral("/api/v1/accounts/acc-1/signature"),
         QJsonObject{{QStringLiteral("signatureHtml"), signatureHtml()}}},
        {"rule",
         [](localsuite::Database &db) {
             db.exec(QStringLiteral(
                         "INSERT INTO mail_rules (id, account_id, name, enabled, condition_type, "
                         "condition_value, "
                         "condition2_type, condition2_value, action_type, action_value, exception_type, "
                         "exception_value, position) VALUES ('rule-rt', 'acc-1', ?, 1, 'FROM_CONTAINS', ?, "
                         "'SUBJECT_CONTAINS', ?, 'APPLY_CATEGORY', ?, 'TO_CONTAINS', ?, 99)"),
                     {crafted(QStringLiteral("Rn")), crafted(QStringLiteral("Rv")),
                      crafted(QStringLiteral("Rw")), crafted(QStringLiteral("Ra")),
                      crafted(QStringLiteral("Rx"))});
         },
         [] {
             return closeDialogs() && J::click(QStringLiteral("railMail"))
                    && J::openFromAppLauncher(QStringLiteral("navRulesItem"))
                    && J::waitFor([] { return row_input::shows(QStringLiteral("ruleTile_rule-rt")); })
                    && row_input::click(QStringLiteral("ruleTile_rule-rt"));
         },
         QStringLiteral("ruleNameField"), QStringLiteral("saveRuleButton"), QStringLiteral("PUT"),
         QStringLiteral("/api/v1/accounts/acc-1/rules/rule-rt"),
         QJsonObject{{QStringLiteral("name"), crafted(QStringLiteral("Rn"))},
                     {QStringLiteral("conditionValue"), crafted(QStringLiteral("Rv"))},
                     {QStringLiteral("condition2Value"), crafted(QStringLiteral("Rw"))},
                     {QStringLiteral("actionValue"), crafted(QStringLiteral("Ra"))},
                     {QStringLiteral("exceptionValue"), crafted(QStringLiteral("Rx"))}}},
        {"contact",
         [](localsuite::Database &db) {
             db.exec(
                 QStringLiteral(
                     "INSERT INTO contacts (id, account_id, email_lower, deleted, favorite, card, position) "
                     "VALUES ('ct-rt', 'acc-1', ?, 0, 0, ?, 0)"),
                 {kContactAddress,
                  QString::fromUtf8(QJsonDocument(contactCard()).toJson(QJsonDocument::Compact))});
         },
         [] {
             return closeDialogs() && J::click(QStringLiteral("railContacts"))
                    && J::waitFor([] { return editContact(kContactAddress); });
         },
         QStringLiteral("contactFirstNameField"), QStringLiteral("saveContactButton"), QStringLiteral("PUT"),
         QStringLiteral("/api/v1/accounts/acc-1/contacts/ct-rt"), contactTexts()},
        // The category prompt opens on the card's category.
        {"contact category",
         [](localsuite::Database &db) {
             const QJsonObject card{{QStringLiteral("emailAddress"), kCategorizedContactAddress},
                                    {QStringLiteral("category"), crafted(QStringLiteral("Ct"))},
                                    {QStringLiteral("favorite"), false}};
             db.exec(
                 QStringLiteral(
                     "INSERT INTO contacts (id, account_id, email_lower, deleted, favorite, card, position) "
                     "VALUES ('ct-rc', 'acc-1', ?, 0, 0, ?, 1)"),
                 {kCategorizedContactAddress,
                  QString::fromUtf8(QJsonDocument(card).toJson(QJsonDocument::Compact))});
         },
         [] {
             return closeDialogs() && J::click(QStringLiteral("railContacts")) && J::waitFor([] {
                        return onContact(kCategorizedContactAddress, QStringLiteral("ribbonCategoryContact"),
                                         QStringLiteral("contactCategoryDialog"));
                    });
         },
         QStringLiteral("categoryNameField"), QStringLiteral("saveCategoryButton"), QStringLiteral("PUT"),
         QStringLiteral("/api/v1/accounts/acc-1/contacts/ct-rc"),
         QJsonObject{{QStringLiteral("category"), crafted(QStringLiteral("Ct"))}}},
        {"event",
         [](localsuite::Database &db) {
             db.exec(QStringLiteral("UPDATE calendar_events SET title = ?, location = ?"),
                     {crafted(QStringLiteral("Et")), crafted(QStringLiteral("El"))});
         },
         [] {
             return closeDialogs() && J::click(QStringLiteral("railCalendar"))
                    && J::waitFor([] { return eventChip(); }) && J::click(eventChip())
                    && J::waitFor([] { return J::find(QStringLiteral("calendarEventDialog")); })
                    && J::click(QStringLiteral("calendarEventEdit"));
         },
         QStringLiteral("newEventTitle"), QStringLiteral("newEventSave"), QStringLiteral("PATCH"),
         QStringLiteral("/api/v1/calendar/events/"),
         QJsonObject{{QStringLiteral("title"), crafted(QStringLiteral("Et"))}}},
        // Given back the name it has, the folder is not renamed: nothing, or only that name, goes.
        {"folder",
         [](localsuite::Database &db) {
             db.exec(QStringLiteral("INSERT INTO folders (id, account_id, type, name, position, is_system) "
                                    "VALUES ('f-rt', 'acc-1', 'CUSTOM', ?, 60, 0)"),
                     {crafted(QStringLiteral("Fo"))});
         },
         [] {
             return closeDialogs() && J::click(QStringLiteral("railMail"))
                    && J::waitFor([] { return openFolderMenu(QStringLiteral("f-rt")); })
                    && J::waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); })
                    && J::clickMenuEntry(viewTexts(J::find(QStringLiteral("folderSidebar"))).actionRename());
         },
         QStringLiteral("renameFolderNameField"), QStringLiteral("renameFolderButton"),
         QStringLiteral("PATCH"), QStringLiteral("/api/v1/accounts/acc-1/folders/f-rt"),
         QJsonObject{{QStringLiteral("name"), crafted(QStringLiteral("Fo"))}}, false},
        {"message categories",
         [](localsuite::Database &db) {
             categorizedId = db
                                 .scalar(QStringLiteral(
                                     "SELECT id FROM messages WHERE account_id = 'acc-1' AND folder_id = "
                                     "(SELECT id FROM folders WHERE account_id = 'acc-1' AND type = 'INBOX') "
                                     "AND is_pinned = 0 AND is_draft = 0 AND category = 'DIRECT' "
                                     "ORDER BY received_at DESC LIMIT 1"))
                                 .toString();
             // A conversation of its own, so that it has its row.
             db.exec(QStringLiteral("UPDATE messages SET categories = ?, thread_id = id WHERE id = ?"),
                     {QString::fromUtf8(
                          QJsonDocument(QJsonArray{crafted(QStringLiteral("Cg")), QStringLiteral("Plain")})
                              .toJson(QJsonDocument::Compact)),
                      categorizedId});
         },
         [] {
             return closeDialogs() && J::click(QStringLiteral("railMail"))
                    && J::waitFor([] { return categorizeFromRow(categorizedId); });
         },
         QStringLiteral("categoriesField"), QStringLiteral("saveCategoriesButton"), QStringLiteral("PUT"),
         QStringLiteral("/categories"),
         QJsonObject{{QStringLiteral("categories"),
                      QJsonArray{crafted(QStringLiteral("Cg")), QStringLiteral("Plain")}}}},
        // An answer goes to the sender as written, to all of them each trimmed; a reopened draft
        // to its recipients as stored. The chips show them without the controls.
        {"reply", seedStoredAddresses,
         [] { return openStored(inboxId, kStoredFromId) && answerWith(QStringLiteral("readingReplyButton")); },
         QStringLiteral("recipientChipText"), QStringLiteral("composeSaveDraftButton"),
         QStringLiteral("POST"), QStringLiteral("/drafts"),
         QJsonObject{{QStringLiteral("to"), QJsonArray{crafted(QStringLiteral("Fr"))}}}, true, true},
        {"reply to all", [](localsuite::Database &) {},
         [] {
             return openStored(inboxId, kStoredFromId) && answerWith(QStringLiteral("readingReplyAllButton"));
         },
         QStringLiteral("recipientChipText"), QStringLiteral("composeSaveDraftButton"),
         QStringLiteral("POST"), QStringLiteral("/drafts"),
         QJsonObject{{QStringLiteral("to"),
                      QJsonArray{crafted(QStringLiteral("Fr")), crafted(QStringLiteral("Cc"))}}},
         true, true},
        {"reopened draft", [](localsuite::Database &) {},
         [] {
             return openStored(draftsId, kStoredDraftId)
                    && answerWith(QStringLiteral("readingEditDraftButton"));
         },
         QStringLiteral("recipientChipText"), QStringLiteral("composeSaveDraftButton"), QStringLiteral("PUT"),
         QStringLiteral("/drafts/") + kStoredDraftId,
         QJsonObject{{QStringLiteral("to"), QJsonArray{crafted(QStringLiteral("Dt"))}},
                     {QStringLiteral("cc"), QJsonArray{crafted(QStringLiteral("Dc"))}}},
         true, true},
    };
    return table;
}

// The text a field shows, whichever kind it is.
QString shownIn(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    if (auto *block = qobject_cast<QPlainTextEdit *>(field))
        return block->toPlainText();
    if (auto *label = qobject_cast<QLabel *>(field))
        return label->text();
    return {};
}

} // namespace

class UnchangedSaveJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey_;

    QList<localsuite::LoggedRequest> writes(const Editor &editor) const
    {
        QList<localsuite::LoggedRequest> found;
        for (const localsuite::LoggedRequest &r : journey_->server().requests())
            if (r.method == editor.method && (r.path.startsWith(editor.path) || r.path.endsWith(editor.path))
                && r.status != 0)
                found << r;
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        journey_ = std::make_unique<JourneyHarness>();
        for (const Editor &editor : editors())
            editor.seed(journey_->server().server().db());
        storeCraftedMessages(*journey_);
        QVERIFY(journey_->signIn());
    }

    void cleanup() { J::saveScreenshotIfFailed(); }
    void cleanupTestCase() { journey_.reset(); }

    void savedUnchangedSendsWhatTheServerGave_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < editors().size(); ++i)
            QTest::newRow(editors().at(i).name) << i;
    }

    void savedUnchangedSendsWhatTheServerGave()
    {
        QFETCH(int, row);
        const Editor &editor = editors().at(row);
        QVERIFY(editor.open());
        QVERIFY(J::waitFor([&editor] {
            QWidget *field = J::find(editor.field);
            return field && !shownIn(field).isEmpty();
        }));
        const QString shown = shownIn(J::find(editor.field));
        QVERIFY2(!holdsBidiControl(shown), qPrintable(shown));
        journey_->server().clearRequests();
        QVERIFY(J::clickInSight(editor.save));
        if (editor.writes) {
            QVERIFY(J::waitFor([&] { return !writes(editor).isEmpty(); }));
            // A dialog goes once the server took it; a settings section stays; a message being
            // written says when it was saved (until then, leaving it asks whether to save).
            QVERIFY(J::waitFor([&editor] {
                if (editor.stays)
                    return J::find(QStringLiteral("composeSavedAt")) != nullptr;
                return !J::find(editor.field) || J::find(QStringLiteral("settingsDialog"));
            }));
        } else {
            // Nothing changed, nothing to write: no word goes to the server, up to a request
            // of the test's own made after the click.
            QVERIFY(journey_->settleWithServer());
        }
        for (const localsuite::LoggedRequest &r : writes(editor)) {
            QCOMPARE(r.status / 100, 2);
            const QJsonObject body = QJsonDocument::fromJson(r.body).object();
            for (auto it = editor.expected.constBegin(); it != editor.expected.constEnd(); ++it)
                QVERIFY2(body.value(it.key()) == it.value(),
                         qPrintable(it.key() + QStringLiteral(": ") + QString::fromUtf8(r.body.left(400))));
        }
    }

    // The open message's actions about its sender take the address as the server wrote it:
    // the card made, the address copied, the search and the rule opened on it; what shows it
    // (the notice, the search field) shows it without the controls. The search field's
    // correspondents search for it as written too, trimmed.
    void senderActionsTakeTheAddressAsWritten_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("add to contacts") << QStringLiteral("addContact");
        QTest::newRow("copy the address") << QStringLiteral("copySender");
        QTest::newRow("messages from this sender") << QStringLiteral("searchSender");
        QTest::newRow("a correspondent offered by the search field") << QStringLiteral("searchContact");
        // Last: it leaves the rule editor open.
        QTest::newRow("create a rule") << QStringLiteral("createRule");
    }
    void senderActionsTakeTheAddressAsWritten()
    {
        QFETCH(QString, action);
        const QString address = crafted(QStringLiteral("Fr"));
        QVERIFY(openStored(inboxId, kStoredFromId));
        journey_->server().clearRequests();
        kit::Clipboard::current()->setText(QString());
        // The value of the location's query item `key`, as a form decodes it.
        const auto queryValue = [this](const QString &key) {
            const QString location = journey_->location();
            QUrlQuery query(location.mid(location.indexOf(QLatin1Char('?')) + 1));
            const QString value = query.queryItemValue(key, QUrl::FullyEncoded);
            return QUrl::fromPercentEncoding(value.toUtf8().replace('+', ' '));
        };
        const auto searchShownClean = [] {
            auto *field = J::find<QLineEdit>(QStringLiteral("mailSearchField"));
            return field && field->text().startsWith(QStringLiteral("from:"))
                   && !holdsBidiControl(field->text());
        };
        if (action == u"searchContact") {
            QVERIFY(J::click(QStringLiteral("mailSearchField")));
            const QString row = QStringLiteral("searchContact-") + kit::OutsideText(address).oneLine();
            QVERIFY(J::waitFor([&row] { return J::find(row) != nullptr; }, 30000));
            QVERIFY(J::click(row));
            QVERIFY(
                J::waitFor([&] { return queryValue(QStringLiteral("q")) == QStringLiteral("from:") + address; },
                           30000));
            QVERIFY(searchShownClean());
            return;
        }
        journey_->notices().clear();
        QVERIFY(J::pickFromButtonMenu(QStringLiteral("readingMoreMenu"), action));
        if (action == u"addContact") {
            QVERIFY(J::waitFor(
                [this] {
                    for (const localsuite::LoggedRequest &r : journey_->server().requests())
                        if (r.method == u"POST" && r.path.endsWith(QLatin1String("/contacts"))
                            && r.status != 0)
                            return true;
                    return false;
                },
                30000));
            for (const localsuite::LoggedRequest &r : journey_->server().requests())
                if (r.method == u"POST" && r.path.endsWith(QLatin1String("/contacts")))
                    QCOMPARE(QJsonDocument::fromJson(r.body)
                                 .object()
                                 .value(QStringLiteral("emailAddress"))
                                 .toString(),
                             address);
        } else if (action == u"copySender") {
            QVERIFY(J::waitFor([&address] { return kit::Clipboard::current()->text() == address; }, 30000));
            // The notice as it was shown.
            QVERIFY(J::waitFor([this] { return !journey_->notices().texts().isEmpty(); }));
            const QString said = journey_->notices().last();
            QVERIFY2(!holdsBidiControl(said) && !said.contains(QLatin1Char('\r')), qPrintable(said));
        } else if (action == u"searchSender") {
            QVERIFY(
                J::waitFor([&] { return queryValue(QStringLiteral("q")) == QStringLiteral("from:") + address; },
                           30000));
            QVERIFY(J::waitFor(searchShownClean));
        } else {
            QVERIFY(
                J::waitFor([&] { return journey_->location().startsWith(QStringLiteral("/rules")); }, 30000));
            QCOMPARE(queryValue(QStringLiteral("from")), address);
        }
    }
};

RZ_TEST_CLASS(UnchangedSaveJourneyTest)
#include "unchanged_save_journey_test.moc"
