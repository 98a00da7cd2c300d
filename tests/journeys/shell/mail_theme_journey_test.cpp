// The mail window follows a theme switch made while it is on screen, both ways, by the settings
// dialog opened from its title bar: the rail, the ribbon (full and simplified), the list's
// header, the reading pane's actions and the compose tabs read in the new look at once, judged
// by the pixels drawn; so do the rules and organisation pages.
#include "app/theme/mail_theme.h"
#include "core/widgets/theme_roles.h"
#include "features/messages/presentation/reading/message_body_view.h"
#include "kit/safe_html/safe_text_browser.h"
#include "localsuite/mailbox_store.h"
#include "shell_journey_support.h"
#include "support/colour_contrast.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QtTest>

namespace {

using J = JourneyHarness;

// What the window shows of `widget`, backgrounds of its parents included.
QImage shown(QWidget *widget)
{
    QWidget *window = widget->window();
    return window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
}

bool near(const QColor &a, const QColor &b, int tolerance = 10)
{
    return qAbs(a.red() - b.red()) < tolerance && qAbs(a.green() - b.green()) < tolerance
           && qAbs(a.blue() - b.blue()) < tolerance;
}

// Whether some pixel of `image` wears `ink`: an icon's glyph or a text's stroke has at least
// its core drawn in nearly the full colour (a thin 16 px glyph may cover no pixel whole, so its
// darkest pixel can stand a little off the ink; the two themes' inks stand far apart).
bool wears(const QImage &image, const QColor &ink)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), ink, 24))
                return true;
    return false;
}

QWidget *shownWidget(const QString &key)
{
    return J::findVisible(key);
}

// One part of the window in its expected look; `seen` names the parts that were on screen.
struct Check {
    QStringList seen;
    QStringList faults;

    void ink(const QString &key, const QColor &expected)
    {
        QWidget *w = shownWidget(key);
        if (!w)
            return;
        seen << key;
        if (!wears(shown(w), expected))
            faults << QStringLiteral("%1: no %2").arg(key, expected.name());
    }
    void fill(const QString &key, QPoint at, const QColor &expected)
    {
        QWidget *w = shownWidget(key);
        if (!w)
            return;
        seen << key;
        const QColor got = shown(w).pixelColor(at.x() < 0 ? w->width() + at.x() : at.x(),
                                               at.y() < 0 ? w->height() / 2 : at.y());
        if (!near(got, expected))
            faults << QStringLiteral("%1: %2 for %3").arg(key, got.name(), expected.name());
    }
};

// The compose tabs and their close buttons on screen.
QList<QWidget *> composeTabs()
{
    QList<QWidget *> tabs;
    for (QWidget *top : QApplication::topLevelWidgets())
        for (QWidget *w :
             top->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^composeTab(Close)?_"))))
            if (w->isVisible())
                tabs << w;
    return tabs;
}

// Every part that once kept its first colours, checked where it is on screen.
Check lookOfTheWindow()
{
    const MailTheme &theme = MailTheme::current();
    const MailColorScheme &c = theme.colors();
    const QColor buttonText = theme.palette().color(QPalette::ButtonText);
    Check check;
    // The rail: the mail cell marked in the primary colour, the others in the icons' colour.
    check.ink(QStringLiteral("railMail"), c.primary);
    check.ink(QStringLiteral("railCalendar"), theme.iconColor());
    // The full ribbon's tail and its groups' labels.
    check.ink(QStringLiteral("ribbonCollapseButton"), theme.iconColor());
    check.ink(QStringLiteral("ribbonVelboIqButton"), c.primary);
    check.ink(QStringLiteral("ribbonGroupLabel"), c.onSurfaceVariant);
    // The simplified ribbon: its card and icons.
    check.fill(QStringLiteral("mailRibbonSimplified"), QPoint(-3, -1), c.surfaceContainerLowest);
    check.ink(QStringLiteral("simplifiedExpandButton"), theme.iconColor());
    check.ink(QStringLiteral("simplifiedOverflowButton"), theme.iconColor());
    check.ink(QStringLiteral("simplifiedComposeButton"), c.onPrimary);
    // The list's header.
    check.fill(QStringLiteral("folderHeaderUnread"), QPoint(4, -1), c.primaryContainer);
    // The reading pane's actions.
    check.ink(QStringLiteral("readingReplyButton"), buttonText);
    check.ink(QStringLiteral("readingForwardButton"), buttonText);
    // The compose ribbon's tools, in the text colour of what holds them.
    if (QWidget *w = shownWidget(QStringLiteral("toolbarBold")))
        check.ink(QStringLiteral("toolbarBold"), ThemeRoles::of(w->parentWidget()->palette()).onSurface);
    // The compose tabs: the pen, the shown one's fill, the close cross.
    for (QWidget *w : composeTabs()) {
        if (w->objectName().startsWith(QLatin1String("composeTabClose_"))) {
            check.ink(w->objectName(), theme.iconColor());
        } else {
            check.ink(w->objectName(), c.primary);
            check.fill(w->objectName(), QPoint(2, -1), c.primaryContainer);
        }
    }
    return check;
}

// The rules and organisation pages' parts that once kept their first colours.
Check lookOfThePages()
{
    const ThemeRoles roles = ThemeRoles::of(QGuiApplication::palette());
    Check check;
    check.ink(QStringLiteral("rulesBackButton"), roles.onSurface);
    check.fill(QStringLiteral("addRuleButton"), QPoint(8, -1), roles.primary);
    check.ink(QStringLiteral("addRuleButton"), roles.onPrimary);
    check.fill(QStringLiteral("orgChartUnavailableBanner"), QPoint(4, -1), roles.surfaceContainer);
    check.ink(QStringLiteral("orgPeopleInfo"), roles.onSurfaceVariant);
    return check;
}

bool inTheme(const QStringList &parts, Check (*look)() = lookOfTheWindow)
{
    const Check check = look();
    for (const QString &part : parts)
        if (!check.seen.contains(part))
            return false;
    return check.faults.isEmpty();
}

bool clickWhenThere(const QString &key)
{
    return J::waitFor([&key] { return J::findVisible(key) != nullptr; }) && J::click(J::findVisible(key));
}

// From the title bar: the gear, the display section, the theme's tile, the look worn, the dialog
// closed.
bool switchTheme(const QString &mode)
{
    const auto worn = mode == QLatin1String("dark") ? MailTheme::Brightness::dark
                                                    : MailTheme::Brightness::light;
    return clickWhenThere(QStringLiteral("headerSettingsButton"))
           && clickWhenThere(QStringLiteral("settingsDialogCategory-3"))
           && clickWhenThere(QStringLiteral("settingThemeMode-") + mode)
           && J::waitFor([worn] { return MailTheme::current().brightness() == worn; })
           && clickWhenThere(QStringLiteral("settingsDialogClose"))
           && J::waitFor([] { return !J::find(QStringLiteral("appDialogRoute")); });
}

QString faultsNow(Check (*look)() = lookOfTheWindow)
{
    const Check check = look();
    return QStringLiteral("seen %1; %2")
        .arg(check.seen.join(QLatin1Char(',')), check.faults.join(QStringLiteral("; ")));
}

// The colour the open body gives its link, read from the laid-out text; invalid without one.
QColor bodyLinkColour()
{
    auto *browser = J::find<kit::SafeTextBrowser>(QStringLiteral("messageBodyBrowser"));
    if (!browser)
        return {};
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                return it.fragment().charFormat().foreground().color();
    return {};
}

// What the body's browser draws now.
QImage bodyShown()
{
    auto *browser = J::find<kit::SafeTextBrowser>(QStringLiteral("messageBodyBrowser"));
    return browser ? shown(browser->viewport()) : QImage();
}

} // namespace

class MailThemeJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    // With a message open and the full ribbon, a switch; with the ribbon simplified, the switch
    // back; with a new message's tab open, the switch again. The window is the same throughout,
    // never built anew.
    void shownMailWindowFollowsATheme_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("light to dark and back") << QStringLiteral("light") << QStringLiteral("dark");
        QTest::newRow("dark to light and back") << QStringLiteral("dark") << QStringLiteral("light");
    }
    void shownMailWindowFollowsATheme()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        JourneyHarness::Options options;
        options.theme = from;
        // Wide enough for the whole of the full ribbon, its tail included.
        options.size = QSize(1900, 900);
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey->signIn());
        QPointer<MailShell> shell = shelljourney::shell();
        QVERIFY(shell);
        QVERIFY(J::waitFor(
            [] { return shelljourney::shownList() && !shelljourney::shownList()->messages.isEmpty(); }));
        QVERIFY(shelljourney::clickMessage(shelljourney::shownList()->messages.first().id));
        QVERIFY(J::waitFor([] { return J::findVisible(QStringLiteral("readingReplyButton")) != nullptr; }));

        const QStringList fullRibbon = {QStringLiteral("railMail"),
                                        QStringLiteral("railCalendar"),
                                        QStringLiteral("ribbonCollapseButton"),
                                        QStringLiteral("ribbonVelboIqButton"),
                                        QStringLiteral("ribbonGroupLabel"),
                                        QStringLiteral("readingReplyButton")};
        QVERIFY2(J::waitFor([&] { return inTheme(fullRibbon); }), qPrintable(faultsNow()));

        QVERIFY(switchTheme(to));
        QVERIFY(shell);
        QVERIFY2(J::waitFor([&] { return inTheme(fullRibbon); }),
                 qPrintable(to + QStringLiteral(": ") + faultsNow()));

        // The simplified ribbon, and the switch back.
        QVERIFY(J::click(QStringLiteral("ribbonCollapseButton")));
        const QStringList simplified = {QStringLiteral("railMail"), QStringLiteral("mailRibbonSimplified"),
                                        QStringLiteral("simplifiedExpandButton"),
                                        QStringLiteral("simplifiedOverflowButton"),
                                        QStringLiteral("simplifiedComposeButton")};
        QVERIFY2(J::waitFor([&] { return inTheme(simplified); }), qPrintable(faultsNow()));
        QVERIFY(switchTheme(from));
        QVERIFY(shell);
        QVERIFY2(J::waitFor([&] { return inTheme(simplified); }),
                 qPrintable(from + QStringLiteral(": ") + faultsNow()));

        // A new message, whose tab shows below, and the switch again.
        QVERIFY(J::click(QStringLiteral("simplifiedComposeButton")));
        QVERIFY(J::waitFor([] { return composeTabs().size() == 2; }));
        QStringList tab;
        for (QWidget *w : composeTabs())
            tab << w->objectName();
        tab << QStringLiteral("railMail") << QStringLiteral("toolbarBold");
        QVERIFY2(J::waitFor([&] { return inTheme(tab); }), qPrintable(faultsNow()));
        QVERIFY(switchTheme(to));
        QVERIFY(shell);
        QVERIFY2(J::waitFor([&] { return inTheme(tab); }),
                 qPrintable(to + QStringLiteral(": ") + faultsNow()));
    }

    // A message with a link open in the dark look, on the light body canvas: the link takes the
    // light look's link colour, readable on the white paper. A switch to the light look by the
    // settings: the open body's link follows, as a body opened then would show it.
    void bodyLinksFollowTheThemeAndReadOnThePaper()
    {
        JourneyHarness::Options options;
        options.theme = QStringLiteral("dark");
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey->signIn());
        const QString id = shelljourney::putInArchiveAndShowIt(*journey, [](localsuite::NewMessage &m) {
            m.subject = QStringLiteral("Plan d acces");
            m.fromAddress = QStringLiteral("plan@example.test");
            m.bodyHtml = QStringLiteral(
                "<p>Le plan est <a href=\"https://example.org/plan\">ici, sur le site</a>.</p>");
        });
        QVERIFY(!id.isEmpty());
        QVERIFY(shelljourney::openMessageByClick(id));
        QVERIFY(J::waitFor([] { return bodyLinkColour().isValid(); }));
        QVERIFY(J::find<MessageBodyView>(QStringLiteral("messageBody"))->onLightCanvas());

        const QColor paperLink = MailTheme::light().palette().color(QPalette::Link);
        QVERIFY2(J::waitFor([&] { return bodyLinkColour() == paperLink; }),
                 qPrintable(bodyLinkColour().name()));
        QVERIFY2(contrast(paperLink, Qt::white) >= 4.5,
                 qPrintable(QString::number(contrast(paperLink, Qt::white))));
        QVERIFY(J::waitFor([&] { return wears(bodyShown(), paperLink); }));
        const QColor darkLink = MailTheme::dark().palette().color(QPalette::Link);

        QVERIFY(switchTheme(QStringLiteral("light")));
        QVERIFY(J::waitFor(
            [] { return !J::find<MessageBodyView>(QStringLiteral("messageBody"))->onLightCanvas(); }));
        const QColor lightLink = MailTheme::light().palette().color(QPalette::Link);
        QVERIFY2(J::waitFor([&] { return bodyLinkColour() == lightLink; }),
                 qPrintable(bodyLinkColour().name()));
        QVERIFY(J::waitFor([&] { return wears(bodyShown(), lightLink); }));

        // And back to the dark look, where the body is off the paper once the person says so.
        QVERIFY(switchTheme(QStringLiteral("dark")));
        QVERIFY(J::waitFor([] { return J::findVisible(QStringLiteral("bodyThemeToggle")) != nullptr; }));
        QVERIFY(J::click(QStringLiteral("bodyThemeToggle")));
        QVERIFY(J::waitFor([&] { return bodyLinkColour() == darkLink; }));
        QVERIFY(J::waitFor([&] { return wears(bodyShown(), darkLink); }));
    }

    // The rules and organisation pages, reached from the window's launcher and
    // rail, follow a switch made while they are shown, both ways.
    void shownPagesFollowATheme_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("parts");
        const QStringList rules = {QStringLiteral("rulesBackButton"), QStringLiteral("addRuleButton")};
        const QStringList organisation = {QStringLiteral("orgChartUnavailableBanner"),
                                          QStringLiteral("orgPeopleInfo")};
        QTest::newRow("rules, light to dark and back")
            << QStringLiteral("navRulesItem") << QStringLiteral("light") << QStringLiteral("dark") << rules;
        QTest::newRow("rules, dark to light and back")
            << QStringLiteral("navRulesItem") << QStringLiteral("dark") << QStringLiteral("light") << rules;
        QTest::newRow("organisation, light to dark and back")
            << QStringLiteral("railOrganisation") << QStringLiteral("light") << QStringLiteral("dark")
            << organisation;
        QTest::newRow("organisation, dark to light and back")
            << QStringLiteral("railOrganisation") << QStringLiteral("dark") << QStringLiteral("light")
            << organisation;
    }
    void shownPagesFollowATheme()
    {
        QFETCH(QString, page);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, parts);
        JourneyHarness::Options options;
        options.theme = from;
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey->signIn());
        // A rail button, or an entry of the launcher's menu.
        if (page.startsWith(QLatin1String("rail"))) {
            QVERIFY(J::click(page));
        } else {
            QVERIFY(J::click(QStringLiteral("appLauncherButton")));
            QVERIFY(J::waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }));
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QAction *entry = menu->findChild<QAction *>(page);
            QVERIFY(entry);
            QVERIFY(J::click(menu, {}, menu->actionGeometry(entry).center()));
        }
        QVERIFY2(J::waitFor([&] { return inTheme(parts, lookOfThePages); }),
                 qPrintable(faultsNow(lookOfThePages)));
        for (const QString &mode : {to, from}) {
            QVERIFY(switchTheme(mode));
            QVERIFY2(J::waitFor([&] { return inTheme(parts, lookOfThePages); }),
                     qPrintable(mode + QStringLiteral(": ") + faultsNow(lookOfThePages)));
        }
    }
};

RZ_TEST_CLASS(MailThemeJourneyTest)
#include "mail_theme_journey_test.moc"
