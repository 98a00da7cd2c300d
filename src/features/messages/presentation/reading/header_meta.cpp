#include "features/messages/presentation/reading/header_meta.h"

#include "core/widgets/sender_avatar.h"
#include "features/messages/presentation/reading/reading_texts.h"
#include "kit/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

// Shows one line cut with an ellipsis while folded, the whole text when not.
class HeaderLine : public QLabel {
public:
    HeaderLine(QString label, QString value, QWidget *parent)
        : QLabel(parent), label_(std::move(label)), value_(std::move(value))
    {
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont small = font();
        small.setPixelSize(12);
        setFont(small);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFolded(bool folded)
    {
        folded_ = folded;
        setWordWrap(!folded);
        refresh();
    }
    QString fullText() const { return label_ + u' ' + value_; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        refresh();
    }

private:
    void refresh()
    {
        const QString full = fullText();
        const QString shown = folded_ ? fontMetrics().elidedText(full, Qt::ElideRight, qMax(0, width()))
                                      : full;
        if (text() != shown)
            setText(shown);
        setToolTip(folded_ && shown != full ? full : QString());
    }

    QString label_;
    QString value_;
    bool folded_ = true;
};

} // namespace

HeaderMeta::HeaderMeta(const HeaderLabels &labels, const std::optional<QDateTime> &date,
                       const QList<QWidget *> &actions, QWidget *parent)
    : QWidget(parent), labels_(labels)
{
    setObjectName(QStringLiteral("headerMeta"));
    const AppL10n texts = readingTexts(parent ? parent : this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *avatar = new SenderAvatar(labels.from.isEmpty() ? QStringLiteral("?") : labels.from, 40, this);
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
    if (headerIsCollapsible(labels)) {
        expand_ = new QPushButton(lines);
        expand_->setObjectName(QStringLiteral("headerMetaExpand"));
        expand_->setProperty("variant", QStringLiteral("text"));
        expand_->setStyleSheet(QStringLiteral("min-height: 24px; padding: 0px 4px;"));
        connect(expand_, &QPushButton::clicked, this, [this] { setExpanded(!expanded_); });
        lines_->addWidget(expand_, 0, Qt::AlignLeft);
    }
    row->addWidget(lines, 3);

    auto *side = new QWidget(this);
    auto *sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(4);
    if (!actions.isEmpty()) {
        auto *actionRow = new QHBoxLayout;
        actionRow->setSpacing(2);
        actionRow->addStretch(1);
        for (QWidget *action : actions)
            actionRow->addWidget(action);
        sideColumn->addLayout(actionRow);
    }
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
    update();
}

void HeaderMeta::addLine(const QString &key, const QString &label, const QString &value)
{
    auto *line = new HeaderLine(label, value, lines_->parentWidget());
    line->setObjectName(key);
    lines_->addWidget(line);
    lineLabels_ << line;
}

void HeaderMeta::setExpanded(bool expanded)
{
    expanded_ = expanded;
    update();
}

void HeaderMeta::update()
{
    for (QLabel *label : std::as_const(lineLabels_))
        static_cast<HeaderLine *>(label)->setFolded(!expanded_);
    if (expand_) {
        const AppL10n texts = readingTexts(this);
        expand_->setText(expanded_ ? texts.actionReduce() : texts.readingShowAllRecipients());
        expand_->setIcon(
            kit::Icons::icon(expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                             palette().color(QPalette::Link), 16));
    }
}
