/*
 * Walks the user through adding a mailbox on a full page: the address, then OAuth or the server
 * settings, the consent if needed, and a closing step. The steps are pages of one stack, built up
 * front. Buttons start coroutines on the cubit without waiting for them; its change signal brings
 * the outcome back to onState, which adjusts the page's own flags and calls render. render picks
 * the page and fills in its texts. Choices the cubit does not hold, such as the protocol or the
 * switch to manual settings, live in members here, so handlers that change what is shown call
 * render themselves. Leaving goes through the router, with the new account's id when there is one.
 */
#include "features/account/presentation/add_account_screen.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/hub/desktop_hand_off.h"
#include "core/hub/hub_links.h"
#include "core/realtime/mail_realtime_service.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/segmented_choice.h"
#include "core/widgets/snack_bar_sink.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/account/data/account_repository.h"
#include "features/account/presentation/add_account_form.h"
#include "kit/icons.h"
#include "kit/router.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcAddAccountScreen, "AddAccountScreen")

namespace {

constexpr int kColumnWidth = 460;
// The protocol names serve as the selector's keys, as visible text and as the value passed to
// connectImap, so a change of spelling reaches the cubit too.
const QString kImap = QStringLiteral("IMAP");
const QString kPop3 = QStringLiteral("POP3");
// The encryption names are the combo box's item data and the value passed to connectImap. What the
// user reads for SSL is a separate, translated text.
const QString kSsl = QStringLiteral("SSL");
const QString kStartTls = QStringLiteral("STARTTLS");

// Plain text format means that an address or provider name containing markup is shown literally
// instead of being rendered. The key becomes the object name by which render finds the label
// again. A pixelSize of 0 keeps the default font size.
QLabel *text(QWidget *parent, const QString &key = {}, int pixelSize = 0, bool bold = false)
{
    auto *label = new QLabel(parent);
    if (!key.isEmpty())
        label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    if (bold)
        f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
}

QLabel *secondary(QWidget *parent, const QString &key = {}, int pixelSize = 0)
{
    QLabel *label = text(parent, key, pixelSize);
    // A palette role rather than a fixed colour, so the muted tone follows a palette change
    // without a callback.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QPushButton *button(QWidget *parent, const QString &key, const QString &variant)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(key);
    b->setProperty("variant", variant);
    b->setCursor(Qt::PointingHandCursor);
    if (variant == u"filled")
        b->setMinimumHeight(40);
    return b;
}

QLineEdit *field(QWidget *parent, const QString &key)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(key);
    edit->setMinimumHeight(36);
    return edit;
}

// Shows a main button as ready or busy. The label is cleared while busy and not remembered, so the
// caller has to pass label and glyph again on the next call, as render does on each run.
void setPrimary(QPushButton *b, const QString &label, const QString &glyph, bool busy)
{
    const QColor colour = b->palette().color(QPalette::ButtonText);
    b->setText(busy ? QString() : label);
    if (busy)
        b->setIcon(busyRing(colour, 16));
    else if (!glyph.isEmpty())
        b->setIcon(kit::Icons::icon(glyph, colour, 16));
    else
        b->setIcon(QIcon());
    // busyRing with a diameter of 16 makes a picture 20 logical pixels wide, 16 plus a margin of 2
    // on either side. The icon size grows to match, otherwise the ring would be scaled down.
    b->setIconSize(busy ? QSize(20, 20) : QSize(16, 16));
}

// Sets colours of `widget` through `apply`, given the palette it inherits, now and after every
// theme change.
void followPalette(QWidget *widget, std::function<void(const QPalette &, const ThemeRoles &)> apply)
{
    followTheme(widget, [widget, apply = std::move(apply)](const ThemeRoles &roles) {
        // The palette comes from the parent because apply may put colours or a style sheet on the
        // widget itself, and these would feed into the next pass. A widget without a parent uses
        // the application's palette for its class.
        apply(widget->parentWidget() ? widget->parentWidget()->palette() : QApplication::palette(widget),
              roles);
    });
}

// A leading icon of `field` in the palette's muted colour, following the theme.
void leadingIcon(QLineEdit *field, const QString &glyph)
{
    // The action starts with an empty icon, as the glyph's colour depends on the theme; the
    // callback below draws it.
    QAction *action = field->addAction(QIcon(), QLineEdit::LeadingPosition);
    followPalette(field, [action, glyph](const QPalette &palette, const ThemeRoles &) {
        action->setIcon(kit::Icons::icon(glyph, palette.color(QPalette::PlaceholderText), 16));
    });
}

// The detected host for a protocol, or an empty text when there is no provider or it has no such
// host. Values other than POP3 read the IMAP host. onProtocolChanged compares this with the field
// to tell whether the user has edited it.
QString hostOf(const std::optional<DiscoveredProvider> &p, const QString &protocol)
{
    if (!p)
        return {};
    return (protocol == kPop3 ? p->pop3Host : p->imapHost).value_or(QString());
}

} // namespace

// Builds the whole page before listening to the cubit, because onState and render use the section
// widgets without null checks. A cubit handed in is used as it is; otherwise one is made from the
// registered services.
AddAccountScreen::AddAccountScreen(kit::Router *router, std::optional<QString> initialAddress,
                                   std::shared_ptr<AddAccountCubit> cubit, QWidget *parent)
    : QWidget(parent), router_(router), cubit_(std::move(cubit))
{
    setObjectName(QStringLiteral("addAccountScreen"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    if (!cubit_) {
        // The realtime service is looked up as optional: when there is none, the cubit is given a
        // null pointer.
        auto realtime = kit::diOrNull<MailRealtimeService>();
        cubit_ = std::make_shared<AddAccountCubit>(kit::di<AccountRepository>(), realtime.get());
    }

    QVBoxLayout *outer = formColumn(this, 0);
    auto *bar = new QWidget(this);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 8, 6);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("addAccountBackButton"));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    followPalette(back, [back](const QPalette &palette, const ThemeRoles &) {
        back->setIcon(kit::Icons::icon(QStringLiteral("arrow_back"), palette.color(QPalette::WindowText), 20));
    });
    back->setIconSize(QSize(20, 20));
    back->setMinimumSize(36, 36);
    auto *title = text(bar, QStringLiteral("addAccountTitle"), 18, true);
    title->setWordWrap(false);
    barRow->addWidget(back);
    barRow->addSpacing(8);
    barRow->addWidget(title, 1);
    outer->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width. Together with the stretches above and below the
    // stack, this centres the form while there is room and lets it scroll once it is taller than
    // the window.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *area = new QWidget(scroll);
    area->setBackgroundRole(QPalette::Base);
    auto *centring = new QVBoxLayout(area);
    centring->setContentsMargins(24, 24, 24, 24);
    sections_ = new QStackedWidget(area);
    sections_->setFixedWidth(kColumnWidth);
    centring->addStretch(1);
    centring->addWidget(sections_, 0, Qt::AlignHCenter);
    centring->addStretch(1);
    scroll->setWidget(area);
    outer->addWidget(scroll, 1);

    // The sections are created without a parent; the loop below adds them to the stack, which
    // takes ownership. Building them also fills busyOff_, banners_ and the field pointers that
    // render and the prefilled address need, so this comes before both.
    email_ = buildEmailSection();
    oauth_ = buildOAuthSection();
    server_ = buildServerSection();
    consent_ = buildConsentSection();
    done_ = buildDoneSection();
    for (QWidget *s : {email_, oauth_, server_, consent_, done_})
        sections_->addWidget(s);
    connect(back, &QToolButton::clicked, this, [this] { leave(); });
    // Since the handlers do not wait for the work they start, this connection is what brings
    // progress, errors and the next step back to the page.
    connect(cubit_.get(), &kit::CubitBase::changed, this, &AddAccountScreen::onState);

    // A prefilled address made of spaces counts as none: the field stays empty and no detection
    // starts.
    const QString initial = initialAddress.value_or(QString()).trimmed();
    if (!initial.isEmpty()) {
        address_->setText(initial);
        QPointer<AddAccountScreen> self(this);
        // Detection waits for the next turn of the event loop, so the constructor has returned
        // before the cubit is asked for anything. The timer is tied to this page and does not fire
        // once the page is destroyed.
        QTimer::singleShot(0, this, [self, initial] {
            if (self)
                kit::startDetached(self->cubit_->discover(initial), lcAddAccountScreen());
        });
    }
    // The labels were created empty and no change signal has arrived yet, so the first texts, page
    // and enabled states have to be set by hand.
    render();
}

AddAccountScreen::~AddAccountScreen()
{
    // The cubit is closed whether it was made here or handed in, so a caller that shares one must
    // not count on it after the page is gone.
    cubit_->close();
}

// The sections' object names double as their keys, for example "addAccountEmailStep" for the
// address step.
QString AddAccountScreen::currentSectionKey() const
{
    return sections_->currentWidget()->objectName();
}

// Makes a hidden banner and records it in banners_. The email, OAuth, server and consent sections
// have one each, and render writes the current error into all of them, so the section shown has it
// ready. They share one object name, so a lookup of the text must start from the banner, not from
// the page.
QWidget *AddAccountScreen::errorBanner(QWidget *parent)
{
    auto *banner = new QWidget(parent);
    banner->setObjectName(QStringLiteral("addAccountError"));
    banner->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    // The transparent glyph merely sets the label's size; the theme callback below draws the
    // visible one.
    QLabel *icon = formIconLabel(QStringLiteral("error_outline"), Qt::transparent, 16, banner);
    followTheme(banner, [banner, icon](const ThemeRoles &roles) {
        // The id selector keeps the background and rounded corners on the banner itself. Without
        // it, the labels inside would take them as well.
        banner->setStyleSheet(QStringLiteral("#addAccountError { background: %1; border-radius: 8px; }")
                                  .arg(roles.error.lighter(185).name()));
        icon->setPixmap(kit::Icons::icon(QStringLiteral("error_outline"), roles.error, 16).pixmap(16, 16));
    });
    row->addWidget(icon, 0, Qt::AlignTop);
    QLabel *message = text(banner, QStringLiteral("addAccountErrorText"), 12);
    QPalette p = message->palette();
    // The background is a lightened error colour whatever the theme, so the text gets a fixed dark
    // tone instead of the theme's own, which may be light.
    p.setColor(QPalette::WindowText, QColor(0x41, 0x0E, 0x0B));
    message->setPalette(p);
    row->addWidget(message, 1);
    banner->hide();
    banners_.append(banner);
    return banner;
}

// The OAuth and server sections both use this header. The two labels are handed back through the
// reference parameters, so that each section keeps its own pair in members for render to fill.
QWidget *AddAccountScreen::providerHeader(QLabel *&address, QLabel *&detected, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *avatar = formIconLabel(QStringLiteral("alternate_email"), Qt::transparent, 20, header);
    // Replaces the fixed size of 20 set by formIconLabel. The glyph stays 20 pixels wide in the
    // middle of a 40-pixel square, which the corner radius of 20 below turns into a disc.
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    followPalette(avatar, [avatar](const QPalette &palette, const ThemeRoles &) {
        avatar->setPixmap(
            kit::Icons::icon(QStringLiteral("alternate_email"), palette.color(QPalette::HighlightedText), 20)
                .pixmap(20, 20));
        avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;")
                                  .arg(palette.color(QPalette::Highlight).name()));
    });
    row->addWidget(avatar);
    auto *stack = new QVBoxLayout;
    stack->setSpacing(2);
    address = text(header, {}, 16, true);
    address->setWordWrap(false);
    detected = secondary(header, {}, 12);
    stack->addWidget(address);
    stack->addWidget(detected);
    row->addLayout(stack, 1);
    return header;
}

QWidget *AddAccountScreen::buildEmailSection()
{
    auto *s = new QWidget;
    s->setObjectName(QStringLiteral("addAccountEmailStep"));
    auto *v = formColumn(s, 0);
    v->addWidget(text(s, QStringLiteral("addAccountConnectTitle"), 24, true));
    v->addSpacing(6);
    v->addWidget(secondary(s, QStringLiteral("addAccountConnectHint")));
    v->addSpacing(20);
    address_ = field(s, QStringLiteral("addAccountEmailField"));
    address_->setPlaceholderText(QStringLiteral("name@example.com"));
    leadingIcon(address_, QStringLiteral("alternate_email"));
    address_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    v->addWidget(address_);
    // render disables what is in busyOff_ while the cubit is busy, so the form cannot be edited,
    // nor a second request clicked, during the first. A new control that starts work belongs in
    // this list.
    busyOff_.append(address_);
    v->addSpacing(12);
    v->addWidget(errorBanner(s));
    v->addSpacing(16);
    continue_ = button(s, QStringLiteral("addAccountContinueButton"), QStringLiteral("filled"));
    busyOff_.append(continue_);
    v->addWidget(continue_);
    connect(continue_, &QPushButton::clicked, this, &AddAccountScreen::discover);
    // Return in the field does not pass through the Continue button, so disabling that button
    // would not stop it; the busy check is therefore repeated here.
    connect(address_, &QLineEdit::returnPressed, this, [this] {
        if (!cubit_->state().busy)
            discover();
    });
    return s;
}

QWidget *AddAccountScreen::buildOAuthSection()
{
    auto *s = new QWidget;
    s->setObjectName(QStringLiteral("addAccountOAuthStep"));
    auto *v = formColumn(s, 0);
    v->addWidget(providerHeader(oauthAddress_, oauthDetected_, s));
    v->addSpacing(20);
    oauthBody_ = text(s, QStringLiteral("addAccountOAuthBody"));
    v->addWidget(oauthBody_);
    v->addSpacing(12);
    v->addWidget(errorBanner(s));
    v->addSpacing(16);
    oauthButton_ = button(s, QStringLiteral("addAccountOAuthButton"), QStringLiteral("filled"));
    busyOff_.append(oauthButton_);
    v->addWidget(oauthButton_);
    // Heading, advice and button share one container, so that render can hide the whole
    // alternative when no IMAP host was detected.
    appPasswordGroup_ = new QWidget(s);
    auto *g = formColumn(appPasswordGroup_, 0);
    g->addSpacing(20);
    g->addWidget(text(appPasswordGroup_, QStringLiteral("addAccountOrConnectNow"), 14, true));
    g->addSpacing(6);
    appPasswordAdvice_ = secondary(appPasswordGroup_, QStringLiteral("addAccountAppPasswordAdvice"));
    g->addWidget(appPasswordAdvice_);
    g->addSpacing(10);
    auto *appPassword = button(appPasswordGroup_, QStringLiteral("addAccountAppPasswordButton"),
                               QStringLiteral("tonal"));
    followPalette(appPassword, [appPassword](const QPalette &palette, const ThemeRoles &) {
        appPassword->setIcon(
            kit::Icons::icon(QStringLiteral("password"), palette.color(QPalette::ButtonText), 16));
    });
    g->addWidget(appPassword);
    v->addWidget(appPasswordGroup_);
    v->addSpacing(8);
    auto *change = button(s, QStringLiteral("addAccountOAuthChangeAddress"), QStringLiteral("text"));
    v->addWidget(change, 0, Qt::AlignHCenter);
    connect(oauthButton_, &QPushButton::clicked, this,
            [this] { kit::startDetached(cubit_->connectOAuth(), lcAddAccountScreen()); });
    connect(appPassword, &QPushButton::clicked, this, [this] {
        // The cubit is not told and its step stays at configure: this flag alone moves the page
        // from OAuth to the server form. No change signal follows, hence the direct call to
        // render.
        manualChosen_ = true;
        render();
    });
    // Going back is left to the cubit. Once its step is email again, onState drops the manual
    // choice and render shows the address page.
    connect(change, &QPushButton::clicked, this, [this] { cubit_->reset(); });
    return s;
}

QWidget *AddAccountScreen::buildServerSection()
{
    auto *s = new QWidget;
    s->setObjectName(QStringLiteral("addAccountServerStep"));
    auto *v = formColumn(s, 0);
    v->addWidget(providerHeader(serverAddress_, serverDetected_, s));
    v->addSpacing(16);

    // Offers a way to create an account when detection found no server. It is built in any case,
    // and render decides whether it shows.
    nowhereBanner_ = new QWidget(s);
    nowhereBanner_->setObjectName(QStringLiteral("addAccountNowhereBanner"));
    followTheme(nowhereBanner_, [banner = nowhereBanner_](const ThemeRoles &roles) {
        banner->setStyleSheet(
            QStringLiteral("#addAccountNowhereBanner { background: %1; border-radius: 6px; }")
                .arg(roles.surfaceContainerHighest.name()));
    });
    auto *nb = new QVBoxLayout(nowhereBanner_);
    nb->setContentsMargins(10, 10, 10, 10);
    nb->addWidget(text(nowhereBanner_, QStringLiteral("addAccountNoServerText")));
    auto *create = button(nowhereBanner_, QStringLiteral("addAccountNowhereCreateAccount"),
                          QStringLiteral("text"));
    nb->addWidget(create, 0, Qt::AlignLeft);
    v->addWidget(nowhereBanner_);
    connect(create, &QPushButton::clicked, this,
            [this] { DesktopHandOff::start(this, HubLinks::ouvrir(QStringLiteral("/register"))); });

    // The protocol name is also the end of the segment's object name, giving
    // "addAccountProtocolIMAP" and "addAccountProtocolPOP3".
    QList<SegmentedChoice::Segment> protocols;
    for (const QString &p : {kImap, kPop3})
        protocols.append({p, p,
                          kit::Icons::icon(p == kImap ? QStringLiteral("sync") : QStringLiteral("download"),
                                           palette().color(QPalette::ButtonText), 16),
                          QStringLiteral("addAccountProtocol") + p});
    auto *selector = new SegmentedChoice(QStringLiteral("addAccountProtocolSelector"), protocols, s);
    selector->setDensity(SegmentedChoice::Density::regular);
    selector->setStretched(true);
    protocolChoice_ = selector;
    busyOff_.append(selector);
    connect(selector, &SegmentedChoice::chosen, this, [this](const QString &p) { onProtocolChanged(p); });
    v->addSpacing(12);
    v->addWidget(selector);
    v->addSpacing(8);
    protocolDescription_ = secondary(s, QStringLiteral("addAccountProtocolDescription"));
    v->addWidget(protocolDescription_);
    v->addSpacing(12);

    hostLabel_ = text(s);
    v->addWidget(hostLabel_);
    host_ = field(s, QStringLiteral("addAccountHostField"));
    leadingIcon(host_, QStringLiteral("dns"));
    hostLabel_->setBuddy(host_);
    v->addWidget(host_);
    v->addSpacing(12);

    auto *pair = new QHBoxLayout;
    pair->setSpacing(12);
    auto *portColumn = new QVBoxLayout;
    auto *portLabel = text(s, QStringLiteral("addAccountPortLabel"));
    port_ = field(s, QStringLiteral("addAccountPortField"));
    port_->setInputMethodHints(Qt::ImhDigitsOnly);
    portLabel->setBuddy(port_);
    portColumn->addWidget(portLabel);
    portColumn->addWidget(port_);
    auto *socketColumn = new QVBoxLayout;
    auto *socketLabel = text(s, QStringLiteral("addAccountSocketLabel"));
    socket_ = new QComboBox(s);
    socket_->setObjectName(QStringLiteral("addAccountSocketField"));
    socket_->setMinimumHeight(36);
    // The order matters: render selects index 0 for SSL and 1 for STARTTLS, and writes the
    // translated text of item 0, which is empty until then.
    socket_->addItem(QString(), kSsl);
    socket_->addItem(kStartTls, kStartTls);
    socketLabel->setBuddy(socket_);
    socketColumn->addWidget(socketLabel);
    socketColumn->addWidget(socket_);
    pair->addLayout(portColumn, 1);
    pair->addLayout(socketColumn, 1);
    v->addLayout(pair);
    v->addSpacing(12);
    // activated reports a choice made by the user and not a call to setCurrentIndex, so render can
    // set the box without coming back here. The value is read from the item data because the
    // visible text depends on the language.
    connect(socket_, &QComboBox::activated, this, [this](int index) {
        const QString chosen = socket_->itemData(index).toString();
        socketType_ = chosen.isEmpty() ? kSsl : chosen;
    });

    auto *userLabel = text(s, QStringLiteral("addAccountUserLabel"));
    user_ = field(s, QStringLiteral("addAccountUserField"));
    leadingIcon(user_, QStringLiteral("person"));
    userLabel->setBuddy(user_);
    v->addWidget(userLabel);
    v->addWidget(user_);
    v->addSpacing(12);
    auto *passwordLabel = text(s, QStringLiteral("addAccountPassLabel"));
    password_ = field(s, QStringLiteral("addAccountPassField"));
    password_->setEchoMode(QLineEdit::Password);
    leadingIcon(password_, QStringLiteral("lock"));
    passwordLabel->setBuddy(password_);
    eye_ = new QToolButton(s);
    eye_->setObjectName(QStringLiteral("addAccountPassEye"));
    eye_->setAutoRaise(true);
    eye_->setCursor(Qt::PointingHandCursor);
    auto *passRow = new QHBoxLayout;
    passRow->setSpacing(4);
    passRow->addWidget(password_, 1);
    passRow->addWidget(eye_);
    v->addWidget(passwordLabel);
    v->addLayout(passRow);
    connect(eye_, &QToolButton::clicked, this, [this] {
        // The field's echo mode is itself the state. render reads it back to pick the eye icon, so
        // there is no separate flag that could disagree with it.
        password_->setEchoMode(password_->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                            : QLineEdit::Password);
        render();
    });
    // The list type is spelled out because the pointers belong to different widget classes, and no
    // common type could be deduced from a bare list.
    for (QWidget *w : std::initializer_list<QWidget *>{host_, port_, socket_, user_, password_, eye_})
        busyOff_.append(w);
    v->addSpacing(12);
    v->addWidget(errorBanner(s));
    v->addSpacing(16);
    connect_ = button(s, QStringLiteral("addAccountConnectButton"), QStringLiteral("filled"));
    busyOff_.append(connect_);
    v->addWidget(connect_);
    v->addSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *change = button(s, QStringLiteral("addAccountServerChangeAddress"), QStringLiteral("text"));
    auto *cancel = button(s, QStringLiteral("addAccountCancelButton"), QStringLiteral("text"));
    // Changing the address and cancelling are locked during a request too, so neither can be
    // clicked while a connection attempt is pending.
    busyOff_.append(change);
    busyOff_.append(cancel);
    row->addStretch(1);
    row->addWidget(change);
    row->addWidget(cancel);
    row->addStretch(1);
    v->addLayout(row);
    v->addSpacing(8);
    v->addWidget(secondary(s, QStringLiteral("addAccountPasswordNote"), 12));
    connect(connect_, &QPushButton::clicked, this, &AddAccountScreen::submitImap);
    connect(change, &QPushButton::clicked, this, [this] { cubit_->reset(); });
    connect(cancel, &QPushButton::clicked, this, [this] { leave(); });
    return s;
}

// Consent is given outside this page, so the user reports back with the buttons: verify it, open
// it again or abort. None of them switches the page directly; the cubit's next state does.
QWidget *AddAccountScreen::buildConsentSection()
{
    auto *s = new QWidget;
    s->setObjectName(QStringLiteral("addAccountConsentStep"));
    auto *v = formColumn(s, 0);
    QLabel *consentIcon = formIconLabel(QStringLiteral("verified_user"), Qt::transparent, 48, s);
    followTheme(consentIcon, [consentIcon](const ThemeRoles &roles) {
        consentIcon->setPixmap(
            kit::Icons::icon(QStringLiteral("verified_user"), roles.primary, 48).pixmap(48, 48));
    });
    v->addWidget(consentIcon, 0, Qt::AlignHCenter);
    v->addSpacing(12);
    auto *title = text(s, QStringLiteral("addAccountConsentTitle"), 24, true);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    v->addSpacing(8);
    consentBody_ = text(s, QStringLiteral("addAccountConsentBody"));
    consentBody_->setAlignment(Qt::AlignCenter);
    v->addWidget(consentBody_);
    v->addSpacing(12);
    v->addWidget(errorBanner(s));
    v->addSpacing(20);
    consentDone_ = button(s, QStringLiteral("addAccountConsentDoneButton"), QStringLiteral("filled"));
    // The three buttons are locked together while the cubit is busy, so an abort cannot be clicked
    // in the middle of a verification, nor the reverse.
    busyOff_.append(consentDone_);
    v->addWidget(consentDone_);
    v->addSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *reopen = button(s, QStringLiteral("addAccountConsentReopenButton"), QStringLiteral("text"));
    auto *cancel = button(s, QStringLiteral("addAccountConsentCancelButton"), QStringLiteral("text"));
    busyOff_.append(reopen);
    busyOff_.append(cancel);
    row->addStretch(1);
    row->addWidget(reopen);
    row->addWidget(cancel);
    row->addStretch(1);
    v->addLayout(row);
    connect(consentDone_, &QPushButton::clicked, this,
            [this] { kit::startDetached(cubit_->verifyConsent(), lcAddAccountScreen()); });
    connect(reopen, &QPushButton::clicked, this,
            [this] { kit::startDetached(cubit_->reopenConsent(), lcAddAccountScreen()); });
    connect(cancel, &QPushButton::clicked, this,
            [this] { kit::startDetached(cubit_->abortConsent(), lcAddAccountScreen()); });
    return s;
}

QWidget *AddAccountScreen::buildDoneSection()
{
    auto *s = new QWidget;
    s->setObjectName(QStringLiteral("addAccountDoneStep"));
    auto *v = formColumn(s, 0);
    v->addWidget(formIconLabel(QStringLiteral("check_circle"), ThemeRoles::of(palette()).tertiary, 56, s), 0,
                 Qt::AlignHCenter);
    v->addSpacing(12);
    auto *title = text(s, QStringLiteral("addAccountDoneTitle"), 24, true);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    v->addSpacing(4);
    // Filled by render once the account is known, since the section is built long before that.
    doneAddress_ = secondary(s, QStringLiteral("addAccountDoneAddress"));
    doneAddress_->setAlignment(Qt::AlignCenter);
    v->addWidget(doneAddress_);
    v->addSpacing(16);
    // This text and the button below take turns: render shows the button until the import has
    // started and the text afterwards, and neither for an account that is not external.
    historyStartedText_ = text(s, QStringLiteral("addAccountImportHistoryStarted"), 12);
    historyStartedText_->setAlignment(Qt::AlignCenter);
    followTheme(historyStartedText_, [label = historyStartedText_](const ThemeRoles &roles) {
        // Works on a copy of the label's palette and replaces one colour, which leaves its other
        // roles as they were.
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, roles.tertiary);
        label->setPalette(p);
    });
    v->addWidget(historyStartedText_);
    historyButton_ = button(s, QStringLiteral("addAccountImportHistoryButton"), QStringLiteral("outlined"));
    followPalette(historyButton_, [button = historyButton_](const QPalette &palette, const ThemeRoles &) {
        button->setIcon(kit::Icons::icon(QStringLiteral("history"), palette.color(QPalette::ButtonText), 16));
    });
    v->addWidget(historyButton_, 0, Qt::AlignHCenter);
    v->addSpacing(24);
    auto *done = button(s, QStringLiteral("addAccountDoneButton"), QStringLiteral("filled"));
    v->addWidget(done);
    connect(historyButton_, &QPushButton::clicked, this,
            [this] { kit::startDetached(startHistoryImport(), lcAddAccountScreen()); });
    connect(done, &QPushButton::clicked, this, [this] {
        // The account is read at the moment of the click, because it does not exist yet when the
        // section is built. Without one, the page closes with an empty value.
        const AddAccountState &state = cubit_->state();
        leave(state.added ? QVariant(state.added->id) : QVariant());
    });
    return s;
}

// Shared by the Continue button and the Return key. The call returns before detection is finished;
// the outcome arrives through onState.
void AddAccountScreen::discover()
{
    kit::startDetached(cubit_->discover(address_->text()), lcAddAccountScreen());
}

// Brings the page's own flags in line with the cubit's step, then redraws. It can run several
// times within one step, so the branches must bear repetition: clearing a flag twice does no harm,
// and prefillFrom guards itself with prefilled_.
void AddAccountScreen::onState()
{
    const AddAccountState &state = cubit_->state();
    switch (state.step) {
    case AddAccountStep::configure:
        prefillFrom(state);
        break;
    case AddAccountStep::done:
        // With both flags cleared, another round on the same page fills the server form anew and
        // offers OAuth first again.
        prefilled_ = false;
        manualChosen_ = false;
        break;
    case AddAccountStep::email:
        // The manual choice belongs to the address it was made for. If it were kept, the next
        // address with OAuth would skip the OAuth page.
        manualChosen_ = false;
        break;
    // Both flags are kept here, so if the cubit returns to configure, the user finds the same form
    // with the same entries.
    case AddAccountStep::consent:
        break;
    }
    render();
}

// Copies the detected settings into the server form once. Without the guard, a later change within
// the same step, such as a failed connection, would overwrite what the user has typed. While no
// provider is known the flag stays unset, so a later change can still fill the form.
void AddAccountScreen::prefillFrom(const AddAccountState &state)
{
    if (!state.provider || prefilled_)
        return;
    prefilled_ = true;
    const DiscoveredProvider &p = *state.provider;
    // The host comes from detection and is stripped of bidirectional control characters, which can
    // make a name read differently from what it contains.
    host_->setText(kit::withoutBidiControls(p.imapHost.value_or(QString())));
    // With no port detected the field gets 993, the usual one for IMAP over TLS.
    port_->setText(QString::number(p.imapPort.value_or(993)));
    user_->setText(p.emailAddress);
    // Values other than STARTTLS become SSL, which keeps socketType_ to the two choices the combo
    // box offers.
    socketType_ = p.socketType == kStartTls ? kStartTls : kSsl;
}

// Moves host and port to the new protocol as long as the host field still holds what was detected
// for the old one. With "imap.example.com" detected and still in the field, choosing POP3 puts in
// the detected POP3 host and its port, or 995 if no port is known. If the user typed another host,
// both fields stay as they are and just the protocol changes.
void AddAccountScreen::onProtocolChanged(const QString &protocol)
{
    // Choosing the current protocol again must not put the detected port back over one the user
    // has typed.
    if (protocol == protocol_)
        return;
    const std::optional<DiscoveredProvider> &provider = cubit_->state().provider;
    // Worked out before protocol_ changes, because the old protocol tells what the field was
    // filled with. With no provider, an empty field counts as untouched, so the port still
    // switches between 993 and 995.
    const bool untouched = host_->text().trimmed() == hostOf(provider, protocol_).trimmed();
    protocol_ = protocol;
    if (untouched) {
        host_->setText(hostOf(provider, protocol));
        const std::optional<int> port = provider
                                            ? (protocol == kPop3 ? provider->pop3Port : provider->imapPort)
                                            : std::nullopt;
        port_->setText(QString::number(port.value_or(protocol == kPop3 ? 995 : 993)));
    }
    render();
}

void AddAccountScreen::submitImap()
{
    // A port field without a number depends on the protocol chosen: left empty under POP3, it
    // gives 995.
    const int port = incomingPortOrDefault(port_->text(), protocol_);
    // Spaces around the host and user name, easily picked up when pasting, are dropped. The
    // password is passed exactly as typed, since a space can be part of it.
    kit::startDetached(cubit_->connectImap(host_->text().trimmed(), password_->text(), port, protocol_,
                                           socketType_, user_->text().trimmed()),
                       lcAddAccountScreen());
}

// Closes the page and hands the result to whoever opened it. If there is nothing to pop back to,
// it goes to the inbox instead and the result is dropped. Without a router the call does nothing.
void AddAccountScreen::leave(const QVariant &result)
{
    if (!router_)
        return;
    if (router_->canPop())
        router_->pop(result);
    else
        router_->go(QStringLiteral("/mail/INBOX"));
}

// The page may be destroyed while the request is pending. What is needed across the wait is
// therefore held in locals: a shared pointer that keeps the cubit alive, and a QPointer that turns
// null with the page. Members may be used again after the check of self, and not before it.
QCoro::Task<> AddAccountScreen::startHistoryImport()
{
    QPointer<AddAccountScreen> self(this);
    // The notice sink and the message are both looked up through this page, so they are fetched
    // before the wait, while it certainly exists.
    const auto notices = std::make_shared<SnackBarSink>(SnackBarSink::of(this));
    const QString failed = viewTexts(this).addAccountHistoryFailed();
    const auto cubit = cubit_;
    const bool started = co_await cubit->startHistoryImport();
    if (!self)
        co_return;
    // After a failure the flag is false, so the button stays visible and the import can be tried
    // again.
    historyStarted_ = started;
    if (!started)
        notices->show(failed);
    render();
}

// Redraws the page from the cubit's state and the page's own flags. It sets values and toggles
// nothing, so extra calls are harmless. Hidden sections are filled too, which is why a missing
// provider or account needs an empty fallback. Widgets without a member pointer are found by
// object name and, apart from the two in the title bar, used without a null check: a key renamed
// in a build function must be renamed here as well.
void AddAccountScreen::render()
{
    const AddAccountState &state = cubit_->state();
    const AppL10n t = viewTexts(this);
    const bool busy = state.busy;
    if (auto *title = findChild<QLabel *>(QStringLiteral("addAccountTitle")))
        title->setText(t.accountAddTitle());
    if (auto *back = findChild<QToolButton *>(QStringLiteral("addAccountBackButton")))
        back->setToolTip(t.addAccountBack());

    QWidget *section = email_;
    switch (state.step) {
    case AddAccountStep::email:
        section = email_;
        break;
    case AddAccountStep::configure:
        // The OAuth page needs a provider that uses OAuth and no switch to manual settings. In the
        // other cases, including a missing provider, the server form is shown.
        section = state.provider && state.provider->isOAuth() && !manualChosen_ ? oauth_ : server_;
        break;
    case AddAccountStep::consent:
        section = consent_;
        break;
    case AddAccountStep::done:
        section = done_;
        break;
    }
    sections_->setCurrentWidget(section);
    // Hidden sections are covered as well, so a change of page during a request meets controls
    // that are already locked.
    for (QWidget *w : std::as_const(busyOff_))
        w->setEnabled(!busy);
    for (QWidget *banner : std::as_const(banners_)) {
        // An error still held in the state is not shown once the closing step is reached.
        banner->setVisible(state.error && section != done_);
        banner->findChild<QLabel *>(QStringLiteral("addAccountErrorText"))
            ->setText(kit::withoutBidiControls(state.error.value_or(QString())));
    }

    // Email section.
    email_->findChild<QLabel *>(QStringLiteral("addAccountConnectTitle"))
        ->setText(t.addAccountScreenConnectTitle());
    email_->findChild<QLabel *>(QStringLiteral("addAccountConnectHint"))
        ->setText(t.addAccountScreenConnectHint());
    address_->setPlaceholderText(QStringLiteral("name@example.com"));
    setPrimary(continue_, t.addAccountContinue(), {}, busy);

    // OAuth section.
    // The provider's name and the address come from the server: cleaned once, for every text
    // of the page that shows them.
    const QString name = state.provider ? kit::withoutBidiControls(state.provider->provider) : QString();
    const QString providerAddress = state.provider ? kit::withoutBidiControls(state.provider->emailAddress)
                                                   : QString();
    oauthAddress_->setText(providerAddress);
    oauthDetected_->setText(t.addAccountDetectedProvider(name));
    // isOAuth chose the section, while oauthAvailable decides whether this way can be offered now.
    // The section can thus appear without its main button: the text then says that OAuth is
    // unavailable, and the app password remains if an IMAP host is known.
    const bool oauthAvailable = state.provider && state.provider->oauthAvailable;
    oauthBody_->setText(oauthAvailable ? t.addAccountScreenOAuthBody(name)
                                       : t.addAccountScreenOAuthUnavailable(name));
    oauthButton_->setVisible(oauthAvailable);
    setPrimary(oauthButton_, t.addAccountScreenOAuthConnect(name), QStringLiteral("open_in_browser"), busy);
    appPasswordGroup_->setVisible(state.provider && state.provider->imapHost.has_value());
    appPasswordGroup_->findChild<QLabel *>(QStringLiteral("addAccountOrConnectNow"))
        ->setText(t.addAccountScreenOrConnectNow());
    // Two advice texts exist: the exact name "Google" selects the first, and other names get the
    // second.
    appPasswordAdvice_->setText(name == u"Google" ? t.addAccountScreenGoogleAppPassword()
                                                  : t.addAccountScreenMicrosoftAppPassword());
    appPasswordGroup_->findChild<QPushButton *>(QStringLiteral("addAccountAppPasswordButton"))
        ->setText(t.addAccountUseAppPassword());
    oauth_->findChild<QPushButton *>(QStringLiteral("addAccountOAuthChangeAddress"))
        ->setText(t.addAccountChangeAddress());

    // Server section.
    serverAddress_->setText(providerAddress);
    // This line of the header names the protocol chosen, not the provider, so it changes with the
    // selector.
    serverDetected_->setText(t.addAccountDetectedProvider(protocol_));
    // Shown when detection asks for manual settings and has found neither an IMAP nor an SMTP
    // host; one of the two is enough to hide it.
    nowhereBanner_->setVisible(state.provider && state.provider->manualConfigRequired
                               && !state.provider->imapHost && !state.provider->smtpHost);
    nowhereBanner_->findChild<QLabel *>(QStringLiteral("addAccountNoServerText"))
        ->setText(t.addAccountNoServer());
    nowhereBanner_->findChild<QPushButton *>(QStringLiteral("addAccountNowhereCreateAccount"))
        ->setText(t.addAccountCreateAccount());
    // Should the selector report this back as a choice, onProtocolChanged returns at once, because
    // protocol_ already holds the value.
    protocolChoice_->setSelected(protocol_);
    protocolDescription_->setText(protocol_ == kPop3 ? t.addAccountScreenPop3Description()
                                                     : t.addAccountScreenImapDescription());
    hostLabel_->setText(t.addAccountScreenServer(protocol_));
    server_->findChild<QLabel *>(QStringLiteral("addAccountPortLabel"))->setText(t.commonPort());
    server_->findChild<QLabel *>(QStringLiteral("addAccountSocketLabel"))
        ->setText(t.addAccountScreenEncryption());
    socket_->setItemText(0, t.addAccountScreenSsl());
    socket_->setCurrentIndex(socketType_ == kStartTls ? 1 : 0);
    server_->findChild<QLabel *>(QStringLiteral("addAccountUserLabel"))->setText(t.addAccountScreenUsername());
    server_->findChild<QLabel *>(QStringLiteral("addAccountPassLabel"))->setText(t.commonPassword());
    const bool hidden = password_->echoMode() == QLineEdit::Password;
    // The icon shows what a click will do: an open eye while the password is hidden, a crossed one
    // while it is readable.
    eye_->setIcon(kit::Icons::icon(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                   palette().color(QPalette::WindowText), 18));
    setPrimary(connect_, t.addAccountScreenTestAndAdd(), QStringLiteral("check"), busy);
    server_->findChild<QPushButton *>(QStringLiteral("addAccountServerChangeAddress"))
        ->setText(t.addAccountChangeAddress());
    server_->findChild<QPushButton *>(QStringLiteral("addAccountCancelButton"))->setText(t.actionCancel());
    server_->findChild<QLabel *>(QStringLiteral("addAccountPasswordNote"))
        ->setText(t.addAccountScreenPasswordNote());

    // Consent section.
    const QString addedAddress = state.added ? state.added->emailAddress.oneLine() : QString();
    consent_->findChild<QLabel *>(QStringLiteral("addAccountConsentTitle"))
        ->setText(t.addAccountScreenConsentTitle());
    consentBody_->setText(t.addAccountScreenConsentBody(addedAddress));
    setPrimary(consentDone_, t.addAccountScreenAuthorized(), QStringLiteral("check"), busy);
    consent_->findChild<QPushButton *>(QStringLiteral("addAccountConsentReopenButton"))
        ->setText(t.addAccountScreenReopenConsent());
    consent_->findChild<QPushButton *>(QStringLiteral("addAccountConsentCancelButton"))
        ->setText(t.actionCancel());

    // Done section.
    done_->findChild<QLabel *>(QStringLiteral("addAccountDoneTitle"))->setText(t.addAccountScreenDoneTitle());
    // Prefers the address of the account as it was added, and falls back on the detected one when
    // the state holds no account.
    doneAddress_->setText(state.added ? addedAddress : providerAddress);
    // False as long as no account has been added, which hides both the import button and its
    // confirmation. For an external account exactly one of the two is visible, depending on
    // historyStarted_.
    const bool external = state.added && state.added->isExternal();
    historyStartedText_->setText(t.addAccountScreenHistoryStarted());
    historyStartedText_->setVisible(external && historyStarted_);
    historyButton_->setText(t.addAccountScreenFetchHistory());
    historyButton_->setVisible(external && !historyStarted_);
    done_->findChild<QPushButton *>(QStringLiteral("addAccountDoneButton"))->setText(t.actionDone());
}
