/*
 * Lets the user pick a chat conversation and post a short text about the open message into it. The
 * widgets are built once; after that a new message, typed search, list answer, click or resize
 * changes a field and runs one or more of three refreshers: showHeader for the top lines, refilter
 * for the list area, updateShareButton for the button and error line. Two coroutines talk to the
 * repository: loadChannels fills the list or its error, post sends the text. Both copy the shared
 * alive flag before waiting and check it before touching the view again. The choice is kept as an
 * id apart from the rows, so it outlives filtering and reloading.
 */
#include "features/apps/presentation/talk_share_app.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/error/app_error.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/provided.h"
#include "core/widgets/theme_roles.h"
#include "features/apps/data/talk_share_repository.h"
#include "features/apps/presentation/app_view_parts.h"
#include "kit/blank_text.h"
#include "kit/icons.h"
#include "kit/start_detached.h"
#include "l10n/l10n.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcTalkShare, "TalkShareApp")

namespace {

// Makes a label that shows markup as literal text; by default QLabel guesses the format and could
// render a name containing tags. The format holds for later setText calls, but the removal of bidi
// controls applies to this first text alone, so code that sets outside text later has to strip it
// itself.
QLabel *plain(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(kit::withoutBidiControls(text), parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A dense conversation row: kind icon, name, topic when there is one, a favourite mark.
class ChannelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kRowHeight = 44;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(200, kRowHeight);
    }

    // Draws the row from the model's roles, then narrows the text area by whatever stands on the
    // right.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TalkChannel channel = index.data(TalkChannelModel::ChannelRole).value<TalkChannel>();
        // The mark comes from the model, not from the option's selected state: the view runs with
        // NoSelection and would never report one.
        const bool selected = index.data(TalkChannelModel::SelectedRole).toBool();
        const ThemeRoles roles = ThemeRoles::of(option.palette);
        // The view uses the same painter for the following rows, so the changes made here are
        // undone at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        // Selection wins over hover and focus: it gets its own opaque colour, while the other two
        // share a translucent one.
        if (selected || (option.state & QStyle::State_MouseOver) || (option.state & QStyle::State_HasFocus)) {
            QColor fill = selected ? roles.secondaryContainer : roles.surfaceContainerHighest;
            if (!selected)
                fill.setAlpha(140);
            p->setPen(Qt::NoPen);
            p->setBrush(fill);
            p->drawRoundedRect(r.adjusted(4, 1, -4, -1), 4, 4);
        }
        const QColor text = selected ? roles.onSecondaryContainer : roles.onSurface;
        kit::Icons::icon(channel.isDirect() ? QStringLiteral("person_outline")
                                            : QStringLiteral("chat_bubble_outline"),
                         roles.onSurfaceVariant, 16)
            .paint(p, QRect(r.left() + 12, r.center().y() - 8, 16, 16));
        // Right edge of the text. For a row starting at 0 and 300 wide, r.right() is 299, so this
        // is 291; a favourite draws its star from 275 and moves the edge to 267. With the text
        // starting at 40, that leaves 227 pixels for it, or 251 without a star.
        int right = r.right() - 8;
        if (channel.favorite) {
            kit::Icons::icon(QStringLiteral("star"), roles.primary, 16)
                .paint(p, QRect(right - 16, r.center().y() - 8, 16, 16));
            right -= 24;
        }
        const int left = r.left() + 12 + 16 + 12;
        // A missing topic is turned into an empty text, so absent and blank topics reach the
        // painting helper the same way.
        app_parts::paintNameAndDetail(p, option.font, QRect(left, r.top(), right - left, r.height()),
                                      channel.name.oneLine(),
                                      kit::trimmedBlank(channel.topic.value_or(kit::OutsideText()).oneLine()),
                                      text, roles.onSurfaceVariant);
        p->restore();
    }
};

// Removes blanks from the end alone, one character at a time; a text made of blanks comes back
// empty.
QString trimEndBlank(QString text)
{
    while (!text.isEmpty() && kit::isBlank(text.back()))
        text.chop(1);
    return text;
}

} // namespace

// Replaces the rows as a full model reset, so indexes taken before the call must not be used after
// it. The selected id is left as it was.
void TalkChannelModel::setChannels(QList<TalkChannel> channels)
{
    beginResetModel();
    channels_ = std::move(channels);
    endResetModel();
}

// Keeps the id even when no row carries it, so the mark appears once such a row is loaded or
// passes the filter.
void TalkChannelModel::setSelectedId(const std::optional<QString> &id)
{
    selected_ = id;
    // Both the row losing the mark and the one gaining it need repainting, so the whole range is
    // announced. An empty list has no first and last row to name.
    if (!channels_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(channels_.size()) - 1), {SelectedRole});
}

// Returns -1 for a conversation that is not among the current rows, for instance one hidden by the
// search.
int TalkChannelModel::rowOf(const QString &id) const
{
    for (int i = 0; i < channels_.size(); ++i)
        if (channels_.at(i).id == id)
            return i;
    return -1;
}

int TalkChannelModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: Qt asks for the children of a row by passing it as parent, and rows here have
    // none.
    return parent.isValid() ? 0 : int(channels_.size());
}

QVariant TalkChannelModel::data(const QModelIndex &index, int role) const
{
    // An index can outlive a reset to a shorter list, hence the check against the current size.
    if (!index.isValid() || index.row() >= channels_.size())
        return {};
    const TalkChannel &c = channels_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return c.name.oneLine();
    case ChannelRole:
        return QVariant::fromValue(c);
    // Built from the id and not the row number, so it stays the same when filtering moves the
    // conversation.
    case KeyRole:
        return QStringLiteral("talkShareChannel-") + c.id;
    case SelectedRole:
        // False for all rows while nothing is selected, since the optional is tested before it is
        // read.
        return selected_ && *selected_ == c.id;
    default:
        return {};
    }
}

// Builds the posted text: a title, subject, sender, a date if known, then an empty line and the
// preview if there is one. The labels are fixed French strings and do not go through the view's
// translations, so the text is the same whatever language the interface uses.
QString TalkShareApp::corpsPour(const MessageSummary &message)
{
    QStringList lines;
    lines << QStringLiteral("Courrier partagé depuis RezadAzed");
    const QString subject = kit::trimmedBlank(message.subject.oneLine());
    lines << QStringLiteral("Objet : ") + (subject.isEmpty() ? QStringLiteral("(sans objet)") : subject);
    const QString name = message.fromName ? kit::trimmedBlank(message.fromName->oneLine()) : QString();
    const QString address = message.fromAddress.oneLine();
    // With a usable name the line reads name, then the address in angle brackets; a missing or
    // blank name leaves the bare address.
    lines << QStringLiteral("De : ")
                 + (name.isEmpty() ? address : name + QStringLiteral(" <") + address + QLatin1Char('>'));
    // The sending time is used when no reception time is known; with neither, the line is left
    // out.
    const std::optional<QDateTime> when = message.receivedAt ? message.receivedAt : message.sentAt;
    if (when)
        lines << QStringLiteral("Reçu le : ")
                     + when->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    QString preview = kit::trimmedBlank(message.preview.lines());
    if (!preview.isEmpty()) {
        // The limit counts UTF-16 units. A preview of 600 units is cut at 500 and becomes 501 with
        // the ellipsis; if units 499 and 500 form one emoji, the cut moves to 499. Reading the
        // unit at the cut is in range because the size is above the limit here.
        if (preview.size() > kPreviewLimit) {
            // Never half an emoji before the ellipsis: a pair across the cut goes whole.
            qsizetype cut = kPreviewLimit;
            if (preview.at(cut - 1).isHighSurrogate() && preview.at(cut).isLowSurrogate())
                --cut;
            preview = preview.left(cut) + QStringLiteral("…");
        }
        // The empty string becomes the blank line between the header lines and the preview.
        lines << QString() << preview;
    }
    // Matters when the last line ends in a blank, as the sender line does if name, address, dates
    // and preview are all empty.
    return trimEndBlank(lines.join(QLatin1Char('\n')));
}

// The order counts: showHeader and reload write to widgets that build creates. The list request
// starts here, even without a message.
TalkShareApp::TalkShareApp(std::shared_ptr<TalkShareRepository> repository,
                           std::optional<MessageSummary> message, QWidget *parent)
    : QWidget(parent), repository_(std::move(repository)), message_(std::move(message))
{
    setObjectName(QStringLiteral("talkShareApp"));
    build();
    showHeader();
    reload();
}

// Suspended coroutines hold their own reference to this flag. Once it reads false they return
// without touching the destroyed view.
TalkShareApp::~TalkShareApp()
{
    *alive_ = false;
}

// Creates two pages, the hint shown without a message and the share page. The list area of the
// latter is a stack of its own, with one page each for loading, error, no rows and rows. No state
// is shown yet; the refreshers choose the pages.
void TalkShareApp::build()
{
    const AppL10n t = viewTexts(parentWidget());
    stack_ = new QStackedLayout(this);
    noMessage_ = plain(t.talkShareOuvrezMessage(), this);
    noMessage_->setObjectName(QStringLiteral("talkShareNoMessage"));
    noMessage_->setWordWrap(true);
    noMessage_->setContentsMargins(16, 16, 16, 16);
    noMessage_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stack_->addWidget(noMessage_);

    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    subject_ = plain(QString(), page);
    subject_->setObjectName(QStringLiteral("talkShareSubject"));
    subject_->setWordWrap(true);
    QFont bold = subject_->font();
    bold.setWeight(QFont::DemiBold);
    subject_->setFont(bold);
    // With the Ignored policy a long subject cannot widen the pane; the label takes the width it
    // is given and showHeader cuts the text to it.
    subject_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(subject_);
    sender_ = plain(QString(), page);
    sender_->setObjectName(QStringLiteral("talkShareSender"));
    sender_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont small = sender_->font();
    // Two pixels smaller than the normal font, but at least 9: 13 gives 11, 10 gives 9. QFontInfo
    // is asked because a font set in points reports -1 as its own pixel size.
    small.setPixelSize(std::max(9, QFontInfo(small).pixelSize() - 2));
    sender_->setFont(small);
    QPalette dim = sender_->palette();
    dim.setColor(QPalette::WindowText, ThemeRoles::of(palette()).onSurfaceVariant);
    sender_->setPalette(dim);
    column->addWidget(sender_);

    search_ = app_parts::searchField(QStringLiteral("talkShareSearch"), t.talkShareRechercherConversation(),
                                     page);
    connect(search_, &QLineEdit::textChanged, this, &TalkShareApp::refilter);
    column->addWidget(search_);

    errorLine_ = plain(QString(), page);
    errorLine_->setObjectName(QStringLiteral("talkShareError"));
    errorLine_->setWordWrap(true);
    QPalette red = errorLine_->palette();
    red.setColor(QPalette::WindowText, ThemeRoles::of(palette()).error);
    errorLine_->setPalette(red);
    errorLine_->hide();
    column->addWidget(errorLine_);

    auto *listArea = new QWidget(page);
    listStack_ = new QStackedLayout(listArea);
    progress_ = app_parts::loadingBox(listArea);
    listStack_->addWidget(progress_);

    listErrorBox_ = new QWidget(listArea);
    auto *errorColumn = new QVBoxLayout(listErrorBox_);
    errorColumn->setSpacing(8);
    listErrorText_ = plain(QString(), listErrorBox_);
    listErrorText_->setObjectName(QStringLiteral("talkShareListError"));
    listErrorText_->setWordWrap(true);
    listErrorText_->setAlignment(Qt::AlignCenter);
    errorColumn->addStretch(1);
    errorColumn->addWidget(listErrorText_);
    auto *retry = new QPushButton(t.actionRetry(), listErrorBox_);
    retry->setObjectName(QStringLiteral("talkShareRetry"));
    retry->setProperty("variant", QStringLiteral("text"));
    connect(retry, &QPushButton::clicked, this, &TalkShareApp::reload);
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    listStack_->addWidget(listErrorBox_);

    emptyText_ = plain(QString(), listArea);
    emptyText_->setObjectName(QStringLiteral("talkShareEmpty"));
    emptyText_->setWordWrap(true);
    emptyText_->setAlignment(Qt::AlignCenter);
    listStack_->addWidget(emptyText_);

    list_ = new QListView(listArea);
    list_->setObjectName(QStringLiteral("talkShareChannels"));
    model_ = new TalkChannelModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new ChannelDelegate(list_));
    app_parts::setUpRows(list_);
    // The view's own selection would be lost with the model reset that each filtering causes; the
    // chosen row is marked through SelectedRole instead.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->viewport()->setAutoFillBackground(false);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) {
        select(index.data(TalkChannelModel::ChannelRole).value<TalkChannel>().id);
    });
    // Covers the keyboard. Some platforms also activate on a click, so both signals may arrive for
    // one; selecting the same id twice changes nothing.
    connect(list_, &QListView::activated, this, [this](const QModelIndex &index) {
        select(index.data(TalkChannelModel::ChannelRole).value<TalkChannel>().id);
    });
    listStack_->addWidget(list_);
    column->addWidget(listArea, 1);

    submit_ = new QPushButton(page);
    submit_->setObjectName(QStringLiteral("talkShareSubmit"));
    submit_->setProperty("variant", QStringLiteral("filled"));
    submit_->setCursor(Qt::PointingHandCursor);
    submit_->setIconSize(QSize(kBusyRing, kBusyRing));
    // A child of the button outside any layout, so updateShareButton has to place it by hand.
    busyRing_ = new ProgressRing(kBusyRing, 2, submit_, QPalette::ButtonText);
    busyRing_->setObjectName(QStringLiteral("talkShareSubmitProgress"));
    busyRing_->hide();
    connect(submit_, &QPushButton::clicked, this, &TalkShareApp::share);
    column->addWidget(submit_);
    // Has to stay the second page added: showHeader selects it by index 1.
    stack_->addWidget(page);
}

// A post already under way holds its own copy of the message and is not affected.
void TalkShareApp::setMessage(std::optional<MessageSummary> message)
{
    message_ = std::move(message);
    showHeader();
}

void TalkShareApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The subject, sender and button texts are cut to the width they have.
    showHeader();
    // Also centres the busy ring again.
    updateShareButton();
}

// Picks the page for the current message state and fills in subject and sender. Without a message
// it stops early, leaving the hidden page's search, list and choice as they are.
void TalkShareApp::showHeader()
{
    if (!message_) {
        stack_->setCurrentWidget(noMessage_);
        return;
    }
    stack_->setCurrentIndex(1);
    const AppL10n t = viewTexts(this);
    // Shown (not posted) as a row keeps outside text: one line, no bidi controls, capped.
    const QString subject = kit::trimmedBlank(message_->subject.oneLine());
    const QString text = subject.isEmpty() ? t.talkShareSansObjet() : subject;
    // At most two lines.
    const QFontMetrics metrics(subject_->font());
    // The view's width less the page's margins of 12 on both sides, and at least 80: a width of
    // 300 gives 276, one of 90 gives 80. Before the view has a width, 236 is used.
    const int width = std::max(80, this->width() > 0 ? this->width() - 24 : 236);
    QString shown = text;
    // The text is measured wrapped and cut only if it needs more than two lines. Word wrapping
    // leaves unused room at line ends, so the cut allows two widths less four average characters:
    // at 276 wide with 7-pixel characters, 552 - 28 = 524.
    if (metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height()
        > 2 * metrics.lineSpacing())
        shown = metrics.elidedText(text, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 4);
    subject_->setText(shown);
    subject_->setToolTip(text);
    // A blank name counts as none, so the line falls back to the address.
    const kit::OutsideText &sender = message_->fromName && !message_->fromName->isBlank()
                                         ? *message_->fromName
                                         : message_->fromAddress;
    sender_->setText(sender.rowText(QFontMetrics(sender_->font()), width));
    sender_->setToolTip(sender.oneLine());
}

// Clearing both list and error is what makes refilter show the loading page. The selected id
// stays: the button is disabled meanwhile and usable again if the new list still holds that
// conversation.
void TalkShareApp::reload()
{
    channels_.reset();
    listError_.reset();
    refilter();
    kit::startDetached(loadChannels(), lcTalkShare());
}

// Asks for the conversations and stores either the list or an error text. What is needed after the
// wait is copied into locals first, since the view may be gone by then.
QCoro::Task<> TalkShareApp::loadChannels()
{
    // Numbers the requests so that the latest one wins: if reload runs again while request 1 is
    // pending, the counter becomes 2 and the answer to 1 is dropped.
    const quint64 request = ++request_;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<TalkShareRepository> repository = repository_;
    const QString fallback = viewTexts(this).talkShareConversationsIndisponibles();
    std::optional<QList<TalkChannel>> channels;
    std::optional<QString> failure;
    try {
        channels = co_await repository->listChannels();
    } catch (...) {
        failure = mailErrorMessage(AppError::fromCurrent(), fallback);
    }
    // The flag is tested first, because request_ is itself a member of a view that may no longer
    // exist.
    if (!*alive || request != request_)
        co_return;
    channels_ = channels;
    listError_ = failure;
    refilter();
}

// Chooses the list area's page: an error comes first, then loading while there is no list, then
// the filtered rows. It works from the stored list, so typing in the search sends no request.
void TalkShareApp::refilter()
{
    const AppL10n t = viewTexts(this);
    if (listError_) {
        listErrorText_->setText(kit::withoutBidiControls(*listError_));
        listStack_->setCurrentWidget(listErrorBox_);
    } else if (!channels_) {
        listStack_->setCurrentWidget(progress_);
    } else {
        // Surrounding blanks and case do not count: " pro " finds "Projet". A query of blanks
        // alone keeps all conversations.
        const QString query = kit::trimmedBlank(search_->text()).toLower();
        QList<TalkChannel> kept;
        for (const TalkChannel &c : std::as_const(*channels_))
            // Searched as shown.
            if (query.isEmpty() || c.name.oneLine().toLower().contains(query))
                kept << c;
        model_->setChannels(kept);
        // Passed on even when the filter hides the chosen row, so the mark is back when the row
        // is.
        model_->setSelectedId(selectedId_);
        if (kept.isEmpty()) {
            // Tells a user without conversations apart from a search that matches none.
            emptyText_->setText(channels_->isEmpty() ? t.talkShareAucuneConversation()
                                                     : t.talkShareAucuneCorrespond());
            listStack_->setCurrentWidget(emptyText_);
        } else {
            listStack_->setCurrentWidget(list_);
        }
    }
    // Needed in all three cases, since the button depends on whether a list is present.
    updateShareButton();
}

// Records the choice without posting. An error line from an earlier post stays until the next one
// starts.
void TalkShareApp::select(const QString &id)
{
    selectedId_ = id;
    model_->setSelectedId(id);
    updateShareButton();
}

// Brings button label, icon, enabled state, ring and error line in step with the fields. Call it
// after changing the choice, the list, busy_ or error_.
void TalkShareApp::updateShareButton()
{
    const AppL10n t = viewTexts(this);
    std::optional<TalkChannel> selected;
    // Looks through the full list and not the filtered rows, so a choice hidden by the search can
    // still be shared.
    if (channels_ && selectedId_)
        for (const TalkChannel &c : std::as_const(*channels_))
            if (c.id == *selectedId_) {
                selected = c;
                break;
            }
    const QString label = selected ? t.talkSharePartagerDans(selected->name.oneLine())
                                   : t.talkShareChoisissezConversation();
    // While posting, the ring turns where the icon stands (a blank icon keeps its room).
    QPixmap blank(kBusyRing, kBusyRing);
    // A new pixmap has undefined content until it is filled.
    blank.fill(Qt::transparent);
    submit_->setIcon(busy_ ? QIcon(blank)
                           : kit::Icons::icon(QStringLiteral("chat_bubble_outline"),
                                              ThemeRoles::of(palette()).onPrimary, kBusyRing));
    // Cut to the room the button has for its label: inside its border and padding, beside the icon.
    QStyleOptionButton option;
    // Done after the icon is set, as the style measures with the button's current icon. Contents
    // 220 wide leave 220 - 14 - 8 = 198 for the label; 100 would leave 78, so the minimum of 120
    // applies.
    option.initFrom(submit_);
    option.icon = submit_->icon();
    option.iconSize = submit_->iconSize();
    const QRect contents = submit_->style()->subElementRect(QStyle::SE_PushButtonContents, &option, submit_);
    const int room = contents.width() - submit_->iconSize().width() - 8;
    submit_->setText(QFontMetrics(submit_->font()).elidedText(label, Qt::ElideRight, std::max(120, room)));
    submit_->setToolTip(label);
    submit_->setEnabled(selected.has_value() && !busy_);
    if (busy_) {
        // Centres ring, gap and label as one block, so the label must be set first. In a button
        // 200 wide with a 102-pixel label the block is 14 + 4 + 102 = 120, and the ring starts at
        // 40.
        const int content = kBusyRing + 4 + submit_->fontMetrics().horizontalAdvance(submit_->text());
        busyRing_->move(std::max(0, (submit_->width() - content) / 2), (submit_->height() - kBusyRing) / 2);
    }
    busyRing_->setVisible(busy_);
    errorLine_->setVisible(error_.has_value());
    errorLine_->setText(kit::withoutBidiControls(error_.value_or(QString())));
}

// Empty as well while another page, such as loading, covers the list.
QRect TalkShareApp::channelRect(const QString &id) const
{
    const int row = model_->rowOf(id);
    if (row < 0 || !list_->isVisible())
        return {};
    return list_->visualRect(model_->index(row));
}

// Repeats the button's conditions, so a call in any other state does nothing. An id missing from
// the loaded list posts nothing either.
void TalkShareApp::share()
{
    if (!message_ || !channels_ || !selectedId_ || busy_)
        return;
    for (const TalkChannel &c : std::as_const(*channels_))
        if (c.id == *selectedId_) {
            kit::startDetached(post(c, *message_), lcTalkShare());
            return;
        }
}

// Takes channel and message by value: the coroutine outlives the call, and the user may pick
// another conversation or open another message meanwhile.
QCoro::Task<> TalkShareApp::post(TalkChannel channel, MessageSummary message)
{
    // Set before the first wait. A QCoro task runs at once up to that point, so a second click
    // already finds the view busy.
    busy_ = true;
    error_.reset();
    updateShareButton();
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<TalkShareRepository> repository = repository_;
    const QString fallback = viewTexts(this).talkSharePartageImpossible();
    std::optional<QString> failure;
    try {
        co_await repository->shareInChannel(corpsPour(message), channel.id);
    } catch (...) {
        failure = mailErrorMessage(AppError::fromCurrent(), fallback);
    }
    if (!*alive)
        co_return;
    // Cleared after success and failure alike, so a failed post can be tried again; the error
    // takes the place of the previous one.
    busy_ = false;
    error_ = failure;
    updateShareButton();
    if (!failure) {
        // Names the conversation that was posted to, which may differ from the one selected by
        // now.
        const Notice done{.text = viewTexts(this).talkSharePartageDans(channel.name.oneLine()),
                          .key = QStringLiteral("talkShareDone")};
        if (NoticeHost *host = NoticeHost::nearest(this))
            host->showNotice(done);
        else
            NoticeHost::ofWindow(this)->showNotice(done);
    }
}
