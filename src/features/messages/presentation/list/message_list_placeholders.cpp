/*
 * Builds the three panels that take the list's place: for an empty folder, for a filter without
 * matches and for a failed load. Each constructor lays out an icon, text and a button once, with
 * stretches above and below that centre them vertically. The wording is filled in by present() or
 * retranslate(), which must run before the panel is shown and again when the language changes.
 * Button clicks are only passed on as signals, leaving the action to the owner.
 */
#include "features/messages/presentation/list/message_list_placeholders.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/theme_roles.h"
#include "kit/icons.h"
#include "l10n/app_l10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The icon is a word set as the label's text, such as "error_outline"; the icon font turns it into
// a picture, so replacing the font would show the word.
QLabel *glyphLabel(int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(kit::Icons::font(size));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel *textLabel(QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    // Without this QLabel guesses the format and would render text that looks like markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Changes a copy of the widget's palette, for the active, inactive and disabled groups alike.
// QLabel draws its text in WindowText, so this colours glyphs and texts.
void setColor(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    w->setPalette(pal);
}

QPushButton *tonalButton(QWidget *parent, const QString &objectName)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Adds only the upper stretch. The caller must finish with addStretch(1) of equal weight, or the
// content sinks to the bottom instead of being centred.
QVBoxLayout *centredColumn(QWidget *w)
{
    auto *column = new QVBoxLayout(w);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addStretch(1);
    return column;
}

// A wrapping text centred by a row of its own rather than by an alignment in the column: held
// to a width of its own by the column, it gets the height its lines take at the column's width,
// fewer than it has at its own, and loses its last line. In the row it takes the room there is,
// up to its maximum width, and its lines are centred.
void addCentredText(QVBoxLayout *column, QLabel *text)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // At 1 : 100 : 1 the text takes nearly the whole row until its maximum width stops it; the
    // side stretches then share the rest equally. A text limited to 320 px in a 600 px row gets
    // about 140 px on each side.
    row->addWidget(text, 100);
    row->addStretch(1);
    // The row was made without a parent; adding it hands its ownership to the column.
    column->addLayout(row);
}

// A 64 px circle holding the folder's icon.
class IconDisc : public QLabel {
public:
    using QLabel::QLabel;
    // A plain member: assigning it does not schedule a repaint by itself.
    QColor disc;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        // One pixel short on the right and bottom, which keeps the smoothed edge within the
        // widget.
        p.drawEllipse(QRect(QPoint(0, 0), size()).adjusted(0, 0, -1, -1));
        // The painter has to end before QLabel opens its own on the same widget, as Qt allows one
        // at a time. The disc is painted first so that the glyph lands on top of it.
        p.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

EmptyMessagesView::EmptyMessagesView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyMessages"));
    auto *column = centredColumn(this);
    auto *disc = new IconDisc(this);
    // Equal fixed sides are what make the painted ellipse a circle.
    disc->setFixedSize(64, 64);
    disc->setFont(kit::Icons::font(30));
    disc->setAlignment(Qt::AlignCenter);
    disc->setTextFormat(Qt::PlainText);
    // Kept through a more general pointer; present() casts it back to IconDisc, so nothing else
    // may be stored here.
    icon_ = disc;
    title_ = textLabel(this, QStringLiteral("emptyMessagesLabel"));
    QFont titleFont = title_->font();
    titleFont.setPixelSize(16);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    detail_ = textLabel(this, QStringLiteral("emptyMessagesDetail"));
    // Takes effect through addCentredText(), which lets the text grow to this width and no
    // further.
    detail_->setMaximumWidth(320);
    QFont detailFont = detail_->font();
    detailFont.setPixelSize(12);
    detail_->setFont(detailFont);
    compose_ = tonalButton(this, QStringLiteral("emptyMessagesComposeButton"));
    connect(compose_, &QPushButton::clicked, this, &EmptyMessagesView::composeRequested);
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    addCentredText(column, title_);
    addCentredText(column, detail_);
    column->addSpacing(18);
    column->addWidget(compose_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// Picks glyph and wording by folder, then colours them from the current palette. The colours are
// read on each call, so a theme change needs another call to show.
void EmptyMessagesView::present(const QString &folderToken, bool canCompose, const AppL10n &l10n)
{
    // Upper-cased so that "Inbox" and "INBOX" match the same branch.
    const QString token = folderToken.toUpper();
    QString glyph = QStringLiteral("mail");
    // The wording for a folder that matches no branch below; each branch replaces glyph, title and
    // detail together.
    QString title = l10n.messageListEmptyFolderTitle();
    QString detail = l10n.messageListEmptyFolderDetail();
    if (token == QLatin1String("INBOX")) {
        glyph = QStringLiteral("done_all");
        title = l10n.messageListEmptyInboxTitle();
        detail = l10n.messageListEmptyInboxDetail();
    } else if (token == QLatin1String("SENT")) {
        glyph = QStringLiteral("send");
        title = l10n.messageListEmptySentTitle();
        detail = l10n.messageListEmptySentDetail();
    } else if (token == QLatin1String("DRAFTS")) {
        glyph = QStringLiteral("edit_note");
        title = l10n.messageListEmptyDraftsTitle();
        detail = l10n.messageListEmptyDraftsDetail();
    } else if (token == QLatin1String("TRASH")) {
        glyph = QStringLiteral("delete");
        title = l10n.messageListEmptyTrashTitle();
        detail = l10n.messageListEmptyTrashDetail();
    } else if (token == QLatin1String("ARCHIVE")) {
        glyph = QStringLiteral("archive");
        title = l10n.messageListEmptyArchiveTitle();
        detail = l10n.messageListEmptyArchiveDetail();
    } else if (token == QLatin1String("SPAM") || token == QLatin1String("JUNK")) {
        glyph = QStringLiteral("verified_user");
        title = l10n.messageListEmptyJunkTitle();
        detail = l10n.messageListEmptyJunkDetail();
    }
    const ThemeRoles colors = ThemeRoles::of(palette());
    static_cast<IconDisc *>(icon_)->disc = colors.surfaceContainerHighest;
    setColor(icon_, colors.primary);
    setColor(detail_, colors.onSurfaceVariant);
    icon_->setText(glyph);
    title_->setText(kit::withoutBidiControls(title));
    detail_->setText(kit::withoutBidiControls(detail));
    compose_->setText(l10n.composeNew());
    compose_->setIcon(kit::Icons::icon(QStringLiteral("edit"), colors.primary, 18));
    // Both conditions must hold: an empty inbox hides the button even when composing is allowed,
    // and an empty drafts folder hides it when it is not.
    const bool composeFolder = token == QLatin1String("DRAFTS") || token == QLatin1String("SENT");
    compose_->setVisible(composeFolder && canCompose);
}

FilterEmptyMessagesView::FilterEmptyMessagesView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("filterEmptyMessages"));
    auto *column = centredColumn(this);
    auto *icon = glyphLabel(40, this);
    icon->setText(QStringLiteral("filter_alt_off"));
    // Colours are taken from the palette at construction; retranslate() changes texts only.
    setColor(icon, palette().color(QPalette::Mid));
    text_ = textLabel(this, QStringLiteral("filterEmptyLabel"));
    setColor(text_, palette().color(QPalette::PlaceholderText));
    showAll_ = tonalButton(this, QStringLiteral("clearFilterButton"));
    connect(showAll_, &QPushButton::clicked, this, &FilterEmptyMessagesView::showAllRequested);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    // The whole width, the label centring its lines: held to a guessed width, a wrapped text
    // gets the height of fewer lines than it has and draws them over each other.
    column->addWidget(text_);
    column->addSpacing(8);
    column->addWidget(showAll_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// The label and the button have no text until this has run once.
void FilterEmptyMessagesView::retranslate(const AppL10n &l10n)
{
    text_->setText(l10n.messageListNoFilterMatch());
    showAll_->setText(l10n.messageListShowAll());
}

MessageListErrorView::MessageListErrorView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("messageListError"));
    auto *column = centredColumn(this);
    auto *icon = glyphLabel(40, this);
    icon->setText(QStringLiteral("error_outline"));
    setColor(icon, ThemeRoles::of(palette()).error);
    text_ = textLabel(this, QStringLiteral("messageListErrorText"));
    setColor(text_, palette().color(QPalette::PlaceholderText));
    retry_ = tonalButton(this, QStringLiteral("messageListRetry"));
    connect(retry_, &QPushButton::clicked, this, &MessageListErrorView::retryRequested);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    // Added directly, at the column's full width, for the same reason as the filter panel's text.
    column->addWidget(text_);
    column->addSpacing(8);
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// Kinds with a wording of their own are listed; the rest share the general loading message, so a
// newly added kind still gets a text.
QString MessageListErrorView::textFor(AppErrorKind kind, const AppL10n &l10n)
{
    switch (kind) {
    case AppErrorKind::network:
        return l10n.errorNetwork();
    case AppErrorKind::timeout:
        return l10n.errorTimeout();
    case AppErrorKind::unauthorized:
        return l10n.errorSession();
    case AppErrorKind::forbidden:
        return l10n.messageListErrorForbidden();
    case AppErrorKind::notFound:
        return l10n.messageListErrorNotFound();
    case AppErrorKind::server:
        return l10n.errorServer();
    default:
        return l10n.messageListErrorLoad();
    }
}

// Only the error's kind decides what is shown; other details it may carry do not reach the screen.
void MessageListErrorView::present(const AppError &error, const AppL10n &l10n)
{
    text_->setText(textFor(error.kind(), l10n));
    retry_->setText(l10n.actionRetry());
}
