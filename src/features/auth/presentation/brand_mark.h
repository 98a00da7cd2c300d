// The brand mark: a white rounded square with a soft shadow holding the logo. Decorative:
// screen readers skip it.
#pragma once

#include <QWidget>

class BrandMark : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kAssetPath = ":/auth/logo/rezadazed.svg";
    static constexpr double kCornerRatio = 0.247;

    explicit BrandMark(int size, QWidget *parent = nullptr);

    int markSize() const { return size_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int size_;
};
