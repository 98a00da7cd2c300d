// The whole mail window speaks the user's language: signed in as a person whose language is
// not the system's, and after a change of language in the settings while a message is being
// written. Every text the window shows (labels, buttons, ribbon commands, tooltips) is
// compared with the catalogue of the other language: none may be a text of that language
// alone.
#include "app/shell/ribbon/ribbon_controls.h"
#include "core/widgets/dialog_page.h"
#include "l10n/app_l10n_lookup.h"
#include "l10n/app_l10n_probe.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QtTest>

namespace {

using J = JourneyHarness;

// The texts of `wrong`'s catalogue that `right`'s catalogue never uses, by text, with the key
// that gives them. Texts with parameters are left out: their filled-in form is not in the
// catalogue.
QHash<QString, QString> textsOnlyIn(const QString &wrong, const QString &right)
{
    QSet<QString> rightTexts;
    for (const AppL10nKeyCall &call : callEveryAppL10nKey(lookupAppL10n(L10nLocale(right)), 1))
        rightTexts.insert(call.text);
    QHash<QString, QString> only;
    for (const AppL10nKeyCall &call : callEveryAppL10nKey(lookupAppL10n(L10nLocale(wrong)), 1))
        if (call.params.isEmpty() && !call.text.trimmed().isEmpty() && !rightTexts.contains(call.text))
            only.insert(call.text, call.key);
    return only;
}

// Every text a person can read on a widget: what it shows and its tooltip.
QStringList languageJourneyTextsOf(const QWidget *w)
{
    QStringList texts{w->toolTip(), w->accessibleName()};
    if (const auto *label = qobject_cast<const QLabel *>(w))
        texts << label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        texts << button->text();
    if (const auto *ribbonButton = qobject_cast<const ribbon::RibbonButton *>(w))
        texts << ribbonButton->label();
    if (const auto *field = qobject_cast<const QLineEdit *>(w))
        texts << field->placeholderText();
    return texts;
}

// Widgets that show names the server gives (the suite's apps), which may happen to match a
// catalogue text (the suite's apps, the user's calendars), and the files module's body and
// sections, whose texts are fixed French ones outside the catalogue in either language.
bool showsServerNames(const QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (w->objectName().startsWith(QLatin1String("insertApp-")) || w->objectName() == u"filesScreen"
            || w->objectName().startsWith(QLatin1String("filesSection"))
            || w->objectName().startsWith(QLatin1String("calendarPick-")))
            return true;
    return false;
}

// The visible widgets of every window whose text belongs to the other language only.
QStringList strayTexts(const QHash<QString, QString> &other)
{
    QStringList found;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        QList<QWidget *> widgets = top->findChildren<QWidget *>();
        widgets.prepend(top);
        for (QWidget *w : widgets) {
            if (!w->isVisible() || showsServerNames(w))
                continue;
            for (const QString &text : languageJourneyTextsOf(w)) {
                const auto key = other.constFind(text);
                if (key != other.cend())
                    found << QStringLiteral("%1 (%2): \"%3\" [%4]")
                                 .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()),
                                      text, *key);
            }
        }
    }
    found.removeDuplicates();
    return found;
}

QWidget *settingsDialogOfJourney()
{
    return J::find<QWidget>(QStringLiteral("settingsDialog"));
}

} // namespace

class LanguageJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

    // The gear of the title bar; a second click when the window was rebuilt under the first.
    static bool openSettings()
    {
        for (int attempt = 0; attempt < 2; ++attempt)
            if (J::click(QStringLiteral("headerSettingsButton"))
                && J::waitFor([] { return settingsDialogOfJourney() != nullptr; }))
                return true;
        return false;
    }

    static bool chooseLanguage(const QString &language)
    {
        if (!openSettings() || !J::clickWhenShown(QStringLiteral("settingsDialogCategory-3"))
            || !J::clickWhenShown(QStringLiteral("settingDisplayLanguage-") + language))
            return false;
        const QString home = lookupAppL10n(L10nLocale(language)).ribbonHome();
        if (!J::waitFor([&home] {
                auto *tab = J::find<QAbstractButton>(QStringLiteral("ribbonTab-0"));
                return tab && tab->text() == home;
            }))
            return false;
        J::press(Qt::Key_Escape);
        return J::waitFor([] { return settingsDialogOfJourney() == nullptr; });
    }

    // The language chosen in the settings dialog opened from the title bar of whatever page is
    // shown, and the dialog closed by Escape; true once the catalogue speaks that language.
    static bool chooseLanguageOnAnyPage(const QString &language)
    {
        if (!openSettings() || !J::clickWhenShown(QStringLiteral("settingsDialogCategory-3"))
            || !J::clickWhenShown(QStringLiteral("settingDisplayLanguage-") + language))
            return false;
        if (!J::waitFor([&language] {
                QWidget *dialog = settingsDialogOfJourney();
                return dialog && viewTexts(dialog).localeName() == language;
            }))
            return false;
        J::press(Qt::Key_Escape);
        return J::waitFor([] { return settingsDialogOfJourney() == nullptr; });
    }

    // The module page reached as a person reaches it: the rail's button, or the launcher's
    // entry for the rules; true once its page stands in the window.
    bool openModule(const QString &module)
    {
        if (module == u"rules") {
            if (!J::click(QStringLiteral("appLauncherButton"))
                || !J::waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }))
                return false;
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QAction *rules = menu->findChild<QAction *>(QStringLiteral("navRulesItem"));
            if (!rules || !J::click(menu, {}, menu->actionGeometry(rules).center()))
                return false;
        } else if (!J::click(module)) {
            return false;
        }
        static const QHash<QString, QPair<QString, QString>> pages{
            {QStringLiteral("railMail"), {QStringLiteral("/mail/INBOX"), QStringLiteral("messageRows")}},
            {QStringLiteral("railCalendar"),
             {QStringLiteral("/calendar"), QStringLiteral("calendarMonthGrid")}},
            {QStringLiteral("railContacts"), {QStringLiteral("/contacts"), QStringLiteral("contactsScreen")}},
            {QStringLiteral("railOrganisation"),
             {QStringLiteral("/organisation"), QStringLiteral("orgExplorerScreen")}},
            {QStringLiteral("railFiles"), {QStringLiteral("/files"), QStringLiteral("filesScreen")}},
            {QStringLiteral("rules"), {QStringLiteral("/rules"), QStringLiteral("rulesScreen")}},
        };
        const QPair<QString, QString> page = pages.value(module);
        return J::waitFor(
            [this, page] { return journey->location() == page.first && J::find(page.second) != nullptr; });
    }

    static bool openNewMessage()
    {
        return J::click(QStringLiteral("ribbonComposeButton")) && J::waitFor([] {
                   auto *to = J::find<QLineEdit>(QStringLiteral("composeToField"));
                   return to && to->hasFocus() && J::find(QStringLiteral("composeFromSelector"));
               });
    }

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    // Signed in as a person who reads French on an English system, and the reverse; then the
    // reverse of each through the settings, with a message open.
    void everyTextInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("French user") << QStringLiteral("fr") << QString();
        QTest::newRow("English user") << QStringLiteral("en") << QString();
        QTest::newRow("French user switches to English") << QStringLiteral("fr") << QStringLiteral("en");
        QTest::newRow("English user switches to French") << QStringLiteral("en") << QStringLiteral("fr");
    }
    void everyTextInTheUsersLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(QString, chosen);
        JourneyHarness::Options options;
        options.language = stored;
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey->signIn());
        const QString shown = chosen.isEmpty() ? stored : chosen;
        const QString other = shown == QLatin1String("fr") ? QStringLiteral("en") : QStringLiteral("fr");
        const QHash<QString, QString> stray = textsOnlyIn(other, shown);
        const QString home = lookupAppL10n(L10nLocale(stored)).ribbonHome();
        QVERIFY(J::waitFor([&home] {
            auto *tab = J::find<QAbstractButton>(QStringLiteral("ribbonTab-0"));
            return tab && tab->text() == home;
        }));
        QVERIFY(openNewMessage());
        if (!chosen.isEmpty())
            QVERIFY(chooseLanguage(chosen));

        QStringList found;
        // The mail tabs, then the compose tabs of the open message.
        for (int tab = 0; tab <= 7; ++tab) {
            const QString key = QStringLiteral("ribbonTab-%1").arg(tab);
            QVERIFY2(J::clickWhenShown(key), qPrintable(key));
            const QString shot = qEnvironmentVariable("REZADAZED_LANGUAGE_SHOTS");
            if (!shot.isEmpty())
                J::saveScreenshot(QStringLiteral("%1-%2-tab%3").arg(stored, shown).arg(tab), shot);
            for (const QString &line : strayTexts(stray))
                found << key + QStringLiteral(": ") + line;
        }
        found.removeDuplicates();
        // One line each: a failure message is cut after a few hundred characters.
        for (const QString &line : std::as_const(found))
            qWarning("%s", qPrintable(line));
        QVERIFY2(found.isEmpty(), qPrintable(found.value(0)));
    }

    // Each module page shown while the language changes in the settings takes the new
    // language at once: its ribbon, headings, side pane and body, without leaving the page.
    void modulePageFollowsALanguageChange_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("chosen");
        for (const char *module :
             {"railMail", "railCalendar", "railContacts", "railOrganisation", "railFiles", "rules"}) {
            QTest::addRow("%s to French", module)
                << QString::fromLatin1(module) << QStringLiteral("en") << QStringLiteral("fr");
            QTest::addRow("%s to English", module)
                << QString::fromLatin1(module) << QStringLiteral("fr") << QStringLiteral("en");
        }
    }
    void modulePageFollowsALanguageChange()
    {
        QFETCH(QString, module);
        QFETCH(QString, stored);
        QFETCH(QString, chosen);
        JourneyHarness::Options options;
        options.language = stored;
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey->signIn());
        QVERIFY2(openModule(module), qPrintable(journey->location()));
        // Shown in the stored language first, so that a page that never changes is caught.
        const QHash<QString, QString> before = textsOnlyIn(chosen, stored);
        J::waitFor([&before] { return strayTexts(before).isEmpty(); });
        const QStringList strayBefore = strayTexts(before);
        for (const QString &line : strayBefore)
            qWarning("before the change: %s", qPrintable(line));
        QVERIFY2(strayBefore.isEmpty(), qPrintable(strayBefore.value(0)));
        const QString location = journey->location();
        QVERIFY(chooseLanguageOnAnyPage(chosen));
        QCOMPARE(journey->location(), location);

        const QHash<QString, QString> stray = textsOnlyIn(stored, chosen);
        J::waitFor([&stray] { return strayTexts(stray).isEmpty(); });
        const QString shots = qEnvironmentVariable("REZADAZED_LANGUAGE_SHOTS");
        if (!shots.isEmpty())
            J::saveScreenshot(QStringLiteral("%1-%2-to-%3").arg(module, stored, chosen), shots);
        const QStringList found = strayTexts(stray);
        for (const QString &line : found)
            qWarning("%s", qPrintable(line));
        QVERIFY2(found.isEmpty(), qPrintable(found.value(0)));
        const QStringList cuts = J::cutTexts();
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }
};

RZ_TEST_CLASS(LanguageJourneyTest)
#include "language_journey_test.moc"
