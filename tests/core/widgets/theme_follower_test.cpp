// A themed icon takes the colour of the theme in force after each switch, with the last glyph it
// was given; a language follower reads its texts again after each change of language.
#include "core/widgets/language_follower.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "kit/icons.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

namespace {

// Starts from the palette in force and writes one colour into both roles, so a single expected
// value serves the rows for the palette role and those for the theme role.
QPalette paletteWith(const QColor &text)
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::PlaceholderText, text);
    return palette;
}

// The most opaque pixel of what the widget shows as its icon.
QColor iconInk(QWidget *w)
{
    QImage image;
    // A tool button keeps a QIcon, which has to be rendered at a size first; a label holds the
    // pixmap itself. Any other widget leaves the image null, the loops do not run and the result
    // is an invalid colour.
    if (auto *button = qobject_cast<QToolButton *>(w))
        image = button->icon().pixmap(16, 16).toImage();
    else if (auto *label = qobject_cast<QLabel *>(w))
        image = label->pixmap().toImage();
    // The first pixel is taken even when transparent; after that only a strictly higher alpha
    // replaces it, so ties go to the earlier pixel.
    QColor best;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); !best.isValid() || c.alpha() > best.alpha())
                best = c;
    // QColor equality includes alpha, so the ink is rebuilt as opaque: a smoothed edge pixel of
    // (40, 40, 40) at alpha 200 still equals QColor(40, 40, 40).
    return best.isValid() ? QColor(best.red(), best.green(), best.blue()) : QColor();
}

} // namespace

class ThemeFollowerTest : public QObject {
    Q_OBJECT

    QPalette before_;

private Q_SLOTS:
    // The palette belongs to the whole application and init runs before each data row, so a switch
    // in one row does not leak into the next.
    void init() { before_ = QApplication::palette(); }
    void cleanup() { QApplication::setPalette(before_); }

    void themedIconFollowsEverySwitch_data()
    {
        QTest::addColumn<bool>("label");
        QTest::addColumn<bool>("themeRole");
        QTest::newRow("button, palette role") << false << false;
        QTest::newRow("button, theme role") << false << true;
        QTest::newRow("label, palette role") << true << false;
        QTest::newRow("label, theme role") << true << true;
    }
    void themedIconFollowsEverySwitch()
    {
        QFETCH(bool, label);
        QFETCH(bool, themeRole);
        const QColor light(40, 40, 40);
        const QColor dark(230, 230, 230);
        QApplication::setPalette(paletteWith(light));
        QWidget host;
        QWidget *target = label ? static_cast<QWidget *>(new QLabel(&host)) : new QToolButton(&host);
        const auto set = [&](const QString &glyph) {
            if (themeRole)
                setThemedIcon(target, glyph, 16, &ThemeRoles::onSurfaceVariant);
            else
                setThemedIcon(target, glyph, 16, QPalette::ButtonText);
        };
        set(QStringLiteral("close"));
        // Compared without waiting: the first drawing must happen inside setThemedIcon, not at a
        // later palette event.
        QCOMPARE(iconInk(target), light);

        QApplication::setPalette(paletteWith(dark));
        // Retries while events are processed, since the redraw may come after setPalette returns.
        QTRY_COMPARE_WITH_TIMEOUT(iconInk(target), dark, hang_guard::kLimitMs);

        // A second glyph replaces the first; the switch back draws it, once, in the old colour.
        const qsizetype followers = target->children().size();
        set(QStringLiteral("expand_more"));
        // An unchanged child count shows that the second call reuses the follower instead of
        // adding one beside it, which would redraw the old glyph too.
        QCOMPARE(target->children().size(), followers);
        QApplication::setPalette(paletteWith(light));
        QTRY_COMPARE_WITH_TIMEOUT(iconInk(target), light, hang_guard::kLimitMs);
        // Colour alone cannot tell two glyphs apart, so the button rows also compare whole images
        // with a fresh drawing.
        QToolButton reference;
        reference.setIcon(kit::Icons::icon(QStringLiteral("expand_more"), light, 16));
        if (auto *button = qobject_cast<QToolButton *>(target))
            QCOMPARE(button->icon().pixmap(16, 16).toImage(), reference.icon().pixmap(16, 16).toImage());
    }

    void languageFollowerReadsTheTextsAgain()
    {
        QLabel label;
        int calls = 0;
        followLanguage(&label, [&](const AppL10n &t) {
            ++calls;
            label.setText(t.actionReply());
        });
        // The callback has already run once on registration, so the label has text before any
        // event.
        QCOMPARE(calls, 1);
        QVERIFY(!label.text().isEmpty());
        // sendEvent delivers synchronously and does not take ownership, so the event can live on
        // the stack and the count can be checked at once.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&label, &change);
        QCOMPARE(calls, 2);
        // Other events leave the texts alone.
        QEvent palette(QEvent::PaletteChange);
        QCoreApplication::sendEvent(&label, &palette);
        QCOMPARE(calls, 2);
    }
};

RZ_TEST_CLASS(ThemeFollowerTest)
#include "theme_follower_test.moc"
