// The settings dialog by keyboard once it is open, in both themes: the section list moves and
// shows a section with the arrow keys and Return, each choice of segments is one Tab stop moved
// with the arrow keys, and every stop shows the focus when it arrives (the picture round the
// control changes). A click shows no focus ring.
#include "app/theme/focus_ring.h"
#include "features/settings/presentation/display_settings_section.h"
#include "features/settings/presentation/settings_dialog.h"
#include "support/hang_guard.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QtTest>

namespace {

using J = JourneyHarness;

SettingsDialog *keyboardDialog()
{
    return J::find<SettingsDialog>(QStringLiteral("settingsDialog"));
}

QString keyboardShownEntry()
{
    SettingsDialog *dialog = keyboardDialog();
    return dialog ? dialog->shownEntryId() : QString();
}

QString focusName()
{
    QWidget *focus = J::focusWidget();
    return focus ? focus->objectName() : QString();
}

// The control holding the focus and the picture round it, 3 px wider on each side, read from
// the window as it is drawn.
QImage pictureAround(QWidget *widget)
{
    QWidget *top = widget->window();
    const QRect around(widget->mapTo(top, QPoint(0, 0)) - QPoint(3, 3), widget->size() + QSize(6, 6));
    return top->grab(around).toImage();
}

// Whether the whole control is in sight (not scrolled away under its scroll area's edge).
bool wholeInSight(QWidget *widget)
{
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(up)) {
            QWidget *viewport = area->viewport();
            return viewport->rect().contains(QRect(widget->mapTo(viewport, QPoint(0, 0)), widget->size()));
        }
    return widget->isVisible();
}

// A stop's name in a failure: its object name, else its class and its parent's name.
QString stopName(const QWidget *widget)
{
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" in ")
           + (widget->parentWidget() ? widget->parentWidget()->objectName() : QString());
}

bool openSettingsWithTheGear()
{
    return J::click(QStringLiteral("headerSettingsButton"))
           && J::waitFor([] { return keyboardDialog() != nullptr; });
}

void addThemeRows()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("light") << QStringLiteral("light");
    QTest::newRow("dark") << QStringLiteral("dark");
}

} // namespace

class SettingsKeyboardJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

    void signInWith(const QString &theme)
    {
        JourneyHarness::Options options;
        options.theme = theme;
        journey = std::make_unique<JourneyHarness>(options);
    }

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    void arrowKeysAndReturnShowSectionsAndChoose_data() { addThemeRows(); }
    // From the close button and the search field: Tab to the categories, Down through them (each shows its first
    // entry), Tab to the entries, Down to "Session", back to "General" and Return (its first
    // entry again), then four Tabs to the list density, whose arrows choose the next density
    // and stop at the last; back to the language, whose arrow turns the dialog French and back
    // with the keyboard kept on it.
    void arrowKeysAndReturnShowSectionsAndChoose()
    {
        QFETCH(QString, theme);
        signInWith(theme);
        QVERIFY(journey->signIn());
        QVERIFY(openSettingsWithTheGear());
        // The keyboard starts on the dialog's first control, its close button.
        QTRY_COMPARE(focusName(), QStringLiteral("settingsDialogClose"));
        QCOMPARE(keyboardShownEntry(), QStringLiteral("Vos comptes"));
        J::press(Qt::Key_Tab);
        QTRY_COMPARE(focusName(), QStringLiteral("settingsDialogSearch"));

        J::press(Qt::Key_Tab);
        QTRY_COMPARE(focusName(), QStringLiteral("settingsDialogCategory-0"));
        const QStringList firstEntries{QStringLiteral("Signatures"), QStringLiteral("Domaines de messagerie"),
                                       QStringLiteral("Affichage")};
        for (int category = 1; category <= 3; ++category) {
            J::press(Qt::Key_Down);
            QTRY_COMPARE(focusName(), QStringLiteral("settingsDialogCategory-%1").arg(category));
            QTRY_COMPARE(keyboardShownEntry(), firstEntries.at(category - 1));
            QVERIFY(FocusRing::shown());
        }
        // The list does not wrap round: Down on the last category stays there.
        J::press(Qt::Key_Down);
        QTRY_COMPARE(focusName(), QStringLiteral("settingsDialogCategory-3"));
        J::press(Qt::Key_Up);
        QTRY_COMPARE(keyboardShownEntry(), QStringLiteral("Domaines de messagerie"));
        J::press(Qt::Key_Down);
        QTRY_COMPARE(keyboardShownEntry(), QStringLiteral("Affichage"));

        J::press(Qt::Key_Tab);
        QTRY_COMPARE(focusName(), QStringLiteral("settingsDialogSub-0"));
        J::press(Qt::Key_Down);
        QTRY_COMPARE(keyboardShownEntry(), QStringLiteral("Session"));
        QTRY_COMPARE(focusName(), QStringLiteral("settingsDialogSub-1"));
        QVERIFY(J::find(QStringLiteral("settingsDialogLogoutTile")));
        J::press(Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_COMPARE(focusName(), QStringLiteral("settingsDialogCategory-3"));
        J::press(Qt::Key_Return);
        QTRY_COMPARE(keyboardShownEntry(), QStringLiteral("Affichage"));
        QTRY_COMPARE(focusName(), QStringLiteral("settingsDialogCategory-3"));

        // Entries, the first switch, the theme, the language, the density: one stop each.
        for (int tab = 0; tab < 5; ++tab)
            J::press(Qt::Key_Tab);
        QTRY_VERIFY(J::focusWidget() && J::focusWidget()->parentWidget()
                    && J::focusWidget()->parentWidget()->objectName() == QLatin1String("settingDensity"));
        auto *section = J::find<DisplaySettingsSection>(QStringLiteral("displaySettingsSection"));
        QVERIFY(section);
        const QStringList densities{QStringLiteral("default"), QStringLiteral("medium"),
                                    QStringLiteral("compact")};
        QCOMPARE(focusName(),
                 QStringLiteral("settingDensity-") + section->shownValue(QStringLiteral("settingDensity")));
        for (int i = int(densities.indexOf(section->shownValue(QStringLiteral("settingDensity")))) + 1;
             i < densities.size(); ++i) {
            J::press(Qt::Key_Right);
            QTRY_COMPARE(section->shownValue(QStringLiteral("settingDensity")), densities.at(i));
            QTRY_COMPARE(focusName(), QStringLiteral("settingDensity-") + densities.at(i));
        }
        J::press(Qt::Key_Right);
        QTRY_COMPARE(focusName(), QStringLiteral("settingDensity-compact"));
        QCOMPARE(section->shownValue(QStringLiteral("settingDensity")), QStringLiteral("compact"));
        J::press(Qt::Key_Left);
        QTRY_COMPARE(section->shownValue(QStringLiteral("settingDensity")), QStringLiteral("medium"));
        QTRY_COMPARE(focusName(), QStringLiteral("settingDensity-medium"));

        // Back to the language, and French by the arrow: the dialog speaks French, its panel
        // built again, and the keyboard is still on the language, now on "Français".
        J::press(Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_COMPARE(focusName(), QStringLiteral("settingDisplayLanguage-en"));
        J::press(Qt::Key_Left);
        QTRY_COMPARE(J::find<QLabel>(QStringLiteral("settingsDialogPanelTitle"))->text(),
                     QStringLiteral("Affichage"));
        QTRY_COMPARE(focusName(), QStringLiteral("settingDisplayLanguage-fr"));
        QVERIFY(FocusRing::shown() && FocusRing::shown()->target() == J::focusWidget());
        J::press(Qt::Key_Right);
        QTRY_COMPARE(J::find<QLabel>(QStringLiteral("settingsDialogPanelTitle"))->text(),
                     QStringLiteral("Display"));
        QTRY_COMPARE(focusName(), QStringLiteral("settingDisplayLanguage-en"));
    }

    void everyStopShowsTheFocus_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QStringList>("choices");
        const QStringList displayChoices{QStringLiteral("settingThemeMode"),
                                         QStringLiteral("settingDisplayLanguage"),
                                         QStringLiteral("settingDensity"),
                                         QStringLiteral("settingPreviewLines"),
                                         QStringLiteral("settingReadingPanePosition"),
                                         QStringLiteral("settingAfterMoveOrDelete"),
                                         QStringLiteral("settingMessageZoom"),
                                         QStringLiteral("settingKeyboardScheme"),
                                         QStringLiteral("settingUndoSendSeconds")};
        for (const QString theme : {"light", "dark"}) {
            QTest::addRow("display %s", qPrintable(theme))
                << theme << 3 << 0 << QStringLiteral("displaySettingsSection") << displayChoices;
            QTest::addRow("signatures %s", qPrintable(theme))
                << theme << 1 << 0 << QStringLiteral("signatureSection")
                << QStringList{QStringLiteral("signatureLayout")};
        }
    }
    // Tab round the whole dialog on a section: each stop's picture differs between the moment
    // the focus is on it and the moment it has gone on; each choice counts once, as do the
    // two navigation columns.
    void everyStopShowsTheFocus()
    {
        QFETCH(QString, theme);
        QFETCH(int, category);
        QFETCH(int, entry);
        QFETCH(QString, panel);
        QFETCH(QStringList, choices);
        signInWith(theme);
        QVERIFY(journey->signIn());
        QVERIFY(openSettingsWithTheGear());
        QVERIFY(J::click(QStringLiteral("settingsDialogCategory-%1").arg(category)));
        QVERIFY(J::waitFor(
            [&] { return J::find(QStringLiteral("settingsDialogSub-%1").arg(entry)) != nullptr; }));
        QVERIFY(J::click(QStringLiteral("settingsDialogSub-%1").arg(entry)));
        QVERIFY(J::waitFor([&] { return J::find(panel) != nullptr; }));
        // A click shows no ring.
        QTRY_VERIFY(J::focusWidget() && !FocusRing::shown());

        J::press(Qt::Key_Tab);
        QPointer<QWidget> first = J::focusWidget();
        QVERIFY(first);
        QStringList stops;
        QStringList unseen;
        QPointer<QWidget> at = first;
        for (int step = 0; step < 60; ++step) {
            QVERIFY2(at, "the focus went nowhere");
            QVERIFY2(wholeInSight(at), qPrintable(stopName(at) + QStringLiteral(" is out of sight")));
            const QImage focused = pictureAround(at);
            stops << stopName(at);
            J::press(Qt::Key_Tab);
            QTRY_VERIFY(J::focusWidget() != at.data());
            QVERIFY(at);
            QVERIFY2(wholeInSight(at), qPrintable(stopName(at) + QStringLiteral(" went out of sight")));
            if (pictureAround(at) == focused)
                unseen << stopName(at);
            at = J::focusWidget();
            if (at == first)
                break;
        }
        QCOMPARE(at.data(), first.data());
        QVERIFY2(unseen.isEmpty(), qPrintable(QStringLiteral("no focus shown on: ") + unseen.join(u", ")));
        // One stop for each choice: the selected segment.
        for (const QString &choice : choices)
            QCOMPARE(stops.filter(choice + QLatin1Char('-')).size(), 1);
        QCOMPARE(stops.filter(QStringLiteral("settingsDialogCategory-")).size(), 1);
        QCOMPARE(stops.filter(QStringLiteral("settingsDialogSub-")).size(), 1);
    }
};

RZ_TEST_CLASS(SettingsKeyboardJourneyTest)
#include "settings_keyboard_journey_test.moc"
