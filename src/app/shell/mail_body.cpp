/*
 * Arranges the folders, the message list, the reading side and the compose panels according to
 * width, settings and what is open. Two paths run through it: rebuildViews() decides which views
 * must be made anew when the inputs change, and arrange() decides where the long-lived regions go.
 * Regions without a place wait in the hidden `parking_` widget, so views keep their state across
 * layouts. arrange() may run again at any time, and ends with placeAppPane() and then
 * placeCompose(), which settle what shows within the reading side.
 */
#include "app/shell/mail_body.h"
#include "app/shell/startup_probe.h"

#include "core/layout/resizable_sidebar_layout.h"
#include "features/messages/presentation/message_list_view.h"
#include "features/messages/presentation/reading/message_detail_view.h"
#include "features/messages/presentation/reading_pane.h"
#include "features/messages/presentation/reading_pane_placeholder.h"
#include "features/messages/presentation/search_results_view.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace {

// Only the thickness is fixed, at 1 pixel; the length follows from the layout the line is put in.
QFrame *divider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QFrame(parent);
    // The theme's "divider" is a horizontal rule (at most 1 px tall): a vertical line takes the
    // upright role, or it would shrink to a dot.
    line->setProperty("role", orientation == Qt::Vertical ? QStringLiteral("dividerVertical")
                                                          : QStringLiteral("divider"));
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Midlight);
    if (orientation == Qt::Vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

} // namespace

// The list and reading factories read `in.folder` unchecked, so they may be called only with a
// folder set; rebuildViews() returns early without one. Each holds its own share of the
// repository.
MailBody::Panes MailBody::defaultPanes(std::shared_ptr<MessageRepository> repository)
{
    Panes panes;
    panes.list = [repository](const MailBodyInputs &in, QWidget *parent) -> QWidget * {
        if (in.query)
            return new SearchResultsView(*in.query, in.folder->accountId, in.scope, repository,
                                         in.folderToken, in.messageId, parent);
        return new MessageListView(in.folderToken, in.messageId, parent);
    };
    panes.reading = [repository](const MailBodyInputs &in, QWidget *parent) -> QWidget * {
        if (!in.messageId)
            return new ReadingPanePlaceholder(parent);
        return new ReadingPane(in.folder->accountId, *in.messageId, repository, in.folder->folderId,
                               in.folderToken, parent);
    };
    panes.placeholder = [](QWidget *parent) { return new ReadingPanePlaceholder(parent); };
    return panes;
}

// Builds the regions and both layouts in the parking place and shows none of them; the first
// arrange() picks what it needs. Made first, `parking_` is the parent of nearly everything that
// follows.
MailBody::MailBody(MailFocusRegions *regions, Panes panes, QWidget *parent,
                   std::shared_ptr<SidebarLayoutStore> folderSidebarStore,
                   std::shared_ptr<SidebarLayoutStore> listPaneStore)
    : QWidget(parent), regions_(regions), panes_(std::move(panes))
{
    setObjectName(QStringLiteral("mailBody"));
    parking_ = new QWidget(this);
    parking_->setObjectName(QStringLiteral("mailBodyParking"));
    parking_->hide();
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    root_->setSpacing(0);

    foldersRegion_ = new MailFocusRegion(regions, MailFocusRegions::folders, parking_);
    listRegion_ = new MailFocusRegion(regions, MailFocusRegions::list, parking_);
    readingRegion_ = new MailFocusRegion(regions, MailFocusRegions::reading, parking_);
    // The list keeps the focus while a message opened from it shows beside it; the message's
    // chords (reply, forward...) answer from there too.
    listRegion_->installEventFilter(this);
    readingHost_ = new QWidget;
    readingHost_->setObjectName(QStringLiteral("readingHost"));
    auto *readingRow = new QHBoxLayout(readingHost_);
    readingRow->setContentsMargins(0, 0, 0, 0);
    readingRow->setSpacing(0);
    // A child of the host but not yet in its row: placeAppPane() inserts it once there is an app
    // pane to divide off.
    appDivider_ = divider(Qt::Vertical, readingHost_);
    appDivider_->hide();
    readingRegion_->setPane(readingHost_);

    // Fills the folders region until the real sidebar comes; setFolderSidebar() then deletes it.
    auto *sidebarPlaceholder = new QWidget;
    sidebarPlaceholder->setObjectName(QStringLiteral("folderSidebarPlaceholder"));
    setFolderSidebar(sidebarPlaceholder);

    noFolder_ = panes_.placeholder ? panes_.placeholder(parking_) : new QWidget(parking_);
    // A factory is free to ignore the parent it is given, so the widget is moved here if need be.
    if (noFolder_->parentWidget() != parking_)
        noFolder_->setParent(parking_);

    stacked_ = new QWidget(parking_);
    stacked_->setObjectName(QStringLiteral("listAboveReading"));
    auto *column = new QVBoxLayout(stacked_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    folderLayout_ = new ResizableSidebarLayout({.storageKey = kFolderSidebarKey,
                                                .minWidth = 260,
                                                .maxWidth = 480,
                                                .minContentWidth = 360,
                                                .collapseBelow = 160,
                                                .initialWidth = 360},
                                               std::move(folderSidebarStore), parking_);
    folderLayout_->setObjectName(QStringLiteral("folderSidebarLayout"));
    listLayout_ = new ResizableSidebarLayout({.storageKey = kListPaneKey,
                                              .minWidth = 300,
                                              .maxWidth = 640,
                                              .minContentWidth = 380,
                                              .collapseBelow = 0,
                                              .initialWidth = 430},
                                             std::move(listPaneStore), parking_);
    listLayout_->setObjectName(QStringLiteral("listPaneLayout"));
}

MailBody::~MailBody() = default;

bool MailBody::eventFilter(QObject *watched, QEvent *event)
{
    // A key press reaches the region only when the list did not use it.
    if (watched == listRegion_ && event->type() == QEvent::KeyPress) {
        auto *pane = qobject_cast<ReadingPane *>(readingView_.data());
        MessageDetailView *detail = pane ? pane->detailView() : nullptr;
        auto *key = static_cast<QKeyEvent *>(event);
        // A message that is hidden, for example behind a compose panel, does not answer: the chord
        // would act on something the user cannot see.
        if (detail && detail->isVisible() && detail->answerChord(key->key(), key->modifiers())) {
            key->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Takes ownership of the sidebar. The check for the same widget matters: without it the sidebar
// just set would be deleted as the previous one.
void MailBody::setFolderSidebar(QWidget *sidebar)
{
    if (sidebar_ == sidebar)
        return;
    QWidget *previous = sidebar_;
    sidebar_ = sidebar;
    foldersRegion_->setPane(sidebar);
    delete previous;
}

QWidget *MailBody::folderSidebarParent() const
{
    return foldersRegion_;
}

// The pane replaced is hidden and left without a parent, not deleted, so it goes back to its
// owner. Null takes the current pane away and gives the reading side back to the message.
void MailBody::setAppPane(QWidget *pane)
{
    if (appPane_ == pane)
        return;
    if (appPane_) {
        readingHost_->layout()->removeWidget(appPane_);
        appPane_->hide();
        appPane_->setParent(nullptr);
    }
    appPane_ = pane;
    if (appPane_) {
        appPane_->setParent(readingHost_);
        readingHost_->layout()->addWidget(appPane_);
    }
    placeAppPane();
}

// The panels replaced are parked, not deleted. New ones are parked too, which hides them, and
// arrange() brings them out only while composing.
void MailBody::setComposePanels(QWidget *panels)
{
    if (composePanels_ == panels)
        return;
    if (composePanels_)
        park(composePanels_);
    composePanels_ = panels;
    if (composePanels_)
        park(composePanels_);
    arrange();
}

// The order matters both ways. On opening, the focus is noted before arrange() hides the widget
// that has it; on closing, it is given back after arrange(), since only a widget shown again can
// take it.
void MailBody::setComposing(bool composing)
{
    if (composing_ == composing)
        return;
    if (composing) {
        QWidget *focus = QApplication::focusWidget();
        const bool inPanels = focus && composePanels_ && composePanels_->isAncestorOf(focus);
        // Nothing is remembered when the focus was in another window or already in the panels;
        // closing then falls back to the list.
        focusBeforeComposing_ = focus && focus->window() == window() && !inPanels ? focus : nullptr;
    }
    composing_ = composing;
    arrange();
    if (!composing)
        giveFocusBackAfterComposing();
}

void MailBody::giveFocusBackAfterComposing()
{
    // The panel held the focus: hidden, it leaves it to whatever follows in the chain, and the
    // message shown again takes it, where nothing marks it. The person goes back to where they
    // were when they opened it.
    const QPointer<QWidget> before = std::exchange(focusBeforeComposing_, nullptr);
    // The exchange above makes this a one-time return. The pointer is null if the widget was
    // deleted meanwhile, as when another message replaced the view.
    if (before && before->isVisible() && before->isEnabled() && before->focusPolicy() != Qt::NoFocus) {
        before->setFocus(Qt::OtherFocusReason);
        return;
    }
    // In a single pane with a message open the list is parked, and the focus stays where Qt put
    // it.
    if (listRegion_->isVisible())
        listRegion_->focusRegion();
}

void MailBody::setInputs(const MailBodyInputs &inputs)
{
    // Until the first call there are no views, so even inputs equal to the defaults must get
    // through.
    if (built_ && inputs == inputs_)
        return;
    const MailBodyInputs previous = inputs_;
    const bool first = !built_;
    inputs_ = inputs;
    built_ = true;
    // The regions take their places first, while the views they will hold are not made yet:
    // moved afterwards, each view would be styled all over again.
    arrange();
    if (first)
        rebuildViews({.folderToken = QStringLiteral("\x01")});
    else
        rebuildViews(previous);
}

// Compares the old inputs with the new and replaces only what no longer fits. The list and the
// reading side are judged separately: a new query with the same folder and message makes a new
// list but keeps the message view.
void MailBody::rebuildViews(const MailBodyInputs &previous)
{
    // The factories need a folder, so without one both views go, and later inputs with a folder
    // find none and build them.
    if (!inputs_.folder) {
        delete listView_;
        delete readingView_;
        return;
    }
    // The results of a search stand for its query and scope: another folder under the same ones
    // keeps them (the search is not run again), only where they lead follows.
    auto *shownSearch = qobject_cast<SearchResultsView *>(listView_.data());
    // With the query "invoice" open, going from one folder to another of the same account keeps
    // the results; another account, query or scope starts a new search.
    const bool sameSearch = shownSearch && inputs_.query && previous.query == inputs_.query
                            && previous.scope == inputs_.scope && previous.folder
                            && previous.folder->accountId == inputs_.folder->accountId;
    if (sameSearch)
        shownSearch->setFolderToken(inputs_.folderToken);
    // A plain list has to match in folder and token as well, while a kept search has already taken
    // over its new token above.
    const bool sameList = listView_ && previous.query == inputs_.query && previous.scope == inputs_.scope
                          && (sameSearch
                              || (previous.folder == inputs_.folder
                                  && previous.folderToken == inputs_.folderToken));
    bool listChanged = !sameList || previous.messageId != inputs_.messageId;
    // Opening another message of the same list marks it in place, so the scroll position and
    // the folded groups stay as the user left them.
    if (listChanged && sameList) {
        if (auto *list = qobject_cast<MessageListView *>(listView_.data())) {
            list->setOpenMessageId(inputs_.messageId);
            listChanged = false;
        } else if (auto *search = qobject_cast<SearchResultsView *>(listView_.data())) {
            // The results stay as they are: the search is not run again from its first page.
            search->setOpenMessageId(inputs_.messageId);
            listChanged = false;
        }
    }
    // A list of another type, from other factories, cannot mark a message in place, so it is made
    // anew for each message opened.
    if (listChanged && panes_.list) {
        delete listView_;
        listView_ = panes_.list(inputs_, listRegion_);
        if (auto *list = qobject_cast<MessageListView *>(listView_.data())) {
            watchFirstMailRows(list);
            // The view may call back late, so the body is watched, not assumed. Its `navigate` is
            // read at the call, which means one set after the view was built still works.
            QPointer<MailBody> self(this);
            list->navigate = [self](const QString &location) {
                if (self && self->navigate)
                    self->navigate(location);
            };
        } else if (auto *search = qobject_cast<SearchResultsView *>(listView_.data())) {
            QPointer<MailBody> self(this);
            search->navigate = [self](const QString &location) {
                if (self && self->navigate)
                    self->navigate(location);
            };
        }
        listRegion_->setPane(listView_);
    }
    // Query and scope are left out on purpose: they change the list, not the message shown.
    const bool readingChanged = !readingView_ || previous.folder != inputs_.folder
                                || previous.messageId != inputs_.messageId
                                || previous.folderToken != inputs_.folderToken;
    if (readingChanged && panes_.reading) {
        delete readingView_;
        readingView_ = panes_.reading(inputs_, readingHost_);
        if (auto *pane = qobject_cast<ReadingPane *>(readingView_.data())) {
            QPointer<MailBody> self(this);
            pane->navigate = [self](const QString &location) {
                // The query is read when the pane navigates, so a pane kept through a change of
                // search passes on the current one.
                if (self && self->navigate)
                    self->navigate(self->withSearchKept(location));
            };
        }
        if (readingView_->parentWidget() != readingHost_)
            readingView_->setParent(readingHost_);
        // Index 0 keeps the message left of the divider, the app pane and any compose panel
        // already in the row.
        static_cast<QHBoxLayout *>(readingHost_->layout())->insertWidget(0, readingView_, 1);
        // A compose panel covering the reading side keeps all of it: the new reading view
        // waits behind it, as the one it replaces did.
        const bool covered = composing_ && composePanels_ && composePanels_->parentWidget() == readingHost_;
        readingView_->setVisible(!covered);
    }
}

// With the query "a b&c" and the scope "all", "/mail/INBOX/42" becomes
// "/mail/INBOX/42?q=a+b%26c&scope=all". A location that has its own "?" or leads outside "/mail/"
// is returned unchanged.
QString MailBody::withSearchKept(const QString &location) const
{
    // The pane knows only its folder: a step it takes (Previous/Next, the next message after a
    // removal) carries the search along, so the results stay beside the message it opens.
    if (!inputs_.query || location.contains(u'?') || !location.startsWith(QStringLiteral("/mail/")))
        return location;
    const auto form = [](const QString &value) {
        // Spaces are spared by the encoding and turned into "+" afterwards. A plus sign in the
        // value is already "%2B" by then, so the two cannot be confused.
        QByteArray encoded = QUrl::toPercentEncoding(value, " ");
        encoded.replace(' ', '+');
        return QString::fromLatin1(encoded);
    };
    QString kept = location + QStringLiteral("?q=") + form(*inputs_.query);
    if (inputs_.scope && !inputs_.scope->isEmpty())
        kept += QStringLiteral("&scope=") + form(*inputs_.scope);
    return kept;
}

// Where only one pane fits, or the reading pane is off, an open message takes the place of the
// list.
QWidget *MailBody::singleView() const
{
    return inputs_.messageId ? static_cast<QWidget *>(readingRegion_) : listRegion_;
}

// Hides a widget and keeps it alive with its state. Hiding it outright means that whoever takes it
// back must show it again.
void MailBody::park(QWidget *widget)
{
    if (!widget || widget->parentWidget() == parking_)
        return;
    widget->hide();
    widget->setParent(parking_);
}

void MailBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // From here on the real width counts and setExpectedWidth() has no more effect.
    resized_ = true;
    arrange();
}

// Lets the first arrangement be made for the width to come, so the panes need not move when the
// real size arrives.
void MailBody::setExpectedWidth(int width)
{
    if (resized_ || width == expectedWidth_)
        return;
    expectedWidth_ = width;
    arrange();
}

// Before the first resize an expected width of 1400 gives 1400, whatever width() says; after it,
// or with none set, width() is used.
int MailBody::arrangedWidth() const
{
    return resized_ || expectedWidth_ <= 0 ? width() : expectedWidth_;
}

// Works in two steps: `inner` is what fills the mail side, and `top` is what goes into the root
// layout, either `inner` itself or a wrapper that sets the folders beside it. Widgets that have no
// place are parked before the chosen ones are put together.
void MailBody::arrange()
{
    const int w = arrangedWidth();
    const bool resolved = inputs_.folder.has_value();
    QWidget *inner = nullptr;
    Arrangement arrangement = Arrangement::single;
    if (!resolved) {
        inner = noFolder_;
        arrangement = Arrangement::noFolder;
    } else if (w >= kTwoPaneBreakpoint && inputs_.readingPanePosition == QLatin1String("off")) {
        inner = singleView();
    } else if (w >= kTwoPaneBreakpoint && inputs_.readingPanePosition == QLatin1String("bottom")) {
        inner = stacked_;
        arrangement = Arrangement::listAboveReading;
    } else if (w >= kTwoPaneBreakpoint) {
        // Any position other than "off" and "bottom" puts the list beside the message. Below the
        // breakpoint the setting does not count at all.
        inner = listLayout_;
        arrangement = Arrangement::listBesideReading;
    } else {
        inner = singleView();
    }
    const bool composing = composing_ && composePanels_;
    // Over the reading side when that side is shown; otherwise in the single pane's place.
    const bool composeOverReading = composing && inner != noFolder_ && (inner != listRegion_);
    if (composing && !composeOverReading)
        inner = composePanels_;

    QWidget *top = inner;
    bool sidebar = false;
    // Too narrow for the folders beside anything: they show alone while no folder is resolved,
    // otherwise not at all.
    if (w < kSidebarBreakpoint) {
        // A compose panel being written is never hidden behind the folder list.
        if (!resolved && !composing) {
            top = foldersRegion_;
            arrangement = Arrangement::sidebarOnly;
            sidebar = true;
        }
    } else if (inputs_.foldersPane) {
        top = folderLayout_;
        sidebar = true;
    }

    // Everything leaves the tree first, then the chosen arrangement takes what it needs.
    if (top_ && top_ != top)
        root_->removeWidget(top_);
    for (QWidget *widget :
         {static_cast<QWidget *>(foldersRegion_), static_cast<QWidget *>(listRegion_),
          static_cast<QWidget *>(readingRegion_), noFolder_, stacked_, static_cast<QWidget *>(folderLayout_),
          static_cast<QWidget *>(listLayout_), composePanels_.data()}) {
        if (!widget)
            continue;
        // A widget counts as used also when it sits inside the chosen layout, so it is not hidden
        // and moved for nothing.
        const bool used = widget == top || widget == inner || (sidebar && widget == foldersRegion_)
                          || (inner == listLayout_ && (widget == listRegion_ || widget == readingRegion_))
                          || (inner == stacked_ && (widget == listRegion_ || widget == readingRegion_))
                          || (widget == composePanels_ && composeOverReading);
        if (!used)
            park(widget);
    }
    if (inner == listLayout_) {
        listLayout_->setSide(listRegion_);
        listLayout_->setContent(readingRegion_);
    } else if (inner == stacked_) {
        auto *column = static_cast<QVBoxLayout *>(stacked_->layout());
        // Empties the column but spares the two regions: of list, divider and reading side, only
        // the old divider is deleted, and a new one is made below.
        while (QLayoutItem *item = column->takeAt(0)) {
            if (item->widget() && item->widget() != listRegion_ && item->widget() != readingRegion_)
                delete item->widget();
            delete item;
        }
        column->addWidget(listRegion_, 1);
        column->addWidget(divider(Qt::Horizontal, stacked_));
        column->addWidget(readingRegion_, 1);
        // park() may have hidden them explicitly, and showing the parent would not undo that.
        listRegion_->show();
        readingRegion_->show();
    }
    if (top == folderLayout_) {
        folderLayout_->setSide(foldersRegion_);
        folderLayout_->setContent(inner);
    }
    if (top_ != top) {
        top->setParent(this);
        root_->addWidget(top);
        top_ = top;
    }
    // Needed even for a widget just added, as setParent() hides it.
    top->show();
    arrangement_ = arrangement;
    sidebarShown_ = sidebar;
    // The order is needed: placeAppPane() shows the message and the app pane, and placeCompose()
    // then hides them again if a panel covers them.
    placeAppPane();
    placeCompose(composeOverReading);
}

// Called at the end of arrange(), with `overReading` telling whether the panels share the row of
// the reading side or have a place of their own.
void MailBody::placeCompose(bool overReading)
{
    if (!composePanels_)
        return;
    auto *row = static_cast<QHBoxLayout *>(readingHost_->layout());
    if (overReading) {
        // arrange() comes here on every resize while composing; the check keeps the panels from
        // being added to the row again.
        if (composePanels_->parentWidget() != readingHost_) {
            composePanels_->setParent(readingHost_);
            row->addWidget(composePanels_, 1);
        }
        // The panel covers the reading side; the message and the app pane keep their state.
        for (int i = 0; i < row->count(); ++i)
            if (QWidget *w = row->itemAt(i)->widget(); w && w != composePanels_)
                w->hide();
        composePanels_->show();
        return;
    }
    if (composePanels_->parentWidget() == readingHost_) {
        row->removeWidget(composePanels_);
        if (composePanels_ != top_)
            park(composePanels_);
    }
    // Brings back the message, the divider and the app pane, which the panel had hidden, as the
    // width allows.
    if (!composing_)
        placeAppPane();
}

// When wide, the message, the divider and an app pane of fixed width stand side by side; when
// narrow, the app pane has the reading side to itself. Without an app pane the message is simply
// shown.
void MailBody::placeAppPane()
{
    if (!readingView_) {
        appDivider_->hide();
        return;
    }
    if (!appPane_) {
        appDivider_->hide();
        readingView_->show();
        return;
    }
    // Uses the same width as arrange(), so both agree before the first resize too.
    const bool beside = arrangedWidth() >= kTwoPaneBreakpoint;
    readingView_->setVisible(beside);
    appDivider_->setVisible(beside);
    auto *row = static_cast<QHBoxLayout *>(readingHost_->layout());
    row->removeWidget(appDivider_);
    // Taken out first, then put just before the app pane. From message, divider, pane the removal
    // leaves the pane at index 1, and the divider goes in there; a newly added pane is handled the
    // same way.
    row->insertWidget(row->indexOf(appPane_), appDivider_);
    if (beside)
        appPane_->setFixedWidth(kAppPaneWidth);
    else {
        // setFixedWidth() set both limits, so both are lifted; otherwise the pane would keep its
        // fixed width in the narrow layout.
        appPane_->setMinimumWidth(0);
        appPane_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    appPane_->show();
}

// Takes its strings by value, because the coroutine goes on after the caller's own may be gone.
// Without `moveOne` nothing is moved and a default result is returned.
QCoro::Task<MessageMove> MailBody::dropMessage(QString messageId, QString targetFolderId)
{
    if (!moveOne)
        co_return MessageMove{};
    QPointer<MailBody> self(this);
    // Noted before the wait, during which the user may open another message.
    const bool wasOpen = inputs_.messageId == messageId;
    const MessageMove moved = co_await moveOne(messageId, targetFolderId);
    // Only after a successful move of the message that was open does the window go back to its
    // folder. The body may have been deleted during the wait, hence `self`. The token is encoded
    // as one path segment: "a/b" leads to "/mail/a%2Fb".
    if (moved.ok && wasOpen && self && !self->inputs_.folderToken.isEmpty() && self->navigate)
        self->navigate(QStringLiteral("/mail/")
                       + QString::fromLatin1(QUrl::toPercentEncoding(self->inputs_.folderToken)));
    co_return moved;
}
