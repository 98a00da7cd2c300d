/*
 * Paints the rows of the message list, sets their heights and tells which part of a row a point
 * falls on. Row kind, message, hover and selection are read from the MessageListModel on each
 * call, while display options, colours and texts are kept in the delegate. Painting and hit
 * testing share the predicates and rectangles of the hover strip and checkbox, so what is drawn is
 * also what reacts. Heights come from sizeHint beforehand, and paintTile must fit its lines into
 * them.
 */
#include "features/messages/presentation/list/message_row_delegate.h"

#include "core/widgets/sender_avatar.h"
#include "features/messages/presentation/list/message_tile_texts.h"
#include "features/settings/application/user_settings.h"
#include "kit/icons.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

constexpr int kHorizontalPadding = 12;
constexpr int kLeadingSize = 32;
constexpr int kStripButtonHeight = 24;
constexpr int kStripRight = 8;

// The pixel size replaces the base font's own size, so text fits the fixed line heights; family
// and the remaining attributes come from `base`.
QFont sized(const QFont &base, int pixelSize, int weight)
{
    QFont f(base);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// Over the colour's own opacity: a derived container is already translucent.
QColor withAlpha(QColor c, double alpha)
{
    // Multiplies instead of replacing: a colour at 0.5 asked for 0.55 ends at about 0.275.
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

// Null for an invalid index or one from another model class, a proxy included; callers then fall
// back to the base delegate.
const MessageListModel *modelOf(const QModelIndex &index)
{
    return qobject_cast<const MessageListModel *>(index.model());
}

// The read glyph shows what the click will do, the star shows the present state, and the pin looks
// the same either way, so paintTile tells a pinned message by colour.
QString glyphOf(MessageRowAction action, const MessageSummary &m)
{
    switch (action) {
    case MessageRowAction::toggleRead:
        return m.isRead ? QStringLiteral("mark_email_unread") : QStringLiteral("mark_email_read");
    case MessageRowAction::toggleFlag:
        return m.isFlagged ? QStringLiteral("star") : QStringLiteral("star_border");
    case MessageRowAction::togglePin:
        return QStringLiteral("push_pin");
    case MessageRowAction::archive:
        return QStringLiteral("archive");
    case MessageRowAction::trash:
        return QStringLiteral("delete");
    default:
        return {};
    }
}

// One line of text, left-aligned and vertically centred in `rect`, elided at its right edge.
// Eliding shapes the whole text, so a long one (a preview holds up to 200 characters for a
// line that shows a third of them) is cut first to a head that surely overflows the line;
// a head that fits after all (narrow or zero-width characters) falls back to the whole
// text. Drawn at its baseline: the text is shaped once more, with no line breaking.
void drawElidedLine(QPainter *p, const QRect &rect, const QString &text)
{
    const QFontMetrics fm(p->font());
    const int width = rect.width();
    // At 300 px and an average character of 7 px the bound is 600 / 7 + 8 = 93 characters. The max
    // keeps a font that reports a zero width from dividing by zero.
    const qsizetype bound = 2 * qsizetype(width) / std::max(1, fm.averageCharWidth()) + 8;
    QString elided;
    if (text.size() > bound) {
        qsizetype cut = bound;
        // A cut between the halves of a surrogate pair would leave a broken character, so the
        // second half is taken too. The text is longer than `bound`, so that unit exists.
        if (text.at(cut - 1).isHighSurrogate())
            ++cut;
        const QString head = text.left(cut);
        elided = fm.elidedText(head, Qt::ElideRight, width);
        // An unchanged head fitted without an ellipsis, and drawing it would hide that the text
        // goes on.
        if (elided == head)
            elided = fm.elidedText(text, Qt::ElideRight, width);
    } else {
        elided = fm.elidedText(text, Qt::ElideRight, width);
    }
    if (elided.isEmpty())
        return;
    // In a line of 20 px, a font of height 17 and ascent 13 gets its baseline at 1.5 + 13 = 14.5
    // px below the top.
    const qreal baseline = rect.top() + (rect.height() - fm.height()) / 2.0 + fm.ascent();
    p->drawText(QPointF(rect.left(), baseline), elided);
}

} // namespace

MessageRowDisplay MessageRowDisplay::from(const UserSettings &settings)
{
    MessageRowDisplay d;
    d.density = settings.density();
    d.senderFirst = settings.senderFirst();
    d.previewLines = settings.previewLines();
    d.keyboardScheme = settings.keyboardScheme();
    return d;
}

// Any density but compact and medium, an empty one included, gets the roomiest value. It counts
// above and below the lines, so each step of 3 makes a tile 6 px taller.
int MessageRowDisplay::verticalPadding() const
{
    if (density == QLatin1String("compact"))
        return 2;
    if (density == QLatin1String("medium"))
        return 5;
    return 8;
}

MessageRowDelegate::MessageRowDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    // Gives the roles a value from the default palette, so a paint never meets unset colours.
    colors_ = ThemeRoles::of(QPalette());
}

int MessageRowDelegate::tileHeight(const MessageSummary &message) const
{
    int lines = 2 * kLineHeight;
    // Marks share the third line with the preview, so with previews off just the messages that
    // have marks get one. paintTile decides by the same two conditions; if they drift apart, the
    // line falls outside the row. Hover plays no part, so a row keeps its height under the mouse.
    if (display_.previewLines >= 1 || messagetile::hasMarks(message))
        lines += kPreviewLineHeight;
    // The avatar sets the minimum, as it must fit between the paddings.
    return std::max(lines, kLeadingSize) + 2 * display_.verticalPadding();
}

QSize MessageRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const MessageListModel *model = modelOf(index);
    if (!model)
        return QStyledItemDelegate::sizeHint(option, index);
    const MessageListRow &row = model->rowAt(index.row());
    switch (row.kind) {
    case MessageListRowKind::pinnedHeader:
    case MessageListRowKind::dateHeader:
        return {0, kHeaderHeight};
    case MessageListRowKind::more:
        return {0, kMoreHeight};
    default:
        break;
    }
    const MessageSummary *m = model->messageAt(index.row());
    // A tile row for which the model has no message still gets a height instead of a null
    // dereference.
    return {0, m ? tileHeight(*m) : kMoreHeight};
}

// Selection mode takes the strip from the main tiles but not from pinned ones. The last test keeps
// paintTile from reserving room for a strip without buttons.
bool MessageRowDelegate::showsHoverStrip(const MessageListModel &model, int row) const
{
    return model.hoveredRow() == row && model.isTile(row)
           && !(model.selectionMode() && !model.isPinnedRow(row))
           && !hoverStripActions(model.actionsAt(row)).isEmpty();
}

// Offered before selection mode starts. Once it is on, paintTile draws a check box of its own, and
// hitTest reports a click there as a plain row hit.
bool MessageRowDelegate::showsHoverCheckbox(const MessageListModel &model, int row) const
{
    return model.hoveredRow() == row && model.isTile(row) && !model.isPinnedRow(row) && !model.selectionMode()
           && model.selectable();
}

// The same square paintTile gives the avatar, so the box takes its place exactly; move one and the
// other must follow.
QRect MessageRowDelegate::hoverCheckboxRect(const QRect &rect) const
{
    const int top = rect.top() + display_.verticalPadding();
    return {rect.left() + kHorizontalPadding, top, kLeadingSize, kLeadingSize};
}

QList<QPair<MessageRowAction, QRect>> MessageRowDelegate::hoverButtons(const MessageListModel &model, int row,
                                                                       const QRect &rect) const
{
    QList<QPair<MessageRowAction, QRect>> out;
    const QList<MessageRowAction> actions = hoverStripActions(model.actionsAt(row));
    // QRect::right() is the last pixel inside, hence the + 1; the - 1 is for the frame drawn
    // around the buttons. In a row 400 px wide from 0 the buttons end at 391 and the frame at 392,
    // 8 px from the edge. paintTile repeats this sum for `stripLeft`.
    int x = rect.right() + 1 - kStripRight - 1 - int(actions.size()) * kButtonSize;
    // Centred on the first line and no taller than it with its frame: the subject line below
    // stays whole, and a click on it opens the message rather than hitting a button.
    const int firstLine = rect.top() + display_.verticalPadding();
    // The lower bound keeps a pixel free above the buttons for the frame, however small the
    // padding.
    const int y = std::max(rect.top() + 1, firstLine + (kLineHeight - kStripButtonHeight) / 2);
    for (MessageRowAction action : actions) {
        out.append({action, QRect(x, y, kButtonSize, kStripButtonHeight)});
        x += kButtonSize;
    }
    return out;
}

MessageRowHit MessageRowDelegate::hitTest(const MessageListModel &model, int row, const QRect &rect,
                                          const QPoint &pos) const
{
    // The range test comes first because rowAt is asked right after it. The empty hit returned
    // here also answers for pinned headers and the paging row.
    if (row < 0 || row >= model.rowCount() || !rect.contains(pos))
        return {};
    const MessageListRow &r = model.rowAt(row);
    if (r.kind == MessageListRowKind::dateHeader)
        return {MessageRowHit::Kind::groupToggle};
    if (!model.isTile(row))
        return {};
    // The smaller targets go before the row that contains them; otherwise a click on a button
    // would open the message. Their rectangles count just while they are shown, so a hidden button
    // cannot be hit.
    if (showsHoverStrip(model, row))
        for (const auto &[action, button] : hoverButtons(model, row, rect))
            if (button.contains(pos))
                return {MessageRowHit::Kind::action, action};
    if (showsHoverCheckbox(model, row) && hoverCheckboxRect(rect).contains(pos))
        return {MessageRowHit::Kind::hoverCheckbox};
    return {MessageRowHit::Kind::row};
}

QString MessageRowDelegate::actionTooltip(MessageRowAction action, const MessageSummary &m) const
{
    switch (action) {
    case MessageRowAction::toggleRead:
        return m.isRead ? l10n_.actionMarkUnread() : l10n_.actionMarkRead();
    case MessageRowAction::toggleFlag:
        return m.isFlagged ? l10n_.flagClear() : l10n_.actionFlag();
    case MessageRowAction::togglePin:
        return m.isPinned ? l10n_.pinRemove() : l10n_.actionPin();
    case MessageRowAction::archive:
        return l10n_.actionArchive();
    case MessageRowAction::trash:
        return l10n_.actionTrash();
    // Actions outside the hover strip have no tooltip; helpEvent asks for the strip's buttons
    // alone.
    default:
        return {};
    }
}

bool MessageRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const MessageListModel *model = modelOf(index);
    // Other kinds of help request, and foreign models, keep the base behaviour.
    if (!model || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const MessageRowHit hit = hitTest(*model, index.row(), option.rect, event->pos());
    const MessageSummary *m = model->messageAt(index.row());
    if (hit.kind == MessageRowHit::Kind::action && m) {
        QToolTip::showText(event->globalPos(), actionTooltip(hit.action, *m), view);
        return true;
    }
    // Off the buttons, a tooltip left over from one is taken down. The base class is not asked, so
    // a tooltip supplied by the model would not appear on these rows.
    QToolTip::hideText();
    event->ignore();
    return true;
}

void MessageRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const MessageListModel *model = modelOf(index);
    if (!model)
        return QStyledItemDelegate::paint(painter, option, index);
    // The painter is shared between rows, so font, pen, brush and opacity must not leak into the
    // next one. The early return above comes before the save, which keeps save and restore paired.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(option.font);
    switch (model->rowAt(index.row()).kind) {
    case MessageListRowKind::pinnedHeader:
    case MessageListRowKind::dateHeader:
        paintHeader(painter, option.rect, *model, index.row());
        break;
    case MessageListRowKind::more:
        paintMore(painter, option.rect);
        break;
    default:
        paintTile(painter, option.rect, *model, index.row());
        // The keyboard's place in the list, drawn only while the list has the focus.
        if (option.state & QStyle::State_HasFocus) {
            painter->setOpacity(1.0);
            painter->setPen(QPen(colors_.primary, 2));
            painter->setBrush(Qt::NoBrush);
            // The 2 px pen straddles its path, so an inset of 1.5 px puts the ring between 0.5 and
            // 2.5 px from the edge, inside the row.
            painter->drawRoundedRect(QRectF(option.rect).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
        }
    }
    painter->restore();
}

// The glyph's name is drawn as text in the icon font, which shows it as a symbol. The caller's
// font is put back because callers go on to derive sizes from it; the pen is not, so they must set
// their own before drawing text.
void MessageRowDelegate::paintGlyph(QPainter *p, const QRect &rect, const QString &name, const QColor &color,
                                    int size) const
{
    const QFont saved = p->font();
    p->setFont(kit::Icons::font(size));
    p->setPen(color);
    p->drawText(rect, Qt::AlignCenter, name);
    p->setFont(saved);
}

void MessageRowDelegate::paintHeader(QPainter *p, const QRect &rect, const MessageListModel &model,
                                     int row) const
{
    const MessageListRow &r = model.rowAt(row);
    p->fillRect(rect, colors_.surfaceContainerLow);
    int x = rect.left() + kHorizontalPadding;
    const int cy = rect.center().y();
    if (r.kind == MessageListRowKind::dateHeader) {
        // Folding is looked up by the header's text, the same key buildMessageListRows tests.
        const bool folded = model.isCollapsed(r.label);
        paintGlyph(p, QRect(x, cy - 8, 16, 16),
                   folded ? QStringLiteral("chevron_right") : QStringLiteral("expand_more"),
                   colors_.onSurfaceVariant, 16);
        x += 16 + 4;
    } else {
        paintGlyph(p, QRect(x, cy - 7, 14, 14), QStringLiteral("push_pin"), colors_.primary, 14);
        x += 14 + 6;
    }
    const QString label = r.kind == MessageListRowKind::pinnedHeader ? l10n_.messageListPinned() : r.label;
    const QFont labelFont = sized(p->font(), 11, 600);
    p->setFont(labelFont);
    p->setPen(colors_.onSurface);
    const QFontMetrics fm(labelFont);
    // A few pixels of slack: the elision measures with rounded advances.
    const int labelWidth = std::min(fm.horizontalAdvance(label) + 4, rect.right() - x - 40);
    p->drawText(QRect(x, rect.top(), labelWidth, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                fm.elidedText(label, Qt::ElideRight, labelWidth));
    // The count goes 6 px after the label, into the room the 40 px held back from `labelWidth`
    // leaves at the right.
    if (r.kind == MessageListRowKind::pinnedHeader) {
        x += labelWidth + 6;
        p->setFont(sized(p->font(), 10, 400));
        p->setPen(colors_.onSurfaceVariant);
        p->drawText(QRect(x, rect.top(), 40, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                    QString::number(model.pinnedCount()));
    }
}

void MessageRowDelegate::paintMore(QPainter *p, const QRect &rect) const
{
    const QRectF ring(rect.center().x() - 9, rect.center().y() - 9, 18, 18);
    QPen pen(colors_.primary, 2);
    pen.setCapStyle(Qt::RoundCap);
    p->setPen(pen);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // minus makes a growing phase turn the ring clockwise: at phase 90 the arc starts at six
    // o'clock. The span of 270 degrees leaves a quarter open.
    p->drawArc(ring, -spinnerPhase_ * 16, 270 * 16);
}

// Returns the left end of what was drawn, gap included, which paintTile uses as the right limit of
// the preview. `cy` is the centre of the line.
int MessageRowDelegate::paintMarks(QPainter *p, const MessageSummary &m, const QStringList &categories,
                                   int right, int cy) const
{
    // Right to left, so the last mark ends at the row's edge.
    struct Mark {
        QString glyph;
        QColor color;
    };
    QList<Mark> marks;
    if (messagetile::isHighImportance(m))
        marks.append({QStringLiteral("priority_high"), colors_.error});
    else if (messagetile::isLowImportance(m))
        marks.append({QStringLiteral("keyboard_double_arrow_down"), colors_.primary});
    if (m.followUpAt)
        marks.append({QStringLiteral("flag"), colors_.error});
    if (m.isFlagged)
        marks.append({QStringLiteral("star"), colors_.tertiary});
    if (m.isPinned)
        marks.append({QStringLiteral("push_pin"), colors_.primary});
    int x = right;
    // Collected in reading order and drawn backwards. Each mark takes 14 px and a gap of 4: with
    // `right` at 300, two marks start at 286 and 268, and x ends at 264.
    for (auto it = marks.crbegin(); it != marks.crend(); ++it) {
        x -= 14;
        paintGlyph(p, QRect(x, cy - 7, 14, 14), it->glyph, it->color, 14);
        x -= 4;
    }
    if (!categories.isEmpty()) {
        const QFont chipFont = sized(p->font(), 10, 500);
        const QFontMetrics fm(chipFont);
        p->setFont(chipFont);
        // Five categories show three chips and "+2". The counter is drawn first because x moves
        // leftwards, which puts it after the chips in reading order.
        if (categories.size() > 3) {
            const QString more = QStringLiteral("+%1").arg(categories.size() - 3);
            const int w = fm.horizontalAdvance(more);
            x -= w;
            p->setPen(colors_.onSurfaceVariant);
            p->drawText(QRect(x, cy - 8, w, 16), Qt::AlignCenter, more);
            x -= 4;
        }
        // From the last visible chip to the first, so they read in the order of the list. A name
        // is cut at 80 px, which limits a chip to 88.
        for (int i = std::min<int>(3, int(categories.size())) - 1; i >= 0; --i) {
            const QString name = fm.elidedText(categories.at(i), Qt::ElideRight, 80);
            const int w = fm.horizontalAdvance(name) + 8;
            x -= w;
            QPainterPath chip;
            chip.addRoundedRect(QRectF(x, cy - 8, w, 16), 3, 3);
            p->fillPath(chip, colors_.secondaryContainer);
            p->setPen(colors_.onSecondaryContainer);
            p->drawText(QRect(x, cy - 8, w, 16), Qt::AlignCenter, name);
            x -= 4;
        }
        x -= 2; // 6 px before the chips
    }
    return x;
}

// Paints back to front: background, unread bar, leading element, the text lines, then the hover
// strip over them. The row must be a tile with a message, as the result of messageAt is
// dereferenced at once.
void MessageRowDelegate::paintTile(QPainter *p, const QRect &rect, const MessageListModel &model,
                                   int row) const
{
    const MessageSummary &m = *model.messageAt(row);
    const MessageRowTexts &texts = model.textsAt(row);
    const bool pinnedRow = model.isPinnedRow(row);
    // Pinned tiles take no part in selection mode and keep their avatar while it is on.
    const bool selectionMode = model.selectionMode() && !pinnedRow;
    const bool inSelection = model.inSelection(m.id);
    const bool hovered = model.hoveredRow() == row;
    const bool strip = showsHoverStrip(model, row);
    const bool unread = !m.isRead;

    // Without the test for an empty id, a message whose own id is empty would fade while nothing
    // is dragged. The opacity holds for the whole tile and is reset at the end.
    if (!model.draggedId().isEmpty() && model.draggedId() == m.id)
        p->setOpacity(0.4);

    // One background wins: selection over the open message, that over hover. They are looked up by
    // message id, except hover, which goes by row.
    if (inSelection)
        p->fillRect(rect, withAlpha(colors_.primaryContainer, 0.55));
    else if (model.isOpen(m.id))
        p->fillRect(rect, colors_.primaryContainer);
    else if (hovered)
        p->fillRect(rect, colors_.surfaceContainer);

    if (unread) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(rect.left(), rect.top() + 4, 3, rect.height() - 8), 2, 2);
        p->fillPath(bar, colors_.primary);
    }

    const int pad = display_.verticalPadding();
    const QRect content = rect.adjusted(kHorizontalPadding, pad, -kHorizontalPadding, -pad);
    int x = content.left();
    const QString who = messagetile::correspondent(m, model.sentStyle(), l10n_);

    // Leading element.
    if (selectionMode) {
        // The 20 px box sits 6 px down, centred on the avatar's 32 px. It takes 28 px with its gap
        // against the avatar's 42, so the texts move 14 px left in selection mode.
        paintGlyph(p, QRect(x, content.top() + 6, 20, 20),
                   inSelection ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                   inSelection ? colors_.primary : colors_.outline, 20);
        x += 20 + 8;
    } else if (showsHoverCheckbox(model, row)) {
        // Advances x as far as the avatar does, so the texts stay put when the mouse enters the
        // row.
        const QRect box = hoverCheckboxRect(rect);
        paintGlyph(p, box, QStringLiteral("check_box_outline_blank"), colors_.outline, 20);
        x += kLeadingSize + 10;
    } else {
        const QRect circle(x, content.top(), kLeadingSize, kLeadingSize);
        p->setPen(Qt::NoPen);
        p->setBrush(SenderAvatar::colorFor(who));
        p->drawEllipse(circle);
        p->setPen(Qt::white);
        p->setFont(sized(p->font(), 13, 600));
        p->drawText(circle, Qt::AlignCenter, SenderAvatar::initialsFrom(who));
        x += kLeadingSize + 10;
    }

    // One past the last pixel, so that `end - w` below gives the left edge of a piece that is w
    // wide.
    const int right = content.right() + 1;
    // May be the avatar's font by now; each use below passes it through `sized`, which replaces
    // size and weight.
    const QFont base = p->font();
    const int firstTop = content.top();
    const int correspondentTop = display_.senderFirst ? firstTop : firstTop + kLineHeight;
    const int subjectTop = display_.senderFirst ? firstTop + kLineHeight : firstTop;
    // Where text must stop, 4 px before the first button. Based on the same sum as hoverButtons,
    // so a change to the strip's layout belongs in both.
    const int stripLeft = strip ? rect.right() - kStripRight
                                      - int(hoverStripActions(model.actionsAt(row)).size()) * kButtonSize - 4
                                : right;
    // The strip sits on the first line only; the other line keeps its marks and date.
    const bool stripOnCorrespondent = strip && display_.senderFirst;
    const bool stripOnSubject = strip && !display_.senderFirst;

    // Correspondent line.
    {
        // `end` is the right limit of the free space: each piece is placed against it and moves it
        // left, and the name gets what remains.
        int end = right;
        const int cy = correspondentTop + kLineHeight / 2;
        if (!stripOnCorrespondent) {
            if (m.hasAttachments) {
                end -= 14;
                paintGlyph(p, QRect(end, cy - 7, 14, 14), QStringLiteral("attach_file"),
                           colors_.onSurfaceVariant, 14);
            }
            // A message without a thread count is taken as a thread of one and gets no badge.
            const int count = m.threadMessageCount.value_or(1);
            if (count > 1) {
                const QFont badgeFont = sized(base, 10, 600);
                const QString text = QString::number(count);
                const int w = QFontMetrics(badgeFont).horizontalAdvance(text) + 10;
                end -= w;
                p->setPen(colors_.outlineVariant);
                p->setBrush(Qt::NoBrush);
                // The half-pixel offsets centre the 1 px outline on whole pixels, so antialiasing
                // does not blur it.
                p->drawRoundedRect(QRectF(end + 0.5, cy - 7.5, w - 1, 15), 8, 8);
                p->setFont(badgeFont);
                p->setPen(colors_.onSurfaceVariant);
                p->drawText(QRect(end, cy - 8, w, 16), Qt::AlignCenter, text);
                end -= 6;
            }
        } else {
            end = stripLeft;
        }
        const QFont f = sized(base, 14, unread ? 700 : 600);
        p->setFont(f);
        p->setPen(m.isDraft ? colors_.error : colors_.onSurface);
        // Clamped because in a very narrow row the pieces at the right can pass x, and a negative
        // width would reach the elision.
        const int w = std::max(0, end - x - 4);
        drawElidedLine(p, QRect(x, correspondentTop, w, kLineHeight), who);
    }
    // Subject line.
    {
        int end = right;
        // The date gives way to the strip when the subject is the first line; otherwise it stays
        // and the subject ends 8 px before it.
        if (!stripOnSubject) {
            const QString date = messagetile::dateText(m, model.inMainSection(row), now_, l10n_);
            const QFont f = sized(base, 12, unread ? 600 : 400);
            const int w = QFontMetrics(f).horizontalAdvance(date);
            end -= w;
            p->setFont(f);
            p->setPen(unread ? colors_.primary : colors_.onSurfaceVariant);
            p->drawText(QRect(end, subjectTop, w, kLineHeight), Qt::AlignVCenter | Qt::AlignRight, date);
            end -= 8;
        } else {
            end = stripLeft;
        }
        const QFont f = sized(base, 14, unread ? 600 : 400);
        p->setFont(f);
        p->setPen(unread ? colors_.primary : colors_.onSurface);
        const int w = std::max(0, end - x);
        drawElidedLine(p, QRect(x, subjectTop, w, kLineHeight), messagetile::subject(m, l10n_));
    }
    // Third line: the preview, then the marks.
    const bool marks = !strip && messagetile::hasMarks(m);
    // While the strip shows, the marks are left out and the preview runs to the full width. With
    // previews off the third line then stays blank, as the height still counts it.
    if (display_.previewLines >= 1 || marks) {
        const int top = firstTop + 2 * kLineHeight;
        int end = right;
        // Marks come before the preview because their left end sets its width.
        if (marks)
            end = paintMarks(p, m, texts.categories, right, top + kPreviewLineHeight / 2);
        if (display_.previewLines >= 1) {
            const QFont f = sized(base, 12, 400);
            p->setFont(f);
            p->setPen(colors_.onSurfaceVariant);
            const int w = std::max(0, end - x);
            drawElidedLine(p, QRect(x, top, w, kPreviewLineHeight), texts.preview);
        }
    }

    // Hover strip.
    if (strip) {
        const auto buttons = hoverButtons(model, row, rect);
        if (!buttons.isEmpty()) {
            // The buttons touch each other, so the first and last corners span them all; the extra
            // pixel on each side is the one hoverButtons left free.
            const QRect frame = QRect(buttons.first().second.topLeft(), buttons.last().second.bottomRight())
                                    .adjusted(-1, -1, 1, 1);
            p->setPen(colors_.outlineVariant);
            p->setBrush(colors_.surface);
            p->drawRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            for (const auto &[action, button] : buttons) {
                // A set flag or pin is shown by the primary colour, the other buttons stay
                // neutral.
                const bool filled = (action == MessageRowAction::toggleFlag && m.isFlagged)
                                    || (action == MessageRowAction::togglePin && m.isPinned);
                paintGlyph(p, button, glyphOf(action, m), filled ? colors_.primary : colors_.onSurfaceVariant,
                           18);
            }
        }
    }
    p->setOpacity(1.0);
}
