/*
 * Shows an icon, a message and a retry button, centred in the pane. The constructor only builds
 * the widgets; refresh() fills in wording and icons, and runs on a new error, a theme switch or a
 * language change. The error is stored rather than its text, so the message can be worded again in
 * another language.
 */
#include "features/account/presentation/folder_sidebar_error.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "kit/icons.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// followTheme() is called last because refresh() uses the three child pointers, which have no
// value before they are created here.
FolderSidebarError::FolderSidebarError(std::function<void()> retry, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("folderSidebarError"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addStretch(1);
    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("folderSidebarErrorIcon"));
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("folderSidebarErrorText"));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignCenter);
    text_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(text_);
    retry_ = new QPushButton(this);
    retry_->setObjectName(QStringLiteral("folderSidebarRetryButton"));
    retry_->setProperty("variant", QStringLiteral("outlined"));
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // An empty retry function is allowed and makes the button do nothing; calling it unchecked
    // would throw std::bad_function_call.
    connect(retry_, &QPushButton::clicked, this, [retry = std::move(retry)] {
        if (retry)
            retry();
    });
    // Its icons are drawn in the theme's colours: a switch draws them again.
    followTheme(this, [this](const ThemeRoles &) { refresh(); });
}

// Kinds without a wording of their own fall back to the general loading message.
QString FolderSidebarError::message(const AppL10n &texts, const AppError &error)
{
    switch (error.kind()) {
    case AppErrorKind::network:
        return texts.folderErrorNetwork();
    case AppErrorKind::timeout:
        return texts.folderErrorTimeout();
    case AppErrorKind::unauthorized:
        return texts.folderErrorSession();
    case AppErrorKind::forbidden:
        return texts.folderErrorForbidden();
    case AppErrorKind::notFound:
        return texts.folderErrorNotFound();
    case AppErrorKind::server:
        return texts.folderErrorServer();
    default:
        return texts.folderErrorLoad();
    }
}

void FolderSidebarError::setError(const AppError &error)
{
    error_ = error;
    refresh();
}

// The pixmap has its colour baked in, so it must be drawn anew when the palette changes. Before
// the first setError() the general message is used.
void FolderSidebarError::refresh()
{
    const AppL10n texts = viewTexts(this);
    icon_->setPixmap(
        kit::Icons::icon(QStringLiteral("error_outline"), ThemeRoles::of(palette()).error, 40).pixmap(40, 40));
    text_->setText(error_ ? message(texts, *error_) : texts.folderErrorLoad());
    retry_->setText(texts.actionRetry());
    retry_->setIcon(kit::Icons::icon(QStringLiteral("sync"), palette().color(QPalette::Highlight), 16));
}

void FolderSidebarError::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        refresh();
}
