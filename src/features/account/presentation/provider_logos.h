// The mail providers' logos, drawn from fractions of their size so they stay sharp at any
// scale (no image files).
#pragma once

#include <QWidget>

class QPainter;

enum class ProviderLogoKind { microsoft, gmail, icloud, yahoo, dozozAdove, imap, pop };

class ProviderLogo : public QWidget {
    Q_OBJECT
public:
    // The side each logo is used at.
    static int defaultSize(ProviderLogoKind kind);

    explicit ProviderLogo(ProviderLogoKind kind, QWidget *parent = nullptr);
    ProviderLogo(ProviderLogoKind kind, int size, QWidget *parent = nullptr);

    ProviderLogoKind kind() const { return kind_; }
    int logoSize() const { return size_; }
    QSize sizeHint() const override { return {size_, size_}; }

    // Draws a logo in `rect` (the painters use the rectangle's width and height as the
    // logo's w and h). `muted` is the colour of the icon-font logos.
    static void paint(QPainter &painter, ProviderLogoKind kind, const QRectF &rect, const QColor &muted);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ProviderLogoKind kind_;
    int size_;
};
