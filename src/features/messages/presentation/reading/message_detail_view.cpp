#include "features/messages/presentation/reading/message_detail_view.h"

#include "core/widgets/language_follower.h"
#include "core/widgets/row_list_model.h"
#include "core/widgets/theme_follower.h"
#include "features/messages/application/thread_cubit.h"
#include "features/messages/presentation/reading/attachments_strip.h"
#include "features/messages/presentation/reading/conversation_section.h"
#include "features/messages/presentation/reading/header_meta.h"
#include "features/messages/presentation/reading/message_body_view.h"
#include "features/messages/presentation/reading/reading_actions.h"
#include "features/messages/presentation/reading/reading_shortcuts.h"
#include "features/messages/presentation/reading/reading_strips.h"
#include "features/messages/presentation/reading/reading_texts.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/icons.h"
#include "kit/safe_html/safe_text_browser.h"
#include "kit/safe_html/untrusted_text.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {
Q_LOGGING_CATEGORY(lcDetail, "RezadAzedReading")

int densityStep(const QString &density, int compact, int medium, int other)
{
    if (density == u"compact")
        return compact;
    if (density == u"medium")
        return medium;
    return other;
}

QFrame *line(QWidget *parent)
{
    auto *divider = new QFrame(parent);
    divider->setProperty("role", QStringLiteral("divider"));
    divider->setFixedHeight(1);
    return divider;
}

// Whether the body's text alone is sure to be taller than the screen twice over, even laid
// out across the whole screen's width: then the reading scroll bar will show, whatever the
// pane's size. Tables set text side by side, hence the wide margin.
bool bodyOutgrowsScreen(MessageBodyView *body)
{
    const kit::SafeTextBrowser *browser = body->browser();
    const QScreen *screen = body->screen();
    if (!browser || !screen)
        return false;
    const QFontMetricsF metrics(browser->document()->defaultFont());
    const QSizeF area = screen->availableSize();
    const double perLine = std::max(1.0, area.width() / std::max(1.0, metrics.averageCharWidth()));
    const double lines = browser->document()->characterCount() / perLine;
    return lines * metrics.lineSpacing() > 2 * area.height();
}

} // namespace

MessageDetailView::MessageDetailView(const ReadMessageLoaded &state, MessageDetailInputs inputs,
                                     QWidget *parent)
    : QWidget(parent), message_(state.message), offline_(state.offline),
      disabled_(state.busy || state.offline), inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("messageDetailView"));
    if (inputs_.folderToken.isEmpty())
        inputs_.folderToken = QStringLiteral("INBOX");
    auto settings = kit::diOrNull<UserSettingsCubit>();
    density_ = settings ? settings->state().density() : QStringLiteral("default");
    const double scale = settings ? settings->state().messageTextScale() : 1.0;
    setFocusPolicy(Qt::StrongFocus);
    ReadingActionInputs actionInputs;
    actionInputs.accountId = inputs_.accountId;
    actionInputs.repository = inputs_.repository;
    actionInputs.folderId = inputs_.folderId;
    actionInputs.folderToken = inputs_.folderToken;
    actionInputs.ownAddress = inputs_.ownAddress;
    actionInputs.cubit = inputs_.cubit;
    actionInputs.folders = inputs_.folders;
    actionInputs.navigate = [this](const QString &location) {
        if (navigate)
            navigate(location);
    };
    actions_ = new ReadingActions(this, std::move(actionInputs));
    actions_->setMessage(message_);
    actions_->setDisabled(disabled_);
    connect(this, &MessageDetailView::replyRequested, actions_, &ReadingActions::reply);
    connect(this, &MessageDetailView::forwardRequested, actions_, &ReadingActions::forward);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());

    subject_ = new QLabel(this);
    followLanguage(subject_, [this](const AppL10n &t) {
        // One line of at most a thousand characters, wrapped: a subject's breaks and controls are
        // the server's, not a layout.
        subject_->setText(message_.subject.isEmpty() ? t.noSubject() : message_.subject.oneLine());
    });
    subject_->setObjectName(QStringLiteral("readingSubject"));
    subject_->setTextFormat(Qt::PlainText);
    subject_->setWordWrap(true);
    subject_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont title = subject_->font();
    title.setPixelSize(22);
    title.setWeight(QFont::DemiBold);
    subject_->setFont(title);
    auto *subjectRow = new QVBoxLayout;
    subjectRow->setContentsMargins(20, densityStep(density_, 8, 14, 20), 20, 12);
    subjectRow->addWidget(subject_);
    column->addLayout(subjectRow);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("readingScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Parented at once so that the views below find the catalogue while they are built.
    auto *content = new QWidget(scroll_);
    content->setObjectName(QStringLiteral("readingScrollContent"));
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(20, 0, 20, 20);
    inner->setSpacing(0);
    headerHost_ = new QWidget(content);
    headerLayout_ = new QVBoxLayout(headerHost_);
    headerLayout_->setContentsMargins(0, 0, 0, 0);
    headerLayout_->setSpacing(8);
    inner->addWidget(headerHost_);
    attachmentsLayout_ = new QVBoxLayout;
    attachmentsLayout_->setContentsMargins(0, 8, 0, 0);
    inner->addLayout(attachmentsLayout_);
    const int gap = densityStep(density_, 12, 18, 24);
    inner->addSpacing(gap / 2);
    inner->addWidget(line(content));
    inner->addSpacing(gap / 2);
    if (message_.threadId && inputs_.repository) {
        thread_ = new ThreadCubit(inputs_.repository, inputs_.accountId, *message_.threadId, this);
        thread_->setObjectName(QStringLiteral("thread-") + *message_.threadId);
        auto *conversation = new ConversationSection(thread_, message_.id, inputs_.folderToken, content);
        conversation->navigate = [this](const QString &location) {
            if (navigate)
                navigate(location);
        };
        inner->addWidget(conversation);
        conversation_ = conversation;
        // Its rows are built as the thread arrives: they take the scale once they are there.
        connect(thread_, &kit::CubitBase::changed, this,
                [this] { QTimer::singleShot(0, this, [this] { applyTextScale(textScale_); }); });
        kit::startDetached(thread_->load(), lcDetail());
    }
    body_ = new MessageBodyView(message_, content, scale);
    applyTextScale(scale);
    if (settings) {
        // The zoom menu and the ribbon write the setting: the open message follows at once.
        connect(settings.get(), &kit::CubitBase::changed, this, [this, settings = settings.get()] {
            const double now = settings->state().messageTextScale();
            if (now != textScale_)
                applyTextScale(now);
        });
    }
    inner->addWidget(body_);
    inner->addStretch(1);
    if (bodyOutgrowsScreen(body_))
        reserveScrollBar();
    scroll_->setWidget(content);
    column->addWidget(scroll_, 1);

    if (!message_.isDraft && inputs_.folderToken.toUpper() != u"TRASH") {
        bottomBar_ = buildBottomBar();
        column->addWidget(bottomBar_);
    }
    // The header's lines, its actions, the strips and the attachments read the catalogue when
    // built: a change of language builds them again. The conversation's rows, built again too,
    // take the scale back.
    bool built = false;
    followLanguage(this, [this, built](const AppL10n &) mutable {
        rebuildHeader(true, built);
        if (built) {
            const QList<AttachmentMeta> shown = std::exchange(shownAttachments_, {});
            showAttachments(shown);
            QTimer::singleShot(0, this, [this] { applyTextScale(textScale_); });
        }
        built = true;
    });
    showAttachments(state.offline ? QList<AttachmentMeta>() : state.attachments);
    setDisabledActions(disabled_);
}

void MessageDetailView::reserveScrollBar()
{
    // The body is laid out once, at the width it keeps, instead of first across the whole pane
    // and again when the bar appears beside it. Once the body is laid out the bar shows only
    // when needed again, which for a body this long changes nothing on screen.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *relax = new QObject(this);
    QTextDocument *document = body_->browser()->document();
    const auto laidOut = [document] { return document->pageSize().width() > 0; };
    const auto asNeeded = [this, relax] {
        if (scroll_->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn)
            return;
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        relax->deleteLater();
    };
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, relax,
            [laidOut, asNeeded](int, int maximum) {
                if (maximum > 0 && laidOut())
                    asNeeded();
            });
    // Should the body be shorter than guessed, the bar goes once its first layout is done.
    connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, relax,
            [this, relax, laidOut, asNeeded](const QSizeF &size) {
                if (laidOut() && size.height() < scroll_->viewport()->height())
                    QTimer::singleShot(0, relax, asNeeded);
            });
}

QWidget *MessageDetailView::buildTopBar()
{
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("readingTopBar"));
    bar->setProperty("role", QStringLiteral("topBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    auto *close = new QPushButton(bar);
    close->setObjectName(QStringLiteral("readingCloseButton"));
    setThemedIcon(close, QStringLiteral("close"), 18, QPalette::ButtonText);
    followLanguage(close, [close](const AppL10n &t) { close->setText(t.readingClose()); });
    close->setProperty("variant", QStringLiteral("text"));
    connect(close, &QPushButton::clicked, this, [this] {
        if (navigate)
            navigate(QStringLiteral("/mail/") + routeSegment(inputs_.folderToken));
    });
    row->addWidget(close);
    previous_ = new QPushButton(bar);
    previous_->setObjectName(QStringLiteral("readingPreviousButton"));
    setThemedIcon(previous_, QStringLiteral("arrow_upward"), 18, QPalette::ButtonText);
    followLanguage(previous_, [this](const AppL10n &t) { previous_->setToolTip(t.readingPreviousMessage()); });
    previous_->setProperty("variant", QStringLiteral("text"));
    connect(previous_, &QPushButton::clicked, this, [this] { go(inputs_.siblings.previous); });
    row->addWidget(previous_);
    next_ = new QPushButton(bar);
    next_->setObjectName(QStringLiteral("readingNextButton"));
    setThemedIcon(next_, QStringLiteral("arrow_downward"), 18, QPalette::ButtonText);
    followLanguage(next_, [this](const AppL10n &t) { next_->setToolTip(t.readingNextMessage()); });
    next_->setProperty("variant", QStringLiteral("text"));
    connect(next_, &QPushButton::clicked, this, [this] { go(inputs_.siblings.next); });
    row->addWidget(next_);
    row->addStretch(1);
    if (auto settings = kit::diOrNull<UserSettingsCubit>()) {
        auto *zoom = new QToolButton(bar);
        zoom->setObjectName(QStringLiteral("readingZoomButton"));
        setThemedIcon(zoom, QStringLiteral("format_size"), 18, QPalette::ButtonText);
        zoom->setAutoRaise(true);
        zoom->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(zoom);
        const QString current = settings->state().messageZoom();
        for (const QString &value :
             {QStringLiteral("normal"), QStringLiteral("large"), QStringLiteral("xlarge")}) {
            QAction *action = menu->addAction(QString());
            action->setObjectName(QStringLiteral("readingZoom_") + value);
            action->setCheckable(true);
            action->setChecked(value == current);
            connect(action, &QAction::triggered, this, [settings, value = value] {
                kit::startDetached(settings->setValue(QStringLiteral("messageZoom"), value), lcDetail());
            });
        }
        zoom->setMenu(menu);
        followLanguage(zoom, [zoom, menu](const AppL10n &t) {
            zoom->setToolTip(t.readingTextSize());
            const QList<QAction *> sizes = menu->actions();
            const QString labels[] = {t.textSizeNormal(), t.textSizeLarge(), t.settingsZoomXLarge()};
            for (qsizetype i = 0; i < sizes.size() && i < 3; ++i)
                sizes.at(i)->setText(labels[i]);
        });
        row->addWidget(zoom);
    }
    setSiblings(inputs_.siblings);
    return bar;
}

namespace {

QFont scaledFont(QFont font, double factor)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    else
        font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

bool sameSize(const QFont &a, const QFont &b)
{
    return a.pixelSize() == b.pixelSize() && a.pointSizeF() == b.pointSizeF();
}

} // namespace

void MessageDetailView::applyTextScale(double factor)
{
    const double before = textScale_;
    textScale_ = factor;
    body_->setTextScale(factor);
    if (!conversation_)
        return;
    // Each widget is scaled from the size it had before any scaling, so steps never add up.
    // A widget built since took its size from a scaled parent: it gets the unscaled one back.
    const char *unscaled = "rzUnscaledFont";
    if (!conversation_->property(unscaled).isValid())
        conversation_->setProperty(unscaled, conversation_->font());
    const QFont rootBase = conversation_->property(unscaled).value<QFont>();
    const QFont rootScaled = scaledFont(rootBase, before);
    const QList<QWidget *> widgets = conversation_->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (widget->property(unscaled).isValid())
            continue;
        QFont font = widget->font();
        if (before != 1.0 && sameSize(font, rootScaled)) {
            if (rootBase.pixelSize() > 0)
                font.setPixelSize(rootBase.pixelSize());
            else
                font.setPointSizeF(rootBase.pointSizeF());
        }
        widget->setProperty(unscaled, font);
    }
    conversation_->setFont(scaledFont(rootBase, factor));
    for (QWidget *widget : widgets) {
        const QFont font = scaledFont(widget->property(unscaled).value<QFont>(), factor);
        if (widget->font() != font)
            widget->setFont(font);
    }
}

QWidget *MessageDetailView::buildBottomBar()
{
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("readingBottomBar"));
    bar->setStyleSheet(QStringLiteral("#readingBottomBar { border-top: 1px solid palette(midlight); }"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->addStretch(1);
    auto *reply = new QPushButton(bar);
    reply->setObjectName(QStringLiteral("readingBottomReplyButton"));
    setThemedIcon(reply, QStringLiteral("reply"), 18, QPalette::Link);
    followLanguage(reply, [reply](const AppL10n &t) { reply->setText(t.actionReply()); });
    connect(reply, &QPushButton::clicked, this, &MessageDetailView::replyRequested);
    row->addWidget(reply);
    auto *forward = new QPushButton(bar);
    forward->setObjectName(QStringLiteral("readingBottomForwardButton"));
    setThemedIcon(forward, QStringLiteral("forward"), 18, QPalette::Link);
    followLanguage(forward, [forward](const AppL10n &t) { forward->setText(t.actionForward()); });
    connect(forward, &QPushButton::clicked, this, &MessageDetailView::forwardRequested);
    row->addWidget(forward);
    row->addStretch(1);
    return bar;
}

void MessageDetailView::rebuildHeader(bool strips, bool fresh)
{
    const AppL10n texts = readingTexts(this);
    const HeaderLabels labels = headerLabels(message_, inputs_.ownAddress, texts.readingYou());
    const std::optional<QDateTime> date = message_.receivedAt ? message_.receivedAt : message_.sentAt;
    // The avatar's initials and its spoken name come from the sender as the mail gives it.
    const QString name = message_.fromName ? message_.fromName->oneLine().trimmed() : QString();
    const QString avatarText = name.isEmpty() ? message_.fromAddress.oneLine() : name;
    actions_->setMessage(message_);
    // The lines stay when they show the same: a flag or the read mark changes the actions
    // only, and a pointer resting on the sender's name keeps its tooltip.
    const bool keepLines = !fresh && header_ && header_->shows(labels, avatarText, date);
    if (header_)
        headerExpanded_ = header_->isExpanded();
    // Nothing leaves the column before what replaces it is in and shown: a widget shown
    // lays its parents out at once, and a column emptied for that moment would be laid out
    // at no height, moving everything below it (the body, its banner) up under the pointer
    // and back. A click begun there before would end beside its button and be lost.
    if (keepLines) {
        header_->setActions(actions_->buildControls(headerHost_));
    } else {
        HeaderMeta *old = header_;
        header_ = new HeaderMeta(labels, avatarText, date, actions_->buildControls(headerHost_), headerHost_);
        header_->setExpanded(headerExpanded_);
        if (old) {
            delete headerLayout_->replaceWidget(old, header_);
            header_->show();
            delete old;
        } else {
            headerLayout_->addWidget(header_);
        }
    }
    if (!strips)
        return;
    QList<QWidget *> oldStrips;
    for (int i = 0; i < headerLayout_->count(); ++i)
        if (QWidget *widget = headerLayout_->itemAt(i)->widget(); widget && widget != header_)
            oldStrips << widget;
    const QList<QWidget *> newStrips = buildReadingStrips(message_, offline_, QDateTime::currentDateTime(),
                                                          texts, headerHost_);
    for (qsizetype i = 0; i < newStrips.size(); ++i) {
        if (i < oldStrips.size())
            delete headerLayout_->replaceWidget(oldStrips.at(i), newStrips.at(i));
        else
            headerLayout_->addWidget(newStrips.at(i));
        newStrips.at(i)->show();
    }
    qDeleteAll(oldStrips);
}

void MessageDetailView::update(const ReadMessageLoaded &state)
{
    // What the strips under the header show; a flag or the read mark leaves them as they are.
    const bool stripsChanged = state.message.categories != message_.categories
                               || state.message.importance != message_.importance
                               || state.message.followUpAt != message_.followUpAt
                               || state.message.recipients != message_.recipients
                               || state.message.direction != message_.direction || state.offline != offline_;
    const bool headerChanged = stripsChanged || state.message.isFlagged != message_.isFlagged
                               || state.message.isRead != message_.isRead;
    message_ = state.message;
    offline_ = state.offline;
    if (headerChanged)
        rebuildHeaderOnceMenusClose(stripsChanged);
    showAttachments(state.offline ? QList<AttachmentMeta>() : state.attachments);
    setDisabledActions(state.busy || state.offline);
}

void MessageDetailView::rebuildHeaderOnceMenusClose(bool strips)
{
    // A menu of the header's actions open under the pointer is not pulled away by a change of
    // the message (the read mark set as it opens, a flag from another device): the header is
    // built again once the menu closes, after the entry picked in it has done its work.
    QMenu *open = nullptr;
    for (QWidget *w = QApplication::activePopupWidget(); w && header_; w = w->parentWidget()) {
        if (auto *menu = qobject_cast<QMenu *>(w))
            open = menu;
        if (w == header_)
            break;
        if (!w->parentWidget())
            open = nullptr;
    }
    headerStripsPending_ = headerStripsPending_ || strips;
    if (!open) {
        rebuildHeader(std::exchange(headerStripsPending_, false));
        return;
    }
    if (headerRebuildPending_)
        return;
    headerRebuildPending_ = true;
    connect(
        open, &QMenu::aboutToHide, this,
        [this] {
            QTimer::singleShot(0, this, [this] {
                headerRebuildPending_ = false;
                rebuildHeaderOnceMenusClose(false);
            });
        },
        Qt::SingleShotConnection);
}

void MessageDetailView::showAttachments(const QList<AttachmentMeta> &attachments)
{
    if (attachments == shownAttachments_)
        return;
    shownAttachments_ = attachments;
    delete attachments_;
    attachments_ = nullptr;
    if (attachments.isEmpty())
        return;
    attachments_ = new AttachmentsStrip(attachments, inputs_.accountId, message_.id, inputs_.repository,
                                        headerHost_->parentWidget());
    attachmentsLayout_->addWidget(attachments_);
}

QString MessageDetailView::keyboardScheme() const
{
    auto settings = kit::diOrNull<UserSettingsCubit>();
    return settings ? settings->state().keyboardScheme() : QStringLiteral("outlook");
}

void MessageDetailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The keys work as soon as a message is opened, unless the person is elsewhere: a message
    // opened from the list leaves the focus in the list, where its keys go on moving.
    QWidget *focus = QApplication::focusWidget();
    QWidget *pane = parentWidget();
    const bool elsewhere = focus && focus->window() == window() && focus != pane
                           && !(pane && pane->isAncestorOf(focus));
    if (!focusWidget() && !elsewhere)
        setFocus(Qt::OtherFocusReason);
}

QList<ReadingKeyBinding> MessageDetailView::keyBindings() const
{
    ReadingKeyContext context;
    context.scheme = keyboardScheme();
    context.disabled = disabled_;
    context.isDraft = message_.isDraft;
    context.folderToken = inputs_.folderToken;
    context.archiveAllowed = actions_->archiveAllowed();
    context.hasPrevious = inputs_.siblings.previous.has_value();
    context.hasNext = inputs_.siblings.next.has_value();
    return readingKeyBindings(context);
}

void MessageDetailView::keyPressEvent(QKeyEvent *event)
{
    const std::optional<ReadingKeyAction> action = readingKeyAction(keyBindings(), event->key(),
                                                                    event->modifiers());
    if (!action) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    runKey(int(*action));
}

bool MessageDetailView::answerChord(int key, Qt::KeyboardModifiers modifiers)
{
    // Plain keys stay with whoever has the focus: there a letter may be typing, a Delete
    // may be the row's own.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const std::optional<ReadingKeyAction> action = readingKeyAction(keyBindings(), key, modifiers);
    if (!action)
        return false;
    runKey(int(*action));
    return true;
}

void MessageDetailView::runKey(int which)
{
    switch (ReadingKeyAction(which)) {
    case ReadingKeyAction::reply:
        actions_->reply();
        break;
    case ReadingKeyAction::replyAll:
        actions_->replyAll();
        break;
    case ReadingKeyAction::forward:
        actions_->forward();
        break;
    case ReadingKeyAction::flag:
        actions_->toggleFlag();
        break;
    case ReadingKeyAction::archive:
        actions_->archive();
        break;
    case ReadingKeyAction::trash:
        actions_->trash();
        break;
    case ReadingKeyAction::previous:
        go(inputs_.siblings.previous);
        break;
    case ReadingKeyAction::next:
        go(inputs_.siblings.next);
        break;
    case ReadingKeyAction::close:
        if (navigate)
            navigate(QStringLiteral("/mail/") + routeSegment(inputs_.folderToken));
        break;
    case ReadingKeyAction::cheatSheet:
        kit::startDetached(showReadingCheatSheet(this, keyboardScheme()), lcDetail());
        break;
    }
}

void MessageDetailView::setSiblings(const SiblingIds &siblings)
{
    inputs_.siblings = siblings;
    if (previous_)
        previous_->setEnabled(siblings.previous.has_value());
    if (next_)
        next_->setEnabled(siblings.next.has_value());
}

void MessageDetailView::go(const std::optional<QString> &messageId)
{
    if (messageId && navigate)
        navigate(QStringLiteral("/mail/") + routeSegment(inputs_.folderToken) + u'/'
                 + routeSegment(*messageId));
}

void MessageDetailView::setDisabledActions(bool disabled)
{
    disabled_ = disabled;
    actions_->setDisabled(disabled);
    if (bottomBar_) {
        for (auto *button : bottomBar_->findChildren<QPushButton *>())
            button->setEnabled(!disabled);
    }
}
