// The application's style hands the platform style one palette per set of colours, whatever
// palette identity each widget carries, and gives every option its own palette back.
#include "core/widgets/shared_palette_style.h"
#include "support/test_group.h"

#include <QCommonStyle>
#include <QImage>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QtTest>

namespace {

// The wrapped style: notes the identity of each palette it is asked to draw with, as the
// platform styles' picture cache keys it.
class KeyNotingStyle : public QCommonStyle {
public:
    mutable QList<qint64> keys;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        keys << option->palette.cacheKey();
        QCommonStyle::drawPrimitive(element, option, painter, widget);
    }
};

// A palette of the given window colour with an identity of its own, as a widget's set
// palette has.
QPalette ownPalette(const QColor &window)
{
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::red);
    palette.setColor(QPalette::Window, window);
    return palette;
}

} // namespace

class SharedPaletteStyleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneIdentityPerSetOfColours()
    {
        auto *base = new KeyNotingStyle;
        SharedPaletteStyle style(base);
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        const QList<QPalette> palettes{ownPalette(Qt::white), ownPalette(Qt::white), ownPalette(Qt::black),
                                       ownPalette(Qt::white)};
        QCOMPARE_NE(palettes.at(0).cacheKey(), palettes.at(1).cacheKey());
        for (const QPalette &palette : palettes) {
            QStyleOptionButton option;
            option.rect = image.rect();
            option.palette = palette;
            style.drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter);
            // The option leaves with its own palette.
            QCOMPARE(option.palette.cacheKey(), palette.cacheKey());
        }
        QCOMPARE(base->keys.size(), 4);
        QCOMPARE(base->keys.at(1), base->keys.at(0));
        QCOMPARE(base->keys.at(3), base->keys.at(0));
        QCOMPARE_NE(base->keys.at(2), base->keys.at(0));
    }

    // Drawn through a widget: two buttons whose set palettes have the same colours reach the
    // wrapped style with one identity.
    void buttonsWithTheirOwnPalettesShareOne()
    {
        auto *base = new KeyNotingStyle;
        SharedPaletteStyle style(base);
        QList<QToolButton *> buttons;
        QWidget top;
        for (int i = 0; i < 2; ++i) {
            auto *button = new QToolButton(&top);
            button->setStyle(&style);
            button->setPalette(ownPalette(QColor(0x20, 0x40, 0x60)));
            button->setDown(true);
            buttons << button;
        }
        for (QToolButton *button : buttons)
            button->grab();
        QVERIFY(!base->keys.isEmpty());
        for (qint64 key : base->keys)
            QCOMPARE(key, base->keys.first());
    }
};

RZ_TEST_CLASS(SharedPaletteStyleTest)
#include "shared_palette_style_test.moc"
