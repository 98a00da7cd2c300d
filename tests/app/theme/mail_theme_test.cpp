/*
 * Checks the light and dark mail themes from their raw colour values up to the pixels of shown
 * widgets, and the ways of getting from one theme to the other. Tests with rows take them from the
 * slot of the same name ending in _data. The palette, the style sheet and the current theme belong
 * to the whole application and outlive a test, so a test that grabs pixels installs the look it
 * needs first. It then shows its window and waits for exposure before grabbing. Changes come in by
 * a plain setPalette, by apply, by applySetting or inside a cross-fade, and MailTheme::current()
 * tells which theme resulted.
 */
#include "app/theme/mail_theme.h"
#include "app/theme/theme_cross_fade.h"
#include "core/widgets/unchangeable_field.h"
#include "kit/dialogs/motion.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QtTest>

class MailThemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Expected values are written 0xAARRGGBB and compared with their alpha, so a role that turned
    // translucent fails as well. The last four roles are checked in one theme only.
    void colourRoles_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("role");
        QTest::addColumn<uint>("expected");
        // Theme and role together form the row's tag, as in "dark primary", so a failure names
        // both.
        const auto row = [](bool dark, const char *role, uint value) {
            QTest::addRow("%s %s", dark ? "dark" : "light", role)
                << dark << QString::fromLatin1(role) << value;
        };
        row(false, "primary", 0xFF2564CB);
        row(true, "primary", 0xFF87B4F5);
        row(false, "surface", 0xFFFFFFFF);
        row(true, "surface", 0xFF292929);
        row(false, "errorContainer", 0xFFFDE7EA);
        row(true, "errorContainer", 0xFF8A1B30);
        row(false, "onErrorContainer", 0xFF6E0A1E);
        row(true, "onErrorContainer", 0xFFFDE7EA);
        row(false, "outlineVariant", 0xFFE0E0E0);
        row(true, "inverseSurface", 0xFFF5F5F5);
        row(true, "surfaceTint", 0xFF9EA2FF);
        row(false, "tertiary", 0xFF13A10E);
    }
    void colourRoles()
    {
        QFETCH(bool, dark);
        QFETCH(QString, role);
        QFETCH(uint, expected);
        const MailColorScheme &c = (dark ? MailTheme::dark() : MailTheme::light()).colors();
        // Ties the role names of the rows to the scheme's fields. A new row needs an entry here
        // too: a name that is missing yields an invalid QColor, whose rgba() is opaque black, and
        // the comparison fails with 0xFF000000 as the actual value.
        const QHash<QString, QColor> roles{{"primary", c.primary},
                                           {"surface", c.surface},
                                           {"errorContainer", c.errorContainer},
                                           {"onErrorContainer", c.onErrorContainer},
                                           {"outlineVariant", c.outlineVariant},
                                           {"inverseSurface", c.inverseSurface},
                                           {"surfaceTint", c.surfaceTint},
                                           {"tertiary", c.tertiary}};
        QCOMPARE(roles.value(role).rgba(), QRgb(expected));
    }

    // The palette carries the roles Qt widgets know; disabled text is faded to 38 %.
    void paletteFromScheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void paletteFromScheme()
    {
        QFETCH(bool, dark);
        const MailTheme &theme = dark ? MailTheme::dark() : MailTheme::light();
        const QPalette p = theme.palette();
        QCOMPARE(p.color(QPalette::Highlight), theme.colors().primary);
        QCOMPARE(p.color(QPalette::Window), theme.colors().surface);
        QCOMPARE(p.color(QPalette::Text), theme.colors().onSurface);
        QCOMPARE(p.color(QPalette::ToolTipBase), theme.colors().inverseSurface);
        // Alpha runs from 0 to 255: 0.38 * 255 is 96.9, which rounds to 97.
        QCOMPARE(p.color(QPalette::Disabled, QPalette::Text).alpha(), qRound(0.38 * 255));
        QCOMPARE(theme.iconColor().rgba(), dark ? 0xFFE0E0E0u : 0xFF424242u);
        QCOMPARE(theme.brightness(), dark ? MailTheme::Brightness::dark : MailTheme::Brightness::light);
        // QColor::name() gives lower-case #rrggbb and the search is case-sensitive, so the light
        // sheet has to spell its accent as #2564cb.
        QVERIFY(theme.styleSheet().contains(theme.colors().primary.name()));
        QVERIFY(!theme.styleSheet().contains(QLatin1Char('@')));
    }

    // Matching is exact: "Dark" with a capital does not select the dark theme. On this platform a
    // fixed light look and the platform's own look give the same result, so the last rows do not
    // tell which of the two an unknown setting gets.
    void forSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << "light" << false;
        QTest::newRow("dark") << "dark" << true;
        // The offscreen platform's own palette is a light one.
        QTest::newRow("system") << "system" << false;
        QTest::newRow("absent") << "" << false;
        QTest::newRow("anything else") << "Dark" << false;
    }
    void forSetting()
    {
        QFETCH(QString, setting);
        QFETCH(bool, dark);
        // Addresses are compared, so forSetting has to hand out the one shared theme object and
        // not an equal copy; forMode gives only that theme's palette.
        QCOMPARE(&MailTheme::forSetting(setting), dark ? &MailTheme::dark() : &MailTheme::light());
        QCOMPARE(MailTheme::forMode(setting), (dark ? MailTheme::dark() : MailTheme::light()).palette());
    }

    // Whoever installs a theme's palette gets its component styles too, and a switch from
    // light to dark repaints with the dark accent.
    void styleSheetFollowsThePalette()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *filled = new QPushButton(QStringLiteral("Envoyer"));
        // Style sheet selectors on a property are matched when the widget is polished, so the
        // property is set before the window is shown. Set later, it would need a repolish to
        // count.
        filled->setProperty("variant", QStringLiteral("filled"));
        layout->addWidget(filled);
        auto *banner = new QLabel(QStringLiteral("Erreur"));
        banner->setProperty("role", QStringLiteral("errorBanner"));
        layout->addWidget(banner);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Only the palette is set here, and no event loop runs before the checks: the current
        // theme and the style sheet must have followed by the time setPalette returns.
        QApplication::setPalette(MailTheme::forMode(QStringLiteral("light")));
        QCOMPARE(&MailTheme::current(), &MailTheme::light());
        QCOMPARE(qApp->styleSheet(), MailTheme::light().styleSheet());
        QVERIFY(filled->height() >= 44);
        const QImage light = filled->grab().toImage();
        // Three pixels below the top edge at mid-width lies inside the fill, above the caption and
        // away from the corners. The same spot is read again after the switch, so the two colours
        // are comparable.
        QCOMPARE(light.pixelColor(light.width() / 2, 3).rgb(), QColor::fromRgba(0xFF2564CB).rgb());

        QApplication::setPalette(MailTheme::forMode(QStringLiteral("dark")));
        QCOMPARE(&MailTheme::current(), &MailTheme::dark());
        QCOMPARE(qApp->styleSheet(), MailTheme::dark().styleSheet());
        const QImage dark = filled->grab().toImage();
        QCOMPARE(dark.pixelColor(dark.width() / 2, 3).rgb(), QColor::fromRgba(0xFF87B4F5).rgb());
        const QImage error = banner->grab().toImage();
        QCOMPARE(error.pixelColor(error.width() / 2, 2).rgb(), QColor::fromRgba(0xFF8A1B30).rgb());

        // A palette that is neither theme's leaves the style sheet as it was.
        QApplication::setPalette(QPalette(Qt::darkGreen));
        QCOMPARE(qApp->styleSheet(), MailTheme::dark().styleSheet());
        // Unlike the foreign palette before it, apply brings palette and style sheet back into
        // step: Highlight returns to the light accent.
        MailTheme::apply(MailTheme::light());
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor::fromRgba(0xFF2564CB));
        QCOMPARE(qApp->styleSheet(), MailTheme::light().styleSheet());
    }

    // Only a field an edit cannot change wears the filled, dashed look; display text that just
    // takes no typing (a source view, a field locked during a save) keeps the ordinary one.
    void unchangeableLookOnlyWhereAsked_data()
    {
        // "plain" picks the multi-line field instead of the single-line one. The unchangeable rows
        // also expect read-only, since marking a field has to lock it.
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("unchangeable");
        QTest::newRow("line, editable") << false << false << false;
        QTest::newRow("line, read-only") << false << true << false;
        QTest::newRow("line, unchangeable") << false << true << true;
        QTest::newRow("text, read-only") << true << true << false;
        QTest::newRow("text, unchangeable") << true << true << true;
    }
    void unchangeableLookOnlyWhereAsked()
    {
        QFETCH(bool, plain);
        QFETCH(bool, readOnly);
        QFETCH(bool, unchangeable);
        MailTheme::apply(MailTheme::light());
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *line = new QLineEdit(QStringLiteral("Salle 4"));
        auto *text = new QPlainTextEdit(QStringLiteral("Received: from mx"));
        layout->addWidget(line);
        layout->addWidget(text);
        window.resize(320, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The two fields have different pointer types, so one is cast to their common base for the
        // conditional to compile.
        QWidget *field = plain ? static_cast<QWidget *>(text) : line;
        // Marked once shown, as an edit dialog does when it learns what it edits.
        if (unchangeable) {
            if (plain)
                makeUnchangeable(text);
            else
                makeUnchangeable(line);
        } else if (plain) {
            text->setReadOnly(readOnly);
        } else {
            line->setReadOnly(readOnly);
        }
        // In the unchangeable rows nothing here called setReadOnly, so this shows that
        // makeUnchangeable did it.
        QCOMPARE(plain ? text->isReadOnly() : line->isReadOnly(), readOnly);
        const QImage shot = field->grab().toImage();
        // Six pixels in from the bottom right corner is inside the frame and clear of the short
        // text at the left, so the pixel shows the bare fill.
        const QColor fill = shot.pixelColor(shot.width() - 6, shot.height() - 6);
        const MailColorScheme &colors = MailTheme::light().colors();
        QCOMPARE(fill.rgb(), (unchangeable ? colors.surfaceContainerHigh : colors.surface).rgb());
        // ClickFocus leaves a field out of the Tab order while a click can still select its text.
        // The comparison works both ways: an ordinary field, even a read-only one, must not have
        // this policy.
        QCOMPARE(field->focusPolicy() == Qt::ClickFocus, unchangeable);
    }

    void comboBoxDrawsNoNotch_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }
    // A combo box's edges near its arrow hold only its surface, its outline and their blends
    // (no raised button with a dark shadow in the rounded corner), and the arrow still shows.
    void comboBoxDrawsNoNotch()
    {
        QFETCH(QString, mode);
        const MailTheme &theme = MailTheme::forSetting(mode);
        MailTheme::apply(theme);
        // A failed check returns from the function at once; the guard puts the light theme back on
        // that path too.
        auto restore = qScopeGuard([] { MailTheme::apply(MailTheme::light()); });
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *combo = new QComboBox;
        combo->addItems({QStringLiteral("demo@example.test"), QStringLiteral("other@example.test")});
        layout->addWidget(combo);
        auto *other = new QPushButton(QStringLiteral("OK"));
        layout->addWidget(other);
        window.resize(320, 140);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Focus goes to the button so that a focus colour on the combo box cannot enter the
        // picture and count as a stray pixel.
        other->setFocus();
        const QImage shot = combo->grab().toImage();
        // The band spans surface to outline, with 6 levels of slack for rounding in the blends. In
        // the light theme the surface is white, lightness 255, so high becomes 261 and only low
        // can reject a pixel; a dark shadow falls below it.
        const int low = qMin(theme.colors().surface.lightness(), theme.colors().outline.lightness()) - 6;
        const int high = qMax(theme.colors().surface.lightness(), theme.colors().outline.lightness()) + 6;
        QStringList off;
        const int w = shot.width();
        const int h = shot.height();
        // First the bottom strip, 48 px wide and 6 px high, under the arrow and its corner. Fully
        // transparent pixels, as outside a rounded corner, are skipped.
        for (int x = w - 48; x < w; ++x)
            for (int y = h - 6; y < h; ++y)
                if (const int l = shot.pixelColor(x, y).lightness();
                    shot.pixelColor(x, y).alpha() > 0 && (l < low || l > high))
                    off << QStringLiteral("(%1,%2)=%3").arg(x).arg(y).arg(shot.pixelColor(x, y).name());
        // Then the right edge over the full height. The strips share a 6 by 6 corner, so a stray
        // pixel there is listed twice, which does not alter the verdict.
        for (int y = 0; y < h; ++y)
            for (int x = w - 6; x < w; ++x)
                if (const int l = shot.pixelColor(x, y).lightness();
                    shot.pixelColor(x, y).alpha() > 0 && (l < low || l > high))
                    off << QStringLiteral("(%1,%2)=%3").arg(x).arg(y).arg(shot.pixelColor(x, y).name());
        QVERIFY2(off.isEmpty(), qPrintable(off.mid(0, 8).join(u' ')));
        // The arrow: some ink of the secondary text colour in the box's right part.
        const QColor ink = theme.colors().onSurfaceVariant;
        // The search keeps 6 px away from the top, bottom and right edges so that the outline
        // cannot pass for the arrow. It stops at the first pixel within 24 levels of the text
        // colour's lightness.
        bool arrow = false;
        for (int x = w - 32; x < w - 6 && !arrow; ++x)
            for (int y = 6; y < h - 6 && !arrow; ++y)
                arrow = qAbs(shot.pixelColor(x, y).lightness() - ink.lightness()) < 24;
        QVERIFY(arrow);
    }

    // The old look fades out over the new one in the standard time; with animations off
    // (the program's switch, the platform's, an automated run) the look changes at once.
    void themeChangeCrossFades_data()
    {
        // A fade needs all three conditions at once; each row after the first turns exactly one of
        // them against it.
        QTest::addColumn<bool>("automated");
        QTest::addColumn<bool>("platformEffects");
        QTest::addColumn<bool>("programAnimations");
        QTest::addColumn<bool>("fades");
        QTest::newRow("animations on") << false << true << true << true;
        QTest::newRow("automated run") << true << true << true << false;
        QTest::newRow("platform says no") << false << false << true << false;
        QTest::newRow("program says no") << false << true << false << false;
    }
    void themeChangeCrossFades()
    {
        QFETCH(bool, automated);
        QFETCH(bool, platformEffects);
        QFETCH(bool, programAnimations);
        QFETCH(bool, fades);
        const QByteArray wasAutomated = qgetenv("REZADAZED_AUTOMATED_TEST");
        if (!automated)
            qunsetenv("REZADAZED_AUTOMATED_TEST");
        else
            qputenv("REZADAZED_AUTOMATED_TEST", "1");
        const bool wasEffects = QApplication::isEffectEnabled(Qt::UI_General);
        QApplication::setEffectEnabled(Qt::UI_General, platformEffects);
        kit::Motion::setAnimationsEnabled(programAnimations);
        // Runs on every way out, including the early return of the rows without a fade. The
        // program's switch goes back to on, not to a remembered value.
        const auto restore = qScopeGuard([&] {
            qputenv("REZADAZED_AUTOMATED_TEST", wasAutomated);
            QApplication::setEffectEnabled(Qt::UI_General, wasEffects);
            kit::Motion::setAnimationsEnabled(true);
        });

        MailTheme::apply(MailTheme::light());
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *filled = new QPushButton(QStringLiteral("Envoyer"));
        filled->setProperty("variant", QStringLiteral("filled"));
        layout->addWidget(filled);
        layout->addWidget(new QLabel(QStringLiteral("Boîte de réception")));
        window.resize(320, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(ThemeCrossFade::durationMs(), fades ? MailTheme::kAnimationMs : 0);

        // RZ_FADE_SHOTS=<folder> keeps pictures of the change for a person to look at.
        const QString shots = qEnvironmentVariable("RZ_FADE_SHOTS");
        // The folder must already exist: save() does not create it and its result is ignored, so a
        // wrong path yields no pictures and no failure.
        const auto shoot = [&](const char *name) {
            if (!shots.isEmpty())
                window.grab().save(shots + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
        };
        // Read before the change, because afterwards the application palette is already the dark
        // one.
        const QRgb lightWindow = QApplication::palette().color(QPalette::Window).rgb();
        if (fades)
            shoot("fade-0ms");
        // The old look can only be pictured while it is still in place, so the change is handed
        // over as a callback instead of being made first.
        ThemeCrossFade::run(&window, [] { MailTheme::apply(MailTheme::dark()); });
        // The new look is in place at once; only the picture of the old one fades.
        QCOMPARE(&MailTheme::current(), &MailTheme::dark());
        // The overlay goes away by itself when the fade ends, possibly during the wait below. A
        // QPointer turns null then, where a plain pointer would dangle.
        const QPointer<ThemeCrossFade> fade = ThemeCrossFade::over(&window);
        QCOMPARE(fade != nullptr, fades);
        if (!fades)
            return;
        // The overlay covers the whole window but lets clicks through, so the new look can be used
        // while the old one fades.
        QCOMPARE(fade->geometry(), window.rect());
        QVERIFY(fade->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTest::qWait(100);
        // A loaded machine may be past the end by now; the midpoint is looked at when seen.
        if (fade && fade->opacity() > 0.05 && fade->opacity() < 0.95) {
            // Mid-change, the window's background is a blend of the two looks.
            const QImage mid = window.grab().toImage();
            shoot("fade-100ms");
            // This pixel lies in the layout's margin, where only background is drawn. The light
            // window is grey 255 and the dark one 41, so a half-way blend is near 148, and either
            // end value itself fails.
            const int between = qGray(mid.pixel(2, mid.height() - 3));
            const int darkWindow = qGray(MailTheme::dark().palette().color(QPalette::Window).rgb());
            QVERIFY2(between > darkWindow && between < qGray(lightWindow),
                     qPrintable(QString::number(between)));
        }
        QTRY_VERIFY(!ThemeCrossFade::over(&window));
        shoot("fade-end");
    }

    // A "system" setting follows a change of the platform's theme; an explicit one does not.
    // (The offscreen platform's own look is light.)
    void systemSettingFollowsThePlatform()
    {
        // The event is sent by hand to stand for a change of the platform's theme. sendEvent does
        // not take ownership, so one event on the stack serves both halves.
        QEvent change(QEvent::ThemeChange);
        MailTheme::applySetting(QStringLiteral("dark"));
        QCoreApplication::sendEvent(qApp, &change);
        // That nothing happens cannot be polled for, so a fixed wait gives a delayed reaction time
        // to show itself.
        QTest::qWait(50);
        QCOMPARE(&MailTheme::current(), &MailTheme::dark());

        MailTheme::applySetting(QStringLiteral("system"));
        // The order matters: applySetting records that the system is followed, then apply changes
        // the look alone. Were the look still light here, the check below would pass without any
        // reaction to the event.
        MailTheme::apply(MailTheme::dark()); // as judged while the system was dark
        QCoreApplication::sendEvent(qApp, &change);
        // Polled, since the reaction may come only once the event loop runs again.
        QTRY_COMPARE(&MailTheme::current(), &MailTheme::light());
        QCOMPARE(qApp->styleSheet(), MailTheme::light().styleSheet());
    }
};

RZ_TEST_CLASS(MailThemeTest)
#include "mail_theme_test.moc"
