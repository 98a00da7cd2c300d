/*
 * Draws the ribbon's buttons, groups and tabs with the current theme's colours. RibbonButton ties
 * its enabled state to whether an action is set, so passing an empty action is how a button gets
 * disabled, and its tooltip is refreshed along with that state. The subclasses lay out icon and
 * label by hand: the paddings in sizeHint(), shownText() and paintEvent() belong together and have
 * to change together. RibbonMoveTo departs from this by keeping a fixed action that opens its menu
 * and taking its state through setState().
 */
#include "app/shell/ribbon/ribbon_controls.h"
#include "kit/safe_html/untrusted_text.h"

#include "app/shell/ribbon/ribbon_texts.h"
#include "app/theme/mail_theme.h"
#include "core/widgets/theme_follower.h"
#include "kit/icons.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace ribbon {

namespace {

constexpr int kTallIconPx = 20;
constexpr int kSmallIconPx = 16;
constexpr int kLabelPx = 11;
constexpr int kSmallLabelPx = 12;
constexpr int kChevronPx = 12;
constexpr int kRadius = 4;

// Sized in pixels, like the layout constants. Measuring and painting both use this font, so the
// computed widths match what is drawn.
QFont labelFont(int px)
{
    QFont font;
    font.setPixelSize(px);
    return font;
}

// The label cut to at most two lines, the second ending with an ellipsis when it overflows.
QStringList twoLines(const QString &text, const QFont &font, int width)
{
    // The pair is replaced first: turning the bare newline into a space before that would leave
    // two spaces in a row.
    QString flat = text;
    flat.replace(QLatin1String("\n "), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QFontMetrics fm(font);
    // A label that fits is drawn on one line, even when its text contains a line break.
    if (fm.horizontalAdvance(flat) <= width)
        return {flat};
    QTextLayout layout(flat, font);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line has no extent until its width is set, so the start and length are read only
        // after this.
        line.setLineWidth(width);
        // The second line gets the whole remaining text rather than just the part the layout would
        // place there. If a label would need three lines, the overflow is thus shown as an
        // ellipsis instead of vanishing.
        if (lines.size() == 1) {
            lines << fm.elidedText(flat.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << flat.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// The icon's name is itself drawn as text in the icon font. The painter is left with that font, so
// a caller that goes on to draw a label has to set its own font again.
void drawGlyph(QPainter &painter, const QRectF &rect, const QString &icon, int px)
{
    painter.setFont(kit::Icons::font(px));
    painter.drawText(rect, Qt::AlignCenter, icon);
}

// The separate chevron of a split button with its own menu.
class SplitChevron : public QAbstractButton {
public:
    explicit SplitChevron(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("ribbonSplitChevron"));
        setCursor(Qt::PointingHandCursor);
        setFixedWidth(16);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto &colors = MailTheme::current().colors();
        if (underMouse() && isEnabled()) {
            QColor hover = colors.onSurface;
            hover.setAlphaF(0.08);
            painter.setBrush(hover);
            painter.setPen(Qt::NoPen);
            painter.drawRoundedRect(rect(), kRadius, kRadius);
        }
        painter.setOpacity(isEnabled() ? 1.0 : kDisabledOpacity);
        painter.setPen(colors.onSurface);
        // The glyph sits in a band 16 px high that ends 10 px above the bottom edge: at a height
        // of 70 it spans y 44 to 60.
        drawGlyph(painter, QRectF(0, height() - 26, width(), 16), QStringLiteral("expand_more"), kChevronPx);
    }
};

QFrame *verticalDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("ribbonGroupDivider"));
    line->setFixedWidth(1);
    // Auto-fill paints the widget in its palette's Window colour, which the theme callback sets,
    // so the line needs no painting code.
    line->setAutoFillBackground(true);
    followTheme(line, [line](const ThemeRoles &) {
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, MailTheme::current().colors().outlineVariant);
        line->setPalette(palette);
    });
    return line;
}

} // namespace

// Line breaks in ribbon labels serve the layout only, so the tooltip joins them: "Move\nto"
// becomes "Move to". A missing reason falls back to the general text.
QString tooltipFor(const QWidget *control, bool enabled, const QString &label,
                   const std::optional<QString> &disabledReason)
{
    // The texts are looked up through the window only when they are needed: a button refreshes
    // its tooltip each time the ribbon's context changes.
    QString text = enabled          ? label
                   : disabledReason ? *disabledReason
                                    : textsFor(control).ribbonSelectMessage();
    return text.replace(QLatin1String("\n "), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

RibbonButton::RibbonButton(QString icon, QString label, QString key, QWidget *parent)
    : QAbstractButton(parent), icon_(std::move(icon)), label_(std::move(label))
{
    setObjectName(key);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the action may rebuild the view that holds this button.
        if (auto action = action_)
            action();
    });
    // There is no action yet, and a button without one is disabled until setAction() supplies it.
    setEnabled(false);
    // Within this constructor the call reaches the base version, even for an object of a subclass
    // with its own refreshTooltip().
    refreshTooltip();
}

// An empty function disables the button. The tooltip comes last because its text depends on the
// enabled state set just before.
void RibbonButton::setAction(std::function<void()> action)
{
    action_ = std::move(action);
    // The face shows only whether there is an action: a change of it repaints the button.
    setEnabled(bool(action_));
    refreshTooltip();
}

// The reason can be set at any time; it is shown only while the button is disabled.
void RibbonButton::setDisabledReason(std::optional<QString> reason)
{
    disabledReason_ = std::move(reason);
    refreshTooltip();
}

void RibbonButton::setLabel(const QString &label)
{
    // An unchanged label returns early, which spares the ribbon a new layout and repaint on
    // refreshes that change nothing here.
    if (label == label_)
        return;
    label_ = label;
    refreshTooltip();
    updateGeometry();
    update();
}

// Icons are drawn at a fixed size, so a new one needs a repaint but no new layout.
void RibbonButton::setIcon(const QString &icon)
{
    icon_ = icon;
    update();
}

void RibbonButton::refreshTooltip()
{
    setToolTip(tooltipFor(this, isEnabled(), label_, disabledReason_));
}

// Paints nothing on a disabled button. The painter's pen and brush are put back afterwards, so the
// caller can set up its own drawing before or after this call.
void RibbonButton::paintHover(QPainter &painter) const
{
    if (!isEnabled() || !(underMouse() || isDown()))
        return;
    QColor hover = MailTheme::current().colors().onSurface;
    hover.setAlphaF(isDown() ? 0.08 : 0.05);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(hover);
    // The half-pixel inset keeps the antialiased edge inside the widget instead of cutting it off
    // at the border.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.restore();
}

QColor RibbonButton::contentColor() const
{
    return MailTheme::current().colors().onSurface;
}

// No parent is passed here; the button gets its owner when a layout on a widget adds it.
RibbonTallAction *tallAction(const QString &icon, const QString &label, const QString &key,
                             std::function<void()> onPressed, std::optional<QString> disabledReason)
{
    RibbonTallAction::Options o;
    o.icon = icon;
    o.label = label;
    o.key = key;
    o.onPressed = std::move(onPressed);
    o.disabledReason = std::move(disabledReason);
    return new RibbonTallAction(o);
}

RibbonTallAction::RibbonTallAction(Options options, QWidget *parent)
    : RibbonButton(options.icon, options.label, options.key, parent), split_(options.split),
      menuTooltip_(std::move(options.menuTooltip))
{
    // Written straight to the field, since the setters that follow refresh the tooltip anyway.
    disabledReason_ = std::move(options.disabledReason);
    setMenuAction(std::move(options.onMenu));
    setAction(std::move(options.onPressed));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

// A split button has two forms. With a menu action it owns a chevron child that takes its own
// clicks; without one the child is removed and paintEvent() draws a chevron beside the label,
// where a click triggers the main action.
void RibbonTallAction::setMenuAction(std::function<void()> onMenu)
{
    onMenu_ = std::move(onMenu);
    if (split_ && onMenu_ && !chevron_) {
        chevron_ = new SplitChevron(this);
        connect(chevron_, &QAbstractButton::clicked, this, [this] {
            if (auto menu = onMenu_)
                menu();
        });
        // A child created after its parent is already visible stays hidden until it is shown
        // explicitly.
        chevron_->show();
    } else if (!onMenu_ && chevron_) {
        delete chevron_;
        chevron_ = nullptr;
    }
    if (chevron_)
        chevron_->setEnabled(bool(onMenu_));
    refreshTooltip();
    // The chevron child counts towards sizeHint(), so the layout has to ask again.
    updateGeometry();
}

void RibbonTallAction::refreshTooltip()
{
    RibbonButton::refreshTooltip();
    if (chevron_)
        chevron_->setToolTip(menuTooltip_.value_or(textsFor(this).ribbonOtherOptions()));
}

// The widest part between the label's own line breaks sets the width, capped at 96 px; a longer
// text is wrapped or elided when painted. A part of 60 px gives 60 + 12 + 16 = 88 with the chevron
// child and 60 + 12 + 14 = 86 with the painted chevron, unless kTallMinWidth is larger.
QSize RibbonTallAction::sizeHint() const
{
    const QFontMetrics fm(labelFont(kLabelPx));
    int textWidth = 0;
    for (const QString &part : label_.split(QLatin1Char('\n')))
        textWidth = std::max(textWidth, fm.horizontalAdvance(part.trimmed()));
    textWidth = std::min(textWidth, 96);
    const int chevron = split_ ? (chevron_ ? chevron_->width() : kChevronPx + 2) : 0;
    return {std::max(kTallMinWidth, textWidth + 12 + chevron), kGroupBodyHeight - 4};
}

void RibbonTallAction::resizeEvent(QResizeEvent *event)
{
    RibbonButton::resizeEvent(event);
    // The chevron is in no layout, so it is placed by hand: full height, against the right edge.
    if (chevron_)
        chevron_->setGeometry(width() - chevron_->width(), 0, chevron_->width(), height());
}

// What remains for the label after padding and either form of chevron. A width of 88 with the 16
// px child leaves 88 - 16 - 8 = 64; a width of 86 with the painted one leaves 86 - 8 - 12 = 66.
// The floor of 10 keeps the width positive on a very narrow button.
int RibbonTallAction::labelWidth() const
{
    const int inner = width() - (chevron_ ? chevron_->width() : 0);
    return std::max(10, inner - 8 - ((split_ && !chevron_) ? kChevronPx : 0));
}

// Uses the same font, width and line breaking as paintEvent(), so it returns the text as it is
// drawn.
QString RibbonTallAction::shownText() const
{
    return twoLines(label_, labelFont(kLabelPx), labelWidth()).join(QLatin1Char('\n'));
}

void RibbonTallAction::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintHover(painter);
    painter.setOpacity(isEnabled() ? 1.0 : kDisabledOpacity);
    painter.setPen(contentColor());
    const int reserved = chevron_ ? chevron_->width() : 0;
    const int inner = width() - reserved;
    const QFont font = labelFont(kLabelPx);
    const int lineHeight = QFontMetrics(font).height();
    const int labelWidth = this->labelWidth();
    const QStringList lines = twoLines(label_, font, labelWidth);
    const int blockHeight = kTallIconPx + 2 + lineHeight * int(lines.size());
    // Centres icon and label as one block: with a height of 66 and two lines of 14 px the block is
    // 50 px and starts at 8. When the block is too tall it starts at 2 and runs over at the
    // bottom, keeping the icon visible.
    int y = std::max(2, (height() - blockHeight) / 2);
    drawGlyph(painter, QRectF(0, y, inner, kTallIconPx + 2), icon_, kTallIconPx);
    y += kTallIconPx + 2;
    painter.setFont(font);
    for (int i = 0; i < lines.size(); ++i) {
        QRectF line(4, y, labelWidth, lineHeight);
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, lines[i]);
        // The painted chevron follows the last line. That text is centred in a box starting at 4,
        // so a 40 px text in a 66 px box ends at 4 + (66 + 40) / 2 = 57.
        if (split_ && !chevron_ && i == lines.size() - 1) {
            const int textRight = 4 + (labelWidth + QFontMetrics(font).horizontalAdvance(lines[i])) / 2;
            drawGlyph(painter, QRectF(textRight, y, kChevronPx, lineHeight), QStringLiteral("expand_more"),
                      kChevronPx);
            painter.setFont(font);
        }
        y += lineHeight;
    }
}

RibbonSmallAction::RibbonSmallAction(QString icon, QString label, QString key,
                                     std::function<void()> onPressed, std::optional<QString> disabledReason,
                                     QWidget *parent)
    : RibbonButton(std::move(icon), std::move(label), std::move(key), parent)
{
    disabledReason_ = std::move(disabledReason);
    setAction(std::move(onPressed));
    // Maximum lets the layout narrow the button but not stretch it past its hint; the label is
    // elided when space runs short.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize RibbonSmallAction::sizeHint() const
{
    const QFontMetrics fm(labelFont(kSmallLabelPx));
    // A label of 50 px gives 6 + 16 + 6 + 50 + 8 = 86. Above 160 the width stops growing and the
    // label is elided.
    return {std::min(160, 6 + kSmallIconPx + 6 + fm.horizontalAdvance(label_) + 8), 22};
}

QString RibbonSmallAction::shownText() const
{
    // These insets repeat those in paintEvent(). At the hinted width of 86 the text has 86 - 28 -
    // 4 = 54 px, enough for its 50.
    const int left = 6 + kSmallIconPx + 6;
    return QFontMetrics(labelFont(kSmallLabelPx)).elidedText(label_, Qt::ElideRight, width() - left - 4);
}

void RibbonSmallAction::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintHover(painter);
    painter.setOpacity(isEnabled() ? 1.0 : kDisabledOpacity);
    painter.setPen(contentColor());
    drawGlyph(painter, QRectF(6, 0, kSmallIconPx, height()), icon_, kSmallIconPx);
    const QFont font = labelFont(kSmallLabelPx);
    painter.setFont(font);
    const int left = 6 + kSmallIconPx + 6;
    const QRect text(left, 0, width() - left - 4, height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(label_, Qt::ElideRight, text.width()));
}

RibbonSmallStack::RibbonSmallStack(QList<QWidget *> children, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Equal stretches above and below keep the children together in the middle of the available
    // height.
    column->addStretch(1);
    for (QWidget *child : children)
        column->addWidget(child, 0, Qt::AlignLeft);
    column->addStretch(1);
}

RibbonGroup::RibbonGroup(QString label, QList<QWidget *> children, bool showDivider, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ribbonGroup"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(4, 0, 4, 2);
    column->setSpacing(0);
    auto *controls = new QWidget(body);
    // The fixed height puts the captions of neighbouring groups on one line, whatever controls the
    // groups hold.
    controls->setFixedHeight(kGroupBodyHeight);
    auto *controlsRow = new QHBoxLayout(controls);
    controlsRow->setContentsMargins(0, 2, 0, 2);
    controlsRow->setSpacing(2);
    for (QWidget *child : children)
        controlsRow->addWidget(child);
    column->addWidget(controls);
    label_ = new QLabel(body);
    label_->setObjectName(QStringLiteral("ribbonGroupLabel"));
    // Plain text keeps a caption that contains markup characters from being read as rich text.
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignHCenter);
    QFont font = label_->font();
    font.setPixelSize(kLabelPx);
    label_->setFont(font);
    followTheme(label_, [label = label_](const ThemeRoles &) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, MailTheme::current().colors().onSurfaceVariant);
        label->setPalette(palette);
    });
    column->addWidget(label_);
    row->addWidget(body);
    setLabel(label);
    // Without the divider, divider_ is not assigned here.
    if (showDivider) {
        auto *dividerBox = new QWidget(this);
        auto *dividerColumn = new QVBoxLayout(dividerBox);
        dividerColumn->setContentsMargins(2, 6, 2, 6);
        divider_ = verticalDivider(dividerBox);
        dividerColumn->addWidget(divider_);
        row->addWidget(dividerBox);
    }
}

void RibbonGroup::setLabel(const QString &label)
{
    label_->setText(label);
}

RibbonMoveTo::RibbonMoveTo(QString label, QString key, QWidget *parent)
    : RibbonButton(QStringLiteral("drive_file_move"), std::move(label), std::move(key), parent)
{
    setAction({});
    // Assigned directly instead of through setAction(), which would enable the button before
    // setState() has supplied any folders.
    action_ = [this] { openMenu(); };
    setEnabled(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

// The fields are stored before isActive() is asked, as the enabled state, the tooltip and the
// opacity all go by its answer.
void RibbonMoveTo::setState(QList<Folder> folders, bool enabled,
                            std::function<void(const QString &)> onSelected, FolderName folderName)
{
    folders_ = std::move(folders);
    enabled_ = enabled;
    onSelected_ = std::move(onSelected);
    folderName_ = std::move(folderName);
    setEnabled(isActive());
    refreshTooltip();
    update();
}

// This version does not consult disabledReason_: an inactive button shows the general
// select-a-message text.
void RibbonMoveTo::refreshTooltip()
{
    setToolTip(isActive() ? label_ : textsFor(this).ribbonSelectMessage());
}

// Without a folderName_ function the folder's own name is shown. The id travels as the entry's
// data, so folders that share a displayed name are still told apart.
QMenu *RibbonMoveTo::buildMenu(QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("ribbonMoveToMenu"));
    for (const Folder &folder : folders_) {
        QAction *entry = folderName_ ? kit::addOutsideEntry(menu, folderName_(folder))
                                     : kit::addOutsideEntry(menu, folder.name);
        entry->setObjectName(QStringLiteral("moveTo-") + folder.id);
        entry->setData(folder.id);
    }
    return menu;
}

void RibbonMoveTo::openMenu()
{
    if (!isActive())
        return;
    QMenu *menu = buildMenu(this);
    // popup() returns at once, so the menu has to outlive this call; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A copy, so that a setState() while the menu is open does not change the callback this menu
    // will call.
    auto chosen = onSelected_;
    connect(menu, &QMenu::triggered, this, [chosen](QAction *entry) {
        if (chosen)
            chosen(entry->data().toString());
    });
    menu->popup(mapToGlobal(QPoint(0, height())));
}

QSize RibbonMoveTo::sizeHint() const
{
    const QFontMetrics fm(labelFont(kLabelPx));
    // The label is kept on one line: 50 px of text gives 50 + 12 + 14 = 76, unless kTallMinWidth
    // is larger.
    return {std::max(kTallMinWidth, fm.horizontalAdvance(label_) + kChevronPx + 14), kGroupBodyHeight - 4};
}

QString RibbonMoveTo::shownText() const
{
    // The label and its chevron are centred; what is wider than the button falls off both sides.
    const QFontMetrics fm(labelFont(kLabelPx));
    return fm.horizontalAdvance(label_) + kChevronPx <= width()
               ? label_
               : fm.elidedText(label_, Qt::ElideRight, std::max(0, width() - kChevronPx));
}

void RibbonMoveTo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintHover(painter);
    painter.setOpacity(isActive() ? 1.0 : kDisabledOpacity);
    painter.setPen(contentColor());
    const QFont font = labelFont(kLabelPx);
    const int lineHeight = QFontMetrics(font).height();
    int y = std::max(2, (height() - (kSmallIconPx + 2 + lineHeight)) / 2);
    drawGlyph(painter, QRectF(0, y, width(), kSmallIconPx + 2), icon_, kSmallIconPx);
    y += kSmallIconPx + 2;
    const int textWidth = QFontMetrics(font).horizontalAdvance(label_);
    // Text and chevron are centred as one unit. At a width of 80 with 50 px of text, left is (80 -
    // 50 - 12) / 2 = 9 and the chevron ends at 71, leaving 9 px on the right as well.
    const int left = (width() - textWidth - kChevronPx) / 2;
    painter.setFont(font);
    painter.drawText(QRectF(left, y, textWidth, lineHeight), Qt::AlignCenter, label_);
    drawGlyph(painter, QRectF(left + textWidth, y, kChevronPx, lineHeight), QStringLiteral("expand_more"),
              kChevronPx);
}

RibbonIconButton::RibbonIconButton(QString icon, QString label, QString key, QWidget *parent)
    : RibbonButton(std::move(icon), std::move(label), std::move(key), parent)
{
    // The label is not painted on this button; it appears only in the tooltip, so the size can be
    // fixed.
    setFixedSize(30, 30);
}

void RibbonIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintHover(painter);
    painter.setOpacity(isEnabled() ? 1.0 : kDisabledOpacity);
    painter.setPen(contentColor());
    drawGlyph(painter, QRectF(rect()), icon_, kSmallIconPx);
}

RibbonTabButton::RibbonTabButton(QString label, QString key, QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(key);
    setText(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(34);
    setProperty("elidesText", true);
}

// A repaint is enough: the size hints measure the heavier selected font in both states, so
// selecting a tab does not shift its neighbours.
void RibbonTabButton::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

void RibbonTabButton::setLabel(const QString &label)
{
    setText(label);
    setToolTip(label);
    updateGeometry();
}

QSize RibbonTabButton::minimumSizeHint() const
{
    QFont font;
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    // Room for eight characters and an ellipsis. The cap below matters for short labels, whose
    // full width is less than that sum.
    const int kept = metrics.horizontalAdvance(text().left(8) + QChar(0x2026)) + 20;
    return {std::min(sizeHint().width(), kept), 34};
}

QSize RibbonTabButton::sizeHint() const
{
    QFont font;
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    return {QFontMetrics(font).horizontalAdvance(text()) + 20, 34};
}

void RibbonTabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto &colors = MailTheme::current().colors();
    if (underMouse()) {
        QColor hover = colors.onSurface;
        hover.setAlphaF(0.05);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 3, -1, -4), kRadius, kRadius);
    }
    QFont font;
    font.setPixelSize(13);
    font.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(selected_ ? colors.onSurface : colors.onSurfaceVariant);
    // The text gets the width less 12 px while the hint adds 20, so at the hinted width nothing is
    // elided.
    const QString shown = QFontMetrics(font).elidedText(text(), Qt::ElideRight, std::max(0, width() - 12));
    // The bottom 3 px are left out of the text area because the selection bar is drawn there.
    painter.drawText(QRect(0, 0, width(), height() - 3), Qt::AlignCenter, shown);
    if (selected_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primary);
        painter.drawRoundedRect(QRectF(8, height() - 3, width() - 16, 3), 1.5, 1.5);
    }
}

} // namespace ribbon
