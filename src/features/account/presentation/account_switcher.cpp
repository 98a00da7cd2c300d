#include "features/account/presentation/account_switcher.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/dialog_page.h"
#include "features/account/presentation/folder_label.h"
#include "kit/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

bool isExternal(const MailAccount &account)
{
    return account.transportType.toUpper() != QLatin1String("INTERNAL");
}

QLabel *plain(const QString &text, QWidget *parent, int pixelSize)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setText(kit::withoutBidiControls(text));
    return label;
}

// One entry of the menu: the mark, the address (and "external account"), the remove button.
class AccountEntry : public QWidget {
public:
    AccountEntry(const MailAccount &account, bool shown, bool removable, const AppL10n &texts, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("accountEntry-") + account.id);
        setMinimumHeight(48);
        setMinimumWidth(260);
        setAttribute(Qt::WA_Hover);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 4, 8, 4);
        row->setSpacing(10);
        const QPalette pal = palette();
        auto *mark = new QLabel(this);
        mark->setPixmap(kit::Icons::icon(shown ? QStringLiteral("radio_button_checked")
                                               : QStringLiteral("radio_button_unchecked"),
                                         pal.color(shown ? QPalette::Highlight : QPalette::Mid), 16)
                            .pixmap(16, 16));
        row->addWidget(mark);
        auto *text = new QVBoxLayout;
        text->setSpacing(0);
        auto *address = plain(QString(), this, 13);
        address->setText(kit::elidedRowText(address->fontMetrics(), account.emailAddress, 240));
        text->addWidget(address);
        if (isExternal(account)) {
            auto *external = plain(texts.accountExternal(), this, 11);
            external->setForegroundRole(QPalette::PlaceholderText);
            text->addWidget(external);
        }
        row->addLayout(text, 1);
        if (removable) {
            remove = new QToolButton(this);
            remove->setObjectName(QStringLiteral("accountRemove-") + account.id);
            remove->setAutoRaise(true);
            remove->setIcon(kit::Icons::icon(iconeDeDossier(QStringLiteral("TRASH")),
                                             pal.color(QPalette::PlaceholderText), 16));
            remove->setIconSize(QSize(16, 16));
            remove->setToolTip(texts.accountDisconnectTooltip());
            row->addWidget(remove);
        }
    }

    QToolButton *remove = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!underMouse())
            return;
        QPainter p(this);
        QColor hover = palette().color(QPalette::Text);
        hover.setAlphaF(0.06f);
        p.fillRect(rect(), hover);
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (auto *action = property("entryAction").value<QAction *>())
            action->trigger();
    }
};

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
    setAccounts(std::move(accounts), std::move(shownAccountId));
}

bool AccountSwitcher::canRemove(const MailAccount &account)
{
    return !account.isDefault && isExternal(account);
}

void AccountSwitcher::setAccounts(QList<MailAccount> accounts, QString shownAccountId)
{
    accounts_ = std::move(accounts);
    shownId_ = std::move(shownAccountId);
    setToolTip(viewTexts(this).accountSwitchTooltip());
    rebuildMenu();
    updateGeometry();
    update();
}

void AccountSwitcher::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        setToolTip(viewTexts(this).accountSwitchTooltip());
        rebuildMenu();
    }
}

QString AccountSwitcher::shownAddress() const
{
    for (const MailAccount &a : accounts_)
        if (a.id == shownId_)
            return a.emailAddress;
    return accounts_.isEmpty() ? QString() : accounts_.first().emailAddress;
}

void AccountSwitcher::rebuildMenu()
{
    menu_->clear();
    const AppL10n texts = viewTexts(this);
    for (const MailAccount &account : accounts_) {
        auto *action = new QWidgetAction(menu_);
        auto *entry = new AccountEntry(account, account.id == shownId_, canRemove(account), texts, menu_);
        entry->setProperty("entryAction", QVariant::fromValue(static_cast<QAction *>(action)));
        action->setDefaultWidget(entry);
        action->setData(account.id);
        const QString id = account.id;
        connect(action, &QAction::triggered, this, [this, id] {
            menu_->close();
            if (onSelect_)
                onSelect_(id);
        });
        if (entry->remove) {
            const MailAccount removed = account;
            connect(entry->remove, &QToolButton::clicked, this, [this, removed] {
                menu_->close();
                if (onRemove_)
                    onRemove_(removed);
            });
        }
        menu_->addAction(action);
    }
}

QSize AccountSwitcher::sizeHint() const
{
    return {QToolButton::sizeHint().width(), 32};
}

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
    const QRect textRect(x, 0, width() - x - chevron - 16, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(shownAddress(), Qt::ElideRight, textRect.width()));
    const int textWidth = qMin(textRect.width(), p.fontMetrics().horizontalAdvance(shownAddress()));
    kit::Icons::icon(QStringLiteral("expand_more"), muted, chevron)
        .paint(&p, QRect(x + textWidth + 4, height() / 2 - chevron / 2, chevron, chevron));
}
