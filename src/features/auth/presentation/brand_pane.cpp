/*
 * Builds a column of mark, title, promise and three icon rows on top of the inherited backdrop,
 * centred vertically and limited in width. The constructor creates the labels without text, so the
 * pane shows no words until setTexts fills them. Calling setTexts again replaces the words in
 * place, which is how a language change reaches the pane.
 */
#include "features/auth/presentation/brand_pane.h"

#include "features/auth/presentation/brand_mark.h"
#include "kit/icons.h"
#include "l10n/app_l10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Makes a wrapping label that takes its text literally, without reading markup. The transparent
// background lets the backdrop show through.
QLabel *whiteLabel(QWidget *parent, int pixelSize, QFont::Weight weight)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

} // namespace

BrandPane::BrandPane(QWidget *parent) : BrandBackdrop(parent)
{
    setObjectName(QStringLiteral("loginBrandPane"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    auto *column = new QWidget(this);
    column->setMaximumWidth(360);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *mark = new BrandMark(64, column);
    layout->addWidget(mark);
    layout->setAlignment(mark, Qt::AlignLeft);
    layout->addSpacing(24);
    title_ = whiteLabel(column, 32, QFont::Bold);
    title_->setObjectName(QStringLiteral("loginBrandTitle"));
    layout->addWidget(title_);
    layout->addSpacing(12);
    promise_ = whiteLabel(column, 18, QFont::Normal);
    promise_->setObjectName(QStringLiteral("loginBrandPromise"));
    layout->addWidget(promise_);
    layout->addSpacing(32);

    // The order matters: icon i stands beside features_[i], and setTexts fills those labels by the
    // same index.
    const char *icons[3] = {"all_inbox", "lock", "cloud_done"};
    for (int i = 0; i < 3; ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *icon = new QLabel(column);
        icon->setPixmap(kit::Icons::icon(QString::fromLatin1(icons[i]), Qt::white, 22).pixmap(22, 22));
        icon->setFixedSize(22, 22);
        features_[i] = whiteLabel(column, 15, QFont::Normal);
        features_[i]->setObjectName(QStringLiteral("loginBrandFeature%1").arg(i + 1));
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(features_[i], 1);
        layout->addLayout(row);
        layout->addSpacing(16);
    }

    // No alignment flags: an aligned widget gets its plain size hint, which ignores the
    // height its wrapped texts need at the width they get.
    auto *row = new QHBoxLayout;
    // The column's stretch of 100 gives it nearly all the width until it meets its maximum of 360.
    // Beyond that the two side stretches share the rest, so it stays centred: 400 available leaves
    // 20 on each side.
    row->addStretch(1);
    row->addWidget(column, 100);
    row->addStretch(1);
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
}

void BrandPane::setTexts(const AppL10n &texts)
{
    title_->setText(texts.appTitle());
    promise_->setText(texts.loginBrandPromise());
    features_[0]->setText(texts.loginBrandFeatureInbox());
    features_[1]->setText(texts.loginBrandFeatureSecurity());
    features_[2]->setText(texts.loginBrandFeatureHosting());
}
