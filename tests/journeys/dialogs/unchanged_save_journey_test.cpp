// Every editor that fills its fields from the server, opened in the real window on values that
// hold bidi controls, a right-to-left override and a CR LF, then saved by a person with nothing
// changed: each write it makes carries exactly what the server gave (the request log says what
// went on the wire), and the server still holds it as it was. The fields show the values
// without the controls; what goes back is the stored value, not what was shown.
//
// Mail templates and calendars have no editor that opens on a stored one (they are created
// and deleted only), so they have no row; an event's calendar goes back as its id.
#include "features/settings/domain/signature_model.h"
#include "kit/safe_html/untrusted_text.h"
#include "stored_editors_journey.h"
#include "support/row_list_input.h"
#include "support/test_group.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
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
};

const QString kContactAddress = QStringLiteral("round-trip@example.test");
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
            // A dialog goes once the server took it; a settings section stays.
            QVERIFY(J::waitFor(
                [&editor] { return !J::find(editor.field) || J::find(QStringLiteral("settingsDialog")); }));
        } else {
            // Nothing changed, nothing to write: no word goes to the server.
            QTest::qWait(500);
        }
        for (const localsuite::LoggedRequest &r : writes(editor)) {
            QCOMPARE(r.status / 100, 2);
            const QJsonObject body = QJsonDocument::fromJson(r.body).object();
            for (auto it = editor.expected.constBegin(); it != editor.expected.constEnd(); ++it)
                QVERIFY2(body.value(it.key()) == it.value(),
                         qPrintable(it.key() + QStringLiteral(": ") + QString::fromUtf8(r.body.left(400))));
        }
    }
};

RZ_TEST_CLASS(UnchangedSaveJourneyTest)
#include "unchanged_save_journey_test.moc"
