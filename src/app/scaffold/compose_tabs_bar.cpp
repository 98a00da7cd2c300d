/*
 * Draws a strip with a link to the drafts and, for each session of the compose controller, a title
 * button and a close button. The constructor lays out the fixed parts once and fills `tabs_`
 * through rebuild(), which empties that row and makes it anew. The tabs therefore show the
 * sessions, the active one and the theme colours as they were at the last rebuild(). Session ids
 * link a button to its session: each handler keeps the id and asks the controller for the session
 * when clicked.
 */
#include "app/scaffold/compose_tabs_bar.h"
#include "app/scaffold/shell_texts.h"

#include "app/theme/mail_theme.h"
#include "core/widgets/provided.h"
#include "features/messages/application/compose_session_controller.h"
#include "kit/icons.h"
#include "l10n/l10n.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

// Both `controller` and `navigate` may be empty: without a controller the strip has no tabs, and
// without `navigate` a click on the drafts link does nothing.
ComposeTabsBar::ComposeTabsBar(std::shared_ptr<ComposeSessionController> controller,
                               std::function<void(const QString &)> navigate, QWidget *parent)
    : QWidget(parent), controller_(std::move(controller)), navigate_(std::move(navigate))
{
    setObjectName(QStringLiteral("composeTabsBar"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    // The top pixel stays free for the outline that paintEvent() draws there, so the tabs are
    // kHeight - 1 = 35 pixels tall.
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);

    auto *drafts = new QPushButton(this);
    drafts->setObjectName(QStringLiteral("composeTabsDraftsLink"));
    drafts->setProperty("variant", QStringLiteral("text"));
    drafts->setText(textsFor(parent).folderDrafts());
    QFont font = drafts->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    drafts->setFont(font);
    connect(drafts, &QPushButton::clicked, this, [this] {
        if (navigate_)
            navigate_(QStringLiteral("/mail/DRAFTS"));
    });
    row->addWidget(drafts);

    auto *line = new QFrame(this);
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Mid);
    row->addSpacing(0);
    auto *lineBox = new QVBoxLayout;
    // Insets of 6 above and below make the separator shorter than the bar: 35 - 12 = 23 pixels.
    lineBox->setContentsMargins(0, 6, 0, 6);
    lineBox->addWidget(line);
    row->addLayout(lineBox);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    auto *strip = new QWidget;
    tabs_ = new QHBoxLayout(strip);
    tabs_->setContentsMargins(0, 0, 0, 0);
    tabs_->setSpacing(0);
    scroll->setWidget(strip);
    row->addWidget(scroll, 1);
    // Needs `tabs_`, so it comes after the strip is set up.
    rebuild();
}

void ComposeTabsBar::rebuild()
{
    // takeAt() hands over the item but not its widget, so both are deleted here. Spacings and the
    // final stretch have no widget, and deleting null does nothing.
    while (QLayoutItem *item = tabs_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!controller_)
        return;
    const MailColorScheme &c = MailTheme::current().colors();
    // May be null when no session is active; then no tab gets the highlight.
    const auto active = controller_->active();
    const QString untitled = textsFor(this).noSubject();
    for (const auto &session : controller_->sessions()) {
        const int id = session->id();
        auto *tab = new QToolButton;
        tab->setObjectName(QStringLiteral("composeTab_%1").arg(id));
        tab->setFixedHeight(kHeight - 1);
        tab->setAutoRaise(true);
        tab->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tab->setIcon(kit::Icons::icon(QStringLiteral("edit"), c.primary, 14));
        tab->setIconSize(QSize(14, 14));
        // Session subjects arrive with the compose window; until then every tab is untitled.
        tab->setText(tab->fontMetrics().elidedText(untitled, Qt::ElideRight, kTitleMaxWidth));
        const bool isActive = active && active->id() == id;
        if (isActive)
            tab->setStyleSheet(
                QStringLiteral("QToolButton { background: %1; }").arg(c.primaryContainer.name()));
        connect(tab, &QToolButton::clicked, this, [this, id] { controller_->toggle(id); });
        auto *close = new QToolButton;
        close->setObjectName(QStringLiteral("composeTabClose_%1").arg(id));
        close->setAutoRaise(true);
        close->setIcon(kit::Icons::icon(QStringLiteral("close"), MailTheme::current().iconColor(), 14));
        close->setIconSize(QSize(14, 14));
        connect(close, &QToolButton::clicked, this, [this, id] {
            // The window's own close procedure first: it may ask to keep the changes.
            const auto session = controller_->session(id);
            if (session && session->hooks().close)
                session->hooks().close();
            else
                controller_->close(id);
        });
        tabs_->addWidget(tab);
        tabs_->addSpacing(4);
        tabs_->addWidget(close);
    }
    // Takes up the spare width on the right, so the tabs stay together at the left.
    tabs_->addStretch(1);
}

void ComposeTabsBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const MailColorScheme &c = MailTheme::current().colors();
    painter.fillRect(rect(), c.surface);
    painter.fillRect(QRect(0, 0, width(), 1), c.outline);
}
