// The contacts module as a person uses it: reached from the rail, a card created through the
// editor by mouse and by keyboard, a row's search and write actions, and the way back to mail.
#include "app/shell/module_page_frame.h"
#include "app/shell/module_rail.h"
#include "app/shell/title_bar.h"
#include "core/widgets/sideways_band.h"
#include "features/account/presentation/contacts_list_view.h"
#include "features/account/presentation/contacts_screen.h"
#include "features/messages/presentation/compose/recipient_field.h"
#include "support/file_dialog_input.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

namespace {

using J = JourneyHarness;

ContactsListView *contactsList()
{
    return J::find<ContactsListView>(QStringLiteral("contactsList"));
}

int rowOfAddress(const QString &address)
{
    ContactsListView *list = contactsList();
    if (!list)
        return -1;
    const QList<Contact> &cards = list->contactsModel()->contacts();
    for (int i = 0; i < cards.size(); ++i)
        if (cards.at(i).emailAddress == address)
            return i;
    return -1;
}

bool clickRowAction(const QString &address, ContactRowAction action)
{
    ContactsListView *list = contactsList();
    const int row = rowOfAddress(address);
    if (!list || row < 0)
        return false;
    list->scrollTo(list->contactsModel()->index(row));
    return J::click(list->viewport(), {}, list->actionRect(row, action).center());
}

QStringList contactsRibbonScrollBars(QWidget *band)
{
    QStringList shown;
    for (QScrollBar *bar : band->findChildren<QScrollBar *>())
        if (bar->isVisible())
            shown << bar->objectName();
    return shown;
}

} // namespace

class ContactsJourneyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<JourneyHarness> journey_;

    bool openContacts()
    {
        if (!journey_->signIn() || !J::click(QStringLiteral("railContacts")))
            return false;
        return J::waitFor([this] {
            return journey_->location() == u"/contacts" && contactsList()
                   && rowOfAddress(QStringLiteral("leo.martin@example.test")) >= 0;
        });
    }

private Q_SLOTS:
    void init() { journey_ = std::make_unique<JourneyHarness>(); }
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey_.reset();
    }

    void railOpensContactsAndLeadsBackToMail()
    {
        QVERIFY(openContacts());
        auto *page = J::find<ModulePageFrame>(QStringLiteral("contactsPage"));
        QVERIFY(page);
        QVERIFY(page->titleBar()->isVisible());
        QVERIFY(page->rail()->isVisible());
        QCOMPARE(page->rail()->target(), ModuleRailTarget::contacts);
        QVERIFY(J::click(QStringLiteral("railMail")));
        QVERIFY(J::waitFor([this] { return journey_->location().startsWith(QStringLiteral("/mail/INBOX")); }));
    }

    void newContactByMouse()
    {
        QVERIFY(openContacts());
        QVERIFY(J::click(QStringLiteral("addContactButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("contactEditorDialog")); }));
        QVERIFY(J::click(QStringLiteral("contactFirstNameField")));
        J::type(QStringLiteral("Awa"));
        QVERIFY(J::click(QStringLiteral("contactNameField")));
        J::type(QStringLiteral("Ndiaye"));
        QVERIFY(J::click(QStringLiteral("contactEmailField")));
        J::type(QStringLiteral("awa.ndiaye@x.test"));
        QVERIFY(J::click(QStringLiteral("saveContactButton")));
        QVERIFY(J::waitFor([] { return rowOfAddress(QStringLiteral("awa.ndiaye@x.test")) >= 0; }));
        const Contact card = contactsList()->contactsModel()->contacts().at(
            rowOfAddress(QStringLiteral("awa.ndiaye@x.test")));
        QCOMPARE(card.label(), QStringLiteral("Awa Ndiaye"));
    }

    void newContactByKeyboard()
    {
        QVERIFY(openContacts());
        QVERIFY(J::click(QStringLiteral("addContactButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("contactEditorDialog")); }));
        QVERIFY(J::click(QStringLiteral("contactEmailField")));
        J::type(QStringLiteral("clavier@x.test"));
        // From the address field the Tab key walks to the phone field, on to Save.
        QVERIFY(J::waitFor(
            [] { return J::focusWidget() && J::focusWidget()->objectName() == u"contactEmailField"; }));
        for (int i = 0;
             i < 40 && !(J::focusWidget() && J::focusWidget()->objectName() == u"saveContactButton"); ++i)
            J::press(Qt::Key_Tab);
        QCOMPARE(J::focusWidget()->objectName(), QStringLiteral("saveContactButton"));
        J::press(Qt::Key_Space);
        QVERIFY(J::waitFor([] { return rowOfAddress(QStringLiteral("clavier@x.test")) >= 0; }));
    }

    void importThroughTheFileDialog_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CRLF") << QByteArray("\r\n");
    }
    // Three cards with accents and folded lines, chosen in the real file dialog by typing the
    // path: the server holds the three, the notice counts them and the list shows them.
    void importThroughTheFileDialog()
    {
        QFETCH(QByteArray, lineEnd);
        QVERIFY(openContacts());
        const QStringList lines = {"BEGIN:VCARD",
                                   "VERSION:3.0",
                                   "FN:Hélène Dupré",
                                   "N:Dupré;Hélène;;;",
                                   "EMAIL;TYPE=WORK:helene.dupre@import.test",
                                   "NOTE:Une note assez longue qui est pli",
                                   " ée sur deux lignes",
                                   "END:VCARD",
                                   "BEGIN:VCARD",
                                   "VERSION:3.0",
                                   "FN:Zoë Ångström",
                                   "EMAIL;TYPE=WORK:zoe.ang",
                                   " strom@import.test",
                                   "END:VCARD",
                                   "BEGIN:VCARD",
                                   "VERSION:3.0",
                                   "FN:Jérôme Façon",
                                   "ORG:Société",
                                   "  Générale",
                                   "EMAIL;TYPE=WORK:jerome.facon@import.test",
                                   "END:VCARD"};
        const QString path = J::home() + QStringLiteral("/carnet.vcf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString &line : lines)
            file.write(line.toUtf8() + lineEnd);
        file.close();
        journey_->server().clearRequests();

        QVERIFY(J::click(QStringLiteral("ribbonImportContacts")));
        QVERIFY(chooseInFileDialog(path));
        QVERIFY(J::waitFor([] { return J::findByText(QStringLiteral("3 contact(s) imported.")); }));
        int posts = 0;
        for (const auto &r : journey_->server().requests())
            posts += r.method == u"POST" && r.path == u"/api/v1/accounts/acc-1/contacts" && r.status == 201;
        QCOMPARE(posts, 3);
        for (const char *address :
             {"helene.dupre@import.test", "zoe.angstrom@import.test", "jerome.facon@import.test"}) {
            const auto stored = journey_->server().server().db().one(
                QStringLiteral("SELECT card FROM contacts WHERE email_lower = ? AND deleted = 0"),
                {QString::fromLatin1(address)});
            QVERIFY2(stored, address);
        }
        QVERIFY(J::waitFor([] { return rowOfAddress(QStringLiteral("zoe.angstrom@import.test")) >= 0; }));
        const Contact helene = contactsList()->contactsModel()->contacts().at(
            rowOfAddress(QStringLiteral("helene.dupre@import.test")));
        QCOMPARE(helene.label(), QStringLiteral("Hélène Dupré"));
        const Contact jerome = contactsList()->contactsModel()->contacts().at(
            rowOfAddress(QStringLiteral("jerome.facon@import.test")));
        QCOMPARE(jerome.company.value_or(QString()), QStringLiteral("Société Générale"));
        auto *page = J::find<ModulePageFrame>(QStringLiteral("contactsPage"));
        const QStringList cuts = J::cutTexts(page);
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }

    // Retry on the error view: the list comes, and the search field behind, which the focus
    // chain may hand the keyboard to when the button goes, opens no suggestions by itself.
    void retryLeavesTheSearchSuggestionsClosed()
    {
        QVERIFY(journey_->signIn());
        localsuite::FaultRule failing;
        failing.method = QStringLiteral("GET");
        failing.path = QStringLiteral("/api/v1/accounts/acc-1/contacts");
        failing.status = 500;
        journey_->server().addFault(failing);
        QVERIFY(J::click(QStringLiteral("railContacts")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("contactsRetryButton")); }));
        QVERIFY(J::click(QStringLiteral("contactsRetryButton")));
        QVERIFY(J::waitFor([] { return rowOfAddress(QStringLiteral("leo.martin@example.test")) >= 0; }));
        QTest::qWait(300);
        QVERIFY(!J::find(QStringLiteral("searchSuggestionsPanel")));
        const QStringList cuts = J::cutTexts(J::find<ModulePageFrame>(QStringLiteral("contactsPage")));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }

    void rowSearchOpensTheMailSearch()
    {
        QVERIFY(openContacts());
        QVERIFY(clickRowAction(QStringLiteral("leo.martin@example.test"), ContactRowAction::search));
        QVERIFY(J::waitFor(
            [this] { return journey_->location() == u"/mail/INBOX?q=from%3Aleo.martin%40example.test"; }));
    }

    void writeToOpensComposeAddressedToTheCard()
    {
        QVERIFY(openContacts());
        QVERIFY(clickRowAction(QStringLiteral("leo.martin@example.test"), ContactRowAction::write));
        QVERIFY(J::waitFor([] {
            for (QWidget *top : QApplication::topLevelWidgets())
                for (RecipientField *field : top->findChildren<RecipientField *>())
                    if (field->isVisible()
                        && field->chips().contains(QStringLiteral("leo.martin@example.test")))
                        return true;
            return false;
        }));
        QVERIFY(journey_->location().startsWith(QStringLiteral("/mail/INBOX")));
    }

    // Narrower than its commands, the ribbon keeps its height and shows no scroll bar: the
    // arrow at its edge, or the keyboard focus, brings the last command into sight.
    void narrowRibbonScrollsSideways_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("width");
        QTest::newRow("light 800") << QStringLiteral("light") << 800;
        QTest::newRow("dark 839") << QStringLiteral("dark") << 839;
    }
    void narrowRibbonScrollsSideways()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        journey_.reset();
        JourneyHarness::Options options;
        options.theme = theme;
        options.size = QSize(width, 900);
        journey_ = std::make_unique<JourneyHarness>(options);
        QVERIFY(openContacts());
        auto *band = J::find<SidewaysBand>(QStringLiteral("contactsRibbon"));
        QVERIFY(band);
        QVERIFY2(contactsRibbonScrollBars(band).isEmpty(),
                 qPrintable(contactsRibbonScrollBars(band).join(',')));
        QCOMPARE(band->height(), 60);
        J::saveScreenshot(QStringLiteral("contacts-ribbon-%1-%2").arg(theme).arg(width));

        // By mouse: the right arrow until the assistant shows, then the assistant itself.
        const QString last = QStringLiteral("ribbonVelboIqContacts");
        QVERIFY(!band->isInSight(J::find(last)));
        QVERIFY(J::clickUntil(QStringLiteral("ribbonScrollRight"),
                              [&] { return band->isInSight(J::find(last)); }));
        QVERIFY(!J::find(QStringLiteral("ribbonScrollRight")));
        QVERIFY(J::find(QStringLiteral("ribbonScrollLeft")));
        QVERIFY(J::click(last));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("velboIqDialog")); }));
        J::press(Qt::Key_Escape);
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("appDialogRoute")); }));

        // By keyboard: back at the start, Tab walks onto the assistant and brings it into sight.
        for (int i = 0; i < 10 && J::find(QStringLiteral("ribbonScrollLeft")); ++i)
            QVERIFY(J::click(QStringLiteral("ribbonScrollLeft")));
        QVERIFY(!band->isInSight(J::find(last)));
        for (int i = 0; i < 60 && !(J::focusWidget() && J::focusWidget()->objectName() == last); ++i)
            J::press(Qt::Key_Tab);
        QCOMPARE(J::focusWidget()->objectName(), last);
        QVERIFY(band->isInSight(J::find(last)));
        J::press(Qt::Key_Space);
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("velboIqDialog")); }));
    }

    void noCutText_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        for (const char *theme : {"light", "dark"})
            for (QSize size : {QSize(800, 900), QSize(1400, 900), QSize(800, 700)})
                QTest::addRow("%s %dx%d", theme, size.width(), size.height())
                    << QString::fromLatin1(theme) << size.width() << size.height();
    }
    // The page, its drawer, and the editor empty and with a card's words in it: in a short
    // window the editor scrolls rather than squeezing its fields over their text.
    void noCutText()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        QFETCH(int, height);
        journey_.reset();
        JourneyHarness::Options options;
        options.theme = theme;
        options.size = QSize(width, height);
        journey_ = std::make_unique<JourneyHarness>(options);
        QVERIFY(openContacts());
        auto *page = J::find<ModulePageFrame>(QStringLiteral("contactsPage"));
        QVERIFY(page);
        QStringList cuts = J::cutTexts(page);
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        if (page->isNarrow()) {
            QVERIFY(J::click(QStringLiteral("contactsSidebarToggle")));
            QVERIFY(J::waitFor([page] { return page->isDrawerOpen(); }));
            cuts = J::cutTexts(page);
            QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
            J::press(Qt::Key_Escape);
        }
        QVERIFY(J::click(QStringLiteral("addContactButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("contactEditorDialog")); }));
        cuts = J::cutTexts(J::find(QStringLiteral("contactEditorDialog")));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        J::saveScreenshot(QStringLiteral("contacts-editor-%1-%2x%3").arg(theme).arg(width).arg(height));
        J::press(Qt::Key_Escape);
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("contactEditorDialog")); }));

        const int row = rowOfAddress(QStringLiteral("leo.martin@example.test"));
        QVERIFY(row >= 0);
        QVERIFY(J::click(contactsList()->viewport(), {}, contactsList()->rowRect(row).center()));
        QVERIFY(J::waitFor([] { return J::find<QWidget>(QStringLiteral("ribbonEditContact"))->isEnabled(); }));
        QVERIFY(J::click(QStringLiteral("ribbonEditContact")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("contactEditorDialog")); }));
        cuts = J::cutTexts(J::find(QStringLiteral("contactEditorDialog")));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        J::saveScreenshot(QStringLiteral("contacts-editor-card-%1-%2x%3").arg(theme).arg(width).arg(height));
    }
};

RZ_TEST_CLASS(ContactsJourneyTest)
#include "contacts_journey_test.moc"
