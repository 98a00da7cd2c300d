// The organisation explorer as a person uses it: reached from the rail (frame, rail and title
// bar there), a card that writes to its person, the padding either side of 1100 px, and no
// cut text in either theme.
#include "app/shell/module_page_frame.h"
#include "app/shell/module_rail.h"
#include "app/shell/title_bar.h"
#include "features/messages/presentation/compose/recipient_field.h"
#include "features/organisation/presentation/org_explorer_screen.h"
#include "features/organisation/presentation/org_people_row.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QApplication>
#include <QScrollBar>
#include <QtTest>

namespace {

using J = JourneyHarness;

OrgExplorerScreen *orgScreen()
{
    // The screen is looked up by object name at each call, so no pointer is kept from one harness
    // to the next when a test rebuilds journey_.
    return J::find<OrgExplorerScreen>(QStringLiteral("orgExplorerScreen"));
}

// An empty list stands for three cases: no screen, a screen whose state is not OrgExplorerLoaded,
// and a loaded one with no people. Tests therefore check the size before they read an entry.
QList<Correspondent> orgPeople()
{
    OrgExplorerScreen *screen = orgScreen();
    if (!screen)
        return {};
    const auto *loaded = std::get_if<OrgExplorerLoaded>(&screen->cubit()->state());
    return loaded ? loaded->people : QList<Correspondent>();
}

// A shown compose window's recipients are exactly this address.
bool composingTo(const QString &address)
{
    // Compose fields are searched through the top-level windows and their descendants at any
    // depth. The chips are compared as a whole list, so a field holding this address and a second
    // one does not match.
    for (QWidget *top : QApplication::topLevelWidgets())
        for (RecipientField *field : top->findChildren<RecipientField *>())
            if (field->isVisible() && field->chips() == QStringList{address})
                return true;
    return false;
}

OrgPeopleRow *peopleRow()
{
    return J::find<OrgPeopleRow>(QStringLiteral("orgPeopleRow"));
}

// A click on the card of `address` in the row of cards.
bool clickCard(const QString &address)
{
    // An empty rectangle counts as no card, so the helper returns false instead of clicking at a
    // meaningless point. The centre is given to the viewport, whose coordinates the card
    // rectangles are used in.
    OrgPeopleRow *row = peopleRow();
    return row && !row->cardRect(address).isEmpty()
           && J::click(row->viewport(), {}, row->cardRect(address).center());
}

} // namespace

// Each test starts on a fresh harness from init(), goes through openOrganisation(), then reads the
// loaded state to learn which people to act on. Expected addresses come from that state and not
// from fixed text.
class OrganisationJourneyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<JourneyHarness> journey_;

    bool openOrganisation()
    {
        if (!journey_->signIn() || !J::click(QStringLiteral("railOrganisation")))
            return false;
        // The route alone is not enough: the wait also needs the loaded state and the banner.
        // orgScreen() is tested before it is dereferenced, since it can be null while the page is
        // still opening.
        return J::waitFor([this] {
            return journey_->location() == u"/organisation" && orgScreen()
                   && std::holds_alternative<OrgExplorerLoaded>(orgScreen()->cubit()->state())
                   && J::find(QStringLiteral("orgChartUnavailableBanner"));
        });
    }

private Q_SLOTS:
    void init() { journey_ = std::make_unique<JourneyHarness>(); }
    void cleanup()
    {
        // The screenshot comes before the reset, while the harness of the failed test still
        // exists.
        J::saveScreenshotIfFailed();
        journey_.reset();
    }

    void railOpensTheExplorerAndACardWrites()
    {
        QVERIFY(openOrganisation());
        auto *page = J::find<ModulePageFrame>(QStringLiteral("organisationPage"));
        QVERIFY(page);
        QVERIFY(page->titleBar()->isVisible());
        QVERIFY(page->rail()->isVisible());
        QCOMPARE(page->rail()->target(), ModuleRailTarget::organisation);
        const QList<Correspondent> people = orgPeople();
        QVERIFY(!people.isEmpty());
        QVERIFY(people.size() <= 12);
        const QString address = people.first().addressToWrite();
        QVERIFY(clickCard(address));
        QVERIFY(J::waitFor([&address] { return composingTo(address); }));
    }

    // The row is reached by Tab; the arrow keys move between the cards and Enter writes.
    void cardWrittenToByKeyboard()
    {
        QVERIFY(openOrganisation());
        const QList<Correspondent> people = orgPeople();
        // Two people are needed because people.at(1) is read below.
        QVERIFY(people.size() >= 2);
        // The limit of 40 presses ends the loop when Tab never reaches the row; the comparison
        // after it then fails the test.
        for (int i = 0; i < 40 && J::focusWidget() != peopleRow(); ++i)
            J::press(Qt::Key_Tab);
        QCOMPARE(J::focusWidget(), static_cast<QWidget *>(peopleRow()));
        // Home gives a known start on the first card, index 0, so one Right lands on index 1, the
        // person expected below.
        J::press(Qt::Key_Home);
        J::press(Qt::Key_Right);
        J::press(Qt::Key_Return);
        const QString address = people.at(1).addressToWrite();
        QVERIFY(J::waitFor([&address] { return composingTo(address); }));
    }

    // In a window narrower than the cards, the row keeps its 142 px with no scroll bar, and the
    // last person is reached by the row's right arrow and written to by a click.
    void lastPersonReachedByTheRowArrow()
    {
        // The harness from init() is destroyed first; a plain assignment would build the new one
        // while the old one was still alive.
        journey_.reset();
        JourneyHarness::Options options;
        options.size = QSize(800, 900);
        journey_ = std::make_unique<JourneyHarness>(options);
        QVERIFY(openOrganisation());
        OrgPeopleRow *row = peopleRow();
        QVERIFY(row);
        QCOMPARE(row->height(), 142);
        for (QScrollBar *bar : row->findChildren<QScrollBar *>())
            QVERIFY(!bar->isVisible());
        const QList<Correspondent> people = orgPeople();
        QVERIFY(people.size() >= 4);
        const QString address = people.constLast().addressToWrite();
        // The last card must start out of sight, otherwise the arrow would have nothing to prove.
        QVERIFY(!row->isInSight(address));
        QVERIFY(J::clickUntil(QStringLiteral("orgPeopleRowScrollRight"),
                              [&] { return row->isInSight(address); }));
        QVERIFY(clickCard(address));
        QVERIFY(J::waitFor([&address] { return composingTo(address); }));
    }

    void paddingEitherSideOf1100()
    {
        QVERIFY(openOrganisation());
        OrgExplorerScreen *screen = orgScreen();
        // The screen is narrower than the window by whatever sits beside it. With a window of 1280
        // and a screen of 1200, besides is 80, and a window of kWideFrom + 80 leaves the screen
        // exactly kWideFrom wide.
        const int besides = journey_->window()->width() - screen->width();
        journey_->resize(QSize(OrgExplorerScreen::kWideFrom + besides, 900));
        // The padding is read only once the screen has reached its new width, as the layout may
        // follow the resize later.
        QVERIFY(J::waitFor([] { return orgScreen()->width() == OrgExplorerScreen::kWideFrom; }));
        QCOMPARE(orgScreen()->sidePadding(), 80);
        J::saveScreenshot(QStringLiteral("organisation-1100"), QStringLiteral("/work/shots/rules"));
        // One pixel under the limit is enough to change the padding from 80 to 24, so kWideFrom
        // itself belongs to the wide side.
        journey_->resize(QSize(OrgExplorerScreen::kWideFrom - 1 + besides, 900));
        QVERIFY(J::waitFor([] { return orgScreen()->width() == OrgExplorerScreen::kWideFrom - 1; }));
        QCOMPARE(orgScreen()->sidePadding(), 24);
        J::saveScreenshot(QStringLiteral("organisation-1099"), QStringLiteral("/work/shots/rules"));
    }

    void noCutText_data()
    {
        JourneyHarness::addRowsAtWidths("theme", {QStringLiteral("light"), QStringLiteral("dark")});
    }
    void noCutText()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        // Theme and size are options given when a harness is built, so the default one from init()
        // is replaced for each data row.
        journey_.reset();
        JourneyHarness::Options options;
        options.theme = theme;
        options.size = QSize(width, 900);
        journey_ = std::make_unique<JourneyHarness>(options);
        QVERIFY(openOrganisation());
        auto *page = J::find<ModulePageFrame>(QStringLiteral("organisationPage"));
        QVERIFY(page);
        const QStringList cuts = J::cutTexts(orgScreen());
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        J::saveScreenshot(QStringLiteral("organisation-%1-%2").arg(theme).arg(width),
                          QStringLiteral("/work/shots/rules"));
    }
};

RZ_TEST_CLASS(OrganisationJourneyTest)
#include "organisation_journey_test.moc"
