#include "features/apps/presentation/app_pane.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/provided.h"
#include "features/apps/application/app_pane_controller.h"
#include "features/apps/presentation/talk_share_app.h"
#include "kit/icons.h"
#include "l10n/l10n.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *headerButton(const QString &key, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(key);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(16, 16));
    return b;
}

} // namespace

QString AppPane::iconFor(const QString &iconKey)
{
    if (iconKey == QLatin1String("talk"))
        return QStringLiteral("chat_bubble_outline");
    if (iconKey == QLatin1String("calendar"))
        return QStringLiteral("calendar_today");
    if (iconKey == QLatin1String("files"))
        return QStringLiteral("folder");
    return QStringLiteral("apps");
}

AppPane::AppPane(AppPaneController *controller, MailApp app, std::optional<MessageSummary> message,
                 std::shared_ptr<TalkShareRepository> talk, QWidget *parent)
    : QWidget(parent), controller_(controller), app_(std::move(app))
{
    setObjectName(QStringLiteral("appPane"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    const AppL10n t = viewTexts(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 6, 4, 6);
    row->setSpacing(8);
    auto *icon = new QLabel(header);
    icon->setPixmap(
        kit::Icons::icon(iconFor(app_.iconKey), palette().color(QPalette::Link), 16).pixmap(16, 16));
    row->addWidget(icon);
    auto *title = new QLabel(header);
    title->setObjectName(QStringLiteral("appPaneTitle"));
    title->setTextFormat(Qt::PlainText);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setText(app_.name);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1);
    pin_ = headerButton(QStringLiteral("appPanePin"), header);
    connect(pin_, &QToolButton::clicked, this, [this] {
        if (controller_)
            controller_->togglePinned();
    });
    row->addWidget(pin_);
    auto *close = headerButton(QStringLiteral("appPaneClose"), header);
    close->setIcon(kit::Icons::icon(QStringLiteral("close"), palette().color(QPalette::WindowText), 16));
    close->setToolTip(t.readingClose());
    connect(close, &QToolButton::clicked, this, [this] {
        if (controller_)
            controller_->close();
    });
    row->addWidget(close);
    column->addWidget(header);

    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    divider->setBackgroundRole(QPalette::Midlight);
    column->addWidget(divider);

    QWidget *content = nullptr;
    if (app_.id == QLatin1String("talk-share") && talk) {
        talkShare_ = new TalkShareApp(std::move(talk), std::move(message), this);
        content = talkShare_;
    } else {
        content = new QWidget(this);
        auto *padding = new QVBoxLayout(content);
        padding->setContentsMargins(16, 16, 16, 16);
        auto *unsupported = new QLabel(app_.id == QLatin1String("talk-share")
                                           ? t.appPaneRerurovurIndisponible()
                                           : t.appPaneNonPriseEnCharge(),
                                       content);
        unsupported->setObjectName(QStringLiteral("appPaneUnsupported"));
        unsupported->setTextFormat(Qt::PlainText);
        unsupported->setWordWrap(true);
        padding->addWidget(unsupported);
        padding->addStretch(1);
    }
    column->addWidget(content, 1);

    if (controller_)
        connect(controller_, &kit::ChangeNotifier::notified, this, &AppPane::followPin);
    followPin();
}

void AppPane::setMessage(std::optional<MessageSummary> message)
{
    if (talkShare_)
        talkShare_->setMessage(std::move(message));
}

void AppPane::followPin()
{
    const bool pinned = controller_ && controller_->pinned();
    const AppL10n t = viewTexts(this);
    // The same glyph; a pinned pane draws it in the accent colour.
    pin_->setIcon(kit::Icons::icon(QStringLiteral("push_pin"),
                                   palette().color(pinned ? QPalette::Link : QPalette::WindowText), 16));
    pin_->setToolTip(pinned ? t.ribbonUnpin() : t.ribbonPin());
    pin_->setProperty("pinned", pinned);
}
