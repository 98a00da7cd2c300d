// The circular initials avatar of senders, recipients, contacts and colleagues.
#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

class SenderAvatar : public QWidget {
    Q_OBJECT
public:
    // The palette the colour is picked from, in this order.
    static constexpr QRgb kPalette[] = {0xFF2563EB, 0xFF6366F1, 0xFF059669,
                                        0xFFD97706, 0xFF7C3AED, 0xFF0891B2};
    // An empty text's colour: the light theme's accent.
    static constexpr QRgb kEmptyColor = 0xFF2564CB;

    // `text` is a display name or an address; `diameter` in logical pixels (28, 32, 40, 48).
    SenderAvatar(const QString &text, int diameter, QWidget *parent = nullptr);

    QString text() const { return text_; }
    int diameter() const { return diameter_; }
    void setText(const QString &text);

    // One or two upper-case user-perceived characters, or "?".
    static QString initialsFrom(const QString &text);
    // A stable colour of the palette for `text` (not trimmed).
    static QColor colorFor(const QString &text);

    QSize sizeHint() const override;
    // Paints the avatar of `text` in `circle` (lists that paint their rows use it too).
    static void paint(QPainter *painter, const QRectF &circle, const QString &text, QFont font);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    int diameter_;
};
