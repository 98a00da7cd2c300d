// The application's style, drawing with one palette per set of colours.
//
// The platform styles cache what they draw (button panels, scroll bars, frames) under a key
// made of the option's palette identity (QPalette::cacheKey), not of its colours. A widget
// whose palette was set (by the style sheet, a theme follower, a page's own colours) has an
// identity of its own, even with the same colours as its neighbours, so every page built
// anew added pictures to the process's pixmap cache that were never drawn again, trip after
// trip round the modules. This style hands the wrapped one the first palette it met with the
// same colours: the cache then holds one picture per look, whatever the number of widgets.
#pragma once

#include <QHash>
#include <QPalette>
#include <QProxyStyle>

class SharedPaletteStyle : public QProxyStyle {
public:
    // Puts the style on the application once (the platform's default style inside it).
    static void install();

    explicit SharedPaletteStyle(QStyle *base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

    // The palette with the same colours as `palette` that this style draws with.
    const QPalette &shared(const QPalette &palette) const;

private:
    // Few looks are in use at once (the two themes and their variants); past this many, the
    // table starts again rather than grow with palettes that are gone.
    static constexpr int kMostPalettes = 256;
    mutable QMultiHash<size_t, QPalette> palettes_;
};
