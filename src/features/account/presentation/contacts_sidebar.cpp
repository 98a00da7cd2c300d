/*
 * Builds the contacts side pane as a scrolling column with two collapsible sections, and maps each
 * scope to its icon, its name and its request value. Clicking a scope tile only calls the callback
 * given at construction; the highlight moves when setScope() is called. The constructor must run
 * build() first, because retranslate() and restyle() use the widgets it creates without null
 * checks. Later language and palette changes run those two again through changeEvent().
 */
#include "features/account/presentation/contacts_sidebar.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/account/presentation/contacts_rail_header.h"
#include "features/account/presentation/contacts_scope_tile.h"
#include "kit/icons.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The order here is the order of the tiles from top to bottom.
const ContactsRailScope kScopes[] = {ContactsRailScope::all, ContactsRailScope::favorites,
                                     ContactsRailScope::lists, ContactsRailScope::deleted};

// The scope for all contacts leaves the switch and takes the final return, as would a value
// outside the enum.
QString scopeIcon(ContactsRailScope scope)
{
    switch (scope) {
    case ContactsRailScope::favorites:
        return QStringLiteral("star_border");
    case ContactsRailScope::lists:
        return QStringLiteral("list_alt");
    case ContactsRailScope::deleted:
        return QStringLiteral("delete");
    case ContactsRailScope::all:
        break;
    }
    return QStringLiteral("contacts");
}

} // namespace

std::optional<QString> contactsScopeApiValue(ContactsRailScope scope)
{
    // The server is asked for every contact by naming no scope.
    if (scope == ContactsRailScope::all)
        return std::nullopt;
    // These names go into the request as well as into object names, so changing one changes both.
    return contactsScopeName(scope);
}

QString contactsScopeName(ContactsRailScope scope)
{
    switch (scope) {
    case ContactsRailScope::favorites:
        return QStringLiteral("favorites");
    case ContactsRailScope::lists:
        return QStringLiteral("lists");
    case ContactsRailScope::deleted:
        return QStringLiteral("deleted");
    case ContactsRailScope::all:
        break;
    }
    return QStringLiteral("all");
}

ContactsSidebar::ContactsSidebar(ContactsRailScope scope, std::optional<QString> title,
                                 std::function<void(ContactsRailScope)> onScope, QWidget *parent)
    : QWidget(parent), scope_(scope), title_(std::move(title)), onScope_(std::move(onScope))
{
    setObjectName(QStringLiteral("contactsSidebar"));
    build();
    retranslate();
    restyle();
}

void ContactsSidebar::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("contactsSidebarContent"));
    scroll->setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);

    accountHeader_ = new ContactsRailHeader(QString(), 14, content);
    accountHeader_->setObjectName(QStringLiteral("contactsAccountHeader"));
    // Hiding the container hides the tiles together and leaves their selection alone. restyle()
    // then passes the new flag to the header. The container is created further down, which works
    // because it is read at click time.
    connect(accountHeader_, &QAbstractButton::clicked, this, [this] {
        accountExpanded_ = !accountExpanded_;
        scopes_->setVisible(accountExpanded_);
        restyle();
    });
    column->addWidget(accountHeader_);
    scopes_ = new QWidget(content);
    auto *scopeColumn = new QVBoxLayout(scopes_);
    scopeColumn->setContentsMargins(25, 0, 0, 0);
    scopeColumn->setSpacing(0);
    for (ContactsRailScope scope : kScopes) {
        auto *tile = new ContactsScopeTile(scopeIcon(scope), scopes_);
        tile->setObjectName(QStringLiteral("contactsScope_") + contactsScopeName(scope));
        // Captures the loop's scope by value, so each tile reports its own. An empty callback
        // makes the click do nothing.
        connect(tile, &QAbstractButton::clicked, this, [this, scope] {
            if (onScope_)
                onScope_(scope);
        });
        scopeColumn->addWidget(tile);
        tiles_.append({scope, tile});
    }
    column->addWidget(scopes_);
    column->addSpacing(8);
    categoriesHeader_ = new ContactsRailHeader(QStringLiteral("sell"), 11.5, content);
    categoriesHeader_->setObjectName(QStringLiteral("contactsCategoriesHeader"));
    connect(categoriesHeader_, &QAbstractButton::clicked, this, [this] {
        categoriesExpanded_ = !categoriesExpanded_;
        hint_->setVisible(categoriesExpanded_);
        restyle();
    });
    column->addWidget(categoriesHeader_);
    hint_ = new QLabel(content);
    hint_->setObjectName(QStringLiteral("contactsCategoriesHint"));
    // Plain text stops the label from guessing that a translation containing tags is rich text.
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);
    hint_->setContentsMargins(25, 4, 4, 4);
    setThemedTextColor(hint_, &ThemeRoles::onSurfaceVariant);
    column->addWidget(hint_);
    // The stretch takes up spare height, so the rows stay at the top when a section is collapsed.
    column->addStretch(1);
}

// Does not call the scope callback, so the owner can call this from within that callback without a
// loop.
void ContactsSidebar::setScope(ContactsRailScope scope)
{
    scope_ = scope;
    restyle();
}

void ContactsSidebar::setTitle(const std::optional<QString> &title)
{
    title_ = title;
    retranslate();
}

void ContactsSidebar::retranslate()
{
    const AppL10n t = viewTexts(this);
    // Only a missing title falls back to the translated module name; a title that is present but
    // empty is shown empty. The accessible name and tooltip are read back from the header, so they
    // carry the same filtered text.
    accountHeader_->setText(title_ ? kit::withoutBidiControls(*title_) : t.navContacts());
    accountHeader_->setAccessibleName(accountHeader_->text());
    accountHeader_->setToolTip(accountHeader_->text());
    categoriesHeader_->setText(t.contactsCategories());
    categoriesHeader_->setAccessibleName(categoriesHeader_->text());
    hint_->setText(t.contactsCategoriesHint());
    for (const auto &[scope, tile] : tiles_) {
        switch (scope) {
        case ContactsRailScope::all:
            tile->setText(t.contactsScopeAll());
            break;
        case ContactsRailScope::favorites:
            tile->setText(t.folderFavorites());
            break;
        case ContactsRailScope::lists:
            tile->setText(t.contactsScopeLists());
            break;
        case ContactsRailScope::deleted:
            tile->setText(t.contactsScopeDeleted());
            break;
        }
        tile->setAccessibleName(tile->text());
        // Set here so the word follows the language, and again in restyle() so it follows the
        // selection. During construction no selection has been applied yet, and the restyle() that
        // follows fills it in.
        tile->setAccessibleDescription(tile->isSelected() ? t.a11ySelected() : QString());
    }
}

void ContactsSidebar::restyle()
{
    const ThemeRoles roles = ThemeRoles::of(palette());
    setAutoFillBackground(true);
    QPalette p = palette();
    // Uses the plain surface colour when the theme gives no valid container colour.
    p.setColor(QPalette::Window, roles.surfaceContainer.isValid() ? roles.surfaceContainer : roles.surface);
    setPalette(p);
    accountHeader_->setExpanded(accountExpanded_);
    categoriesHeader_->setExpanded(categoriesExpanded_);
    QFont hintFont = font();
    hintFont.setPixelSize(12);
    hint_->setFont(hintFont);
    const AppL10n t = viewTexts(this);
    for (const auto &[scope, tile] : tiles_) {
        // Exactly one tile matches: with the scope at lists, the third is selected and the other
        // three are cleared.
        tile->setSelected(scope == scope_);
        tile->setAccessibleDescription(tile->isSelected() ? t.a11ySelected() : QString());
    }
}

void ContactsSidebar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    // restyle() sets this widget's palette, which can send another PaletteChange before it
    // returns. The property marks that a restyle is already running from here, so the nested event
    // is ignored instead of recursing.
    if (event->type() == QEvent::PaletteChange && !property("restyling").toBool()) {
        setProperty("restyling", true);
        restyle();
        setProperty("restyling", false);
    }
}
