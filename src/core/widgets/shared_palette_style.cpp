/*
 * Each draw override swaps the option's palette for the stored one with the same colours, calls
 * the wrapped style, then puts the caller's palette back. shared() finds the stored palette
 * through a colour hash, adding the one it was given when none matches. The table is mutable
 * because the drawing methods are const.
 */
#include "core/widgets/shared_palette_style.h"

#include <QApplication>
#include <QPointer>
#include <QStyleOption>

namespace {

// Hashes the colour and brush style of every role in every group. Gradients and textures are not
// told apart here, so equal hashes still need a full comparison.
size_t coloursOf(const QPalette &palette)
{
    size_t seed = 0;
    for (int group = 0; group < int(QPalette::NColorGroups); ++group)
        for (int role = 0; role < int(QPalette::NColorRoles); ++role) {
            const QBrush &brush = palette.brush(QPalette::ColorGroup(group), QPalette::ColorRole(role));
            seed = qHashMulti(seed, brush.color().rgba64(), int(brush.style()));
        }
    return seed;
}

// Lends the option the shared palette while the wrapped style draws with it.
class LentPalette {
public:
    LentPalette(const QStyleOption *option, const QPalette &shared)
        : option_(const_cast<QStyleOption *>(option)), own_(option ? option->palette : QPalette())
    {
        if (option_ && option_->palette.cacheKey() != shared.cacheKey())
            option_->palette = shared;
    }
    // The option belongs to the caller, who must find its own palette in it afterwards.
    ~LentPalette()
    {
        if (option_)
            option_->palette = own_;
    }
    // A copy would restore the palette a second time, possibly in the middle of a draw.
    LentPalette(const LentPalette &) = delete;
    LentPalette &operator=(const LentPalette &) = delete;

private:
    QStyleOption *option_;
    QPalette own_;
};

} // namespace

void SharedPaletteStyle::install()
{
    // QPointer turns null when the style is destroyed, so a later call can install a new one;
    // QApplication takes ownership in setStyle().
    static QPointer<QStyle> installed;
    if (installed || !qApp)
        return;
    auto *style = new SharedPaletteStyle;
    installed = style;
    QApplication::setStyle(style);
}

SharedPaletteStyle::SharedPaletteStyle(QStyle *base) : QProxyStyle(base) {}

// The reference points into the table, so it holds only until a later call inserts or clears;
// callers that keep the palette must copy it.
const QPalette &SharedPaletteStyle::shared(const QPalette &palette) const
{
    const size_t key = coloursOf(palette);
    // Entries with the same key sit next to each other. The identity test is cheap and spares the
    // comparison of all brushes.
    for (auto it = palettes_.constFind(key); it != palettes_.constEnd() && it.key() == key; ++it)
        if (it->cacheKey() == palette.cacheKey() || *it == palette)
            return *it;
    if (palettes_.size() >= kMostPalettes)
        palettes_.clear();
    return *palettes_.insert(key, palette);
}

void SharedPaletteStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                       QPainter *painter, const QWidget *widget) const
{
    // Must be a named local: a temporary would give the palette back before the base class draws.
    const LentPalette lent(option, option ? shared(option->palette) : QPalette());
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void SharedPaletteStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const
{
    const LentPalette lent(option, option ? shared(option->palette) : QPalette());
    QProxyStyle::drawControl(element, option, painter, widget);
}

void SharedPaletteStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                            QPainter *painter, const QWidget *widget) const
{
    const LentPalette lent(option, option ? shared(option->palette) : QPalette());
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}
