/*
 * Checks the contact editor, the helpers that share a card or build a phone link, and the rows of
 * the contact list, all without a server. The editor tests build a ContactEditorDialog from a
 * stored card, from none, or from a stored card plus a typed one, change fields found by object
 * name, and compare the card that submit() returns. The recurring rule is that cleaned text is for
 * display, while a value nobody touched must come back exactly as it was stored. Each test makes
 * its own cards and dialogs; what they share is the language set once at the start.
 */
#include "features/account/presentation/contact_actions.h"
#include "features/account/presentation/contact_editor_dialog.h"
#include "features/account/presentation/contacts_list_view.h"
#include "support/english_catalogue.h"
#include "support/outside_text_rows.h"
#include "support/system_language.h"
#include "support/test_group.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class ContactEditorTest : public QObject {
    Q_OBJECT

    static QLineEdit *edit(QWidget *dialog, const char *key)
    {
        // The key is the field's object name in the dialog, so renaming a field there means
        // changing it in these tests too.
        return dialog->findChild<QLineEdit *>(QString::fromLatin1(key));
    }

private Q_SLOTS:
    // The tests below compare button texts and the dialog title with their English wording, so the
    // language is fixed before the first of them.
    void initTestCase() { useSystemLanguage("en"); }

    // A 0 for month, day or year means that part was not picked. The part then comes from the
    // start date or, without one, from a default.
    void dateTrio_data()
    {
        QTest::addColumn<QDate>("start"); // invalid = no date
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("expected");
        const QDate today(2026, 12, 15);
        // With no date yet, the day is joined to January and to the year of the reference date,
        // 2026. The reference month, December, is not used.
        QTest::newRow("day 31 on an empty date") << QDate() << 0 << 31 << 0 << QDate(2026, 1, 31);
        // The day gives way when the new month is shorter: 31 becomes 29, as February 2024 is in a
        // leap year.
        QTest::newRow("31 March 2024, then February")
            << QDate(2024, 3, 31) << 2 << 0 << 0 << QDate(2024, 2, 29);
        // A new year can shorten the month too: 29 February does not exist in 2023, so the day
        // drops to 28.
        QTest::newRow("29 February 2024, then 2023")
            << QDate(2024, 2, 29) << 0 << 0 << 2023 << QDate(2023, 2, 28);
        // The missing day starts at 1, not at the 15 of the reference date.
        QTest::newRow("month on an empty date") << QDate() << 4 << 0 << 0 << QDate(2026, 4, 1);
        QTest::newRow("day clamped in April") << QDate(2025, 4, 10) << 0 << 31 << 0 << QDate(2025, 4, 30);
        // The year 1900 has to survive a change of month, even though it lies far from the
        // reference year.
        QTest::newRow("stored old year kept by a month pick")
            << QDate(1900, 5, 5) << 6 << 0 << 0 << QDate(1900, 6, 5);
        Q_UNUSED(today);
    }
    void dateTrio()
    {
        QFETCH(QDate, start);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, year);
        QFETCH(QDate, expected);
        // Rows mark "no date" with an invalid QDate, while assemble takes an empty optional, so
        // one is turned into the other here. The fixed reference date keeps the results
        // independent of the day the tests run.
        const std::optional<QDate> current = start.isValid() ? std::optional(start) : std::nullopt;
        QCOMPARE(ContactDateTrio::assemble(current, month, day, year, QDate(2026, 12, 15)), expected);
    }

    void safeFileNames_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        // The space and the bracket in " (" are replaced together by one underscore, and the
        // closing bracket leaves one at the end.
        QTest::newRow("runs become one underscore") << "Sales team (Paris)"
                                                    << "Sales_team_Paris_";
        QTest::newRow("accented letter") << "Zoé"
                                         << "Zo_";
        // A name made up only of replaced characters still gives "_"; the fallback word "contact"
        // in the next row is for an empty label.
        QTest::newRow("other script only") << "東京"
                                           << "_";
        QTest::newRow("empty") << ""
                               << "contact";
        QTest::newRow("address keeps its dots") << "ann.lee@x.test"
                                                << "ann.lee_x.test";
    }
    void safeFileNames()
    {
        QFETCH(QString, label);
        QFETCH(QString, expected);
        QCOMPARE(contact_actions::safeFileName(label), expected);
    }

    // A card's file is written whatever its name's length: a name over the file system's limit
    // is cut, its ".vcf" kept.
    void shareVCardWritesTheFile_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("short") << "Ann Lee"
                               << "Ann_Lee.vcf";
        // The cut leaves room for the extension: 176 letters and the 4 characters of ".vcf" make
        // 180.
        QTest::newRow("300 letters") << QString(300, u'a') << QString(176, u'a') + QStringLiteral(".vcf");
        // The label is 12 characters repeated 83334 times, 1000008 in all. Each repeat turns into
        // the 12 characters "Dr._Ann_Lee_", so 15 of them, 180 characters, are enough to take the
        // expected first 176 from.
        QTest::newRow("a million characters, words and dots")
            << QStringLiteral("Dr. Ann Lee ").repeated(83334)
            << QStringLiteral("Dr._Ann_Lee_").repeated(15).left(176) + QStringLiteral(".vcf");
    }
    void shareVCardWritesTheFile()
    {
        QFETCH(QString, label);
        QFETCH(QString, fileName);
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        // shareVCard is not told where to save, so HOME is pointed at a temporary directory and
        // the file lands in the Downloads folder made there.
        qputenv("HOME", home.path().toUtf8());
        const QString folder = home.filePath(QStringLiteral("Downloads"));
        QVERIFY(QDir().mkpath(folder));
        Contact contact;
        contact.emailAddress = kit::OutsideText(QStringLiteral("ann@x.test"));
        contact.displayName = kit::OutsideText(label);
        const AppL10n &texts = english();
        const QString said = contact_actions::shareVCard(contact, texts);
        // HOME is put back before the comparisons, because a failing QCOMPARE leaves the method at
        // once and the following tests would keep the temporary path.
        qputenv("HOME", oldHome);
        QCOMPARE(said, texts.handoffSavedTo(fileName, QDir::toNativeSeparators(folder)));
        QVERIFY(QFile::exists(QDir(folder).filePath(fileName)));
        // The length is measured in UTF-8 bytes rather than characters, as file systems commonly
        // limit a name by its bytes.
        QVERIFY(fileName.toUtf8().size() <= 180);
    }

    // Spaces, brackets, dots and dashes are dropped, while digits and the leading plus stay. The 0
    // in "(0)" is a digit like the others, so it remains in the number.
    void telLinks()
    {
        QCOMPARE(contact_actions::telLink(QStringLiteral("+33 (0)1 23 45 67 89")),
                 QStringLiteral("tel:+330123456789"));
        QCOMPARE(contact_actions::telLink(QStringLiteral("01.23-45")), QStringLiteral("tel:012345"));
    }

    void newContactNeedsAnAddress()
    {
        ContactEditorDialog dialog(std::nullopt);
        // The dialog is moved away from the section with the address, so that the refused submit()
        // can be seen bringing it back to infos.
        dialog.setSection(ContactSection::notes);
        QVERIFY(!dialog.submit());
        QCOMPARE(dialog.section(), ContactSection::infos);
        // Surrounding spaces are trimmed from the address, and a city of spaces only counts as no
        // city: the expected card below leaves it unset.
        edit(&dialog, "contactEmailField")->setText(QStringLiteral("  new@x.test "));
        edit(&dialog, "contactCityField")->setText(QStringLiteral("   "));
        const std::optional<Contact> card = dialog.submit();
        QVERIFY(card);
        Contact expected;
        expected.emailAddress = kit::OutsideText(QStringLiteral("new@x.test"));
        // A new card carries this address type although nobody chose one, so the expected card
        // needs it as well.
        expected.addressType = QStringLiteral("Accueil");
        QCOMPARE(*card, expected);
    }

    // A card with only a display name is split at its first space: "Alpha" becomes the first name
    // and "Beta Gamma" the last name. Saving joins them again into the same display name.
    void namesSplitAndRebuilt()
    {
        Contact c;
        c.id = QStringLiteral("c1");
        c.emailAddress = kit::OutsideText(QStringLiteral("a@x.test"));
        c.displayName = kit::OutsideText(QStringLiteral("Alpha Beta Gamma"));
        ContactEditorDialog dialog(c);
        QCOMPARE(edit(&dialog, "contactFirstNameField")->text(), QStringLiteral("Alpha"));
        QCOMPARE(edit(&dialog, "contactNameField")->text(), QStringLiteral("Beta Gamma"));
        const Contact saved = *dialog.submit();
        QCOMPARE(saved.id, QStringLiteral("c1"));
        QCOMPARE(kit::rawForWire(saved.displayName), std::optional(QStringLiteral("Alpha Beta Gamma")));

        // One stored name part is enough to stop the split: the first name stays empty although
        // the display name has three words. The saved display name is then rebuilt from the parts
        // and becomes "Lee".
        Contact onlyLast = c;
        onlyLast.lastName = kit::OutsideText(QStringLiteral("Lee"));
        ContactEditorDialog second(onlyLast);
        QCOMPARE(edit(&second, "contactFirstNameField")->text(), QString());
        QCOMPARE(kit::rawForWire(second.submit()->displayName), std::optional(QStringLiteral("Lee")));
    }

    // A combo box can only select what it lists. The dialog must therefore remember a stored value
    // it has no entry for, and not save the empty selection in its place.
    void storedValuesOutsideTheChoicesAreKept()
    {
        Contact c;
        c.emailAddress = kit::OutsideText(QStringLiteral("a@x.test"));
        c.addressType = QStringLiteral("Maison secondaire");
        c.birthday = QDate(1890, 1, 2);
        ContactEditorDialog dialog(c);
        auto *type = dialog.findChild<QComboBox *>(QStringLiteral("contactAddressTypeField"));
        // Index -1 means nothing is selected, so the type compared after submit() cannot have come
        // from the combo box's selection.
        QCOMPARE(type->currentIndex(), -1);
        auto *trio = dialog.findChild<ContactDateTrio *>();
        QCOMPARE(trio->yearPicker()->currentIndex(), -1);
        const Contact saved = *dialog.submit();
        QCOMPARE(saved.addressType, c.addressType);
        QCOMPARE(saved.birthday, c.birthday);
    }

    void favouriteToggleAndLayouts()
    {
        ContactEditorDialog dialog(std::nullopt);
        auto *favourite = dialog.findChild<QPushButton *>(QStringLiteral("contactFavoriteToggle"));
        // 832 is the narrowest width that still gets the wide layout; 831, used further down, is
        // the first narrow one.
        dialog.setWindowWidth(832);
        QVERIFY(!dialog.isNarrow());
        QCOMPARE(favourite->text(), QStringLiteral("Add to favorites"));
        favourite->click();
        QCOMPARE(favourite->text(), QStringLiteral("Favorite"));
        favourite->click();
        // The second click switched the favourite off again, yet the narrow button reads
        // "Favorite", the text the wide one shows when it is on. The state is therefore checked
        // through submit() and not through the text.
        dialog.setWindowWidth(831);
        QVERIFY(dialog.isNarrow());
        QCOMPARE(favourite->text(), QStringLiteral("Favorite"));
        dialog.findChild<QLineEdit *>(QStringLiteral("contactEmailField"))->setText(QStringLiteral("a@x.test"));
        QVERIFY(!dialog.submit()->favorite);
    }

    // A stored card whose texts hold bidi controls: the fields show them without, and Save
    // gives back, field for field, what the person did not change exactly as it was stored
    // and what they changed as typed.
    void untouchedFieldsGoBackAsStored()
    {
        // U+202E reverses the direction of the text after it. It is put in the middle of the
        // values, where trimming the ends could not remove it.
        const QString rlo(QChar(0x202E));
        Contact stored;
        stored.id = QStringLiteral("c1");
        stored.emailAddress = kit::OutsideText(QStringLiteral("ann") + rlo + QStringLiteral("@x.test"));
        stored.firstName = kit::OutsideText(QStringLiteral("Ann") + rlo + QStringLiteral("eiv"));
        stored.lastName = kit::OutsideText(QStringLiteral("Lee") + QChar(0x2066));
        // The display name is joined from the raw parts, controls included, so that it matches the
        // stored names exactly.
        stored.displayName = kit::OutsideText(stored.firstName->rawForWire() + QLatin1Char(' ')
                                              + stored.lastName->rawForWire());
        // The loop runs over pointers to members, so each of these optional texts gets the same
        // value with a control inside. A text field added to Contact has to be listed here to be
        // covered.
        for (std::optional<kit::OutsideText> Contact::*member :
             {&Contact::phoneWork, &Contact::category, &Contact::company, &Contact::jobTitle,
              &Contact::department, &Contact::officeLocation, &Contact::companyPhonetic,
              &Contact::addressStreet, &Contact::addressCity, &Contact::addressRegion,
              &Contact::addressCountry, &Contact::addressPostcode, &Contact::partnerName, &Contact::website,
              &Contact::notes})
            stored.*member = kit::OutsideText(QStringLiteral("v") + rlo + QStringLiteral("fdp.exe"));
        stored.addressType = QStringLiteral("Bureau");

        ContactEditorDialog untouched(stored);
        QCOMPARE(edit(&untouched, "contactFirstNameField")->text(), QStringLiteral("Anneiv"));
        QCOMPARE(edit(&untouched, "contactCityField")->text(), QStringLiteral("vfdp.exe"));
        QCOMPARE(untouched.findChild<QPlainTextEdit *>(QStringLiteral("contactNotesField"))->toPlainText(),
                 QStringLiteral("vfdp.exe"));
        // Whole cards are compared, so a single field saved from its cleaned display text would
        // fail here.
        QCOMPARE(*untouched.submit(), stored);

        // Only the city is changed. It comes back trimmed, and the other fields must still hold
        // their controls, which shows that the choice between stored and typed is made field by
        // field.
        ContactEditorDialog edited(stored);
        edit(&edited, "contactCityField")->setText(QStringLiteral(" Dakar "));
        Contact expected = stored;
        expected.addressCity = kit::OutsideText(QStringLiteral("Dakar"));
        QCOMPARE(*edited.submit(), expected);

        // Back after a failed save: the typed city as typed, the rest still as stored.
        ContactEditorDialog again(stored, nullptr, expected);
        // The third argument fills the fields, here with the edited card, while the first remains
        // the stored card.
        QCOMPARE(edit(&again, "contactCityField")->text(), QStringLiteral("Dakar"));
        QCOMPARE(edit(&again, "contactCompanyField")->text(), QStringLiteral("vfdp.exe"));
        QCOMPARE(*again.submit(), expected);
    }

    // A card's row: one line each for its label and its job, without bidi controls.
    void listRowsShowOneCleanLine_data() { addOutsideTextRows(); }
    void listRowsShowOneCleanLine()
    {
        QFETCH(QString, raw);
        QFETCH(QString, shown);
        Contact c;
        c.id = QStringLiteral("c1");
        c.emailAddress = kit::OutsideText(QStringLiteral("a@x.test"));
        c.displayName = kit::OutsideText(raw);
        c.jobTitle = kit::OutsideText(raw);
        ContactsListModel model;
        model.setContacts({c});
        // The same raw text serves as name and job title, so all three roles are held to the same
        // cleaned line from the row's data.
        QCOMPARE(model.index(0).data(Qt::DisplayRole).toString(), shown);
        QCOMPARE(model.index(0).data(Qt::AccessibleTextRole).toString(), shown);
        QCOMPARE(model.index(0).data(ContactsListModel::SubtitleRole).toString(), shown);
        // Cleaning happens when a role is asked for; the contact held by the model keeps its raw
        // text.
        QCOMPARE(model.contacts().constFirst(), c);
    }

    // After a failed save the editor opens on the card as typed, not the stored one, and
    // saves it back unchanged.
    void typedCardComesBack()
    {
        Contact stored;
        stored.id = QStringLiteral("c1");
        stored.emailAddress = kit::OutsideText(QStringLiteral("a@x.test"));
        stored.displayName = kit::OutsideText(QStringLiteral("Alpha Beta"));
        Contact typed = stored;
        typed.firstName = kit::OutsideText(QStringLiteral("Awa"));
        // The last name was emptied by the person. The dialog must show it empty and not fill it
        // again from the stored "Alpha Beta".
        typed.lastName = std::nullopt;
        typed.displayName = kit::OutsideText(QStringLiteral("Awa"));
        typed.phoneWork = kit::OutsideText(QStringLiteral("+221 77"));
        typed.birthday = QDate(1990, 5, 6);
        typed.favorite = true;
        typed.addressType = QStringLiteral("Bureau");
        ContactEditorDialog dialog(stored, nullptr, typed);
        // The title shows that the dialog still treats this as a change to an existing card,
        // although its fields come from the typed one.
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("contactEditorTitle"))->text(),
                 QStringLiteral("Edit the contact"));
        QCOMPARE(edit(&dialog, "contactFirstNameField")->text(), QStringLiteral("Awa"));
        QCOMPARE(edit(&dialog, "contactNameField")->text(), QString());
        QCOMPARE(edit(&dialog, "contactPhoneField")->text(), QStringLiteral("+221 77"));
        QCOMPARE(*dialog.submit(), typed);
    }
};

RZ_TEST_CLASS(ContactEditorTest)
#include "contact_editor_test.moc"
