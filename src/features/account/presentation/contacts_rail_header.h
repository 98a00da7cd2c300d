// A section header of the contacts sidebar: a chevron saying whether its section is open, an
// optional icon, and the title on one line cut with an ellipsis. A click or Space toggles it.
#pragma once

#include <QAbstractButton>

class ContactsRailHeader : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 30;

    ContactsRailHeader(const QString &icon, qreal pixelSize, QWidget *parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    const QString &icon() const { return icon_; }
    // The title as painted.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {kHeight, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;
    int titleLeft() const;

    QString icon_;
    qreal pixelSize_;
    bool expanded_ = true;
};
