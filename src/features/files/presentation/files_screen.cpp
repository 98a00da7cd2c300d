/*
 * Holds the page of the files module: it ties the sections sidebar to a cubit and shows the view
 * built from the cubit's state. A choice in the sidebar goes through chooseSection, which updates
 * the title and highlight and starts the load; the cubit's change signal then leads to
 * followState, which replaces the body. The sidebar lives in one host at a time, the row's pane or
 * the drawer, and is rebuilt when it moves. Once useFrame has been called, the screen's own drawer
 * and width check step aside for the frame's callbacks.
 */
#include "features/files/presentation/files_screen.h"
#include "kit/local_time_batch.h"

#include "core/widgets/snack_bar_sink.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/files/presentation/files_sidebar.h"
#include "features/files/presentation/files_table_text.h"
#include "features/files/presentation/files_views.h"
#include "kit/icons.h"
#include "kit/start_detached.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcFilesScreen, "FilesScreen")

namespace {

// Monday comes first to match QDate::dayOfWeek(), which runs from 1 to 7, so callers subtract 1;
// months are indexed the same way.
const QStringList kWeekdays{QStringLiteral("lun."), QStringLiteral("mar."), QStringLiteral("mer."),
                            QStringLiteral("jeu."), QStringLiteral("ven."), QStringLiteral("sam."),
                            QStringLiteral("dim.")};
const QStringList kMonths{QStringLiteral("janvier"), QStringLiteral("février"),  QStringLiteral("mars"),
                          QStringLiteral("avril"),   QStringLiteral("mai"),      QStringLiteral("juin"),
                          QStringLiteral("juillet"), QStringLiteral("août"),     QStringLiteral("septembre"),
                          QStringLiteral("octobre"), QStringLiteral("novembre"), QStringLiteral("décembre")};

// The line is just a filled background 1 px wide: without the automatic fill a frame with no shape
// would paint nothing.
QFrame *verticalDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Midlight);
    return line;
}

} // namespace

QString FilesScreen::dateCourte(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date || !date->isValid())
        return QStringLiteral("—");
    const QDateTime local = kit::localTime(*date);
    // Whole days, truncated toward zero: less than a day away either way counts 0.
    const qint64 days = local.msecsTo(now) / (24LL * 3600 * 1000);
    // With now at 10 March 12:00, 4 March 09:00 is 6 days back and shows its weekday and time,
    // while 3 March 11:00 counts 7 and shows "3 mars". A date ahead by a full day or more gives a
    // negative count and also takes the day and month, so 11 March 13:00 shows "11 mars".
    if (days >= 0 && days <= 6)
        return kWeekdays.at(local.date().dayOfWeek() - 1) + QStringLiteral(" à ")
               + local.time().toString(QStringLiteral("HH:mm"));
    return QString::number(local.date().day()) + QLatin1Char(' ') + kMonths.at(local.date().month() - 1);
}

QString FilesScreen::dateLongue(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return QStringLiteral("—");
    const QDate day = kit::localTime(*date).date();
    return QStringLiteral("%1 %2 %3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(kMonths.at(day.month() - 1))
        .arg(day.year());
}

FilesScreen::FilesScreen(std::shared_ptr<FilesCubit> cubit, Hooks hooks, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("filesScreen"));
    section_ = cubit_ ? cubit_->section() : FilesSection::accueil;
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    buildCompactBar();
    column_->addWidget(compactBar_);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sideBox_ = new QWidget(this);
    sideBox_->setObjectName(QStringLiteral("filesSideBox"));
    sideBox_->setFixedWidth(kSidebarWidth);
    auto *sideColumn = new QVBoxLayout(sideBox_);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    row->addWidget(sideBox_);
    sideDivider_ = verticalDivider(this);
    row->addWidget(sideDivider_);
    bodyHost_ = new QWidget(this);
    bodyHost_->setObjectName(QStringLiteral("filesBody"));
    bodyHost_->setAutoFillBackground(true);
    bodyHost_->setBackgroundRole(QPalette::Base);
    auto *bodyColumn = new QVBoxLayout(bodyHost_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    row->addWidget(bodyHost_, 1);
    column_->addLayout(row, 1);

    // The drawer of narrow windows: a scrim over the page and the sections pane at the left.
    scrim_ = new QWidget(this);
    scrim_->setObjectName(QStringLiteral("filesDrawerScrim"));
    scrim_->setAutoFillBackground(true);
    QPalette shade = scrim_->palette();
    shade.setColor(QPalette::Window, QColor(0, 0, 0, 90));
    scrim_->setPalette(shade);
    scrim_->installEventFilter(this);
    scrim_->hide();
    drawer_ = new QWidget(this);
    drawer_->setObjectName(QStringLiteral("filesDrawer"));
    drawer_->setAutoFillBackground(true);
    drawer_->setBackgroundRole(QPalette::Base);
    auto *drawerColumn = new QVBoxLayout(drawer_);
    drawerColumn->setContentsMargins(0, 0, 0, 0);
    drawer_->installEventFilter(this);
    drawer_->hide();

    if (cubit_) {
        // Connected before the load starts, so that no state change made by the load is missed.
        // The body host already exists at this point, as followState needs it.
        connect(cubit_.get(), &kit::CubitBase::changed, this, &FilesScreen::followState);
        kit::startDetached(cubit_->load(), lcFilesScreen());
    }
    // Called directly because setCompact would see no change from the initial false and do
    // nothing; this call creates the first sidebar. followState then shows the cubit's present
    // state without waiting for a signal.
    applyCompact(false);
    followState();
}

FilesScreen::~FilesScreen()
{
    if (cubit_)
        cubit_->close();
}

void FilesScreen::buildCompactBar()
{
    compactBar_ = new QWidget(this);
    compactBar_->setObjectName(QStringLiteral("filesCompactBar"));
    compactBar_->setAutoFillBackground(true);
    compactBar_->setBackgroundRole(QPalette::Base);
    auto *row = new QHBoxLayout(compactBar_);
    row->setContentsMargins(4, 4, 12, 4);
    row->setSpacing(4);
    auto *toggle = new QToolButton(compactBar_);
    toggle->setObjectName(QStringLiteral("filesSidebarToggle"));
    toggle->setAutoRaise(true);
    toggle->setToolTip(QStringLiteral("Afficher les sections"));
    followTheme(toggle, [toggle](const ThemeRoles &roles) {
        toggle->setIcon(kit::Icons::icon(QStringLiteral("view_sidebar"), roles.onSurface, 16));
    });
    toggle->setIconSize(QSize(16, 16));
    toggle->setCursor(Qt::PointingHandCursor);
    connect(toggle, &QToolButton::clicked, this, &FilesScreen::openDrawer);
    row->addWidget(toggle);
    compactTitle_ = new QLabel(compactBar_);
    compactTitle_->setObjectName(QStringLiteral("filesCompactTitle"));
    compactTitle_->setTextFormat(Qt::PlainText);
    compactTitle_->setFont(files_text::font(font(), 14, QFont::DemiBold));
    // The ignored width keeps a long title from setting a minimum width for the bar, and through
    // it for the page.
    compactTitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(compactTitle_, 1);
}

void FilesScreen::useFrame(Frame frame)
{
    frame_ = std::move(frame);
    closeDrawer();
    // This only takes the bar out of the layout; it stays a child of the screen until someone
    // gives it another parent.
    column_->removeWidget(compactBar_);
    sideDivider_->hide();
    // The pane keeps the sidebar in both places; the frame moves the pane itself.
    sideBox_->setMinimumWidth(0);
    // Together with the minimum of 0 this undoes the fixed width of 300 px set in the constructor,
    // so the frame can choose the pane's width.
    sideBox_->setMaximumWidth(QWIDGETSIZE_MAX);
    renewSidebar(sideBox_);
    sideBox_->show();
}

bool FilesScreen::isDrawerOpen() const
{
    // A frame that gave no isDrawerOpen callback counts as having its drawer closed.
    if (frame_)
        return frame_->isDrawerOpen && frame_->isDrawerOpen();
    return drawer_->isVisible();
}

void FilesScreen::openDrawer()
{
    // On a wide page the sidebar is already in view, and an open drawer must not have its sidebar
    // deleted and rebuilt under the user.
    if (!compact_ || isDrawerOpen())
        return;
    if (frame_) {
        renewSidebar(sideBox_);
        if (frame_->openDrawer)
            frame_->openDrawer();
        return;
    }
    renewSidebar(drawer_);
    placeDrawer();
    scrim_->show();
    // The order of the raises matters: the scrim goes above the page first, then the drawer above
    // the scrim, or the scrim would cover the drawer and take its clicks.
    scrim_->raise();
    drawer_->show();
    drawer_->raise();
    // With the focus inside the drawer, key events climb from the sidebar to the drawer, where
    // eventFilter picks up Escape.
    sidebar_->setFocus(Qt::PopupFocusReason);
}

void FilesScreen::closeDrawer()
{
    if (frame_) {
        if (frame_->closeDrawer)
            frame_->closeDrawer();
        return;
    }
    scrim_->hide();
    drawer_->hide();
}

void FilesScreen::chooseSection(FilesSection section)
{
    section_ = section;
    // setCurrent only moves the highlight and does not call back, so this cannot loop. The sidebar
    // must outlive this method, because its own tile's click may be what called it; the screen's
    // own drawer is therefore hidden and not destroyed.
    if (sidebar_)
        sidebar_->setCurrent(section);
    compactTitle_->setText(files_section::label(section));
    if (compact_)
        closeDrawer();
    if (cubit_)
        kit::startDetached(cubit_->open(section), lcFilesScreen());
}

void FilesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (frame_)
        return;
    // The whole window's width decides, not the screen's own: 839 px is compact and 840 px is not.
    // The scrim and the drawer are in no layout, so they are placed again on every resize.
    setCompact(window()->width() < kCompactBelow);
    placeDrawer();
}

bool FilesScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scrim_ && event->type() == QEvent::MouseButtonPress) {
        closeDrawer();
        // The press is used up here, so a click that dismisses the drawer does nothing else.
        return true;
    }
    if (watched == drawer_ && event->type() == QEvent::ShortcutOverride) {
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            closeDrawer();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FilesScreen::setCompact(bool compact)
{
    // Applying a mode rebuilds the sidebar, so without this check every resize would lose its
    // scroll position and unfold its browse-by group.
    if (compact != compact_)
        applyCompact(compact);
}

void FilesScreen::applyCompact(bool compact)
{
    compact_ = compact;
    compactTitle_->setText(files_section::label(section_));
    compactBar_->setVisible(compact);
    // With a frame the sidebar stays in the side pane in both modes, and the frame decides where
    // that pane is shown.
    if (frame_) {
        renewSidebar(sideBox_);
        return;
    }
    sideBox_->setVisible(!compact);
    sideDivider_->setVisible(!compact);
    // In compact mode the new sidebar goes into the still hidden drawer, so sidebar_ points to a
    // live widget even while no pane shows.
    renewSidebar(compact ? drawer_ : sideBox_);
    if (!compact)
        closeDrawer();
}

void FilesScreen::renewSidebar(QWidget *host)
{
    // The row and the drawer each get a sidebar of their own, made anew whenever they show
    // one: a drawer opens with the browse-by group expanded, whatever was folded before.
    delete sidebar_;
    // The callbacks hold a guarded pointer, which turns null when the screen is destroyed, and so
    // do nothing after that.
    QPointer<FilesScreen> self(this);
    sidebar_ = new FilesSidebar(
        section_,
        [self](FilesSection s) {
            if (self)
                self->chooseSection(s);
        },
        [self] {
            if (self && self->hooks_.openDrive)
                self->hooks_.openDrive();
        },
        host);
    host->layout()->addWidget(sidebar_);
    sidebar_->show();
}

void FilesScreen::placeDrawer()
{
    const int top = compactBar_->isVisible() ? compactBar_->geometry().bottom() + 1 : 0;
    scrim_->setGeometry(0, 0, width(), height());
    // A page narrower than the pane gets a drawer of its own full width: 250 px wide at 250 px,
    // 300 px from there up.
    drawer_->setGeometry(0, 0, std::min(kSidebarWidth, width()), height());
    Q_UNUSED(top);
}

void FilesScreen::followState()
{
    if (!cubit_)
        return;
    // Every state gets a fresh view: the home filters start again after a reload.
    QWidget *old = body_;
    files_views::Actions actions;
    QPointer<FilesScreen> self(this);
    actions.retry = [self] {
        if (self && self->cubit_)
            kit::startDetached(self->cubit_->load(), lcFilesScreen());
    };
    actions.setSharedByMe = [self](bool byMe) {
        if (self && self->cubit_)
            kit::startDetached(self->cubit_->setSharedByMe(byMe), lcFilesScreen());
    };
    actions.restore = [self](const DriveItem &item) {
        if (!self || !self->cubit_)
            return;
        const SnackBarSink sink = SnackBarSink::of(self);
        std::shared_ptr<FilesCubit> cubit = self->cubit_;
        // The lambda captures nothing and takes its data as parameters, because a coroutine copies
        // its parameters into its own frame, while captures would die with the temporary lambda at
        // the first suspension. The shared pointer keeps the cubit alive across the wait, and the
        // screen is not touched after it.
        kit::startDetached(
            [](std::shared_ptr<FilesCubit> cubit, SnackBarSink sink, DriveItem item) -> QCoro::Task<> {
                const bool restored = co_await cubit->restore(item.id);
                sink.show(restored ? item.name.oneLine() + QStringLiteral(" restauré.")
                                   : QStringLiteral("Restauration impossible."));
            }(cubit, sink, item),
            lcFilesScreen());
    };
    body_ = files_views::build(cubit_->state(), actions, bodyHost_);
    bodyHost_->layout()->addWidget(body_);
    if (old) {
        // The state change may come from a button inside the old view, such as retry, so the view
        // is hidden at once but deleted only when control is back in the event loop.
        old->hide();
        old->deleteLater();
    }
}
