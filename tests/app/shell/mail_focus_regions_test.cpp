/*
 * Checks how F6, alone or with Ctrl or Shift, moves the keyboard focus between the regions of a
 * window, and what happens when regions are hidden, lack a focusable control or are deleted. Most
 * tests build a Window, hide or alter regions first, show it, then send real key presses and
 * compare the object name of the focused widget with the expected one. The focus left by one press
 * is the starting point of the next, so the order of presses matters. The last two tests use
 * MailFocusRegions without that fixture, for a region outside a window and for one destroyed while
 * it holds the focus.
 */
#include "app/shell/mail_focus_regions.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

using R = MailFocusRegions::Region;

// A window of every region, each with two line edits, laid out as the mail window's: the
// title bar above the cycler, whose keys are bound over it too, the ribbon and the three panes
// inside it.
struct Window {
    QWidget top;
    MailFocusRegions regions;
    MailFocusRegionCycler *cycler;
    std::array<MailFocusRegion *, MailFocusRegions::kCount> region{};
    // Indexed by region, then by position in the pane: 0 is the first edit, 1 the second.
    std::array<std::array<QLineEdit *, 2>, MailFocusRegions::kCount> edits{};

    Window()
    {
        cycler = new MailFocusRegionCycler(&regions);
        auto *content = new QWidget;
        auto *row = new QHBoxLayout(content);
        auto *layout = new QVBoxLayout(&top);
        for (R r : regions.order()) {
            region[r] = new MailFocusRegion(&regions, r);
            auto *pane = new QWidget;
            auto *inner = new QHBoxLayout(pane);
            for (int i = 0; i < 2; ++i) {
                edits[r][i] = new QLineEdit(pane);
                // The name identifies both region and edit, which is how the tests read the focus:
                // the second edit of the list is "region-liste1".
                edits[r][i]->setObjectName(MailFocusRegions::nameOf(r) + QString::number(i));
                inner->addWidget(edits[r][i]);
            }
            region[r]->setPane(pane);
            if (r == R::titleBar) {
                layout->addWidget(region[r]);
                // The title bar is laid out beside the cycler, not inside it, so a key pressed
                // there would not reach the cycler by going up through the parents.
                cycler->alsoCover(region[r]);
            } else {
                row->addWidget(region[r]);
            }
        }
        cycler->setContent(content);
        // Added after the loop has placed the title bar, which puts the cycler below it in the
        // vertical layout.
        layout->addWidget(cycler);
        top.resize(900, 200);
    }

    // Waits until the window is active, because QApplication::focusWidget() stays null until then.
    // Returns false if that does not happen in time.
    bool show()
    {
        top.show();
        return QTest::qWaitForWindowActive(&top);
    }

    // Gives an empty string when nothing has the focus, so a comparison fails cleanly instead of
    // dereferencing null.
    QString focusName() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }

    // Sends F6 to whichever widget has the focus, as a user's key would go. Something must have
    // it, so call show() first.
    void press(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, modifiers);
    }
};

} // namespace

class MailFocusRegionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysCycleThroughAttachedRegions_data();
    void keysCycleThroughAttachedRegions();
    void otherModifiersDoNothing_data();
    void otherModifiersDoNothing();
    void regionRemembersLastFocusedControl();
    void singleAttachedRegionKeepsFocus();
    void regionWithoutFocusableControlTakesFocusItself();
    void noAttachedRegionDoesNothing();
    void regionDeletedWhileItsControlHasTheFocus();
};

void MailFocusRegionsTest::keysCycleThroughAttachedRegions_data()
{
    QTest::addColumn<QList<int>>("hidden");
    // Held as an int and turned back into Qt::KeyboardModifiers when the key is pressed.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("expected"); // focus after each press, from no focused region

    // From no region the keys start in the body; past its last pane they go on to the title
    // bar and the ribbon above it.
    const QStringList all{"region-dossiers0",    "region-liste0", "region-lecture0",
                          "region-barre-titre0", "region-ruban0", "region-dossiers0"};
    QTest::newRow("F6 forward from nothing") << QList<int>{} << int(Qt::NoModifier) << all;
    QTest::newRow("Ctrl+F6 forward") << QList<int>{} << int(Qt::ControlModifier) << all;
    // The exact reverse of the forward order; the sixth press comes back to the first region.
    QTest::newRow("Shift+F6 backward, starts at reading")
        << QList<int>{} << int(Qt::ShiftModifier)
        << QStringList{"region-lecture0", "region-liste0",       "region-dossiers0",
                       "region-ruban0",   "region-barre-titre0", "region-lecture0"};
    // With the folders gone the start moves to the list, and the step after the ribbon wraps to
    // the list too.
    QTest::newRow("folders hidden") << QList<int>{R::folders} << int(Qt::NoModifier)
                                    << QStringList{"region-liste0", "region-lecture0", "region-barre-titre0",
                                                   "region-ruban0", "region-liste0"};
    QTest::newRow("only the list and reading: they alternate")
        << QList<int>{R::folders, R::titleBar, R::ribbon} << int(Qt::NoModifier)
        << QStringList{"region-liste0", "region-lecture0", "region-liste0"};
    QTest::newRow("no body pane: the title bar first")
        << QList<int>{R::folders, R::list, R::reading} << int(Qt::NoModifier)
        << QStringList{"region-barre-titre0", "region-ruban0", "region-barre-titre0"};
}

void MailFocusRegionsTest::keysCycleThroughAttachedRegions()
{
    QFETCH(QList<int>, hidden);
    QFETCH(int, modifiers);
    QFETCH(QStringList, expected);
    Window w;
    // Hidden before the window is shown: an explicitly hidden child stays hidden when its parent
    // appears, so the cycle never sees it as available.
    for (int r : hidden)
        w.region[r]->hide();
    QVERIFY(w.show());
    // The cycler took the focus so the keys work before any region has it.
    QCOMPARE(QApplication::focusWidget(), w.cycler);
    // Each name is checked after its own press, so a wrong step fails at once. The last name
    // repeats the first in each row, which proves the wrap.
    for (const QString &name : expected) {
        w.press(Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w.focusName(), name);
    }
}

void MailFocusRegionsTest::otherModifiersDoNothing_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+Shift+F6") << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Alt+F6") << int(Qt::AltModifier);
}

void MailFocusRegionsTest::otherModifiersDoNothing()
{
    QFETCH(int, modifiers);
    Window w;
    QVERIFY(w.show());
    // Puts the focus in a known region first; if the next combination cycled, the name would
    // change to another region's.
    w.press();
    QCOMPARE(w.focusName(), QStringLiteral("region-dossiers0"));
    w.press(Qt::KeyboardModifiers(modifiers));
    QCOMPARE(w.focusName(), QStringLiteral("region-dossiers0"));
}

void MailFocusRegionsTest::regionRemembersLastFocusedControl()
{
    Window w;
    QVERIFY(w.show());
    // Picks the second edit on purpose: the first is where a region is entered by default, so
    // coming back to it would prove nothing.
    w.edits[R::list][1]->setFocus();
    QCOMPARE(w.regions.focusedRegion(), std::optional<R>(R::list));
    w.press();
    QCOMPARE(w.focusName(), QStringLiteral("region-lecture0"));
    // Goes back from reading to the list, which must give the focus to edit 1 again, not edit 0.
    w.press(Qt::ShiftModifier);
    QCOMPARE(w.focusName(), QStringLiteral("region-liste1"));
}

void MailFocusRegionsTest::singleAttachedRegionKeepsFocus()
{
    Window w;
    for (R r : {R::titleBar, R::ribbon, R::folders, R::reading})
        w.region[r]->hide();
    QVERIFY(w.show());
    w.press();
    QCOMPARE(w.focusName(), QStringLiteral("region-liste0"));
    // The first press entered the list from the cycler; this one finds no other region and must
    // leave the focus where it is.
    w.press();
    QCOMPARE(w.focusName(), QStringLiteral("region-liste0"));
}

void MailFocusRegionsTest::regionWithoutFocusableControlTakesFocusItself()
{
    Window w;
    // Neither edit can take the focus now, so the region widget is the only candidate left in the
    // folders.
    for (QLineEdit *edit : w.edits[R::folders])
        edit->setFocusPolicy(Qt::NoFocus);
    QVERIFY(w.show());
    w.press();
    QCOMPARE(QApplication::focusWidget(), w.region[R::folders]);
    // The region holding the focus itself still counts as the current one: the cycle goes on to
    // the list instead of starting again at the folders.
    w.press();
    QCOMPARE(w.focusName(), QStringLiteral("region-liste0"));
}

void MailFocusRegionsTest::noAttachedRegionDoesNothing()
{
    MailFocusRegions regions;
    // No region has been created yet, so the call must simply return.
    regions.cycle();
    auto *loose = new MailFocusRegion(&regions, R::list); // no parent: not in any window
    loose->show();
    QVERIFY(!regions.isAttached(R::list));
    regions.cycle();
    delete loose;
    // Asked again after the deletion: the answer must not depend on the region that is gone.
    QVERIFY(!regions.isAttached(R::list));
}

// Deleting a region whose control has the focus (signing out with the focus in the list):
// the focus moves while the region is being torn down, and the region must not hear of it.
void MailFocusRegionsTest::regionDeletedWhileItsControlHasTheFocus()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    MailFocusRegions regions;
    auto *region = new MailFocusRegion(&regions, MailFocusRegions::list, &window);
    auto *field = new QLineEdit;
    region->setPane(field);
    layout->addWidget(region);
    // A second focusable widget outside the region, so the focus has somewhere to go during the
    // deletion.
    auto *other = new QLineEdit(&window);
    layout->addWidget(other);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    field->setFocus();
    // Activation and focus arrive through the event loop, so this retries. The deletion below
    // tests nothing unless the field really has the focus.
    QTRY_COMPARE(QApplication::focusWidget(), field);
    delete region;
    // Compares the address only; field must not be dereferenced after the region is deleted.
    QVERIFY(QApplication::focusWidget() != field);
}

RZ_TEST_CLASS(MailFocusRegionsTest)
#include "mail_focus_regions_test.moc"
