/*
 * Lays out a message's header as an avatar, a column of address lines, and a side column with the
 * actions and the date. The constructor builds everything from the labels it is given and keeps
 * copies of them, which shows() later compares. One flag, `expanded_`, decides how the lines look:
 * setExpanded() changes it and update() passes it to each HeaderLine, which cuts or wraps its own
 * text. The actions are the only content replaced afterwards, through setActions().
 */
#include "features/messages/presentation/reading/header_meta.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/sender_avatar.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/wrap_layout.h"
#include "features/messages/presentation/reading/reading_texts.h"
#include "kit/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

// The value of one line, cut to one line with an ellipsis while folded, whole when not.
class HeaderLine : public QLabel {
public:
    // The direction controls are removed once, here, so the label and its tooltip both work from
    // the cleaned value.
    HeaderLine(QString value, QWidget *parent) : QLabel(parent), value_(kit::withoutBidiControls(value))
    {
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont small = font();
        small.setPixelSize(12);
        setFont(small);
        // With the width hint ignored, a long address list cannot widen the header; the layout
        // sets the width and the text is cut to it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Folded, a long value ends in an ellipsis with the whole of it as tooltip; the header's
        // expand button shows it all.
        setProperty("elidesText", true);
    }
    void setFolded(bool folded)
    {
        folded_ = folded;
        // Wrapping goes with the unfolded state only, where the whole value may take several
        // lines.
        setWordWrap(!folded);
        refresh();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Where the ellipsis falls depends on the width, so each resize cuts the text again from
        // the full value.
        refresh();
    }

private:
    void refresh()
    {
        const QString shown = folded_ ? fontMetrics().elidedText(value_, Qt::ElideRight, qMax(0, width()))
                                      : value_;
        // This also runs during a resize, so the text is touched only on a real change, to avoid
        // asking for another layout without need.
        if (text() != shown)
            setText(shown);
        // The tooltip appears only when something was cut off, and is cleared again once the value
        // fits or is unfolded.
        setToolTip(folded_ && shown != value_ ? value_ : QString());
    }

    QString value_;
    bool folded_ = true;
};

} // namespace

HeaderMeta::HeaderMeta(const HeaderLabels &labels, const QString &avatarText,
                       const std::optional<QDateTime> &date, const QList<QWidget *> &actions, QWidget *parent)
    : QWidget(parent), labels_(labels), avatarText_(avatarText), date_(date)
{
    setObjectName(QStringLiteral("headerMeta"));
    const AppL10n texts = readingTexts(parent ? parent : this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Without a sender the avatar gets a question mark, whatever `avatarText` holds.
    auto *avatar = new SenderAvatar(labels.from.isEmpty() ? QStringLiteral("?") : avatarText, 40, this);
    avatar->setObjectName(QStringLiteral("headerAvatar"));
    row->addWidget(avatar, 0, Qt::AlignTop);

    auto *lines = new QWidget(this);
    lines_ = new QVBoxLayout(lines);
    lines_->setContentsMargins(0, 0, 0, 0);
    lines_->setSpacing(2);
    addLine(QStringLiteral("headerFrom"), texts.columnFrom(),
            labels.from.isEmpty() ? texts.readingUnknown() : labels.from);
    if (!labels.to.isEmpty())
        addLine(QStringLiteral("headerTo"), texts.readingTo(), labels.to);
    if (!labels.cc.isEmpty())
        addLine(QStringLiteral("headerCc"), texts.readingCc(), labels.cc);
    if (!labels.bcc.isEmpty())
        addLine(QStringLiteral("headerBcc"), texts.readingBcc(), labels.bcc);
    // The button exists only for collapsible headers; otherwise `expand_` stays null, which
    // update() tests.
    if (headerIsCollapsible(labels)) {
        expand_ = new QPushButton(lines);
        expand_->setObjectName(QStringLiteral("headerMetaExpand"));
        expand_->setProperty("variant", QStringLiteral("text"));
        expand_->setStyleSheet(QStringLiteral("min-height: 24px; padding: 0px 4px;"));
        connect(expand_, &QPushButton::clicked, this, [this] { setExpanded(!expanded_); });
        lines_->addWidget(expand_, 0, Qt::AlignLeft);
    }
    // The lines keep to the top when the actions beside them make the block taller: spread
    // out, each value sat lower than its label.
    lines_->addStretch(1);
    row->addWidget(lines, 3);

    auto *side = new QWidget(this);
    auto *sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(4);
    actionHost_ = new QWidget(side);
    actionHost_->setObjectName(QStringLiteral("headerActions"));
    // The layout installs itself on the host. It must be there before setActions(), which casts
    // the host's layout to this type.
    new WrapLayout(actionHost_, 2, Qt::AlignRight);
    sideColumn->addWidget(actionHost_);
    setActions(actions);
    auto *dateLabel = new QLabel(date ? formatFullDate(*date) : QString(), side);
    dateLabel->setObjectName(QStringLiteral("headerDate"));
    dateLabel->setTextFormat(Qt::PlainText);
    dateLabel->setForegroundRole(QPalette::PlaceholderText);
    QFont small = dateLabel->font();
    small.setPixelSize(12);
    dateLabel->setFont(small);
    sideColumn->addWidget(dateLabel, 0, Qt::AlignRight);
    sideColumn->addStretch(1);
    row->addWidget(side, 2);
    // Runs last, once the lines and the button exist, to give them their first folded state and
    // caption.
    update();
}

void HeaderMeta::addLine(const QString &key, const QString &label, const QString &value)
{
    // The label in bold beside the value, as one line.
    auto *row = new QWidget(lines_->parentWidget());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *name = new QLabel(kit::withoutBidiControls(label), row);
    name->setObjectName(key + QStringLiteral("Label"));
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setPixelSize(12);
    bold.setWeight(QFont::DemiBold);
    name->setFont(bold);
    // The label keeps its own width, leaving the rest of the row to the value.
    name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(name, 0, Qt::AlignTop);
    auto *line = new HeaderLine(value, row);
    line->setObjectName(key);
    layout->addWidget(line, 1);
    lines_->addWidget(row);
    // Only HeaderLine objects may go into this list, because update() casts each entry back
    // without a check.
    lineLabels_ << line;
}

bool HeaderMeta::shows(const HeaderLabels &labels, const QString &avatarText,
                       const std::optional<QDateTime> &date) const
{
    return labels == labels_ && avatarText == avatarText_ && date == date_;
}

// Takes over the given widgets by making them children of the host, and deletes the previous ones.
// The list must hold new widgets, since one already in the row would be deleted as an old one.
void HeaderMeta::setActions(const QList<QWidget *> &actions)
{
    // Each new action takes the place of an old one before it shows (a widget shown lays its
    // parents out at once): the block is never laid out with both, or with neither, which
    // would move what is below it and back.
    auto *row = static_cast<WrapLayout *>(actionHost_->layout());
    // Collected before the loop, because replacing items changes the layout being read.
    QList<QWidget *> old;
    for (int i = 0; i < row->count(); ++i)
        if (QWidget *widget = row->itemAt(i)->widget())
            old << widget;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QWidget *action = actions.at(i);
        action->setParent(actionHost_);
        // With three old actions and two new ones, the first two are swapped in place and the
        // third is deleted below; with two old and three new, the third is appended.
        const bool replaced = i < old.size() && row->replace(old.at(i), action);
        if (!replaced)
            row->addWidget(action);
        action->show();
        if (replaced)
            delete old.at(i);
    }
    for (qsizetype i = actions.size(); i < old.size(); ++i)
        delete old.at(i);
    // An empty host is hidden so that it takes no room above the date.
    actionHost_->setVisible(!actions.isEmpty());
}

void HeaderMeta::setExpanded(bool expanded)
{
    expanded_ = expanded;
    update();
}

// Hides QWidget::update() within this class: a call here refreshes the folding and the button, and
// does not by itself ask for a repaint.
void HeaderMeta::update()
{
    for (QLabel *label : std::as_const(lineLabels_))
        static_cast<HeaderLine *>(label)->setFolded(!expanded_);
    if (expand_) {
        const AppL10n texts = readingTexts(this);
        expand_->setText(expanded_ ? texts.actionReduce() : texts.readingShowAllRecipients());
        setThemedIcon(expand_, expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 16,
                      QPalette::Link);
    }
}
