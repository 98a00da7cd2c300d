// The rule editor's body: what each control starts on and what Save hands back, including a
// moving rule whose folder is gone and type values this client does not know.
#include "core/widgets/dialog_page.h"
#include "features/account/presentation/rules_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Lets a MailRule travel through QVariant, which addColumn() and QFETCH need for a test column of
// that type.
Q_DECLARE_METATYPE(MailRule)
using RuleDialogEdit = std::function<void(RuleDialog &)>;
// A function as a column lets a data row bring its own steps, which bodies() runs on a dialog it
// has just opened.
Q_DECLARE_METATYPE(RuleDialogEdit)

namespace {

// The folder picker's expected counts rest on there being exactly two folders here.
QList<Folder> ruleDialogFolders()
{
    Folder inbox;
    inbox.id = QStringLiteral("f-inbox");
    inbox.name = kit::OutsideText(QStringLiteral("Inbox"));
    Folder promo;
    promo.id = QStringLiteral("f-promo");
    promo.name = kit::OutsideText(QStringLiteral("Promotions"));
    return {inbox, promo};
}

// The id is stored as given, so a caller can name a folder that ruleDialogFolders() does not have.
// The condition type and the enabled flag keep MailRule's defaults, which come out as
// FROM_CONTAINS and true in the expected bodies.
MailRule ruleDialogMoving(const QString &folderId)
{
    MailRule r;
    r.id = QStringLiteral("r1");
    r.name = kit::OutsideText(QStringLiteral("News"));
    r.conditionValue = kit::OutsideText(QStringLiteral("news"));
    r.actionType = QStringLiteral("MOVE_TO_FOLDER");
    r.actionValue = folderId;
    return r;
}

// Looks a control up by type and object name anywhere below the dialog. With assertions on, a
// renamed control or one of another type stops here rather than at its first use.
template<class T>
T *ruleDialogPart(RuleDialog &dialog, const char *key)
{
    T *part = dialog.findChild<T *>(QString::fromLatin1(key));
    Q_ASSERT(part);
    return part;
}

// Chooses by the item's data, not its label, so the tests do not depend on the display language.
// findData() returns -1 for a value that is not offered, and the box then has nothing selected.
void ruleDialogPick(RuleDialog &dialog, const char *key, const QVariant &value)
{
    QComboBox *box = ruleDialogPart<QComboBox>(dialog, key);
    box->setCurrentIndex(box->findData(value));
}

// Comparing the whole JSON text checks the order of the members and which ones are absent, not
// just their values. A refused submit becomes "(nothing)", which no JSON body can equal, so it
// shows up as a readable difference.
QString ruleDialogBodyText(const std::optional<MailRuleBody> &body)
{
    return body ? QString::fromUtf8(body->toJson().toJson()) : QStringLiteral("(nothing)");
}

} // namespace

// The tests work the dialog through its real controls and read the result in one of two ways: the
// saved signal after a click on Save, or the optional body that submit() returns. A dialog opened
// with std::nullopt edits a new rule; one opened with a MailRule starts from its stored values.
class RuleDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void seedOpensANewRule()
    {
        // The third argument is the seed: it lands in the condition's value, while the name stays
        // empty for the user to fill in.
        RuleDialog dialog(std::nullopt, ruleDialogFolders(), QStringLiteral("a+b@x.test"));
        // The expected title comes from the dialog's own texts, so the check holds in whichever
        // language is active.
        QCOMPARE(ruleDialogPart<QLabel>(dialog, "ruleDialogTitle")->text(), viewTexts(&dialog).rulesNew());
        QCOMPARE(ruleDialogPart<QLineEdit>(dialog, "ruleConditionValue")->text(),
                 QStringLiteral("a+b@x.test"));
        QVERIFY(ruleDialogPart<QLineEdit>(dialog, "ruleNameField")->text().isEmpty());
        // A new rule starts on a condition and an action that need nothing more than the seed and
        // a name: MARK_AS_READ takes no value, as the body at the end shows.
        QCOMPARE(ruleDialogPart<QComboBox>(dialog, "ruleConditionType")->currentData().toString(),
                 QStringLiteral("FROM_CONTAINS"));
        QCOMPARE(ruleDialogPart<QComboBox>(dialog, "ruleActionType")->currentData().toString(),
                 QStringLiteral("MARK_AS_READ"));
        QVERIFY(ruleDialogPart<QCheckBox>(dialog, "ruleEnabledSwitch")->isChecked());
        QVERIFY(!ruleDialogPart<QCheckBox>(dialog, "ruleStopSwitch")->isChecked());
        // Nothing is handed back while the name is blank, spaces included.
        ruleDialogPart<QLineEdit>(dialog, "ruleNameField")->setText(QStringLiteral("   "));
        // The same spy covers both clicks, so the count going from 0 to 1 ties the one signal to
        // the second click, after the name became valid.
        QSignalSpy saved(&dialog, &RuleDialog::saved);
        ruleDialogPart<QPushButton>(dialog, "saveRuleButton")->click();
        QCOMPARE(saved.count(), 0);
        ruleDialogPart<QLineEdit>(dialog, "ruleNameField")->setText(QStringLiteral(" Tri "));
        ruleDialogPart<QPushButton>(dialog, "saveRuleButton")->click();
        QCOMPARE(saved.count(), 1);
        // The first argument of the first emission is the body. The name " Tri " comes back as
        // "Tri", and the unused second condition, exception and action value are left out instead
        // of being written as null.
        QCOMPARE(ruleDialogBodyText(saved.at(0).at(0).value<MailRuleBody>()),
                 QStringLiteral(
                     R"({"name":"Tri","enabled":true,"conditionType":"FROM_CONTAINS",)"
                     R"("conditionValue":"a+b@x.test","actionType":"MARK_AS_READ","stopProcessing":false})"));
    }

    // ruleDialogFolders() supplies two items. "f-promo" is one of them, so the count stays 2 and
    // its name is shown; "f-gone" is not, so a third item appears, labelled with the id itself for
    // want of a name.
    void folderPicker_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("items");
        QTest::newRow("folder in the list") << "f-promo"
                                            << "Promotions" << 2;
        // The stored id stays selected as an extra item: the replace would drop the target.
        QTest::newRow("folder gone") << "f-gone"
                                     << "f-gone" << 3;
    }
    void folderPicker()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(int, items);
        RuleDialog dialog(ruleDialogMoving(stored), ruleDialogFolders(), std::nullopt);
        auto *folder = ruleDialogPart<QComboBox>(dialog, "ruleFolderSelect");
        QCOMPARE(folder->count(), items);
        QCOMPARE(folder->currentText(), shown);
        // Renaming is the sole edit, so the action value handed back must come from what the
        // picker selected when it opened.
        ruleDialogPart<QLineEdit>(dialog, "ruleNameField")->setText(QStringLiteral("Renamed"));
        const std::optional<MailRuleBody> body = dialog.submit();
        QVERIFY(body);
        QCOMPARE(body->name, QStringLiteral("Renamed"));
        QCOMPARE(body->actionValue, std::optional<QString>(stored));
    }

    // All rows but the last two start from the same moving rule, so what differs between their
    // expected bodies comes from the edit alone.
    void bodies_data()
    {
        QTest::addColumn<MailRule>("existing");
        QTest::addColumn<RuleDialogEdit>("edit");
        QTest::addColumn<QString>("expected");
        const MailRule moving = ruleDialogMoving(QStringLiteral("f-promo"));
        // The value of two spaces counts as empty once trimmed. The picked type is then dropped
        // with it, and the half-filled pair does not stop the save.
        QTest::newRow("second condition without a value is left out")
            << moving << RuleDialogEdit([](RuleDialog &d) {
                   ruleDialogPick(d, "ruleCondition2Type", QStringLiteral("SUBJECT_CONTAINS"));
                   ruleDialogPart<QLineEdit>(d, "ruleCondition2Value")->setText(QStringLiteral("  "));
               })
            << R"({"name":"News","enabled":true,"conditionType":"FROM_CONTAINS","conditionValue":"news",)"
               R"("actionType":"MOVE_TO_FOLDER","actionValue":"f-promo","stopProcessing":false})";
        // " sale " and " me " lose their outer spaces. The second condition stands between the
        // first one and the action, and the exception follows the action value.
        QTest::newRow("both pairs trimmed, in order")
            << moving << RuleDialogEdit([](RuleDialog &d) {
                   ruleDialogPick(d, "ruleCondition2Type", QStringLiteral("SUBJECT_CONTAINS"));
                   ruleDialogPart<QLineEdit>(d, "ruleCondition2Value")->setText(QStringLiteral(" sale "));
                   ruleDialogPick(d, "ruleExceptionType", QStringLiteral("TO_CONTAINS"));
                   ruleDialogPart<QLineEdit>(d, "ruleExceptionValue")->setText(QStringLiteral(" me "));
                   ruleDialogPart<QCheckBox>(d, "ruleStopSwitch")->setChecked(true);
               })
            << R"({"name":"News","enabled":true,"conditionType":"FROM_CONTAINS","conditionValue":"news",)"
               R"("condition2Type":"SUBJECT_CONTAINS","condition2Value":"sale","actionType":"MOVE_TO_FOLDER",)"
               R"("actionValue":"f-promo","exceptionType":"TO_CONTAINS","exceptionValue":"me","stopProcessing":true})";
        // QVariant() selects the choice that has no type. The exception's type goes, and the "me"
        // typed before must go with it, or the body would hold a value without a type.
        QTest::newRow("exception cleared after typing")
            << moving << RuleDialogEdit([](RuleDialog &d) {
                   ruleDialogPick(d, "ruleExceptionType", QStringLiteral("TO_CONTAINS"));
                   ruleDialogPart<QLineEdit>(d, "ruleExceptionValue")->setText(QStringLiteral("me"));
                   ruleDialogPick(d, "ruleExceptionType", QVariant());
               })
            << R"({"name":"News","enabled":true,"conditionType":"FROM_CONTAINS","conditionValue":"news",)"
               R"("actionType":"MOVE_TO_FOLDER","actionValue":"f-promo","stopProcessing":false})";
        // The category starts from the rule's action value whatever action that value belonged to.
        // Here it is the folder id "f-promo", so switching the action without typing hands back
        // "f-promo" as the category.
        QTest::newRow("category starts on the stored value")
            << moving << RuleDialogEdit([](RuleDialog &d) {
                   ruleDialogPick(d, "ruleActionType", QStringLiteral("APPLY_CATEGORY"));
               })
            << R"({"name":"News","enabled":true,"conditionType":"FROM_CONTAINS","conditionValue":"news",)"
               R"("actionType":"APPLY_CATEGORY","actionValue":"f-promo","stopProcessing":false})";
        // The rule still has "f-promo" stored, but FLAG takes no value, so the member has to
        // disappear from the body.
        QTest::newRow("flag never carries a value")
            << moving << RuleDialogEdit([](RuleDialog &d) {
                   ruleDialogPick(d, "ruleActionType", QStringLiteral("FLAG"));
               })
            << R"({"name":"News","enabled":true,"conditionType":"FROM_CONTAINS","conditionValue":"news",)"
               R"("actionType":"FLAG","stopProcessing":false})";
        // DELETE needs no folder, yet passing through it must not reset the picker: on the way
        // back "f-promo" is still selected.
        QTest::newRow("away and back keeps the folder")
            << moving << RuleDialogEdit([](RuleDialog &d) {
                   ruleDialogPick(d, "ruleActionType", QStringLiteral("DELETE"));
                   ruleDialogPick(d, "ruleActionType", QStringLiteral("MOVE_TO_FOLDER"));
               })
            << R"({"name":"News","enabled":true,"conditionType":"FROM_CONTAINS","conditionValue":"news",)"
               R"("actionType":"MOVE_TO_FOLDER","actionValue":"f-promo","stopProcessing":false})";
        // Both types lie outside what the editor offers. Opening and saving without an edit must
        // return them unchanged, together with the action's value, or a mere look at the rule
        // would alter it.
        MailRule unknown = moving;
        unknown.conditionType = QStringLiteral("BODY_CONTAINS");
        unknown.actionType = QStringLiteral("FORWARD");
        unknown.actionValue = QStringLiteral("boss@x.test");
        QTest::newRow("unknown types kept as they are")
            << unknown << RuleDialogEdit([](RuleDialog &) {})
            << R"({"name":"News","enabled":true,"conditionType":"BODY_CONTAINS","conditionValue":"news",)"
               R"("actionType":"FORWARD","actionValue":"boss@x.test","stopProcessing":false})";
        QTest::newRow("unknown condition replaced when another is picked")
            << unknown << RuleDialogEdit([](RuleDialog &d) {
                   ruleDialogPick(d, "ruleConditionType", QStringLiteral("TO_CONTAINS"));
                   ruleDialogPick(d, "ruleActionType", QStringLiteral("MARK_AS_READ"));
               })
            << R"({"name":"News","enabled":true,"conditionType":"TO_CONTAINS","conditionValue":"news",)"
               R"("actionType":"MARK_AS_READ","stopProcessing":false})";
    }
    void bodies()
    {
        QFETCH(MailRule, existing);
        QFETCH(RuleDialogEdit, edit);
        QFETCH(QString, expected);
        // No seed is passed, because the condition's value comes from the existing rule.
        RuleDialog dialog(existing, ruleDialogFolders(), std::nullopt);
        edit(dialog);
        QCOMPARE(ruleDialogBodyText(dialog.submit()), expected);
    }

    // The second condition's box treats an unknown type as the folder picker treats a missing
    // folder: the raw text is one of the items, is selected, and is counted among the five.
    void unknownTypeShowsItsRawText()
    {
        MailRule rule = ruleDialogMoving(QStringLiteral("f-promo"));
        rule.condition2Type = QStringLiteral("CC_CONTAINS");
        rule.condition2Value = kit::OutsideText(QStringLiteral("x"));
        RuleDialog dialog(rule, ruleDialogFolders(), std::nullopt);
        auto *second = ruleDialogPart<QComboBox>(dialog, "ruleCondition2Type");
        QCOMPARE(second->count(), 5);
        QCOMPARE(second->currentText(), QStringLiteral("CC_CONTAINS"));
        QCOMPARE(ruleDialogPart<QLineEdit>(dialog, "ruleCondition2Value")->text(), QStringLiteral("x"));
    }

    // With no folders and no stored rule the picker stays empty, since the extra item appears for
    // a stored folder id and there is none here.
    void cancelHandsBackNothing()
    {
        RuleDialog dialog(std::nullopt, {}, std::nullopt);
        QSignalSpy cancelled(&dialog, &RuleDialog::cancelled);
        QSignalSpy saved(&dialog, &RuleDialog::saved);
        ruleDialogPart<QPushButton>(dialog, "cancelRuleButton")->click();
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(saved.count(), 0);
        QCOMPARE(ruleDialogPart<QComboBox>(dialog, "ruleFolderSelect")->count(), 0);
    }
};

// The dialog is made of widgets, which need a QApplication. QTEST_MAIN creates one when the
// widgets module is in use; the guiless variant would not.
QTEST_MAIN(RuleDialogTest)
#include "rule_dialog_test.moc"
