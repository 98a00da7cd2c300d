/*
 * Three icon buttons at fixed places in a strip, all acting on one row id that the owner sets.
 * setRowId stores the id and names the buttons after it, and a click sends that id with the
 * button's action through triggered. Position and icon name come from static functions of the
 * action, so a painter can draw the same buttons without the widgets. The icons carry a theme
 * colour and are made again when the palette changes.
 */
#include "features/account/presentation/contact_row_actions.h"

#include "core/widgets/theme_roles.h"
#include "kit/icons.h"

#include <QApplication>
#include <QEvent>
#include <QToolButton>

namespace {

// setRowId and restyle loop over this list; an action left out of it would get neither a key nor
// an icon.
const ContactRowAction kActions[] = {ContactRowAction::write, ContactRowAction::search,
                                     ContactRowAction::remove};

QString keyPrefix(ContactRowAction action)
{
    switch (action) {
    case ContactRowAction::search:
        return QStringLiteral("searchContact_");
    case ContactRowAction::remove:
        return QStringLiteral("deleteContact_");
    case ContactRowAction::write:
        break;
    }
    return QStringLiteral("composeContact_");
}

} // namespace

ContactRowActions::ContactRowActions(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("contactRowActions"));
    // 92 by 28 px: three buttons of 28 and two gaps of 4. No layout is used, so a smaller strip
    // would cut buttons off.
    setFixedSize(stripSize());
    const auto make = [this](ContactRowAction action) {
        auto *b = new QToolButton(this);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setIconSize(QSize(kIcon, kIcon));
        b->setGeometry(buttonRect(action));
        b->setCursor(Qt::PointingHandCursor);
        // id_ is read at the click, not when connecting, so one connection serves whatever row the
        // strip has moved to. Without a row the click is dropped.
        connect(b, &QToolButton::clicked, this, [this, action] {
            if (!id_.isEmpty())
                Q_EMIT triggered(id_, action);
        });
        return b;
    };
    write_ = make(ContactRowAction::write);
    search_ = make(ContactRowAction::search);
    remove_ = make(ContactRowAction::remove);
    setTabOrder(write_, search_);
    setTabOrder(search_, remove_);
    restyle();
}

QRect ContactRowActions::buttonRect(ContactRowAction action)
{
    // Left edges are 0, 32 and 64 px for write, search and remove, the same order as the Tab order
    // set in the constructor.
    const int index = action == ContactRowAction::write ? 0 : action == ContactRowAction::search ? 1 : 2;
    return QRect(index * (kButton + kGap), 0, kButton, kButton);
}

QString ContactRowActions::iconOf(ContactRowAction action)
{
    switch (action) {
    case ContactRowAction::search:
        return QStringLiteral("search");
    case ContactRowAction::remove:
        return QStringLiteral("delete_outline");
    case ContactRowAction::write:
        break;
    }
    return QStringLiteral("mail_outline");
}

QToolButton *ContactRowActions::button(ContactRowAction action) const
{
    switch (action) {
    case ContactRowAction::search:
        return search_;
    case ContactRowAction::remove:
        return remove_;
    case ContactRowAction::write:
        break;
    }
    return write_;
}

bool ContactRowActions::hasFocusInside() const
{
    // focusWidget is null while no widget of the application has the keyboard.
    const QWidget *focus = QApplication::focusWidget();
    return focus && isAncestorOf(focus);
}

void ContactRowActions::setRowId(const QString &id)
{
    id_ = id;
    for (ContactRowAction action : kActions)
        button(action)->setObjectName(id.isEmpty() ? QString() : keyPrefix(action) + id);
}

void ContactRowActions::setTexts(const AppL10n &t)
{
    const QPair<QToolButton *, QString> texts[] = {{write_, t.contactsWriteTooltip()},
                                                   {search_, t.contactsSearchTooltip()},
                                                   {remove_, t.actionDelete()}};
    for (const auto &[b, text] : texts) {
        b->setToolTip(text);
        b->setAccessibleName(text);
    }
}

void ContactRowActions::restyle()
{
    const ThemeRoles roles = ThemeRoles::of(palette());
    for (ContactRowAction action : kActions)
        button(action)->setIcon(kit::Icons::icon(iconOf(action), roles.onSurfaceVariant, kIcon));
}

void ContactRowActions::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The colour is fixed in an icon when it is made, so a theme switch needs new ones.
    if (event->type() == QEvent::PaletteChange)
        restyle();
}
