/*
 * Builds the signature editor: a form over model_, a raw HTML field, and a preview of whichever is
 * in use. Form edits become a changed copy of model_ passed to setModel(), which redraws through
 * render(); typing in the raw field redraws only the preview. save() and clear() hand the result
 * to the cubit, whose later loaded states come back through setLoaded() and decide whether the
 * controls are enabled. storedModel_ is compared with model_ to tell an untouched form from an
 * edited one.
 */
#include "features/settings/presentation/signature_section.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/capped_text_edit.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/segmented_choice.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "core/widgets/wrap_layout.h"
#include "features/settings/application/mail_settings_cubit.h"
#include "features/settings/presentation/signature_preview.h"
#include "kit/blank_text.h"
#include "kit/dialogs/file_content.h"
#include "kit/dialogs/file_picker.h"
#include "kit/icons.h"
#include "kit/safe_html/outside_text_field.h"
#include "kit/safe_html/safe_text_browser.h"
#include "kit/start_detached.h"

#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcSignature, "SignatureSection")

enum SignatureFieldIndex { kFullName, kJob, kCompany, kPhone, kEmail, kSite };

QLabel *signatureSmall(const QString &text, QWidget *parent, int pixelSize)
{
    return sizedPlainLabel(text, parent, pixelSize);
}

// Mirrors signatureFieldChange(): a case changed in one must change in the other, or syncFields()
// would show one value while typing edits another. kSite is served by the default.
QString signatureFieldOf(const SignatureModel &model, int index)
{
    switch (index) {
    case kFullName:
        return model.fullName;
    case kJob:
        return model.jobTitle;
    case kCompany:
        return model.company;
    case kPhone:
        return model.phone;
    case kEmail:
        return model.email;
    default:
        return model.website;
    }
}

SignatureModel::Changes signatureFieldChange(int index, const QString &text)
{
    SignatureModel::Changes c;
    switch (index) {
    case kFullName:
        c.fullName = text;
        break;
    case kJob:
        c.jobTitle = text;
        break;
    case kCompany:
        c.company = text;
        break;
    case kPhone:
        c.phone = text;
        break;
    case kEmail:
        c.email = text;
        break;
    default:
        c.website = text;
        break;
    }
    return c;
}

// The border is 2 pixels wide in both states, transparent when not selected, so choosing a dot
// does not change its inner area. A radius of 10 is half the 20-pixel side set on each dot, which
// makes it round.
QString accentDotStyle(const QString &color, bool selected)
{
    return QStringLiteral("QToolButton { background: %1; border: 2px solid %2; border-radius: 10px; }")
        .arg(color, selected ? QStringLiteral("rgba(0,0,0,222)") : QStringLiteral("transparent"));
}

} // namespace

SignatureSection::SignatureSection(QWidget *parent, MailSettingsCubit *cubit, const MailSettingsLoaded &loaded)
    : QWidget(parent), cubit_(cubit), loaded_(loaded)
{
    setObjectName(QStringLiteral("signatureSection"));
    const AppL10n t = viewTexts(this);

    const std::optional<SignatureModel> parsed = SignatureModel::parse(loaded.signatureHtml);
    // Only text that is there but does not parse opens the raw field; a missing or blank signature
    // that does not parse starts as an empty form.
    rawMode_ = !parsed && !kit::trimmedBlank(loaded.signatureHtml.value_or(QString())).isEmpty();
    model_ = parsed.value_or(SignatureModel{});
    // Stays empty when nothing was parsed, and an empty optional never equals model_, so save()
    // and toggleRaw() then work from model_ and not from the stored text.
    storedModel_ = parsed;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    QLabel *title = signatureSmall(t.signatureTitle(), this, 16);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    toggle_ = new QPushButton(this);
    toggle_->setObjectName(QStringLiteral("signatureToggleRaw"));
    toggle_->setProperty("variant", QStringLiteral("text"));
    header->addWidget(toggle_);
    column->addLayout(header);

    hint_ = signatureSmall(QString(), this, 12);
    hint_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(hint_);

    // No size is set for a signature: 65,536 characters hold any hand-written one and a logo
    // of about 20 KB; laying out far more (a million characters from the server) would freeze
    // the page. HTML source wraps anywhere, so a long address or data stays cheap to lay out.
    raw_ = new CappedTextEdit(kRawMaxChars, this);
    raw_->setWordWrapMode(QTextOption::WrapAnywhere);
    raw_->setObjectName(QStringLiteral("signatureField"));
    raw_->setPlaceholderText(t.signatureHint());
    raw_->setAccessibleName(t.signatureTitle());
    raw_->setTabChangesFocus(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    raw_->setFont(mono);
    const int line = QFontMetrics(mono).lineSpacing();
    // Height beyond the text lines. With a frame of 1, a margin of 4 and lines of 15 pixels this
    // is 2 * (1 + 4) + 4 = 14, so the field stays between 5 * 15 + 14 = 89 and 10 * 15 + 14 = 164
    // pixels high.
    const int frame = 2 * (raw_->frameWidth() + int(raw_->document()->documentMargin())) + 4;
    raw_->setMinimumHeight(5 * line + frame);
    raw_->setMaximumHeight(10 * line + frame);
    column->addWidget(raw_);
    rawCut_ = signatureSmall(t.textFieldCut(QString::number(kRawMaxChars)), this, 12);
    rawCut_->setObjectName(QStringLiteral("signatureFieldCut"));
    rawCut_->setProperty("tone", QStringLiteral("error"));
    column->addWidget(rawCut_);
    // Filled before textChanged is connected further down: renderPreview() uses preview widgets
    // that do not exist yet here.
    showRaw(kit::OutsideText(loaded.signatureHtml.value_or(QString())));

    form_ = new QWidget(this);
    auto *formColumn = new QVBoxLayout(form_);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(8);
    const std::array<std::pair<QString, QString>, 6> fieldSpecs{{
        {QStringLiteral("signatureName"), t.signatureFieldFullName()},
        {QStringLiteral("signatureJob"), t.signatureFieldJob()},
        {QStringLiteral("signatureCompany"), t.signatureFieldCompany()},
        {QStringLiteral("signaturePhone"), t.signatureFieldPhone()},
        {QStringLiteral("signatureEmail"), t.signatureFieldEmail()},
        {QStringLiteral("signatureSite"), t.signatureFieldSite()},
    }};
    // The position in fieldSpecs is also the SignatureFieldIndex, so both orders must stay the
    // same.
    for (int i = 0; i < 6; ++i) {
        auto *field = new QLineEdit(form_);
        field->setObjectName(fieldSpecs[i].first);
        field->setPlaceholderText(fieldSpecs[i].second);
        field->setAccessibleName(fieldSpecs[i].second);
        fields_[i] = field;
        // textEdited fires for typing but not for text set by code, so syncFields() can fill a
        // field without its value coming back here as an edit.
        connect(field, &QLineEdit::textEdited, this,
                [this, i](const QString &text) { setModel(model_.copyWith(signatureFieldChange(i, text))); });
    }

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *logoColumn = new QVBoxLayout;
    logoColumn->setSpacing(2);
    logoBox_ = new QToolButton(form_);
    logoBox_->setObjectName(QStringLiteral("signatureLogoPick"));
    logoBox_->setFixedSize(88, 88);
    logoBox_->setAccessibleName(t.signatureLogo());
    logoColumn->addWidget(logoBox_);
    logoClear_ = new QPushButton(t.signatureRemoveLogo(), form_);
    logoClear_->setObjectName(QStringLiteral("signatureLogoClear"));
    logoClear_->setProperty("variant", QStringLiteral("text"));
    QFont smallFont = logoClear_->font();
    smallFont.setPixelSize(11);
    logoClear_->setFont(smallFont);
    logoColumn->addWidget(logoClear_);
    logoErrorLabel_ = signatureSmall(QString(), form_, 10);
    logoErrorLabel_->setObjectName(QStringLiteral("signatureLogoError"));
    logoErrorLabel_->setFixedWidth(96);
    setThemedTextColor(logoErrorLabel_, &ThemeRoles::error);
    logoColumn->addWidget(logoErrorLabel_);
    logoColumn->addStretch(1);
    top->addLayout(logoColumn);
    auto *identity = new QVBoxLayout;
    identity->setSpacing(8);
    identity->addWidget(fields_[kFullName]);
    identity->addWidget(fields_[kJob]);
    identity->addWidget(fields_[kCompany]);
    identity->addStretch(1);
    top->addLayout(identity, 1);
    formColumn->addLayout(top);

    auto *contacts = new QHBoxLayout;
    contacts->setSpacing(8);
    contacts->addWidget(fields_[kPhone], 1);
    contacts->addWidget(fields_[kEmail], 1);
    formColumn->addLayout(contacts);
    formColumn->addWidget(fields_[kSite]);

    // The layout choice and the accent dots, each group kept whole, on a line that wraps.
    auto *styleLine = new QWidget(form_);
    auto *styleWrap = new WrapLayout(styleLine, 16);
    auto *layoutGroup = new QWidget(styleLine);
    auto *style = new QHBoxLayout(layoutGroup);
    style->setContentsMargins(0, 0, 0, 0);
    style->setSpacing(8);
    style->addWidget(signatureSmall(t.signatureLayout(), layoutGroup, 12));
    const std::array<std::pair<SignatureLayout, QString>, 3> layoutSpecs{{
        {SignatureLayout::classic, t.signatureLayoutClassic()},
        {SignatureLayout::card, t.signatureLayoutCard()},
        {SignatureLayout::minimal, t.signatureLayoutMinimal()},
    }};
    QList<SegmentedChoice::Segment> layoutSegments;
    for (const auto &[layout, text] : layoutSpecs)
        layoutSegments.append({SignatureModel::layoutName(layout), text});
    layouts_ = new SegmentedChoice(QStringLiteral("signatureLayout"), layoutSegments, layoutGroup);
    // The choice arrives as the name given to the segment and is matched back to its layout; a
    // name that matches none changes nothing. layoutSpecs is captured by value because the local
    // array is gone once the constructor returns.
    connect(layouts_, &SegmentedChoice::chosen, this, [this, layoutSpecs](const QString &name) {
        for (const auto &spec : layoutSpecs)
            if (SignatureModel::layoutName(spec.first) == name) {
                SignatureModel::Changes c;
                c.layout = spec.first;
                setModel(model_.copyWith(c));
            }
    });
    style->addWidget(layouts_);
    styleWrap->addWidget(layoutGroup);
    auto *accentGroup = new QWidget(styleLine);
    auto *accents = new QHBoxLayout(accentGroup);
    accents->setContentsMargins(0, 0, 0, 0);
    accents->setSpacing(8);
    accents->addWidget(signatureSmall(t.signatureAccent(), accentGroup, 12));
    for (const QString &color : kAccentPalette) {
        auto *dot = new QToolButton(accentGroup);
        dot->setObjectName(QStringLiteral("signatureAccent-") + color);
        dot->setFixedSize(20, 20);
        // render() reads this name back as the dot's colour, both to paint it and to find the
        // selected one, so it must remain the exact palette string.
        dot->setAccessibleName(color);
        dot->setCursor(Qt::PointingHandCursor);
        connect(dot, &QToolButton::clicked, this, [this, color] {
            SignatureModel::Changes c;
            c.accentColor = color;
            setModel(model_.copyWith(c));
        });
        accentDots_ << dot;
        accents->addWidget(dot);
    }
    styleWrap->addWidget(accentGroup);
    formColumn->addWidget(styleLine);
    column->addWidget(form_);

    column->addWidget(signatureSmall(t.signaturePreviewLabel(), this, 12));
    previewBox_ = new QWidget(this);
    previewBox_->setObjectName(QStringLiteral("signaturePreviewBox"));
    previewBox_->setMinimumHeight(60);
    previewBox_->setAttribute(Qt::WA_StyledBackground, true);
    auto *previewLayout = new QVBoxLayout(previewBox_);
    previewLayout->setContentsMargins(12, 12, 12, 12);
    previewEmpty_ = signatureSmall(t.signaturePreviewEmpty(), previewBox_, 12);
    previewEmpty_->setObjectName(QStringLiteral("signaturePreviewEmpty"));
    // On the light paper whatever the theme: a style sheet, as the theme's palette would
    // otherwise give the dark theme's light text on it.
    previewEmpty_->setStyleSheet(QStringLiteral("color: #605E5C;"));
    previewLayout->addWidget(previewEmpty_);
    rawPreview_ = new kit::SafeTextBrowser(previewBox_);
    rawPreview_->setFitsContent(true);
    rawPreview_->setFrameShape(QFrame::NoFrame);
    rawPreview_->setMaximumHeight(240);
    rawPreview_->setStyleSheet(QStringLiteral("background: transparent; color: #201F1E;"));
    rawPreview_->setWordWrapMode(QTextOption::WrapAnywhere);
    previewLayout->addWidget(rawPreview_);
    formPreview_ = new SignaturePreview(previewBox_);
    previewLayout->addWidget(formPreview_);
    column->addWidget(previewBox_);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    saveButton_ = new QPushButton(t.actionSave(), this);
    saveButton_->setObjectName(QStringLiteral("signatureSaveButton"));
    saveButton_->setProperty("variant", QStringLiteral("filled"));
    clearButton_ = new QPushButton(t.actionClear(), this);
    clearButton_->setObjectName(QStringLiteral("signatureClearButton"));
    actions->addWidget(saveButton_);
    actions->addWidget(clearButton_);
    actions->addStretch(1);
    column->addLayout(actions);
    column->addStretch(1);

    connect(toggle_, &QPushButton::clicked, this, [this] { toggleRaw(); });
    connect(raw_, &QPlainTextEdit::textChanged, this, [this] { renderPreview(); });
    connect(logoBox_, &QToolButton::clicked, this, [this] { kit::startDetached(pickLogo(), lcSignature()); });
    connect(logoClear_, &QPushButton::clicked, this, [this] {
        SignatureModel::Changes c;
        c.clearLogo = true;
        setModel(model_.copyWith(c));
    });
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    connect(clearButton_, &QPushButton::clicked, this, [this] { clear(); });
    if (cubit_)
        connect(cubit_, &kit::CubitBase::changed, this, [this] {
            // States other than a loaded one are passed over, so the section keeps showing the
            // last loaded data and the edits.
            if (const auto *next = std::get_if<MailSettingsLoaded>(&cubit_->state()))
                setLoaded(*next);
        });

    syncFields();
    // The theme's colours on the logo's box and the preview's paper; after a switch, the icons
    // drawn by render() too.
    bool first = true;
    followTheme(this, [this, first](const ThemeRoles &roles) mutable {
        logoBox_->setStyleSheet(
            QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 4px; font-size: 11px; }")
                .arg(roles.outline.name()));
        // The signature's colours are fixed for mail, which readers show on white: the preview
        // keeps a light paper in the dark theme too, so that it stays readable.
        const bool darkTheme = roles.surface.lightness() < 128;
        // lightness() runs from 0 to 255: a surface of #1F1F1F gives 31 and counts as dark, one of
        // #FFFFFF gives 255 and takes the theme's own colour.
        previewBox_->setStyleSheet(
            QStringLiteral("#signaturePreviewBox { background: %1; border-radius: 4px; }")
                .arg(darkTheme ? QStringLiteral("#F3F2F1") : roles.surfaceContainerHighest.name()));
        if (!first)
            render();
        first = false;
    });
    render();
    // Runs from the event loop, after the constructor has returned; with this as its context the
    // call is dropped if the section is destroyed first.
    QTimer::singleShot(0, this, [this] { measureStoredLogo(); });
}

// Leaves model_ and the fields alone, so edits survive a new state. The order matters: the old
// loaded_ is needed for the comparison, and render() reads saving from the new one.
void SignatureSection::setLoaded(const MailSettingsLoaded &loaded)
{
    // An unchanged text is not parsed again: that would lose a logo size that measureStoredLogo()
    // added to storedModel_, and an untouched form would then look edited.
    if (loaded.signatureHtml != loaded_.signatureHtml)
        storedModel_ = SignatureModel::parse(loaded.signatureHtml);
    loaded_ = loaded;
    render();
    outcome_.follow(this, loaded_);
}

// Fills in the pixel size of a stored logo that came without one or both dimensions, taking it
// from the decoded image. A logo that cannot be decoded is left unmeasured.
void SignatureSection::measureStoredLogo()
{
    if (!model_.hasLogo() || (model_.logoWidth && model_.logoHeight))
        return;
    const QImage &image = logoCache_.imageOf(model_.logoDataUri);
    if (image.isNull())
        return;
    SignatureModel::Changes c;
    c.logoWidth = image.width();
    c.logoHeight = image.height();
    // Measured, the logo is no change of the person's: the stored text still stands for it.
    if (storedModel_ == model_)
        storedModel_ = model_.copyWith(c);
    setModel(model_.copyWith(c));
}

// Runs one pick from the file dialog to the new model; a second click while one is open is
// ignored. The coroutine can outlive the widget, so self is checked after each co_await before any
// member is used.
QCoro::Task<> SignatureSection::pickLogo()
{
    QPointer<SignatureSection> self(this);
    if (picking_)
        co_return;
    picking_ = true;
    logoError_.reset();
    render();
    const AppL10n t = viewTexts(this);
    std::shared_ptr<kit::FilePicker> picker = kit::FilePicker::current();
    kit::FilePickRequest request;
    request.extensions = {QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                          QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp")};
    const QList<kit::PickedFile> picked = co_await picker->pick(this, std::move(request));
    if (!self)
        co_return;
    // Each return below with a live section goes through here first: without it picking_ would
    // stay true and no further logo could be picked.
    const auto settle = [this] {
        picking_ = false;
        render();
        Q_EMIT logoSettled();
    };
    // A cancelled dialog and an empty file end the pick alike, with no error shown.
    if (picked.isEmpty() || picked.constFirst().size <= 0) {
        settle();
        co_return;
    }
    const kit::PickedFile file = picked.constFirst();
    const auto tooHeavy = [&](qint64 size) {
        logoError_ = t.signatureLogoTooHeavy(QString::number(signature_logo::kilobytes(size)),
                                             QString::number(
                                                 signature_logo::kilobytes(signature_logo::kMaxBytes)));
    };
    if (file.size > signature_logo::kMaxBytes) {
        tooHeavy(file.size);
        settle();
        co_return;
    }
    // Read away from the window's thread; the file may have grown since it was picked.
    const kit::FileContent content = co_await kit::readFileContent(file.path, signature_logo::kMaxBytes);
    if (!self)
        co_return;
    if (content.status == kit::FileContent::Status::tooLarge) {
        tooHeavy(content.size);
        settle();
        co_return;
    }
    const QByteArray bytes = content.bytes;
    // No bytes without the unreadable status, such as a file emptied since it was picked, leaves
    // the logo as it was and shows no message.
    if (bytes.isEmpty()) {
        if (content.status == kit::FileContent::Status::unreadable)
            logoError_ = t.signatureLogoUnreadable();
        settle();
        co_return;
    }
    const QImage image = signature_logo::decode(bytes);
    if (image.isNull()) {
        logoError_ = t.signatureLogoUnreadable();
        settle();
        co_return;
    }
    SignatureModel::Changes c;
    // The image goes into the model as the file's own bytes, not re-encoded, and the type in the
    // URI follows the file name. Base64 turns three bytes into four characters, so a 15,000-byte
    // file adds 20,000 characters.
    c.logoDataUri = QStringLiteral("data:%1;base64,%2")
                        .arg(signature_logo::mimeTypeOf(file.name), QString::fromLatin1(bytes.toBase64()));
    c.logoWidth = image.width();
    c.logoHeight = image.height();
    setModel(model_.copyWith(c));
    // Comes after setModel(), so that whoever handles logoSettled() finds the new logo in model().
    settle();
}

// Common path for form edits. It leaves the text fields alone, since rewriting a field on each
// keystroke would disturb what is being typed.
void SignatureSection::setModel(const SignatureModel &model)
{
    model_ = model;
    render();
}

// Brings the text fields in line with model_, writing only those that differ. Needed where code
// and not typing set the text values: at construction and in clear().
void SignatureSection::syncFields()
{
    for (int i = 0; i < 6; ++i)
        // A field the person typed in already holds its value, as typed.
        if (kit::textToSave(fields_[i]) != signatureFieldOf(model_, i))
            kit::showStoredText(fields_[i], kit::OutsideText(signatureFieldOf(model_, i)));
}

// The HTML source, shown without bidi controls; left as shown, it is saved as it came.
void SignatureSection::showRaw(const kit::OutsideText &stored)
{
    // Asking for one character beyond the limit is what reveals a cut: 70,000 stored characters
    // arrive as 65,537, one too many, while exactly 65,536 arrive whole. The result is kept as a
    // property for render(), which shows the notice.
    rawCut_->setProperty("cut", raw_->setCappedText(stored.lines(kRawMaxChars + 1)));
    kit::markStoredText(raw_, stored);
}

void SignatureSection::toggleRaw()
{
    // An untouched form shows the stored source as it came, an edited one the HTML made from
    // model_. This must run before rawMode_ flips, as the old value tells the direction of the
    // switch.
    if (!rawMode_)
        showRaw(kit::OutsideText(storedModel_ == model_ ? loaded_.signatureHtml.value_or(QString())
                                                        : model_.toHtml()));
    rawMode_ = !rawMode_;
    render();
}

void SignatureSection::save()
{
    if (!cubit_ || loaded_.saving)
        return;
    // Nothing changed in the form: the stored text goes back as it came, not made again.
    const QString form = storedModel_ == model_ ? loaded_.signatureHtml.value_or(QString())
                         : model_.isEmpty()     ? QString()
                                                : model_.toHtml();
    QString text = rawMode_ ? kit::textToSave(raw_) : form;
    // Blank text is sent as no value at all, so saving an emptied editor removes the signature in
    // the same way as clear().
    std::optional<QString> html;
    if (!kit::trimmedBlank(text).isEmpty())
        html = text;
    // Set before the call, so that a state announced while saveSignature() is starting is already
    // awaited.
    outcome_.expect();
    kit::startDetached(cubit_->saveSignature(html), lcSignature());
}

void SignatureSection::clear()
{
    if (!cubit_ || loaded_.saving)
        return;
    // Assigned directly, not through setModel(), as the fields still hold the old text; render()
    // follows once they are empty too. It comes before showRaw(), whose change of text may already
    // redraw the preview from model_.
    model_ = SignatureModel{};
    showRaw(kit::OutsideText());
    syncFields();
    render();
    outcome_.expect();
    kit::startDetached(cubit_->saveSignature(std::nullopt), lcSignature());
}

// Draws the logo button in one of three states: the picture, a broken-image icon when the stored
// data does not decode, or a camera icon with a caption when there is no logo. Text and button
// style are set each time because the previous state may have left others.
void SignatureSection::renderLogoBox()
{
    const AppL10n t = viewTexts(this);
    const ThemeRoles roles = ThemeRoles::of(palette());
    if (model_.hasLogo()) {
        const QImage &image = logoCache_.imageOf(model_.logoDataUri);
        logoBox_->setText(QString());
        logoBox_->setToolButtonStyle(Qt::ToolButtonIconOnly);
        if (image.isNull()) {
            logoBox_->setIcon(kit::Icons::icon(QStringLiteral("broken_image"), roles.onSurfaceVariant, 16));
            logoBox_->setIconSize(QSize(16, 16));
        } else {
            // Scaled to fit 80 by 80 with the proportions kept, inside the 88-pixel button: 400 by
            // 200 becomes 80 by 40. Smaller pictures are enlarged.
            logoBox_->setIcon(QIcon(
                QPixmap::fromImage(image.scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
            logoBox_->setIconSize(QSize(80, 80));
        }
    } else {
        logoBox_->setText(t.signatureLogo());
        logoBox_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        logoBox_->setIcon(kit::Icons::icon(QStringLiteral("photo_camera"), roles.onSurfaceVariant, 16));
        logoBox_->setIconSize(QSize(16, 16));
    }
    logoClear_->setVisible(model_.hasLogo());
    logoErrorLabel_->setText(kit::withoutBidiControls(logoError_.value_or(QString())));
    logoErrorLabel_->setVisible(logoError_.has_value());
}

// Shows exactly one of three widgets: the empty note, the raw preview or the form preview. Each
// change of the raw text calls it too, so emptiness is judged from the field itself and not from
// what was last saved.
void SignatureSection::renderPreview()
{
    const bool empty = rawMode_ ? kit::trimmedBlank(raw_->toPlainText()).isEmpty() : model_.isEmpty();
    previewEmpty_->setVisible(empty);
    rawPreview_->setVisible(!empty && rawMode_);
    formPreview_->setVisible(!empty && !rawMode_);
    // The name moves to whichever preview is visible and is cleared on the other, so a lookup by
    // name meets at most one of them.
    rawPreview_->setObjectName(!empty && rawMode_ ? QStringLiteral("signaturePreview") : QString());
    formPreview_->setObjectName(!empty && !rawMode_ ? QStringLiteral("signaturePreview") : QString());
    if (!empty && rawMode_)
        rawPreview_->safeDocument()->setUntrustedHtml(raw_->toPlainText());
    else if (!empty)
        formPreview_->setModel(model_);
}

// Redraws what depends on model_, loaded_, the mode, the logo error and the palette. It writes no
// text into the fields, so it can run while someone is typing; code that calls showRaw() does so
// first, as the cut notice is read here.
void SignatureSection::render()
{
    const AppL10n t = viewTexts(this);
    const ThemeRoles roles = ThemeRoles::of(palette());
    const bool idle = !loaded_.saving;
    toggle_->setText(rawMode_ ? t.signatureForm() : QStringLiteral("HTML"));
    toggle_->setIcon(
        kit::Icons::icon(rawMode_ ? QStringLiteral("edit") : QStringLiteral("code"), roles.primary, 18));
    hint_->setText(rawMode_ ? t.signatureRawHint() : t.signatureAddedHint());
    raw_->setVisible(rawMode_);
    rawCut_->setVisible(rawMode_ && rawCut_->property("cut").toBool());
    form_->setVisible(!rawMode_);
    for (int i = 0; i < 6; ++i)
        fields_[i]->setEnabled(idle);
    layouts_->setSelected(SignatureModel::layoutName(model_.layout));
    // The palette is written in capitals, so a stored #0f6cbd is raised to #0F6CBD before the
    // comparison. A colour outside the palette leaves all dots unselected.
    const QString accent = model_.accentColor.toUpper();
    for (QToolButton *dot : accentDots_) {
        const QString color = dot->accessibleName();
        dot->setStyleSheet(accentDotStyle(color, accent == color));
        dot->setEnabled(idle);
    }
    renderLogoBox();
    renderPreview();
    toggle_->setEnabled(idle);
    raw_->setReadOnly(!idle);
    raw_->setEnabled(idle);
    layouts_->setEnabled(idle);
    logoBox_->setEnabled(idle);
    logoClear_->setEnabled(idle);
    saveButton_->setEnabled(idle);
    clearButton_->setEnabled(idle);
}
