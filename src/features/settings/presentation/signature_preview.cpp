/*
 * Builds a tree of child widgets from a signature model and replaces it whole whenever a different
 * model arrives. The setter stores the model and starts the rebuild, which picks one of three
 * arrangements and fills it with text labels, accent bars and the logo. The helpers read the
 * stored model and parent their widgets to the current content widget, so both must be in place
 * before they run. The decoded logo outlives a rebuild.
 */
#include "features/settings/presentation/signature_preview.h"

#include "core/widgets/wrap_anywhere_label.h"
#include "kit/blank_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

const QColor kSignatureGrey(0x60, 0x5E, 0x5C);
const QColor kSignatureDark(0x20, 0x1F, 0x1E);

// Wraps anywhere in a long word too: the preview is never wider than the panel.
WrapAnywhereLabel *signatureText(const QString &text, QWidget *parent, int pixelSize, const QColor &color,
                                 bool bold = false)
{
    auto *label = new WrapAnywhereLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    if (bold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A bar of the accent colour.
QWidget *signatureBar(QWidget *parent, const QColor &color, int width, int minHeight, int maxHeight)
{
    auto *bar = new QWidget(parent);
    // A plain widget does not paint its background by itself; without this the bar would be
    // invisible.
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, color);
    bar->setPalette(palette);
    bar->setFixedWidth(width);
    bar->setMinimumHeight(minHeight);
    bar->setMaximumHeight(maxHeight);
    return bar;
}

// Keeps the order given and drops blank texts, so that joining the result never leaves a separator
// with nothing beside it.
QStringList signaturePieces(std::initializer_list<QString> texts)
{
    QStringList out;
    for (const QString &text : texts) {
        const QString piece = kit::trimmedBlank(text);
        if (!piece.isEmpty())
            out << piece;
    }
    return out;
}

} // namespace

SignaturePreview::SignaturePreview(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The flag for a first build is still false here, so even this default model gets through the
    // equality test and the content widget exists from the start.
    setModel(SignatureModel{});
}

QColor SignaturePreview::accentOf(const SignatureModel &model)
{
    // QColor would also accept colour names, three-digit forms and eight digits with an alpha
    // part. The pattern lets only "#" and six digits through, which keeps the result opaque.
    static const QRegularExpression hex(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    const QString accent = kit::trimmedBlank(model.accentColor);
    return QColor(hex.match(accent).hasMatch() ? accent : SignatureModel::defaultAccent);
}

void SignaturePreview::setModel(const SignatureModel &model)
{
    // Setting an equal model again costs nothing and keeps the existing widgets.
    if (built_ && model == model_)
        return;
    model_ = model;
    built_ = true;
    rebuild();
}

// Needs the content widget of the current rebuild as parent. The label has the full box size even
// when the image is smaller or cannot be decoded, so the text beside or below it does not move. A
// 200 by 100 image in an 84 by 84 box is drawn 84 by 42, at the top left.
QWidget *SignaturePreview::logo(int width, int height)
{
    // The cache is keyed by the data URI, so a rebuild after a change to the name alone does not
    // decode the logo again.
    const QImage &image = logoCache_.imageOf(model_.logoDataUri);
    auto *label = new QLabel(content_);
    label->setObjectName(QStringLiteral("signaturePreviewLogo"));
    label->setFixedSize(width, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (!image.isNull())
        label->setPixmap(
            QPixmap::fromImage(image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return label;
}

// The text block shared by the classic and card arrangements: name, job, company, then one line of
// contacts. Blank fields add no label and thus leave no gap.
QWidget *SignaturePreview::identity()
{
    const QColor accent = accentOf(model_);
    auto *column = new QWidget(content_);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QString name = kit::trimmedBlank(model_.fullName);
    const QString job = kit::trimmedBlank(model_.jobTitle);
    const QString company = kit::trimmedBlank(model_.company);
    if (!name.isEmpty())
        layout->addWidget(signatureText(name, column, 15, kSignatureDark, true));
    if (!job.isEmpty())
        layout->addWidget(signatureText(job, column, 13, kSignatureGrey));
    if (!company.isEmpty())
        layout->addWidget(signatureText(company, column, 13, accent, true));
    const QString phone = kit::trimmedBlank(model_.phone);
    const QStringList contacts = signaturePieces({model_.phone, model_.email, model_.website});
    if (!contacts.isEmpty()) {
        // One text of coloured runs, so that the line wraps like a sentence.
        QList<WrapAnywhereLabel::Run> runs;
        for (int i = 0; i < contacts.size(); ++i) {
            if (i > 0)
                runs.append({QStringLiteral("  |  "), kSignatureGrey});
            // Blank pieces are dropped, so the first contact is the phone only when the phone is
            // not blank. With a phone and an email, the phone is grey and the email has the
            // accent; with an email and a website, both have the accent.
            runs.append({contacts[i], (i == 0 && !phone.isEmpty()) ? kSignatureGrey : accent});
        }
        // The text is empty because the runs supply it; the helper is used for the font size and
        // the base colour.
        WrapAnywhereLabel *line = signatureText(QString(), column, 12, kSignatureGrey);
        line->setObjectName(QStringLiteral("signaturePreviewContacts"));
        line->setRuns(runs);
        layout->addSpacing(5);
        layout->addWidget(line);
    }
    return column;
}

void SignaturePreview::rebuild()
{
    // Deleting the old content also deletes the labels and bars under it, and Qt takes it out of
    // the layout. On the first build the pointer is null and the delete does nothing.
    delete content_;
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("signaturePreviewContent"));
    layout()->addWidget(content_);
    if (model_.isEmpty()) {
        // The size is fixed at zero so that an empty signature takes up no room.
        content_->setFixedSize(0, 0);
        return;
    }
    const QColor accent = accentOf(model_);
    const bool withLogo = model_.hasLogo();
    switch (model_.layout) {
    case SignatureLayout::classic: {
        auto *row = new QHBoxLayout(content_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (withLogo) {
            row->addWidget(logo(84, 84), 0, Qt::AlignTop);
            row->addSpacing(12);
        }
        // At least 40 pixels high and with no practical upper limit, the bar stretches along the
        // text when that is taller.
        row->addWidget(signatureBar(content_, accent, 3, 40, QWIDGETSIZE_MAX));
        row->addSpacing(12);
        // The stretch factor of 1 gives the text the width left over by the logo and the bar.
        row->addWidget(identity(), 1, Qt::AlignTop);
        break;
    }
    case SignatureLayout::card: {
        auto *column = new QVBoxLayout(content_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (withLogo) {
            column->addWidget(logo(120, 60));
            column->addSpacing(8);
        }
        // The short bar, 44 by 3 pixels, sits above the name, so it is left out when the name is
        // blank, even if other fields are filled.
        if (!kit::trimmedBlank(model_.fullName).isEmpty()) {
            QWidget *bar = signatureBar(content_, accent, 44, 3, 3);
            column->addWidget(bar);
            column->addSpacing(8);
        }
        column->addWidget(identity());
        break;
    }
    case SignatureLayout::minimal: {
        auto *column = new QVBoxLayout(content_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        // This arrangement uses neither the logo nor the accent: up to two grey lines, with the
        // pieces joined by a middle dot. A name and a company without a job title give "name ·
        // company", with a single dot.
        const QStringList first = signaturePieces({model_.fullName, model_.jobTitle, model_.company});
        const QStringList second = signaturePieces({model_.phone, model_.email, model_.website});
        if (!first.isEmpty())
            column->addWidget(signatureText(first.join(QStringLiteral(" · ")), content_, 13, kSignatureGrey));
        if (!second.isEmpty())
            column->addWidget(signatureText(second.join(QStringLiteral(" · ")), content_, 12, kSignatureGrey));
        break;
    }
    }
}
