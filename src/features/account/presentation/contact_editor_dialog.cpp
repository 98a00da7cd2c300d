/*
 * Edits one contact across six section pages, starting from nothing, from a stored card or from a
 * card typed before a failed save, then emits the assembled card or a cancellation. The
 * constructor copies the address type, dates and favourite flag into members, builds every page at
 * once and fills the text fields, which are looked up by string key. Pickers update those members
 * as they are used, while text stays in its widgets until submit gathers both into a Contact. The
 * host window's size drives the layout: crossing the width threshold rearranges the same widgets,
 * so typed text and the current section survive.
 */
#include "features/account/presentation/contact_editor_dialog.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/sideways_band.h"
#include "core/widgets/theme_roles.h"
#include "core/widgets/wrap_layout.h"
#include "features/account/presentation/contact_section_entry.h"
#include "kit/blank_text.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/icons.h"
#include "kit/safe_html/outside_text_field.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order must follow the numeric values of ContactSection: setSection uses the value as a page
// index and refreshNav compares it with a position in the navigation, and both are filled from
// this array.
const ContactSection kSections[] = {ContactSection::infos,   ContactSection::travail,
                                    ContactSection::adresse, ContactSection::autre,
                                    ContactSection::notes,   ContactSection::certificats};
// These strings are what the card stores, whatever the language; the picker shows translated
// labels and keeps these as item data. The first is also the default the constructor gives a card
// without a type.
const QStringList kAddressTypes = {QStringLiteral("Accueil"), QStringLiteral("Bureau"),
                                   QStringLiteral("Autre")};
// A full-width field lines up with a pair: two halves of 238 and the 17 px gap make 493.
constexpr int kFullWidth = 493;
constexpr int kHalfWidth = 238;

// Used to build object names, so it must not be translated. The switches over sections have no
// default branch, which lets a compiler warn when a new section is left out.
QString sectionName(ContactSection s)
{
    switch (s) {
    case ContactSection::travail:
        return QStringLiteral("travail");
    case ContactSection::adresse:
        return QStringLiteral("adresse");
    case ContactSection::autre:
        return QStringLiteral("autre");
    case ContactSection::notes:
        return QStringLiteral("notes");
    case ContactSection::certificats:
        return QStringLiteral("certificats");
    case ContactSection::infos:
        break;
    }
    return QStringLiteral("infos");
}

QString sectionIcon(ContactSection s)
{
    switch (s) {
    case ContactSection::travail:
        return QStringLiteral("work_outline");
    case ContactSection::adresse:
        return QStringLiteral("place");
    case ContactSection::autre:
        return QStringLiteral("more_horiz");
    case ContactSection::notes:
        return QStringLiteral("notes");
    case ContactSection::certificats:
        return QStringLiteral("verified_user");
    case ContactSection::infos:
        break;
    }
    return QStringLiteral("person_outline");
}

QString sectionLabel(const AppL10n &t, ContactSection s)
{
    switch (s) {
    case ContactSection::travail:
        return t.contactSectionWork();
    case ContactSection::adresse:
        return t.contactSectionAddress();
    case ContactSection::autre:
        return t.contactSectionOther();
    case ContactSection::notes:
        return t.contactNotes();
    case ContactSection::certificats:
        return t.contactSectionCertificates();
    case ContactSection::infos:
        break;
    }
    return t.contactSectionInfos();
}

// Expects a month from 1 to 12, as QDate numbers them; it indexes the array without a check, so 1
// reads entry 0.
QString monthLabel(const AppL10n &t, int month)
{
    const QString names[] = {t.dateMonthJanuary(), t.dateMonthFebruary(), t.dateMonthMarch(),
                             t.dateMonthApril(),   t.dateMonthMay(),      t.dateMonthJune(),
                             t.dateMonthJuly(),    t.dateMonthAugust(),   t.dateMonthSeptember(),
                             t.dateMonthOctober(), t.dateMonthNovember(), t.dateMonthDecember()};
    return names[month - 1];
}

// Plain text format keeps any markup in the string from being interpreted, and bidi controls are
// removed so they cannot reorder what is displayed.
QLabel *editorLabel(const QString &text, QWidget *parent, int pixelSize = 13, int weight = QFont::Normal)
{
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    label->setFont(f);
    return label;
}

QLabel *blocTitle(const QString &text, QWidget *parent)
{
    return editorLabel(text, parent, 15, QFont::DemiBold);
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// Reparents the control into the new box, which is why callers may create it without a parent. A
// width of zero or less leaves the box free to follow its layout.
QWidget *captioned(const QString &caption, QWidget *control, int width, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(editorLabel(caption, box));
    control->setParent(box);
    column->addWidget(control);
    if (width > 0)
        box->setFixedWidth(width);
    return box;
}

// A 16 px icon before a text, the icon level with the text's first line.
QWidget *iconLine(const QString &icon, const QColor &color, QLabel *text, QWidget *parent)
{
    // The icon's object name derives from the text's, so the label must be named before it comes
    // here: "contactCertificatesBody" gives "contactCertificatesBodyIcon".
    auto *line = new QWidget(parent);
    line->setMaximumWidth(kFullWidth);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *glyph = new QLabel(line);
    glyph->setObjectName(text->objectName() + QStringLiteral("Icon"));
    glyph->setPixmap(kit::Icons::icon(icon, color, 16).pixmap(16, 16));
    glyph->setFixedSize(16, 16);
    row->addWidget(glyph, 0, Qt::AlignTop);
    text->setParent(line);
    row->addWidget(text, 1);
    return line;
}

} // namespace

// ---- date trio

ContactDateTrio::ContactDateTrio(std::optional<QDate> value, const QString &key, QWidget *parent)
    : QWidget(parent), value_(value)
{
    const AppL10n t = viewTexts(parent ? parent : this);
    // The three pickers wrap onto a second line in a narrow editor.
    auto *row = new WrapLayout(this, 12);
    row->setContentsMargins(0, 0, 0, 0);
    month_ = new QComboBox(this);
    month_->setObjectName(key);
    // The number is stored as item data, so lookups and choices do not depend on the translated
    // month name.
    for (int m = 1; m <= 12; ++m)
        month_->addItem(monthLabel(t, m), m);
    day_ = new QComboBox(this);
    for (int d = 1; d <= 31; ++d)
        day_->addItem(QString::number(d), d);
    year_ = new QComboBox(this);
    const int thisYear = QDate::currentDate().year();
    // Offers the current year and the 100 before it, newest first, 101 entries in all. An older
    // stored year has no entry here.
    for (int y = thisYear; y >= thisYear - 100; --y)
        year_->addItem(QString::number(y), y);
    row->addWidget(captioned(t.contactDateMonth(), month_, 152, this));
    row->addWidget(captioned(t.contactDateDay(), day_, 152, this));
    row->addWidget(captioned(t.contactYear(), year_, 152, this));
    // Shown before the connections are made, and without emitting `changed`.
    show(value_);
    // activated reports a choice made by the person and stays silent on setCurrentIndex, so
    // filling the pickers does not count as picking.
    for (QComboBox *box : {month_, day_, year_})
        connect(box, &QComboBox::activated, this, [this, box] { picked(box); });
}

// A missing date empties all three pickers. A part without an entry empties only its own, because
// findData then returns -1: a date too old for the list still shows its month and day.
void ContactDateTrio::show(const std::optional<QDate> &value)
{
    showing_ = true;
    month_->setCurrentIndex(value ? month_->findData(value->month()) : -1);
    day_->setCurrentIndex(value ? day_->findData(value->day()) : -1);
    year_->setCurrentIndex(value ? year_->findData(value->year()) : -1);
    showing_ = false;
}

// Turns a partial choice into a full valid date. A part that is zero comes from the current date
// or, without one, from 1 January of today's year.
QDate ContactDateTrio::assemble(std::optional<QDate> current, int month, int day, int year, QDate today)
{
    const int m = month > 0 ? month : current ? current->month() : 1;
    const int y = year > 0 ? year : current ? current->year() : today.year();
    // Month and year are settled before the day, because they decide how long the month is. With
    // 31 January 2024 stored and February picked, length is 29 and the day is clamped from 31 to
    // 29, giving 29 February 2024.
    const int length = QDate(y, m, 1).daysInMonth();
    const int d = std::clamp(day > 0 ? day : current ? current->day() : 1, 1, length);
    return QDate(y, m, d);
}

void ContactDateTrio::picked(QComboBox *source)
{
    // show() changes the pickers itself; a selection it causes must not be taken for the person's
    // choice.
    if (showing_)
        return;
    // Zero stands for "not chosen", which assemble replaces with a value of its own; real days,
    // months and years in the lists are above zero.
    const auto chosen = [](QComboBox *box) {
        return box->currentIndex() >= 0 ? box->currentData().toInt() : 0;
    };
    // Only the picker just used counts as chosen where the date already has a value: an
    // empty year picker (a stored year outside the list) keeps the stored year.
    const int month = (!value_ || source == month_) ? chosen(month_) : 0;
    const int day = (!value_ || source == day_) ? chosen(day_) : 0;
    const int year = (!value_ || source == year_) ? chosen(year_) : 0;
    // The first pick already makes a complete date: choosing day 15 in an empty trio gives 15
    // January of this year. The pickers are then shown again, since assemble may have filled in or
    // shortened parts, and listeners hear of the date only once the display agrees with it.
    value_ = assemble(value_, month, day, year, QDate::currentDate());
    show(value_);
    Q_EMIT changed(value_);
}

// ---- dialog

ContactEditorDialog::ContactEditorDialog(std::optional<Contact> existing, QWidget *parent,
                                         std::optional<Contact> typed)
    : QWidget(parent), texts_(viewTexts(parent)), existing_(std::move(existing)), typed_(std::move(typed))
{
    setObjectName(QStringLiteral("contactEditorDialog"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    // A typed card takes precedence over the stored one, so a retry after a failed save keeps the
    // picks already made.
    const std::optional<Contact> &shown = typed_ ? typed_ : existing_;
    // These members must be set before build(), because the section pages read them as starting
    // values for their pickers.
    addressType_ = shown && shown->addressType ? *shown->addressType : QStringLiteral("Accueil");
    birthday_ = shown ? shown->birthday : std::nullopt;
    anniversary_ = shown ? shown->anniversary : std::nullopt;
    favorite_ = shown && shown->favorite;
    build();
}

// The key is the link between this widget and the code that fills and reads it, so it must be
// unique and match the one used in fillFields and submit. The edit starts without a parent;
// captioned gives it one.
QWidget *ContactEditorDialog::field(const QString &key, const QString &label, const QString &objectName,
                                    int width)
{
    auto *edit = new QLineEdit;
    if (!objectName.isEmpty())
        edit->setObjectName(objectName);
    edit->setAccessibleName(label);
    fields_.insert(key, edit);
    return captioned(label, edit, width, this);
}

// The layout is remembered in pairs_ so that layOutNav can stack the two fields in a narrow
// window. The fixed half widths replace whatever width the fields were made with.
QWidget *ContactEditorDialog::pair(QWidget *a, QWidget *b)
{
    auto *box = new QWidget(this);
    auto *layout = new QBoxLayout(QBoxLayout::LeftToRight, box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(17);
    a->setFixedWidth(kHalfWidth);
    b->setFixedWidth(kHalfWidth);
    layout->addWidget(a);
    layout->addWidget(b);
    layout->addStretch(1);
    pairs_ << layout;
    return box;
}

QWidget *ContactEditorDialog::buildSection(ContactSection section)
{
    const AppL10n &t = texts_;
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("contactSectionPage_") + sectionName(section));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(12);
    const auto add = [column](QWidget *w) { column->addWidget(w); };
    const auto gap = [column] { column->addSpacing(4); };
    switch (section) {
    case ContactSection::infos: {
        add(blocTitle(t.contactPhotoTitle(), page));
        auto *photo = new QLabel(page);
        photo->setObjectName(QStringLiteral("contactPhotoPlaceholder"));
        photo->setFixedSize(88, 88);
        photo->setAlignment(Qt::AlignCenter);
        photo->setToolTip(t.contactPhotoTooltip());
        photo->setPixmap(kit::Icons::icon(QStringLiteral("photo_camera"), palette().color(QPalette::Text), 28)
                             .pixmap(28, 28));
        // A radius of 44 is half the 88 px side, which makes the placeholder a circle.
        photo->setStyleSheet(QStringLiteral("QLabel { border-radius: 44px; background: %1; }")
                                 .arg(ThemeRoles::of(palette()).surfaceContainerHighest.name()));
        add(photo);
        add(divider(page));
        add(blocTitle(t.fieldName(), page));
        add(pair(field(QStringLiteral("firstName"), t.contactFirstName(),
                       QStringLiteral("contactFirstNameField")),
                 field(QStringLiteral("lastName"), t.contactLastName(), QStringLiteral("contactNameField"))));
        add(divider(page));
        add(blocTitle(t.fieldEmail(), page));
        add(field(QStringLiteral("email"), t.contactEmailPro(), QStringLiteral("contactEmailField"),
                  kFullWidth));
        add(divider(page));
        add(blocTitle(t.signatureFieldPhone(), page));
        add(field(QStringLiteral("phoneWork"), t.contactPhonePro(), QStringLiteral("contactPhoneField"),
                  kFullWidth));
        add(divider(page));
        add(blocTitle(t.contactsCategories(), page));
        add(field(QStringLiteral("category"), t.commonCategory(), QStringLiteral("contactCategoryField"),
                  kFullWidth));
        break;
    }
    case ContactSection::travail:
        add(blocTitle(t.contactSectionWork(), page));
        add(pair(field(QStringLiteral("company"), t.contactCompany(), QStringLiteral("contactCompanyField")),
                 field(QStringLiteral("jobTitle"), t.contactJobTitle(),
                       QStringLiteral("contactJobTitleField"))));
        gap();
        add(pair(field(QStringLiteral("department"), t.contactDepartment(), QString()),
                 field(QStringLiteral("officeLocation"), t.contactOfficeLocation(), QString())));
        gap();
        add(field(QStringLiteral("companyPhonetic"), t.contactCompanyPhonetic(), QString(), kHalfWidth));
        break;
    case ContactSection::adresse: {
        add(blocTitle(t.contactSectionAddress(), page));
        addressTypePicker_ = new QComboBox;
        addressTypePicker_->setObjectName(QStringLiteral("contactAddressTypeField"));
        addressTypePicker_->setAccessibleName(t.contactAddressType());
        // The items follow the order of kAddressTypes, with the stored string as data, so the
        // selection is found by value and not by label.
        addressTypePicker_->addItem(t.contactAddressHome(), kAddressTypes[0]);
        addressTypePicker_->addItem(t.contactAddressWork(), kAddressTypes[1]);
        addressTypePicker_->addItem(t.contactAddressOther(), kAddressTypes[2]);
        addressTypePicker_->setFixedHeight(36);
        // A stored type outside the three shows an empty picker and is kept until one is chosen.
        addressTypePicker_->setCurrentIndex(addressTypePicker_->findData(addressType_));
        // Only a real choice writes to addressType_; the empty selection above does not touch it.
        connect(addressTypePicker_, &QComboBox::activated, this,
                [this](int index) { addressType_ = addressTypePicker_->itemData(index).toString(); });
        add(captioned(t.contactAddressType(), addressTypePicker_, kFullWidth, page));
        gap();
        add(field(QStringLiteral("addressStreet"), t.contactStreet(), QStringLiteral("contactStreetField"),
                  kFullWidth));
        gap();
        add(pair(field(QStringLiteral("addressCity"), t.contactCity(), QStringLiteral("contactCityField")),
                 field(QStringLiteral("addressRegion"), t.contactRegion(), QString())));
        gap();
        add(pair(field(QStringLiteral("addressCountry"), t.contactCountry(), QString()),
                 field(QStringLiteral("addressPostcode"), t.contactPostcode(), QString())));
        break;
    }
    case ContactSection::autre: {
        add(blocTitle(t.contactBirthday(), page));
        auto *birthday = new ContactDateTrio(birthday_, QStringLiteral("contactBirthdayField"), page);
        // The trio keeps its own copy of the date, so each change is mirrored into the member that
        // submit reads.
        connect(birthday, &ContactDateTrio::changed, this, [this](std::optional<QDate> d) { birthday_ = d; });
        add(birthday);
        add(divider(page));
        add(blocTitle(t.contactAnniversary(), page));
        auto *anniversary = new ContactDateTrio(anniversary_, QStringLiteral("contactAnniversaryField"), page);
        connect(anniversary, &ContactDateTrio::changed, this,
                [this](std::optional<QDate> d) { anniversary_ = d; });
        add(anniversary);
        add(divider(page));
        add(field(QStringLiteral("partnerName"), t.contactPartner(), QString(), kFullWidth));
        add(divider(page));
        add(field(QStringLiteral("website"), t.signatureFieldSite(), QStringLiteral("contactWebsiteField"),
                  kFullWidth));
        break;
    }
    case ContactSection::notes:
        add(blocTitle(t.contactNotes(), page));
        // Kept in a member of its own and not in fields_, as it is a multi-line editor and not a
        // QLineEdit; valueOf treats the "notes" key apart for this reason.
        notes_ = new QPlainTextEdit(page);
        notes_->setObjectName(QStringLiteral("contactNotesField"));
        notes_->setAccessibleName(t.contactNotes());
        notes_->setFixedSize(kFullWidth, 260);
        add(notes_);
        break;
    case ContactSection::certificats: {
        add(blocTitle(t.contactSectionCertificates(), page));
        auto *body = editorLabel(t.contactCertificatesBody(), page, 12);
        body->setObjectName(QStringLiteral("contactCertificatesBody"));
        body->setWordWrap(true);
        add(iconLine(QStringLiteral("info"), ThemeRoles::of(palette()).onSurfaceVariant, body, page));
        auto *table = new QFrame(page);
        table->setFrameShape(QFrame::Box);
        table->setFixedSize(kFullWidth, 200);
        auto *grid = new QGridLayout(table);
        grid->setContentsMargins(12, 0, 12, 0);
        grid->addWidget(editorLabel(t.contactCertificateColumn(), table, 13, QFont::DemiBold), 0, 0);
        grid->addWidget(editorLabel(t.contactCertificateExpiry(), table, 13, QFont::DemiBold), 0, 1);
        grid->setColumnStretch(0, 2);
        grid->setColumnStretch(1, 1);
        // The second row takes the spare height, which holds the column headings at the top of the
        // frame.
        grid->setRowStretch(1, 1);
        add(table);
        // Drawn as a command that does nothing yet: on-surface at 38 %.
        QColor muted = ThemeRoles::of(palette()).onSurface;
        muted.setAlphaF(0.38);
        auto *addCertificate = editorLabel(t.contactAddCertificate(), page);
        addCertificate->setObjectName(QStringLiteral("contactAddCertificate"));
        QPalette mutedText = addCertificate->palette();
        mutedText.setColor(QPalette::WindowText, muted);
        addCertificate->setPalette(mutedText);
        add(iconLine(QStringLiteral("add"), muted, addCertificate, page));
        break;
    }
    }
    // Spare height goes below the last field, so a short section stays at the top of the page.
    column->addStretch(1);
    return page;
}

// The order matters: the navigation, pages and action buttons must exist before the fields are
// filled and the refresh and layout steps run, since those use the members created here without
// checking them.
void ContactEditorDialog::build()
{
    const AppL10n &t = texts_;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 32, 24, 20);
    column->setSpacing(0);
    // The title depends on the stored card alone, so a new contact brought back after a failed
    // save is still titled as new.
    auto *title = editorLabel(existing_ ? t.contactEditTitle() : t.contactsNew(), this, 20, QFont::DemiBold);
    title->setObjectName(QStringLiteral("contactEditorTitle"));
    column->addWidget(title);
    column->addSpacing(24);
    middle_ = new QBoxLayout(QBoxLayout::LeftToRight);
    middle_->setSpacing(12);
    middle_->addWidget(buildNav());
    pages_ = new QStackedWidget(this);
    // All pages are built up front, not on first visit, because fillFields and submit reach the
    // fields of every section.
    for (ContactSection s : kSections)
        pages_->addWidget(buildSection(s));
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("contactSectionScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(pages_);
    middle_->addWidget(scroll, 1);
    column->addLayout(middle_, 1);
    column->addSpacing(12);
    column->addWidget(buildActions());
    fillFields();
    setSection(ContactSection::infos);
    refreshFavorite();
    layOutNav();
}

// The entries are created in kSections order, the same as the pages, so one index serves both. The
// direction set here is only a start; layOutNav switches it with the window width.
QWidget *ContactEditorDialog::buildNav()
{
    nav_ = new QWidget;
    nav_->setObjectName(QStringLiteral("contactSectionNav"));
    navLayout_ = new QBoxLayout(QBoxLayout::TopToBottom, nav_);
    navLayout_->setContentsMargins(0, 0, 0, 0);
    navLayout_->setSpacing(0);
    for (ContactSection s : kSections) {
        auto *entry = new ContactSectionEntry(sectionIcon(s), nav_);
        entry->setObjectName(QStringLiteral("contactSection_") + sectionName(s));
        entry->setText(sectionLabel(texts_, s));
        entry->setAccessibleName(entry->text());
        // The section is captured by value, so each entry opens its own page.
        connect(entry, &QAbstractButton::clicked, this, [this, s] { setSection(s); });
        navEntries_ << entry;
        navLayout_->addWidget(entry);
    }
    navLayout_->addStretch(1);
    // In the narrow strip the chips scroll sideways; in the side column nothing overflows.
    navBand_ = new SidewaysBand(nav_, this, QStringLiteral("contactSectionStrip"));
    navBand_->setObjectName(QStringLiteral("contactSectionStrip"));
    navBand_->setUprightWheelScrolls(false);
    return navBand_;
}

// Creates the three buttons without a layout; layOutActions places them, and does so again each
// time the window changes between narrow and wide.
QWidget *ContactEditorDialog::buildActions()
{
    const AppL10n &t = texts_;
    actions_ = new QWidget(this);
    actions_->setObjectName(QStringLiteral("contactEditorActions"));
    favoriteButton_ = new QPushButton(actions_);
    favoriteButton_->setObjectName(QStringLiteral("contactFavoriteToggle"));
    favoriteButton_->setFlat(true);
    connect(favoriteButton_, &QPushButton::clicked, this, [this] {
        // Flips only the dialog's own flag. The contact takes it when submit builds the card, so
        // cancelling leaves the favourite state as it was.
        favorite_ = !favorite_;
        refreshFavorite();
    });
    cancelButton_ = appDialogButton(t.actionCancel(), QStringLiteral("outlined"), actions_,
                                    QStringLiteral("cancelContactButton"));
    connect(cancelButton_, &QPushButton::clicked, this, &ContactEditorDialog::cancelled);
    saveButton_ = appDialogButton(t.actionSave(), QStringLiteral("filled"), actions_,
                                  QStringLiteral("saveContactButton"));
    // When submit refuses the form, no signal is emitted and the dialog stays open with everything
    // typed.
    connect(saveButton_, &QPushButton::clicked, this, [this] {
        if (const std::optional<Contact> card = submit())
            Q_EMIT saved(*card);
    });
    return actions_;
}

void ContactEditorDialog::fillFields()
{
    // The stored card shows without its bidi controls, and a field left as it showed is saved
    // back as stored. A card typed before a failed save comes back as it was typed, except where
    // it still holds the stored value; names are split out of the display name when the card
    // has none. A typed value shows through the same stored-field form: saved untouched, it goes
    // as typed.
    using Text = kit::OutsideText;
    const QPair<Text, Text> stored = existing_ ? existing_->nameParts() : QPair<Text, Text>();
    // A typed value wins only where it differs from the stored one. If the stored first name is
    // "Ana" and the person had cleared it, the typed value is an empty text, which differs, so the
    // field comes back empty and not as "Ana".
    const auto put = [](auto *field, const Text &storedValue, const std::optional<Text> &typedValue) {
        kit::showStoredText(field, typedValue && *typedValue != storedValue ? *typedValue : storedValue);
    };
    // Gives nullopt only when there is no typed card at all. A missing member becomes an empty
    // text in the accessors, which keeps "cleared" distinct from "never typed".
    const auto typedOf = [this](auto member) -> std::optional<Text> {
        if (!typed_)
            return std::nullopt;
        return member(*typed_);
    };
    put(fields_.value(QStringLiteral("firstName")), stored.first,
        typedOf([](const Contact &c) { return c.firstName.value_or(Text()); }));
    put(fields_.value(QStringLiteral("lastName")), stored.second,
        typedOf([](const Contact &c) { return c.lastName.value_or(Text()); }));
    put(fields_.value(QStringLiteral("email")), existing_ ? existing_->emailAddress : Text(),
        typedOf([](const Contact &c) { return c.emailAddress; }));
    // Pairs each field key with the member it shows, so one loop can fill them all. A key must
    // match the one given to field(), otherwise the lookup yields no widget. Names are left out
    // because they come from nameParts, the address because it is not optional, and the notes
    // because they use another widget.
    const QPair<const char *, std::optional<Text> Contact::*> others[] = {
        {"phoneWork", &Contact::phoneWork},
        {"category", &Contact::category},
        {"company", &Contact::company},
        {"jobTitle", &Contact::jobTitle},
        {"department", &Contact::department},
        {"officeLocation", &Contact::officeLocation},
        {"companyPhonetic", &Contact::companyPhonetic},
        {"addressStreet", &Contact::addressStreet},
        {"addressCity", &Contact::addressCity},
        {"addressRegion", &Contact::addressRegion},
        {"addressCountry", &Contact::addressCountry},
        {"addressPostcode", &Contact::addressPostcode},
        {"partnerName", &Contact::partnerName},
        {"website", &Contact::website},
    };
    const auto storedOf = [this](std::optional<Text> Contact::*member) {
        return existing_ ? ((*existing_).*member).value_or(Text()) : Text();
    };
    const auto typedMember = [&typedOf](std::optional<Text> Contact::*member) {
        return typedOf([member](const Contact &c) { return (c.*member).value_or(Text()); });
    };
    for (const auto &other : others)
        put(fields_.value(QLatin1String(other.first)), storedOf(other.second), typedMember(other.second));
    put(notes_, storedOf(&Contact::notes), typedMember(&Contact::notes));
}

// The section is recorded before refreshNav, which marks the current entry from section_.
void ContactEditorDialog::setSection(ContactSection section)
{
    section_ = section;
    pages_->setCurrentIndex(int(section));
    refreshNav();
}

// Marks one entry as current, then refreshes the band that holds the entries.
void ContactEditorDialog::refreshNav()
{
    for (int i = 0; i < navEntries_.size(); ++i)
        navEntries_[i]->setCurrent(i == int(section_));
    navBand_->refresh();
}

void ContactEditorDialog::refreshFavorite()
{
    const AppL10n &t = texts_;
    const ThemeRoles roles = ThemeRoles::of(palette());
    // The palette's link colour stands in when the theme gives no valid tertiary colour.
    const QColor on = roles.tertiary.isValid() ? roles.tertiary : palette().color(QPalette::Link);
    favoriteButton_->setIcon(
        kit::Icons::icon(favorite_ ? QStringLiteral("star") : QStringLiteral("star_border"),
                         favorite_ ? on : roles.outline, 16));
    // The longer invitation to add a favourite appears only in a wide window on a card that is not
    // one. In a narrow window the text is the same in both states and the star tells them apart,
    // so this must run again whenever narrow_ changes.
    favoriteButton_->setText(favorite_ || narrow_ ? t.contactFavoriteToggle() : t.folderAddFavorite());
}

void ContactEditorDialog::setWindowWidth(int width)
{
    const bool narrow = width < kWideFrom;
    // A resize that stays on the same side of kWideFrom needs no new arrangement, which spares
    // rebuilding the action layout on every resize event. The property, set by layOutNav, makes
    // sure that a layout has been done at least once.
    if (narrow == narrow_ && nav_->property("laidOut").toBool())
        return;
    narrow_ = narrow;
    layOutNav();
}

// Sizes the dialog once straight away, as no resize event may come for a window already open.
// Without a window nothing is watched and no fixed size is set.
void ContactEditorDialog::followWindow(QWidget *window)
{
    window_ = window;
    if (!window)
        return;
    window->installEventFilter(this);
    fitWindow();
}

void ContactEditorDialog::fitWindow()
{
    // The fallback size applies when the followed window no longer exists.
    const QSize room = window_ ? window_->size() : QSize(1280, 800);
    setWindowWidth(room.width());
    // Leaves 32 px of the window free in each direction, up to 800 by 758. A 1280 by 800 window
    // gives 800 by 758, and a 600 by 400 one gives 568 by 368. The lower bound keeps a window
    // under 32 px from producing a negative size.
    setFixedSize(qMax(0, std::min(room.width() - 32, 800)), qMax(0, std::min(room.height() - 32, 758)));
}

bool ContactEditorDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Filtered before the dialog's route places the page, so the route sees the new size.
    if (watched == window_.data() && event->type() == QEvent::Resize)
        fitWindow();
    // The resize is only observed: the event goes on to the base class and then to the window as
    // usual.
    return QWidget::eventFilter(watched, event);
}

// Applies narrow_ to the whole dialog by changing directions and sizes of existing layouts. It can
// be repeated in either mode, so each branch must undo the limits set by the other.
void ContactEditorDialog::layOutNav()
{
    nav_->setProperty("laidOut", true);
    middle_->setDirection(narrow_ ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    navLayout_->setDirection(narrow_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    navLayout_->setSpacing(narrow_ ? 4 : 0);
    for (ContactSectionEntry *entry : navEntries_)
        entry->setChip(narrow_);
    if (narrow_) {
        // The ignored horizontal policy stops the row of entries from imposing its full width on
        // the dialog. The width limits are reopened because setFixedWidth in the other branch had
        // set both minimum and maximum; the height is reopened there for the same reason.
        navBand_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        navBand_->setMinimumWidth(0);
        navBand_->setMaximumWidth(QWIDGETSIZE_MAX);
        navBand_->setFixedHeight(44);
    } else {
        navBand_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        navBand_->setFixedWidth(ContactSectionEntry::kColumnWidth);
        navBand_->setMinimumHeight(0);
        navBand_->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    for (QBoxLayout *p : pairs_) {
        p->setDirection(narrow_ ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        p->setSpacing(narrow_ ? 12 : 17);
        for (int i = 0; i < p->count(); ++i) {
            // The trailing stretch is an item of the layout too but has no widget, so it is
            // skipped.
            if (QWidget *w = p->itemAt(i)->widget()) {
                if (narrow_) {
                    // Stacked fields may shrink with the window and grow up to the full width, in
                    // place of the fixed half.
                    w->setMinimumWidth(0);
                    w->setMaximumWidth(kFullWidth);
                } else {
                    w->setFixedWidth(kHalfWidth);
                }
            }
        }
    }
    // These follow the mode as well: the buttons get another layout, the band is refreshed after
    // its entries changed shape, and the favourite button may need its other text.
    layOutActions();
    refreshNav();
    refreshFavorite();
}

void ContactEditorDialog::layOutActions()
{
    // The buttons stay; only the layout that places them is replaced.
    delete actions_->layout();
    if (narrow_) {
        auto *wrap = new WrapLayout(actions_, 8, Qt::AlignRight);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (QWidget *w : {static_cast<QWidget *>(favoriteButton_), static_cast<QWidget *>(cancelButton_),
                           static_cast<QWidget *>(saveButton_)})
            wrap->addWidget(w);
        return;
    }
    auto *row = new QHBoxLayout(actions_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(favoriteButton_);
    // The stretch keeps the favourite button at the left and pushes Cancel and Save to the right.
    row->addStretch(1);
    row->addWidget(cancelButton_);
    row->addWidget(saveButton_);
}

// Reads one field for saving. A field still showing its stored value returns that value exactly,
// with no trimming; an edited one returns its text without surrounding blanks. Either way an empty
// result becomes nullopt, so the card has an absent value and not an empty string.
std::optional<QString> ContactEditorDialog::valueOf(const QString &key) const
{
    const bool notes = key == u"notes";
    const std::optional<QString> kept = notes ? kit::unchangedStoredText(notes_)
                                              : kit::unchangedStoredText(fields_.value(key));
    const QString text = kept ? *kept
                              : kit::trimmedBlank(notes ? notes_->toPlainText() : fields_.value(key)->text());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<Contact> ContactEditorDialog::submit()
{
    const std::optional<QString> email = valueOf(QStringLiteral("email"));
    // The address is the one required field. Its section is brought forward, so the person sees
    // the empty field even when Save was pressed on another page.
    if (!email) {
        setSection(ContactSection::infos);
        return std::nullopt;
    }
    // The card as the server will store it: what the person typed joins the values left as
    // stored, as texts of the card.
    Contact c;
    // An empty id marks a card that is not stored yet. The card starts out blank and not as a copy
    // of existing_, so a member added to Contact reaches the saved card only if it is assigned
    // here.
    c.id = existing_ ? existing_->id : QString();
    c.emailAddress = kit::OutsideText(*email);
    const std::optional<QString> firstName = valueOf(QStringLiteral("firstName"));
    const std::optional<QString> lastName = valueOf(QStringLiteral("lastName"));
    // Only names that are present are joined, so no stray space appears: "Ana" and "Diaz" join as
    // "Ana Diaz", and "Diaz" alone stays "Diaz". The display name is thus rebuilt from the two
    // fields on each save.
    QStringList names;
    if (firstName)
        names << *firstName;
    if (lastName)
        names << *lastName;
    c.firstName = kit::outsideText(firstName);
    c.lastName = kit::outsideText(lastName);
    c.displayName = kit::outsideText(Contact::normalized(names.join(QLatin1Char(' '))));
    c.phoneWork = kit::outsideText(valueOf(QStringLiteral("phoneWork")));
    c.category = kit::outsideText(valueOf(QStringLiteral("category")));
    c.company = kit::outsideText(valueOf(QStringLiteral("company")));
    c.jobTitle = kit::outsideText(valueOf(QStringLiteral("jobTitle")));
    c.department = kit::outsideText(valueOf(QStringLiteral("department")));
    c.officeLocation = kit::outsideText(valueOf(QStringLiteral("officeLocation")));
    c.companyPhonetic = kit::outsideText(valueOf(QStringLiteral("companyPhonetic")));
    // Taken from the member and not from the picker, so a stored type that the picker cannot show
    // is saved unchanged.
    c.addressType = addressType_;
    c.addressStreet = kit::outsideText(valueOf(QStringLiteral("addressStreet")));
    c.addressCity = kit::outsideText(valueOf(QStringLiteral("addressCity")));
    c.addressRegion = kit::outsideText(valueOf(QStringLiteral("addressRegion")));
    c.addressCountry = kit::outsideText(valueOf(QStringLiteral("addressCountry")));
    c.addressPostcode = kit::outsideText(valueOf(QStringLiteral("addressPostcode")));
    c.birthday = birthday_;
    c.anniversary = anniversary_;
    c.partnerName = kit::outsideText(valueOf(QStringLiteral("partnerName")));
    c.website = kit::outsideText(valueOf(QStringLiteral("website")));
    c.notes = kit::outsideText(valueOf(QStringLiteral("notes")));
    c.favorite = favorite_;
    return c;
}

// The cards are copied into the builder, and the context is held weakly because it may be
// destroyed before the route runs it.
kit::AppDialogBuilder ContactEditorDialog::builder(QWidget *context, std::optional<Contact> existing,
                                                   std::optional<Contact> typed)
{
    QPointer<QWidget> where(context);
    return [where, existing, typed](kit::AppDialogRoute &route) {
        auto *dialog = new ContactEditorDialog(existing, where, typed);
        // The context serves as parent only during construction, where the dialog takes its texts
        // from it. It is then detached, so the page is returned without a parent for the route to
        // place.
        dialog->setParent(nullptr);
        dialog->followWindow(where ? where->window() : nullptr);
        // The route is the receiver of both connections, so they end with it and neither lambda
        // can use a destroyed route. Save closes with the Contact in a QVariant and Cancel with an
        // invalid one, which is how the opener tells them apart.
        QObject::connect(dialog, &ContactEditorDialog::saved, &route,
                         [&route](const Contact &c) { route.close(QVariant::fromValue(c)); });
        QObject::connect(dialog, &ContactEditorDialog::cancelled, &route,
                         [&route] { route.close(QVariant()); });
        return dialog;
    };
}
