#include "features/messages/presentation/reading/conversation_section.h"

#include "core/realtime/mail_refresh_bus.h"
#include "core/widgets/language_follower.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/sender_avatar.h"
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
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcConversation, "ConversationSection")

namespace {

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// One message of the conversation; the open one is marked and does nothing on a click.
class ConversationRow : public QFrame {
public:
    ConversationRow(const MessageSummary &message, bool current, std::function<void()> open, QWidget *parent)
        : QFrame(parent), open_(std::move(open))
    {
        setObjectName(QStringLiteral("conversationRow_") + message.id);
        if (current) {
            setProperty("tone", QStringLiteral("secondary"));
            setProperty("current", true);
        } else {
            setCursor(Qt::PointingHandCursor);
        }
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(10);
        row->addWidget(new SenderAvatar(message.fromAddress, 28, this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *sender = plainLabel(kit::withoutBidiControls(message.fromAddress), this);
        QFont senderFont = sender->font();
        senderFont.setWeight(message.isRead ? QFont::Normal : QFont::DemiBold);
        sender->setFont(senderFont);
        sender->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(sender);
        auto *preview = plainLabel(message.preview.simplified(), this);
        preview->setForegroundRole(QPalette::PlaceholderText);
        preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(preview);
        row->addLayout(texts, 1);
        auto *date = plainLabel(conversationDate(message.receivedAt ? message.receivedAt : message.sentAt,
                                                 QDateTime::currentDateTime()),
                                this);
        date->setObjectName(QStringLiteral("conversationRowDate"));
        QFont small = date->font();
        small.setPixelSize(11);
        date->setFont(small);
        row->addWidget(date);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QFrame::mouseReleaseEvent(event);
        if (open_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            open_();
    }

private:
    std::function<void()> open_;
};

} // namespace

QCoro::Task<bool> confirmConversationCleanUp(QWidget *context, int count)
{
    const AppL10n texts = readingTexts(context);
    // Named first: g++ 12 destroys a temporary argument of a co_await call twice.
    kit::AppDialogBuilder builder = [texts, count](kit::AppDialogRoute &route) {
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
    co_return answer.isValid() && answer.toBool();
}

ConversationSection::ConversationSection(ThreadCubit *thread, QString messageId, QString folderToken,
                                         QWidget *parent)
    : QWidget(parent), thread_(thread), messageId_(std::move(messageId)),
      folderToken_(folderToken.isEmpty() ? QStringLiteral("INBOX") : std::move(folderToken))
{
    setObjectName(QStringLiteral("conversationSection"));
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
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    column->addWidget(rows_);
    outer->addWidget(card_);
    if (thread_)
        connect(thread_, &kit::CubitBase::changed, this, &ConversationSection::update);
    // The title and the rows read the catalogue: a change of language builds them again.
    followLanguage(this, [this](const AppL10n &) { update(); });
}

void ConversationSection::setExpanded(bool expanded)
{
    expanded_ = expanded;
    rows_->setVisible(expanded_);
}

void ConversationSection::update()
{
    const auto *loaded = thread_ ? std::get_if<ThreadLoaded>(&thread_->state()) : nullptr;
    const bool shown = loaded && loaded->hasSiblings();
    setVisible(shown);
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
    while (QLayoutItem *item = rowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto &messages = std::get<ThreadLoaded>(thread_->state()).messages;
    QPointer<ConversationSection> self(this);
    for (const MessageSummary &message : messages) {
        const bool current = message.id == messageId_;
        std::function<void()> open;
        if (!current) {
            const QString location = QStringLiteral("/mail/") + routeSegment(folderToken_) + u'/'
                                     + routeSegment(message.id);
            open = [self, location] {
                if (self && self->navigate)
                    self->navigate(location);
            };
        }
        rowsLayout_->addWidget(new ConversationRow(message, current, open, rows_));
    }
    const AppL10n texts = readingTexts(this);
    auto *clean = new QPushButton(texts.conversationCleanButton(), rows_);
    clean->setObjectName(QStringLiteral("cleanConversationButton"));
    clean->setProperty("variant", QStringLiteral("text"));
    setThemedIcon(clean, QStringLiteral("cleaning_services"), 16, QPalette::Link);
    connect(clean, &QPushButton::clicked, this, [self] {
        if (self)
            kit::startDetached(self->cleanUp(), lcConversation());
    });
    rowsLayout_->addWidget(clean, 0, Qt::AlignLeft);
}

QCoro::Task<> ConversationSection::cleanUp()
{
    const auto *loaded = thread_ ? std::get_if<ThreadLoaded>(&thread_->state()) : nullptr;
    if (!loaded)
        co_return;
    QPointer<ConversationSection> self(this);
    QPointer<ThreadCubit> thread(thread_);
    const AppL10n texts = readingTexts(this);
    NoticeHost *host = NoticeHost::ofWindow(this);
    QPointer<NoticeHost> notices(host);
    const bool confirmed = co_await confirmCleanUp(this, int(loaded->messages.size()));
    if (!confirmed || !thread)
        co_return;
    const int count = co_await thread->trashAll();
    if (count > 0) {
        // The list drops the conversation's rows as it reloads.
        if (auto bus = kit::diOrNull<MailRefreshBus>())
            bus->notifyListeners();
        if (self && self->navigate)
            self->navigate(QStringLiteral("/mail/") + routeSegment(self->folderToken_));
        if (notices)
            notices->showNotice(textNotice(texts.conversationCleaned(count)));
    } else if (notices) {
        notices->showNotice(textNotice(texts.conversationCleanFailed()));
    }
}
