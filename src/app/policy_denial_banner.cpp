#include "app/policy_denial_banner.h"

#include "core/error/app_error.h"
#include "features/auth/application/session_cubit.h"
#include "kit/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    icon_ = new QLabel(strip_);
    text_ = new QLabel(strip_);
    text_->setObjectName(QStringLiteral("policyDenialMessage"));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    retry_ = new QPushButton(QStringLiteral("Réessayer"), strip_);
    retry_->setObjectName(QStringLiteral("policyDenialRetry"));
    retry_->setFlat(true);
    row->addWidget(icon_);
    row->addWidget(text_, 1);
    row->addWidget(retry_);
    column->addWidget(strip_);
    if (child)
        column->addWidget(child, 1);

    connect(retry_, &QPushButton::clicked, this, [this] {
        [](SessionCubit *s) -> QCoro::Task<> {
            try {
                co_await s->checkSession();
            } catch (...) {
            }
        }(session_);
    });
    connect(session_, &kit::CubitBase::changed, this, &PolicyDenialBanner::render);
    render();
}

bool PolicyDenialBanner::isStripShown() const { return !strip_->isHidden(); }

QString PolicyDenialBanner::message() const
{
    const std::exception_ptr denial = session_->lastPolicyDenial();
    if (!denial)
        return kFallback;
    return mailErrorMessage(AppError::from(denial), kFallback);
}

void PolicyDenialBanner::render()
{
    const bool denied = session_->state() == SessionStatus::policyDenied;
    strip_->setVisible(denied);
    if (!denied)
        return;
    const QPalette pal = palette();
    QPalette stripPalette = strip_->palette();
    const QColor container(0xF9, 0xDE, 0xDC);
    const QColor onContainer(0x41, 0x0E, 0x0B);
    stripPalette.setColor(QPalette::Window, container);
    stripPalette.setColor(QPalette::WindowText, onContainer);
    stripPalette.setColor(QPalette::ButtonText, onContainer);
    strip_->setPalette(stripPalette);
    icon_->setPixmap(kit::Icons::icon(QStringLiteral("gpp_maybe"), onContainer, 20).pixmap(20, 20));
    text_->setText(message());
    Q_UNUSED(pal);
}
