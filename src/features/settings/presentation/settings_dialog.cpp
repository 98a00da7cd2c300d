/*
 * Builds a settings window of three columns: categories, entries, and the panel of the shown
 * entry. tree() describes the content as data, each entry carrying a function that builds its
 * panel; visibleEntries() filters it, rebuild() recreates the tiles, and showPanel() swaps the
 * panel when the entry has changed or the caller forces it. A click changes categorie_ and sous_,
 * then calls rebuild(). Panels that depend on the mail settings go through selonEtat(), which
 * notes the state they were built for so that a later change can replace them.
 * showSettingsDialog() loads and closes the holder around the dialog.
 */
#include "features/settings/presentation/settings_dialog.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/choice_keys.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/provided.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/account/presentation/add_account_dialog.h"
#include "features/settings/application/mail_settings_cubit.h"
#include "features/settings/application/user_settings_cubit.h"
#include "features/settings/presentation/about_section.h"
#include "features/settings/presentation/connected_accounts_section.h"
#include "features/settings/presentation/display_settings_section.h"
#include "features/settings/presentation/mail_import_section.h"
#include "features/settings/presentation/settings_panels.h"
#include "features/settings/presentation/settings_tile.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/icons.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"
#include "l10n/l10n.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcSettingsDialog, "SettingsDialog")

QLabel *settingsDialogText(const QString &text, QWidget *parent)
{
    // A QLabel guesses the format by default and would render tags; plain text shows them as
    // typed. The format also holds for texts set later with setText().
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void settingsDialogEmpty(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // A tile may be the one whose press is being handled: it goes at the next turn of
            // the loop, nameless so that nothing finds it meanwhile.
            w->setObjectName(QString());
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

// A navigation tile: the selection bar, an optional icon, the label on one elided line.
SettingsTile *settingsDialogNavTile(const QString &key, const QString &icon, const QString &label,
                                    bool selected, int barHeight, QWidget *parent)
{
    auto *tile = new SettingsTile(key, parent);
    tile->setSelected(selected);
    tile->setProperty("elidesText", true);
    tile->setToolTip(label);
    tile->row()->setContentsMargins(0, 4, 8, 4);
    auto *bar = new QFrame(tile);
    bar->setObjectName(key + QStringLiteral("-bar"));
    bar->setFixedSize(3, barHeight);
    // The bar takes its 3 pixels in unselected tiles too and just isn't painted, so labels keep
    // the same left edge whichever tile is selected.
    bar->setAutoFillBackground(selected);
    followTheme(bar, [bar](const ThemeRoles &roles) {
        QPalette barPalette = bar->palette();
        barPalette.setColor(QPalette::Window, roles.primary);
        bar->setPalette(barPalette);
    });
    tile->row()->addWidget(bar);
    if (!icon.isEmpty()) {
        auto *glyph = new QLabel(tile);
        glyph->setObjectName(key + QStringLiteral("-icon"));
        setThemedIcon(glyph, icon, 16, selected ? &ThemeRoles::primary : &ThemeRoles::onSurfaceVariant);
        tile->row()->addWidget(glyph);
    }
    QLabel *text = settingsDialogText(QString(), tile);
    QFont font = text->font();
    font.setPixelSize(13);
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    text->setFont(font);
    if (selected && !icon.isEmpty())
        text->setProperty("tone", QStringLiteral("primary"));
    text->setMinimumWidth(0);
    // Ignored makes the layout disregard the text's natural width. With the minimum of 0, a long
    // label shrinks to the room left instead of demanding its full width.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->setText(label);
    tile->row()->addWidget(text, 1);
    // The one line elides to the room the column gives.
    tile->setMinimumWidth(0);
    // Kept beside the shown text because ElidingFilter overwrites the latter. rebuild() also uses
    // this property to tell the text label from the icon.
    text->setProperty("fullText", label);
    return tile;
}

// Shortens a label again on each resize, starting from the fullText property and not from what is
// shown, so a column that widens gets its letters back. It keeps no state, so one instance serves
// all the tiles.
class ElidingFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            if (auto *label = qobject_cast<QLabel *>(watched)) {
                const QString full = label->property("fullText").toString();
                label->setText(label->fontMetrics().elidedText(full, Qt::ElideRight, label->width()));
            }
        return false;
    }
};

// A heading and a button on one line while the line holds both at their natural widths, the
// button under the heading otherwise.
class StackWhenNarrow : public QObject {
public:
    // The filter keeps plain pointers, so it must not outlive the heading, button or layout;
    // vosComptes() makes it a child of the widget that holds all three.
    StackWhenNarrow(QLabel *heading, QWidget *button, QBoxLayout *line, QObject *parent)
        : QObject(parent), heading_(heading), button_(button), line_(line)
    {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            // The heading is measured as one unwrapped line, since the size hint of a word-wrapped
            // label may be narrower. With a heading of 180, a gap of 12 and a button of 140, 332
            // is needed: a width of 340 keeps them side by side, 331 stacks them. Margins are not
            // counted; vosComptes() sets them to 0.
            const int needed = heading_->fontMetrics().horizontalAdvance(heading_->text()) + line_->spacing()
                               + button_->sizeHint().width();
            const auto wanted = static_cast<QWidget *>(watched)->width() >= needed ? QBoxLayout::LeftToRight
                                                                                   : QBoxLayout::TopToBottom;
            if (line_->direction() != wanted)
                line_->setDirection(wanted);
        }
        return false;
    }

private:
    QLabel *heading_;
    QWidget *button_;
    QBoxLayout *line_;
};

// Parts of the dialog are built again on a change (the navigation on every choice, a panel on a
// new language or state): the focus stays on the control of the same name in what replaced it,
// so that a person on the keyboard keeps their place.
class SettingsDialogFocusKeeper {
public:
    // The name is kept, not the pointer, because the focused widget itself is about to be
    // replaced. Focus outside the dialog leaves the name empty, and then nothing is restored.
    explicit SettingsDialogFocusKeeper(QWidget *dialog) : dialog_(dialog)
    {
        QWidget *focused = QApplication::focusWidget();
        if (focused && dialog->isAncestorOf(focused))
            name_ = focused->objectName();
    }
    ~SettingsDialogFocusKeeper()
    {
        if (name_.isEmpty() || !dialog_)
            return;
        // Keepers nest: retranslate() holds one while rebuild() uses its own. The inner one
        // restores first, and the outer then finds the right control focused and stops here.
        QWidget *focused = QApplication::focusWidget();
        if (focused && focused->objectName() == name_ && focused->isVisible())
            return;
        // A replaced panel loses its own name but its children keep theirs until deleted; being
        // hidden with the panel, they fail the isVisible() test. Qt::StrongFocus includes the
        // click bit, Qt::NoFocus does not.
        for (QWidget *w : dialog_->findChildren<QWidget *>(name_))
            if (w->isVisible() && (w->focusPolicy() & Qt::ClickFocus)) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
    }
    SettingsDialogFocusKeeper(const SettingsDialogFocusKeeper &) = delete;
    SettingsDialogFocusKeeper &operator=(const SettingsDialogFocusKeeper &) = delete;

private:
    QPointer<QWidget> dialog_;
    QString name_;
};

} // namespace

// Builds the lasting frame and leaves tiles, panel and most texts to retranslate(). mailSettings
// may be null: the panels that need it are then blank.
SettingsDialog::SettingsDialog(std::optional<QString> sousEntree, SettingsDialogHooks hooks,
                               std::shared_ptr<MailSettingsCubit> mailSettings, QWidget *parent)
    : QWidget(parent), hooks_(std::move(hooks)), mailSettings_(std::move(mailSettings))
{
    setObjectName(QStringLiteral("settingsDialog"));
    setAutoFillBackground(true);
    // The theme's lowest surface.
    setBackgroundRole(QPalette::Light);
    setMaximumSize(1100, 760);

    // The initial selection, once: the first entry whose id is the one asked for.
    if (sousEntree) {
        // Calling tree() this early works because it creates no panel, just the functions that
        // will. An id that matches nothing leaves categorie_ and sous_ untouched.
        const QList<Category> categories = tree();
        bool found = false;
        for (int c = 0; c < categories.size() && !found; ++c)
            for (int s = 0; s < categories[c].sousEntrees.size() && !found; ++s)
                if (categories[c].sousEntrees[s].id == *sousEntree) {
                    categorie_ = c;
                    sous_ = s;
                    found = true;
                }
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 12, 12, 12);
    title_ = settingsDialogText(QString(), this);
    title_->setObjectName(QStringLiteral("settingsDialogTitle"));
    QFont titleFont = title_->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    header->addWidget(title_, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("settingsDialogClose"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    setThemedIcon(close, QStringLiteral("close"), 20, &ThemeRoles::onSurfaceVariant);
    close->setIconSize(QSize(20, 20));
    close->setMinimumSize(36, 36);
    connect(close, &QToolButton::clicked, this, &SettingsDialog::closeRequested);
    header->addWidget(close);
    column->addLayout(header);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(12, 0, 0, 0);
    body->setSpacing(8);

    auto *left = new QWidget(this);
    left_ = left;
    left->setFixedWidth(250);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 12);
    leftColumn->setSpacing(12);
    search_ = new QLineEdit(left);
    search_->setObjectName(QStringLiteral("settingsDialogSearch"));
    search_->setClearButtonEnabled(true);
    QAction *lens = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
    followTheme(search_, [lens](const ThemeRoles &roles) {
        lens->setIcon(kit::Icons::icon(QStringLiteral("search"), roles.onSurfaceVariant, 18));
    });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) {
        recherche_ = text;
        rebuild();
    });
    leftColumn->addWidget(search_);
    categories_ = new QVBoxLayout;
    categories_->setSpacing(2);
    // Each navigation column is one Tab stop; the arrow keys move through it and show the
    // section they reach.
    categoryKeys_ = new ChoiceKeys(this);
    entryKeys_ = new ChoiceKeys(this);
    leftColumn->addLayout(categories_);
    leftColumn->addStretch(1);
    body->addWidget(left);

    auto *middle = new QWidget(this);
    middle->setObjectName(QStringLiteral("settingsDialogEntries"));
    middle->setFixedWidth(230);
    middle_ = middle;
    entries_ = new QVBoxLayout;
    entries_->setSpacing(2);
    auto *middleColumn = new QVBoxLayout(middle);
    middleColumn->setContentsMargins(0, 0, 0, 12);
    middleColumn->addLayout(entries_);
    middleColumn->addStretch(1);
    body->addWidget(middle);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("settingsDialogPanel"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // A panel wider than the room left in a narrow window scrolls sideways rather than losing
    // its trailing controls.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Not a Tab stop of its own: the panel's controls are, and it scrolls to the one the
    // keyboard reaches.
    scroll_->setFocusPolicy(Qt::NoFocus);
    // The panel on the surface colour; the dialog around it on the lowest one.
    scroll_->setAutoFillBackground(true);
    scroll_->setBackgroundRole(QPalette::Base);
    content_ = new QWidget(scroll_);
    content_->setAutoFillBackground(true);
    content_->setBackgroundRole(QPalette::Base);
    contentColumn_ = new QVBoxLayout(content_);
    contentColumn_->setContentsMargins(24, 20, 24, 24);
    contentColumn_->setSpacing(16);
    panelTitle_ = settingsDialogText(QString(), content_);
    panelTitle_->setObjectName(QStringLiteral("settingsDialogPanelTitle"));
    panelTitle_->setWordWrap(true);
    QFont headline = panelTitle_->font();
    headline.setPixelSize(24);
    headline.setWeight(QFont::DemiBold);
    panelTitle_->setFont(headline);
    // The order in this column matters: the title sits at index 0 and showPanel() inserts the
    // panel at index 1, above the no-match text and the stretch.
    contentColumn_->addWidget(panelTitle_);
    noMatch_ = settingsDialogText(QString(), content_);
    noMatch_->setObjectName(QStringLiteral("settingsDialogNoMatch"));
    noMatch_->setAlignment(Qt::AlignCenter);
    noMatch_->setWordWrap(true);
    contentColumn_->addWidget(noMatch_, 1);
    contentColumn_->addStretch(1);
    scroll_->setWidget(content_);
    body->addWidget(scroll_, 1);
    column->addLayout(body, 1);

    // Notices raised by the panels show inside the dialog.
    new NoticeHost(this);

    if (mailSettings_)
        connect(mailSettings_.get(), &kit::CubitBase::changed, this, [this] {
            // An index of -1 means the shown panel doesn't depend on the mail settings. The
            // comparison is between kinds of state, so going from loaded to loaded, say when
            // saving starts, keeps the panel and what is typed in it, while going from loading to
            // loaded replaces it.
            if (panelStateIndex_ >= 0 && panelStateIndex_ != int(mailSettings_->state().index())) {
                const SettingsDialogFocusKeeper keeper(this);
                showPanel(visibleEntries(tree()), true);
            }
        });
    const L10n *l10n = provided<L10n>(parent);
    if (!l10n && parent && parent->window())
        l10n = parent->window()->findChild<L10n *>();
    if (l10n)
        connect(l10n, &L10n::changed, this, &SettingsDialog::retranslate);
    // Last, because it writes to the labels and the search field and fills both tile columns
    // through rebuild(), so all of them must exist.
    retranslate();
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::resizeEvent(QResizeEvent *event)
{
    // In a narrow window the two navigation columns give up some room, so the panel keeps
    // enough to show its rows.
    const bool narrow = width() < 1000;
    // Both limits are exclusive: 1000 is still wide and 800 still in the middle step. At 900 the
    // columns take 170 + 150, and after the margin of 12 and two gaps of 8 the panel gets 552; at
    // 700 they take 150 + 130 and it gets 392.
    const bool narrower = width() < 800;
    left_->setFixedWidth(narrower ? 150 : narrow ? 170 : 250);
    middle_->setFixedWidth(narrower ? 130 : narrow ? 150 : 230);
    QWidget::resizeEvent(event);
}

QSize SettingsDialog::sizeHint() const
{
    return QSize(1100, 760);
}

// Made afresh on each call, so labels follow the current language. categorie_ and sous_ are
// positions in this list, so its order gives them their meaning, while the ids don't change with
// the language and are what sousEntree is compared with.
QList<SettingsDialog::Category> SettingsDialog::tree() const
{
    const AppL10n t = viewTexts(this);
    auto *self = const_cast<SettingsDialog *>(this);
    // Turns a builder that needs the holder and a loaded state into one that takes just a parent.
    // The builder is copied into the lambdas because it runs after tree() has returned.
    // selonEtat() calls it when the state is loaded and builds an error or waiting panel
    // otherwise.
    auto byState =
        [self](
            std::function<QWidget *(std::shared_ptr<MailSettingsCubit>, const MailSettingsLoaded &, QWidget *)>
                build) {
            return [self, build](QWidget *parent) {
                return self->selonEtat(parent, [self, build](const MailSettingsLoaded &loaded, QWidget *p) {
                    return build(self->mailSettings_, loaded, p);
                });
            };
        };
    return {
        {QStringLiteral("person"),
         t.settingsCategoryAccounts(),
         {{QStringLiteral("Vos comptes"), t.settingsSubAccounts(),
           [self](QWidget *p) { return self->vosComptes(p); }},
          {QStringLiteral("Importer du courrier"), t.settingsSubImport(),
           [](QWidget *p) { return new MailImportSection(p); }}}},
        {QStringLiteral("mail"),
         t.navMail(),
         {{QStringLiteral("Signatures"), t.settingsSubSignatures(), byState(&buildSignaturePanel)},
          {QStringLiteral("Réponses automatiques"), t.settingsSectionAutoReply(),
           byState(&buildAutoReplyPanel)},
          {QStringLiteral("Règles"), t.navRules(), [](QWidget *p) { return buildRulesPanel(p); }},
          {QStringLiteral("Expéditeurs de confiance"), t.settingsNavTrustedSenders(),
           [](QWidget *p) { return buildTrustedSendersPanel(p); }}}},
        {QStringLiteral("account_tree"),
         t.settingsCategoryOrganisation(),
         {{QStringLiteral("Domaines de messagerie"), t.organisateurDomaineTitre(),
           [self](QWidget *p) {
               // A blank widget stands in for an unset hook, because showPanel() uses the returned
               // pointer at once without a null test.
               return self->hooks_.mailDomainsPanel ? self->hooks_.mailDomainsPanel(p) : new QWidget(p);
           }}}},
        {QStringLiteral("settings"),
         t.settingsCategoryGeneral(),
         {{QStringLiteral("Affichage"), t.settingsSectionDisplay(),
           [self](QWidget *p) { return new DisplaySettingsSection(self->hooks_.userSettings, p); }},
          {QStringLiteral("Session"), t.settingsSectionSession(),
           [self](QWidget *p) { return self->sessionPanel(p); }},
          {QStringLiteral("À propos"), t.settingsSectionAbout(),
           [](QWidget *p) { return new AboutSection(p); }}}},
    };
}

// Without a search it lists the chosen category's entries; with one it lists matches from all
// categories. Each item keeps its positions in the full tree, so a click on the third match still
// selects the right entry.
QList<SettingsDialog::Visible> SettingsDialog::visibleEntries(const QList<Category> &categories) const
{
    QList<Visible> out;
    // Spaces alone count as no search. The comparison is on the translated label, so " Sign "
    // becomes "sign" and finds a label holding "Sign" in any case.
    const QString needle = recherche_.trimmed().toLower();
    for (int c = 0; c < categories.size(); ++c) {
        if (needle.isEmpty() && c != categorie_)
            continue;
        for (int s = 0; s < categories[c].sousEntrees.size(); ++s)
            if (needle.isEmpty() || categories[c].sousEntrees[s].libelle.toLower().contains(needle))
                out.append({c, categories[c].sousEntrees[s], s});
    }
    return out;
}

QStringList SettingsDialog::visibleEntryIds() const
{
    QStringList ids;
    for (const Visible &v : visibleEntries(tree()))
        ids << v.entree.id;
    return ids;
}

// Follows the fallback rebuild() and showPanel() use: the selected entry if listed, else the first
// listed, else none. If the rule changes in one of them, it must change in all three.
QString SettingsDialog::shownEntryId() const
{
    const QList<Visible> visible = visibleEntries(tree());
    for (const Visible &v : visible)
        if (v.categorie == categorie_ && v.sous == sous_)
            return v.entree.id;
    return visible.isEmpty() ? QString() : visible.first().entree.id;
}

void SettingsDialog::rebuild()
{
    const SettingsDialogFocusKeeper keeper(this);
    const QList<Category> categories = tree();
    const QList<Visible> visible = visibleEntries(categories);
    auto *elider = findChild<QObject *>(QStringLiteral("settingsDialogElider"));
    if (!elider) {
        elider = new ElidingFilter(this);
        elider->setObjectName(QStringLiteral("settingsDialogElider"));
    }

    settingsDialogEmpty(categories_);
    QWidget *left = search_->parentWidget();
    QList<QAbstractButton *> categoryTiles;
    for (int c = 0; c < categories.size(); ++c) {
        SettingsTile *tile = settingsDialogNavTile(QStringLiteral("settingsDialogCategory-%1").arg(c),
                                                   categories[c].icone, categories[c].libelle,
                                                   c == categorie_, 30, left);
        for (QLabel *l : tile->findChildren<QLabel *>())
            if (l->property("fullText").isValid())
                l->installEventFilter(elider);
        // The first entry is selected, since sous_ from the old category would have no meaning
        // here. rebuild() then discards this very tile while its click is still being handled,
        // hence the deferred deletion in settingsDialogEmpty().
        connect(tile, &SettingsTile::clicked, this, [this, c] {
            categorie_ = c;
            sous_ = 0;
            rebuild();
        });
        categories_->addWidget(tile);
        // A child added to a parent already on screen isn't visible at once, and the focus keeper
        // passes over hidden widgets when the method ends.
        tile->show();
        categoryTiles << tile;
    }
    categoryKeys_->setButtons(categoryTiles);
    categoryKeys_->setCurrent(categoryTiles.value(categorie_));

    // The shown entry: the selected one when listed, else the first listed.
    int shown = -1;
    for (int i = 0; i < visible.size() && shown < 0; ++i)
        if (visible[i].categorie == categorie_ && visible[i].sous == sous_)
            shown = i;
    if (shown < 0 && !visible.isEmpty())
        shown = 0;

    settingsDialogEmpty(entries_);
    QWidget *middle = findChild<QWidget *>(QStringLiteral("settingsDialogEntries"));
    QList<QAbstractButton *> entryTiles;
    for (int i = 0; i < visible.size(); ++i) {
        SettingsTile *tile = settingsDialogNavTile(QStringLiteral("settingsDialogSub-%1").arg(i), QString(),
                                                   visible[i].entree.libelle, i == shown, 26, middle);
        for (QLabel *l : tile->findChildren<QLabel *>())
            if (l->property("fullText").isValid())
                l->installEventFilter(elider);
        // Positions in the full tree, not in the filtered list. Choosing a match thus also moves
        // the category, and the same entry stays shown once the search is cleared.
        const int c = visible[i].categorie;
        const int s = visible[i].sous;
        connect(tile, &SettingsTile::clicked, this, [this, c, s] {
            categorie_ = c;
            sous_ = s;
            rebuild();
        });
        entries_->addWidget(tile);
        tile->show();
        entryTiles << tile;
    }
    entryKeys_->setButtons(entryTiles);
    entryKeys_->setCurrent(entryTiles.value(shown));
    // Not forced, so typing in the search keeps the current panel, with anything entered in it, as
    // long as its entry remains the shown one.
    showPanel(visible, false);
}

void SettingsDialog::showPanel(const QList<Visible> &visible, bool force)
{
    int shown = -1;
    for (int i = 0; i < visible.size() && shown < 0; ++i)
        if (visible[i].categorie == categorie_ && visible[i].sous == sous_)
            shown = i;
    if (shown < 0 && !visible.isEmpty())
        shown = 0;
    const QString key = shown < 0
                            ? QString()
                            : QStringLiteral("%1/%2").arg(visible[shown].categorie).arg(visible[shown].sous);
    // The panel_ test covers an entry whose panel is missing: it is built even though the key
    // hasn't changed. An empty key needs no panel.
    if (!force && key == panelEntry_ && (panel_ || key.isEmpty()))
        return;
    panelEntry_ = key;
    // Reset before the new panel is built, because selonEtat() sets it during the build. A panel
    // that doesn't go through there leaves it at -1.
    panelStateIndex_ = -1;
    if (panel_) {
        // The old panel may hold the button whose click led here, such as Retry, so it is hidden
        // now and deleted from the event loop. Without its name, a search by name finds the new
        // panel.
        panel_->setObjectName(QString());
        panel_->hide();
        panel_->deleteLater();
    }
    const bool none = shown < 0;
    panelTitle_->setVisible(!none);
    noMatch_->setVisible(none);
    if (none)
        return;
    panelTitle_->setText(visible[shown].entree.libelle);
    panel_ = visible[shown].entree.panneau(content_);
    contentColumn_->insertWidget(1, panel_);
    panel_->show();
}

QWidget *SettingsDialog::vosComptes(QWidget *parent)
{
    const AppL10n t = viewTexts(this);
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("settingsYourAccounts"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The heading and the add button share a line while it holds both, else the button goes
    // under the heading.
    auto *line = new QWidget(panel);
    line->setObjectName(QStringLiteral("settingsYourAccountsHeading"));
    auto *wrap = new QBoxLayout(QBoxLayout::LeftToRight, line);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->setSpacing(12);
    QLabel *heading = settingsDialogText(t.settingsMailAccountsTitle(), line);
    heading->setWordWrap(true);
    QFont font = heading->font();
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    wrap->addWidget(heading, 1);
    QPushButton *add = appDialogButton(t.accountAddTitle(), QStringLiteral("filled"), line,
                                       QStringLiteral("settingsDialogAddAccount"));
    setThemedIcon(add, QStringLiteral("add"), 18, &ThemeRoles::onPrimary);
    // The hook wins when set. Otherwise the button travels as a parameter of the coroutine, not as
    // a capture: parameters are copied into its frame, while captures would die with the temporary
    // lambda. The QPointer becomes null if the button is deleted meanwhile.
    connect(add, &QPushButton::clicked, this, [this, add] {
        if (hooks_.addAccount)
            hooks_.addAccount(add);
        else
            kit::startDetached([](QPointer<QWidget> where)
                                   -> QCoro::Task<> { co_await showAddAccountDialog(where, std::nullopt); }(
                                       add),
                               lcSettingsDialog());
    });
    wrap->addWidget(add, 0, Qt::AlignLeft | Qt::AlignVCenter);
    line->installEventFilter(new StackWhenNarrow(heading, add, wrap, line));
    column->addWidget(line);
    auto *divider = new QFrame(panel);
    divider->setProperty("role", QStringLiteral("divider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);
    column->addWidget(new ConnectedAccountsSection(panel));
    return panel;
}

// Builds one of three panels for the current state: the caller's own once loaded, a message with
// Retry on an error, and a progress ring for whatever else.
QWidget *SettingsDialog::selonEtat(
    QWidget *parent, const std::function<QWidget *(const MailSettingsLoaded &, QWidget *)> &loaded)
{
    const AppL10n t = viewTexts(this);
    if (!mailSettings_)
        return new QWidget(parent);
    const MailSettingsState &state = mailSettings_->state();
    // Noted for the handler of changed in the constructor, which compares it with the new state. A
    // panel built while loading is replaced as soon as the index becomes the loaded one.
    panelStateIndex_ = int(state.index());
    if (const auto *ready = std::get_if<MailSettingsLoaded>(&state))
        return loaded(*ready, parent);
    if (const auto *error = std::get_if<MailSettingsError>(&state)) {
        auto *panel = new QWidget(parent);
        panel->setObjectName(QStringLiteral("settingsDialogError"));
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        auto *line = new QHBoxLayout;
        auto *icon = new QLabel(panel);
        setThemedIcon(icon, QStringLiteral("error"), 20, &ThemeRoles::error);
        line->addWidget(icon, 0, Qt::AlignTop);
        QLabel *message = settingsDialogText(error->message, panel);
        message->setObjectName(QStringLiteral("settingsDialogErrorMessage"));
        message->setWordWrap(true);
        message->setProperty("tone", QStringLiteral("error"));
        line->addWidget(message, 1);
        column->addLayout(line);
        QPushButton *retry = appDialogButton(t.settingsRetry(), QStringLiteral("outlined"), panel,
                                             QStringLiteral("settingsDialogRetry"));
        setThemedIcon(retry, QStringLiteral("refresh"), 18, &ThemeRoles::primary);
        // A weak pointer, so that the connection doesn't prolong the holder's life; if it is gone,
        // the click does nothing. Replacing this panel is left to the constructor's handler.
        std::weak_ptr<MailSettingsCubit> holder = mailSettings_;
        connect(retry, &QPushButton::clicked, this, [holder] {
            if (auto cubit = holder.lock())
                kit::startDetached(cubit->load(), lcSettingsDialog());
        });
        column->addWidget(retry, 0, Qt::AlignLeft);
        return panel;
    }
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("settingsDialogLoading"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    auto *ring = new ProgressRing(24, 3, panel);
    ring->setObjectName(QStringLiteral("settingsDialogLoadingRing"));
    column->addWidget(ring, 0, Qt::AlignCenter);
    return panel;
}

QWidget *SettingsDialog::sessionPanel(QWidget *parent)
{
    const AppL10n t = viewTexts(this);
    auto *tile = new SettingsTile(QStringLiteral("settingsDialogLogoutTile"), parent);
    tile->row()->setSpacing(16);
    auto *icon = new QLabel(tile);
    setThemedIcon(icon, QStringLiteral("logout"), 22, &ThemeRoles::onSurfaceVariant);
    tile->row()->addWidget(icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(settingsDialogText(t.accountMenuLogout(), tile));
    QLabel *sub = settingsDialogText(t.settingsLogoutSubtitle(), tile);
    sub->setWordWrap(true);
    sub->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(sub);
    tile->row()->addLayout(texts, 1);
    connect(tile, &SettingsTile::clicked, this, &SettingsDialog::logout);
    return tile;
}

void SettingsDialog::logout()
{
    // The question a sign-out may raise (a message being written) shows over the dialog, and a
    // Cancel there leaves the dialog and the page behind it as they were. Once it is answered,
    // the dialog closes, the session ends and the sign-in page comes. What navigates is taken
    // now: the dialog and its context go first.
    if (signingOut_)
        return;
    // Set while the question is open, so a second press doesn't raise another; the coroutine
    // clears it as soon as the answer comes, which lets a cancelled sign-out be tried again.
    signingOut_ = true;
    kit::startDetached(
        [](QPointer<SettingsDialog> dialog, std::function<void(const QString &)> go,
           std::function<QCoro::Task<bool>()> confirm,
           std::function<QCoro::Task<>()> signOut) -> QCoro::Task<> {
            // No confirm hook counts as a yes. After this wait the dialog may be gone, so each use
            // of it below tests the QPointer first. A yes given after it closed still ends the
            // session.
            const bool goOn = confirm ? co_await confirm() : true;
            if (dialog)
                dialog->signingOut_ = false;
            if (!goOn)
                co_return;
            if (dialog)
                Q_EMIT dialog->closeRequested();
            // signOut and go are copies in the coroutine's frame, so they work after the dialog
            // has gone. Waiting here puts the change of page after the end of the session.
            if (signOut)
                co_await signOut();
            if (go)
                go(QStringLiteral("/login"));
        }(QPointer<SettingsDialog>(this), hooks_.go, hooks_.confirmLogout, hooks_.logout),
        lcSettingsDialog());
}

void SettingsDialog::retranslate()
{
    const AppL10n t = viewTexts(this);
    title_->setText(t.settingsTitle());
    search_->setPlaceholderText(t.settingsSearchHint());
    noMatch_->setText(t.settingsNoMatch());
    const SettingsDialogFocusKeeper keeper(this);
    // rebuild() may already have changed the panel: with a search active, the new labels can match
    // other entries. Then before and panel_ differ, and a second build is avoided.
    const QPointer<QWidget> before = panel_;
    rebuild();
    // The panel reads its texts when built: one built before this change of language is built
    // again in the new one (at the opening, rebuild() has just built the first one).
    if (before && panel_ == before)
        showPanel(visibleEntries(tree()), true);
}

// Runs until the dialog has closed. The settings holder comes from the hook if set, else from the
// service registry, and may be null, in which case nothing is loaded or closed.
QCoro::Task<> showSettingsDialog(QWidget *context, std::optional<QString> sousEntree,
                                 SettingsDialogHooks hooks)
{
    // One holder of the mail settings for the time the dialog is open, shared by its panels.
    std::shared_ptr<MailSettingsCubit> mailSettings = hooks.mailSettings ? hooks.mailSettings()
                                                                         : kit::diOrNull<MailSettingsCubit>();
    if (mailSettings)
        kit::startDetached(mailSettings->load(), lcSettingsDialog());
    // sousEntree and hooks are moved out, so this function can serve for one call. Capturing by
    // reference works because both live in the coroutine's frame, which stays while co_await waits
    // for the dialog.
    kit::AppDialogBuilder buildSettingsDialog = [&](kit::AppDialogRoute &route) {
        auto *dialog = new SettingsDialog(std::move(sousEntree), std::move(hooks), mailSettings, &route);
        QObject::connect(dialog, &SettingsDialog::closeRequested, &route, [&route] { route.close(); });
        return dialog;
    };
    co_await kit::showAppDialog(context, std::move(buildSettingsDialog));
    // The holder is closed whichever source it came from, so a mailSettings hook must give one
    // that nothing else still needs after the dialog.
    if (mailSettings)
        mailSettings->close();
}
