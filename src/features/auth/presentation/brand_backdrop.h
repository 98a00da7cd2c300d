// The brand backdrop: the brand picture covering the whole area under a vertical darkening
// gradient (black at 55 % at the top to 78 % at the bottom), so white text stays legible.
#pragma once

#include <QPixmap>
#include <QWidget>

class BrandBackdrop : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kAssetPath = ":/auth/bg.svg";

    explicit BrandBackdrop(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPixmap cache_;
};
