// The providers the add-account dialog lists for a choice by hand: each tile's key, logo,
// title, subtitle and the preset it stands for; and the tile's button.
#pragma once

#include "features/account/domain/provider_preset.h"
#include "features/account/presentation/provider_logos.h"
#include "l10n/app_l10n.h"

#include <QAbstractButton>
#include <QList>
#include <QString>

struct ProviderTile {
    QString key;
    ProviderLogoKind logo;
    QString title;
    QString subtitle; // empty: none
    ProviderPreset preset;
};

// In the list's order.
QList<ProviderTile> providerTiles(const AppL10n &texts);

class ProviderTileButton : public QAbstractButton {
    Q_OBJECT
public:
    ProviderTileButton(ProviderTile tile, QWidget *parent = nullptr);

    const ProviderTile &tile() const { return tile_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    ProviderTile tile_;
    bool hovered_ = false;
};
