/*
 * Shows the compose sessions as tabs, keeping their making apart from their colouring. rebuild()
 * replaces the tabs from the controller's sessions and ends with restyleTabs(), which a theme
 * change also reaches on its own, without making new buttons. The two share the object names:
 * rebuild() writes the session id into them and restyleTabs() reads it back. Titles go through
 * showTitle(), both at first and on each notice from a session's subject. Clicks are queued, so a
 * session may be gone by the time closeSession() runs.
 */
#include "app/shell/compose_tabs_bar.h"
#include "app/shell/shell_texts.h"
#include "kit/safe_html/untrusted_text.h"

#include "app/theme/mail_theme.h"
#include "core/widgets/provided.h"
#include "core/widgets/theme_follower.h"
#include "features/messages/application/compose_session_controller.h"
#include "kit/icons.h"
#include "l10n/l10n.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

ComposeTabsBar::ComposeTabsBar(std::shared_ptr<ComposeSessionController> controller,
                               std::function<void(const QString &)> navigate, QWidget *parent)
    : QWidget(parent), controller_(std::move(controller)), navigate_(std::move(navigate))
{
    setObjectName(QStringLiteral("composeTabsBar"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    // One pixel at the top is left for the outline from paintEvent(); a tab gets the other 35 of
    // the 36.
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
    // As tall as the tabs beside it: the text buttons' usual height would overrun the bar.
    drafts->setStyleSheet(QStringLiteral("min-height: 0px; max-height: %1px;").arg(kHeight - 1));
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
    // Leaves the separator 35 - 12 = 23 pixels tall, so it does not touch the bar's edges.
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
    // The scroll area takes ownership of the strip, which was made without a parent.
    scroll->setWidget(strip);
    row->addWidget(scroll, 1);
    // Runs after `tabs_` exists, and before the theme is followed, so a restyle finds the tabs in
    // place.
    rebuild();
    followTheme(this, [this](const ThemeRoles &) { restyleTabs(); });
}

void ComposeTabsBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // After the event has gone down to the tabs that the rebuild replaces.
    QTimer::singleShot(0, this, [this] {
        // The link is outside the strip and rebuild() leaves it alone, so its text has to be
        // renewed separately.
        if (auto *drafts = findChild<QPushButton *>(QStringLiteral("composeTabsDraftsLink")))
            drafts->setText(textsFor(this).folderDrafts());
        rebuild();
    });
}

// Deletes each button at once, so it must not run inside a click handler of one of them; the
// queued connections below see to that. Without a controller the strip is left empty.
void ComposeTabsBar::rebuild()
{
    // A spacing or stretch item has a null widget, which delete accepts.
    while (QLayoutItem *item = tabs_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!controller_)
        return;
    for (const auto &session : controller_->sessions()) {
        const int id = session->id();
        auto *tab = new QToolButton;
        tab->setObjectName(QStringLiteral("composeTab_%1").arg(id));
        tab->setFixedHeight(kHeight - 1);
        tab->setAutoRaise(true);
        tab->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tab->setIconSize(QSize(14, 14));
        showTitle(tab, session->subject().value());
        // The title follows the window's subject field as the user types.
        std::weak_ptr<ComposeSession> weak = session;
        // With `tab` as the context, the connection ends when a rebuild deletes the tab. The weak
        // pointer keeps the handler from prolonging the session's life.
        connect(&session->subject(), &kit::ChangeNotifier::notified, tab, [this, tab, weak] {
            if (const auto s = weak.lock())
                showTitle(tab, s->subject().value());
        });
        // Queued: the controller's notice rebuilds this bar, which deletes the button clicked.
        connect(
            tab, &QToolButton::clicked, this, [this, id] { controller_->toggle(id); }, Qt::QueuedConnection);
        auto *close = new QToolButton;
        close->setObjectName(QStringLiteral("composeTabClose_%1").arg(id));
        close->setAutoRaise(true);
        close->setIconSize(QSize(14, 14));
        connect(
            close, &QToolButton::clicked, this, [this, id] { closeSession(id); }, Qt::QueuedConnection);
        tabs_->addWidget(tab);
        tabs_->addSpacing(4);
        tabs_->addWidget(close);
    }
    tabs_->addStretch(1);
    // Last, because it finds the buttons through the layout and by name.
    restyleTabs();
}

// Icons and fills are set here rather than in rebuild(), so a theme change keeps the buttons and
// their connections.
void ComposeTabsBar::restyleTabs()
{
    if (!controller_)
        return;
    const MailTheme &theme = MailTheme::current();
    const MailColorScheme &c = theme.colors();
    const auto active = controller_->active();
    for (int i = 0; i < tabs_->count(); ++i) {
        // Spacings and the stretch have no widget, so the cast gives null and they are passed
        // over.
        auto *button = qobject_cast<QToolButton *>(tabs_->itemAt(i)->widget());
        if (!button)
            continue;
        // Tested first, since the name of a close button would also yield an id below and be
        // styled as a tab.
        if (button->objectName().startsWith(QLatin1String("composeTabClose_"))) {
            button->setIcon(kit::Icons::icon(QStringLiteral("close"), theme.iconColor(), 14));
            continue;
        }
        button->setIcon(kit::Icons::icon(QStringLiteral("edit"), c.primary, 14));
        // The part after the first underscore is the id: "composeTab_7" gives "7", then 7.
        const int id = button->objectName().section(QLatin1Char('_'), 1).toInt();
        const QString sheet = active && active->id() == id ? QStringLiteral("QToolButton { background: %1; }")
                                                                 .arg(c.primaryContainer.name())
                                                           : QString();
        // Setting a style sheet makes Qt restyle the widget even when the text is the same, so
        // only a tab whose state or colour changed pays for it.
        if (button->styleSheet() != sheet)
            button->setStyleSheet(sheet);
    }
}

// A subject of spaces only counts as none and gets the "no subject" text. The tooltip holds the
// title before it is fitted to the tab.
void ComposeTabsBar::showTitle(QToolButton *tab, const QString &subject) const
{
    const QString title = subject.trimmed().isEmpty() ? textsFor(this).noSubject() : subject;
    tab->setText(kit::outsideEntryText(tab->fontMetrics(), title, kTitleMaxWidth, Qt::ElideRight));
    tab->setToolTip(title);
}

void ComposeTabsBar::closeSession(int id)
{
    // An id that is no longer known is ignored: the click was queued, and the session may have
    // ended in between.
    const auto session = controller_ ? controller_->session(id) : nullptr;
    if (!session)
        return;
    // No window has installed a closing flow, so there is nothing to ask and the session ends
    // directly.
    if (!session->hooks().close) {
        controller_->close(id);
        return;
    }
    // The window's own closing flow may ask about the draft, so its tab is shown first; the
    // flow decides whether the tab really closes.
    controller_->activate(id);
    // Read again after activate(), which may have changed the hooks, and copied, so the function
    // being run stays alive even if the session drops its hooks meanwhile.
    if (const auto hook = session->hooks().close)
        hook();
    else
        controller_->close(id);
}

// Fills the background, then draws the outline over its top row, where the layout's margin keeps
// the children away.
void ComposeTabsBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const MailColorScheme &c = MailTheme::current().colors();
    painter.fillRect(rect(), c.surface);
    painter.fillRect(QRect(0, 0, width(), 1), c.outline);
}
