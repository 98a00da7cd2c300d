#include "core/widgets/dialog_page.h"

#include "core/widgets/provided.h"
#include "l10n/l10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AppL10n viewTexts(const QWidget *context)
{
    if (const L10n *l10n = provided<L10n>(context))
        return l10n->current();
    return L10n().current();
}

QWidget *appDialogPage(const QString &objectName, int width, int spacing)
{
    auto *page = new QWidget;
    page->setObjectName(objectName);
    page->setMinimumWidth(width);
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(spacing);
    return page;
}

QLabel *appDialogTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(20);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QHBoxLayout *appDialogActions(QWidget *page)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    static_cast<QVBoxLayout *>(page->layout())->addLayout(row);
    return row;
}

QPushButton *appDialogButton(const QString &text, const QString &variant, QWidget *parent, const QString &key)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("variant", variant);
    button->setCursor(Qt::PointingHandCursor);
    if (!key.isEmpty())
        button->setObjectName(key);
    return button;
}
