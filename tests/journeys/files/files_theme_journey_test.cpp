// The files page follows a theme switch made while it is on screen, both ways, by the settings
// dialog opened from its own title bar: the type chips' labels, the name filter, the shared
// cards and the create button read in the new look at once, judged by the pixels drawn.
#include "app/theme/mail_theme.h"
#include "features/files/presentation/files_screen.h"
#include "features/files/presentation/files_views.h"
#include "journeys/files/files_journey.h"
#include "support/colour_contrast.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

#include <algorithm>
#include <map>

namespace {

// What the window shows of `widget`, backgrounds of its parents included.
QImage shown(QWidget *widget)
{
    QWidget *window = widget->window();
    return window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
}

// The most frequent colour of `area` (its fill) and the one that stands out most from it (the
// ink of its text).
struct Look {
    QColor fill;
    QColor ink;
};
Look lookOf(const QImage &image, const QRect &area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    const QColor fill = std::max_element(counts.begin(), counts.end(), [](auto a, auto b) {
                            return a.second < b.second;
                        })->first;
    QColor ink = fill;
    for (const auto &[rgb, n] : counts)
        if (contrast(QColor(rgb), fill) > contrast(ink, fill))
            ink = QColor(rgb);
    return {fill, ink};
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 10 && qAbs(a.green() - b.green()) < 10 && qAbs(a.blue() - b.blue()) < 10;
}

using files_journey::filesScreen;

bool homeShown()
{
    FilesScreen *screen = filesScreen();
    const auto *loaded = screen ? std::get_if<FilesLoaded>(&screen->cubit()->state()) : nullptr;
    return loaded && loaded->section == FilesSection::accueil
           && JourneyHarness::findVisible(QStringLiteral("filesHome"));
}

bool clickWhenThere(const QString &key)
{
    return JourneyHarness::waitFor([&key] { return JourneyHarness::findVisible(key) != nullptr; })
           && JourneyHarness::click(JourneyHarness::findVisible(key));
}

// From the page's own title bar: the gear, the display section, the theme's tile, the look worn,
// the dialog closed.
bool switchTheme(const QString &mode, MailTheme::Brightness worn)
{
    return clickWhenThere(QStringLiteral("headerSettingsButton"))
           && clickWhenThere(QStringLiteral("settingsDialogCategory-3"))
           && clickWhenThere(QStringLiteral("settingThemeMode-") + mode)
           && JourneyHarness::waitFor([worn] { return MailTheme::current().brightness() == worn; })
           && clickWhenThere(QStringLiteral("settingsDialogClose"))
           && JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("appDialogRoute")); });
}

// Every part of the home that once kept its first colours, read from the pixels: empty when
// all of them wear the theme in force.
QStringList offTheme()
{
    const MailColorScheme &c = MailTheme::current().colors();
    QStringList faults;
    for (const QString &family : FilesHomeView::kFamilies) {
        auto *chip = JourneyHarness::find<QAbstractButton>(QStringLiteral("filesFilter_") + family);
        if (!chip || !chip->isVisible())
            continue;
        const QImage image = shown(chip);
        // The label, right of the icon and inside the rounded border.
        const int left = chip->icon().isNull() ? 12 : 34;
        const Look look = lookOf(image, QRect(left, 8, image.width() - left - 12, image.height() - 16));
        const QColor background = chip->isChecked() ? c.secondaryContainer : c.surface;
        if (!near(look.fill, background) || contrast(look.ink, look.fill) < 4.5)
            faults << QStringLiteral("chip %1: ink %2 on %3").arg(family, look.ink.name(), look.fill.name());
    }
    auto *field = JourneyHarness::find<QLineEdit>(QStringLiteral("filesNameFilter"));
    const QImage fieldImage = shown(field);
    const QColor fieldFill = fieldImage.pixelColor(fieldImage.width() - 6, fieldImage.height() / 2);
    if (!near(fieldFill, c.surfaceContainerHighest))
        faults << QStringLiteral("name filter: %1").arg(fieldFill.name());
    const QList<QWidget *> cards = filesScreen()->findChildren<QWidget *>(
        QRegularExpression(QStringLiteral("^filesSharedCard_")));
    for (QWidget *card : cards) {
        if (!card->isVisible())
            continue;
        const QImage image = shown(card);
        // The border, halfway down the left side.
        if (!near(image.pixelColor(0, image.height() / 2), c.outlineVariant))
            faults << QStringLiteral("card border: %1").arg(image.pixelColor(0, image.height() / 2).name());
        break;
    }
    auto *create = JourneyHarness::find<QWidget>(QStringLiteral("filesCreateButton"));
    const QImage button = shown(create);
    const Look look = lookOf(button, QRect(40, 10, button.width() - 60, button.height() - 20));
    if (!near(look.fill, c.primary) || contrast(look.ink, look.fill) < 4.5)
        faults << QStringLiteral("create button: ink %1 on %2").arg(look.ink.name(), look.fill.name());
    return faults;
}

} // namespace

class FilesThemeJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

private Q_SLOTS:
    void cleanup()
    {
        JourneyHarness::saveScreenshotIfFailed();
        journey.reset();
    }

    void shownFilesFollowsATheme_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("light to dark and back") << QStringLiteral("light") << QStringLiteral("dark");
        QTest::newRow("dark to light and back") << QStringLiteral("dark") << QStringLiteral("light");
    }
    void shownFilesFollowsATheme()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        const auto brightness = [](const QString &mode) {
            return mode == QLatin1String("dark") ? MailTheme::Brightness::dark : MailTheme::Brightness::light;
        };
        JourneyHarness::Options options;
        options.theme = from;
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey->signIn());
        QVERIFY(JourneyHarness::click(QStringLiteral("railFiles")));
        QVERIFY(JourneyHarness::waitFor(homeShown));
        QVERIFY(JourneyHarness::waitFor([] { return offTheme().isEmpty(); }));
        QPointer<QWidget> home = JourneyHarness::findVisible(QStringLiteral("filesHome"));

        for (const QString &mode : {to, from}) {
            QVERIFY(switchTheme(mode, brightness(mode)));
            // The same page, not one built anew, wears the new look.
            QVERIFY(home);
            QVERIFY(JourneyHarness::waitFor([] { return offTheme().isEmpty(); }));
            const QStringList faults = offTheme();
            QVERIFY2(faults.isEmpty(),
                     qPrintable(mode + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
        }
    }
};

RZ_TEST_CLASS(FilesThemeJourneyTest)
#include "files_theme_journey_test.moc"
