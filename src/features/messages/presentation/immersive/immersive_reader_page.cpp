/*
 * Builds a reading page, a bar above a scrolling column, and shows one message in it at a chosen
 * text size. The constructor creates the widgets and then calls retranslate and applyScale, which
 * fill in the texts and button states and so need the widgets to exist already. The step buttons
 * change index_ and setAmbientScale changes the factor from outside; both end in applyScale, which
 * hands the product of the two to the body. open builds the page and lays it over the window of a
 * given widget.
 */
#include "features/messages/presentation/immersive/immersive_reader_page.h"

#include "core/desktop/window_buttons_room.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/elided_label.h"
#include "features/messages/presentation/reading/message_body_view.h"
#include "kit/icons.h"

#include <QEvent>

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The glyph takes its colour from the parent's palette at the moment the button is made.
QToolButton *barButton(const QString &key, const QString &glyph, int size, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(key);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(kit::Icons::icon(glyph, parent->palette().color(QPalette::WindowText), size));
    b->setIconSize(QSize(size, size));
    b->setMinimumSize(36, 36);
    return b;
}

} // namespace

// The message is moved into message_, so everything below must read message_ and not the
// parameter, which is left in a moved-from state.
ImmersiveReaderPage::ImmersiveReaderPage(MessageDetail message, QWidget *parent)
    : WindowPage(parent), message_(std::move(message))
{
    setObjectName(QStringLiteral("immersiveReaderPage"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("immersiveReaderBar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 8, 6);
    barRow->setSpacing(4);
    // The text size controls sit at the right end, where the window draws its own buttons.
    buttonsRoom_ = new WindowButtonsRoom(this, barRow, 8);
    close_ = barButton(QStringLiteral("immersiveReaderClose"), QStringLiteral("close"), 20, bar);
    // At a narrow width the title gives up its end before the size controls lose room.
    title_ = new ElidedLabel(QString(), bar);
    title_->setObjectName(QStringLiteral("immersiveReaderTitle"));
    QFont titleFont = title_->font();
    titleFont.setPixelSize(18);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    smaller_ = barButton(QStringLiteral("immersiveReaderSmaller"), QStringLiteral("text_decrease"), 16, bar);
    scaleLabel_ = new QLabel(bar);
    scaleLabel_->setObjectName(QStringLiteral("immersiveReaderScale"));
    scaleLabel_->setTextFormat(Qt::PlainText);
    scaleLabel_->setAlignment(Qt::AlignCenter);
    scaleLabel_->setMinimumWidth(48);
    QFont scaleFont = scaleLabel_->font();
    scaleFont.setPixelSize(14);
    scaleFont.setWeight(QFont::Medium);
    scaleLabel_->setFont(scaleFont);
    larger_ = barButton(QStringLiteral("immersiveReaderLarger"), QStringLiteral("text_increase"), 16, bar);
    barRow->addWidget(close_);
    barRow->addSpacing(8);
    // Only the title has a stretch factor, so it takes the spare width and pushes the size
    // controls to the right end.
    barRow->addWidget(title_, 1);
    barRow->addWidget(smaller_);
    barRow->addWidget(scaleLabel_);
    barRow->addWidget(larger_);
    barRow->addSpacing(8);
    column->addWidget(bar);
    auto *barLine = new QFrame(this);
    barLine->setFrameShape(QFrame::NoFrame);
    barLine->setFixedHeight(1);
    barLine->setAutoFillBackground(true);
    barLine->setBackgroundRole(QPalette::Midlight);
    column->addWidget(barLine);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("immersiveReaderScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which lets the wrapped labels and the body break
    // their lines to it; the horizontal scroll bar can therefore stay off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setBackgroundRole(QPalette::Base);
    auto *centring = new QHBoxLayout(content);
    centring->setContentsMargins(24, 24, 24, 48);
    auto *readColumn = new QWidget(content);
    readColumn->setObjectName(QStringLiteral("immersiveReaderColumn"));
    readColumn->setMaximumWidth(kColumnWidth);
    centring->addStretch(1);
    // With stretches of 1, 100 and 1 the column takes nearly all the width until it reaches its
    // maximum, and what is left goes to the two sides equally. In a viewport of 1000 px the
    // margins leave 952, the column gets 720 and about 116 px remain on each side.
    centring->addWidget(readColumn, 100);
    centring->addStretch(1);
    auto *inner = new QVBoxLayout(readColumn);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);

    subject_ = new QLabel(readColumn);
    subject_->setObjectName(QStringLiteral("immersiveReaderSubject"));
    // The subject comes from the message. Without a fixed plain format QLabel would guess, and
    // could render markup found in it.
    subject_->setTextFormat(Qt::PlainText);
    subject_->setWordWrap(true);
    subject_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont subjectFont = subject_->font();
    subjectFont.setPixelSize(24);
    subjectFont.setWeight(QFont::DemiBold);
    subject_->setFont(subjectFont);
    inner->addWidget(subject_);
    inner->addSpacing(8);
    auto *sender = new QLabel(senderLine(message_), readColumn);
    sender->setObjectName(QStringLiteral("immersiveReaderSender"));
    sender->setTextFormat(Qt::PlainText);
    sender->setWordWrap(true);
    sender->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sender->setForegroundRole(QPalette::PlaceholderText);
    QFont senderFont = sender->font();
    senderFont.setPixelSize(14);
    sender->setFont(senderFont);
    inner->addWidget(sender);
    inner->addSpacing(16);
    auto *line = new QFrame(readColumn);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Midlight);
    inner->addWidget(line);
    inner->addSpacing(16);
    body_ = new MessageBodyView(message_, readColumn);
    inner->addWidget(body_);
    inner->addStretch(1);
    // The scroll area becomes the owner of content and of the whole column inside it.
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    connect(close_, &QToolButton::clicked, this, &ImmersiveReaderPage::exit);
    connect(smaller_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(larger_, &QToolButton::clicked, this, [this] { step(1); });
    retranslate();
    applyScale();
}

ImmersiveReaderPage *ImmersiveReaderPage::open(QWidget *context, MessageDetail message)
{
    // The parent is the top-level window of context, not context itself, so that the page can span
    // all of it.
    auto *page = new ImmersiveReaderPage(std::move(message), context->window());
    cover(page);
    // Done after cover, when the page is in its place over the window.
    page->buttonsRoom_->update();
    return page;
}

// A missing name and one made only of spaces both end up as an empty string, so they share the
// same branch.
QString ImmersiveReaderPage::senderLine(const MessageDetail &message)
{
    const QString name = message.fromName ? message.fromName->oneLine().trimmed() : QString();
    const QString address = message.fromAddress.oneLine();
    if (name.isEmpty())
        return address;
    return name + QStringLiteral(" <") + address + QLatin1Char('>');
}

// Zero, negative and NaN factors all fail the comparison and fall back to 1.0.
void ImmersiveReaderPage::setAmbientScale(double factor)
{
    ambientScale_ = factor > 0 ? factor : 1.0;
    applyScale();
}

// Moves within kSteps and stops at the ends. From index 4, the last one, a delta of 1 is clamped
// back to 4 and nothing is set again.
void ImmersiveReaderPage::step(int delta)
{
    const int next = std::clamp(index_ + delta, 0, int(kSteps.size()) - 1);
    if (next == index_)
        return;
    index_ = next;
    applyScale();
}

// The label shows the chosen step alone, while the body also gets the ambient factor. With an
// ambient scale of 1.2 and the starting index 1, the label reads "125 %" and the body is scaled by
// 1.5.
void ImmersiveReaderPage::applyScale()
{
    scaleLabel_->setText(QString::number(qRound(scale() * 100)) + QStringLiteral(" %"));
    smaller_->setEnabled(index_ > 0);
    larger_->setEnabled(index_ < int(kSteps.size()) - 1);
    body_->setTextScale(bodyTextScale());
}

// The subject is set here and not in the constructor because a blank one is replaced by a
// translated text.
void ImmersiveReaderPage::retranslate()
{
    const AppL10n l10n = viewTexts(this);
    close_->setToolTip(l10n.readerExitTooltip());
    title_->setFullText(l10n.immersiveReaderTitle());
    smaller_->setToolTip(l10n.readerSmallerTooltip());
    larger_->setToolTip(l10n.readerLargerTooltip());
    subject_->setText(message_.subject.isBlank() ? l10n.noSubject() : message_.subject.oneLine());
}
