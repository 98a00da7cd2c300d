/*
 * Builds the page as one column of icon, text and optional action; adding `parts.text` to the
 * layout hands it to the page, and it must not be null.
 */
#include "core/widgets/state_page.h"

#include "kit/icons.h"

#include <QLabel>
#include <QVBoxLayout>

QWidget *makeStatePage(QWidget *parent, const StatePageParts &parts)
{
    auto *page = new QWidget(parent);
    page->setObjectName(parts.key);
    auto *column = new QVBoxLayout(page);
    if (parts.margin >= 0)
        column->setContentsMargins(parts.margin, parts.margin, parts.margin, parts.margin);
    // This stretch and its twin at the end share the spare height equally, which holds the content
    // in the middle.
    if (parts.centredUpright)
        column->addStretch(1);
    auto *icon = new QLabel(page);
    icon->setPixmap(kit::Icons::icon(parts.iconName, parts.iconColor, 40).pixmap(40, 40));
    column->addWidget(icon, 0, Qt::AlignCenter);
    column->addSpacing(12);
    parts.text->setAlignment(Qt::AlignCenter);
    parts.text->setWordWrap(true);
    column->addWidget(parts.text);
    if (parts.action) {
        column->addSpacing(16);
        column->addWidget(parts.action, 0, Qt::AlignCenter);
    }
    if (parts.centredUpright)
        column->addStretch(1);
    return page;
}
