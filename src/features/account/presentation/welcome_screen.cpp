/*
 * Builds a centred, scrollable page with one address field and two ways out, each a callback
 * supplied by the creator. The continue button and the Return key both lead to submit(), which
 * records the result of the check in showsError_ and passes the trimmed address on only if it was
 * accepted. readTexts() is the one place that fills the labels and shows or hides the error; it
 * runs at construction, on every show, on every submit and when the language changes.
 */
#include "features/account/presentation/welcome_screen.h"

#include "core/widgets/provided.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "kit/icons.h"
#include "l10n/l10n.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The brand tile's blue, the same in both looks.
constexpr QRgb kTileBlue = 0xFF0C60F7;

QWidget *brandTile(QWidget *parent)
{
    auto *tile = new QLabel(parent);
    tile->setObjectName(QStringLiteral("welcomeTile"));
    tile->setFixedSize(72, 72);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(kit::Icons::icon(QStringLiteral("mail"), Qt::white, 36).pixmap(36, 36));
    // name() gives the colour in the #rrggbb form a style sheet takes, here #0c60f7; the alpha
    // byte of the constant is dropped.
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 16px;").arg(QColor(kTileBlue).name()));
    return tile;
}

} // namespace

// Either callback may be empty: both are tested before they are called, and the button then simply
// leads nowhere.
WelcomeScreen::WelcomeScreen(std::function<void(const QString &)> onContinue, std::function<void()> onSkip,
                             QWidget *parent)
    : QWidget(parent), onContinue_(std::move(onContinue)), onSkip_(std::move(onSkip))
{
    setObjectName(QStringLiteral("welcomeScreen"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the inner page grow to the height of the viewport, so that the equal stretches above
    // and below the column can centre it. In a window too low for the column the page scrolls
    // instead.
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto *area = new QWidget(scroll);
    area->setBackgroundRole(QPalette::Base);
    auto *centring = new QVBoxLayout(area);
    centring->setContentsMargins(24, 24, 24, 24);
    auto *column = new QWidget(area);
    // With the margins of 24 on each side the page needs 400 + 48 = 448 px; a narrower viewport
    // scrolls sideways.
    column->setFixedWidth(400);
    centring->addStretch(1);
    centring->addWidget(column, 0, Qt::AlignHCenter);
    centring->addStretch(1);
    scroll->setWidget(area);

    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(brandTile(column), 0, Qt::AlignHCenter);
    layout->addSpacing(20);
    title_ = new QLabel(column);
    title_->setObjectName(QStringLiteral("welcomeTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(24);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    layout->addWidget(title_);
    layout->addSpacing(8);
    subtitle_ = new QLabel(column);
    subtitle_->setObjectName(QStringLiteral("welcomeSubtitle"));
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setAlignment(Qt::AlignCenter);
    subtitle_->setWordWrap(true);
    subtitle_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(subtitle_);
    layout->addSpacing(24);
    fieldLabel_ = new QLabel(column);
    fieldLabel_->setTextFormat(Qt::PlainText);
    layout->addWidget(fieldLabel_);
    layout->addSpacing(4);
    address_ = new QLineEdit(column);
    address_->setObjectName(QStringLiteral("welcomeEmailField"));
    address_->setPlaceholderText(QStringLiteral("name@example.com"));
    // A hint for on-screen keyboards only. It validates nothing on a hardware keyboard;
    // isAcceptedAddress() does that on submit.
    address_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    address_->setMinimumHeight(36);
    // The buddy link gives the field its accessible name and lets a mnemonic in the label move the
    // focus to it.
    fieldLabel_->setBuddy(address_);
    layout->addWidget(address_);
    error_ = new QLabel(column);
    error_->setObjectName(QStringLiteral("welcomeErrorText"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    // The error colour is not a palette role, so it is written into this label's WindowText each
    // time the theme callback runs.
    followTheme(error_, [error = error_](const ThemeRoles &roles) {
        QPalette errorPalette = error->palette();
        errorPalette.setColor(QPalette::WindowText, roles.error);
        error->setPalette(errorPalette);
    });
    error_->hide();
    layout->addWidget(error_);
    layout->addSpacing(16);
    continue_ = new QPushButton(column);
    continue_->setObjectName(QStringLiteral("welcomeContinueButton"));
    continue_->setProperty("variant", QStringLiteral("filled"));
    continue_->setCursor(Qt::PointingHandCursor);
    continue_->setMinimumHeight(40);
    layout->addWidget(continue_);
    layout->addSpacing(8);
    skip_ = new QPushButton(column);
    skip_->setObjectName(QStringLiteral("welcomeSkipButton"));
    skip_->setProperty("variant", QStringLiteral("text"));
    skip_->setCursor(Qt::PointingHandCursor);
    layout->addWidget(skip_);

    connect(continue_, &QPushButton::clicked, this, &WelcomeScreen::submit);
    connect(address_, &QLineEdit::returnPressed, this, &WelcomeScreen::submit);
    connect(skip_, &QPushButton::clicked, this, [this] {
        if (onSkip_)
            onSkip_();
    });
    // If no catalogue can be found from here yet, showEvent() looks for it again.
    readTexts();
    address_->setFocus();
}

// Expects a text already trimmed: "a@ " would pass with its trailing space. "a@b" and "a@@b" are
// accepted; "@b", "a@" and an empty text are not.
bool WelcomeScreen::isAcceptedAddress(const QString &trimmed)
{
    return trimmed.contains(u'@') && !trimmed.startsWith(u'@') && !trimmed.endsWith(u'@');
}

void WelcomeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    readTexts();
    // Focus is requested again on every show, so the user can type at once when the page comes
    // back.
    address_->setFocus();
}

void WelcomeScreen::submit()
{
    const QString address = address_->text().trimmed();
    // Kept as a field so that a later readTexts(), after a language change for instance, leaves
    // the error as it was. Typing does not clear it; the next submit decides again.
    showsError_ = !isAcceptedAddress(address);
    // Runs before the callback, so an earlier error is already hidden when onContinue_ takes over.
    readTexts();
    if (!showsError_ && onContinue_)
        onContinue_(address);
}

void WelcomeScreen::readTexts()
{
    // The page may be on screen when the language changes: once the catalogue is found it is
    // followed. Without one (a page shown alone) the system language's texts are used.
    AppL10n t = L10n().current();
    if (const L10n *l10n = provided<L10n>(this)) {
        // readTexts() runs many times. Without UniqueConnection each pass would add a connection,
        // and one language change would then call it several times. Qt can detect the duplicate
        // because the slot is a member function and not a lambda.
        connect(l10n, &L10n::changed, this, &WelcomeScreen::readTexts, Qt::UniqueConnection);
        t = l10n->current();
    }
    title_->setText(t.welcomeTitle());
    subtitle_->setText(t.welcomeSubtitle());
    fieldLabel_->setText(t.commonEmailAddress());
    continue_->setText(t.addAccountContinue());
    skip_->setText(t.welcomeSkip());
    error_->setText(t.welcomeError());
    error_->setVisible(showsError_);
}
