// The wide layout's left half: over the brand backdrop, the mark, the application's name,
// its promise and three points of what it offers.
#pragma once

#include "features/auth/presentation/brand_backdrop.h"

class AppL10n;
class QLabel;

class BrandPane : public BrandBackdrop {
    Q_OBJECT
public:
    explicit BrandPane(QWidget *parent = nullptr);

    void setTexts(const AppL10n &texts);

private:
    QLabel *title_;
    QLabel *promise_;
    QLabel *features_[3];
};
