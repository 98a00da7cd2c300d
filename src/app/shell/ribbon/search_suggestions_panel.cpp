/*
 * Draws the suggestions from the query, history entries and contacts last given to show(), which
 * stores them and builds all rows anew. A click on a row goes to its callback if one is set; what
 * a pick or a tab then does is up to the owner. Removing a history entry is the one change made
 * here: the panel drops it from its own copy, tells the callback and rebuilds. The static filters
 * and the avatar letter use no panel state, so the lists can be prepared before show() is called.
 */
#include "app/shell/ribbon/search_suggestions_panel.h"
#include "kit/safe_html/untrusted_text.h"

#include "app/shell/ribbon/ribbon_texts.h"
#include "app/theme/mail_theme.h"
#include "core/widgets/theme_follower.h"
#include "kit/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// By default a QLabel guesses the format of its text, so a name such as "<b>x</b>" would be drawn
// as markup; PlainText prints it as it stands.
QLabel *plain(const QString &text, QWidget *parent, int px = 13)
{
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(px);
    label->setFont(font);
    return label;
}

// A clickable row.
class Row : public QFrame {
public:
    Row(const QString &key, std::function<void()> onClick, QWidget *parent)
        : QFrame(parent), onClick_(std::move(onClick))
    {
        setObjectName(key);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the row when the pointer enters or leaves; paintEvent() relies on that
        // to switch the tint.
        setAttribute(Qt::WA_Hover);
    }

protected:
    // The release must fall inside the row, so dragging off it before letting go cancels the
    // click. Plain labels and the avatar ignore mouse events, which then reach the row, while the
    // remove button keeps its own. A row with an empty callback, such as the selected tab, does
    // nothing.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_)
            onClick_();
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!underMouse())
            return;
        QPainter painter(this);
        QColor hover = MailTheme::current().colors().onSurface;
        hover.setAlphaF(0.05);
        painter.fillRect(rect(), hover);
    }

private:
    std::function<void()> onClick_;
};

// A 28-pixel disc with the letter in its centre. The colours are read at each paint, so a repaint
// after a theme change shows the new ones.
class Avatar : public QWidget {
public:
    Avatar(QString letter, QWidget *parent) : QWidget(parent), letter_(std::move(letter))
    {
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto &c = MailTheme::current().colors();
        painter.setPen(Qt::NoPen);
        painter.setBrush(c.primaryContainer);
        painter.drawEllipse(rect());
        painter.setPen(c.onPrimaryContainer);
        painter.drawText(rect(), Qt::AlignCenter, letter_);
    }

private:
    QString letter_;
};

} // namespace

SearchSuggestionsPanel::SearchSuggestionsPanel(Callbacks callbacks, QWidget *parent)
    : QFrame(parent), callbacks_(std::move(callbacks))
{
    setObjectName(QStringLiteral("searchSuggestionsPanel"));
    setFixedWidth(kWidth);
    followTheme(this, [this](const ThemeRoles &) {
        const auto &c = MailTheme::current().colors();
        // The selector names this panel because a style sheet also applies to child widgets: a
        // bare "QFrame" rule would draw the border around each row, bar and label inside.
        setStyleSheet(QStringLiteral("QFrame#searchSuggestionsPanel { background: %1; border: 1px solid %2; "
                                     "border-bottom-left-radius: 8px; border-bottom-right-radius: 8px; }")
                          .arg(c.surfaceContainerLowest.name(), c.outlineVariant.name()));
    });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll_);
}

void SearchSuggestionsPanel::show(const QString &query, const QStringList &history,
                                  const QList<ContactSuggestion> &contacts)
{
    query_ = query;
    history_ = history;
    contacts_ = contacts;
    // Rebuilding first gives the panel its height before it appears.
    rebuild();
    // The three-argument show() hides the inherited one, so the base class has to be named here.
    QFrame::show();
}

// Puts the tabs, the history rows and the contact rows into one fresh widget, measures it and
// swaps it into the scroll area. It reads only the stored members, so they must be up to date
// before the call.
void SearchSuggestionsPanel::rebuild()
{
    // The rows go into a new content widget that is not on screen yet: children added to a
    // visible widget stay hidden until the next event loop turn, and a layout leaves hidden
    // children out of its size, so the panel measured that way shrank to its margins.
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 14, 0, 10);
    rows->setSpacing(0);
    const AppL10n t = ribbon::textsFor(this);
    const auto &colors = MailTheme::current().colors();

    // The tabs: all, mail (this one), files, contacts.
    auto *tabs = new QWidget(content);
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(20, 0, 20, 0);
    tabRow->setSpacing(24);
    struct TabSpec {
        QString key, label;
        bool selected;
        std::function<void()> onTap;
    };
    // The click handlers of the rows copy the callbacks and the query instead of reading the
    // members, so a tab searches for the text its rows were built with.
    const QString q = query_;
    auto cb = callbacks_;
    const TabSpec specs[] = {
        {QStringLiteral("searchTabAll"), t.searchTabAll(), false,
         [cb, q] {
             if (cb.searchElsewhere)
                 cb.searchElsewhere(QStringLiteral("all"), q);
         }},
        {QStringLiteral("searchTabMail"), t.navMail(), true, {}},
        {QStringLiteral("searchTabFiles"), t.searchTabFiles(), false,
         [cb, q] {
             if (cb.searchElsewhere)
                 cb.searchElsewhere(QStringLiteral("files"), q);
         }},
        {QStringLiteral("searchTabContacts"), t.navContacts(), false,
         [cb] {
             if (cb.openContacts)
                 cb.openContacts();
         }},
    };
    for (const TabSpec &spec : specs) {
        auto *tab = new Row(spec.key, spec.onTap, tabs);
        auto *column = new QVBoxLayout(tab);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        QLabel *label = plain(spec.label, tab, 14);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, spec.selected ? colors.primary : colors.onSurfaceVariant);
        label->setPalette(p);
        if (spec.selected) {
            QFont f = label->font();
            f.setWeight(QFont::DemiBold);
            label->setFont(f);
        }
        column->addWidget(label, 0, Qt::AlignHCenter);
        // Each tab gets the bar but only the selected one colours it, so that all labels sit at
        // the same height.
        auto *bar = new QFrame(tab);
        bar->setFixedSize(40, 3);
        if (spec.selected)
            bar->setStyleSheet(
                QStringLiteral("background: %1; border-radius: 2px;").arg(colors.primary.name()));
        column->addWidget(bar, 0, Qt::AlignHCenter);
        tabRow->addWidget(tab);
    }
    tabRow->addStretch(1);
    rows->addWidget(tabs);
    rows->addSpacing(4);

    const QColor iconColor = MailTheme::current().iconColor();
    for (const QString &entry : history_) {
        auto *row = new Row(
            QStringLiteral("searchHistory-") + entry,
            [cb, entry] {
                if (cb.pickHistory)
                    cb.pickHistory(entry);
            },
            content);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(20, 6, 20, 6);
        line->setSpacing(14);
        auto *icon = new QLabel(row);
        icon->setPixmap(kit::Icons::icon(QStringLiteral("history"), iconColor, 16).pixmap(16, 16));
        line->addWidget(icon);
        QLabel *text = plain(entry, row, 14);
        // The Ignored width lets a long entry be cut off instead of widening the row. With the
        // horizontal scroll bar off, a wider row would push the remove button out of sight.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(text, 1);
        auto *remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("searchHistoryRemove-") + entry);
        remove->setAutoRaise(true);
        remove->setToolTip(t.searchRemoveHistory());
        remove->setIcon(kit::Icons::icon(QStringLiteral("close"), iconColor, 14));
        // The entry leaves the panel's own list first, so its row goes without waiting for another
        // show(). If the callback itself calls show() with a new list, the closing rebuild() draws
        // that list.
        connect(remove, &QToolButton::clicked, this, [this, entry] {
            history_.removeAll(entry);
            if (callbacks_.removeHistory)
                callbacks_.removeHistory(entry);
            rebuild();
        });
        line->addWidget(remove);
        rows->addWidget(row);
    }
    for (const ContactSuggestion &contact : contacts_) {
        // The handler keeps a copy of the whole contact, not just the two texts drawn, because the
        // callback also needs its `search`.
        auto *row = new Row(
            QStringLiteral("searchContact-") + contact.address,
            [cb, contact] {
                if (cb.pickContact)
                    cb.pickContact(contact);
            },
            content);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(20, 6, 20, 6);
        line->setSpacing(12);
        line->addWidget(new Avatar(avatarLetter(contact.name), row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel *name = plain(contact.name, row, 14);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QLabel *address = plain(t.searchFromAddress(contact.address), row, 12);
        address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QPalette p = address->palette();
        p.setColor(QPalette::WindowText, colors.onSurfaceVariant);
        address->setPalette(p);
        texts->addWidget(name);
        texts->addWidget(address);
        line->addLayout(texts, 1);
        auto *icon = new QLabel(row);
        icon->setPixmap(kit::Icons::icon(QStringLiteral("person"), iconColor, 16).pixmap(16, 16));
        line->addWidget(icon);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    const int height = content->sizeHint().height();
    // The old rows may be running the click that rebuilds them: they go once it returns.
    if (QWidget *old = scroll_->takeWidget())
        old->deleteLater();
    // setWidget() deletes at once a widget it replaces, which is why the old one has to be taken
    // out beforehand. From here the scroll area owns the new content.
    scroll_->setWidget(content);
    // The 2 makes room for the 1-pixel border above and below: rows of 300 give a panel of 302,
    // and from 418 on it stays at 420 and the rows scroll.
    setFixedHeight(std::min(kMaxHeight, height + 2));
}

QStringList SearchSuggestionsPanel::filterHistory(const QStringList &history, const QString &text)
{
    const QString needle = text.trimmed().toLower();
    if (needle.isEmpty())
        return history;
    // Matches keep the order of the list: " Fac " is reduced to "fac" and finds "Facture mars"
    // wherever it stands in an entry.
    QStringList out;
    for (const QString &entry : history)
        if (entry.toLower().contains(needle))
            out << entry;
    return out;
}

QList<ContactSuggestion> SearchSuggestionsPanel::filterContacts(const QList<ContactSuggestion> &contacts,
                                                                const QString &text)
{
    const QString needle = text.trimmed().toLower();
    QList<ContactSuggestion> out;
    for (const ContactSuggestion &c : contacts) {
        // The limit is tested before each contact, so the scan ends once five have matched. With
        // seven matches the order of the list decides: the sixth and seventh are left out.
        if (out.size() == kMaxContacts)
            break;
        if (needle.isEmpty() || c.name.toLower().contains(needle) || c.address.toLower().contains(needle))
            out << c;
    }
    return out;
}

QString SearchSuggestionsPanel::avatarLetter(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    // One visible character can take several code units: an "e" followed by a combining accent has
    // its boundary at 2, and left(1) would lose the accent. The fallback to 1 covers a finder that
    // reports no boundary.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return name.left(end > 0 ? end : 1).toUpper();
}
