/*
 * Shows an envelope mark above a title and a subtitle, kept in the middle by equal stretches above
 * and below. The texts come from the L10n that provided finds from this widget, and they are set
 * again on each show event and each language change, so a widget built before it has its place
 * still ends up in the right language.
 */
#include "features/messages/presentation/reading_pane_placeholder.h"

#include "core/widgets/provided.h"
#include "features/messages/presentation/reading/envelope_mark.h"
#include "l10n/l10n.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

ReadingPanePlaceholder::ReadingPanePlaceholder(QWidget *parent)
    : QWidget(parent), title_(new QLabel(this)), subtitle_(new QLabel(this))
{
    setObjectName(QStringLiteral("readingPanePlaceholder"));
    title_->setObjectName(QStringLiteral("readingEmptyTitle"));
    subtitle_->setObjectName(QStringLiteral("readingEmptySubtitle"));
    for (QLabel *label : {title_, subtitle_}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        // A narrow pane (beside an app pane) wraps the texts instead of cutting them.
        label->setWordWrap(true);
    }
    QFont titleFont = title_->font();
    titleFont.setPixelSize(16);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    subtitle_->setForegroundRole(QPalette::PlaceholderText);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->addStretch(1);
    column->addWidget(new EnvelopeMark(this), 0, Qt::AlignHCenter);
    column->addSpacing(24);
    column->addWidget(title_);
    column->addSpacing(6);
    column->addWidget(subtitle_);
    column->addStretch(1);
    retranslate();
}

void ReadingPanePlaceholder::retranslate()
{
    L10n *l10n = provided<L10n>(this);
    // Without a provided L10n a default-built one supplies the texts, so the labels are filled
    // even when the constructor runs with no parent.
    const AppL10n texts = l10n ? l10n->current() : L10n().current();
    title_->setText(texts.readingPlaceholderTitle());
    subtitle_->setText(texts.readingPlaceholderSubtitle());
}

// The constructor may have run too early to find the L10n; showing looks it up again.
void ReadingPanePlaceholder::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    retranslate();
}

void ReadingPanePlaceholder::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
