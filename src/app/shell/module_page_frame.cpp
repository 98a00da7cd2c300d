/*
 * Lays out a module page as a title bar above a rail and a body, where the body holds an optional
 * top row, a side pane and the content. The frame is built empty, and setParts() then hands it the
 * module's widgets. There is a single side widget: placeSide() moves it between the inline row and
 * a drawer floating over the body, depending on whether the frame is narrower than kDrawerBelow.
 * resizeEvent() redoes that choice when the width crosses the limit. The folder holder, which may
 * be absent, is shared with the title bar, loaded at construction and on each repeat visit, and
 * closed with the frame.
 */
#include "app/shell/module_page_frame.h"

#include "app/shell/module_rail.h"
#include "app/shell/title_bar.h"
#include "app/theme/mail_theme.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/messages/data/message_repository.h"
#include "kit/icons.h"
#include "kit/router.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcModulePageFrame, "rezadazed.shell.modulepage")

namespace {

// The drawer's backdrop: a dimmed surface that closes the drawer when clicked.
class DrawerScrim : public QWidget {
public:
    explicit DrawerScrim(std::function<void()> onClick, QWidget *parent)
        : QWidget(parent), onClick_(std::move(onClick))
    {
        setObjectName(QStringLiteral("moduleDrawerScrim"));
        setAutoFillBackground(true);
    }

    // Not called by the constructor: the frame's applyColours() does it, at the end of build() and
    // on each palette change. Alpha 90 of 255 lets about two thirds of the page show through.
    void applyColours()
    {
        QPalette p = palette();
        QColor c = MailTheme::current().colors().scrim;
        c.setAlpha(90);
        p.setColor(QPalette::Window, c);
        setPalette(p);
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        if (onClick_)
            onClick_();
    }

private:
    std::function<void()> onClick_;
};

} // namespace

// folders_ must be set before build(), which passes it to the title bar; the load starts once the
// title bar exists.
ModulePageFrame::ModulePageFrame(ModuleRailTarget target, kit::Router *router, QWidget *parent)
    : QWidget(parent), target_(target), router_(router), folders_(kit::diIfBuildable<FolderListCubit>())
{
    build();
    if (folders_)
        kit::startDetached(folders_->load(), lcModulePageFrame());
}

ModulePageFrame::~ModulePageFrame()
{
    if (folders_)
        folders_->close();
}

void ModulePageFrame::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The title bar's hooks keep these lambdas, so they hold the router weakly and do nothing once
    // it is gone.
    QPointer<kit::Router> router = router_;
    const auto go = [router](const QString &location) {
        if (router)
            router->go(location);
    };
    const auto push = [router](const QString &location) {
        if (router)
            router->push(location);
    };
    titleBar_ = new MailTitleBar(kit::diIfBuildable<MessageRepository>(), folders_.get(),
                                 MailTitleBar::defaultHooks(this, go, push), this);
    column->addWidget(titleBar_);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    rail_ = new ModuleRail(target_, 0, ModuleRail::defaultActions(router_, this), this);
    row->addWidget(rail_);
    auto *line = new QFrame(this);
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Midlight);
    row->addWidget(line);

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("modulePageBody"));
    bodyColumn_ = new QVBoxLayout(body_);
    bodyColumn_->setContentsMargins(0, 0, 0, 0);
    bodyColumn_->setSpacing(0);
    topRow_ = new QHBoxLayout;
    topRow_->setContentsMargins(0, 0, 0, 0);
    topRow_->setSpacing(0);
    drawerButton_ = new QToolButton(body_);
    drawerButton_->setObjectName(QStringLiteral("moduleDrawerButton"));
    drawerButton_->setAutoRaise(true);
    drawerButton_->setIconSize(QSize(20, 20));
    drawerButton_->setFixedSize(40, 40);
    drawerButton_->setVisible(false);
    connect(drawerButton_, &QToolButton::clicked, this,
            [this] { isDrawerOpen() ? closeDrawer() : openDrawer(); });
    topRow_->addWidget(drawerButton_, 0, Qt::AlignTop);
    bodyColumn_->addLayout(topRow_);
    mainRow_ = new QHBoxLayout;
    mainRow_->setContentsMargins(0, 0, 0, 0);
    mainRow_->setSpacing(0);
    bodyColumn_->addLayout(mainRow_, 1);
    sideLine_ = new QFrame(body_);
    sideLine_->setObjectName(QStringLiteral("moduleSideDivider"));
    sideLine_->setFixedWidth(1);
    sideLine_->setAutoFillBackground(true);
    sideLine_->setBackgroundRole(QPalette::Midlight);
    sideLine_->hide();
    row->addWidget(body_, 1);
    column->addLayout(row, 1);

    // The scrim and the drawer are children of the body but in no layout, so they float above its
    // content and get their geometry from placeDrawer() alone.
    scrim_ = new DrawerScrim([this] { closeDrawer(); }, body_);
    scrim_->hide();
    drawer_ = new QWidget(body_);
    drawer_->setObjectName(QStringLiteral("moduleDrawer"));
    drawer_->setAutoFillBackground(true);
    auto *drawerColumn = new QVBoxLayout(drawer_);
    drawerColumn->setContentsMargins(0, 0, 0, 0);
    drawer_->hide();
    // Fires only while focus is inside the drawer, which is why openDrawer() moves focus to the
    // side pane. Focus then returns to the button rather than staying in a hidden widget.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), drawer_, nullptr, nullptr,
                                 Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        closeDrawer();
        drawerButton_->setFocus(Qt::OtherFocusReason);
    });
    // Has to come last, since it uses the button, the drawer and the scrim.
    applyColours();
}

void ModulePageFrame::applyColours()
{
    const MailTheme &theme = MailTheme::current();
    drawerButton_->setIcon(kit::Icons::icon(QStringLiteral("menu"), theme.iconColor(), 20));
    QPalette p = drawer_->palette();
    p.setColor(QPalette::Window, theme.colors().surface);
    drawer_->setPalette(p);
    static_cast<DrawerScrim *>(scrim_)->applyColours();
}

void ModulePageFrame::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new theme: the drawer and its button wear it at once.
    if (event->type() == QEvent::PaletteChange && drawer_)
        applyColours();
}

void ModulePageFrame::setParts(Parts parts)
{
    parts_ = parts;
    // The module may hide its inline pane (a toggle of its own): the line goes with it.
    if (parts_.side && parts_.sideDivider)
        parts_.side->installEventFilter(this);
    if (parts_.top) {
        parts_.top->setParent(body_);
        topRow_->addWidget(parts_.top, 1);
    }
    if (parts_.content)
        mainRow_->addWidget(parts_.content, 1);
    // Sets the starting mode without emitting narrowChanged; only a later resize across the limit
    // emits it.
    narrow_ = width() < kDrawerBelow;
    placeSide();
}

// Puts the side pane where narrow_ says. Reparenting hides a widget in Qt, so both branches call
// show() afterwards.
void ModulePageFrame::placeSide()
{
    drawerButton_->setVisible(narrow_ && parts_.side && parts_.drawerButton);
    if (!parts_.side)
        return;
    // Taken out first in either mode, so the row never holds the line twice and the pane and line
    // can go back at indexes 0 and 1.
    mainRow_->removeWidget(sideLine_);
    sideLine_->hide();
    if (narrow_) {
        mainRow_->removeWidget(parts_.side);
        parts_.side->setParent(drawer_);
        drawer_->layout()->addWidget(parts_.side);
        // Lifts the fixed width set by the inline mode, so the pane can fill the drawer.
        parts_.side->setMinimumWidth(0);
        parts_.side->setMaximumWidth(QWIDGETSIZE_MAX);
        parts_.side->show();
    } else {
        closeDrawer();
        drawer_->layout()->removeWidget(parts_.side);
        parts_.side->setParent(body_);
        parts_.side->setFixedWidth(parts_.sideWidth);
        mainRow_->insertWidget(0, parts_.side);
        parts_.side->show();
        if (parts_.sideDivider) {
            mainRow_->insertWidget(1, sideLine_);
            // isVisibleTo() rather than isVisible(), which is false for every child until the
            // frame itself is on screen.
            sideLine_->setVisible(parts_.side->isVisibleTo(this));
        }
    }
}

bool ModulePageFrame::isDrawerOpen() const
{
    return drawer_ && drawer_->isVisible();
}

void ModulePageFrame::openDrawer()
{
    if (!narrow_ || !parts_.side)
        return;
    placeDrawer();
    scrim_->show();
    // The order of the raises matters: the scrim goes above the page, then the drawer above the
    // scrim.
    scrim_->raise();
    drawer_->show();
    drawer_->raise();
    parts_.side->setFocus(Qt::PopupFocusReason);
}

void ModulePageFrame::closeDrawer()
{
    if (!drawer_ || !drawer_->isVisible())
        return;
    drawer_->hide();
    scrim_->hide();
}

// Without a drawerWidth the drawer is 40 wider than the inline pane, but it leaves at least 56 of
// the body free for a closing click on the scrim. With sideWidth 260 and a body 320 wide, it wants
// 300 and gets 264. A body under 56 gives width 0.
void ModulePageFrame::placeDrawer()
{
    const int wanted = parts_.drawerWidth > 0 ? parts_.drawerWidth : parts_.sideWidth + 40;
    const int width = std::min(wanted, std::max(0, body_->width() - 56));
    drawer_->setGeometry(0, 0, width, body_->height());
    scrim_->setGeometry(body_->rect());
}

void ModulePageFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool narrow = width() < kDrawerBelow;
    if (narrow != narrow_) {
        narrow_ = narrow;
        // The pane is moved before the signal goes out, so listeners find the new arrangement in
        // place.
        placeSide();
        Q_EMIT narrowChanged(narrow_);
    }
    if (isDrawerOpen())
        placeDrawer();
}

void ModulePageFrame::visitAgain()
{
    Q_EMIT visitedAgain();
    if (folders_)
        kit::startDetached(folders_->load(), lcModulePageFrame());
}

bool ModulePageFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Ignored in narrow mode, where the pane shows and hides with the drawer and the line is out
    // of the row. The event is only observed and still reaches the pane.
    if (watched == parts_.side && !narrow_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        sideLine_->setVisible(event->type() == QEvent::Show);
    return QWidget::eventFilter(watched, event);
}
