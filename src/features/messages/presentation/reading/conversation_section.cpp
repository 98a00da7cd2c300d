/*
 * Shows a conversation as a card with a header that folds a list of message rows and a button that
 * trashes the thread. Each change of the thread's state runs update(), which hides the section or
 * refills it through rebuildRows(). A row's key carries the message id from conversationRow() to
 * open(), which turns it into a route for the navigate callback. The clean-up is a coroutine that
 * asks, trashes through the thread, then refreshes the lists, leaves the conversation and shows a
 * notice. Since the section may be destroyed while that coroutine waits, it holds guarded pointers
 * across the waits.
 */
#include "features/messages/presentation/reading/conversation_section.h"

#include "core/realtime/mail_refresh_bus.h"
#include "core/widgets/language_follower.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/row_list_view.h"
#include "core/widgets/theme_follower.h"
#include "features/messages/application/thread_cubit.h"
#include "features/messages/presentation/reading/reading_format.h"
#include "features/messages/presentation/reading/reading_texts.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/icons.h"
#include "kit/safe_html/untrusted_text.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcConversation, "ConversationSection")

namespace {

// Plain text format keeps QLabel from guessing that a string is rich text, so any markup in it is
// shown as typed.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The row of one message of the conversation; the open one is marked and does nothing on a click.
RowEntry conversationRow(const MessageSummary &message, bool current, const QDateTime &now)
{
    // The caller takes the time once and hands it in, so the rows of one rebuild are dated against
    // the same moment.
    RowEntry row;
    // open() cuts this prefix off again by its length, so the two literals must change together.
    row.key = QStringLiteral("conversationRow_") + message.id;
    row.avatar = message.fromAddress.oneLine();
    row.title = message.fromAddress.oneLine();
    row.strongTitle = !message.isRead;
    // simplified() folds line breaks and runs of spaces into single spaces, which suits the one
    // subtitle line a row has.
    row.subtitle = message.preview.oneLine().simplified();
    // The time of receipt wins; a message without one falls back to the time it was sent.
    row.trailing = conversationDate(message.receivedAt ? message.receivedAt : message.sentAt, now);
    row.marked = current;
    row.activates = !current;
    return row;
}

RowListStyle conversationRowStyle()
{
    RowListStyle style;
    style.iconPixels = 28;
    style.twoLines = true;
    style.subtitlePixels = 12;
    style.trailingPixels = 11;
    style.padding = QMargins(8, 4, 8, 4);
    style.gap = 10;
    style.lineGap = 0;
    return style;
}

} // namespace

QCoro::Task<bool> confirmConversationCleanUp(QWidget *context, int count)
{
    // The texts are read from the context now and copied into the builder, which then needs
    // nothing from the context's widget.
    const AppL10n texts = readingTexts(context);
    // Named first: g++ 12 destroys a temporary argument of a co_await call twice.
    kit::AppDialogBuilder builder = [texts, count](kit::AppDialogRoute &route) {
        // The page is made without a parent and handed over by the return value.
        auto *page = new QFrame;
        page->setObjectName(QStringLiteral("cleanConversationDialog"));
        page->setProperty("role", QStringLiteral("card"));
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(24, 24, 24, 16);
        auto *title = plainLabel(texts.conversationCleanButton(), page);
        QFont titleFont = title->font();
        titleFont.setPixelSize(18);
        titleFont.setWeight(QFont::DemiBold);
        title->setFont(titleFont);
        column->addWidget(title);
        auto *body = plainLabel(texts.conversationCleanBody(count), page);
        body->setWordWrap(true);
        column->addWidget(body);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *cancel = new QPushButton(texts.actionCancel(), page);
        cancel->setObjectName(QStringLiteral("cleanConversationCancelButton"));
        cancel->setProperty("variant", QStringLiteral("text"));
        // The route is the connection's context object, so Qt drops the connection when the route
        // is destroyed and the captured reference is not used after that.
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(false); });
        buttons->addWidget(cancel);
        auto *confirm = new QPushButton(texts.conversationClean(), page);
        confirm->setObjectName(QStringLiteral("cleanConversationConfirmButton"));
        confirm->setProperty("variant", QStringLiteral("filled"));
        QObject::connect(confirm, &QPushButton::clicked, &route, [&route] { route.close(true); });
        buttons->addWidget(confirm);
        column->addLayout(buttons);
        return page;
    };
    const QVariant answer = co_await kit::showAppDialog(context, builder);
    // An answer without a value counts as a refusal, so nothing is trashed unless the confirm
    // button closed the route with true.
    co_return answer.isValid() && answer.toBool();
}

// An empty folder token falls back to INBOX, so the routes built later have a folder segment to
// start from. A null thread is accepted: nothing is connected and update() hides the section.
ConversationSection::ConversationSection(ThreadCubit *thread, QString messageId, QString folderToken,
                                         QWidget *parent)
    : QWidget(parent), thread_(thread), messageId_(std::move(messageId)),
      folderToken_(folderToken.isEmpty() ? QStringLiteral("INBOX") : std::move(folderToken))
{
    setObjectName(QStringLiteral("conversationSection"));
    // Set here as the default, so cleanUp() can call it without a check; whoever replaces it must
    // leave a callable function.
    confirmCleanUp = &confirmConversationCleanUp;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("conversationTile"));
    card_->setProperty("role", QStringLiteral("card"));
    auto *column = new QVBoxLayout(card_);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    header_ = new QPushButton(card_);
    header_->setObjectName(QStringLiteral("conversationTileHeader"));
    header_->setProperty("variant", QStringLiteral("text"));
    header_->setIconSize(QSize(20, 20));
    setThemedIcon(header_, QStringLiteral("forum"), 20, QPalette::WindowText);
    header_->setStyleSheet(QStringLiteral("text-align: left;"));
    connect(header_, &QPushButton::clicked, this, [this] { setExpanded(!expanded_); });
    column->addWidget(header_);
    rows_ = new QWidget(card_);
    auto *rowsColumn = new QVBoxLayout(rows_);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    // A thread's length is the server's to say: its rows are painted, only those in sight.
    list_ = new RowListView(conversationRowStyle(), RowListView::Scrolling::byPanel, rows_);
    list_->setObjectName(QStringLiteral("conversationRows"));
    connect(list_, &RowListView::activated, this, &ConversationSection::open);
    rowsColumn->addWidget(list_);
    clean_ = new QPushButton(rows_);
    clean_->setObjectName(QStringLiteral("cleanConversationButton"));
    clean_->setProperty("variant", QStringLiteral("text"));
    // A click handler cannot wait for a coroutine, so the clean-up is started detached, with this
    // file's log category passed along.
    connect(clean_, &QPushButton::clicked, this, [this] { kit::startDetached(cleanUp(), lcConversation()); });
    rowsColumn->addWidget(clean_, 0, Qt::AlignLeft);
    column->addWidget(rows_);
    outer->addWidget(card_);
    if (thread_)
        connect(thread_, &kit::CubitBase::changed, this, &ConversationSection::update);
    // The title and the rows read the catalogue: a change of language builds them again.
    followLanguage(this, [this](const AppL10n &) { update(); });
}

void ConversationSection::setExpanded(bool expanded)
{
    // The choice is kept in the field as well as in the widget, because update() applies it again
    // after a rebuild.
    expanded_ = expanded;
    rows_->setVisible(expanded_);
}

// Hides QWidget::update() by name: inside this class a call to update() refreshes the contents and
// is not a request to repaint.
void ConversationSection::update()
{
    // The pointer looks into the thread's current state, so it is used within this call and not
    // kept.
    const auto *loaded = thread_ ? std::get_if<ThreadLoaded>(&thread_->state()) : nullptr;
    const bool shown = loaded && loaded->hasSiblings();
    setVisible(shown);
    // The return also guards rebuildRows(), which needs a loaded thread. A hidden section keeps
    // its old rows until the next time it is shown.
    if (!shown)
        return;
    const AppL10n texts = readingTexts(this);
    header_->setText(texts.conversationTitle() + QStringLiteral("  ·  ")
                     + texts.conversationMessageCount(int(loaded->messages.size())));
    rebuildRows();
    rows_->setVisible(expanded_);
}

void ConversationSection::rebuildRows()
{
    // std::get throws when the state is not ThreadLoaded; update(), the one caller, has checked
    // that first.
    const auto &messages = std::get<ThreadLoaded>(thread_->state()).messages;
    const QDateTime now = QDateTime::currentDateTime();
    QList<RowEntry> rows;
    rows.reserve(messages.size());
    for (const MessageSummary &message : messages)
        rows << conversationRow(message, message.id == messageId_, now);
    list_->setRows(std::move(rows));
    const AppL10n texts = readingTexts(this);
    clean_->setText(texts.conversationCleanButton());
    setThemedIcon(clean_, QStringLiteral("cleaning_services"), 16, QPalette::Link);
}

void ConversationSection::open(const QString &rowKey)
{
    // The prefix is 16 characters long, so "conversationRow_abc" gives the id "abc".
    const QString id = rowKey.mid(QStringLiteral("conversationRow_").size());
    // The open message's row is already set not to activate; this check holds even if its key
    // arrives. Without a navigate callback a click does nothing.
    if (id == messageId_ || !navigate)
        return;
    // With the folder INBOX and the id "abc" the segments make /mail/INBOX/abc.
    navigate(QStringLiteral("/mail/") + routeSegment(folderToken_) + u'/' + routeSegment(id));
}

QCoro::Task<> ConversationSection::cleanUp()
{
    const auto *loaded = thread_ ? std::get_if<ThreadLoaded>(&thread_->state()) : nullptr;
    if (!loaded)
        co_return;
    // The texts and guarded pointers are taken before the first wait, because the dialog can
    // outlast this section, the thread or the notice host. After a wait, members are reached
    // through self.
    QPointer<ConversationSection> self(this);
    QPointer<ThreadCubit> thread(thread_);
    const AppL10n texts = readingTexts(this);
    NoticeHost *host = NoticeHost::ofWindow(this);
    QPointer<NoticeHost> notices(host);
    const bool confirmed = co_await confirmCleanUp(this, int(loaded->messages.size()));
    // The thread is tested after the dialog has closed, since it may have gone while the question
    // was open.
    if (!confirmed || !thread)
        co_return;
    const int count = co_await thread->trashAll();
    // A count of zero is reported as a failure, with no refresh and no change of route, so the
    // person stays in the conversation.
    if (count > 0) {
        // The list drops the conversation's rows as it reloads.
        if (auto bus = kit::diOrNull<MailRefreshBus>())
            bus->notifyListeners();
        // The section is checked again here because trashing suspended the coroutine. The notice
        // below does not depend on it: host and texts were taken beforehand.
        if (self && self->navigate)
            self->navigate(QStringLiteral("/mail/") + routeSegment(self->folderToken_));
        if (notices)
            notices->showNotice(textNotice(texts.conversationCleaned(count)));
    } else if (notices) {
        notices->showNotice(textNotice(texts.conversationCleanFailed()));
    }
}
