#include "features/account/presentation/contacts_sidebar.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/theme_roles.h"
#include "kit/icons.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const ContactsRailScope kScopes[] = {ContactsRailScope::all, ContactsRailScope::favorites,
                                     ContactsRailScope::lists, ContactsRailScope::deleted};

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
    return std::nullopt;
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

QToolButton *ContactsSidebar::header(const QString &key, const QString &icon, std::function<void()> toggle)
{
    auto *button = new QToolButton(this);
    button->setObjectName(key);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setMinimumHeight(30);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setProperty("headerIcon", icon);
    connect(button, &QToolButton::clicked, this, [toggle] { toggle(); });
    return button;
}

QToolButton *ContactsSidebar::scopeTile(ContactsRailScope scope, const QString &icon)
{
    auto *tile = new QToolButton(scopes_);
    tile->setObjectName(QStringLiteral("contactsScope_") + contactsScopeName(scope));
    tile->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tile->setAutoRaise(true);
    tile->setCheckable(true);
    tile->setMinimumHeight(28);
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tile->setProperty("scopeIcon", icon);
    connect(tile, &QToolButton::clicked, this, [this, scope] {
        if (onScope_)
            onScope_(scope);
    });
    return tile;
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

    accountHeader_ = header(QStringLiteral("contactsAccountHeader"), QString(), [this] {
        accountExpanded_ = !accountExpanded_;
        scopes_->setVisible(accountExpanded_);
        restyle();
    });
    accountHeader_->setParent(content);
    column->addWidget(accountHeader_);
    scopes_ = new QWidget(content);
    auto *scopeColumn = new QVBoxLayout(scopes_);
    scopeColumn->setContentsMargins(25, 0, 0, 0);
    scopeColumn->setSpacing(0);
    for (ContactsRailScope scope : kScopes) {
        QToolButton *tile = scopeTile(scope, scopeIcon(scope));
        scopeColumn->addWidget(tile);
        tiles_.append({scope, tile});
    }
    column->addWidget(scopes_);
    column->addSpacing(8);
    categoriesHeader_ = header(QStringLiteral("contactsCategoriesHeader"), QStringLiteral("sell"), [this] {
        categoriesExpanded_ = !categoriesExpanded_;
        hint_->setVisible(categoriesExpanded_);
        restyle();
    });
    categoriesHeader_->setParent(content);
    column->addWidget(categoriesHeader_);
    hint_ = new QLabel(content);
    hint_->setObjectName(QStringLiteral("contactsCategoriesHint"));
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);
    hint_->setContentsMargins(25, 4, 4, 4);
    column->addWidget(hint_);
    column->addStretch(1);
}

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
    accountHeader_->setText(title_ ? *title_ : t.navContacts());
    accountHeader_->setToolTip(accountHeader_->text());
    categoriesHeader_->setText(t.contactsCategories());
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
    }
}

void ContactsSidebar::restyle()
{
    const ThemeRoles roles = ThemeRoles::of(palette());
    const bool dark = roles.surface.lightness() < 128;
    const QColor selectedBackground = dark ? roles.primaryContainer : QColor(0xCF, 0xE4, 0xFA);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, roles.surfaceContainer.isValid() ? roles.surfaceContainer : roles.surface);
    setPalette(p);

    const auto chevron = [&roles](bool expanded) {
        return kit::Icons::icon(expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                                roles.onSurface, 16);
    };
    QFont headerFont = font();
    headerFont.setWeight(QFont::DemiBold);
    headerFont.setPixelSize(14);
    accountHeader_->setFont(headerFont);
    accountHeader_->setIcon(chevron(accountExpanded_));
    headerFont.setPixelSize(12);
    categoriesHeader_->setFont(headerFont);
    categoriesHeader_->setIcon(chevron(categoriesExpanded_));
    accountHeader_->setStyleSheet(
        QStringLiteral("QToolButton { text-align: left; border: none; padding: 4px; }"));
    categoriesHeader_->setStyleSheet(accountHeader_->styleSheet());
    QFont hintFont = font();
    hintFont.setPixelSize(12);
    hint_->setFont(hintFont);
    QPalette hp = hint_->palette();
    hp.setColor(QPalette::WindowText, roles.onSurfaceVariant);
    hint_->setPalette(hp);

    for (const auto &[scope, tile] : tiles_) {
        const bool selected = scope == scope_;
        tile->setChecked(selected);
        tile->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        const QColor iconColor = selected ? roles.primary : roles.onSurfaceVariant;
        tile->setIcon(kit::Icons::icon(tile->property("scopeIcon").toString(), iconColor, 16));
        QFont f = font();
        f.setPixelSize(12);
        f.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        tile->setFont(f);
        tile->setStyleSheet(
            QStringLiteral(
                "QToolButton { text-align: left; border: none; border-radius: 4px; padding: 4px 6px;"
                " color: %1; background: %2; }")
                .arg(selected ? roles.primary.name() : roles.onSurface.name(),
                     selected ? selectedBackground.name() : QStringLiteral("transparent")));
    }
}

void ContactsSidebar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange && !property("restyling").toBool()) {
        setProperty("restyling", true);
        restyle();
        setProperty("restyling", false);
    }
}
