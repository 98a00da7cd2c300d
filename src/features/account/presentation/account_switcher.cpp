/*
 * Paints the account button by hand and opens a menu whose single action holds a list with one row
 * per account. setAccounts stores the accounts and marks the rows stale; prepareMenu builds the
 * list at the first opening, and fillRows turns the accounts into rows when the stale flag is set.
 * A click comes back as a row key, which accountOf maps to an account, and choose or remove closes
 * the menu before it calls the owner's callback. Code that changes what a row displays must set
 * rowsStale_, or the next opening shows the old rows.
 */
#include "features/account/presentation/account_switcher.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/row_list_view.h"
#include "features/account/presentation/folder_label.h"
#include "kit/icons.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidgetAction>

#include <algorithm>

namespace {

constexpr int kEntryHeight = 48;
constexpr int kListWidth = 300;
constexpr int kAddressPixels = 13;
constexpr int kExternalPixels = 11;

// The comparison ignores case, and an empty transport type counts as external.
bool isExternal(const MailAccount &account)
{
    return account.transportType.toUpper() != QLatin1String("INTERNAL");
}

// The entry's look: the mark, the address over "external account", the remove button; the
// padding brings the row to the entry's height whatever the font's own line heights.
RowListStyle entryStyle(const QFont &font)
{
    RowListStyle style;
    style.iconPixels = 16;
    style.titlePixels = kAddressPixels;
    style.subtitlePixels = kExternalPixels;
    style.twoLines = true;
    style.gap = 10;
    style.lineGap = 0;
    style.actionIcon = 16;
    style.actionButton = 28;
    QFont address = font;
    address.setPixelSize(kAddressPixels);
    QFont external = font;
    external.setPixelSize(kExternalPixels);
    const int texts = QFontMetrics(address).height() + QFontMetrics(external).height();
    // Fonts of 16 and 14 pixels in line height make 30, more than the icon or the button, so 18
    // remain and split into 9 above and 9 below. An odd remainder puts the extra pixel below, and
    // a taller font gives 0 instead of a negative padding.
    const int room = std::max(0, kEntryHeight - std::max({texts, style.iconPixels, style.actionButton}));
    style.padding = QMargins(12, room / 2, 8, room - room / 2);
    return style;
}

} // namespace

AccountSwitcher::AccountSwitcher(QList<MailAccount> accounts, QString shownAccountId,
                                 std::function<void(QString)> onSelect,
                                 std::function<void(MailAccount)> onRemove, QWidget *parent)
    : QToolButton(parent), onSelect_(std::move(onSelect)), onRemove_(std::move(onRemove)),
      menu_(new QMenu(this))
{
    setObjectName(QStringLiteral("accountSwitcher"));
    setPopupMode(QToolButton::InstantPopup);
    setMenu(menu_);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    // A tool button is fixed to its hint, which knows nothing of the address painted below: take the
    // sidebar's width instead, or the row shrinks to its icons.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(menu_, &QMenu::aboutToShow, this, &AccountSwitcher::prepareMenu);
    setAccounts(std::move(accounts), std::move(shownAccountId));
}

QString AccountSwitcher::entryKey(const QString &accountId)
{
    return QStringLiteral("accountEntry-") + accountId;
}

QString AccountSwitcher::removeKey(const QString &accountId)
{
    return QStringLiteral("accountRemove-") + accountId;
}

bool AccountSwitcher::canRemove(const MailAccount &account)
{
    return !account.isDefault && isExternal(account);
}

// When no account has the shown id, the first address is drawn but shownId_ stays as given, so no
// row gets the selected mark. With an empty list the line is empty.
void AccountSwitcher::setAccounts(QList<MailAccount> accounts, QString shownAccountId)
{
    accounts_ = std::move(accounts);
    shownId_ = std::move(shownAccountId);
    QString shown;
    for (const MailAccount &a : std::as_const(accounts_))
        if (a.id == shownId_)
            shown = a.emailAddress.oneLine();
    if (shown.isEmpty() && !accounts_.isEmpty())
        shown = accounts_.first().emailAddress.oneLine();
    shownLine_ = RowListModel::cleaned(shown);
    setToolTip(viewTexts(this).accountSwitchTooltip());
    rowsStale_ = true;
    // An open menu will not pass through prepareMenu again, so its rows are refreshed now; a
    // closed one waits for its next opening.
    if (menu_->isVisible())
        fillRows();
    updateGeometry();
    update();
}

void AccountSwitcher::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    // The tooltip and the row texts are stored already translated, so a language change must
    // rebuild both.
    if (event->type() == QEvent::LanguageChange) {
        setToolTip(viewTexts(this).accountSwitchTooltip());
        rowsStale_ = true;
        if (menu_->isVisible())
            fillRows();
    }
}

void AccountSwitcher::prepareMenu()
{
    if (!list_) {
        list_ = new RowListView(entryStyle(menu_->font()), RowListView::Scrolling::itself, menu_);
        list_->setObjectName(QStringLiteral("accountSwitcherList"));
        connect(list_, &RowListView::activated, this, &AccountSwitcher::choose);
        // The row key and the action key both come from the account id, so a removal goes through
        // only when the two name the same account.
        connect(list_, &RowListView::actionTriggered, this, [this](const QString &key, const QString &action) {
            if (const MailAccount *account = accountOf(key); account && action == removeKey(account->id))
                remove(key);
        });
        // A QMenu holds a widget only through an action; the QWidgetAction takes ownership of the
        // list.
        auto *entries = new QWidgetAction(menu_);
        entries->setDefaultWidget(list_);
        menu_->addAction(entries);
    }
    // The rows must be filled before the shown account is looked up among them.
    fillRows();
    // The keyboard starts on the shown account, in sight.
    const int shown = list_->rowModel()->rowOf(entryKey(shownId_));
    if (shown >= 0) {
        list_->setKeyboardAt(shown, -1);
        list_->scrollTo(list_->rowModel()->index(shown), QAbstractItemView::PositionAtCenter);
    }
    // aboutToShow fires before the menu is on screen, so the focus is asked for on the next turn
    // of the event loop. Passing the list as context drops the call if the list is destroyed
    // first.
    QTimer::singleShot(0, list_, [list = list_] { list->setFocus(Qt::PopupFocusReason); });
}

void AccountSwitcher::fillRows()
{
    // Without a list the flag stays set, so the first opening still fills the rows.
    if (!list_ || !rowsStale_)
        return;
    rowsStale_ = false;
    const AppL10n texts = viewTexts(this);
    const QString trash = iconeDeDossier(QStringLiteral("TRASH"));
    QList<RowEntry> rows;
    rows.reserve(accounts_.size());
    for (const MailAccount &account : std::as_const(accounts_)) {
        const bool shown = account.id == shownId_;
        RowEntry row;
        row.key = entryKey(account.id);
        row.icon = shown ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked");
        row.iconTone = shown ? RowTone::primary : RowTone::outline;
        row.title = account.emailAddress.oneLine();
        if (isExternal(account))
            row.subtitle = texts.accountExternal();
        row.activates = true;
        if (canRemove(account))
            row.actions = {RowAction{removeKey(account.id), RowAction::Kind::icon, trash,
                                     texts.accountDisconnectTooltip(), RowTone::muted}};
        rows << std::move(row);
    }
    list_->setRows(std::move(rows));
    fitList();
}

// As many entries as the screen holds, the rest a scroll away.
void AccountSwitcher::fitList()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().height() * 3 / 4 : 600;
    const int rowHeight = list_->rowHeight();
    // An available height of 1040 leaves 780, which holds 16 rows of 48. The upper bound is kept
    // at 1 or more because std::clamp needs its bounds in order, and an empty list still gets the
    // height of one row.
    const int rows = std::clamp<int>(int(list_->rowModel()->rowCount()), 1, std::max(1, room / rowHeight));
    list_->setFixedSize(kListWidth, rows * rowHeight + 2 * list_->frameWidth());
}

// The pointer leads into accounts_ and holds only until that list is replaced. Callers must copy
// what they need before they run a callback.
const MailAccount *AccountSwitcher::accountOf(const QString &key) const
{
    for (const MailAccount &account : accounts_)
        if (entryKey(account.id) == key)
            return &account;
    return nullptr;
}

void AccountSwitcher::choose(const QString &key)
{
    const MailAccount *account = accountOf(key);
    if (!account)
        return;
    const QString id = account->id;
    menu_->close();
    if (onSelect_)
        onSelect_(id);
}

void AccountSwitcher::remove(const QString &key)
{
    const MailAccount *account = accountOf(key);
    if (!account)
        return;
    // The whole account is copied because the callback may lead to setAccounts, which would
    // replace the one behind the pointer.
    const MailAccount removed = *account;
    menu_->close();
    if (onRemove_)
        onRemove_(removed);
}

QSize AccountSwitcher::sizeHint() const
{
    return {QToolButton::sizeHint().width(), 32};
}

// The base class is not called, so the button's standard frame, text and menu arrow are not drawn.
void AccountSwitcher::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor muted = palette().color(QPalette::PlaceholderText);
    if (underMouse()) {
        QColor hover = palette().color(QPalette::Text);
        hover.setAlphaF(0.06f);
        p.fillRect(rect(), hover);
    }
    int x = 12;
    kit::Icons::icon(QStringLiteral("account_circle"), muted, 16).paint(&p, QRect(x, height() / 2 - 8, 16, 16));
    x += 16 + 6;
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(muted);
    const int chevron = 12;
    // The 16 is the gap of 4 before the chevron plus a right margin of 12. At a width of 300, x is
    // 34 and the text gets 238, so the chevron ends at 288 at the latest.
    const QRect textRect(x, 0, width() - x - chevron - 16, height());
    const QString shown = p.fontMetrics().elidedText(shownLine_, Qt::ElideRight, textRect.width());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    const int textWidth = qMin(textRect.width(), p.fontMetrics().horizontalAdvance(shown));
    kit::Icons::icon(QStringLiteral("expand_more"), muted, chevron)
        .paint(&p, QRect(x + textWidth + 4, height() / 2 - chevron / 2, chevron, chevron));
}
