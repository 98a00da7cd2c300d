/*
 * Runs a two-step sign-in, e-mail then password, with a code field that appears when the server
 * asks for one. The constructor builds all the widgets, and the first show looks up whatever
 * session and catalogue were not passed in. Both steps live in the same card and setStep swaps
 * their visibility, so typed text survives going back. submit() locks the controls, awaits the
 * session's login, and then either shows an error or leaves through the router. The state kept in
 * busy_, step_ and codeShown_ decides what the controls show and what a submission sends.
 */
#include "features/auth/presentation/login_screen.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/auth/auth_events.h"
#include "core/error/app_error.h"
#include "core/hub/desktop_hand_off.h"
#include "core/hub/hub_links.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/provided.h"
#include "features/auth/application/session_cubit.h"
#include "features/auth/presentation/brand_backdrop.h"
#include "features/auth/presentation/brand_mark.h"
#include "features/auth/presentation/brand_pane.h"
#include "features/auth/presentation/login_card.h"
#include "kit/exception_text.h"
#include "kit/icons.h"
#include "kit/router.h"
#include "kit/service_registry.h"
#include "l10n/l10n.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcLoginScreen, "LoginScreen")

// The screen's fields are outlined rather than filled, the focused outline in the accent.
const char *kLocalStyle = R"(
QLineEdit { background: transparent; border: 1px solid palette(mid); border-radius: 4px; padding: 12px; }
QLineEdit:focus { border: 2px solid palette(highlight); padding: 11px; }
QLabel#loginFieldCaption { color: palette(dark); font-size: 12px; }
QLabel#loginMfaHelperText { color: palette(dark); font-size: 12px; }
QToolButton#loginPasswordVisibility { border: none; background: transparent; }
)";

// Plain text format matters here: these labels also show the typed e-mail address and error
// messages, which must appear literally and not as markup.
QLabel *plainLabel(QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel *caption(QWidget *parent)
{
    auto *label = plainLabel(parent, QStringLiteral("loginFieldCaption"));
    label->setWordWrap(false);
    return label;
}

QPushButton *button(QWidget *parent, const QString &objectName, const char *variant)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(objectName);
    b->setProperty("variant", QString::fromLatin1(variant));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setProperty("role", QStringLiteral("divider"));
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

} // namespace

// Leaves the session and the catalogue null, so ensureDependencies looks them up when the screen
// is first shown.
LoginScreen::LoginScreen(kit::Router *router, QWidget *parent) : LoginScreen(router, nullptr, nullptr, parent)
{}

// With a catalogue given, the texts are set at once. Without one the labels stay empty until the
// first show event. A null router is accepted too, and leave() then does nothing.
LoginScreen::LoginScreen(kit::Router *router, SessionCubit *session, L10n *l10n, QWidget *parent)
    : QWidget(parent), router_(router), session_(session), l10n_(l10n)
{
    setObjectName(QStringLiteral("loginScreen"));
    setAutoFillBackground(true);
    hubOpener_ = [](QString path) { return HubLinks::ouvrir(std::move(path)); };
    build();
    if (l10n_)
        retranslate();
}

LoginScreen::~LoginScreen() = default;

// The order of the calls matters: the card must exist before its layout, and all the controls
// before connectControls and applyLayout use them.
void LoginScreen::build()
{
    setStyleSheet(QString::fromLatin1(kLocalStyle));
    backdrop_ = new BrandBackdrop(this);
    brandPane_ = new BrandPane(this);
    buildScrollingCard();

    auto *form = new QVBoxLayout(card_);
    form->setSpacing(12);
    form->setContentsMargins(0, 0, 0, 0);
    // Must come first, because it also creates title_, subtitle_ and the two banners that the next
    // lines add.
    form->addWidget(buildHeading());
    form->addWidget(title_);
    form->addWidget(subtitle_);
    form->addSpacing(4);
    form->addWidget(infoBanner_);
    form->addWidget(errorBanner_);
    form->addWidget(buildEmailStep());
    form->addWidget(buildPasswordStep());
    form->addStretch(1);

    connectControls();
    emailField_->setFocus();
    // Comes after the form layout is installed, since setRaised writes its margins into that
    // layout and replaces the zeros set above.
    applyLayout();
}

// The form sits on a card, centred in an area that scrolls when the window is too short.
void LoginScreen::buildScrollingCard()
{
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("loginScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // Lets the holder grow to the viewport, so the card is centred when there is room, and scrolls
    // when its content needs more height.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#loginCentre "
                                          "{ background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    auto *centre = new QWidget;
    centre->setObjectName(QStringLiteral("loginCentre"));
    centre->setAutoFillBackground(false);
    auto *centreLayout = new QGridLayout(centre);
    centreLayout->setContentsMargins(24, 24, 24, 24);
    card_ = new LoginCard(centre);
    centreLayout->addWidget(card_, 0, 0, Qt::AlignCenter);
    scroll_->setWidget(centre);
}

// Headings: the narrow layout shows the brand mark and the application's name, the wide one
// (whose brand pane already shows them) a plain title; then the step's subtitle and the two
// banners. Returns the brand heading; the others are kept in their members.
QWidget *LoginScreen::buildHeading()
{
    brandHeading_ = new QWidget(card_);
    brandHeading_->setObjectName(QStringLiteral("loginBrandHeading"));
    auto *brandColumn = new QVBoxLayout(brandHeading_);
    brandColumn->setContentsMargins(0, 0, 0, 0);
    brandColumn->setSpacing(8);
    brandColumn->addWidget(new BrandMark(72, brandHeading_), 0, Qt::AlignHCenter);
    appTitle_ = plainLabel(brandHeading_, QStringLiteral("loginAppTitle"));
    appTitle_->setAlignment(Qt::AlignHCenter);
    QFont appFont = appTitle_->font();
    appFont.setPixelSize(24);
    appFont.setWeight(QFont::Bold);
    appTitle_->setFont(appFont);
    brandColumn->addWidget(appTitle_);

    title_ = plainLabel(card_, QStringLiteral("loginTitle"));
    QFont titleFont = title_->font();
    titleFont.setPixelSize(24);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);

    subtitle_ = plainLabel(card_, QStringLiteral("loginStepSubtitle"));
    subtitle_->setStyleSheet(QStringLiteral("color: palette(dark);"));

    infoBanner_ = plainLabel(card_, QStringLiteral("loginInfoBanner"));
    infoBanner_->setProperty("role", QStringLiteral("infoBanner"));
    // Hidden explicitly, so that showing the screen does not show it. setInfo and setError make
    // the banners visible when there is a message.
    infoBanner_->hide();
    errorBanner_ = plainLabel(card_, QStringLiteral("loginErrorBanner"));
    errorBanner_->setProperty("role", QStringLiteral("errorBanner"));
    errorBanner_->hide();
    return brandHeading_;
}

// The e-mail step. It stays in the view on the password step, hidden.
QWidget *LoginScreen::buildEmailStep()
{
    emailBlock_ = new QWidget(card_);
    emailBlock_->setObjectName(QStringLiteral("loginEmailBlock"));
    auto *email = new QVBoxLayout(emailBlock_);
    email->setContentsMargins(0, 0, 0, 0);
    email->setSpacing(8);
    emailLabel_ = caption(emailBlock_);
    email->addWidget(emailLabel_);
    emailField_ = new QLineEdit(emailBlock_);
    emailField_->setObjectName(QStringLiteral("loginEmailField"));
    emailField_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    email->addWidget(emailField_);
    email->addSpacing(8);
    continueButton_ = button(emailBlock_, QStringLiteral("loginContinueButton"), "filled");
    email->addWidget(continueButton_);
    auto *separator = new QHBoxLayout;
    separator->setSpacing(12);
    separator->addWidget(divider(emailBlock_), 1, Qt::AlignVCenter);
    orLabel_ = plainLabel(emailBlock_, QStringLiteral("loginOrLabel"));
    orLabel_->setWordWrap(false);
    orLabel_->setStyleSheet(QStringLiteral("color: palette(dark);"));
    separator->addWidget(orLabel_);
    separator->addWidget(divider(emailBlock_), 1, Qt::AlignVCenter);
    email->addLayout(separator);
    addOtherButton_ = button(emailBlock_, QStringLiteral("loginAddOtherProvider"), "outlined");
    email->addWidget(addOtherButton_);
    return emailBlock_;
}

QWidget *LoginScreen::buildPasswordStep()
{
    passwordBlock_ = new QWidget(card_);
    passwordBlock_->setObjectName(QStringLiteral("loginPasswordBlock"));
    auto *password = new QVBoxLayout(passwordBlock_);
    password->setContentsMargins(0, 0, 0, 0);
    password->setSpacing(8);
    changeEmailButton_ = button(passwordBlock_, QStringLiteral("loginChangeEmailButton"), "text");
    password->addWidget(changeEmailButton_, 0, Qt::AlignLeft);
    passwordLabel_ = caption(passwordBlock_);
    password->addWidget(passwordLabel_);
    // The show/hide button sits over the field without being its child, so it stays usable
    // while the field is disabled.
    auto *passwordRow = new QWidget(passwordBlock_);
    auto *rowGrid = new QGridLayout(passwordRow);
    rowGrid->setContentsMargins(0, 0, 0, 0);
    passwordField_ = new QLineEdit(passwordRow);
    passwordField_->setObjectName(QStringLiteral("loginPasswordField"));
    passwordField_->setEchoMode(QLineEdit::Password);
    // Keeps 36 pixels free on the right so that typed text does not run under the 20-pixel
    // visibility icon.
    passwordField_->setTextMargins(0, 0, 36, 0);
    rowGrid->addWidget(passwordField_, 0, 0);
    passwordToggle_ = new QToolButton(passwordRow);
    passwordToggle_->setObjectName(QStringLiteral("loginPasswordVisibility"));
    passwordToggle_->setAutoRaise(true);
    passwordToggle_->setCursor(Qt::PointingHandCursor);
    passwordToggle_->setIconSize(QSize(20, 20));
    // Uses the same grid cell as the field, which places the button over its right end. The
    // raise() below keeps it on top to receive the clicks.
    rowGrid->addWidget(passwordToggle_, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    rowGrid->setColumnStretch(0, 1);
    passwordToggle_->raise();
    password->addWidget(passwordRow);
    forgotButton_ = button(passwordBlock_, QStringLiteral("loginForgotPassword"), "text");
    password->addWidget(forgotButton_, 0, Qt::AlignRight);
    password->addWidget(buildCodeBlock(passwordBlock_));

    password->addSpacing(8);
    submitButton_ = button(passwordBlock_, QStringLiteral("loginSubmitButton"), "filled");
    // A layout inside the button centres the progress ring on it. setBusy blanks the button's text
    // while the ring is visible, so the two do not overlap.
    auto *submitLayout = new QHBoxLayout(submitButton_);
    submitLayout->setContentsMargins(0, 0, 0, 0);
    submitProgress_ = new ProgressRing(20, 2.5, submitButton_, QPalette::ButtonText);
    submitProgress_->setObjectName(QStringLiteral("busyIndicator"));
    submitLayout->addWidget(submitProgress_, 0, Qt::AlignCenter);
    submitProgress_->hide();
    password->addWidget(submitButton_);
    passwordBlock_->hide();
    return passwordBlock_;
}

// The second-factor code, shown once the server asks for one.
QWidget *LoginScreen::buildCodeBlock(QWidget *parent)
{
    // Starts hidden inside the password step. showCodeField reveals it, and submit() ignores its
    // content until then.
    mfaBlock_ = new QWidget(parent);
    mfaBlock_->setObjectName(QStringLiteral("loginMfaBlock"));
    auto *mfa = new QVBoxLayout(mfaBlock_);
    mfa->setContentsMargins(0, 0, 0, 0);
    mfa->setSpacing(6);
    mfaLabel_ = caption(mfaBlock_);
    mfa->addWidget(mfaLabel_);
    mfaField_ = new QLineEdit(mfaBlock_);
    mfaField_->setObjectName(QStringLiteral("loginMfaField"));
    mfaField_->setMaxLength(kMfaMaxLength);
    mfaField_->setInputMethodHints(Qt::ImhDigitsOnly);
    mfa->addWidget(mfaField_);
    mfaHelper_ = plainLabel(mfaBlock_, QStringLiteral("loginMfaHelperText"));
    mfa->addWidget(mfaHelper_);
    mfaBlock_->hide();
    return mfaBlock_;
}

// Return in the e-mail field acts like the continue button, and Return in the password or code
// field acts like the submit button.
void LoginScreen::connectControls()
{
    connect(emailField_, &QLineEdit::returnPressed, this, [this] {
        if (!busy_)
            continueToPassword();
    });
    connect(continueButton_, &QPushButton::clicked, this, &LoginScreen::continueToPassword);
    connect(addOtherButton_, &QPushButton::clicked, this, &LoginScreen::addOtherAccount);
    connect(changeEmailButton_, &QPushButton::clicked, this, &LoginScreen::changeEmail);
    connect(forgotButton_, &QPushButton::clicked, this, &LoginScreen::openForgotPassword);
    connect(passwordToggle_, &QToolButton::clicked, this, [this] {
        passwordHidden_ = !passwordHidden_;
        passwordField_->setEchoMode(passwordHidden_ ? QLineEdit::Password : QLineEdit::Normal);
        updatePasswordToggle();
    });
    // The guard stops a second sign-in from starting while one is running: submit() sets busy_
    // before it first suspends. The task it returns is dropped here, because a QCoro task starts
    // at once and runs on without its task object.
    const auto submitUnlessBusy = [this] {
        if (!busy_)
            submit();
    };
    connect(passwordField_, &QLineEdit::returnPressed, this, submitUnlessBusy);
    connect(mfaField_, &QLineEdit::returnPressed, this, submitUnlessBusy);
    connect(submitButton_, &QPushButton::clicked, this, submitUnlessBusy);
}

// Runs its body once, on the first show. Objects passed to the constructor are kept, and only
// missing ones are looked up. The session may still be null afterwards, in which case submit()
// reports a general failure.
void LoginScreen::ensureDependencies()
{
    if (dependenciesResolved_)
        return;
    // Set before the work, so that later show events do not connect the signals a second time.
    dependenciesResolved_ = true;
    if (!session_)
        session_ = provided<SessionCubit>(this);
    if (!l10n_)
        l10n_ = provided<L10n>(this);
    if (!l10n_) {
        // Last resort, so that l10n_ is not null for the connection below. The screen is its
        // parent and deletes it.
        ownL10n_ = new L10n(this);
        l10n_ = ownL10n_;
    }
    connect(l10n_, &L10n::changed, this, &LoginScreen::retranslate);
    if (session_)
        connect(session_, &kit::CubitBase::changed, this, &LoginScreen::onSessionChanged);
    try {
        if (auto events = kit::diOrNull<AuthEvents>(); events && events->takeExpiredFlag())
            setInfo(texts().loginSessionExpired());
    } catch (...) {
        // Only the word on why the session ended is missing: the sign-in itself is unaffected.
        qCWarning(lcLoginScreen).noquote()
            << "Avis de fin de session indisponible :" << kit::currentExceptionText();
    }
    // Needed even when the constructor has already set the texts, because it fills the labels in
    // the case where the catalogue was found only now.
    retranslate();
    emailField_->setFocus();
}

const AppL10n &LoginScreen::texts() const
{
    if (l10n_)
        return l10n_->current();
    // Only before the screen is first shown without a catalogue given.
    return L10n::program().current();
}

// Show events come again each time the screen reappears, and ensureDependencies returns early on
// those.
void LoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ensureDependencies();
}

void LoginScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

// Called on each resize. Visibility, margins and width limits change only when the width crosses
// kWideBreakpoint, while the geometry is recomputed each time.
void LoginScreen::applyLayout()
{
    const bool wide = width() >= kWideBreakpoint;
    // layoutApplied_ forces the first pass, when wide_ does not yet describe a layout that was
    // applied.
    if (!layoutApplied_ || wide != wide_) {
        layoutApplied_ = true;
        wide_ = wide;
        brandPane_->setVisible(wide);
        backdrop_->setVisible(!wide);
        brandHeading_->setVisible(!wide);
        title_->setVisible(wide);
        card_->setRaised(!wide);
        // The raised card's margins take 2 * (12 + 24) = 72 of its width. Adding them to the
        // limits keeps the form itself equally wide in both layouts: the minimum of 280 becomes
        // 352 for the narrow card.
        const int frame = wide ? 0 : 2 * (LoginCard::kShadow + LoginCard::kPadding);
        card_->setMaximumWidth(kFormMaxWidth + frame);
        card_->setMinimumWidth(qMin(kFormMaxWidth + frame, 280 + frame));
        card_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    const int w = width();
    const int h = height();
    if (wide) {
        brandPane_->setGeometry(0, 0, w / 2, h);
        // Subtracting the left half, not halving again, leaves no gap at odd widths: 1001 gives
        // 500 for the pane and 501 for the form.
        scroll_->setGeometry(w / 2, 0, w - w / 2, h);
    } else {
        backdrop_->setGeometry(0, 0, w, h);
        scroll_->setGeometry(0, 0, w, h);
    }
    // Keeps the form above the backdrop, which fills the same area in the narrow layout.
    scroll_->raise();
}

// Can run at any moment, since the catalogue's change signal calls it. The submit text and the
// subtitle are therefore derived from busy_ and step_ and not simply reset.
void LoginScreen::retranslate()
{
    const AppL10n &t = texts();
    brandPane_->setTexts(t);
    appTitle_->setText(t.appTitle());
    title_->setText(t.loginTitle());
    emailLabel_->setText(t.commonEmailAddress());
    emailField_->setAccessibleName(t.commonEmailAddress());
    continueButton_->setText(t.addAccountContinue());
    orLabel_->setText(t.loginOr());
    addOtherButton_->setText(t.loginAddOtherAccount());
    addOtherButton_->setIcon(
        kit::Icons::icon(QStringLiteral("add"), palette().color(QPalette::Highlight), 18));
    changeEmailButton_->setText(t.loginChangeEmail());
    changeEmailButton_->setIcon(
        kit::Icons::icon(QStringLiteral("arrow_back"), palette().color(QPalette::Highlight), 18));
    passwordLabel_->setText(t.commonPassword());
    passwordField_->setAccessibleName(t.commonPassword());
    forgotButton_->setText(t.loginForgotPassword());
    mfaLabel_->setText(t.loginMfaLabel());
    mfaField_->setAccessibleName(t.loginMfaLabel());
    mfaHelper_->setText(t.loginMfaHelper());
    submitButton_->setText(busy_ ? QString() : t.loginSubmit());
    // The visible text is blank while busy, so the accessible name keeps the button identifiable.
    submitButton_->setAccessibleName(t.loginSubmit());
    subtitle_->setText(step_ == Step::email ? t.loginAddAccountSubtitle() : emailField_->text().trimmed());
    updatePasswordToggle();
}

// Icon and tooltip describe what a click will do, not the present state: a hidden password shows
// "visibility" and the text for showing it.
void LoginScreen::updatePasswordToggle()
{
    passwordToggle_->setIcon(
        kit::Icons::icon(passwordHidden_ ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                         palette().color(QPalette::Dark), 20));
    passwordToggle_->setToolTip(passwordHidden_ ? texts().loginShowPassword() : texts().loginHidePassword());
}

// Changes visibility and subtitle only and leaves the fields' contents alone. On the password step
// the subtitle is the trimmed address, so the user sees which account is being signed in.
void LoginScreen::setStep(Step step)
{
    step_ = step;
    emailBlock_->setVisible(step == Step::email);
    passwordBlock_->setVisible(step == Step::password);
    subtitle_->setText(step == Step::email ? texts().loginAddAccountSubtitle()
                                           : emailField_->text().trimmed());
}

// Locks or frees the controls that could start or alter a submission. The visibility toggle is
// left out on purpose and keeps working.
void LoginScreen::setBusy(bool busy)
{
    busy_ = busy;
    for (QWidget *w :
         std::initializer_list<QWidget *>{emailField_, continueButton_, addOtherButton_, changeEmailButton_,
                                          passwordField_, forgotButton_, mfaField_, submitButton_})
        w->setEnabled(!busy);
    submitButton_->setText(busy ? QString() : texts().loginSubmit());
    submitProgress_->setVisible(busy);
}

// Passing nullopt hides the banner. Visibility follows whether a value is present and not its
// content, so an empty string would show an empty banner.
void LoginScreen::setError(std::optional<QString> message)
{
    error_ = std::move(message);
    errorBanner_->setText(kit::withoutBidiControls(error_.value_or(QString())));
    errorBanner_->setVisible(error_.has_value());
}

void LoginScreen::setInfo(std::optional<QString> message)
{
    info_ = std::move(message);
    infoBanner_->setText(kit::withoutBidiControls(info_.value_or(QString())));
    infoBanner_->setVisible(info_.has_value());
}

// codeShown_ does more than track visibility: it makes submit() send the code, changes how
// messageFor words a refusal, and directs the focus after an error.
void LoginScreen::showCodeField()
{
    codeShown_ = true;
    mfaBlock_->show();
}

// The busy state disabled the fields, which took the focus away: give it back to the field
// the error is about, its text selected, so the user can type the correction at once.
void LoginScreen::focusFieldInError()
{
    QLineEdit *field = codeShown_ ? mfaField_ : passwordField_;
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

// The field keeps its text, but with codeShown_ false the next submission sends no code.
void LoginScreen::hideCodeField()
{
    codeShown_ = false;
    mfaBlock_->hide();
}

// Checks only that something other than spaces was typed. The form of the address is not examined
// here.
void LoginScreen::continueToPassword()
{
    if (emailField_->text().trimmed().isEmpty()) {
        setError(texts().loginEmailRequired());
        return;
    }
    setError(std::nullopt);
    setStep(Step::password);
    // Deferred to the next turn of the event loop, after the click or key press that led here has
    // been handled. Passing the field as context cancels the call if the field is destroyed first.
    QTimer::singleShot(0, passwordField_, [field = passwordField_] { field->setFocus(); });
}

// Also withdraws the code field, because the request for a code came from an attempt with the
// earlier address.
void LoginScreen::changeEmail()
{
    setStep(Step::email);
    setError(std::nullopt);
    hideCodeField();
    emailField_->setFocus();
}

// Only records the choice and explains it in the banner. The user still signs in as usual, and
// leave() then picks the add-account location.
void LoginScreen::addOtherAccount()
{
    addOtherAccount_ = true;
    setError(std::nullopt);
    setInfo(texts().loginAddOtherAccountInfo());
}

void LoginScreen::openForgotPassword()
{
    if (hubOpener_)
        DesktopHandOff::start(this, hubOpener_(QString::fromLatin1(kForgotPasswordPath)));
}

// Works on copies of the fields, held in the coroutine, so that nothing depends on the widgets
// while the login is pending. The password is not trimmed, because spaces may belong to it. Empty
// input returns before the screen becomes busy and without emitting submissionFinished.
QCoro::Task<> LoginScreen::submit()
{
    const QString email = emailField_->text().trimmed();
    const QString password = passwordField_->text();
    if (email.isEmpty() || password.isEmpty()) {
        setError(texts().loginCredentialsRequired());
        co_return;
    }
    setBusy(true);
    setError(std::nullopt);
    std::optional<QString> code;
    // An absent code and an empty one differ: without the code field nothing is sent, and with it
    // whatever was typed is sent, even if blank.
    if (codeShown_)
        code = mfaField_->text().trimmed();

    // The screen or the session can be destroyed while the login is pending. QPointer turns null
    // when that happens, where a plain pointer would dangle.
    QPointer<LoginScreen> self(this);
    QPointer<SessionCubit> session(session_);
    bool signedIn = false;
    std::optional<AppError> failure;
    bool otherFailure = false;
    // The handlers only record the outcome in locals. Showing it touches members, which must wait
    // until self has been checked below.
    try {
        if (!session)
            throw std::logic_error("no session holder");
        co_await session->login(email, password, code);
        signedIn = true;
    } catch (const AppError &error) {
        failure = error;
    } catch (...) {
        otherFailure = true;
    }
    if (!self)
        co_return;
    if (failure) {
        const std::optional<QString> &c = failure->code();
        // The field is shown before messageFor runs, so the message is chosen with codeShown_
        // already true. An error without a code matches neither string.
        if (c == QLatin1String("mfa_required") || c == QLatin1String("mfa_invalid"))
            showCodeField();
        setError(messageFor(*failure, codeShown_, texts()));
    } else if (otherFailure) {
        setError(texts().loginFailed());
    }
    // Must come before focusFieldInError, because a disabled field cannot take the focus.
    setBusy(false);
    if (failure || otherFailure)
        focusFieldInError();
    // Emitted after success and failure alike, once the banner and the controls are up to date and
    // before any navigation.
    Q_EMIT submissionFinished();
    // Leave on the completed call, not only on a status change: after an expiry in the
    // middle of a session the status may still read authenticated, so none would come.
    if (signedIn)
        leave();
}

// Handles a session that becomes authenticated without a submission from this screen.
void LoginScreen::onSessionChanged()
{
    // During a submission the completed call does the navigation.
    if (session_ && session_->state() == SessionStatus::authenticated && !busy_)
        leave();
}

void LoginScreen::leave()
{
    if (router_)
        router_->go(QString::fromLatin1(addOtherAccount_ ? kMailAddAccountLocation : kMailLocation));
}

// The server's code takes precedence over the error's kind. A forbidden error carrying
// "mfa_required" asks for the code, whereas the same kind without a known code falls through to
// the switch. An absent code becomes an empty string and matches none of the comparisons.
QString LoginScreen::messageFor(const AppError &error, bool codeFieldShown, const AppL10n &texts)
{
    const QString code = error.code().value_or(QString());
    if (code == QLatin1String("access_policy_denied") || code == QLatin1String("mfa_enrollment_required"))
        return mailErrorMessage(error); // the organisation's fixed texts
    if (code == QLatin1String("mfa_required"))
        return texts.loginMfaRequired();
    if (code == QLatin1String("mfa_invalid"))
        return texts.loginMfaInvalid();
    switch (error.kind()) {
    case AppErrorKind::network:
        return texts.loginServerUnreachable();
    case AppErrorKind::timeout:
        return texts.loginServerTimeout();
    case AppErrorKind::unauthorized:
    case AppErrorKind::forbidden:
        // The same refusal means different things at different stages: before the code field is
        // shown it blames the credentials, afterwards the code.
        return codeFieldShown ? texts.loginMfaInvalid() : texts.loginInvalidCredentials();
    case AppErrorKind::rateLimited:
        return texts.loginRateLimited();
    default:
        return texts.loginFailed();
    }
}
