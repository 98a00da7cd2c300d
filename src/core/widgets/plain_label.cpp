#include "core/widgets/plain_label.h"

#include <QLabel>

QLabel *wrappedPlainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}
