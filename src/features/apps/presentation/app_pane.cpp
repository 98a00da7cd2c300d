/*
 * Shows one suite app beside the message, under a header with a pin and a close button. The pane
 * keeps no pin or open state of its own: its buttons call the controller, whose notification comes
 * back through followPin() to update the pin button. The app is fixed at construction and decides
 * the content, either the talk sharing view or a short text. Later changes of message are passed
 * on by setMessage().
 */
#include "features/apps/presentation/app_pane.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/provided.h"
#include "features/apps/application/app_pane_controller.h"
#include "features/apps/presentation/app_view_parts.h"
#include "features/apps/presentation/talk_share_app.h"
#include "kit/icons.h"
#include "l10n/l10n.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

QString AppPane::iconFor(const QString &iconKey)
{
    if (iconKey == QLatin1String("talk"))
        return QStringLiteral("chat_bubble_outline");
    if (iconKey == QLatin1String("calendar"))
        return QStringLiteral("calendar_today");
    if (iconKey == QLatin1String("files"))
        return QStringLiteral("folder");
    // An empty key also ends here, as when the catalogue entry had no "iconKey".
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
    row->addWidget(app_parts::appIcon(app_, header));
    row->addWidget(app_parts::appTitle(app_, QStringLiteral("appPaneTitle"), header), 1);
    pin_ = app_parts::headerButton(QStringLiteral("appPanePin"), header);
    // The handler does not touch the button's look; togglePinned() notifies, and followPin() then
    // redraws it.
    connect(pin_, &QToolButton::clicked, this, [this] {
        if (controller_)
            controller_->togglePinned();
    });
    row->addWidget(pin_);
    auto *close = app_parts::closeButton(QStringLiteral("appPaneClose"), t.readingClose(), header);
    connect(close, &QToolButton::clicked, this, [this] {
        if (controller_)
            controller_->close();
    });
    row->addWidget(close);
    column->addWidget(header);

    column->addWidget(app_parts::headerDivider(this));

    QWidget *content = nullptr;
    // The view needs both the right id and a repository. "talk-share" without a repository gets
    // the unavailable text below, and another id gets the unsupported one. talkShare_ is set in
    // this branch alone.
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
    // The stretch gives the content all the height that the header and divider leave.
    column->addWidget(content, 1);

    if (controller_)
        connect(controller_, &kit::ChangeNotifier::notified, this, &AppPane::followPin);
    // The controller may already be pinned when the pane is built, and no notification would
    // follow; this first call also gives the button its icon and tooltip.
    followPin();
}

// With another app there is no view to tell, and the message is dropped.
void AppPane::setMessage(std::optional<MessageSummary> message)
{
    if (talkShare_)
        talkShare_->setMessage(std::move(message));
}

QIcon AppPane::pinIcon(bool pinned, const QColor &colour)
{
    if (!pinned)
        return kit::Icons::icon(QStringLiteral("push_pin"), colour, 16);
    // The icon font has no struck-out pin: the pin with a slash across it, the glyph cleared
    // along the slash so that the two read apart. Made once per colour.
    constexpr int size = 16;
    // The ratio is part of the cache key below, so a pixmap made for one pixel density is not
    // reused for another.
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    // The map is on the heap and is not deleted, so its icons are not destroyed during static
    // destruction, when the application object is already gone.
    static auto &made = *new QHash<QString, QIcon>;
    // Opaque black at a ratio of 2 gives the key "ff000000|2".
    const QString key = QString::number(colour.rgba(), 16) + QLatin1Char('|') + QString::number(dpr);
    if (const auto it = made.constFind(key); it != made.constEnd())
        return *it;
    // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 1.5 it holds
    // 24 by 24 pixels, while the drawing below still uses coordinates from 0 to 16.
    QPixmap pixmap(int(size * dpr), int(size * dpr));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    kit::Icons::icon(QStringLiteral("push_pin"), colour, size).paint(&p, QRect(0, 0, size, size));
    const QLineF slash(2.5, 2.5, size - 2.5, size - 2.5);
    // Clear erases whatever the pen's colour. The 4 px stroke is moved one pixel right and up,
    // about 1.4 px off the slash, so it clears from 0.6 px on one side to 3.4 px on the other. The
    // slash drawn next covers 0.8 px each way, which leaves a gap of about 2.6 px on its upper
    // right.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(slash.translated(1, -1));
    // Without going back to SourceOver the second stroke would erase as well, and no slash would
    // be seen.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(slash);
    p.end();
    // Tested before the insertion, so the map holds at most 17 icons. Emptying it costs only a
    // redraw of those still needed.
    if (made.size() > 16)
        made.clear();
    return *made.insert(key, QIcon(pixmap));
}

// Runs on every notification of the controller, also those about the catalogue or the open app, so
// it reads the state afresh and may run when nothing about the pin has changed.
void AppPane::followPin()
{
    // Without a controller the pane counts as unpinned.
    const bool pinned = controller_ && controller_->pinned();
    const AppL10n t = viewTexts(this);
    // Pinned, the button offers to unpin: it shows the unpin glyph.
    pin_->setIcon(pinIcon(pinned, palette().color(QPalette::WindowText)));
    pin_->setToolTip(pinned ? t.ribbonUnpin() : t.ribbonPin());
    pin_->setProperty("pinned", pinned);
}
