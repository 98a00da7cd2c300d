/*
 * Builds the list of provider choices and draws the button for one of them. Each ProviderTile
 * carries its texts, logo kind and preset together, so whoever holds a button can read the chosen
 * preset from tile(). The button paints itself entirely: a tint for hover or focus, the logo
 * through ProviderLogo::paint, then a title with or without a subtitle line.
 */
#include "features/account/presentation/provider_tiles.h"
#include "kit/safe_html/untrusted_text.h"

#include <QPainter>
#include <QPainterPath>

// The subtitles are taken from `t` at the time of the call, so a change of language needs a new
// list.
QList<ProviderTile> providerTiles(const AppL10n &t)
{
    return {
        {QStringLiteral("providerTile-M365"), ProviderLogoKind::microsoft, QStringLiteral("Microsoft 365"),
         t.addAccountM365Subtitle(), ProviderPreset::microsoft365()},
        {QStringLiteral("providerTile-OUTLOOK"), ProviderLogoKind::microsoft, kOutlookName, kOutlookDomains,
         ProviderPreset::outlook()},
        {QStringLiteral("providerTile-GMAIL"), ProviderLogoKind::gmail, QStringLiteral("Gmail"), QString(),
         ProviderPreset::gmail()},
        {QStringLiteral("providerTile-YAHOO"), ProviderLogoKind::yahoo, QStringLiteral("Yahoo"),
         kYahooDomains, ProviderPreset::yahoo()},
        {QStringLiteral("providerTile-ICLOUD"), ProviderLogoKind::icloud, QStringLiteral("iCloud"),
         t.addAccountIcloudSubtitle(), ProviderPreset::icloud()},
        {QStringLiteral("providerTile-IMAP"), ProviderLogoKind::imap, QStringLiteral("IMAP"), QString(),
         ProviderPreset::imap()},
        {QStringLiteral("providerTile-POP"), ProviderLogoKind::pop, QStringLiteral("POP"), QString(),
         ProviderPreset::pop()},
    };
}

namespace {
constexpr int kHeight = 56;
constexpr int kLogoColumn = 44;
constexpr int kPadding = 12;
} // namespace

ProviderTileButton::ProviderTileButton(ProviderTile tile, QWidget *parent)
    : QAbstractButton(parent), tile_(tile)
{
    // The key doubles as the object name, so the button can be found by it.
    setObjectName(tile_.key);
    setText(kit::withoutBidiControls(tile_.title));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(kHeight);
}

QSize ProviderTileButton::sizeHint() const
{
    return {360, kHeight};
}

void ProviderTileButton::enterEvent(QEnterEvent *event)
{
    // The flag only feeds paintEvent, so each change must ask for a repaint.
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ProviderTileButton::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ProviderTileButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // The opacity stays in force for everything drawn after it, logo and texts included.
    if (!isEnabled())
        p.setOpacity(0.38);
    if ((hovered_ || hasFocus()) && isEnabled()) {
        QPainterPath back;
        back.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        QColor fill = pal.color(QPalette::Highlight);
        fill.setAlphaF(0.08);
        p.fillPath(back, fill);
    }
    const int side = ProviderLogo::defaultSize(tile_.logo);
    // Centres the logo in its column, so logos of different sizes share one axis: a side of 26
    // starts at x 21, one of 28 at x 20, and both centre on 34.
    const QRectF logo(kPadding + (kLogoColumn - side) / 2.0, (height() - side) / 2.0, side, side);
    ProviderLogo::paint(p, tile_.logo, logo, pal.color(QPalette::PlaceholderText));

    const int textLeft = kPadding + kLogoColumn + kPadding;
    // At the hinted width of 360 the text starts at 68 and has 280 pixels.
    const QRect textRect(textLeft, 0, width() - textLeft - kPadding, height());
    QFont titleFont = font();
    titleFont.setWeight(QFont::DemiBold);
    p.setFont(titleFont);
    p.setPen(pal.color(QPalette::WindowText));
    if (tile_.subtitle.isEmpty()) {
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, tile_.title);
        return;
    }
    const QFontMetrics titleMetrics(titleFont);
    QFont subFont = font();
    // QFontInfo gives a pixel size even where the font was set in points. The subtitle is one
    // pixel smaller, but at least 10.
    subFont.setPixelSize(qMax(10, QFontInfo(font()).pixelSize() - 1));
    const QFontMetrics subMetrics(subFont);
    // The two lines are centred as one block: heights of 18 and 15 make 35 with the gap, so in 56
    // pixels the title starts at 10.
    const int block = titleMetrics.height() + 2 + subMetrics.height();
    const int top = (height() - block) / 2;
    p.drawText(QRect(textLeft, top, textRect.width(), titleMetrics.height()), Qt::AlignLeft, tile_.title);
    p.setFont(subFont);
    p.setPen(pal.color(QPalette::PlaceholderText));
    p.drawText(QRect(textLeft, top + titleMetrics.height() + 2, textRect.width(), subMetrics.height()),
               Qt::AlignLeft, subMetrics.elidedText(tile_.subtitle, Qt::ElideRight, textRect.width()));
}
