// The in-app rendering of a signature model, in the sizes and colours of the HTML that mail
// readers show; nothing for an empty model.
#pragma once

#include "features/settings/domain/signature_model.h"
#include "features/settings/presentation/signature_logo.h"

#include <QWidget>

#include <optional>

class SignaturePreview : public QWidget {
    Q_OBJECT
public:
    explicit SignaturePreview(QWidget *parent = nullptr);

    // Rebuilds the rendering when the model differs from the one shown.
    void setModel(const SignatureModel &model);
    const SignatureModel &model() const { return model_; }

    // The accent as an opaque colour: the trimmed accent when it is "#" and six hex digits,
    // else the default.
    static QColor accentOf(const SignatureModel &model);

private:
    void rebuild();
    QWidget *logo(int width, int height);
    QWidget *identity();

    SignatureModel model_;
    bool built_ = false;
    QWidget *content_ = nullptr;
    signature_logo::Cache logoCache_;
};
