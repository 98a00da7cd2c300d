#include "app/policy_denial_banner.h"
#include "kit/safe_html/untrusted_text.h"

#include "app/theme/mail_theme.h"
#include "core/desktop/desktop_window_chrome.h"
#include "core/desktop/shell_chrome.h"
#include "core/error/app_error.h"
#include "features/auth/application/session_cubit.h"
#include "kit/icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

PolicyDenialBanner::PolicyDenialBanner(SessionCubit *session, QWidget *child, QWidget *parent)
    : QWidget(parent), session_(session)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    strip_ = new QWidget(this);
    strip_->setObjectName(QStringLiteral("policyDenialBanner"));
    strip_->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(strip_);
    // The window buttons sit over the top right corner of every page.
    const int buttonsRoom = isDesktopWindowChrome() ? DesktopWindowChrome::kButtonsWidth : 0;
    row->setContentsMargins(16, 12, 16 + buttonsRoom, 12);
    row->setSpacing(12);
    icon_ = new QLabel(strip_);
    icon_->setFixedSize(20, 20);
    text_ = new QLabel(strip_);
    text_->setObjectName(QStringLiteral("policyDenialMessage"));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    retry_ = new QPushButton(kRetryText, strip_);
    retry_->setObjectName(QStringLiteral("policyDenialRetry"));
    retry_->setProperty("variant", QStringLiteral("text"));
    retry_->setCursor(Qt::PointingHandCursor);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 1);
    row->addWidget(retry_, 0, Qt::AlignVCenter);
    column->addWidget(strip_);
    if (child)
        column->addWidget(child, 1);
    else
        column->addStretch(1);

    colorAnimation_ = new QVariantAnimation(this);
    colorAnimation_->setDuration(MailTheme::kAnimationMs);
    connect(colorAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { paintStrip(value.value<QColor>()); });

    connect(retry_, &QPushButton::clicked, this, &PolicyDenialBanner::retry);
    connect(session_, &kit::CubitBase::changed, this, &PolicyDenialBanner::render);
    render();
}

void PolicyDenialBanner::retry()
{
    [](QPointer<PolicyDenialBanner> self, QPointer<SessionCubit> session) -> QCoro::Task<> {
        try {
            if (session)
                co_await session->checkSession();
        } catch (...) {
            // The check failed for another reason than the policy: the strip stays as it is.
        }
        // A new refusal keeps the state, so no change is announced: show its text anyway.
        if (self)
            self->render();
    }(this, session_);
}

bool PolicyDenialBanner::isStripShown() const
{
    return !strip_->isHidden();
}

QString PolicyDenialBanner::message() const
{
    const auto &denial = session_->lastPolicyDenial();
    if (!denial)
        return kFallback;
    return mailErrorMessage(AppError::from(std::make_exception_ptr(*denial)), kFallback);
}

void PolicyDenialBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !strip_->isHidden())
        render();
}

void PolicyDenialBanner::render()
{
    const bool denied = session_->state() == SessionStatus::policyDenied;
    strip_->setVisible(denied);
    if (!denied)
        return;
    const MailColorScheme &colors = MailTheme::current().colors();
    const QColor background = colors.errorContainer.isValid() ? colors.errorContainer : colors.error;
    foreground_ = colors.onErrorContainer.isValid() ? colors.onErrorContainer : colors.onError;
    text_->setText(kit::withoutBidiControls(message()));
    icon_->setPixmap(kit::Icons::icon(QStringLiteral("gpp_maybe"), foreground_, 20).pixmap(20, 20));

    if (background == targetColor_ && stripColor_.isValid()) {
        paintStrip(stripColor_);
        return;
    }
    targetColor_ = background;
    if (!stripColor_.isValid()) {
        colorAnimation_->stop();
        paintStrip(background);
        return;
    }
    colorAnimation_->stop();
    colorAnimation_->setStartValue(stripColor_);
    colorAnimation_->setEndValue(background);
    colorAnimation_->start();
}

void PolicyDenialBanner::paintStrip(const QColor &background)
{
    stripColor_ = background;
    QPalette p = strip_->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, foreground_);
    strip_->setPalette(p);
    text_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(foreground_.name()));
}
