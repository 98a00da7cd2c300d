/*
 * Builds labels for outside text: direction controls are stripped and the format is fixed to plain
 * text, so Qt does not guess rich text from the content.
 */
#include "core/widgets/plain_label.h"

#include "kit/safe_html/untrusted_text.h"

#include <QLabel>

QLabel *wrappedPlainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel *sizedPlainLabel(const QString &text, QWidget *parent, int pixelSize, QFont::Weight weight,
                        PlainLabelWrap wrap)
{
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap == PlainLabelWrap::wrap);
    // Starts from the label's own font, so its family is kept.
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}
