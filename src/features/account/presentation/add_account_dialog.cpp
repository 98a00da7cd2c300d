/*
 * Leads the user through adding a mail account, from the address to the connected account, in one
 * dialog of stacked pages. showAddAccountDialog creates the cubit, shows the dialog and turns its
 * finished signal into the returned account id. The pages are built once, in the constructor; a
 * user action calls the cubit or changes a local flag, and render derives the visible page, the
 * texts and the enabled states from both. Cubit changes enter through onState, which fills the
 * server fields or ends the dialog before any render. Coroutines that touch the dialog after a
 * suspension check a QPointer first.
 */
#include "features/account/presentation/add_account_dialog.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/error/app_error.h"
#include "core/hub/desktop_hand_off.h"
#include "core/hub/hub_links.h"
#include "core/realtime/mail_realtime_service.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/snack_bar_sink.h"
#include "features/account/data/account_repository.h"
#include "features/account/presentation/add_account_form.h"
#include "features/account/presentation/provider_logos.h"
#include "features/account/presentation/provider_tiles.h"
#include "kit/dialogs/motion.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/icons.h"
#include "kit/server_writes.h"
#include "kit/service_registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcAddAccountDialog, "AddAccountDialog")

constexpr int kMaxWidth = 590;
constexpr int kMaxHeight = 640;

// Each value is also the index of its page in pages_ and of its name in kPageKeys. The constructor
// adds the pages in this order, so a new or moved value has to change in all three places, or
// render shows the wrong page.
enum Page { address, providers, oauth, manual, consent, error, details, closing };

// These become the object names of the pages, and currentPageKey reads the name of the visible one
// back.
const char *const kPageKeys[] = {"etapeAdresse",      "etapeFournisseurs", "etapeOAuth",         "etapeImap",
                                 "etapeConsentement", "etapeErreurSimple", "etapeErreurDetails", "etapeFin"};

// Some of these texts come from a server or from the user. The plain format keeps markup in them
// from being interpreted, and removing the bidirectional controls keeps them from reordering what
// is displayed.
QLabel *plainLabel(const QString &text, QWidget *parent, bool wrap = true)
{
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(24);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
}

QPushButton *button(const QString &key, const QString &text, const char *variant, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(key);
    b->setProperty("variant", QString::fromLatin1(variant));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLineEdit *field(const QString &key, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(key);
    return edit;
}

// The round badge of the error pages: an icon in the inverse of the page's colours.
QWidget *errorBadge(QWidget *parent)
{
    auto *badge = new QLabel(parent);
    const QPalette pal = parent->palette();
    // The pixmap is sized in device pixels: at a ratio of 1.5 it is 60 by 60. Setting the ratio on
    // it lets the painting below keep to coordinates of 40 by 40.
    QPixmap pm(40 * badge->devicePixelRatioF(), 40 * badge->devicePixelRatioF());
    pm.setDevicePixelRatio(badge->devicePixelRatioF());
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(pal.color(QPalette::WindowText));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(0, 0, 40, 40));
    kit::Icons::icon(QStringLiteral("priority_high"), pal.color(QPalette::Window), 24)
        .paint(&p, QRect(8, 8, 24, 24));
    // The painter has to finish before the pixmap it draws on is handed to the label.
    p.end();
    badge->setPixmap(pm);
    badge->setFixedSize(40, 40);
    return badge;
}

// The row has no owner until the caller adds it to a layout. The leading stretch pushes the
// widgets to the right, in the order given.
QHBoxLayout *endAligned(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (QWidget *w : widgets)
        row->addWidget(w);
    return row;
}

// Joins the time and a hash of a heap address, both in hexadecimal. The clock counts milliseconds,
// so the first part is a multiple of 1000: 5 ms becomes 5000 and reads 1388.
QString newSessionId()
{
    const qint64 micros = QDateTime::currentMSecsSinceEpoch() * 1000;
    auto probe = std::make_unique<int>(0);
    const quintptr identity = reinterpret_cast<quintptr>(probe.get());
    return QString::number(micros, 16) + QLatin1Char('-') + QString::number(qHash(identity), 16);
}

} // namespace

// Returns the id of the added account, or nothing when there is no repository, when the dialog is
// dismissed or when it finishes with an empty id. The caller's repository takes precedence over
// the registered one.
QCoro::Task<std::optional<QString>> showAddAccountDialog(QWidget *context, std::optional<QString> prefill,
                                                         std::shared_ptr<AccountRepository> repository,
                                                         std::shared_ptr<kit::Launcher> launcher)
{
    if (!repository)
        repository = kit::diOrNull<AccountRepository>();
    if (!repository)
        co_return std::nullopt;
    auto realtime = kit::diOrNull<MailRealtimeService>();
    auto cubit = std::make_shared<AddAccountCubit>(repository, realtime.get(), launcher);
    auto notices = std::make_shared<SnackBarSink>(SnackBarSink::of(context));
    // The builder is named first: g++ 12 destroys a lambda temporary of a co_await operand twice.
    const kit::AppDialogBuilder builder = [=](kit::AppDialogRoute &route) {
        auto *dialog = new AddAccountDialog(cubit, repository, prefill, notices);
        QPointer<AddAccountDialog> asked(dialog);
        // The check answers whether the route may close, the opposite of what interceptDismissal
        // returns. A dialog that is already gone does not hold the route back.
        route.setDismissalCheck([asked] { return !asked || !asked->interceptDismissal(); });
        // Leaving without an account arrives as an empty id and is passed on as an invalid
        // QVariant, which the end of the coroutine reads as no result.
        QObject::connect(dialog, &AddAccountDialog::finished, &route, [&route](const QString &id) {
            route.close(id.isEmpty() ? QVariant() : QVariant(id));
        });
        return dialog;
    };
    const QVariant result = co_await kit::showAppDialog(context, builder);
    // The notice's action can keep the cubit alive after the dialog, so closing it is not left to
    // its destructor. This line runs for a dismissal as well as for an added account.
    cubit->close();
    if (!result.isValid() || result.toString().isEmpty())
        co_return std::nullopt;
    co_return result.toString();
}

AddAccountDialog::AddAccountDialog(std::shared_ptr<AddAccountCubit> cubit,
                                   std::shared_ptr<AccountRepository> repository,
                                   std::optional<QString> prefill, std::shared_ptr<SnackBarSink> notices,
                                   QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), repository_(std::move(repository)),
      prefill_(std::move(prefill)), notices_(std::move(notices)), sessionId_(newSessionId())
{
    setObjectName(QStringLiteral("addAccountDialog"));
    setMaximumSize(kMaxWidth, kMaxHeight);
    setMinimumWidth(qMin(kMaxWidth, 480));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(48, 40, 48, 20);
    pages_ = new QStackedWidget(this);
    outer->addWidget(pages_);
    pages_->addWidget(buildAddressPage());
    pages_->addWidget(buildProvidersPage());
    pages_->addWidget(buildOAuthPage());
    pages_->addWidget(buildManualPage());
    pages_->addWidget(buildConsentPage());
    pages_->addWidget(buildErrorPage());
    pages_->addWidget(buildDetailsPage());
    // An empty page for the finished state: finishWith renders it just before the dialog announces
    // its end.
    auto *end = new QWidget(pages_);
    end->setObjectName(QString::fromLatin1(kPageKeys[closing]));
    pages_->addWidget(end);

    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("addDialogCloseButton"));
    close_->setProperty("variant", QStringLiteral("text"));
    close_->setIcon(kit::Icons::icon(QStringLiteral("close"), palette().color(QPalette::WindowText), 20));
    close_->setFixedSize(36, 36);
    close_->setAccessibleName(viewTexts(this).actionCancel());
    // The returned task is dropped on purpose-free terms: a QCoro task starts at once and runs on
    // without its handle, so the click needs no awaiting.
    connect(close_, &QPushButton::clicked, this, [this] { leave(); });

    connect(cubit_.get(), &kit::CubitBase::changed, this, &AddAccountDialog::onState);
    if (prefill_)
        email_->setText(*prefill_);
    // render uses the widgets of every page without null checks, so it may run only once all the
    // pages and the close button exist. The prefilled address is set before it because render
    // copies the address into other pages.
    render();
}

AddAccountDialog::~AddAccountDialog() = default;

void AddAccountDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The close button belongs to no layout, so it is placed by hand once the width is known and
    // raised above the pages.
    close_->move(width() - close_->width() - 8, 8);
    close_->raise();
    // A widget can be shown more than once; the suggestions, the focus and the first lookup belong
    // to the first time.
    if (started_)
        return;
    started_ = true;
    loadSuggestions();
    email_->setFocus();
    if (prefill_ && !prefill_->trimmed().isEmpty()) {
        QPointer<AddAccountDialog> self(this);
        // The lookup of an address given beforehand starts with the dialog, before any input
        // to it; the dialog's own busy state and error line guard it and say its failure.
        QTimer::singleShot(0, this, [self] {
            if (self)
                kit::startInBackground([&self] { return self->cubit_->discover(*self->prefill_); });
        });
    }
}

// Returns true when the dismissal must not go through. While the cubit is busy nothing else
// happens. During consent, leave first aborts the consent and then emits finished, which closes
// the route. On the other steps the route may close by itself.
bool AddAccountDialog::interceptDismissal()
{
    if (cubit_->state().busy)
        return true;
    if (cubit_->state().step == AddAccountStep::consent) {
        leave();
        return true;
    }
    return false;
}

QString AddAccountDialog::currentPageKey() const
{
    return pages_->currentWidget()->objectName();
}

QString AddAccountDialog::trimmedAddress() const
{
    return email_->text().trimmed();
}

QWidget *AddAccountDialog::buildAddressPage()
{
    const AppL10n t = viewTexts(this);
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(kPageKeys[address]));
    QVBoxLayout *v = formColumn(page, 14);
    v->addWidget(titleLabel(t.addAccountStep1Title(), page));
    auto *logos = new QHBoxLayout;
    logos->setSpacing(10);
    // The stretch before the logos and the one after them keep the row centred.
    logos->addStretch(1);
    for (ProviderLogoKind kind :
         {ProviderLogoKind::dozozAdove, ProviderLogoKind::microsoft, ProviderLogoKind::gmail,
          ProviderLogoKind::yahoo, ProviderLogoKind::icloud, ProviderLogoKind::imap}) {
        auto *logo = new ProviderLogo(kind, page);
        logos->addWidget(logo, 0, Qt::AlignVCenter);
    }
    logos->addStretch(1);
    v->addLayout(logos);

    auto *supported = new QLabel(page);
    // Rich text is needed here only to colour the second part. Both translated texts are escaped,
    // so a character such as & or < in a translation shows as itself.
    supported->setTextFormat(Qt::RichText);
    supported->setWordWrap(true);
    supported->setAlignment(Qt::AlignCenter);
    supported->setText(
        t.addAccountSupported().toHtmlEscaped()
        + QStringLiteral("<span style=\"color:%1\">%2</span>")
              .arg(palette().color(QPalette::Highlight).name(), t.addAccountLearnMore().toHtmlEscaped()));
    v->addWidget(supported);

    auto *suggestedRow = new QHBoxLayout;
    suggestedRow->addWidget(
        formIconLabel(QStringLiteral("auto_awesome"), palette().color(QPalette::Highlight), 16, page));
    suggestedRow->addWidget(plainLabel(t.addAccountSuggested(), page, false));
    suggestedRow->addStretch(1);
    v->addLayout(suggestedRow);

    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(4);
    email_ = field(QStringLiteral("addDialogEmailField"), page);
    email_->setPlaceholderText(QStringLiteral("prenom.nom@exemple.fr"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // Enter needs no busy check of its own, because render disables the field while the cubit is
    // busy.
    connect(email_, &QLineEdit::returnPressed, this, [this] { cubit_->discover(email_->text()); });
    fieldRow->addWidget(email_, 1);
    suggestionsButton_ = new QToolButton(page);
    suggestionsButton_->setObjectName(QStringLiteral("addDialogEmailSuggestions"));
    suggestionsButton_->setToolTip(t.addAccountSuggested());
    suggestionsButton_->setIcon(
        kit::Icons::icon(QStringLiteral("arrow_drop_down"), palette().color(QPalette::WindowText), 20));
    suggestionsButton_->setPopupMode(QToolButton::InstantPopup);
    // The menu starts empty and loadSuggestions fills it. The button stays hidden until render
    // finds at least one suggestion, so an empty menu is not offered.
    suggestionsButton_->setMenu(new QMenu(suggestionsButton_));
    suggestionsButton_->hide();
    fieldRow->addWidget(suggestionsButton_);
    v->addLayout(fieldRow);

    auto *createRow = new QHBoxLayout;
    createRow->addWidget(plainLabel(t.addAccountNoAccountYet(), page, false));
    auto *create = button(QStringLiteral("addDialogCreateAccountLink"), t.addAccountCreateAccount(), "text",
                          page);
    // The effect only dims the link; the button stays enabled and its click still works.
    auto *fade = new QGraphicsOpacityEffect(create);
    fade->setOpacity(0.38);
    create->setGraphicsEffect(fade);
    connect(create, &QPushButton::clicked, this,
            [this] { DesktopHandOff::start(this, HubLinks::ouvrir(QStringLiteral("/register"))); });
    createRow->addWidget(create);
    createRow->addStretch(1);
    v->addLayout(createRow);

    providersLink_ = button(QStringLiteral("addDialogProvidersLink"), t.addAccountSelectProviderManual(),
                            "text", page);
    // This is a local flag, not a step of the cubit: render puts the provider list in front of the
    // page that the current step calls for.
    connect(providersLink_, &QPushButton::clicked, this, [this] {
        providersShown_ = true;
        render();
    });
    v->addWidget(providersLink_, 0, Qt::AlignLeft);
    v->addStretch(1);
    continue_ = button(QStringLiteral("addDialogContinue"), t.addAccountContinue(), "filled", page);
    connect(continue_, &QPushButton::clicked, this, [this] { cubit_->discover(email_->text()); });
    v->addLayout(endAligned({continue_}));
    return page;
}

QWidget *AddAccountDialog::buildProvidersPage()
{
    const AppL10n t = viewTexts(this);
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(kPageKeys[providers]));
    QVBoxLayout *v = formColumn(page, 10);
    v->addWidget(titleLabel(t.addAccountStep2Title(), page));
    providersAddress_ = plainLabel(QString(), page);
    v->addWidget(providersAddress_);
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *list = new QWidget(scroll);
    QVBoxLayout *lv = formColumn(list, 2);
    for (const ProviderTile &tile : providerTiles(t)) {
        auto *b = new ProviderTileButton(tile, list);
        // The click handler takes its own copy of the preset, so it does not depend on the
        // lifetime of the list this loop walks.
        const ProviderPreset preset = tile.preset;
        connect(b, &QAbstractButton::clicked, this, [this, preset] { chooseProvider(preset); });
        lv->addWidget(b);
        // Kept so that render can disable all the tiles while the cubit is busy.
        tiles_ << b;
    }
    lv->addStretch(1);
    scroll->setWidget(list);
    v->addWidget(scroll, 1);
    auto *cancel = button(QStringLiteral("addDialogProvidersCancel"), t.actionCancel(), "outlined", page);
    // Clearing the flag is enough to go back: render falls through to the page of the cubit's
    // current step, which is the address page or a configuration page.
    connect(cancel, &QPushButton::clicked, this, [this] {
        providersShown_ = false;
        render();
    });
    v->addLayout(endAligned({cancel}));
    return page;
}

// The title, the address and the body start empty; render fills them from the detected provider,
// as it does again at each state change.
QWidget *AddAccountDialog::buildOAuthPage()
{
    const AppL10n t = viewTexts(this);
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(kPageKeys[oauth]));
    QVBoxLayout *v = formColumn(page, 14);
    oauthTitle_ = titleLabel(QString(), page);
    v->addWidget(oauthTitle_);
    oauthAddress_ = plainLabel(QString(), page);
    v->addWidget(oauthAddress_);
    v->addWidget(formIconLabel(QStringLiteral("cloud_sync"), palette().color(QPalette::Highlight), 44, page),
                 0, Qt::AlignHCenter);
    oauthBody_ = plainLabel(QString(), page);
    v->addWidget(oauthBody_);
    appPassword_ = button(QStringLiteral("addDialogAppPassword"), t.addAccountUseAppPassword(), "text", page);
    // The cubit stays in its configure step. The flag alone makes render choose the manual page
    // for a provider whose authentication type is OAUTH2.
    connect(appPassword_, &QPushButton::clicked, this, [this] {
        appPasswordMode_ = true;
        render();
    });
    v->addWidget(appPassword_, 0, Qt::AlignLeft);
    v->addStretch(1);
    oauthContinue_ = button(QStringLiteral("addDialogOAuthContinue"), t.addAccountContinue(), "filled", page);
    connect(oauthContinue_, &QPushButton::clicked, this, [this] { cubit_->connectOAuth(); });
    oauthCancel_ = button(QStringLiteral("addDialogOAuthCancel"), t.actionCancel(), "outlined", page);
    connect(oauthCancel_, &QPushButton::clicked, this, [this] { leave(); });
    v->addLayout(endAligned({oauthContinue_, oauthCancel_}));
    return page;
}

// Builds the password page with its optional server settings. The lower part sits in a scroll area
// because the dialog's height is capped, while the title and the final buttons stay outside it and
// remain in sight.
QWidget *AddAccountDialog::buildManualPage()
{
    const AppL10n t = viewTexts(this);
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(kPageKeys[manual]));
    QVBoxLayout *v = formColumn(page, 8);
    auto *head = new QHBoxLayout;
    head->addWidget(formIconLabel(QStringLiteral("dns"), palette().color(QPalette::Highlight), 34, page));
    manualTitle_ = titleLabel(QString(), page);
    head->addWidget(manualTitle_, 1);
    v->addLayout(head);
    manualAddress_ = plainLabel(QString(), page);
    v->addWidget(manualAddress_);

    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *b = new QVBoxLayout(body);
    b->setContentsMargins(0, 0, 8, 0);
    b->setSpacing(8);

    nowhereBanner_ = new QFrame(body);
    nowhereBanner_->setObjectName(QStringLiteral("addDialogNowhereBanner"));
    nowhereBanner_->setProperty("role", QStringLiteral("card"));
    auto *banner = new QVBoxLayout(nowhereBanner_);
    banner->addWidget(plainLabel(t.addAccountNoServer(), nowhereBanner_));
    auto *nowhereCreate = button(QStringLiteral("addDialogNowhereCreateAccount"), t.addAccountCreateAccount(),
                                 "text", nowhereBanner_);
    connect(nowhereCreate, &QPushButton::clicked, this,
            [this] { DesktopHandOff::start(this, HubLinks::ouvrir(QStringLiteral("/register"))); });
    banner->addWidget(nowhereCreate, 0, Qt::AlignLeft);
    b->addWidget(nowhereBanner_);

    auto *passwordRow = new QHBoxLayout;
    auto *passwordLabel = new QLabel(body);
    passwordLabel->setTextFormat(Qt::RichText);
    passwordLabel->setText(
        t.commonPassword().toHtmlEscaped()
        + QStringLiteral("<span style=\"color:%1\"> *</span>").arg(QColor::fromRgb(0xBA1A1A).name()));
    passwordRow->addWidget(passwordLabel);
    passwordRow->addWidget(
        formIconLabel(QStringLiteral("lock"), palette().color(QPalette::PlaceholderText), 14, body));
    passwordRow->addStretch(1);
    b->addLayout(passwordRow);
    password_ = field(QStringLiteral("addDialogPasswordField"), body);
    password_->setEchoMode(QLineEdit::Password);
    // The Continue button depends on whether a password is present, so each change of the text has
    // to render again.
    connect(password_, &QLineEdit::textChanged, this, [this] { render(); });
    // Enter does not pass through the button, so it tests the button's state itself. Without this,
    // an empty password or a busy cubit would still start a connection.
    connect(password_, &QLineEdit::returnPressed, this, [this] {
        if (connect_->isEnabled())
            connectManual();
    });
    b->addWidget(password_);
    auto *forgot = button(QStringLiteral("addDialogForgotPassword"), t.addAccountForgotPassword(), "text",
                          body);
    auto *fade = new QGraphicsOpacityEffect(forgot);
    fade->setOpacity(0.6);
    forgot->setGraphicsEffect(fade);
    connect(forgot, &QPushButton::clicked, this,
            [this] { DesktopHandOff::start(this, HubLinks::ouvrir(QStringLiteral("/forgot-password"))); });
    b->addWidget(forgot, 0, Qt::AlignLeft);

    showMoreSwitch_ = new QCheckBox(t.addAccountShowMore(), body);
    showMoreSwitch_->setObjectName(QStringLiteral("addDialogShowMore"));
    // render writes the flag back into the switch with signals blocked, so this handler runs for a
    // change by the user and not for one made by render.
    connect(showMoreSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        showMore_ = on;
        render();
    });
    b->addWidget(showMoreSwitch_);

    moreGroup_ = new QWidget(body);
    QVBoxLayout *more = formColumn(moreGroup_, 6);
    recommended_ = new QCheckBox(t.addAccountUseRecommended(), moreGroup_);
    recommended_->setObjectName(QStringLiteral("addDialogRecommended"));
    // Ticking this only locks the server fields. Their contents stay, and connectManual reads them
    // in both cases.
    connect(recommended_, &QCheckBox::toggled, this, [this](bool on) {
        useRecommended_ = on;
        render();
    });
    more->addWidget(recommended_);
    // Adds one row of labels and one row with a host and a port. The two fields are references to
    // the member pointers, so the call itself sets imapHost_ or smtpHost_ and its port. The label
    // comes from the caller because render renames the incoming one with the protocol, while the
    // outgoing one is fixed.
    const auto serverBlock = [&](QLabel *label, QLineEdit *&host, QLineEdit *&port, const QString &hostKey,
                                 const QString &portKey) {
        auto *labels = new QHBoxLayout;
        labels->addWidget(label, 1);
        QLabel *portLabel = plainLabel(t.commonPort(), moreGroup_, false);
        portLabel->setFixedWidth(80);
        labels->addWidget(portLabel);
        more->addLayout(labels);
        auto *fields = new QHBoxLayout;
        fields->setSpacing(8);
        host = field(hostKey, moreGroup_);
        port = field(portKey, moreGroup_);
        port->setFixedWidth(80);
        port->setInputMethodHints(Qt::ImhDigitsOnly);
        fields->addWidget(host, 1);
        fields->addWidget(port);
        more->addLayout(fields);
    };
    incomingLabel_ = plainLabel(QString(), moreGroup_, false);
    serverBlock(incomingLabel_, imapHost_, imapPort_, QStringLiteral("addDialogImapHost"),
                QStringLiteral("addDialogImapPort"));
    // 993 is the standard port for IMAP over TLS. It stands until a detection or the POP3 preset
    // replaces it.
    imapPort_->setText(QStringLiteral("993"));
    more->addWidget(plainLabel(t.addAccountSocketType(), moreGroup_, false));
    socket_ = new QComboBox(moreGroup_);
    socket_->setObjectName(QStringLiteral("addDialogSocketType"));
    socket_->addItem(t.addAccountSslRecommended(), QStringLiteral("SSL"));
    socket_->addItem(QStringLiteral("STARTTLS"), QStringLiteral("STARTTLS"));
    // Connected after the items are added: the first addItem selects index 0, and that change does
    // not reach the handler. The stored value is the item's data, not its translated label.
    connect(socket_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QString chosen = socket_->itemData(index).toString();
        socketType_ = chosen.isEmpty() ? QStringLiteral("SSL") : chosen;
    });
    more->addWidget(socket_);
    QLabel *smtpHeading = plainLabel(t.addAccountSmtpConfig(), moreGroup_, false);
    QFont hf = smtpHeading->font();
    hf.setWeight(QFont::DemiBold);
    smtpHeading->setFont(hf);
    more->addWidget(smtpHeading);
    more->addWidget(plainLabel(t.addAccountSmtpUser(), moreGroup_, false));
    smtpUser_ = field(QStringLiteral("addDialogSmtpUser"), moreGroup_);
    more->addWidget(smtpUser_);
    more->addWidget(plainLabel(t.addAccountSmtpPassword(), moreGroup_, false));
    smtpPassword_ = field(QStringLiteral("addDialogSmtpPassword"), moreGroup_);
    smtpPassword_->setEchoMode(QLineEdit::Password);
    more->addWidget(smtpPassword_);
    QLabel *hint = plainLabel(t.addAccountSmtpPasswordHint(), moreGroup_);
    hint->setForegroundRole(QPalette::PlaceholderText);
    more->addWidget(hint);
    serverBlock(plainLabel(t.addAccountOutgoingServer(), moreGroup_, false), smtpHost_, smtpPort_,
                QStringLiteral("addDialogSmtpHost"), QStringLiteral("addDialogSmtpPort"));
    // 587 is the standard port for mail submission, and applyDetection falls back to the same
    // value.
    smtpPort_->setText(QStringLiteral("587"));
    b->addWidget(moreGroup_);
    b->addStretch(1);
    scroll->setWidget(body);
    v->addWidget(scroll, 1);

    connect_ = button(QStringLiteral("addDialogConnect"), t.addAccountContinue(), "filled", page);
    connect(connect_, &QPushButton::clicked, this, [this] { connectManual(); });
    selectProvider_ = button(QStringLiteral("addDialogSelectProvider"), t.addAccountSelectProvider(),
                             "outlined", page);
    // Opens the provider list over this page. The typed fields keep their contents, since the
    // pages are hidden and not rebuilt.
    connect(selectProvider_, &QPushButton::clicked, this, [this] {
        providersShown_ = true;
        render();
    });
    v->addLayout(endAligned({connect_, selectProvider_}));
    return page;
}

QWidget *AddAccountDialog::buildConsentPage()
{
    const AppL10n t = viewTexts(this);
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(kPageKeys[consent]));
    QVBoxLayout *v = formColumn(page, 16);
    v->addWidget(titleLabel(t.addAccountConsentTitle(), page));
    auto *ring = new QLabel(page);
    // The ring is drawn once into a pixmap, so it stands still while the consent is awaited.
    ring->setPixmap(busyRing(palette().color(QPalette::Highlight), 12).pixmap(28, 28));
    v->addWidget(ring, 0, Qt::AlignHCenter);
    QLabel *body = plainLabel(t.addAccountConsentBody(), page);
    body->setAlignment(Qt::AlignCenter);
    v->addWidget(body);
    v->addStretch(1);
    reopen_ = button(QStringLiteral("addDialogReopenConsent"), t.addAccountReopenPage(), "text", page);
    connect(reopen_, &QPushButton::clicked, this, [this] { cubit_->reopenConsent(); });
    consentDone_ = button(QStringLiteral("addDialogConsentDone"), t.addAccountConsentDone(), "filled", page);
    // The user says here that the consent in the browser is done; the cubit then verifies it, and
    // the result comes back through onState.
    connect(consentDone_, &QPushButton::clicked, this, [this] { cubit_->verifyConsent(); });
    v->addLayout(endAligned({reopen_, consentDone_}));
    return page;
}

// errorPage_ selects among the error pages: 0 shows neither, 1 this message and 2 the details.
// Both pages also need an error in the cubit's state, so the number alone does not bring them up.
QWidget *AddAccountDialog::buildErrorPage()
{
    const AppL10n t = viewTexts(this);
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(kPageKeys[error]));
    QVBoxLayout *v = formColumn(page, 14);
    v->addWidget(titleLabel(t.addAccountErrorTitle(), page));
    errorAddress_ = plainLabel(QString(), page);
    v->addWidget(errorAddress_);
    v->addWidget(errorBadge(page), 0, Qt::AlignHCenter);
    errorMessage_ = plainLabel(QString(), page);
    errorMessage_->setObjectName(QStringLiteral("addDialogErrorMessage"));
    errorMessage_->setAlignment(Qt::AlignCenter);
    v->addWidget(errorMessage_);
    v->addStretch(1);
    auto *back = button(QStringLiteral("addDialogErrorBack"), t.addAccountBack(), "filled", page);
    // Only the flag is cleared. The cubit keeps its step, so render returns to the page that step
    // calls for, with the fields as they were typed.
    connect(back, &QPushButton::clicked, this, [this] {
        errorPage_ = 0;
        render();
    });
    auto *more = button(QStringLiteral("addDialogErrorDetailsButton"), t.addAccountErrorDetails(), "outlined",
                        page);
    // The time is taken when the details are opened, not when the error occurred. The label and
    // the copied text both use this one value, so they agree.
    connect(more, &QPushButton::clicked, this, [this] {
        errorPage_ = 2;
        detailsTimestamp_ = QDateTime::currentMSecsSinceEpoch();
        render();
    });
    v->addLayout(endAligned({back, more}));
    return page;
}

QWidget *AddAccountDialog::buildDetailsPage()
{
    const AppL10n t = viewTexts(this);
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(kPageKeys[details]));
    QVBoxLayout *v = formColumn(page, 12);
    v->addWidget(titleLabel(t.addAccountErrorDetails(), page));
    detailsAddress_ = plainLabel(QString(), page);
    v->addWidget(detailsAddress_);
    v->addWidget(errorBadge(page), 0, Qt::AlignHCenter);
    QLabel *admin = plainLabel(t.addAccountContactAdmin(), page);
    admin->setAlignment(Qt::AlignCenter);
    v->addWidget(admin);
    auto *copy = button(QStringLiteral("addDialogCopyDetails"), t.addAccountCopyDetails(), "text", page);
    connect(copy, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(detailsText());
        notices_->show(viewTexts(this).addAccountCopied());
    });
    v->addWidget(copy, 0, Qt::AlignHCenter);
    // The value label is written into the member passed by reference and starts empty; render
    // fills it. Its text can be selected with the mouse, so one value can be copied without the
    // others.
    const auto labelled = [&](const QString &label, QLabel *&value) {
        auto *row = new QHBoxLayout;
        QLabel *l = plainLabel(label, page, false);
        QFont f = l->font();
        f.setWeight(QFont::DemiBold);
        l->setFont(f);
        row->addWidget(l);
        value = plainLabel(QString(), page, false);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(value, 1);
        v->addLayout(row);
    };
    labelled(t.addAccountSessionIdLabel(), sessionLabel_);
    labelled(t.addAccountTimestampLabel(), timestampLabel_);
    v->addStretch(1);
    auto *back = button(QStringLiteral("addDialogErrorDetailsBack"), t.addAccountBack(), "filled", page);
    // Goes back one level, to the message; a second Back there returns to the form.
    connect(back, &QPushButton::clicked, this, [this] {
        errorPage_ = 1;
        render();
    });
    v->addLayout(endAligned({back}));
    return page;
}

// Builds one line per value, in a fixed order: the address as it stands in the field, the error,
// the session id and the timestamp in milliseconds since the epoch. Without an error its line
// keeps the heading and an empty value.
QString AddAccountDialog::detailsText() const
{
    // French whatever the display language: it is meant for the administrator.
    return QStringList{QStringLiteral("Adresse : ") + trimmedAddress(),
                       QStringLiteral("Erreur : ") + cubit_->state().error.value_or(QString()),
                       QStringLiteral("ID de session : ") + sessionId_,
                       QStringLiteral("Horodatage : ") + QString::number(detailsTimestamp_)}
        .join(QLatin1Char('\n'));
}

// Runs at each change the cubit reports. The detected values go into the fields before render, and
// a detected provider closes the provider list so that its configuration page can appear.
void AddAccountDialog::onState()
{
    const AddAccountState &s = cubit_->state();
    if (s.step == AddAccountStep::configure && s.provider) {
        applyDetection(*s.provider);
        providersShown_ = false;
    }
    if (s.step == AddAccountStep::done) {
        // The done state may be reported more than once. The flag lets finishWith run a single
        // time, so finished is not emitted twice and the notice is not repeated. finishWith
        // renders by itself, hence the return.
        if (!doneHandled_) {
            doneHandled_ = true;
            finishWith(s.added);
        }
        return;
    }
    // A change that carries an error leads to the short message, even from the details page. The
    // number is not reset when the error goes away, because render ignores it without an error.
    if (s.error)
        errorPage_ = 1;
    render();
}

// Ends the dialog: it shows the closing page, emits the id and then shows the notice through the
// sink of the window behind. Without an account the id is empty, which the caller receives as no
// result.
void AddAccountDialog::finishWith(const std::optional<MailAccount> &account)
{
    const AppL10n t = viewTexts(this);
    Notice notice;
    notice.text = t.addAccountConnected(account ? account->emailAddress.oneLine() : QString());
    // Accounts of the INTERNAL type get the plain notice; the others also get an action to fetch
    // their history.
    if (account && account->transportType.toUpper() != QLatin1String("INTERNAL")) {
        notice.actionLabel = t.addAccountFetchHistory();
        notice.durationMs = 8000;
        notice.persistent = true;
        // The holder outlives the dialog through this action.
        std::shared_ptr<AddAccountCubit> cubit = cubit_;
        std::shared_ptr<SnackBarSink> notices = notices_;
        // The action captures no `this`, since it can be pressed after the dialog is gone. The two
        // shared pointers keep the cubit and the sink alive for it.
        notice.action = [cubit, notices, t] {
            // The inner lambda takes parameters instead of captures. A coroutine copies its
            // parameters into its frame, whereas captures would be destroyed with the temporary
            // lambda at the end of this statement, while the import is still awaited.
            [](std::shared_ptr<AddAccountCubit> c, std::shared_ptr<SnackBarSink> n,
               AppL10n texts) -> QCoro::Task<> {
                const bool started = co_await c->startHistoryImport();
                n->show(started ? texts.addAccountHistoryStarted() : texts.addAccountHistoryFailed());
            }(cubit, notices, t);
        };
    }
    render();
    Q_EMIT finished(account ? account->id : QString());
    notices_->show(notice);
}

// onState calls this at each change in the configure step. Skipping an address that was just
// handled keeps a later change, such as a new busy state, from overwriting what the user has typed
// in the fields.
void AddAccountDialog::applyDetection(const DiscoveredProvider &p)
{
    if (lastFilledAddress_ == p.emailAddress)
        return;
    lastFilledAddress_ = p.emailAddress;
    imapHost_->setText(kit::withoutBidiControls(p.imapHost.value_or(QString())));
    // A missing port falls back to the value the field had when it was built, and a missing host
    // leaves its field empty.
    imapPort_->setText(QString::number(p.imapPort.value_or(993)));
    smtpHost_->setText(kit::withoutBidiControls(p.smtpHost.value_or(QString())));
    smtpPort_->setText(QString::number(p.smtpPort.value_or(587)));
    socketType_ = p.socketType.value_or(QStringLiteral("SSL"));
    // findData returns -1 for a type the box does not offer, and the first entry, SSL, is then
    // shown.
    const int index = socket_->findData(socketType_);
    socket_->setCurrentIndex(index < 0 ? 0 : index);
}

// Applies a preset to the typed address. Without an address there is nothing to configure, so the
// list just closes. For one that does not use OAuth, the server settings are opened and unlocked,
// because the user may have to complete them.
void AddAccountDialog::chooseProvider(const ProviderPreset &preset)
{
    const QString address = trimmedAddress();
    if (address.isEmpty()) {
        providersShown_ = false;
        render();
        return;
    }
    // The preset goes to the cubit before the port is touched. A state change during this call can
    // run applyDetection, which writes the incoming port and would replace the 995 set below for
    // POP3.
    cubit_->useProvider(preset.toProvider(address));
    const bool pop = preset.code == QLatin1String("POP3");
    protocol_ = pop ? QStringLiteral("POP3") : QStringLiteral("IMAP");
    if (pop)
        imapPort_->setText(QStringLiteral("995"));
    providersShown_ = false;
    if (!preset.isOAuth()) {
        showMore_ = true;
        useRecommended_ = false;
    }
    render();
}

// Collects the typed values and hands them to the cubit. A blank SMTP host, port, user or password
// is left out instead of being sent as an empty value.
void AddAccountDialog::connectManual()
{
    AddAccountSmtp smtp;
    if (const QString host = smtpHost_->text().trimmed(); !host.isEmpty())
        smtp.host = host;
    bool typed = false;
    // toInt reports whether the text was a number: 587 is taken, while an empty field or a word
    // leaves the port unset.
    if (const int port = smtpPort_->text().trimmed().toInt(&typed); typed)
        smtp.port = port;
    if (const QString user = smtpUser_->text().trimmed(); !user.isEmpty())
        smtp.username = user;
    // Passwords are passed as typed, without trimming, because a leading or trailing space can
    // belong to them.
    if (!smtpPassword_->text().isEmpty())
        smtp.password = smtpPassword_->text();
    // The user name is the address of the configured provider, not the current text of the address
    // field. Without a provider it is empty.
    const QString username = cubit_->state().provider ? cubit_->state().provider->emailAddress : QString();
    cubit_->connectImap(imapHost_->text().trimmed(), password_->text(),
                        incomingPortOrDefault(imapPort_->text(), protocol_), protocol_, socketType_, username,
                        smtp);
}

// Closes the dialog without an account, after aborting a consent in progress. On the other steps
// nothing is awaited, so finished is emitted during the call itself.
QCoro::Task<> AddAccountDialog::leave()
{
    if (leaving_)
        co_return;
    // Set before the wait, so that a second click or a dismissal during the abort returns at once
    // and finished is not emitted twice.
    leaving_ = true;
    QPointer<AddAccountDialog> self(this);
    // This copy keeps the cubit alive across the wait even if the dialog, which holds the other
    // reference, is destroyed meanwhile.
    std::shared_ptr<AddAccountCubit> cubit = cubit_;
    if (cubit->state().step == AddAccountStep::consent)
        co_await cubit->abortConsent();
    if (self)
        Q_EMIT self->finished(QString());
}

// Fills the drop-down with the addresses of the existing accounts. The repository is held by a
// local copy and the addresses are gathered in a local list, so nothing of the dialog is touched
// between the wait and the check of `self`.
QCoro::Task<> AddAccountDialog::loadSuggestions()
{
    QPointer<AddAccountDialog> self(this);
    auto repository = repository_;
    QStringList addresses;
    try {
        for (const MailAccount &a : co_await repository->loadAccounts()) {
            const QString address = a.emailAddress.oneLine().trimmed();
            // Empty addresses are skipped and repeated ones kept once. The comparison respects
            // case, so two spellings that differ only in capitals give two entries.
            if (!address.isEmpty() && !addresses.contains(address))
                addresses << address;
        }
    } catch (...) {
        // The suggestions only save typing: the address field works without them.
        qCInfo(lcAddAccountDialog).noquote()
            << "Adresses des comptes non chargees :" << AppError::fromCurrent().logSummary();
        co_return;
    }
    // The dialog may have been closed while the accounts were loading. With no address the button
    // simply stays hidden.
    if (!self || addresses.isEmpty())
        co_return;
    addresses.sort();
    suggestions_ = addresses;
    QMenu *menu = suggestionsButton_->menu();
    menu->clear();
    for (const QString &address : std::as_const(suggestions_)) {
        QAction *entry = kit::addOutsideEntry(menu, address);
        // The address is captured instead of being read back from the entry, whose displayed text
        // need not be the same. Choosing it fills the field and starts no lookup.
        connect(entry, &QAction::triggered, this,
                [this, clean = kit::withoutBidiControls(address)] { email_->setText(clean); });
    }
    // The button becomes visible in render, once suggestions_ has content.
    render();
}

// While busy the ring takes the place of the text. The label has to be passed each time because
// the button no longer holds it when the busy state ends.
void AddAccountDialog::setBusyLabel(QPushButton *b, const QString &label, bool busy)
{
    b->setText(busy ? QString() : label);
    b->setIcon(busy ? busyRing(b->palette().color(QPalette::ButtonText), 12) : QIcon());
    b->setIconSize(QSize(16, 16));
}

// Brings the whole dialog in line with the cubit's state and the local flags. It can run at any
// moment after construction and as often as needed, so handlers change a flag and call it instead
// of touching other widgets.
void AddAccountDialog::render()
{
    const AddAccountState &s = cubit_->state();
    const AppL10n t = viewTexts(this);
    const bool busy = s.busy;
    const QString addressText = trimmedAddress();

    // The order of the tests is the priority: an error covers everything, then the provider list
    // covers the cubit's step. In the configure step an OAUTH2 provider gives the OAuth page,
    // until the app password link sets appPasswordMode_ and the same state gives the manual page.
    // A step not named here leaves the address page.
    Page page = address;
    if (errorPage_ == 2 && s.error)
        page = details;
    else if (errorPage_ == 1 && s.error)
        page = error;
    else if (providersShown_)
        page = providers;
    else if (s.step == AddAccountStep::configure)
        page = s.provider && s.provider->authType == QLatin1String("OAUTH2") && !appPasswordMode_ ? oauth
                                                                                                  : manual;
    else if (s.step == AddAccountStep::consent)
        page = consent;
    else if (s.step == AddAccountStep::done)
        page = closing;

    // Matches interceptDismissal, which also refuses to close the dialog while the cubit is busy.
    close_->setEnabled(!busy);
    // Address page.
    email_->setEnabled(!busy);
    suggestionsButton_->setVisible(!suggestions_.isEmpty());
    providersLink_->setEnabled(!busy);
    continue_->setEnabled(!busy);
    setBusyLabel(continue_, t.addAccountContinue(), busy);
    // Provider list.
    providersAddress_->setText(addressText);
    providersAddress_->setVisible(!addressText.isEmpty());
    for (QWidget *tile : std::as_const(tiles_))
        tile->setEnabled(!busy);
    // OAuth and manual pages.
    if (s.provider) {
        const DiscoveredProvider &p = *s.provider;
        // The provider's name and the address come from the server: cleaned once, for every
        // text of the page that shows them.
        const QString name = p.provider == QLatin1String("Microsoft") ? QStringLiteral("Microsoft 365")
                             : p.provider == QLatin1String("Google")  ? QStringLiteral("Gmail")
                                                                      : kit::withoutBidiControls(p.provider);
        const QString address = kit::withoutBidiControls(p.emailAddress);
        oauthTitle_->setText(t.addAccountOAuthTitle(name));
        oauthAddress_->setText(address);
        oauthBody_->setText(p.oauthAvailable ? t.addAccountOAuthBody() : t.addAccountOAuthUnavailable(name));
        // The app password goes through the manual page, so the link is offered only when an
        // incoming host is known for it.
        appPassword_->setVisible(p.imapHost.has_value());
        oauthContinue_->setVisible(p.oauthAvailable);
        manualAddress_->setText(address);
        // The banner needs all three conditions: a single known host, incoming or outgoing, is
        // enough to hide it.
        nowhereBanner_->setVisible(p.manualConfigRequired && !p.imapHost && !p.smtpHost);
    } else {
        nowhereBanner_->setVisible(false);
    }
    appPassword_->setEnabled(!busy);
    oauthContinue_->setEnabled(!busy);
    setBusyLabel(oauthContinue_, t.addAccountContinue(), busy);
    oauthCancel_->setEnabled(!busy);
    manualTitle_->setText(protocol_);
    incomingLabel_->setText(t.addAccountIncomingServer(protocol_));
    password_->setEnabled(!busy);
    {
        // setChecked emits toggled when the value changes, and the handlers of both switches call
        // render. The blockers prevent that nested call, and the braces end them so that the
        // user's next click is heard again.
        const QSignalBlocker a(showMoreSwitch_);
        const QSignalBlocker b(recommended_);
        showMoreSwitch_->setChecked(showMore_);
        recommended_->setChecked(useRecommended_);
    }
    moreGroup_->setVisible(showMore_);
    // The server fields open only when the recommended settings are off and the cubit is idle.
    // When locked they still show the values that will be used.
    const bool editable = !useRecommended_ && !busy;
    for (QWidget *w : {static_cast<QWidget *>(imapHost_), static_cast<QWidget *>(imapPort_),
                       static_cast<QWidget *>(socket_), static_cast<QWidget *>(smtpUser_),
                       static_cast<QWidget *>(smtpPassword_), static_cast<QWidget *>(smtpHost_),
                       static_cast<QWidget *>(smtpPort_)})
        w->setEnabled(editable);
    // The password is not trimmed here either, so a single space is enough to enable the button.
    connect_->setEnabled(!busy && !password_->text().isEmpty());
    setBusyLabel(connect_, t.addAccountContinue(), busy);
    selectProvider_->setEnabled(!busy);
    // Consent page.
    reopen_->setEnabled(s.consentUrl.has_value());
    // Error pages.
    errorAddress_->setText(addressText);
    detailsAddress_->setText(addressText);
    errorMessage_->setText(kit::withoutBidiControls(s.error.value_or(QString())));
    sessionLabel_->setText(sessionId_);
    timestampLabel_->setText(QString::number(detailsTimestamp_));

    QWidget *target = pages_->widget(page);
    // render also runs at each keystroke in the password field. Returning here when the page is
    // unchanged keeps the fade from starting again each time.
    if (pages_->currentWidget() == target)
        return;
    pages_->setCurrentWidget(target);
    const int duration = kit::Motion::duration(200);
    // With a duration of 0, or while the dialog is not yet visible, the page changes at once.
    if (duration > 0 && isVisible()) {
        // The page owns the effect and the effect owns the animation. If the page is given a new
        // effect before the fade ends, Qt deletes the old one and its animation goes with it.
        auto *effect = new QGraphicsOpacityEffect(target);
        target->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", effect);
        fade->setDuration(duration);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // The effect is removed at full opacity, so that the page is painted directly again and
        // not through an offscreen image.
        connect(fade, &QPropertyAnimation::finished, target, [target] { target->setGraphicsEffect(nullptr); });
        fade->start();
    }
}
