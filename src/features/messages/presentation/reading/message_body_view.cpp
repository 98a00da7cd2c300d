/*
 * Shows one message body, HTML or plain text, in a text browser, or a label when there is nothing
 * to read. build() creates the widgets once; render() then brings them in line with the palette,
 * language, settings and the user's choices, and runs again whenever one of its callers reports a
 * change. The browser's "rzHtml" property holds the markup last loaded, so the document is
 * reloaded only when that differs or has been emptied. Two optional fields, for the light canvas
 * and for images, override the settings once set. Clicked links go to activateLink(), which
 * separates date links from the rest.
 */
#include "features/messages/presentation/reading/message_body_view.h"
#include "core/hub/desktop_hand_off.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/notice_host.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/account/data/account_repository.h"
#include "features/messages/domain/message_links.h"
#include "features/messages/domain/message_sender.h"
#include "features/messages/presentation/reading/date_event_sheet.h"
#include "features/messages/presentation/reading/date_spans.h"
#include "features/messages/presentation/reading/reading_texts.h"
#include "features/messages/presentation/reading/sender_trust.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/icons.h"
#include "kit/safe_html/safe_text_browser.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcBodyView, "MessageBodyView")

namespace {

// Marks an image whose source was withheld. hasRemoteImages() searches for this name and
// preparedHtml() turns it back into a source.
const QString kBlockedAttribute = QStringLiteral("data-velbomail-blocked-src");

UserSettings currentSettings()
{
    // Without a registered settings cubit the default settings apply.
    if (auto cubit = kit::diOrNull<UserSettingsCubit>())
        return cubit->state();
    return UserSettings();
}

// Dates in a plain-text body read as dashed links.
void dashDateLinks(QTextDocument *document, const QColor &color)
{
    QTextCursor cursor(document);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || !format.anchorHref().startsWith(kDateUrlScheme))
                continue;
            format.setUnderlineStyle(QTextCharFormat::DashUnderline);
            format.setForeground(color);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            // This replaces the whole character format, so it starts from the fragment's own one;
            // a fresh format would lose the anchor and with it the link.
            cursor.setCharFormat(format);
        }
    }
}

} // namespace

MessageBodyView::MessageBodyView(MessageDetail message, QWidget *parent, double textScale)
    : QWidget(parent), message_(std::move(message)), textScale_(textScale)
{
    setObjectName(QStringLiteral("messageBody"));
    // activateLink() only emits the signal; the sheet is opened from here, as a detached task.
    connect(this, &MessageBodyView::dateChosen, this, [this](const DetectedDate &date) {
        kit::startDetached(showDateEventSheet(this, date, message_.id, message_.subject.oneLine()),
                           lcBodyView());
    });
    build();
    // There is no browser for an empty body. The scale is applied directly because `textScale_`
    // already holds it and setTextScale() would return at once, and before render() so that the
    // text is loaded with the right default font.
    if (browser_)
        applyScaledFont();
    render();
}

void MessageBodyView::build()
{
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // A body of blanks only counts as empty. Just the label is made then, so code that uses the
    // browser, canvas, toggle or banner must first rule this case out.
    if (!message_.hasHtmlBody() && message_.bodyText.value_or(QString()).trimmed().isEmpty()) {
        empty_ = new QLabel(this);
        empty_->setObjectName(QStringLiteral("readingNoContent"));
        empty_->setTextFormat(Qt::PlainText);
        empty_->setForegroundRole(QPalette::PlaceholderText);
        column_->addWidget(empty_);
        return;
    }
    // The toggle and the banner exist for HTML bodies only, and render() touches them only in that
    // branch.
    if (message_.hasHtmlBody()) {
        column_->addWidget(buildToggle(), 0, Qt::AlignRight);
        column_->addWidget(buildBanner());
    }
    canvas_ = new QFrame(this);
    canvas_->setObjectName(QStringLiteral("bodyLightCanvas"));
    auto *canvasLayout = new QVBoxLayout(canvas_);
    canvasLayout->setContentsMargins(0, 0, 0, 0);
    browser_ = new kit::SafeTextBrowser(canvas_);
    browser_->setObjectName(QStringLiteral("messageBodyBrowser"));
    browser_->setFrameShape(QFrame::NoFrame);
    // The body draws on the canvas (or the window) behind it, without the text-field look.
    browser_->setStyleSheet(
        QStringLiteral("QTextBrowser { border: none; padding: 0px; background: transparent; }"));
    browser_->setFitsContent(true);
    // Kept unscaled, so that successive factors do not build on each other: 1.5 followed by 1.25
    // gives 1.25 times this font.
    baseFont_ = browser_->font();
    canvasLayout->addWidget(browser_);
    column_->addWidget(canvas_);
    QPointer<MessageBodyView> self(this);
    connect(browser_, &kit::SafeTextBrowser::linkActivated, this, [self](const QUrl &url) {
        if (self)
            kit::startDetached(self->activateLink(url), lcBodyView());
    });
}

QWidget *MessageBodyView::buildToggle()
{
    toggle_ = new QPushButton(this);
    toggle_->setObjectName(QStringLiteral("bodyThemeToggle"));
    toggle_->setProperty("variant", QStringLiteral("text"));
    toggle_->setIconSize(QSize(18, 18));
    connect(toggle_, &QPushButton::clicked, this, [this] {
        // Flips what is on screen, not the stored choice, which may still be unset. With a setting
        // of light and no choice yet, the first click stores false and the body turns dark.
        lightCanvasChoice_ = !onLightCanvas();
        render();
    });
    return toggle_;
}

// Creates the banner without its texts. render() finds the children by object name and fills them
// in, so a name changed here must change there too.
QWidget *MessageBodyView::buildBanner()
{
    auto *banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("blockedImagesBanner"));
    banner->setProperty("role", QStringLiteral("chip"));
    banner->setAutoFillBackground(true);
    banner->setBackgroundRole(QPalette::AlternateBase);
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 6, 6, 6);
    auto *icon = new QLabel(banner);
    icon->setObjectName(QStringLiteral("blockedImagesIcon"));
    setThemedIcon(icon, QStringLiteral("hide_image"), 18, QPalette::WindowText);
    row->addWidget(icon);
    auto *text = new QLabel(banner);
    text->setObjectName(QStringLiteral("blockedImagesText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto *show = new QPushButton(banner);
    show->setObjectName(QStringLiteral("showImagesButton"));
    show->setProperty("variant", QStringLiteral("text"));
    connect(show, &QPushButton::clicked, this, [this] {
        // Holds for this view alone; nothing is written to the settings or to the trusted senders.
        showImagesChoice_ = true;
        render();
    });
    row->addWidget(show);
    auto *trust = new QToolButton(banner);
    trust->setObjectName(QStringLiteral("trustSenderMenu"));
    trust->setAutoRaise(true);
    trust->setPopupMode(QToolButton::InstantPopup);
    setThemedIcon(trust, QStringLiteral("more_horiz"), 18, QPalette::WindowText);
    auto *menu = new QMenu(trust);
    menu->setObjectName(QStringLiteral("trustSenderMenuList"));
    QPointer<MessageBodyView> self(this);
    auto *address = menu->addAction(QString());
    address->setObjectName(QStringLiteral("trustSenderAddress"));
    connect(address, &QAction::triggered, this, [self] {
        if (self)
            kit::startDetached(self->trustSender(false), lcBodyView());
    });
    // The domain entry is left out when the sender's address yields no domain, which is why
    // render() tests for it.
    if (senderDomain(message_.fromAddress)) {
        auto *domain = menu->addAction(QString());
        domain->setObjectName(QStringLiteral("trustSenderDomain"));
        connect(domain, &QAction::triggered, this, [self] {
            if (self)
                kit::startDetached(self->trustSender(true), lcBodyView());
        });
    }
    trust->setMenu(menu);
    row->addWidget(trust);
    auto *holder = new QWidget(this);
    auto *spaced = new QVBoxLayout(holder);
    spaced->setContentsMargins(0, 0, 0, 8);
    spaced->addWidget(banner);
    // The member is the holder, not the banner itself: hiding it also removes the 8 pixel gap
    // below. The recursive child lookups still reach the labels and buttons inside.
    banner_ = holder;
    return holder;
}

bool MessageBodyView::isDark() const
{
    // Lightness runs from 0 to 255, so a window grey of 32 counts as dark and one of 240 as light.
    return palette().color(QPalette::Window).lightness() < 128;
}

// The canvas matters only for an HTML body under a dark theme. Plain text, or a light theme, gives
// false before any choice or setting is looked at.
bool MessageBodyView::onLightCanvas() const
{
    if (!message_.hasHtmlBody() || !isDark())
        return false;
    return lightCanvasChoice_.value_or(currentSettings().messageBodyLight());
}

bool MessageBodyView::showsImages() const
{
    // The user's choice for this message wins; until there is one, images show unless the settings
    // block them.
    return showImagesChoice_.value_or(!currentSettings().blockRemoteImages());
}

bool MessageBodyView::hasRemoteImages() const
{
    // The service neutralises remote images; one it let through still waits for consent.
    return message_.bodyHtml.value_or(QString()).contains(kBlockedAttribute)
           || (browser_ && browser_->safeDocument()->hasRemoteImages());
}

QString MessageBodyView::preparedHtml() const
{
    QString html = message_.bodyHtml.value_or(QString());
    // Only the attribute's name is swapped, together with its equals sign, so the quoted address
    // after it stays as it was.
    if (showsImages())
        html.replace(kBlockedAttribute + u'=', QStringLiteral("src="));
    return annotateDatesInHtml(html);
}

// Can be called as often as needed: texts, icons, colours and visibility are set anew each time,
// while the document is loaded only when its markup calls for it.
void MessageBodyView::render()
{
    const AppL10n texts = readingTexts(this);
    if (empty_) {
        empty_->setText(texts.readingNoContent());
        return;
    }
    // A call arriving while another is under way returns at once, so a load is not started inside
    // a load.
    if (rendering_)
        return;
    rendering_ = true;
    QPalette bodyPalette = palette();
    if (message_.hasHtmlBody()) {
        const bool dark = isDark();
        const bool light = onLightCanvas();
        const bool show = showsImages();
        // On a light theme there is nothing to switch, as onLightCanvas() is false there whatever
        // the choice.
        toggle_->setVisible(dark);
        toggle_->setText(light ? texts.readingBodyDark() : texts.readingBodyLight());
        toggle_->setIcon(kit::Icons::icon(light ? QStringLiteral("dark_mode") : QStringLiteral("light_mode"),
                                          palette().color(QPalette::ButtonText), 18));
        // These lookups are used without a null test; they rely on buildBanner() having made
        // children with exactly these names and types.
        banner_->findChild<QLabel *>(QStringLiteral("blockedImagesText"))
            ->setText(texts.readingImagesBlocked());
        banner_->findChild<QPushButton *>(QStringLiteral("showImagesButton"))
            ->setText(texts.readingShowImages());
        auto *trust = banner_->findChild<QToolButton *>(QStringLiteral("trustSenderMenu"));
        trust->setToolTip(texts.readingAlwaysShow());
        if (auto *address = trust->menu()->findChild<QAction *>(QStringLiteral("trustSenderAddress")))
            address->setText(kit::outsideEntryText(trust->menu()->fontMetrics(),
                                                   texts.readingAlwaysShowForAddress(
                                                       senderBareAddress(message_.fromAddress))));
        if (auto *domain = trust->menu()->findChild<QAction *>(QStringLiteral("trustSenderDomain")))
            domain->setText(
                kit::outsideEntryText(trust->menu()->fontMetrics(),
                                      texts.readingAlwaysShowForDomain(
                                          senderDomain(message_.fromAddress).value_or(QString()))));
        // The opacity in both the palette and the style sheet below is 0.87 × 255, rounded to 222;
        // the two places must agree.
        if (light) {
            // The mail's own colours assume paper: white, with text at 87 % black.
            bodyPalette.setColor(QPalette::Base, Qt::white);
            bodyPalette.setColor(QPalette::Window, Qt::white);
            bodyPalette.setColor(QPalette::Text, QColor(0, 0, 0, 222));
            bodyPalette.setColor(QPalette::WindowText, QColor(0, 0, 0, 222));
            canvas_->setStyleSheet(
                QStringLiteral("#bodyLightCanvas { background: white; border-radius: 8px; }"));
            canvas_->layout()->setContentsMargins(12, 12, 12, 12);
        } else {
            canvas_->setStyleSheet(QString());
            canvas_->layout()->setContentsMargins(0, 0, 0, 0);
        }
        browser_->setPalette(bodyPalette);
        // The mail's links in the look's link colour; on the paper, in the one that reads on white.
        browser_->safeDocument()->setLinkColour(light ? ThemeRoles::of(palette()).linkOnPaper
                                                      : palette().color(QPalette::Link));
        // The body draws on the canvas (or the window) behind it, without the text-field look;
        // on the canvas the default text is the paper's ink, whatever the theme's.
        browser_->setStyleSheet(
            QStringLiteral("QTextBrowser { border: none; padding: 0px; background: transparent; %1 }")
                .arg(light ? QStringLiteral("color: rgba(0, 0, 0, 222);") : QString()));
        const QString html = preparedHtml();
        // A palette or language change by itself leaves the markup equal and keeps the laid-out
        // document, whereas restoring blocked image sources alters it and loads it again.
        if (browser_->property("rzHtml").toString() != html) {
            browser_->setProperty("rzHtml", html);
            // The permission is set before the markup, so that it already holds when the images
            // are met.
            browser_->safeDocument()->setRemoteImagesAllowed(show);
            browser_->safeDocument()->setUntrustedHtml(html);
            scaleSizedText();
        }
        // Asked after the load, because part of the answer comes from the document, which knows
        // only the markup it was given.
        banner_->setVisible(hasRemoteImages() && !show);
    } else {
        browser_->safeDocument()->setLinkColour(palette().color(QPalette::Link));
        // Plain text is converted while the property is empty, that is on the first render and
        // again after setTextScale() has cleared it.
        if (browser_->property("rzHtml").toString().isEmpty()) {
            const QString html = dateAwarePlainTextHtml(message_.bodyText.value_or(QString()),
                                                        QDateTime::currentDateTime(),
                                                        texts.dateSpanCreateEvent(),
                                                        texts.dateSpanPastEvent());
            browser_->setProperty("rzHtml", html);
            browser_->setStyleSheet(
                QStringLiteral("QTextBrowser { border: none; padding: 0px; background: transparent; }"));
            browser_->safeDocument()->setUntrustedHtml(html);
            scaleSizedText();
            // Works on the loaded document's fragments, so it has to follow the load, which
            // discards earlier formatting.
            dashDateLinks(browser_->document(), palette().color(QPalette::Link));
        }
    }
    rendering_ = false;
}

void MessageBodyView::setTextScale(double factor)
{
    // The same scale again (the detail view hands it to each part it builds, and again as its
    // conversation arrives) leaves the body as it is laid out: a new default font would lay the
    // whole document out once more.
    if (factor == textScale_)
        return;
    // Stored before the browser is tested, so the view remembers the factor even when it has
    // nothing to scale.
    textScale_ = factor;
    if (!browser_)
        return;
    applyScaledFont();
    if (!empty_) {
        // Sizes the mail's own styles set were scaled from the markup: they start again from it.
        browser_->setProperty("rzHtml", QString());
        // The emptied property forces a reload in both branches: the HTML branch compares against
        // it, and the plain one tests whether it is empty.
        render();
    }
}

// Computes the document's default font from `baseFont_`. Text that carries a size of its own does
// not follow this font and is left to scaleSizedText().
void MessageBodyView::applyScaledFont()
{
    QFont font = baseFont_;
    if (textScale_ != 1.0) {
        // A font is sized in pixels or in points, and pixelSize() is -1 in the second case. At
        // 1.25, 13 pixels become 16.25, rounded to 16, while 10 points become 12.5.
        if (font.pixelSize() > 0)
            font.setPixelSize(qRound(font.pixelSize() * textScale_));
        else
            font.setPointSizeF(font.pointSizeF() * textScale_);
    }
    // Setting the default font lays the document out anew, so an equal font is not set again.
    if (browser_->document()->defaultFont() != font)
        browser_->document()->setDefaultFont(font);
}

// Multiplies the explicit sizes in the document. It must run once per load, since it reads the
// sizes it writes: at 1.5, 14 pixels become 21, and a second run would make them 32.
void MessageBodyView::scaleSizedText()
{
    if (textScale_ == 1.0)
        return;
    QTextDocument *document = browser_->document();
    // Found first, changed after: a format change may merge fragments under the iterator.
    QList<std::pair<int, int>> spans;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.hasProperty(QTextFormat::FontPixelSize)
                || format.hasProperty(QTextFormat::FontPointSize))
                spans.append({it.fragment().position(), it.fragment().length()});
        }
    }
    QTextCursor cursor(document);
    // The stored positions stay valid throughout, because changing formats does not change the
    // length of the text.
    for (const auto &[position, length] : std::as_const(spans)) {
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        QTextCharFormat format = cursor.charFormat();
        QTextCharFormat scaled;
        // Rounding could reach zero at a small factor (1 × 0.4 gives 0), so the size is held at 1
        // pixel or more.
        if (format.hasProperty(QTextFormat::FontPixelSize))
            scaled.setProperty(QTextFormat::FontPixelSize,
                               qMax(1, qRound(format.intProperty(QTextFormat::FontPixelSize) * textScale_)));
        if (format.hasProperty(QTextFormat::FontPointSize))
            scaled.setFontPointSize(format.doubleProperty(QTextFormat::FontPointSize) * textScale_);
        // Merging carries over the size alone, so colour, weight and anchor of the span remain.
        cursor.mergeCharFormat(scaled);
    }
}

// The address is taken by value: this coroutine runs detached and may outlive the signal's
// argument.
QCoro::Task<> MessageBodyView::activateLink(QUrl url)
{
    // Date links use a scheme of this application and are answered inside it, so they are picked
    // out before the test for links that can be opened.
    if (const std::optional<DetectedDate> date = parseDateUrl(url)) {
        Q_EMIT dateChosen(*date);
        co_return;
    }
    // Only the address returned by this check is launched, not the one that was clicked; no result
    // ends in a notice.
    const std::optional<QUrl> openable = lienLancable(url.toString(QUrl::FullyEncoded));
    const AppL10n texts = readingTexts(this);
    if (!openable) {
        showNotice(texts.readingLinkCannotOpen());
        co_return;
    }
    co_await DesktopHandOff::run(this, lancerLien(*openable), texts.readingLinkOpenFailed());
}

// Records the sender's address or whole domain as trusted, then shows the images in this view. The
// saving is awaited, so everything after it must go through `self`.
QCoro::Task<> MessageBodyView::trustSender(bool wholeDomain)
{
    const QString value = wholeDomain ? senderDomain(message_.fromAddress).value_or(QString())
                                      : senderBareAddress(message_.fromAddress);
    const QString kind = wholeDomain ? QStringLiteral("DOMAIN") : QStringLiteral("ADDRESS");
    QPointer<MessageBodyView> self(this);
    bool saved = false;
    // Without an address or a repository nothing is attempted, and `saved` stays false, which
    // leads to the failure notice.
    if (!value.isEmpty()) {
        if (auto repository = kit::diOrNull<AccountRepository>()) {
            try {
                co_await repository->addTrustedSender(kind, value);
                saved = true;
            } catch (...) {
                // A failed save ends here as a plain flag, so the images still appear and the user
                // is told that the trust did not last.
                saved = false;
            }
        }
    }
    // The view may have been closed during the save; its members must not be touched then.
    if (!self)
        co_return;
    // The images show either way; only a saved trust is announced as lasting.
    self->showImagesChoice_ = true;
    self->render();
    const AppL10n texts = readingTexts(self);
    self->showNotice(saved ? texts.readingImagesAlwaysShown() : texts.readingImagesTrustFailed());
}

void MessageBodyView::showNotice(const QString &text)
{
    // A window without a notice host simply shows no notice.
    if (NoticeHost *host = NoticeHost::ofWindow(this))
        host->showNotice(textNotice(text));
}

void MessageBodyView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours, icons and texts are all set in render(), so either change is answered by running it
    // again, after the base class has handled the event.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange)
        render();
}
