/*
 * Draws the bars that go with a message list: the folder's header, the actions on a selection, the
 * two inbox tabs and the offline notice. Each render call stores its inputs in in_ and sets the
 * widgets from them; the buttons' click handlers read in_ when clicked, so they act on the last
 * rendered state. Work that returns a task is started through detach, and tasks that ask the user
 * something first check their view and holder again after the answer. The header also fits its
 * parts to its width, after a render that changed them and after a resize.
 */
#include "features/messages/presentation/list/list_bars.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/progress_ring.h"
#include "core/widgets/snack_bar_sink.h"
#include "core/widgets/theme_roles.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/presentation/folder_label.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/messages/domain/message_grouping.h"
#include "features/messages/presentation/list/bulk_result_text.h"
#include "features/messages/presentation/list/list_dialogs.h"
#include "features/messages/presentation/list/message_tile_texts.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/icons.h"
#include "kit/start_detached.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

Q_LOGGING_CATEGORY(lcListBars, "MessageListBars")

namespace {

template<class T>
QCoro::Task<> discarded(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Starts a task that nobody waits for, under this file's logging category. The task is moved, so
// the caller must not use it afterwards.
void detach(QCoro::Task<> task)
{
    kit::startDetached(std::move(task), lcListBars());
}

// The comparison ignores case: "trash" and "TRASH" both match.
bool isTrashToken(const QString &token)
{
    return token.toUpper() == QLatin1String("TRASH");
}

// Null when there is no holder or when its state is not the loaded one. The result points into the
// holder's own state, so use it at once and don't keep it across a co_await, during which that
// state may be replaced.
const FolderListLoaded *foldersLoaded(const ListBarInputs &in)
{
    return in.folders ? std::get_if<FolderListLoaded>(&in.folders->state()) : nullptr;
}

// The header's right-hand controls keep their natural widths: when the pane is too narrow for
// them and the title, they scroll sideways and stay anchored to the right edge instead of being
// squeezed into cut-off text.
class RightAnchoredStrip : public QScrollArea {
public:
    explicit RightAnchoredStrip(QWidget *content, QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        // The scroll area takes ownership of the content. Both size hints below go through
        // widget(), so the content has to be set before a layout asks for them.
        setWidget(content);
    }
    QSize sizeHint() const override { return widget()->sizeHint(); }
    // A minimum width of 0 lets the row make the strip narrower than its content, which then
    // scrolls; the height is never given up.
    QSize minimumSizeHint() const override { return {0, widget()->sizeHint().height()}; }
    // The order matters. The scroll area does not resize its content by itself, so the content is
    // brought to its new size first, then the row is told that the hint changed, and only then is
    // the scroll position set against the new range.
    void refit()
    {
        widget()->adjustSize();
        updateGeometry();
        anchor();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The base class updates the scroll bar's range, so it has to run before the strip is
        // anchored to the maximum.
        QScrollArea::resizeEvent(event);
        anchor();
    }

private:
    void anchor() { horizontalScrollBar()->setValue(horizontalScrollBar()->maximum()); }
};

QToolButton *iconButton(const QString &key, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(key);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(18, 18));
    return b;
}

// The size is used twice, to draw the glyph and as the button's icon size; with the 18 px from
// iconButton left in place, a 20 px glyph would be shown scaled down.
void setGlyph(QToolButton *b, const QString &glyph, const QColor &color, int size = 18)
{
    b->setIcon(kit::Icons::icon(glyph, color, size));
    b->setIconSize(QSize(size, size));
}

QLabel *plainLabel(QWidget *parent, int pixelSize, int weight)
{
    auto *l = new QLabel(parent);
    // Labels made here also show folder names, which must appear as written and not be read as
    // markup.
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    return l;
}

// Labels paint their text with WindowText and buttons with ButtonText, so both roles are set and
// one helper serves either kind.
void colorText(QWidget *w, const QColor &c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::ButtonText, c);
    w->setPalette(pal);
}

// These words are written to the "groupBy" setting and end the menu entries' object names. They
// are stored values, not display texts, so they must not be translated, and a renamed one would no
// longer match what is already saved.
QString groupingName(MessageGrouping g)
{
    switch (g) {
    case MessageGrouping::auto_:
        return QStringLiteral("auto");
    case MessageGrouping::day:
        return QStringLiteral("day");
    case MessageGrouping::week:
        return QStringLiteral("week");
    case MessageGrouping::month:
        return QStringLiteral("month");
    case MessageGrouping::none:
        return QStringLiteral("none");
    }
    return {};
}

QString groupingHeader(MessageGrouping g, const AppL10n &l10n)
{
    switch (g) {
    case MessageGrouping::day:
        return l10n.messageGroupHeaderDay();
    case MessageGrouping::week:
        return l10n.messageGroupHeaderWeek();
    case MessageGrouping::month:
        return l10n.messageGroupHeaderMonth();
    case MessageGrouping::none:
        return l10n.messageGroupHeaderNone();
    // auto_ has no case of its own and arrives here, as would a value outside the enum.
    default:
        return l10n.messageGroupHeaderAuto();
    }
}

QString groupingMenuText(MessageGrouping g, const AppL10n &l10n)
{
    switch (g) {
    case MessageGrouping::day:
        return l10n.messageGroupMenuDay();
    case MessageGrouping::week:
        return l10n.messageGroupMenuWeek();
    case MessageGrouping::month:
        return l10n.messageGroupMenuMonth();
    case MessageGrouping::none:
        return l10n.messageGroupMenuNone();
    default:
        return l10n.messageGroupMenuAuto();
    }
}

QCoro::Task<> markAllRead(QPointer<QWidget> view, QPointer<MessageListCubit> cubit, AppL10n l10n)
{
    if (!cubit)
        co_return;
    // The sink is fetched before the wait, because the view may be gone by the time the task goes
    // on. The texts came in by value for the same reason.
    const SnackBarSink sink = SnackBarSink::of(view);
    const int n = co_await cubit->markAllRead();
    // Nothing is shown when no message was changed.
    if (n > 0)
        sink.show(l10n.messageListBulkMarkedRead(n));
}

// Asks first, then empties, then reports. The parameters are copies or guarded pointers, since the
// dialog can stay open while the list around it changes.
QCoro::Task<> emptyTrash(QPointer<QWidget> view, QPointer<MessageListCubit> cubit, AppL10n l10n)
{
    const bool yes = co_await confirmDialog(view, l10n.messageListEmptyTrash(),
                                            l10n.messageListEmptyTrashBody(),
                                            l10n.messageListEmptyTrashConfirm(),
                                            QStringLiteral("emptyTrashConfirmButton"), false);
    // While the dialog was open the view may have been destroyed or hidden and the holder deleted.
    // In each of these cases, as after a refusal, nothing is emptied.
    if (!yes || !view || !view->isVisible() || !cubit)
        co_return;
    const SnackBarSink sink = SnackBarSink::of(view);
    const int n = co_await cubit->emptyTrash();
    if (n > 0)
        sink.show(l10n.messageListTrashEmptied());
}

} // namespace

// ---- Folder header --------------------------------------------------------------------------

FolderHeader::FolderHeader(QWidget *parent) : QWidget(parent)
{
    // Only the parts and their connections are made here; texts, icons, colours and visibility
    // wait for the first render.
    setObjectName(QStringLiteral("folderHeader"));
    auto *row = new QHBoxLayout(this);
    row->setSpacing(2);
    selectAll_ = iconButton(QStringLiteral("folderHeaderSelectAll"), this);
    title_ = plainLabel(this, 16, 600);
    title_->setObjectName(QStringLiteral("folderHeaderTitle"));
    title_->setMinimumWidth(40);
    // With the Ignored policy the length of the name makes no demand on the row. The title gets
    // the width that is left, and fitToWidth sets its minimum.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    favorite_ = iconButton(QStringLiteral("folderHeaderFavorite"), this);
    unread_ = plainLabel(this, 11, 600);
    unread_->setObjectName(QStringLiteral("folderHeaderUnread"));
    markAllRead_ = iconButton(QStringLiteral("markAllReadButton"), this);
    emptyTrash_ = new QPushButton(this);
    emptyTrash_->setObjectName(QStringLiteral("emptyTrashButton"));
    emptyTrash_->setProperty("variant", QStringLiteral("text"));
    grouping_ = iconButton(QStringLiteral("groupingMenu"), this);
    grouping_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    grouping_->setPopupMode(QToolButton::InstantPopup);
    grouping_->setMenu(new QMenu(grouping_));
    sort_ = iconButton(QStringLiteral("sortOrderButton"), this);
    filter_ = iconButton(QStringLiteral("filterMenu"), this);
    filter_->setPopupMode(QToolButton::InstantPopup);
    filter_->setMenu(new QMenu(filter_));
    // Removes the small arrow Qt adds to a button with a menu, so that it takes no room beside the
    // icon.
    for (QToolButton *b : {grouping_, filter_})
        b->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));

    row->addWidget(selectAll_);
    row->addWidget(title_, 1);
    row->addWidget(favorite_);
    row->addSpacing(6);
    // tools has no parent yet: the strip takes it over below. Adding the buttons to toolRow moves
    // them from the header into tools, so they scroll together.
    auto *tools = new QWidget;
    auto *toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(2);
    for (QWidget *w :
         std::initializer_list<QWidget *>{unread_, markAllRead_, emptyTrash_, grouping_, sort_, filter_})
        toolRow->addWidget(w);
    strip_ = new RightAnchoredStrip(tools, this);
    row->addWidget(strip_);

    connect(selectAll_, &QToolButton::clicked, this, [this] {
        if (in_.cubit)
            in_.cubit->selectAll();
    });
    connect(favorite_, &QToolButton::clicked, this, [this] {
        // The folder is looked up again at the click, so its id comes from the list as it is now
        // and not as it was when last drawn.
        const FolderListLoaded *f = foldersLoaded(in_);
        if (!f || !in_.folders)
            return;
        if (const std::optional<Folder> folder = f->folderByToken(in_.folderToken))
            detach(in_.folders->toggleFavorite(folder->id));
    });
    connect(markAllRead_, &QToolButton::clicked, this, [this] {
        // l10n_ is empty until the first render; before that a click does nothing. The texts are
        // copied into the task, which may outlast this header.
        if (l10n_)
            detach(markAllRead(this, in_.cubit, *l10n_));
    });
    connect(emptyTrash_, &QPushButton::clicked, this, [this] {
        if (l10n_)
            detach(emptyTrash(this, in_.cubit, *l10n_));
    });
    connect(sort_, &QToolButton::clicked, this, [this] {
        if (in_.cubit)
            detach(in_.cubit->toggleSortOrder());
    });
}

// The inputs are stored before anything else, so the click handlers see the new ones even when the
// look is unchanged and the method returns early.
void FolderHeader::render(const ListBarInputs &in, const AppL10n &l10n)
{
    in_ = in;
    l10n_ = l10n;
    const ThemeRoles colors = ThemeRoles::of(palette());
    const FolderListLoaded *f = foldersLoaded(in);
    const std::optional<Folder> folder = f ? f->folderByToken(in.folderToken) : std::nullopt;
    const bool trash = isTrashToken(in.folderToken);
    const bool hasMessages = in.loaded && !in.loaded->messages.isEmpty();
    const int unread = folder ? folder->unreadCount : 0;
    // Without a settings holder the defaults apply, and the grouping is derived from them in the
    // same way.
    const UserSettings settings = in.settings ? in.settings->state() : UserSettings();
    const MessageGrouping current = messageGroupingFromSetting(settings.value(QStringLiteral("groupBy")));
    const bool ascending = in.cubit && in.cubit->ascending();
    const bool anyFilter = in.cubit && in.cubit->hasFilter();

    // Whether the list holds messages changes with every load (the loading state has none):
    // only the margins and two buttons follow it, set here at no cost when unchanged.
    const QMargins margins((trash || !hasMessages) ? 16 : 4, 6, 8, 6);
    // Must be worked out before the three setters below. isHidden() being equal to the wanted
    // visibility means the button is in the wrong state, for instance hidden while wanted.
    // isVisible() would not do, because it is also false while the header itself is not on screen.
    const bool rowChanged = layout()->contentsMargins() != margins
                            || selectAll_->isHidden() == (!trash && hasMessages)
                            || emptyTrash_->isHidden() == (trash && hasMessages);
    // The left margin is 4 px when the select-all button stands first and 16 px when the row
    // begins with the title.
    layout()->setContentsMargins(margins);
    selectAll_->setVisible(!trash && hasMessages);
    emptyTrash_->setVisible(trash && hasMessages);

    // Every list state comes here; the icons, menus and style sheet below are remade only
    // when something they show has changed.
    QStringList filters;
    if (in.cubit)
        for (MailListFilter filter : in.cubit->filters())
            filters << QString::number(int(filter));
    // A key made of the values the code below depends on. Whatever is newly shown there has to be
    // added here too, or the header keeps its old appearance when only that value changes. The
    // separator keeps neighbouring values apart, so that "1" followed by "23" differs from "12"
    // followed by "3".
    const QString look = QStringList{l10n.actionSelectAll(), colors.primary.name(QColor::HexArgb),
                                     colors.primaryContainer.name(QColor::HexArgb),
                                     colors.onSurface.name(QColor::HexArgb),
                                     colors.onSurfaceVariant.name(QColor::HexArgb),
                                     colors.tertiary.name(QColor::HexArgb),
                                     colors.outline.name(QColor::HexArgb),
                                     folder ? folderLabel(l10n, *folder) : QString(),
                                     QString::number(folder.has_value()),
                                     QString::number(folder && folder->isFavorite), QString::number(unread),
                                     QString::number(trash), QString::number(int(current)),
                                     QString::number(ascending), filters.join(QLatin1Char(',')),
                                     // the holders the menus' entries call
                                     QString::number(quintptr(in.cubit.data())),
                                     QString::number(quintptr(in.settings.data()))}
                             .join(QChar(0x1f));
    if (look == look_) {
        // The room the row leaves the title changed with the parts above.
        if (rowChanged)
            fitToWidth();
        return;
    }
    look_ = look;
    // The fit measures texts, icons and visibility, so it has to come after all of them are set;
    // the guard runs it when the method ends.
    const auto refitAfter = qScopeGuard([this] { fitToWidth(); });

    setGlyph(selectAll_, QStringLiteral("radio_button_unchecked"), colors.onSurfaceVariant);
    selectAll_->setToolTip(l10n.actionSelectAll());

    // titleText_ keeps the full name, because the label itself may later hold a shortened one and
    // every fit has to start from the whole.
    titleText_ = folder ? folderLabel(l10n, *folder) : l10n.messageListFolderFallback();
    title_->setText(titleText_);
    title_->setToolTip(QString());
    favorite_->setVisible(folder.has_value());
    if (folder) {
        setGlyph(favorite_, folder->isFavorite ? QStringLiteral("star") : QStringLiteral("star_border"),
                 folder->isFavorite ? colors.tertiary : colors.outline, 16);
        favorite_->setToolTip(folder->isFavorite ? l10n.folderRemoveFavorite() : l10n.folderAddFavorite());
    }

    // Remembers that the count is wanted, apart from whether it is visible: fitToWidth may hide it
    // for lack of room and needs to know whether to bring it back.
    unreadWanted_ = unread > 0;
    unread_->setVisible(unreadWanted_);
    unread_->setText(l10n.folderUnreadCount(unread));
    unread_->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border-radius: 12px; padding: 3px 10px;")
            .arg(colors.primaryContainer.name(), colors.onSurface.name()));
    // In the trash this button stays away even when there are unread messages.
    markAllRead_->setVisible(unread > 0 && !trash);
    setGlyph(markAllRead_, QStringLiteral("done_all"), colors.onSurfaceVariant);
    markAllRead_->setToolTip(l10n.messageListMarkAllReadTooltip());

    emptyTrash_->setText(l10n.messageListEmptyTrash());
    emptyTrash_->setIcon(kit::Icons::icon(QStringLiteral("cleaning_services"), colors.onSurfaceVariant, 18));

    // Grouping.
    grouping_->setText(groupingHeader(current, l10n));
    grouping_->setToolTip(l10n.messageListGroupTooltip());
    setGlyph(grouping_, QStringLiteral("unfold_more"), colors.onSurfaceVariant);
    QFont gf = grouping_->font();
    gf.setPixelSize(12);
    gf.setWeight(QFont::DemiBold);
    gf.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    grouping_->setFont(gf);
    colorText(grouping_, colors.onSurfaceVariant);
    QMenu *groupMenu = grouping_->menu();
    // Clearing deletes the old entries, which the menu owns, and their connections go with them.
    groupMenu->clear();
    for (MessageGrouping g : {MessageGrouping::auto_, MessageGrouping::day, MessageGrouping::week,
                              MessageGrouping::month, MessageGrouping::none}) {
        QAction *a = groupMenu->addAction(kit::Icons::icon(g == current
                                                               ? QStringLiteral("radio_button_checked")
                                                               : QStringLiteral("radio_button_unchecked"),
                                                           g == current ? colors.primary
                                                                        : colors.onSurfaceVariant,
                                                           16),
                                          groupingMenuText(g, l10n));
        a->setObjectName(QStringLiteral("grouping-") + groupingName(g));
        const QString name = groupingName(g);
        QPointer<UserSettingsCubit> settingsCubit = in.settings;
        // The entry keeps the holder it was built with instead of reading in_. That works because
        // the holder's address is part of the look: another holder means a new menu. The choice is
        // only written to the setting, and a later render reads the current grouping from there.
        connect(a, &QAction::triggered, this, [settingsCubit, name] {
            if (settingsCubit)
                detach(settingsCubit->setValue(QStringLiteral("groupBy"), name));
        });
    }

    // Sort and filter, outside the trash.
    sort_->setVisible(!trash);
    filter_->setVisible(!trash);
    setGlyph(sort_, ascending ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"),
             ascending ? colors.primary : colors.onSurfaceVariant, 20);
    sort_->setToolTip(ascending ? l10n.messageListSortAscTooltip() : l10n.messageListSortDescTooltip());

    setGlyph(filter_, QStringLiteral("filter_list"), anyFilter ? colors.primary : colors.onSurfaceVariant, 20);
    filter_->setToolTip(l10n.messageListFilterTooltip());
    QMenu *filterMenu = filter_->menu();
    filterMenu->clear();
    // The order of this table is the order of the menu.
    const struct {
        MailListFilter filter;
        QString text;
    } entries[] = {
        {MailListFilter::all, l10n.messageListFilterAll()},
        {MailListFilter::unread, l10n.messageListFilterUnread()},
        {MailListFilter::flagged, l10n.messageListFilterFlagged()},
        {MailListFilter::attachments, l10n.messageListFilterAttachments()},
        {MailListFilter::toMe, l10n.messageListFilterToMe()},
        {MailListFilter::direct, l10n.messageListFilterDirect()},
        {MailListFilter::promotions, l10n.messageListFilterPromotions()},
        {MailListFilter::automated, l10n.messageListFilterAutomated()},
    };
    for (const auto &entry : entries) {
        if (entry.filter == MailListFilter::direct)
            filterMenu->addSeparator();
        // "All" is not asked for as a filter: it carries the check mark exactly when no filter is
        // set. Without a holder anyFilter is false, so it is checked then too.
        const bool active = entry.filter == MailListFilter::all
                                ? !anyFilter
                                : (in.cubit && in.cubit->isFilterActive(entry.filter));
        QAction *a = filterMenu->addAction(active
                                               ? kit::Icons::icon(QStringLiteral("check"), colors.primary, 16)
                                               : QIcon(),
                                           entry.text);
        const MailListFilter filter = entry.filter;
        QPointer<MessageListCubit> cubit = in.cubit;
        // As with the grouping entries, the guarded pointer turns the click into nothing once the
        // holder is gone.
        connect(a, &QAction::triggered, this, [cubit, filter] {
            if (cubit)
                detach(cubit->toggleFilter(filter));
        });
    }
}

void FolderHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitToWidth();
}

// A render may have fitted the parts while the header was still hidden, so the fit is made again
// when it appears.
void FolderHeader::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitToWidth();
}

void FolderHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new font or style changes what every part measures; the parts take theirs in turn
    // after this one, so the fit waits for the next turn of the loop.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::LanguageChange)
        scheduleFit();
}

// Merges several requests into one fit: when a font and a style change arrive in the same turn,
// the second finds the flag set and returns. The call is bound to this object, so Qt drops it if
// the header is destroyed first.
void FolderHeader::scheduleFit()
{
    if (fitScheduled_)
        return;
    fitScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the fit, so that a change event caused by the fit itself can still
            // schedule another one.
            fitScheduled_ = false;
            fitToWidth();
        },
        Qt::QueuedConnection);
}

namespace {

// What the labels' measured text may fall short of the pixels they paint (rounding, bearings).
constexpr int kHeaderSlack = 2;

// The title never shortens below its first few characters and the ellipsis.
int shortestTitleWidth(const QFontMetrics &metrics, const QString &title)
{
    return metrics.horizontalAdvance(title.left(6) + QChar(0x2026)) + 4;
}

} // namespace

void FolderHeader::fitToWidth()
{
    // The tools give up the grouping's words first; then the folder's name shortens, down to its
    // first characters; only then does the unread count go. Nothing is cut at the strip's left
    // edge.
    // The row: [select all] title [favourite] a 6 px gap, the tools strip. Its spacing stands
    // between the parts shown, not beside the gap, which is a spacer.
    auto *row = static_cast<QHBoxLayout *>(layout());
    const QMargins margins = row->contentsMargins();
    // With a width of 400, margins of 4 and 8, the 6 px gap and a spacing of 2, 380 px are left
    // for the title and the tools. Each of the two icon buttons shown then takes its own width and
    // another 2 px.
    int room = width() - margins.left() - margins.right() - 6 - row->spacing(); // title | strip
    for (QWidget *w : {static_cast<QWidget *>(selectAll_), static_cast<QWidget *>(favorite_)})
        if (!w->isHidden())
            room -= w->sizeHint().width() + row->spacing();
    // Reads the current state at each call, so it has to be called again after a part is hidden or
    // loses its words. The 2 px stand for toolRow's spacing and must be kept equal to it: parts of
    // 20, 30 and 40 px give 94.
    const auto toolsWidth = [this] {
        int sum = 0;
        int shown = 0;
        for (QWidget *w :
             std::initializer_list<QWidget *>{unread_, markAllRead_, emptyTrash_, grouping_, sort_, filter_})
            if (!w->isHidden()) {
                sum += w->sizeHint().width();
                ++shown;
            }
        return sum + std::max(0, shown - 1) * 2;
    };
    // A part not shown yet measures without its style sheet's padding until it is polished.
    for (QWidget *w :
         std::initializer_list<QWidget *>{unread_, markAllRead_, emptyTrash_, grouping_, sort_, filter_})
        w->ensurePolished();
    const QFontMetrics metrics(title_->font());
    // The 4 extra pixels are taken off again when the name is elided below, so both sides measure
    // alike.
    const int whole = metrics.horizontalAdvance(titleText_) + 4;
    // A name such as "Inbox" is shorter than six characters and an ellipsis, so its whole width is
    // already the least it needs.
    const int shortest = std::min(whole, shortestTitleWidth(metrics, titleText_));
    // Every fit starts with all parts back in place and then takes away what does not fit. Without
    // this a header made wider again would not regain the grouping's words or the count.
    grouping_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    unread_->setVisible(unreadWanted_);
    room -= kHeaderSlack;
    // Say room is 300, the whole name needs 120, its shortest form 70, and the tools 260 with the
    // grouping's words or 200 without. 300 - 260 is under 120, so the words go; 300 - 200 leaves
    // 100, which is not under 70, so the count stays and the name is shortened to 100.
    if (room - toolsWidth() < whole)
        grouping_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    if (room - toolsWidth() < shortest)
        unread_->setVisible(false);
    // The title keeps at least 40 px even when the tools alone need more than the room; the strip
    // then scrolls.
    const int titleRoom = std::max(40, room - toolsWidth());
    const bool fits = whole <= titleRoom;
    // As the title's policy ignores its hint, this minimum is what holds its width against the
    // strip in the row.
    title_->setMinimumWidth(std::min(whole, titleRoom));
    title_->setText(fits ? titleText_ : metrics.elidedText(titleText_, Qt::ElideRight, titleRoom - 4));
    // The full name is offered as a tooltip only when the label does not show all of it.
    title_->setToolTip(fits ? QString() : titleText_);
    title_->setProperty("elidesText", !fits);
    // Comes after the parts are hidden and the button style is chosen, because the strip takes its
    // new width from them. The cast holds because the constructor makes strip_ as this type.
    static_cast<RightAnchoredStrip *>(strip_)->refit();
    // What gave way, for whoever checks that nothing went while the title could still shorten.
    setProperty("droppedParts",
                unreadWanted_ && unread_->isHidden() ? QStringList{unread_->objectName()} : QStringList());
    setProperty("roomGiver", title_->objectName());
    // The title keeps the spare it leaves for the row's own spacing.
    setProperty("roomGiverFloor", shortest + kHeaderSlack + 2);
}

// ---- Selection bar --------------------------------------------------------------------------

SelectionBar::SelectionBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("selectionBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 8, 4);
    row->setSpacing(2);
    close_ = iconButton(QStringLiteral("selectionCloseButton"), this);
    count_ = plainLabel(this, 14, 600);
    count_->setObjectName(QStringLiteral("selectionCount"));
    count_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    busy_ = new QWidget(this);
    auto *busyRow = new QHBoxLayout(busy_);
    busyRow->setContentsMargins(12, 0, 12, 0);
    busyRow->addWidget(new ProgressRing(18, 2, busy_));
    row->addWidget(close_);
    row->addWidget(count_, 1);
    row->addWidget(busy_);
    // The keys tie three places together: they become the object names here, render finds the
    // buttons by them, and runBulk chooses the action by them. A new action needs its key in all
    // three.
    for (const char *key :
         {"bulkSelectAllButton", "bulkRestoreButton", "bulkPurgeButton", "bulkMarkReadButton",
          "bulkMarkUnreadButton", "bulkFlagButton", "bulkSnoozeButton", "bulkArchiveButton"}) {
        QToolButton *b = iconButton(QString::fromLatin1(key), this);
        buttons_ << b;
        row->addWidget(b);
        // Each connection holds its own copy of the key, since the loop variable is gone when the
        // click comes.
        const QString k = QString::fromLatin1(key);
        connect(b, &QToolButton::clicked, this, [this, k] { runBulk(k); });
    }
    // The move menu is kept out of buttons_ because it opens a menu instead of running an action;
    // render sets it separately.
    move_ = iconButton(QStringLiteral("bulkMoveMenu"), this);
    move_->setPopupMode(QToolButton::InstantPopup);
    move_->setMenu(new QMenu(move_));
    move_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    row->addWidget(move_);
    // Made after the loop so that it stands to the right of the move menu, but added to buttons_
    // so that button() finds it like the others.
    QToolButton *trash = iconButton(QStringLiteral("bulkTrashButton"), this);
    buttons_ << trash;
    row->addWidget(trash);
    connect(trash, &QToolButton::clicked, this, [this] { runBulk(QStringLiteral("bulkTrashButton")); });
    connect(close_, &QToolButton::clicked, this, [this] {
        if (in_.cubit)
            in_.cubit->clearSelection();
    });
    // Without this the Window colour that render puts into the palette would not be painted.
    setAutoFillBackground(true);
}

// Null for an unknown key. render uses the result without checking it, so every key in its table
// needs a button made in the constructor.
QToolButton *SelectionBar::button(const QString &key, const QString &)
{
    for (QToolButton *b : buttons_)
        if (b->objectName() == key)
            return b;
    return nullptr;
}

void SelectionBar::render(const ListBarInputs &in, const AppL10n &l10n)
{
    in_ = in;
    l10n_ = l10n;
    // The colours come from the parent's palette because render overwrites the bar's own further
    // down; reading that one would bring back the Window colour set by the render before.
    const ThemeRoles colors = ThemeRoles::of(parentWidget() ? parentWidget()->palette() : palette());
    QPalette pal = palette();
    QColor band = colors.primaryContainer;
    band.setAlphaF(0.35f);
    // The band over the list's surface.
    const QColor surface = colors.surface;
    // The mix is computed into one opaque colour, 65 % surface and 35 % band: a channel of 1.0 on
    // the surface and 0.4 in the band gives 0.79.
    pal.setColor(QPalette::Window, QColor::fromRgbF(float(surface.redF() * 0.65 + band.redF() * 0.35),
                                                    float(surface.greenF() * 0.65 + band.greenF() * 0.35),
                                                    float(surface.blueF() * 0.65 + band.blueF() * 0.35)));
    setPalette(pal);

    // While a bulk action runs, the action buttons and the move menu are hidden, the close button
    // is disabled and the ring is shown, so no second action can be started from this bar.
    const bool busy = in.loaded && in.loaded->bulkBusy;
    const int n = in.loaded ? in.loaded->selectionCount() : 0;
    close_->setEnabled(!busy);
    setGlyph(close_, QStringLiteral("close"), colors.onSurface, 20);
    close_->setToolTip(l10n.messageListExitSelection());
    count_->setText(l10n.messageListSelectedCount(n));
    busy_->setVisible(busy);

    const bool trash = isTrashToken(in.folderToken);
    const FolderListLoaded *f = foldersLoaded(in);
    const std::optional<Folder> archive = f ? f->archiveFolder() : std::nullopt;
    // Archiving is offered only if the account has an archive folder and that folder is not the
    // one being shown.
    const bool archiveShown = archive && in.folderToken.toUpper() != QLatin1String("ARCHIVE");
    const struct {
        const char *key;
        const char *glyph;
        QString tooltip;
        bool shown;
    } specs[] = {
        {"bulkSelectAllButton", "select_all", l10n.actionSelectAll(), true},
        {"bulkRestoreButton", "restore_from_trash", l10n.restore(), trash},
        {"bulkPurgeButton", "delete_forever", l10n.deletePermanently(), trash},
        {"bulkMarkReadButton", "mark_email_read", l10n.messageListMarkRead(), !trash},
        {"bulkMarkUnreadButton", "mark_email_unread", l10n.messageListMarkUnread(), !trash},
        {"bulkFlagButton", "star_border", l10n.actionFlag(), !trash},
        {"bulkSnoozeButton", "schedule", l10n.snooze(), !trash},
        {"bulkArchiveButton", "archive", l10n.actionArchive(), !trash && archiveShown},
        {"bulkTrashButton", "delete", l10n.actionTrash(), !trash},
    };
    for (const auto &spec : specs) {
        QToolButton *b = button(QString::fromLatin1(spec.key), {});
        setGlyph(b, QString::fromLatin1(spec.glyph), colors.onSurface, 20);
        b->setToolTip(spec.tooltip);
        // A button has to suit the folder and the bar must not be busy. In the trash that leaves
        // select all, restore and delete for good.
        b->setVisible(spec.shown && !busy);
    }

    // Every folder of the account but the one shown, by type and (for a folder of the
    // user's own, whose token is its id) by id.
    QMenu *menu = move_->menu();
    // The entries are rebuilt at each render, so they follow the folder list and the folder shown.
    menu->clear();
    if (f)
        for (const Folder &folder : f->folders) {
            if (folder.type.toUpper() == in.folderToken.toUpper() || folder.id == in.folderToken)
                continue;
            QAction *a = kit::addOutsideEntry(menu,
                                              kit::Icons::icon(iconeDeDossier(folder.type),
                                                               colors.onSurfaceVariant, 18),
                                              folderLabel(l10n, folder));
            a->setObjectName(QStringLiteral("bulkMoveTo-") + folder.id);
            // Id and label are copied because folder refers into the folder list's state, which
            // may be replaced before the entry is chosen.
            const QString id = folder.id;
            const QString label = folderLabel(l10n, folder);
            connect(a, &QAction::triggered, this, [this, id, label] {
                QPointer<MessageListCubit> cubit = in_.cubit;
                if (!cubit || !l10n_)
                    return;
                const SnackBarSink sink = SnackBarSink::of(this);
                const AppL10n texts = *l10n_;
                // The lambda captures nothing and gets its values as parameters. Parameters are
                // copied into the coroutine's frame, while captures would live in the lambda
                // object, which is destroyed at the end of this statement while the task may still
                // be waiting.
                detach([](QPointer<MessageListCubit> c, QString folderId, QString folderName, SnackBarSink s,
                          AppL10n t) -> QCoro::Task<> {
                    const int moved = co_await c->bulkMove(folderId);
                    if (moved > 0)
                        s.show(t.messageListBulkMoved(moved, folderName));
                }(cubit, id, label, sink, texts));
            });
        }
    setGlyph(move_, QStringLiteral("drive_file_move"), colors.onSurface, 20);
    move_->setToolTip(l10n.moveToTooltip());
    // The menu is empty while the folders are not loaded or when there is no other folder to move
    // to.
    move_->setEnabled(!menu->isEmpty());
    move_->setVisible(!trash && !busy);
}

// Collects what the action needs at the moment of the click and then runs it in one detached task.
// The key decides which holder method is called and which success text goes with it.
void SelectionBar::runBulk(const QString &key)
{
    QPointer<MessageListCubit> cubit = in_.cubit;
    if (!cubit || !l10n_ || !in_.loaded)
        return;
    // Selecting is immediate and has no result to report, so it does not go through the task.
    if (key == QLatin1String("bulkSelectAllButton")) {
        cubit->selectAll();
        return;
    }
    const AppL10n l10n = *l10n_;
    // Counted before the action, because the selection may be different once it ends. The notice
    // compares this number with the one done: 5 selected and 3 done reports 2 left over.
    const int n = in_.loaded->selectionCount();
    QPointer<QWidget> bar(this);
    const SnackBarSink sink = SnackBarSink::of(this);
    // Only the id is kept for the task, not the pointer into the folder state, which could be out
    // of date after a wait.
    std::optional<QString> archiveId;
    if (const FolderListLoaded *f = foldersLoaded(in_))
        if (const auto archive = f->archiveFolder())
            archiveId = archive->id;

    // Here too everything is passed as a parameter so that it lives in the coroutine's frame.
    detach([](QString key, QPointer<MessageListCubit> cubit, QPointer<QWidget> bar, SnackBarSink sink,
              AppL10n l10n, int n, std::optional<QString> archiveId) -> QCoro::Task<> {
        std::function<QString(int)> success;
        int done = 0;
        if (key == QLatin1String("bulkMarkReadButton")) {
            // The texts are captured by value, so the function stays usable after the wait, when
            // the count is known.
            success = [l10n](int d) { return l10n.messageListBulkMarkedRead(d); };
            done = co_await cubit->bulkSetRead(true);
        } else if (key == QLatin1String("bulkMarkUnreadButton")) {
            success = [l10n](int d) { return l10n.messageListBulkMarkedUnread(d); };
            done = co_await cubit->bulkSetRead(false);
        } else if (key == QLatin1String("bulkFlagButton")) {
            success = [l10n](int d) { return l10n.messageListBulkFlagged(d); };
            done = co_await cubit->bulkSetFlagged();
        } else if (key == QLatin1String("bulkSnoozeButton")) {
            const std::optional<QDateTime> until = co_await showSnoozeDialog(bar);
            // No time means the dialog was closed without a choice. The bar and the holder are
            // checked again, since either may have gone while it was open.
            if (!until || !bar || !bar->isVisible() || !cubit)
                co_return;
            success = [l10n](int d) { return l10n.messageListBulkSnoozed(d); };
            done = co_await cubit->bulkSnooze(*until);
        } else if (key == QLatin1String("bulkArchiveButton")) {
            // Without an archive folder the action ends with no notice.
            if (!archiveId)
                co_return;
            success = [l10n](int d) { return l10n.messageListBulkArchived(d); };
            done = co_await cubit->bulkMove(*archiveId);
        } else if (key == QLatin1String("bulkTrashButton")) {
            success = [l10n](int d) { return l10n.messageListBulkTrashed(d); };
            done = co_await cubit->bulkTrash();
        } else if (key == QLatin1String("bulkRestoreButton")) {
            success = [l10n](int d) { return l10n.messageListBulkRestored(d); };
            done = co_await cubit->bulkRestore();
        } else if (key == QLatin1String("bulkPurgeButton")) {
            const bool yes = co_await confirmDialog(bar, QString(),
                                                    n < 2 ? l10n.messageListPurgeConfirmOne()
                                                          : l10n.messageListPurgeConfirmMany(n),
                                                    l10n.actionDelete(),
                                                    QStringLiteral("bulkPurgeConfirmButton"), true);
            // The same check as after the snooze dialog: messages are deleted for good only if the
            // user agreed and the bar is still on screen.
            if (!yes || !bar || !bar->isVisible() || !cubit)
                co_return;
            success = [l10n](int d) { return l10n.messageListBulkPurged(d); };
            done = co_await cubit->bulkPurge();
        } else {
            // A key without a branch ends here, before the notice, so success is always set by the
            // time it is used.
            co_return;
        }
        // Reached for a count of 0 as well, so an action that changed nothing is also reported,
        // unlike those of the folder header, which stay silent then.
        sink.show(bulkResultText(n, done, success, l10n));
    }(key, cubit, bar, sink, l10n, n, archiveId));
}

// ---- Inbox pivot ----------------------------------------------------------------------------

InboxPivot::InboxPivot(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("inboxPivot"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    focused_ = new QPushButton(this);
    focused_->setObjectName(QStringLiteral("inboxPivotFocused"));
    others_ = new QPushButton(this);
    others_->setObjectName(QStringLiteral("inboxPivotOthers"));
    for (QPushButton *tab : {focused_, others_}) {
        tab->setFlat(true);
        tab->setCursor(Qt::PointingHandCursor);
        row->addWidget(tab);
    }
    row->addStretch(1);
    connect(focused_, &QPushButton::clicked, this, [this] {
        // A click on the tab already chosen does nothing, so the category is not selected a second
        // time.
        if (in_.cubit && !in_.cubit->isFilterActive(MailListFilter::direct))
            detach(in_.cubit->selectCategory(MailListFilter::direct));
    });
    connect(others_, &QPushButton::clicked, this, [this] {
        if (in_.cubit && !in_.cubit->isFilterActive(MailListFilter::others))
            detach(in_.cubit->selectCategory(MailListFilter::others));
    });
}

void InboxPivot::render(const ListBarInputs &in, const AppL10n &l10n)
{
    in_ = in;
    // Off without a settings holder; a missing key counts as on.
    const bool on = in.settings && in.settings->state().focusedInbox();
    // The tabs below are set up only when shown; the render that turns the pivot on comes past
    // here and gives them their current look.
    setVisible(on);
    if (!on)
        return;
    const ThemeRoles colors = ThemeRoles::of(palette());
    const struct {
        QPushButton *tab;
        QString text;
        MailListFilter category;
    } tabs[] = {{focused_, l10n.pivotFocused(), MailListFilter::direct},
                {others_, l10n.pivotOthers(), MailListFilter::others}};
    for (const auto &t : tabs) {
        // Neither tab is marked when there is no holder or when neither category is active.
        const bool selected = in.cubit && in.cubit->isFilterActive(t.category);
        t.tab->setText(t.text);
        t.tab->setProperty("selectedTab", selected);
        t.tab->setCursor(selected ? Qt::ArrowCursor : Qt::PointingHandCursor);
        // The line under the tab is always 2 px and merely turns transparent when the tab is not
        // selected, so the text does not move when the selection changes.
        t.tab->setStyleSheet(
            QStringLiteral(
                "QPushButton { border: none; border-bottom: 2px solid %1; border-radius: 0;"
                " padding: 8px 14px; min-height: 0; color: %2; font-weight: %3; background: transparent; }")
                .arg(selected ? colors.primary.name() : QStringLiteral("transparent"),
                     selected ? colors.primary.name() : colors.onSurfaceVariant.name(),
                     selected ? QStringLiteral("600") : QStringLiteral("400")));
    }
}

// ---- Offline banner -------------------------------------------------------------------------

OfflineBanner::OfflineBanner(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("offlineBanner"));
    setAutoFillBackground(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 8, 4);
    row->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("offlineIcon"));
    // The icon is a label in the icon font, with the glyph's name as its text; in an ordinary font
    // the word itself would appear.
    icon->setFont(kit::Icons::font(16));
    icon->setText(QStringLiteral("cloud_off"));
    text_ = plainLabel(this, 12, 400);
    text_->setObjectName(QStringLiteral("offlineText"));
    text_->setWordWrap(true);
    retry_ = new QPushButton(this);
    retry_->setObjectName(QStringLiteral("offlineRetry"));
    retry_->setProperty("variant", QStringLiteral("text"));
    row->addWidget(icon);
    row->addWidget(text_, 1);
    row->addWidget(retry_);
    connect(retry_, &QPushButton::clicked, this, [this] {
        // Retrying simply loads the list again; the outcome reaches the banner through a later
        // render.
        if (in_.cubit)
            detach(in_.cubit->load());
    });
}

// Sets colours and texts only; showing or hiding the banner is left to its user. The parent's
// palette is the source here because the banner's own is overwritten below.
void OfflineBanner::render(const ListBarInputs &in, const AppL10n &l10n)
{
    in_ = in;
    const ThemeRoles colors = ThemeRoles::of(parentWidget() ? parentWidget()->palette() : palette());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colors.secondaryContainer);
    pal.setColor(QPalette::WindowText, colors.onSecondaryContainer);
    setPalette(pal);
    // A list that is not loaded and one without a cache time both give no value, and so the text
    // without a date.
    const std::optional<QDateTime> at = in.loaded ? in.loaded->cachedAt : std::nullopt;
    text_->setText(at ? l10n.messageListOfflineAt(messagetile::offlineTime(*at))
                      : l10n.messageListOfflineNoDate());
    retry_->setText(l10n.actionRetry());
}
