// Dialogs as a person meets them. The add-account dialog speaks the language the person chose
// even where the system speaks the other one; Qt's own file dialog speaks French in the French
// program. The time and date prompts of the new-event dialog take what is typed as soon as they
// open, and Return gives the value. In edit mode the fields the change does not carry look
// read-only and are passed over by Tab.
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/presentation/calendar_screen.h"
#include "journeys/calendar/calendar_journey.h"
#include "l10n/app_l10n_lookup.h"
#include "l10n/l10n.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

using J = JourneyHarness;

AppL10n catalogue(const char16_t *language)
{
    return lookupAppL10n(L10nLocale(language));
}

bool focusIs(const QString &objectName)
{
    QWidget *focus = J::focusWidget();
    return focus && focus->objectName() == objectName;
}

bool pressTabUntil(const QString &objectName, int limit = 40)
{
    for (int i = 0; i < limit && !focusIs(objectName); ++i)
        J::press(Qt::Key_Tab);
    return focusIs(objectName);
}

QString buttonText(const QString &objectName)
{
    auto *button = J::find<QPushButton>(objectName);
    return button ? button->text() : QString();
}

// The colour at the middle of the field's left padding, where no text is drawn.
QColor fieldFill(QWidget *field)
{
    return field->grab().toImage().pixelColor(6, field->height() / 2);
}

} // namespace

class DialogsJourneyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<JourneyHarness> journey;

    bool openCalendar() { return calendar_journey::openCalendar(*journey); }

    bool openNewEvent()
    {
        return J::click(QStringLiteral("calendarNewEvent")) && J::waitFor([] {
                   return J::find(QStringLiteral("newEventDialog"))
                          && focusIs(QStringLiteral("newEventTitle"));
               });
    }

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    // The system's language here is not English (the catalogue picks French for it); the
    // person chose English: the add-account dialog, opened from the settings, is English.
    void addAccountSpeaksTheChosenLanguage()
    {
        QCOMPARE(L10n().locale().languageCode(), QStringLiteral("fr"));
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        QVERIFY(J::click(QStringLiteral("headerSettingsButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("settingsDialogAddAccount")); }));
        QVERIFY(J::click(QStringLiteral("settingsDialogAddAccount")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("addAccountDialog")); }));
        const AppL10n en = catalogue(u"en");
        const AppL10n fr = catalogue(u"fr");
        QVERIFY(J::waitFor([&] { return J::findByText(en.addAccountStep1Title()); }));
        for (const QString &french : {fr.addAccountStep1Title(), fr.addAccountSuggested()})
            QVERIFY2(!J::findByText(french), qPrintable(french));
    }

    // In the French program the new-event dialog's day picker names its month and its days in
    // French, as the rest of the dialog does.
    void datePickerSpeaksFrench()
    {
        JourneyHarness::Options options;
        options.language = QStringLiteral("fr");
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(openCalendar());
        QVERIFY(openNewEvent());
        QVERIFY(J::click(QStringLiteral("newEventDay")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("calendarDayPickerCalendar")); }));
        auto *calendar = J::find<QCalendarWidget>(QStringLiteral("calendarDayPickerCalendar"));
        const QLocale french(QLocale::French);
        auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        QCOMPARE(month->text(), french.standaloneMonthName(calendar->monthShown()));
        // The row of day names above the days, as the calendar draws it.
        auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days && days->model());
        // The column before the days holds the week numbers when they show.
        const int first = calendar->verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1;
        QStringList shown;
        QStringList expected;
        for (int column = 0; column < 7; ++column) {
            shown << days->model()->data(days->model()->index(0, first + column)).toString();
            const int weekday = (int(calendar->firstDayOfWeek()) - 1 + column) % 7 + 1;
            expected << french.dayName(weekday, QLocale::ShortFormat);
        }
        QCOMPARE(shown, expected);
        J::press(Qt::Key_Escape);
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("calendarDayPicker")); }));
    }

    // The French program's file dialog (Insert > Attach in a new message) speaks French: its
    // "Look in" label and its buttons; Escape closes it.
    void fileDialogSpeaksFrench()
    {
        JourneyHarness::Options options;
        options.language = QStringLiteral("fr");
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey->signIn());
        QVERIFY(J::click(QStringLiteral("ribbonComposeButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("composeToField")); }));
        QVERIFY(J::click(QStringLiteral("ribbonMessageAttachButton")));
        QPointer<QFileDialog> dialog = qobject_cast<QFileDialog *>(J::waitForModal());
        QVERIFY(dialog);
        auto *lookIn = dialog->findChild<QLabel *>(QStringLiteral("lookInLabel"));
        QVERIFY(lookIn);
        QVERIFY2(!lookIn->text().startsWith(QLatin1String("Look in")), qPrintable(lookIn->text()));
        auto *fileName = dialog->findChild<QLabel *>(QStringLiteral("fileNameLabel"));
        QVERIFY(fileName);
        QVERIFY2(!fileName->text().startsWith(QLatin1String("File name")), qPrintable(fileName->text()));
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons && buttons->button(QDialogButtonBox::Cancel));
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
                 QStringLiteral("Annuler"));
        J::press(Qt::Key_Escape);
        QVERIFY(J::waitFor([dialog] { return !dialog || !dialog->isVisible(); }));
    }

    // The start's time prompt: "1030" typed at once (while the prompt is still coming in) and
    // Return: the start reads 10:30 and the end half an hour later. The day's prompt: Right at
    // once and Return: the next day.
    void promptsTakeKeysAtOnceAndReturn()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QVERIFY(openNewEvent());
        QVERIFY(pressTabUntil(QStringLiteral("newEventStart")));
        J::press(Qt::Key_Space);
        J::type(QStringLiteral("1030"));
        J::press(Qt::Key_Return);
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("calendarTimePicker")); }));
        QVERIFY(J::waitFor([] { return buttonText(QStringLiteral("newEventStart")) == u"10:30"; }));
        QCOMPARE(buttonText(QStringLiteral("newEventEnd")), QStringLiteral("11:00"));

        const QDate day = QDate::fromString(buttonText(QStringLiteral("newEventDay")),
                                            QStringLiteral("dd/MM/yyyy"));
        QVERIFY(day.isValid());
        QVERIFY(J::waitFor([] { return focusIs(QStringLiteral("newEventStart")); }));
        QVERIFY(pressTabUntil(QStringLiteral("newEventDay")));
        J::press(Qt::Key_Space);
        J::press(Qt::Key_Right);
        J::press(Qt::Key_Return);
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("calendarDayPicker")); }));
        QCOMPARE(buttonText(QStringLiteral("newEventDay")),
                 day.addDays(1).toString(QStringLiteral("dd/MM/yyyy")));
        // The dialog is still there, with the keyboard, and nothing was saved.
        QVERIFY(J::find(QStringLiteral("newEventDialog")));
    }

    // Edit mode: the location, attendees, categories and description show what the event
    // holds in the read-only look, Tab passes over them, and typing into one changes nothing.
    void editModeShowsUnsentFieldsReadOnly()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QString eventId;
        QVERIFY(J::waitFor([&] {
            for (QWidget *chip : J::find(QStringLiteral("calendarScreen"))->findChildren<QWidget *>())
                if (chip->objectName().startsWith(QLatin1String("calendarEvent-")) && chip->isVisible()
                    && chip->height() > 0) {
                    eventId = chip->objectName();
                    return true;
                }
            return false;
        }));
        QVERIFY(J::click(J::find(eventId)));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("calendarEventEdit")); }));
        QVERIFY(J::click(QStringLiteral("calendarEventEdit")));
        QVERIFY(J::waitFor([] {
            return J::find(QStringLiteral("newEventDialog")) && focusIs(QStringLiteral("newEventTitle"));
        }));

        auto *title = J::find<QLineEdit>(QStringLiteral("newEventTitle"));
        auto *location = J::find<QLineEdit>(QStringLiteral("newEventLocation"));
        QVERIFY(title && location);
        // Read as the person sees them, neither with the focus.
        QVERIFY(pressTabUntil(QStringLiteral("newEventDay")));
        J::saveScreenshot(QStringLiteral("new-event-edit-read-only"));
        QVERIFY2(fieldFill(location) != fieldFill(title),
                 qPrintable(fieldFill(location).name() + QLatin1Char(' ') + fieldFill(title).name()));
        // Tab walks the whole dialog once round without stopping on a read-only field.
        QStringList stops;
        for (int i = 0; i < 30; ++i) {
            J::press(Qt::Key_Tab);
            if (J::focusWidget())
                stops << J::focusWidget()->objectName();
        }
        QVERIFY(stops.contains(QStringLiteral("newEventTitle")));
        QVERIFY(stops.contains(QStringLiteral("newEventSave")));
        for (const char *unsent :
             {"newEventLocation", "newEventAttendees", "newEventCategories", "newEventDescription"})
            QVERIFY2(!stops.contains(QLatin1String(unsent)), unsent);
        const QString held = location->text();
        QVERIFY(J::click(location));
        J::type(QStringLiteral("Elsewhere"));
        QCOMPARE(location->text(), held);
    }
};

RZ_TEST_CLASS(DialogsJourneyTest)
#include "dialogs_journey_test.moc"
