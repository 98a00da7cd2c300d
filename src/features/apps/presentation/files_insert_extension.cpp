/*
 * Lists drive files under two tabs, recent files and a walk through folders, and hands the link of
 * the chosen file to a callback. Each request gets its own Listing: follow() fills it and calls
 * refresh() when the request ends. Only refresh() chooses between the ring, the message and the
 * list, working from the current tab, its Listing and the search text. The model holds just the
 * rows that passed the filter, the delegate paints them, and activate() enters a folder or picks a
 * file.
 */
#include "features/apps/presentation/files_insert_extension.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/error/app_error.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/provided.h"
#include "core/widgets/theme_roles.h"
#include "features/apps/presentation/app_view_parts.h"
#include "features/files/data/files_repository.h"
#include "kit/blank_text.h"
#include "kit/icons.h"
#include "kit/local_time_batch.h"
#include "kit/start_detached.h"
#include "l10n/l10n.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcFilesInsert, "FilesInsertExtension")

namespace {

// Empty for a folder, which makes paintNameAndDetail() centre the name alone. A file shows its
// size, followed by the date when one is known.
QString subtitleOf(const DriveItem &item)
{
    if (item.isFolder())
        return QString();
    QString text = formatTaille(item.size);
    if (item.updatedAt)
        text += QStringLiteral(" · ") + FilesInsertExtension::dateText(*item.updatedAt);
    return text;
}

// Reads items straight from FilesInsertModel, so the view must use that model directly, with no
// proxy in between.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The constant height is what the uniform row sizes set by setUpRows() rely on.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(200, 44);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *model = qobject_cast<const FilesInsertModel *>(index.model());
        const DriveItem &item = model->items().at(index.row());
        // Rows that flags() disables get no hover fill and are drawn at 38 % opacity.
        const bool enabled = (index.flags() & Qt::ItemIsEnabled) != 0;
        const ThemeRoles roles = ThemeRoles::of(option.palette);
        p->save();
        if (enabled && (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus))) {
            QColor fill = roles.surfaceContainerHighest;
            fill.setAlpha(160);
            p->fillRect(option.rect, fill);
        }
        QColor text = roles.onSurface;
        QColor muted = roles.onSurfaceVariant;
        if (!enabled) {
            text.setAlphaF(0.38);
            muted.setAlphaF(0.38);
        }
        const QRect r = option.rect;
        kit::Icons::icon(item.isFolder() ? QStringLiteral("folder") : QStringLiteral("insert_drive_file"),
                         muted, 16)
            .paint(p, QRect(r.left() + 12, r.center().y() - 8, 16, 16));
        // The text starts after a 12 px margin, the 16 px icon and a 12 px gap, and ends 12 px
        // before the right edge. A 300 px row at x 0 has right() 299, which leaves 299 - 12 - 40 =
        // 247 px.
        const int left = r.left() + 40;
        app_parts::paintNameAndDetail(p, option.font, QRect(left, r.top(), r.right() - 12 - left, r.height()),
                                      item.name.oneLine(), subtitleOf(item), text, muted);
        p->restore();
    }
};

// The go-up entry: an up arrow and the folder shown.
class UpEntry : public QWidget {
public:
    UpEntry(std::function<void()> action, QWidget *parent) : QWidget(parent), action_(std::move(action))
    {
        setObjectName(QStringLiteral("filesInsertUp"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(36);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releasing outside the entry cancels the click, as with an ordinary button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_)
            action_();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Other keys go to QWidget, which leaves them unaccepted so that the parent can still
        // handle them.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Space) && action_)
            action_();
        else
            QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const ThemeRoles roles = ThemeRoles::of(palette());
        if (hasFocus() || underMouse()) {
            QColor fill = roles.surfaceContainerHighest;
            fill.setAlpha(160);
            p.fillRect(rect(), fill);
        }
        kit::Icons::icon(QStringLiteral("arrow_upward"), roles.onSurfaceVariant, 16)
            .paint(&p, QRect(12, (height() - 16) / 2, 16, 16));
        p.setPen(roles.onSurface);
        // The name shown is the widget's accessible name, so one string set by refresh() serves
        // both the eye and assistive tools. It is cut to the room between 40 px on the left and 12
        // px on the right.
        const QRect text(40, 0, width() - 52, height());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(accessibleName(), Qt::ElideRight, text.width()));
    }

private:
    std::function<void()> action_;
};

} // namespace

void FilesInsertModel::setItems(QList<DriveItem> items)
{
    // A full reset invalidates every earlier index and clears the view's selection, so no index
    // may be kept across a call.
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

int FilesInsertModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant FilesInsertModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= items_.size())
        return {};
    const DriveItem &item = items_.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return item.name.oneLine();
    if (role == KeyRole)
        return QStringLiteral("filesInsertItem-") + item.id;
    return {};
}

// Folders are always enabled. For a file, whether pour() gives a link depends only on its drive
// and parent ids, so any origin will do here and the link itself is dropped. The delegate and
// activate() both read the outcome from ItemIsEnabled.
Qt::ItemFlags FilesInsertModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= items_.size())
        return Qt::NoItemFlags;
    const DriveItem &item = items_.at(index.row());
    // A file without a link cannot be picked.
    if (!item.isFolder() && !FileLink::pour(item, QStringLiteral("x")))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QString FilesInsertExtension::dateText(const QDateTime &date)
{
    // Read for each row of the listing: through the shared look at the zone.
    return kit::localTime(date).toString(QStringLiteral("dd/MM/yyyy"));
}

FilesInsertExtension::FilesInsertExtension(std::shared_ptr<FilesRepository> repository,
                                           std::function<void(FileLink)> onPick, QWidget *parent)
    : QWidget(parent), repository_(std::move(repository)), onPick_(std::move(onPick))
{
    setObjectName(QStringLiteral("filesInsertExtension"));
    const AppL10n t = viewTexts(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *searchBox = new QWidget(this);
    auto *searchRow = new QVBoxLayout(searchBox);
    searchRow->setContentsMargins(12, 8, 12, 4);
    search_ = app_parts::searchField(QStringLiteral("filesInsertSearch"), t.filesInsertRechercher(),
                                     searchBox);
    connect(search_, &QLineEdit::textChanged, this, &FilesInsertExtension::refresh);
    searchRow->addWidget(search_);
    column->addWidget(searchBox);

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("filesInsertTabs"));
    tabs_->setExpanding(false);
    tabs_->setDrawBase(false);
    tabs_->addTab(t.filesInsertRecents());
    tabs_->addTab(t.filesInsertMesFichiers());
    // Connected after the tabs are added: the first addTab() makes that tab current and emits
    // currentChanged, and refresh() would then run while up_ and stack_ are still null.
    connect(tabs_, &QTabBar::currentChanged, this, &FilesInsertExtension::showTab);
    column->addWidget(tabs_);

    up_ = new UpEntry([this] { goUp(); }, this);
    up_->hide();
    column->addWidget(up_);

    auto *area = new QWidget(this);
    stack_ = new QStackedLayout(area);
    progress_ = app_parts::loadingBox(area);
    stack_->addWidget(progress_);
    message_ = new QLabel(area);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message_->setContentsMargins(12, 12, 12, 12);
    stack_->addWidget(message_);
    list_ = new QListView(area);
    list_->setObjectName(QStringLiteral("filesInsertList"));
    model_ = new FilesInsertModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new RowDelegate(list_));
    app_parts::setUpRows(list_);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(list_, &QListView::clicked, this, &FilesInsertExtension::activate);
    connect(list_, &QListView::activated, this, &FilesInsertExtension::activate);
    stack_->addWidget(list_);
    column->addWidget(area, 1);

    // Comes last because follow() may call refresh() as soon as a reply is there, and refresh()
    // uses all the widgets built above. The refresh() below shows the ring while the request is
    // still running.
    recents_ = std::make_shared<Listing>();
    follow(recents_, repository_->loadRecent());
    refresh();
}

// Requests still running share alive_ and so can read it after this widget is gone; false tells
// them not to call refresh().
FilesInsertExtension::~FilesInsertExtension()
{
    *alive_ = false;
}

void FilesInsertExtension::follow(std::shared_ptr<Listing> listing, QCoro::Task<QList<DriveItem>> request)
{
    const std::shared_ptr<bool> alive = alive_;
    // Fetched now because the widget that supplies the texts may no longer exist when the request
    // fails.
    const QString fallback = viewTexts(this).filesInsertIndisponibles();
    QPointer<FilesInsertExtension> self(this);
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied or
    // moved into the coroutine's frame, whereas captures would live in the temporary lambda object
    // and be gone after the first suspension.
    kit::startDetached(
        [](std::shared_ptr<Listing> listing, QCoro::Task<QList<DriveItem>> request,
           std::shared_ptr<bool> alive, QString fallback,
           QPointer<FilesInsertExtension> self) -> QCoro::Task<> {
            try {
                listing->items = co_await std::move(request);
            } catch (...) {
                // items stays unset on failure, which is how refresh() tells an error from an
                // empty folder.
                listing->error = mailErrorMessage(AppError::fromCurrent(), fallback);
            }
            // Set for success and failure alike, and before refresh(), which otherwise would go on
            // showing the ring.
            listing->done = true;
            if (*alive && self)
                self->refresh();
        }(listing, std::move(request), alive, fallback, self),
        lcFilesInsert());
}

void FilesInsertExtension::showTab(int index)
{
    // The root is loaded on the first visit only; coming back to the tab finds the folder that was
    // left.
    if (index == 1 && !folder_)
        openRoot();
    refresh();
}

// Runs two requests as one task, the drives and then the children of the first drive's root, so
// that follow() sees a single result. Having no drives gives an empty listing, not an error.
void FilesInsertExtension::openRoot()
{
    folder_ = std::make_shared<Listing>();
    const QString rootName = viewTexts(this).filesInsertMesFichiers();
    const std::shared_ptr<FilesRepository> repository = repository_;
    QPointer<FilesInsertExtension> self(this);
    follow(folder_,
           [](std::shared_ptr<FilesRepository> repository, QString rootName,
              QPointer<FilesInsertExtension> self) -> QCoro::Task<QList<DriveItem>> {
               const QList<Drive> drives = co_await repository->loadDrives();
               if (drives.isEmpty())
                   co_return QList<DriveItem>{};
               // The first drive, whatever its kind.
               const Drive drive = drives.first();
               // The root crumb is set as soon as the drive is known, before its children arrive.
               // The second request needs only the repository, so it runs even if the widget is
               // gone.
               if (self)
                   self->crumbs_ = {Crumb{drive.id, drive.rootItemId, rootName}};
               co_return co_await repository->loadChildren(drive.id, drive.rootItemId);
           }(repository, rootName, self));
}

void FilesInsertExtension::enter(const DriveItem &folder)
{
    // A folder that names no drive is taken to be in the drive of the folder now shown.
    const QString driveId = folder.driveId.value_or(crumbs_.isEmpty() ? QString() : crumbs_.last().driveId);
    crumbs_.append({driveId, folder.id, folder.name.oneLine()});
    folder_ = std::make_shared<Listing>();
    follow(folder_, repository_->loadChildren(driveId, folder.id));
    refresh();
}

void FilesInsertExtension::goUp()
{
    // The root crumb is never removed. From root, A, B this drops B and loads A again.
    if (crumbs_.size() <= 1)
        return;
    crumbs_.removeLast();
    // The up entry stays usable while a folder loads, so its reply can arrive after the user has
    // left. It then lands in the old Listing, and the refresh() it triggers reads this new one.
    folder_ = std::make_shared<Listing>();
    follow(folder_, repository_->loadChildren(crumbs_.last().driveId, crumbs_.last().folderId));
    refresh();
}

// Safe to call at any time once the constructor has built the widgets, as it derives the whole
// view afresh; typing in the search field filters the loaded items without a new request.
void FilesInsertExtension::refresh()
{
    const AppL10n t = viewTexts(this);
    const bool mine = tabs_->currentIndex() == 1;
    const bool showUp = mine && crumbs_.size() > 1;
    up_->setVisible(showUp);
    if (showUp)
        up_->setAccessibleName(crumbs_.last().name);
    // The entry paints its accessible name itself, so a changed name needs a repaint.
    up_->update();
    const std::shared_ptr<Listing> listing = mine ? folder_ : recents_;
    if (!listing || !listing->done) {
        stack_->setCurrentWidget(progress_);
        return;
    }
    if (!listing->items) {
        // One label serves for errors and for empty results; its object name tells which of the
        // two is shown.
        message_->setObjectName(QStringLiteral("filesInsertError"));
        message_->setText(kit::withoutBidiControls(listing->error));
        stack_->setCurrentWidget(message_);
        return;
    }
    // A search of blanks only becomes empty and filters nothing out.
    const QString query = kit::trimmedBlank(search_->text()).toLower();
    QList<DriveItem> kept;
    for (const DriveItem &item : std::as_const(*listing->items)) {
        // Recent files leave folders out, so enter() is reached only from the folder tab, to which
        // crumbs_ and folder_ belong.
        if (!mine && item.isFolder())
            continue;
        if (!query.isEmpty() && !item.nameContains(query))
            continue;
        kept << item;
    }
    model_->setItems(kept);
    if (kept.isEmpty()) {
        message_->setObjectName(QStringLiteral("filesInsertEmpty"));
        // Tells a listing that came back empty from one whose items were all filtered out.
        message_->setText(listing->items->isEmpty() ? t.filesInsertAucun() : t.filesInsertAucunCorrespond());
        stack_->setCurrentWidget(message_);
    } else {
        stack_->setCurrentWidget(list_);
    }
}

QRect FilesInsertExtension::itemRect(const QString &id) const
{
    for (int row = 0; row < model_->rowCount(); ++row)
        if (model_->items().at(row).id == id)
            return list_->visualRect(model_->index(row));
    return {};
}

void FilesInsertExtension::activate(const QModelIndex &index)
{
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled))
        return;
    // A copy, so that the item does not depend on the model's list, which refresh() replaces.
    const DriveItem item = model_->items().at(index.row());
    if (item.isFolder()) {
        enter(item);
        return;
    }
    // This link uses the configured hub origin. An enabled file has both ids that pour() asks for,
    // so it yields a link.
    if (const std::optional<FileLink> link = FileLink::pour(item); link && onPick_)
        onPick_(*link);
}
